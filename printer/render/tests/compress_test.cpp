// The row encoders and the adaptive block writer, checked through the stream reader: fixed
// rows with the bytes they must give, seeded random rows that must decode back to themselves,
// and whole bands spooled to a port file and decoded under both seed rules.
#include "support/render_fixture.h"

#include <compress.h>
#include <output.h>

#include <pcl_decode.h>
#include <row_decode.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace keld::render::test {
namespace {

using Bytes = std::vector<BYTE>;

Bytes Repeat(Bytes const& unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}
Bytes operator+(Bytes a, Bytes const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Packed(Bytes const& row, bool units3 = false) {
  Bytes out(row.size() + 1, 0xCC);
  int const n = units3 ? CmpressTiff3(row.data(), int(row.size()), out.data())
                       : CmpressTiff(row.data(), int(row.size()), out.data());
  EXPECT_EQ(out[row.size()], 0xCC) << "wrote past its room";
  if (n < 0) return {0xEE};  // marks "not usable"
  return Bytes(out.begin(), out.begin() + n);
}

Bytes Delta(Bytes const& row, Bytes const& seed) {
  Bytes out(row.size() + 1, 0xCC);
  int const n = CompressDR(row.data(), seed.data(), int(row.size()), out.data());
  EXPECT_EQ(out[row.size()], 0xCC) << "wrote past its room";
  if (n < 0) return {0xEE};
  return Bytes(out.begin(), out.begin() + n);
}

Bytes Changed(Bytes seed, std::initializer_list<std::pair<int, BYTE>> changes) {
  for (auto [at, value] : changes) seed[std::size_t(at)] = value;
  return seed;
}

TEST(RowEncoders, PackBitsAsThePrinterExpectsIt) {
  struct Case {
    int row;
    Bytes in;
    Bytes out;  // {0xEE}: not shorter than the row
    bool units3 = false;
  } const cases[] = {
      // A last byte that differs from the one before it: literal, then 255, 0.
      {1, Repeat({0xAA}, 10) + Bytes{1, 2}, {0xF7, 0xAA, 0x01, 1, 2, 255, 0}},
      // A pair joins a pending literal; a run of three closes it.
      {2, Bytes{1, 5, 5} + Repeat({7}, 7), {2, 1, 5, 5, 0xFA, 7}},
      {3, Bytes{5, 5, 1} + Repeat({7}, 7), {0xFF, 5, 0x00, 1, 0xFA, 7}},
      // 128 and 129 units: a repeat of 128 (header 129), counting starts again.
      {4, Repeat({0x11}, 128), {0x81, 0x11}},
      {5, Repeat({0x11}, 129), {0x81, 0x11, 0x00, 0x11, 255, 0}},
      {6, Repeat({0x11}, 130), {0x81, 0x11, 0xFF, 0x11}},
      // A literal never exceeds 128 bytes.
      {7, [] { Bytes b; for (int i = 0; i < 130; ++i) b.push_back(BYTE(i)); return b + Repeat({9}, 40); }(),
       [] { Bytes b{127}; for (int i = 0; i < 128; ++i) b.push_back(BYTE(i)); return b + Bytes{1, 128, 129, 0xD9, 9}; }()},
      // Never as long as the row: one byte, and bytes that do not repeat.
      {8, {42}, {0xEE}},
      {9, {1, 2, 3, 4}, {0xEE}},
      {10, {1, 1, 1, 1, 1, 2}, {0xEE}},  // FC 01 00 02 FF 00 is as long as the row
      // Units of three bytes.
      {11, Repeat({1, 2, 3}, 3) + Bytes{4, 5, 6}, {0xFE, 1, 2, 3, 0, 4, 5, 6, 255, 0}, true},
      {12, Repeat({1, 2, 3}, 4) + Bytes{4}, {0xEE}, true},
  };
  for (Case const& c : cases) EXPECT_EQ(Packed(c.in, c.units3), c.out) << "row " << c.row;
}

TEST(RowEncoders, DeltaRowAsThePrinterExpectsIt) {
  Bytes const zero(1200, 0);
  struct Case {
    int row;
    Bytes in;
    Bytes out;
  } const cases[] = {
      // Offset 31 goes in the command byte and one more byte, 0.
      {1, Changed(zero, {{31, 7}}), {31, 0, 7}},
      {2, Changed(zero, {{30, 7}}), {30, 7}},
      {3, Changed(zero, {{285, 7}}), {31, 254, 7}},
      {4, Changed(zero, {{286, 7}}), {31, 255, 0, 7}},
      // The 100-byte example: one byte changed at 50.
      {5, Changed(Bytes(100, 0), {{50, 0x5A}}), {31, 19, 0x5A}},
      // Runs of at most 8 bytes; the next starts with offset 0.
      {6, Changed(zero, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {11, 11}}),
       {7 << 5 | 1, 1, 2, 3, 4, 5, 6, 7, 8, 0 << 5 | 0, 9, 0 << 5 | 1, 11}},
      // The last run may start at most 1023 bytes after the run before it; earlier runs may be
      // further apart.
      {7, Changed(zero, {{1023, 1}}), {31, 255, 255, 255, 227, 1}},
      {8, Changed(zero, {{1024, 1}}), {0xEE}},
      {9, Changed(zero, {{1100, 1}, {1101, 2}}), {0xEE}},
      {10, Changed(zero, {{1100, 1}, {1102, 2}}), {31, 255, 255, 255, 255, 49, 1, 1, 2}},
      // Two bytes shorter than the row, or not at all.
      {11, Changed(Bytes(5, 0), {{0, 1}, {1, 1}}), {1 << 5, 1, 1}},
      {12, Changed(Bytes(4, 0), {{0, 1}, {1, 1}}), {0xEE}},
      {13, zero, {}},
  };
  for (Case const& c : cases) EXPECT_EQ(Delta(c.in, Bytes(c.in.size(), 0)), c.out) << "row " << c.row;
}

// Rows made of runs whose lengths sit at the encoders' boundaries, and seeds that differ from
// them with gaps at the delta offsets' boundaries.
class RowMaker {
 public:
  explicit RowMaker(unsigned seed) : random_(seed) {}

  Bytes Row(int n) {
    static constexpr int kRuns[] = {1, 1, 2, 3, 127, 128, 129, 130, 255, 256, 257};
    Bytes row;
    while (int(row.size()) < n) {
      int const run = kRuns[random_() % std::size(kRuns)];
      BYTE const value = random_() % 4 == 0 ? 0 : BYTE(random_());
      for (int i = 0; i < run && int(row.size()) < n; ++i) row.push_back(random_() % 3 == 0 ? BYTE(random_()) : value);
    }
    return row;
  }

  Bytes Seed(Bytes const& row) {
    static constexpr int kGaps[] = {0, 1, 8, 9, 30, 31, 32, 285, 286, 287, 1023, 1024};
    Bytes seed = row;
    int at = kGaps[random_() % std::size(kGaps)];
    while (at < int(seed.size())) {
      int const run = 1 + int(random_() % 10);
      for (int i = 0; i < run && at < int(seed.size()); ++i, ++at) seed[std::size_t(at)] ^= BYTE(1 + random_() % 255);
      at += kGaps[random_() % std::size(kGaps)];
    }
    return seed;
  }

  unsigned Next() { return random_(); }

 private:
  std::mt19937 random_;
};

TEST(RowEncoders, EveryResultDecodesToItsRow) {
  RowMaker make(2112);
  for (int round = 0; round < 3000; ++round) {
    int const n = round < 300 ? 1 + round % 7 : 1 + int(make.Next() % 2400);
    Bytes const row = make.Row(n);
    Bytes const seed = make.Seed(row);
    Bytes decoded(row.size(), 0x77);

    Bytes const pb = Packed(row);
    if (pb != Bytes{0xEE}) {
      ASSERT_LT(pb.size(), row.size()) << "round " << round;
      ASSERT_TRUE(pcl::DecodePackBits(pb, decoded)) << "round " << round;
      ASSERT_EQ(decoded, row) << "round " << round;
    }
    if (row.size() % 3 == 0) {
      Bytes const pb3 = Packed(row, true);
      if (pb3 != Bytes{0xEE}) {
        ASSERT_LT(pb3.size(), row.size()) << "round " << round;
        ASSERT_TRUE(pcl::DecodePackBits3(pb3, decoded)) << "round " << round;
        ASSERT_EQ(decoded, row) << "round " << round;
      }
    }
    Bytes const dr = Delta(row, seed);
    if (dr != Bytes{0xEE}) {
      ASSERT_LE(dr.size() + 2, row.size() + (dr.empty() ? 2 : 0)) << "round " << round;
      decoded = seed;
      ASSERT_TRUE(pcl::DecodeDeltaRow(dr, decoded)) << "round " << round;
      ASSERT_EQ(decoded, row) << "round " << round;
    }
  }
}

// A raster device with a document open on a printer whose port is a file.
class BlockTest : public RasterDocumentTest {
 protected:
  BlockTest() : RasterDocumentTest(u"blocks") {}
  void SetUp() override {
    RasterDocumentTest::SetUp();
    ASSERT_EQ(p_->commandSize, kRasterCommandSize);
    WriteString(p_, "\x1b&u600D\x1b*t600R\x1b*r-3U");
  }

  // One band as the raster path sends it: framing, then every row's three planes against the
  // same planes of the row before (two alternating sets, zero at the band's start).
  // `planes[k]` holds plane k's rows, `rowBytes` each.
  void SendBand(int y, int rows, DWORD rowBytes, std::array<Bytes, 3> const& planes) {
    std::string const frame = "\x1b*p0x" + std::to_string(y) + "Y\x1b*r" + std::to_string(rows) + "t" +
                              std::to_string(rowBytes * 8) + "s1A\x1b*b5M";
    ASSERT_TRUE(WriteString(p_, frame.c_str()));
    Bytes const zero(rowBytes, 0);
    ResetRowEncoder(p_);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < 3; ++k) {
        BYTE const* row = planes[std::size_t(k)].data() + std::size_t(r) * rowBytes;
        BYTE const* seed = r == 0 ? zero.data() : row - rowBytes;
        ASSERT_TRUE(GL2Compress(p_, k, row, rowBytes, seed));
      }
    ASSERT_TRUE(pcl_ACDuplicate(p_));
    ASSERT_TRUE(pcl_data(p_));
    ASSERT_TRUE(WriteString(p_, "\x1b*r0C"));
  }
};

std::vector<pcl::Token const*> Blocks(pcl::Stream const& s) { return s.Find("*b", 'W'); }

TEST_F(BlockTest, BlankBandIsOneDuplicateCount) {
  SendBand(0, 100, 20, {Bytes(2000), Bytes(2000), Bytes(2000)});
  pcl::Stream const s = pcl::Decode(Delivered());
  ASSERT_EQ(Blocks(s).size(), 1u);
  EXPECT_EQ(Blocks(s)[0]->data, (pcl::Bytes{5, 300 >> 8, 300 & 0xFF}));
}

TEST_F(BlockTest, LongBlankBandSplitsItsCount) {
  int const rows = 30000;  // 90000 plane rows: more than one count holds
  SendBand(0, rows, 2, {Bytes(2 * rows), Bytes(2 * rows), Bytes(2 * rows)});
  pcl::Stream const s = pcl::Decode(Delivered() + "\f");
  ASSERT_EQ(Blocks(s).size(), 1u);
  EXPECT_EQ(Blocks(s)[0]->data, (pcl::Bytes{5, 0xFF, 0xFF, 5, (90000 - 65535) >> 8, (90000 - 65535) & 0xFF}));
  ASSERT_EQ(s.pages.size(), 1u);
  EXPECT_EQ(s.pages[0].height, rows);
}

TEST_F(BlockTest, RowOfTheHundredByteExampleGoesAsDeltaRow) {
  Bytes cyan(200, 0);
  cyan[100 + 50] = 0x5A;
  SendBand(0, 2, 100, {cyan, Bytes(200), Bytes(200)});
  pcl::Stream const s = pcl::Decode(Delivered());
  ASSERT_EQ(Blocks(s).size(), 1u);
  // Row 0 is three duplicate plane rows; cyan of row 1 goes as delta row; two duplicates end it.
  EXPECT_EQ(Blocks(s)[0]->data, (pcl::Bytes{5, 0, 3, 3, 0, 3, 31, 19, 0x5A, 5, 0, 2}));
}

// Bands of 1200-dpi rows that do not compress, after a first row of some length: one of them
// leaves the buffer just under the limit when a whole row comes. Every block fits the command
// buffer, and the rows decode the same whichever seed rule the printer follows.
TEST_F(BlockTest, FullBlocksStayInTheBufferAndDecodeUnderBothSeedRules) {
  RowMaker make(77);
  DWORD const rowBytes = 1240;  // A4 width at 1200 dpi
  int const rows = 16;
  std::vector<std::array<Bytes, 3>> bands;
  for (DWORD lead = 100; lead <= 1200; lead += 100) {
    std::array<Bytes, 3> planes;
    for (Bytes& plane : planes)
      for (int r = 0; r < rows; ++r) {
        Bytes row(rowBytes);
        for (DWORD i = 0; i < (r == 0 ? lead : rowBytes); ++i) row[i] = BYTE(make.Next());
        if (r % 5 == 2) std::copy_n(plane.end() - long(rowBytes), rowBytes, row.begin());  // duplicates
        if (r % 5 == 3) row = make.Seed(Bytes(plane.end() - long(rowBytes), plane.end()));  // delta rows
        plane.insert(plane.end(), row.begin(), row.end());
      }
    SendBand(0, rows, rowBytes, planes);
    ASSERT_TRUE(WriteString(p_, "\f"));
    bands.push_back(planes);
  }
  std::string const stream = Delivered();
  for (pcl::SeedRule rule : {pcl::SeedRule::Keep, pcl::SeedRule::ZeroAtBlock}) {
    pcl::Stream const s = pcl::Decode(stream, {.seedRule = rule});
    ASSERT_GE(Blocks(s).size(), 3 * bands.size());
    for (pcl::Token const* block : Blocks(s)) EXPECT_LE(block->data.size(), kRasterCommandSize);
    ASSERT_EQ(s.pages.size(), bands.size());
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    for (std::size_t i = 0; i < bands.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(s.pages[i].plane[k] == bands[i][std::size_t(k)]) << "band " << i << " plane " << k;
  }
}

// Pages of several bands of mixed content, rows of every kind and size.
TEST_F(BlockTest, BandsRoundTripUnderBothSeedRules) {
  RowMaker make(4711);
  struct Band {
    int rows;
    DWORD rowBytes;
  };
  std::vector<Band> const bands = {{1, 1}, {7, 2}, {64, 300}, {200, 620}, {33, 1240}, {90, 1240}};
  std::string stream;
  std::vector<std::array<Bytes, 3>> expected;
  for (Band const& band : bands) {
    std::array<Bytes, 3> planes;
    for (Bytes& plane : planes)
      for (int r = 0; r < band.rows; ++r) {
        Bytes row;
        Bytes const prev = r ? Bytes(plane.end() - long(band.rowBytes), plane.end()) : Bytes(band.rowBytes, 0);
        switch (make.Next() % 5) {
          case 0: row = Bytes(band.rowBytes, 0); break;
          case 1: row = prev; break;
          case 2: row = make.Seed(prev); break;
          default: row = make.Row(int(band.rowBytes)); break;
        }
        plane.insert(plane.end(), row.begin(), row.end());
      }
    SendBand(0, band.rows, band.rowBytes, planes);
    ASSERT_TRUE(WriteString(p_, "\f"));
    expected.push_back(planes);
  }
  stream = Delivered();
  for (pcl::SeedRule rule : {pcl::SeedRule::Keep, pcl::SeedRule::ZeroAtBlock}) {
    pcl::Stream const s = pcl::Decode(stream, {.seedRule = rule});
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    ASSERT_EQ(s.pages.size(), bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(s.pages[i].plane[k] == expected[i][std::size_t(k)]) << "band " << i << " plane " << k;
  }
}

// Band 2 starts from zero seeds: its first row, equal to band 1's last, is sent again.
TEST_F(BlockTest, NewBandDoesNotDuplicateTheLastBandsRow) {
  Bytes const ink(4, 0xF0);
  SendBand(0, 1, 4, {ink, ink, ink});
  SendBand(1, 1, 4, {ink, ink, ink});
  pcl::Stream const s = pcl::Decode(Delivered() + "\f");
  ASSERT_EQ(Blocks(s).size(), 2u);
  EXPECT_EQ(Blocks(s)[0]->data, Blocks(s)[1]->data);
  EXPECT_EQ(s.pages.at(0).height, 2);
  EXPECT_TRUE(s.pages[0].Ink(2, 0, 1));
}

// A 24-bit image row longer than the command buffer goes out as a block of its own, after the
// rows before it; a row beyond the 16-bit length field is refused.
TEST_F(BlockTest, RowLongerThanTheBufferIsABlockOfItsOwn) {
  RowMaker make(5);
  DWORD const n = 20001;  // 6667 pixels of 3 bytes
  std::array<Bytes, 3> planes;
  planes[0].resize(2 * n);
  for (BYTE& b : planes[0]) b = BYTE(make.Next());
  planes[1].assign(2 * n, 0);
  planes[2].assign(2 * n, 0);
  std::string const frame = "\x1b*p0x0Y\x1b*r2t" + std::to_string(n * 8) + "s1A\x1b*b5M";
  ASSERT_TRUE(WriteString(p_, frame.c_str()));
  ResetRowEncoder(p_);
  Bytes const zero(n, 0);
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) {
      BYTE const* row = planes[std::size_t(k)].data() + std::size_t(r) * n;
      ASSERT_TRUE(GL2Compress(p_, k, row, n, r ? row - n : zero.data(), TRUE));
    }
  ASSERT_TRUE(pcl_ACDuplicate(p_) && pcl_data(p_) && WriteString(p_, "\x1b*r0C\f"));
  EXPECT_FALSE(GL2Compress(p_, 0, Bytes(65536).data(), 65536, Bytes(65536, 1).data()));
  pcl::Stream const s = pcl::Decode(Delivered());
  // Row 0 cyan; magenta and yellow (after a block, PackBits rather than duplicates); the same
  // for row 1.
  ASSERT_EQ(Blocks(s).size(), 4u);
  EXPECT_EQ(Blocks(s)[0]->data.size(), 3 + n);
  EXPECT_EQ(Blocks(s)[1]->data.at(0), 2);
  ASSERT_EQ(s.pages.size(), 1u);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(s.pages[0].plane[k] == planes[std::size_t(k)]) << "plane " << k;
}

TEST_F(BlockTest, FailedSpoolWriteFailsTheEncoder) {
  win32::SpoolWriteFailure guard(1);
  Bytes row(1240);
  for (int r = 0; r < 40 && !(p_->errorFlags & kErrorWrite); ++r) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = BYTE(r * 31 + i * 7);
    GL2Compress(p_, 0, row.data(), DWORD(row.size()), Bytes(1240, 0).data());
  }
  EXPECT_TRUE(p_->errorFlags & kErrorWrite);
  EXPECT_FALSE(GL2Compress(p_, 0, row.data(), DWORD(row.size()), Bytes(1240, 1).data()) && pcl_data(p_));
}

}  // namespace
}  // namespace keld::render::test
