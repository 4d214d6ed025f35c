// Converting job settings records between the sizes the spooler and applications use.
//
// A record is a public part of dmSize bytes (188 for the 0x0320 layout of Windows NT 3.51, 212
// for 0x0400, 220 for 0x0401) followed by dmDriverExtra bytes of the driver's private part.
// Records arrive from applications, the spooler and files, so their size fields cannot be
// trusted: every call here takes the real byte count of each buffer and never reads or writes
// past it, whatever dmSize and dmDriverExtra say. A record's usable public part is dmSize
// bytes cut to its buffer, its usable private part dmDriverExtra bytes cut to what the buffer
// holds after that. A buffer too short for the size fields themselves (72 bytes), or a dmSize
// that does not cover them, is no record at all.
#pragma once

#include "keld/qvdevmode.h"

#include <win32/base.h>

#include <cstddef>

namespace keld {

// Modes of CommonDrvConvertDevmode, as the spooler passes them.
inline constexpr DWORD CDM_CONVERT = 0x01;        // into the output record's own sizes
inline constexpr DWORD CDM_CONVERT351 = 0x02;     // into the 0x0320 layout with the driver's private part
inline constexpr DWORD CDM_DRIVER_DEFAULT = 0x04; // the driver's default record

// Bytes a record needs before its size fields can be read: dmSize and dmDriverExtra end here.
inline constexpr std::size_t kDevmodeHeaderBytes = 72;

// What the driver's records look like (DrvConvertDevMode: 220, 1552, 0x0400).
struct DriverVersions {
  WORD publicSize;
  WORD privateSize;
  WORD driverVersion;
};

// The effective dmSpecVersion: 0x0320 for dmSize 188, 0x0400 for 212, 0x0401 for 220, else the
// stored dmSpecVersion. 0 for no record: a null pointer, a buffer shorter than
// kDevmodeHeaderBytes, or a dmSize below it.
WORD CheckDevmodeVersion(const void* dm, std::size_t bytes);
// The same for a whole public part.
WORD CheckDevmodeVersion(const DEVMODEW* dm);

// Converts `in` into `out`, which keeps its own sizes: the common part of the two public parts
// is copied, then the output's dmDriverVersion, dmSize and dmDriverExtra are restored and its
// dmSpecVersion set to its effective version, then the common part of the two private parts is
// copied (from the end of the input's public part to the end of the output's). Returns the
// bytes copied (public plus private), or -1 when either is no record. `in` may be `out`.
LONG ConvertDevmode(const void* in, std::size_t inBytes, void* out, std::size_t outBytes);

// Hands a record out. With a reference record (typically the caller's own input), the output
// takes the smaller of the two public sizes with the dmSpecVersion of the record that has it,
// and the smaller private size with the dmDriverVersion of the record that has it, then
// ConvertDevmode fills it. Without one, the input is copied whole. Sizes of the input count
// as far as its buffer holds them. Returns 1, or 0 when the input or reference is no record,
// when what the output would hold is no record (an input cut by its buffer to a public part of
// no known size, stamped 0), or when the output buffer is too small for it (nothing written
// then). The output may be the input.
int ConvertDevmodeOut(const void* in, std::size_t inBytes, const void* ref, std::size_t refBytes, void* out,
                      std::size_t outBytes);

// The spooler's conversion request. *needed is the output buffer's size on entry and the size
// used (or needed) on return; inBytes is the input buffer's size.
//   CDM_CONVERT: `out` must be a record whose dmSize + dmDriverExtra fits *needed; it is filled by
//     ConvertDevmode and *needed becomes that sum.
//   CDM_CONVERT351: the output is stamped 0x0320, dmSize 188, the driver's version and private
//     size, then filled by ConvertDevmode; *needed becomes 188 + the private size. The input and
//     output may be one buffer.
//   CDM_DRIVER_DEFAULT: *needed becomes the driver's public + private size; when the buffer holds
//     that, the result is 2 and the caller builds the default record.
// Returns 1 done; 0 failed with the thread's last error ERROR_INSUFFICIENT_BUFFER (buffer too
// small, *needed set) or ERROR_INVALID_PARAMETER (a missing pointer, an input or output that is
// no record); 2 for CDM_DRIVER_DEFAULT and for modes it does not handle.
int CommonDrvConvertDevmode(LPCWSTR printerName, const void* in, std::size_t inBytes, void* out, LONG* needed,
                            DWORD mode, const DriverVersions* versions);

}  // namespace keld
