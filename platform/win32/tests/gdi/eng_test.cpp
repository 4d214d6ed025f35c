// The Eng services and object enumerators as a driver calls them directly.
#include "engine.h"
#include "win32/winddi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace win32::gdi;

// Owns one engine bitmap for a test. It passes no bits, so the engine allocates them, and it locks
// the surface at once so tests can read the SURFOBJ fields. The destructor reverses this: it
// unlocks the surface, then deletes it.
struct Bitmap {
  explicit Bitmap(LONG w, LONG h, ULONG format = BMF_24BPP, FLONG flags = BMF_TOPDOWN) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, format, flags, nullptr));
    so = EngLockSurface(handle);
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
  Rgb at(LONG x, LONG y) const { return read_pixel(so, x, y, nullptr); }
  HSURF handle;
  SURFOBJ* so;
};

TEST(EngSurfaces, BitmapsKeepTheirRowOrderAndHandlesAreChecked) {
  Bitmap top(5, 3, BMF_24BPP, BMF_TOPDOWN), bottom(5, 3, BMF_32BPP, 0);
  EXPECT_EQ(top.so->lDelta, 16);  // 15 bytes padded to 4
  EXPECT_EQ(top.so->pvScan0, top.so->pvBits);
  // At 32 bits per pixel, five pixels take 20 bytes, so no padding is needed. The flags of 0 make
  // the bitmap bottom-up, which gives the stride its negative sign.
  EXPECT_EQ(bottom.so->lDelta, -20);
  EXPECT_EQ(static_cast<BYTE*>(bottom.so->pvScan0), static_cast<BYTE*>(bottom.so->pvBits) + 40);
  RECTL const row{0, 0, 5, 1};
  EXPECT_TRUE(EngEraseSurface(bottom.so, const_cast<RECTL*>(&row), 0x00FF0000));  // PAL_BGR red
  EXPECT_EQ(bottom.at(4, 0), (Rgb{255, 0, 0}));
  // 0x00FF0000 stored little-endian puts 0xFF in byte 2 of the 4-byte pixel.
  EXPECT_EQ(static_cast<BYTE*>(bottom.so->pvBits)[40 + 2], 255);  // top row is last in memory

  // A zero width is rejected before any memory is taken.
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 5}, 0, BMF_24BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, 5}, 0, 99, 0, nullptr), nullptr);
  // Five 24-bit pixels need 15 bytes a row, so a caller-supplied stride of 4 cannot hold one row.
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, 5}, 4, BMF_24BPP, 0, top.so->pvBits), nullptr);  // stride too small
  // A handle value the engine never gave out fails both locking and deleting.
  EXPECT_EQ(EngLockSurface(reinterpret_cast<HSURF>(0x1234)), nullptr);
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(0x1234)));
  EXPECT_FALSE(EngAssociateSurface(top.handle, nullptr, 0));
  // The surface has no device to ask.
  EXPECT_FALSE(EngCheckAbort(top.so));  // no device: never cancelled
}

// The guard refuses only blocks larger than its limit, counts each refusal, and stops acting when
// it leaves scope.
TEST(EngSurfaces, TheAllocationGuardRefusesLargeBlocksOnly) {
  {
    win32::EngAllocFailure guard(1000);
    // Exactly 1000 bytes is not above the limit, so this allocation succeeds. With FL_ZERO_MEMORY
    // set, even the last byte reads 0.
    void* small = EngAllocMem(FL_ZERO_MEMORY, 1000, 0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(small)[999], 0);
    EngFreeMem(small);
    // 1001 bytes is the first refusal.
    EXPECT_EQ(EngAllocMem(0, 1001, 0), nullptr);
    // A 100x100 24-bit bitmap needs 300 bytes a row, 30000 in all. That goes through the same
    // allocator, so it is refused too, making the second refusal.
    EXPECT_EQ(EngCreateBitmap(SIZEL{100, 100}, 0, BMF_24BPP, 0, nullptr), nullptr);
    EXPECT_EQ(guard.refused(), 2);
  }
  // The guard has been destroyed, so a 1 MiB block is granted again.
  void* big = EngAllocMem(0, 1 << 20, 0);
  EXPECT_NE(big, nullptr);
  EngFreeMem(big);
  // Freeing null must be accepted without effect.
  EngFreeMem(nullptr);
}

// The three rectangles form two bands. The top band (y 0..10) holds x 0 and x 20, and the lower
// band (y 20..30) holds x 0. Each direction therefore orders the bands and the rectangles within a
// band differently.
TEST(EngObjects, ClipRectanglesComeInTheAskedOrderAndBufferSize) {
  Clip clip;
  clip.rects = {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}};
  // DC_COMPLEX makes the enumerator walk the rectangle list rather than a single bounding
  // rectangle.
  clip.co.iDComplexity = DC_COMPLEX;
  struct Case {
    ULONG direction;
    std::vector<LONG> lefts_tops;  // left, top of each rectangle in order
  };
  for (Case const& c : {Case{CD_RIGHTDOWN, {0, 0, 20, 0, 0, 20}}, Case{CD_LEFTDOWN, {20, 0, 0, 0, 0, 20}},
                        Case{CD_RIGHTUP, {0, 20, 0, 0, 20, 0}}, Case{CD_LEFTUP, {0, 20, 20, 0, 0, 0}}}) {
    // The count of 3 is below the limit of 10, so the exact count comes back.
    EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, FALSE, CT_RECTANGLES, c.direction, 10), 3u);
    // Room for two rectangles a call.
    ULONG buffer[1 + 2 * 4];
    // The buffer holds a ULONG count plus two RECTLs of four LONGs each. The three rectangles
    // therefore arrive as 2, then 1, which is why calls must equal 2.
    std::vector<LONG> got;
    bool more = true;
    int calls = 0;
    while (more) {
      // The last call returns FALSE but still fills the buffer, so its rectangles are gathered
      // before the loop ends.
      more = CLIPOBJ_bEnum(&clip.co, sizeof buffer, buffer);
      auto* er = reinterpret_cast<ENUMRECTS*>(buffer);
      for (ULONG i = 0; i < er->c; ++i) got.insert(got.end(), {er->arcl[i].left, er->arcl[i].top});
      ++calls;
    }
    EXPECT_EQ(got, c.lefts_tops) << c.direction;
    EXPECT_EQ(calls, 2);
  }
  // With a limit of 2 and three rectangles, the start reports 0xFFFFFFFF in place of a count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip.co, FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);  // more than the limit
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip.co, 2, nullptr));
}

// The first subpath is a line, a Bezier, a line, then a close. The second subpath starts at a
// fractional x, so the path holds curves but is not all integers.
TEST(EngObjects, PathsEnumerateRunBySubpath) {
  PathBuilder b;
  b.move_to(0, 0);
  b.line_to(10, 0);
  b.bezier_to(12, 2, 12, 8, 10, 10);
  b.line_to(0, 10);
  b.close();
  b.move_to(20.5, 20);
  b.line_to(30, 20);
  Path path;
  path.subpaths = b.take();
  // finish runs after subpaths is filled. The flag, enumeration and bounds checks below read what
  // it leaves in po.
  path.finish();
  EXPECT_EQ(path.po.fl & (PO_BEZIERS | PO_ALL_INTEGERS), PO_BEZIERS);
  std::vector<std::pair<FLONG, ULONG>> runs;
  PATHDATA pd;
  PATHOBJ_vEnumStart(&path.po);
  bool more = true;
  while (more) {
    more = PATHOBJ_bEnum(&path.po, &pd);
    // Each call yields one run. After the loop, pd still holds the last run, the second subpath.
    runs.emplace_back(pd.flags, pd.count);
  }
  using R = std::vector<std::pair<FLONG, ULONG>>;
  // Subpath 1 gives a start run (0,0)-(10,0), the 3 Bezier points, and a 1-point run to (0,10)
  // carrying the close. Subpath 2 is one run that both begins and ends it.
  EXPECT_EQ(runs, (R{{PD_BEGINSUBPATH | PD_RESETSTYLE, 2},
                     {PD_BEZIERS, 3},
                     {PD_ENDSUBPATH | PD_CLOSEFIGURE, 1},
                     {PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH, 2}}));
  EXPECT_EQ(pd.pptfx[0].x, 328);  // 20.5 in 28.4
  RECTFX bounds;
  PATHOBJ_vGetBounds(&path.po, &bounds);
  // In 28.4 the maximum x is 30 * 16 = 480. The bottom comes from the second subpath's y of 20,
  // giving 320, because the curve's control points reach only x 12 and y 10.
  EXPECT_EQ(bounds.xRight, 30 * 16);
  EXPECT_EQ(bounds.yBottom, 20 * 16);
  // Flattened, the curve becomes line points of one run per subpath.
  auto flat = flatten(path.subpaths);
  ASSERT_EQ(flat.size(), 2u);
  ASSERT_EQ(flat[0].runs.size(), 1u);
  EXPECT_FALSE(flat[0].runs[0].bezier);
  EXPECT_GT(flat[0].runs[0].points.size(), 4u);
  // The first subpath ends at (0,10), which is 10 * 16 = 160 in 28.4 units.
  EXPECT_EQ(flat[0].runs[0].points.back().y, 160);
}

TEST(EngObjects, BrushesAndTranslations) {
  Bitmap target(8, 8);
  Brush solid;
  make_brush(solid, BrushInfo{BrushInfo::kSolid, RGB(1, 2, 3)}, surface_of(target.handle), POINTL{0, 0});
  EXPECT_EQ(solid.bo.iSolidColor, 0x010203u);  // PAL_BGR: 0x00RRGGBB
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&solid.bo), RGB(1, 2, 3));
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&solid.bo), nullptr);  // no driver to realise it
  Brush hatch;
  make_brush(hatch, BrushInfo{BrushInfo::kHatch, RGB(9, 9, 9), HS_HORIZONTAL}, nullptr, POINTL{0, 0});
  EXPECT_EQ(hatch.bo.iSolidColor, BRUSHOBJ_NOT_SOLID);
  // A brush with no solid colour reports all ones instead of a colour.
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&hatch.bo), 0xFFFFFFFFu);
  // Once storage is allocated for the realised brush, pvGetRbrush returns that same pointer.
  void* storage = BRUSHOBJ_pvAllocRbrush(&hatch.bo, 12);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&hatch.bo), storage);

  // RGBQUAD is ordered blue, green, red, reserved. Entry 0 is therefore pure red and entry 1 pure
  // blue, which gives 0xFF0000 and 0x0000FF.
  RGBQUAD const table[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  Xlate indexed;
  make_xlate(indexed, table, 2, nullptr);
  EXPECT_EQ(indexed.xo.flXlate, XO_TABLE);
  EXPECT_EQ(XLATEOBJ_iXlate(&indexed.xo, 0), 0xFF0000u);
  EXPECT_EQ(XLATEOBJ_iXlate(&indexed.xo, 1), 0x0000FFu);
  // Index 3 wraps to 3 mod 2 = 1, which is the blue entry.
  EXPECT_EQ(XLATEOBJ_iXlate(&indexed.xo, 3), 0x0000FFu);  // out of the table: wraps, never reads past it
  ULONG palette[4] = {};
  // Four slots are offered, but only the table's 2 entries are written and counted.
  EXPECT_EQ(XLATEOBJ_cGetPalette(&indexed.xo, XO_SRCPALETTE, 4, palette), 2u);
  HPALETTE rgb_palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  Xlate to_rgb;
  make_xlate(to_rgb, nullptr, 0, palette_of(rgb_palette));
  // With no source table, 0x112233 has its outer bytes swapped on the way into the RGB palette,
  // giving 0x332211.
  EXPECT_EQ(XLATEOBJ_iXlate(&to_rgb.xo, 0x112233), 0x332211u);
  EXPECT_TRUE(EngDeletePalette(rgb_palette));
  // An indexed palette with no colours is refused.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
}

// Each ROP4 below repeats its low byte, so the mask is never consulted. The expected pixel follows
// from applying the byte's logic per channel to source (10, 0x0F, 0xF0) and destination (255, 0,
// 255).
TEST(EngDrawing, RasterOperationsMasksAndOverlappingCopies) {
  Bitmap dst(4, 1), src(4, 1);
  for (LONG x = 0; x < 4; ++x) write_pixel(src.so, x, 0, Rgb{BYTE(x * 10), 0x0F, 0xF0});
  RECTL all{0, 0, 4, 1};
  EngEraseSurface(dst.so, &all, 0x00FF00FF);
  POINTL origin{0, 0};
  struct Case {
    ROP4 rop;
    Rgb expected;  // at x = 1 (source 10, 0x0F, 0xF0; destination 255, 0, 255)
  };
  // 0xCC copies S. 0x88 is S AND D, giving (10, 0, 0xF0). 0x66 is S XOR D, giving (245, 0x0F,
  // 0x0F). 0x33 is NOT S, giving (245, 0xF0, 0x0F). 0x55 is NOT D, giving (0, 255, 0). 0x00 gives
  // black.
  for (Case c : {Case{0xCCCC, {10, 0x0F, 0xF0}}, Case{0x8888, {10, 0, 0xF0}}, Case{0x6666, {245, 0x0F, 0x0F}},
                 Case{0x3333, {245, 0xF0, 0x0F}}, Case{0x5555, {0, 255, 0}}, Case{0x0000, {0, 0, 0}}}) {
    // A fresh destination for each case keeps one case's result out of the next.
    Bitmap d(4, 1);
    EngEraseSurface(d.so, &all, 0x00FF00FF);
    EXPECT_TRUE(EngBitBlt(d.so, src.so, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr, nullptr, c.rop));
    EXPECT_EQ(d.at(1, 0), c.expected) << std::hex << c.rop;
  }
  // A 1-bit mask picks the foreground operation (copy) where set, the background (keep) elsewhere.
  Bitmap mask(4, 1, BMF_1BPP);
  *static_cast<BYTE*>(mask.so->pvScan0) = 0xA0;  // pixels 0 and 2
  // In 0xAACC the low byte 0xCC (copy) applies where a mask bit is 1. The high byte 0xAA keeps the
  // destination where it is 0. Mask 0xA0 is binary 1010 0000, read from the most significant bit,
  // so pixels 0 and 2 are copied.
  EXPECT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &all, &origin, &origin, nullptr, nullptr, 0xAACC));
  EXPECT_EQ(dst.at(0, 0), (Rgb{0, 0x0F, 0xF0}));
  EXPECT_EQ(dst.at(1, 0), (Rgb{255, 0, 255}));
  // Moving a surface onto itself reads the pixels as they were before the move.
  RECTL right{1, 0, 4, 1};
  // The rectangle 1..4 is filled from 0..3, so the source and destination overlap by three pixels.
  // The results 0, 10 and 20 are the original reds of pixels 0..2, not values already overwritten
  // by the copy.
  EXPECT_TRUE(EngCopyBits(src.so, src.so, nullptr, nullptr, &right, &origin));
  EXPECT_EQ(src.at(1, 0).r, 0);
  EXPECT_EQ(src.at(2, 0).r, 10);
  EXPECT_EQ(src.at(3, 0).r, 20);
  // A source that is needed but missing fails; a device surface cannot be drawn by the engine.
  EXPECT_FALSE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xCCCC));
  HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{4, 4}, BMF_24BPP);
  EXPECT_FALSE(EngPaint(EngLockSurface(device), nullptr, nullptr, nullptr, MIX_COPYPEN));
  EngDeleteSurface(device);
}

TEST(EngDrawing, StretchingMapsEachPixelToTheSourceUnderItsCentreAndMirrors) {
  Bitmap src(2, 1), dst(6, 1);
  write_pixel(src.so, 0, 0, Rgb{255, 0, 0});
  write_pixel(src.so, 1, 0, Rgb{0, 0, 255});
  RECTL s{0, 0, 2, 1}, d{0, 0, 6, 1};
  // Each destination pixel takes the source pixel under its centre: x maps to (x + 0.5) * 2 / 6.
  // For x = 2 this is 0.83, which picks red. For x = 3 it is 1.17, which picks blue.
  EXPECT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(dst.at(2, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(dst.at(3, 0), (Rgb{0, 0, 255}));
  // A right edge smaller than the left edge mirrors the mapping. Destination x = 0 now reads
  // source 1 (blue), and x = 5 reads source 0 (red).
  RECTL mirrored{6, 0, 0, 1};
  EXPECT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &mirrored, &s, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(dst.at(0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(dst.at(5, 0), (Rgb{255, 0, 0}));
}

// Heights beyond what the face can be set to (the most negative one included) give the
// largest size, and the font reports the size its face really has.
TEST(EngFonts, ExtremeHeightsGiveTheLargestSize) {
  // INT32_MIN cannot be negated within a 32-bit LONG, so taking its magnitude would overflow. This
  // covers the extreme case alongside two large ordinary values.
  for (LONG height : {LONG{INT32_MIN}, LONG{-100000}, LONG{100000}}) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    auto font = Font::create(lf);
    ASSERT_TRUE(font) << height;
    EXPECT_EQ(font->pixel_height(), 8000) << height;
  }
}

}  // namespace
