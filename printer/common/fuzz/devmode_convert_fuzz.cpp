// Fuzzes the size conversions of job settings records with records of any length and any size
// fields. Every buffer is a heap block of exactly its stated size, so a read or write past it
// is caught by the address sanitizer. Layout of the fuzz input:
//   byte 0        which reference the hand-out uses (bit 0: none / a header-only reference)
//   bytes 1-2     the size of the free-form output buffer (little-endian, up to 4095)
//   bytes 3-10    the reference's dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra
//   bytes 11-18   the free-form output's size fields, likewise
//   the rest      the input record, exactly as long as it is
// Whatever the bytes, converting into the driver's own 1772-byte record must give that record
// its own size fields, converting in place must give what converting into another buffer gives,
// and the other conversions must keep within their buffers, say so, and write nothing when
// they refuse.
#include "keld/devmode_convert.h"

#include <win32/error.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace keld;

struct Header {
  WORD spec, driver, size, extra;
};

Header ReadHeader(const BYTE* p) {
  Header h;
  std::memcpy(&h.spec, p + 64, 2);
  std::memcpy(&h.driver, p + 66, 2);
  std::memcpy(&h.size, p + 68, 2);
  std::memcpy(&h.extra, p + 70, 2);
  return h;
}

void WriteHeader(BYTE* p, const Header& h) {
  std::memcpy(p + 64, &h.spec, 2);
  std::memcpy(p + 66, &h.driver, 2);
  std::memcpy(p + 68, &h.size, 2);
  std::memcpy(p + 70, &h.extra, 2);
}

Header HeaderFrom(const std::uint8_t* bytes) {
  Header h;
  std::memcpy(&h, bytes, sizeof h);
  return h;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// A heap block of exactly n bytes (at least 1, so that a zero-length block has an address).
std::unique_ptr<BYTE[]> Block(std::size_t n, BYTE fill) {
  auto block = std::make_unique<BYTE[]>(n ? n : 1);
  std::memset(block.get(), fill, n ? n : 1);
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 19) return 0;
  const bool withReference = data[0] & 1;
  const std::size_t freeBytes = (data[1] | (data[2] << 8)) & 0x0FFF;
  const Header refHeader = HeaderFrom(data + 3);
  const Header freeHeader = HeaderFrom(data + 11);
  const std::size_t inBytes = size - 19;
  auto in = Block(inBytes, 0);
  if (inBytes) std::memcpy(in.get(), data + 19, inBytes);
  const bool inIsRecord = CheckDevmodeVersion(in.get(), inBytes) != 0;
  if (inIsRecord) {
    const WORD dmSize = ReadHeader(in.get()).size;
    Check(dmSize >= kDevmodeHeaderBytes);
  }

  // Into the driver's own record: the output keeps its shape whatever the input claims.
  const DriverVersions driver{kDevmodeSize, kDriverExtra, kDriverVersion};
  {
    auto out = Block(kQVDevmodeSize, 0);
    WriteHeader(out.get(), {kSpecVersion, kDriverVersion, kDevmodeSize, kDriverExtra});
    LONG needed = kQVDevmodeSize;
    const int result = CommonDrvConvertDevmode(u"Fuzz", in.get(), inBytes, out.get(), &needed, CDM_CONVERT, &driver);
    Check(result == (inIsRecord ? 1 : 0));
    Check(needed == kQVDevmodeSize);
    const Header h = ReadHeader(out.get());
    Check(h.spec == kSpecVersion && h.driver == kDriverVersion && h.size == kDevmodeSize && h.extra == kDriverExtra);
    if (!inIsRecord) Check(GetLastError() == DWORD{ERROR_INVALID_PARAMETER});
  }
  {
    const std::size_t size351 = std::size_t{kDevmodeSize320} + kDriverExtra;
    auto out = Block(size351, 0);
    LONG needed = static_cast<LONG>(size351);
    const int result =
        CommonDrvConvertDevmode(u"Fuzz", in.get(), inBytes, out.get(), &needed, CDM_CONVERT351, &driver);
    Check(result == (inIsRecord ? 1 : 0));
    if (result == 1) {
      const Header h = ReadHeader(out.get());
      Check(h.spec == kSpecVersion320 && h.size == kDevmodeSize320 && h.extra == kDriverExtra);
    }

    // The same with one buffer for input and output: the input's own private part still
    // arrives behind the shorter public part.
    const std::size_t shared = inBytes > size351 ? inBytes : size351;
    auto both = Block(shared, 0);
    if (inBytes) std::memcpy(both.get(), in.get(), inBytes);
    needed = static_cast<LONG>(size351);
    Check(CommonDrvConvertDevmode(u"Fuzz", both.get(), inBytes, both.get(), &needed, CDM_CONVERT351, &driver) ==
          result);
    if (result == 1) {
      const Header hin = ReadHeader(in.get());
      std::size_t privateBytes = hin.size >= inBytes ? 0 : inBytes - hin.size;
      if (privateBytes > hin.extra) privateBytes = hin.extra;
      if (privateBytes > kDriverExtra) privateBytes = kDriverExtra;
      Check(std::memcmp(both.get() + kDevmodeSize320, in.get() + hin.size, privateBytes) == 0);
    }
  }

  // Into a free-form output: the count stays within both buffers.
  {
    auto out = Block(freeBytes, 0xA5);
    if (freeBytes >= kDevmodeHeaderBytes) WriteHeader(out.get(), freeHeader);
    const bool outIsRecord = CheckDevmodeVersion(out.get(), freeBytes) != 0;
    const LONG copied = ConvertDevmode(in.get(), inBytes, out.get(), freeBytes);
    Check((copied < 0) == !(inIsRecord && outIsRecord));
    if (copied >= 0) {
      Check(static_cast<std::size_t>(copied) <= freeBytes && static_cast<std::size_t>(copied) <= inBytes);
      const Header h = ReadHeader(out.get());
      Check(h.size == freeHeader.size && h.extra == freeHeader.extra && h.driver == freeHeader.driver);
    }
  }

  // Handing out: a success always leaves a record that fits its buffer.
  {
    auto ref = Block(kDevmodeHeaderBytes, 0);
    WriteHeader(ref.get(), refHeader);
    auto out = Block(freeBytes, 0x5A);
    const int result = ConvertDevmodeOut(in.get(), inBytes, withReference ? ref.get() : nullptr,
                                         kDevmodeHeaderBytes, out.get(), freeBytes);
    if (result == 1) {
      Check(inIsRecord);
      const Header h = ReadHeader(out.get());
      Check(std::size_t{h.size} + h.extra <= freeBytes);
      Check(CheckDevmodeVersion(out.get(), freeBytes) != 0);
    } else {
      for (std::size_t i = 0; i < freeBytes; ++i) Check(out[i] == 0x5A);  // a refusal writes nothing
    }
  }
  return 0;
}
