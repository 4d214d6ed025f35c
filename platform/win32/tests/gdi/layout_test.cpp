// The driver-interface records keep the documented field order and the natural 64-bit layout,
// so a driver built against these headers reads what the engine writes.
#include "win32/winddi.h"
#include "win32/wingdi.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// With 8-byte pointers and 4-byte ULONGs, a DRVFN is an index, four bytes of padding and a
// function pointer (16 bytes). DRVENABLEDATA is two ULONGs followed by the table pointer, also 16.
static_assert(sizeof(DRVFN) == 16 && sizeof(DRVENABLEDATA) == 16);
// pvBits and the other pointer fields fall on 8-byte boundaries, so any padding the compiler puts
// in front of them shows up in these offsets.
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvBits) == 48 &&
              offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iType) == 76 && sizeof(SURFOBJ) == 80);
static_assert(offsetof(CLIPOBJ, rclBounds) == 4 && offsetof(CLIPOBJ, iDComplexity) == 20 && sizeof(CLIPOBJ) == 24);
static_assert(sizeof(PATHOBJ) == 8 && sizeof(PATHDATA) == 16 && sizeof(POINTFIX) == 8);
static_assert(offsetof(BRUSHOBJ, pvRbrush) == 8 && sizeof(BRUSHOBJ) == 24);
static_assert(offsetof(XLATEOBJ, cEntries) == 12 && offsetof(XLATEOBJ, pulXlate) == 16);
static_assert(offsetof(STROBJ, rclBkGround) == 12 && offsetof(STROBJ, pgp) == 32 && sizeof(STROBJ) == 48);
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, ptl) == 16);
static_assert(offsetof(FONTOBJ, iTTUniq) == 16 && offsetof(FONTOBJ, pvConsumer) == 48 && sizeof(FONTOBJ) == 64);
// GDIINFO and DEVINFO are filled in by the driver's DrvEnablePDEV. A shift in any of these offsets
// would make the engine read device capabilities from the wrong bytes.
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108 &&
              offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, cFonts) == 280 &&
              offsetof(DEVINFO, cxDither) == 288 && offsetof(DEVINFO, hpalDefault) == 296);
static_assert(offsetof(LINEATTRS, pstyle) == 24 && sizeof(LINEATTRS) == 40);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 72 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 84);
// These are the wingdi.h records that tests hand to the engine, checked at the same pointer size.
static_assert(sizeof(DOCINFOW) == 40 && sizeof(LOGFONTW) == 92 && sizeof(BITMAPINFO) == 44);

// The hook sets a printer driver asks for are the sums of the documented flags.
TEST(DdiLayout, HookAndCapabilityFlagsCombineAsDocumented) {
  // Each union of flags is compared with one constant, so a single flag defined with a wrong bit
  // makes the union differ and fails the test.
  EXPECT_EQ(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP,
            0x24FBu);
  EXPECT_EQ(GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER | GCAPS_DITHERONREALIZE, 0x200430u);
  EXPECT_EQ(TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_ANY | TC_UA_ABLE | TC_SO_ABLE, 0x1817u);
}

}  // namespace
