// The device-wide settings of a job settings record, kept with the printer between jobs.
//
// Four printer-data values of type REG_DWORD hold the part of the record that describes the
// printer rather than the job: the installed options, the installed paper-source options and
// the two settings of the PC environment check. Every record built for the printer is brought
// in line with them after its merge, and the device property sheet writes them back when the
// user changes the installed options.
//
//   "DeviceOption"       wOptions       (read back masked with 0x000B, the installed-option bits)
//   "SourceOption"       wSourceOption  (read back masked with 0x0107, the source-option bits)
//   "EnvDocContents"     wDocContents
//   "EnvWarningDisplay"  wEnvWarningDlg
//
// The record fields are 16 bits wide: a value is written as the field's 16 bits, zero-extended,
// and read back as its low 16 bits.
#pragma once

#include "keld/qvdevmode.h"

#include <win32/base.h>

namespace keld {

// Names of the four printer-data values, in the order they are read.
inline constexpr const WCHAR* kDeviceOptionValue = u"DeviceOption";
inline constexpr const WCHAR* kSourceOptionValue = u"SourceOption";
inline constexpr const WCHAR* kEnvDocContentsValue = u"EnvDocContents";
inline constexpr const WCHAR* kEnvWarningDisplayValue = u"EnvWarningDisplay";

inline constexpr WORD kSourceOptionsMask = 0x0107;

// Reads the four values into the record. When any of them is missing (or is not a 4-byte
// REG_DWORD), the record, holding the values that were there and its own for the others, is
// written as all four (SetDeviceOption): a printer that lacks some of them gets them, and the
// ones it has are kept. Returns 1 when all four were read, else the result of that write.
int GetDeviceOption(HANDLE printer, QVDEVMODE* dm);

// Writes the four values from the record. Returns 1 when all four were written, else 0.
int SetDeviceOption(HANDLE printer, QVDEVMODE const* dm);

}  // namespace keld
