// Halftone services: the threshold matrix (levels from the dither table, the 600 x 1200
// doubling, the landscape reflection), DrvDitherColor and DrvRealizeBrush cells for 8-, 12- and
// 16-pixel matrices.
#include "support/render_fixture.h"

#include <dither.h>

#include <keld/data_layer.h>

#include <cstring>
#include <vector>

namespace keld::render::test {
namespace {

// A dither table of w x h cells with thresholds 1 + rank * 254 / (cells - 1) in a scattered
// order, and a straight tone curve.
std::vector<BYTE> Table(int w, int h) {
  // The tests rely on this layout: byte 0 is the cell width, byte 2 its height, bytes 4 to 259 a
  // straight tone curve, and thresholds from byte 260 on.
  std::vector<BYTE> t(516, 0);
  t[0] = BYTE(w), t[2] = BYTE(h);
  for (int i = 0; i < 256; ++i) t[4 + i] = BYTE(i);
  int const n = w * h;
  // Rank i lands at cell (i * 7) % n, a permutation when n shares no factor with 7. For n = 16,
  // rank 1 gets 1 + 254 / 15 = 17 at cell 7 and rank 15 gets 255 at cell 9.
  for (int i = 0; i < n; ++i) t[260 + (i * 7) % n] = BYTE(1 + i * 254 / std::max(n - 1, 1));
  return t;
}

TEST(AdjustDitherTable, NeutralCurveKeepsTheThresholds) {
  std::vector<BYTE> const t = Table(4, 4);
  BYTE out[512];
  DitherCell const cell = AdjustDitherTable(t.data(), out, false, false, 128, 128, false);
  ASSERT_EQ(cell.width, 4);
  ASSERT_EQ(cell.height, 4);
  // With both settings at 128, each output threshold, laid out row by row, may differ from the
  // table's by at most one.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], t[260 + i], 1) << i;
}

// The first setting moves every cell's level one way, below 128 up and above 128 down.
TEST(AdjustDitherTable, BrightnessMovesTheLevelsOneWay) {
  std::vector<BYTE> const t = Table(8, 8);
  BYTE neutral[512], low[512], high[512];
  AdjustDitherTable(t.data(), neutral, false, false, 128, 128, false);
  AdjustDitherTable(t.data(), low, false, false, 96, 128, false);
  AdjustDitherTable(t.data(), high, false, false, 160, 128, false);
  // Each direction must move more than half of the 64 cells, so a change that touches only a few
  // levels fails.
  int movedLow = 0, movedHigh = 0;
  for (int i = 0; i < 64; ++i) {
    EXPECT_GE(low[i], neutral[i]) << i;
    EXPECT_LE(high[i], neutral[i]) << i;
    movedLow += low[i] != neutral[i];
    movedHigh += high[i] != neutral[i];
  }
  EXPECT_GT(movedLow, 32);
  EXPECT_GT(movedHigh, 32);
}

TEST(AdjustDitherTable, DoublingAndLandscapeReflection) {
  std::vector<BYTE> const t = Table(4, 4);
  BYTE plain[512], doubled[512], turned[512];
  AdjustDitherTable(t.data(), plain, false, false, 128, 128, false);
  DitherCell const wide = AdjustDitherTable(t.data(), doubled, true, false, 128, 128, false);
  ASSERT_EQ(wide.width, 8);
  ASSERT_EQ(wide.height, 4);
  // Doubling copies each threshold into two neighbouring columns: row i, column j of the 8 x 4
  // cell equals column j / 2 of the plain cell.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(doubled[i * 8 + j], plain[i * 4 + j / 2]) << i << "," << j;
  DitherCell const tall = AdjustDitherTable(t.data(), turned, true, true, 128, 128, false);
  ASSERT_EQ(tall.width, 4);
  ASSERT_EQ(tall.height, 8);
  // The turned 4 x 8 cell reflects the doubled one across its anti-diagonal: doubled (0, 0) lands
  // at row 7, column 3, index 31.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(turned[(8 - 1 - j) * 4 + (4 - 1 - i)], doubled[i * 8 + j]);
}

class DitherDeviceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    printer_ = AddPrinter(u"dit", kModel3300);
    QVDEVMODE dm = Defaults(printer_);
    dm.priv.wResFontSwitch = 1;
    p_ = Enable(printer_, &dm.dm);
    ASSERT_NE(p_, nullptr);
  }
  void TearDown() override {
    if (p_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p_));
    RenderTest::TearDown();
  }
  // A matrix of the given width, 4 rows, thresholds rising along each row.
  void Matrix(int width) {
    p_->ditherCellWidth = width;
    p_->ditherCellHeight = 4;
    // Threshold 10 + 15 j + 3 i: width 8 gives 10 at the top left and 124 at the bottom right, and
    // no value repeats within a row.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < width; ++j) p_->ditherMatrix[i * width + j] = BYTE(10 + 15 * j + 3 * i);
  }
  // Bit x of a row is read most significant bit first, with rows `stride` bytes apart.
  bool Set(BYTE const* bits, int stride, int row, int x) const { return bits[row * stride + x / 8] & (0x80 >> (x % 8)); }

  HANDLE printer_ = nullptr;
  PDEV* p_ = nullptr;
};

// The device's cell is its dither table's, twice as wide for 600 x 1200 printing, turned for
// landscape pages.
TEST_F(DitherDeviceTest, TheDeviceCellFollowsResolutionAndOrientation) {
  struct Case {
    int dpi, options;
    bool landscape, doubled;
  } const cases[] = {{600, 0, false, false}, {1200, 1, false, true}, {1200, 1, true, true}, {1200, 0, true, false}};
  for (Case const& c : cases) {
    p_->dpi = c.dpi;
    p_->resOptions = c.options;
    p_->landscapeSwap = c.landscape;
    BYTE const* table = GetDitherTable(p_->model, p_->dpi, p_->devmode.priv.wMonoScreen);
    ASSERT_NE(table, nullptr);
    // The expected size comes from the table itself: byte 0 is the width, doubled only when 1200
    // dpi is paired with option 1, and byte 2 is the height; landscape swaps the two.
    int const w = table[0] * (c.doubled ? 2 : 1), h = table[2];
    ASSERT_TRUE(InitDitherPat(p_));
    EXPECT_EQ(p_->ditherCellWidth, c.landscape ? h : w) << c.dpi << " " << c.landscape;
    EXPECT_EQ(p_->ditherCellHeight, c.landscape ? w : h) << c.dpi << " " << c.landscape;
  }
}

TEST_F(DitherDeviceTest, DitherColorCells) {
  struct Case {
    int width;
    ULONG mode;
    int stride;
  } const cases[] = {{8, DM_MONOCHROME, 4}, {8, 0, 24}, {12, DM_MONOCHROME, 4}, {12, 0, 36}, {16, DM_MONOCHROME, 4}, {16, 0, 48}};
  // Monochrome cells keep a 4-byte row stride at every width; colour cells use a stride of three
  // times the cell width.
  ULONG const grey = 0x606060;  // luminance 96
  for (Case const& c : cases) {
    Matrix(c.width);
    std::vector<ULONG> bits(64, 0xCCCCCCCC);
    EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(p_), c.mode, grey, bits.data()), DCR_DRIVER);
    auto const* b = reinterpret_cast<BYTE const*>(bits.data());
    // A bit is set exactly where the threshold exceeds 96: in row 0 from column 6 on (100 > 96),
    // while column 5 (85) stays clear.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < c.width; ++j)
        EXPECT_EQ(Set(b, c.stride, i, j), 96 < 10 + 15 * j + 3 * i) << c.width << " " << i << "," << j;
    // Padding past the cell's bits stays clear; nothing beyond the cell is written.
    EXPECT_FALSE(Set(b, c.stride, 0, c.width));
    EXPECT_EQ(b[c.stride * 4], 0xCC);
  }
  p_->raster = FALSE;
  std::vector<ULONG> bits(64, 0);
  // With raster output off, the same grey returns DCR_SOLID instead of a driver cell.
  EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(p_), 0, grey, bits.data()), DCR_SOLID);
}

TEST_F(DitherDeviceTest, RealizedBrushRecord) {
  struct Case {
    int width, repeat, stride;
  } const cases[] = {{8, 1, 1}, {12, 2, 3}, {16, 1, 2}};
  // A 2 x 2 32-bit pattern (blue, green, red, unused) and an 8 x 2 mask.
  SIZEL const size{2, 2};
  HSURF pattern = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
  HSURF mask = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 2}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  ASSERT_TRUE(pattern && mask);
  SURFOBJ* ps = EngLockSurface(pattern);
  SURFOBJ* ms = EngLockSurface(mask);
  ULONG const pixels[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<BYTE*>(ps->pvScan0) + y * ps->lDelta, pixels + 2 * y, 8);
  static_cast<BYTE*>(ms->pvScan0)[0] = 0x01;
  static_cast<BYTE*>(ms->pvScan0)[ms->lDelta] = 0xF0;
  SURFOBJ target = SurfaceOf(p_);
  for (Case const& c : cases) {
    Matrix(c.width);
    // The brush object is null; the test reads the realized record from p_->heapBrush, where
    // DrvRealizeBrush leaves it.
    ASSERT_TRUE(DrvRealizeBrush(nullptr, &target, ps, ms, nullptr, RB_DITHERCOLOR | 0x606060));
    auto const* record = p_->heapBrush;
    ASSERT_NE(record, nullptr);
    auto const* rb = reinterpret_cast<RealizedBrush const*>(record);
    EXPECT_EQ(rb->patternFormat, BMF_24BPP);
    EXPECT_EQ(rb->patternWidth, 2);
    BYTE const* pat = record + sizeof(RealizedBrush);
    // Pixel 0x00112233 becomes bytes 33 22 11, and the next pixel starts at byte 3; the second
    // pattern row starts at patternStride with 0x778899's low byte 0x99.
    EXPECT_EQ(pat[0], 0x33);  // 3 bytes a pixel, low byte first
    EXPECT_EQ(pat[2], 0x11);
    EXPECT_EQ(pat[3], 0x66);
    EXPECT_EQ(pat[rb->patternStride], 0x99);
    EXPECT_EQ(rb->cellWidth, c.width * c.repeat);
    EXPECT_EQ(rb->cellStride, c.stride);
    BYTE const* cell = record + rb->cellOffset;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < c.width * c.repeat; ++j)
        EXPECT_EQ(Set(cell, c.stride, i, j), 96 < 10 + 15 * (j % c.width) + 3 * i) << c.width << " " << i << "," << j;
    BYTE const* m = record + rb->maskOffset;
    // Mask byte 0x01 comes back as 0x80 and 0xF0 as 0x0F, so each 8-pixel mask row is expected
    // with its bit order reversed.
    EXPECT_EQ(m[0], 0x80);
    EXPECT_EQ(m[rb->maskStride], 0x0F);
  }
  EngUnlockSurface(ps);
  EngUnlockSurface(ms);
  EngDeleteSurface(pattern);
  EngDeleteSurface(mask);
}

}  // namespace
}  // namespace keld::render::test
