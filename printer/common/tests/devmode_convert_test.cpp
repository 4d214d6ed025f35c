#include "keld/devmode_convert.h"

#include <win32/error.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace keld {
namespace {

struct Header {
  WORD spec, driver, size, extra;
};

// A buffer of `bytes` bytes (default: the sizes it claims) filled with a pattern that differs
// per seed and per position, with the given size fields.
std::vector<BYTE> Record(Header h, std::size_t bytes = 0, BYTE seed = 1) {
  std::vector<BYTE> r(bytes ? bytes : std::size_t{h.size} + h.extra);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8));
  if (r.size() >= kDevmodeHeaderBytes) {
    std::memcpy(&r[64], &h.spec, 2);
    std::memcpy(&r[66], &h.driver, 2);
    std::memcpy(&r[68], &h.size, 2);
    std::memcpy(&r[70], &h.extra, 2);
  }
  return r;
}

Header HeaderOf(const std::vector<BYTE>& r) {
  Header h;
  std::memcpy(&h.spec, &r[64], 2);
  std::memcpy(&h.driver, &r[66], 2);
  std::memcpy(&h.size, &r[68], 2);
  std::memcpy(&h.extra, &r[70], 2);
  return h;
}

bool SameBytes(const std::vector<BYTE>& a, std::size_t at, const std::vector<BYTE>& b, std::size_t from, std::size_t n) {
  return n == 0 || std::memcmp(&a[at], &b[from], n) == 0;
}

TEST(DevmodeConvert, VersionFollowsTheKnownSizesElseTheStampAndNeedsTheSizeFields) {
  struct Row {
    WORD size, spec;
    std::size_t bytes;
    WORD expected;
  };
  const Row rows[] = {
      {188, 0x0401, 188, 0x0320},  // 1. the NT 3.51 layout whatever the stamp
      {212, 0x0401, 212, 0x0400},  // 2.
      {220, 0x0000, 220, 0x0401},  // 3.
      {300, 0x0500, 300, 0x0500},  // 4. other sizes: the stamp
      {300, 0x0000, 300, 0},       // 5. ... which may say "none"
      {72, 0x0320, 72, 0x0320},    // 6. just the size fields
      {71, 0x0401, 72, 0},         // 7. a dmSize that does not cover its own size fields
      {0, 0x0401, 220, 0},         // 8.
      {220, 0x0401, 71, 0},        // 9. a buffer too short to read dmSize
  };
  for (const Row& row : rows) {
    const auto r = Record({row.spec, 0x0400, row.size, 0}, std::max<std::size_t>(row.bytes, 72));
    EXPECT_EQ(CheckDevmodeVersion(r.data(), row.bytes), row.expected) << "row with size " << row.size;
  }
  EXPECT_EQ(CheckDevmodeVersion(nullptr, 1772), 0);
  EXPECT_EQ(CheckDevmodeVersion(static_cast<const DEVMODEW*>(nullptr)), 0);
  const auto r = Record({0x0401, 0x0400, 212, 0}, 220);
  EXPECT_EQ(CheckDevmodeVersion(reinterpret_cast<const DEVMODEW*>(r.data())), 0x0400);
}

// Each row converts an input into an output that keeps its own sizes; expected byte counts
// follow from the two records' parts as far as their buffers hold them.
TEST(DevmodeConvert, ConvertCopiesTheCommonPartsAndKeepsTheOutputsShape) {
  struct Row {
    Header in;
    std::size_t inBytes;  // 0: what the record claims
    Header out;
    std::size_t outBytes;
    std::size_t publicCopied, privateCopied;
  };
  const Row rows[] = {
      {{0x0401, 0x0400, 220, 1552}, 0, {0x0401, 0x0400, 220, 1552}, 0, 220, 1552},  // 1. same shape
      {{0x0401, 0x0400, 220, 1552}, 0, {0x0320, 0x0300, 188, 1552}, 0, 188, 1552},  // 2. to NT 3.51
      {{0x0320, 0x0300, 188, 1552}, 0, {0x0401, 0x0400, 220, 1552}, 0, 188, 1552},  // 3. from NT 3.51
      {{0x0400, 0x0400, 212, 1484}, 0, {0x0401, 0x0400, 220, 1552}, 0, 212, 1484},  // 4. shorter private
      {{0x0401, 0x0400, 220, 0}, 0, {0x0401, 0x0400, 220, 1552}, 0, 220, 0},        // 5. public only
      {{0x0401, 0x0400, 220, 2000}, 0, {0x0401, 0x0400, 220, 1552}, 0, 220, 1552},  // 6. larger private
      {{0x0401, 0x0400, 220, 1552}, 0, {0x0401, 0x0400, 220, 0}, 0, 220, 0},        // 7. into public only
      // Records that claim more than their buffers hold give only what they hold.
      {{0x0401, 0x0400, 220, 1552}, 1000, {0x0401, 0x0400, 220, 1552}, 0, 220, 780},   // 8.
      {{0x0401, 0x0400, 4000, 1552}, 1772, {0x0401, 0x0400, 220, 1552}, 0, 220, 0},    // 9.
      {{0x0401, 0x0400, 220, 1552}, 0, {0x0401, 0x0400, 220, 1552}, 500, 220, 280},    // 10.
      {{0x0401, 0x0400, 220, 65535}, 0, {0x0401, 0x0400, 65535, 65535}, 1772, 220, 0}, // 11.
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(++n);
    const auto in = Record(row.in, row.inBytes, 1);
    auto out = Record(row.out, row.outBytes, 100);
    const auto before = out;
    const std::size_t outBytes = out.size();
    out.resize(outBytes + 64, 0xEE);  // a guard zone the call must not touch
    const LONG copied = ConvertDevmode(in.data(), in.size(), out.data(), outBytes);
    EXPECT_EQ(copied, static_cast<LONG>(row.publicCopied + row.privateCopied));

    const Header h = HeaderOf(out);
    EXPECT_EQ(h.size, row.out.size);
    EXPECT_EQ(h.extra, row.out.extra);
    EXPECT_EQ(h.driver, row.out.driver);
    EXPECT_EQ(h.spec, CheckDevmodeVersion(before.data(), before.size())) << "the output's effective version";
    EXPECT_TRUE(SameBytes(out, 0, in, 0, 64)) << "device name copied";
    EXPECT_TRUE(SameBytes(out, 72, in, 72, row.publicCopied - 72));
    const std::size_t outPublic = std::min<std::size_t>(row.out.size, outBytes);
    EXPECT_TRUE(SameBytes(out, row.publicCopied, before, row.publicCopied, outPublic - row.publicCopied))
        << "public bytes the input lacks stay the output's";
    EXPECT_TRUE(SameBytes(out, row.out.size, in, row.in.size, row.privateCopied));
    const std::size_t privateEnd = row.out.size + row.privateCopied;
    if (privateEnd < outBytes) {
      EXPECT_TRUE(SameBytes(out, privateEnd, before, privateEnd, outBytes - privateEnd));
    }
    for (std::size_t i = outBytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "written past the buffer at " << i;
  }
}

TEST(DevmodeConvert, ConvertRefusesWhatIsNoRecordAndWorksInPlace) {
  const auto good = Record({0x0401, 0x0400, 220, 1552});
  auto out = Record({0x0401, 0x0400, 220, 1552}, 0, 9);
  const auto before = out;
  EXPECT_EQ(ConvertDevmode(good.data(), 71, out.data(), out.size()), -1);
  EXPECT_EQ(ConvertDevmode(nullptr, 1772, out.data(), out.size()), -1);
  const auto noSize = Record({0x0401, 0x0400, 40, 1552}, 1772);
  EXPECT_EQ(ConvertDevmode(noSize.data(), noSize.size(), out.data(), out.size()), -1);
  EXPECT_EQ(out, before) << "nothing written on refusal";
  auto badOut = noSize;
  EXPECT_EQ(ConvertDevmode(good.data(), good.size(), badOut.data(), badOut.size()), -1);
  EXPECT_EQ(badOut, noSize);

  auto same = good;
  EXPECT_EQ(ConvertDevmode(same.data(), same.size(), same.data(), same.size()), 1772);
  EXPECT_EQ(same, good);
}

TEST(DevmodeConvert, HandingOutTakesTheSmallerShapeOfInputAndReference) {
  const auto in = Record({0x0401, 0x0400, 220, 1552}, 0, 3);
  struct Row {
    const char* what;
    Header ref;
    Header expected;
  };
  const Row rows[] = {
      {"same shape", {0x0401, 0x0400, 220, 1552}, {0x0401, 0x0400, 220, 1552}},
      {"NT 3.51 caller without private part", {0x0320, 0x0300, 188, 0}, {0x0320, 0x0300, 188, 0}},
      {"older driver, shorter private part", {0x0400, 0x0301, 212, 1484}, {0x0400, 0x0301, 212, 1484}},
      {"larger caller record", {0x0500, 0x0500, 300, 4000}, {0x0401, 0x0400, 220, 1552}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto ref = Record(row.ref, 220);
    std::vector<BYTE> out(1772 + 16, 0xEE);
    ASSERT_EQ(ConvertDevmodeOut(in.data(), in.size(), ref.data(), ref.size(), out.data(), 1772), 1);
    const Header h = HeaderOf(out);
    EXPECT_EQ(h.size, row.expected.size);
    EXPECT_EQ(h.extra, row.expected.extra);
    EXPECT_EQ(h.driver, row.expected.driver);
    EXPECT_EQ(h.spec, row.expected.spec);
    EXPECT_TRUE(SameBytes(out, 72, in, 72, h.size - 72u));
    EXPECT_TRUE(SameBytes(out, h.size, in, 220, h.extra)) << "the private part follows the output's public part";
    for (std::size_t i = std::size_t{h.size} + h.extra; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
  }

  // In place, for a caller whose record is the reference: the private part moves up.
  auto inPlace = in;
  const auto ref = Record({0x0320, 0x0400, 188, 1552}, 188);
  ASSERT_EQ(ConvertDevmodeOut(inPlace.data(), inPlace.size(), ref.data(), ref.size(), inPlace.data(), inPlace.size()), 1);
  EXPECT_EQ(HeaderOf(inPlace).size, 188);
  EXPECT_TRUE(SameBytes(inPlace, 188, in, 220, 1552));
}

TEST(DevmodeConvert, HandingOutWithoutReferenceCopiesWhatTheInputReallyHolds) {
  const auto in = Record({0x0401, 0x0400, 220, 1552}, 0, 5);
  std::vector<BYTE> out(1772, 0xEE);
  ASSERT_EQ(ConvertDevmodeOut(in.data(), in.size(), nullptr, 0, out.data(), out.size()), 1);
  EXPECT_EQ(out, in);

  // Too small an output buffer, an input or reference that is no record: nothing written.
  std::vector<BYTE> small(1771, 0xEE);
  EXPECT_EQ(ConvertDevmodeOut(in.data(), in.size(), nullptr, 0, small.data(), small.size()), 0);
  EXPECT_EQ(small, std::vector<BYTE>(1771, 0xEE));
  const auto noRecord = Record({0x0401, 0x0400, 8, 0}, 220);
  EXPECT_EQ(ConvertDevmodeOut(in.data(), in.size(), noRecord.data(), noRecord.size(), small.data(), small.size()), 0);
  EXPECT_EQ(ConvertDevmodeOut(noRecord.data(), noRecord.size(), nullptr, 0, out.data(), out.size()), 0);
  EXPECT_EQ(small, std::vector<BYTE>(1771, 0xEE));

  // An input cut by its buffer to a public part of no known size whose stamp says "none" makes
  // no record: refused before anything is written.
  const auto unstamped = Record({0x0000, 0x0400, 220, 1552}, 0, 6);
  const auto ref = Record({0x0401, 0x0400, 220, 1552}, 220);
  std::vector<BYTE> untouched(1772, 0xEE);
  EXPECT_EQ(ConvertDevmodeOut(unstamped.data(), 150, ref.data(), ref.size(), untouched.data(), untouched.size()), 0);
  EXPECT_EQ(ConvertDevmodeOut(unstamped.data(), 150, nullptr, 0, untouched.data(), untouched.size()), 0);
  EXPECT_EQ(untouched, std::vector<BYTE>(1772, 0xEE));

  // An input that claims more than its buffer holds goes out with the sizes it has.
  std::vector<BYTE> shortOut(1772, 0xEE);
  ASSERT_EQ(ConvertDevmodeOut(in.data(), 1000, nullptr, 0, shortOut.data(), shortOut.size()), 1);
  EXPECT_EQ(HeaderOf(shortOut).size, 220);
  EXPECT_EQ(HeaderOf(shortOut).extra, 780);
  EXPECT_TRUE(SameBytes(shortOut, 0, in, 0, 64));
  EXPECT_TRUE(SameBytes(shortOut, 72, in, 72, 928));
  EXPECT_EQ(shortOut[1000], 0xEE);
}

TEST(DevmodeConvert, TheSpoolerRequestSizesConvertsOrLeavesTheDefaultToTheDriver) {
  const DriverVersions driver{220, 1552, 0x0400};
  const auto in = Record({0x0401, 0x0400, 220, 1552}, 0, 11);
  struct Row {
    const char* what;
    DWORD mode;
    LONG bufferSize;
    bool withOutput;
    int result;
    DWORD error;  // last error when the result is 0
    LONG needed;  // *needed afterwards
  };
  const Row rows[] = {
      {"convert", CDM_CONVERT, 1772, true, 1, 0, 1772},
      {"convert, one short", CDM_CONVERT, 1771, true, 0, ERROR_INSUFFICIENT_BUFFER, 1772},
      {"convert, negative size", CDM_CONVERT, -5, true, 0, ERROR_INVALID_PARAMETER, -5},
      {"convert without output", CDM_CONVERT, 1772, false, 0, ERROR_INVALID_PARAMETER, 1772},
      {"to NT 3.51", CDM_CONVERT351, 1740, true, 1, 0, 1740},
      {"to NT 3.51, one short", CDM_CONVERT351, 1739, true, 0, ERROR_INSUFFICIENT_BUFFER, 1740},
      {"to NT 3.51, size query", CDM_CONVERT351, 0, false, 0, ERROR_INSUFFICIENT_BUFFER, 1740},
      {"driver default", CDM_DRIVER_DEFAULT, 1772, true, 2, 0, 1772},
      {"driver default, size query", CDM_DRIVER_DEFAULT, 0, false, 0, ERROR_INSUFFICIENT_BUFFER, 1772},
      {"unknown mode", 0x08, 10, true, 2, 0, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto out = Record({0x0401, 0x0400, 220, 1552}, 0, 77);
    LONG needed = row.bufferSize;
    SetLastError(0);
    EXPECT_EQ(CommonDrvConvertDevmode(u"Office", in.data(), in.size(), row.withOutput ? out.data() : nullptr, &needed,
                                      row.mode, &driver),
              row.result);
    EXPECT_EQ(needed, row.needed);
    if (row.result == 0) {
      EXPECT_EQ(GetLastError(), row.error);
    }
    if (row.mode == CDM_CONVERT && row.result == 1) {
      EXPECT_EQ(out, in);
    }
    if (row.mode == CDM_CONVERT351 && row.result == 1) {
      const Header h = HeaderOf(out);
      EXPECT_EQ(h.spec, 0x0320);
      EXPECT_EQ(h.size, 188);
      EXPECT_EQ(h.driver, 0x0400);
      EXPECT_EQ(h.extra, 1552);
      EXPECT_TRUE(SameBytes(out, 72, in, 72, 116));
      EXPECT_TRUE(SameBytes(out, 188, in, 220, 1552));
    }
  }

  // The spooler may hand the same buffer in and out: the NT 3.51 shape still takes the input's
  // own private part, moved up behind the shorter public part.
  auto inPlace = in;
  LONG inPlaceSize = 1772;
  ASSERT_EQ(CommonDrvConvertDevmode(u"Office", inPlace.data(), inPlace.size(), inPlace.data(), &inPlaceSize,
                                    CDM_CONVERT351, &driver),
            1);
  EXPECT_EQ(HeaderOf(inPlace).size, 188);
  EXPECT_TRUE(SameBytes(inPlace, 72, in, 72, 116));
  EXPECT_TRUE(SameBytes(inPlace, 188, in, 220, 1552));

  LONG needed = 1772;
  auto out = Record({0x0401, 0x0400, 220, 1552});
  const auto noRecord = Record({0x0401, 0x0400, 50, 0}, 220);
  EXPECT_EQ(CommonDrvConvertDevmode(nullptr, noRecord.data(), noRecord.size(), out.data(), &needed, CDM_CONVERT, &driver), 0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(CommonDrvConvertDevmode(nullptr, in.data(), in.size(), out.data(), nullptr, CDM_CONVERT, &driver), 0);
  EXPECT_EQ(CommonDrvConvertDevmode(nullptr, in.data(), in.size(), out.data(), &needed, CDM_CONVERT, nullptr), 0);
}

}  // namespace
}  // namespace keld
