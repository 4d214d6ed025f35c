// The drawing entry points. In raster mode GDI draws into the band bitmap and the module
// passes the hooked calls to the engine's own drawing; the colour work of the raster path
// and the whole HP-GL/2 path (vectors, fills, bitmaps, text, device fonts) are not in this
// module yet, so those calls fail cleanly (FALSE, or the "none" answer of a query) and draw
// nothing. A device with a failed write or a cancelled job draws nothing either.
#include "dither.h"
#include "page.h"

namespace keld::render {
namespace {

// Raster operation 168 (0xA8: destination AND (pattern OR source)) in both halves of the ROP4:
// drawn colour only adds ink to what the page already holds. An operand the call does not
// have is left out of the OR, as the engine would otherwise read one that is not there (and
// draw nothing): destination AND pattern (0xA0) for a fill, destination AND source (0x88)
// for a copy without a brush, and destination AND pen (R2_MASKPEN) for the calls that carry
// a mix of pen and page.
constexpr ROP4 kOverprintRop4 = 0xA8A8;
constexpr ROP4 kOverprintPatternRop4 = 0xA0A0;
constexpr ROP4 kOverprintSourceRop4 = 0x8888;
constexpr MIX kOverprintMix = (R2_MASKPEN << 8) | R2_MASKPEN;

ROP4 OverprintRop4(bool source, bool brush) {
  return !source ? kOverprintPatternRop4 : brush ? kOverprintRop4 : kOverprintSourceRop4;
}
MIX MixOf(PDEV const* p, MIX mix) { return p->job.overprint ? kOverprintMix : mix; }

// The raster device of a drawing call that may draw, or null.
PDEV* RasterTarget(SURFOBJ* pso) {
  PDEV* p = PdevOfSurface(pso);
  return p && p->raster && !Stopped(p) ? p : nullptr;
}

}  // namespace
}  // namespace keld::render

using namespace keld::render;

extern "C" BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                          ROP4 rop4) {
  PDEV* p = RasterTarget(psoTrg);
  if (!p) return FALSE;
  // Overprint (between escapes 10000 and 10001): what is drawn merges with what is there.
  if (p->job.overprint) rop4 = OverprintRop4(psoSrc, pbo);
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

extern "C" BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode) {
  PDEV* p = RasterTarget(psoDest);
  if (!p) return FALSE;
  if (p->job.overprint)
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                            nullptr, kOverprintSourceRop4);
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

extern "C" BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                 XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                 RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* p = RasterTarget(psoDest);
  if (!p) return FALSE;
  if (p->job.overprint) rop4 = OverprintRop4(psoSrc, pbo);
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                          pbo, rop4);
}

extern "C" BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            POINTL* pptlSrc) {
  // Either side may be the device's (a copy from the band bitmap reads it back).
  PDEV* p = RasterTarget(psoDest);
  if (!p && !RasterTarget(psoSrc)) return FALSE;
  if (p && p->job.overprint)
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                     kOverprintSourceRop4);
  return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

extern "C" BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  PDEV* p = RasterTarget(pso);
  if (!p) return FALSE;
  return EngPaint(pso, pco, pbo, pptlBrushOrg, MixOf(p, mix));
}

extern "C" BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                              POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  PDEV* p = RasterTarget(pso);
  if (!p) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, MixOf(p, mix));
}

extern "C" BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                            FLONG flOptions) {
  PDEV* p = RasterTarget(pso);
  if (!p) return FALSE;
  return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, MixOf(p, mix), flOptions);
}

extern "C" BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                     LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  PDEV* p = RasterTarget(pso);
  if (!p) return FALSE;
  return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, MixOf(p, mixFill),
                              flOptions);
}

extern "C" BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  PDEV* p = RasterTarget(pso);
  if (!p) return FALSE;
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, MixOf(p, mix));
}

// The colour as a cell of the device's threshold matrix (raster mode only; HP-GL/2 mode
// answers a solid colour). Rows are padded to 32 bits: the stride of a 1-bit row for a
// monochrome request, of a 24-bit row of the cell for any other.
extern "C" ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* bits) {
  auto* p = reinterpret_cast<PDEV*>(dhpdev);
  if (!bValidatePDEV(p) || !p->raster || !p->ditherMatrix || !bits) return DCR_SOLID;
  int const w = p->ditherCellWidth;
  int const stride = iMode == DM_MONOCHROME ? (w + 31) / 32 * 4 : (w * 24 + 31) / 32 * 4;
  DitherCellBits(p, rgb, 1, stride, reinterpret_cast<BYTE*>(bits));
  return DCR_DRIVER;
}

// Device fonts: none offered yet.
extern "C" PIFIMETRICS DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) { return nullptr; }

extern "C" PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return nullptr; }

extern "C" LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) { return -1; }

extern "C" ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

extern "C" BOOL DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return FALSE; }
