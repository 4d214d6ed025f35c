// Size conversions of job settings records (see devmode_convert.h).
//
// The size fields are read and written as bytes at their offsets rather than through a
// DEVMODEW, because a record handed in may be shorter than a DEVMODEW.
#include "keld/devmode_convert.h"

#include <win32/error.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace keld {
namespace {

constexpr std::size_t kSpecVersionAt = offsetof(DEVMODEW, dmSpecVersion);
constexpr std::size_t kDriverVersionAt = offsetof(DEVMODEW, dmDriverVersion);
constexpr std::size_t kSizeAt = offsetof(DEVMODEW, dmSize);
constexpr std::size_t kDriverExtraAt = offsetof(DEVMODEW, dmDriverExtra);
static_assert(kDevmodeHeaderBytes == kDriverExtraAt + sizeof(WORD));

struct Header {
  WORD specVersion;
  WORD driverVersion;
  WORD size;
  WORD driverExtra;
};

WORD ReadWord(const void* record, std::size_t at) {
  WORD value;
  std::memcpy(&value, static_cast<const BYTE*>(record) + at, sizeof value);
  return value;
}

void WriteWord(void* record, std::size_t at, WORD value) {
  std::memcpy(static_cast<BYTE*>(record) + at, &value, sizeof value);
}

// Only for a record that passed CheckDevmodeVersion.
Header ReadHeader(const void* record) {
  return {ReadWord(record, kSpecVersionAt), ReadWord(record, kDriverVersionAt), ReadWord(record, kSizeAt),
          ReadWord(record, kDriverExtraAt)};
}

void WriteHeader(void* record, const Header& h) {
  WriteWord(record, kSpecVersionAt, h.specVersion);
  WriteWord(record, kDriverVersionAt, h.driverVersion);
  WriteWord(record, kSizeAt, h.size);
  WriteWord(record, kDriverExtraAt, h.driverExtra);
}

// The bytes of the public and private parts that the buffer really holds.
struct Extent {
  std::size_t publicBytes;
  std::size_t privateBytes;
};

Extent Usable(const Header& h, std::size_t bytes) {
  const std::size_t publicBytes = std::min<std::size_t>(h.size, bytes);
  const std::size_t privateBytes = h.size >= bytes ? 0 : std::min<std::size_t>(h.driverExtra, bytes - h.size);
  return {publicBytes, privateBytes};
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

bool Holds(const LONG* needed, std::size_t size) { return *needed >= 0 && static_cast<std::size_t>(*needed) >= size; }

// The version a record of this public size and stamp has; 0 when it is no record.
WORD EffectiveVersion(WORD size, WORD specVersion) {
  if (size < kDevmodeHeaderBytes) return 0;
  switch (size) {
    case kDevmodeSize320:
      return kSpecVersion320;
    case kDevmodeSize400:
      return kSpecVersion400;
    case kDevmodeSize:
      return kSpecVersion;
    default:
      return specVersion;
  }
}

}  // namespace

WORD CheckDevmodeVersion(const void* dm, std::size_t bytes) {
  if (!dm || bytes < kDevmodeHeaderBytes) return 0;
  return EffectiveVersion(ReadWord(dm, kSizeAt), ReadWord(dm, kSpecVersionAt));
}

WORD CheckDevmodeVersion(const DEVMODEW* dm) { return CheckDevmodeVersion(dm, dm ? sizeof(DEVMODEW) : 0); }

LONG ConvertDevmode(const void* in, std::size_t inBytes, void* out, std::size_t outBytes) {
  const WORD outVersion = CheckDevmodeVersion(out, outBytes);
  if (!CheckDevmodeVersion(in, inBytes) || !outVersion) return -1;
  const Header hin = ReadHeader(in);
  Header hout = ReadHeader(out);
  const Extent ein = Usable(hin, inBytes);
  const Extent eout = Usable(hout, outBytes);

  const std::size_t publicBytes = std::min(ein.publicBytes, eout.publicBytes);
  std::memmove(out, in, publicBytes);
  hout.specVersion = outVersion;
  WriteHeader(out, hout);

  // Both private parts start at or after the size fields (dmSize >= kDevmodeHeaderBytes).
  const std::size_t privateBytes = std::min(ein.privateBytes, eout.privateBytes);
  std::memmove(static_cast<BYTE*>(out) + hout.size, static_cast<const BYTE*>(in) + hin.size, privateBytes);
  return static_cast<LONG>(publicBytes + privateBytes);
}

int ConvertDevmodeOut(const void* in, std::size_t inBytes, const void* ref, std::size_t refBytes, void* out,
                      std::size_t outBytes) {
  if (!out || !CheckDevmodeVersion(in, inBytes)) return 0;
  Header hin = ReadHeader(in);
  const Extent ein = Usable(hin, inBytes);
  // A record that claims more than its buffer holds goes out with the sizes it really has.
  hin.size = static_cast<WORD>(ein.publicBytes);
  hin.driverExtra = static_cast<WORD>(ein.privateBytes);

  // With or without a reference, a shape that would make no record (a public part cut by its
  // buffer to no known size, stamped "none") is refused before the output is touched.
  if (!ref) {
    const std::size_t total = ein.publicBytes + ein.privateBytes;
    if (!EffectiveVersion(hin.size, hin.specVersion) || total > outBytes) return 0;
    std::memmove(out, in, total);
    WriteHeader(out, hin);
    return 1;
  }

  if (!CheckDevmodeVersion(ref, refBytes)) return 0;
  const Header href = ReadHeader(ref);
  Header hout{};
  if (hin.size <= href.size) {
    hout.size = hin.size;
    hout.specVersion = hin.specVersion;
  } else {
    hout.size = href.size;
    hout.specVersion = href.specVersion;
  }
  if (hin.driverExtra <= href.driverExtra) {
    hout.driverExtra = hin.driverExtra;
    hout.driverVersion = hin.driverVersion;
  } else {
    hout.driverExtra = href.driverExtra;
    hout.driverVersion = href.driverVersion;
  }
  if (!EffectiveVersion(hout.size, hout.specVersion) || std::size_t{hout.size} + hout.driverExtra > outBytes) return 0;
  // The output may be the input itself (handing a record out in place): work from a copy.
  const std::vector<BYTE> copy(static_cast<const BYTE*>(in), static_cast<const BYTE*>(in) + inBytes);
  WriteHeader(out, hout);
  return ConvertDevmode(copy.data(), copy.size(), out, std::size_t{hout.size} + hout.driverExtra) < 0 ? 0 : 1;
}

int CommonDrvConvertDevmode(LPCWSTR, const void* in, std::size_t inBytes, void* out, LONG* needed, DWORD mode,
                            const DriverVersions* versions) {
  if (!needed || !versions) return Fail(ERROR_INVALID_PARAMETER);
  switch (mode) {
    case CDM_CONVERT: {
      if (!in || !out || !Holds(needed, kDevmodeHeaderBytes) ||
          !CheckDevmodeVersion(out, static_cast<std::size_t>(*needed)))
        return Fail(ERROR_INVALID_PARAMETER);
      const Header hout = ReadHeader(out);
      const std::size_t size = std::size_t{hout.size} + hout.driverExtra;
      if (!Holds(needed, size)) {
        *needed = static_cast<LONG>(size);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
      }
      if (ConvertDevmode(in, inBytes, out, size) < 0) return Fail(ERROR_INVALID_PARAMETER);
      *needed = static_cast<LONG>(size);
      return 1;
    }
    case CDM_CONVERT351: {
      const std::size_t size = std::size_t{kDevmodeSize320} + versions->privateSize;
      if (!out || !Holds(needed, size)) {
        *needed = static_cast<LONG>(size);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
      }
      if (!CheckDevmodeVersion(in, inBytes)) return Fail(ERROR_INVALID_PARAMETER);
      // Stamping the output changes the input too when the caller's buffers overlap (one buffer
      // for both): convert from a copy then.
      std::vector<BYTE> copy;
      const auto inAt = reinterpret_cast<std::uintptr_t>(in), outAt = reinterpret_cast<std::uintptr_t>(out);
      if (inAt < outAt + size && outAt < inAt + inBytes) {
        copy.assign(static_cast<const BYTE*>(in), static_cast<const BYTE*>(in) + inBytes);
        in = copy.data();
      }
      WriteHeader(out, {kSpecVersion320, versions->driverVersion, kDevmodeSize320, versions->privateSize});
      ConvertDevmode(in, inBytes, out, size);
      *needed = static_cast<LONG>(size);
      return 1;
    }
    case CDM_DRIVER_DEFAULT: {
      const std::size_t size = std::size_t{versions->publicSize} + versions->privateSize;
      const bool fits = out && Holds(needed, size);
      *needed = static_cast<LONG>(size);
      return fits ? 2 : Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    default:
      return 2;
  }
}

}  // namespace keld
