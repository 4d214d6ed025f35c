/*
 * Builds the threshold cell used for monochrome dithering and uses it to realise brushes.
 * InitDitherPat picks the model's table for the resolution and screen choice (or a built-in 16 ×
 * 16 table), and AdjustDitherTable maps the table's curve through brightness and contrast into a
 * cell of levels kept in ditherMatrix. DitherCellBits compares a colour's luminance with that cell
 * to set bits, and DrvRealizeBrush packs pattern, palette, dithered cell and mask into one record.
 * InitDitherPat must run first: the other two read ditherMatrix and its cell size.
 */
#include "dither.h"

#include <keld/data_layer.h>

#include <algorithm>
#include <cstring>

namespace keld::render {

namespace {

// The screen number for a resolution from the high byte of the screen choice.
int ScreenNumber(int high, int dpi) {
  // Choices 0, 0xFD, 0xFE and 0xFF differ by resolution; any other value is the screen number
  // itself, e.g. 0xFE at 600 dpi gives 4.
  bool const low = dpi <= 300;
  switch (high) {
    case 0: return low ? 2 : 3;
    case 0xFD: return low ? 1 : 3;
    case 0xFE: return low ? 2 : 4;
    case 0xFF: return low ? 3 : 5;
    default: return high;
  }
}

// Position F (0-65025) of level L on the curve of brightness a and contrast b (128, 128: the
// identity). Divisors that the settings make zero fall to the unchanged position.
long long CurvePosition(long long L, long long a, long long b) {
  // The result is on a 0-65025 scale, 255 per level, and the four segments are chosen by 255 × L
  // against u, 65025 − f0 and 65025 − w. At 128, 128, level 10 gives 2550 from the first segment,
  // i.e. 255 × 10.
  long long const m = (255 - b) * a, r = (255 - b) * (255 - a), u = (255 - a) * b, w = a * b;
  long long const off = 255 * L, f0 = a * 255;
  if (off < u) return L * m * 255 / u;
  if (off < 65025 - f0) {
    if (b == 255) return 0;
    return r ? m + (L * w * 255 - u * w) / r : f0;
  }
  if (off < 65025 - w) {
    if (b == 255) return 65025;
    return m ? f0 + (L * u * 255 - (65025 - f0) * u) / m : f0;
  }
  if (b != 0 && w) return m + b * 255 + (L * r * 255 - (65025 - w) * r) / w;
  return f0;
}

int CurveValue(BYTE const* curve, long long position, bool fromEnd) {
  long long const F = std::clamp<long long>(position, 0, 65025);
  // k is the curve index and f the fraction towards the next entry: 2600 gives k 10, f 50.
  int const k = int(F / 255), f = int(F % 255);
  if (k >= 255) return curve[255];
  // Linear interpolation with rounding: curve[10] + (50 × (curve[11] − curve[10]) + 127) / 255 for
  // the example.
  if (!fromEnd) return curve[k] + (f * (curve[k + 1] - curve[k]) + 127) / 255;
  int const h = curve[255 - k];
  int const next = k < 255 ? curve[254 - k] : h;
  // Read from the end, the curve is mirrored: index 255 − k and its neighbour below.
  return curve[255] - (f * (h - next) + 127) / 255 - h;
}

}  // namespace

BYTE const* GetDitherTable(ModelRecord const* model, int dpi, WORD monoScreen) {
  if (!model) return nullptr;
  // Three resolution columns per screen: 0 up to 300 dpi, 2 at 1200 dpi, 1 otherwise; 600 dpi with
  // screen 4 gives entry 10.
  int const r = dpi <= 300 ? 0 : dpi == 1200 ? 2 : 1;
  int const d = ScreenNumber(monoScreen >> 8, dpi);
  int const entry = (d - 1) * 3 + r;
  if (entry < 0 || entry >= kDitherEntriesPerKind) return nullptr;
  // Low byte 3 selects the second kind of tables, placed after all entries of the first.
  int const base = (monoScreen & 0xFF) == 3 ? kDitherEntriesPerKind : 0;
  return reinterpret_cast<BYTE const*>(GetModelDitherTable(model, base + entry));
}

DitherCell AdjustDitherTable(BYTE const* table, BYTE* out, bool doubleWidth, bool landscape, int a, int b,
                             bool curveFromEnd) {
  // Table layout: width and height as little-endian 16-bit words, then a 256-byte curve, then the
  // thresholds row by row.
  int const tw = table[0] | table[1] << 8, th = table[2] | table[3] << 8;
  BYTE const* curve = table + 4;
  BYTE const* thresholds = table + 260;
  int const W = doubleWidth ? 2 * tw : tw, H = th;
  BYTE cell[512] = {};
  // Each cell position takes the lowest level whose curve value reaches its threshold; positions
  // never reached by level 254 become 255.
  for (int L = 1; L <= 254; ++L) {
    int const G = CurveValue(curve, CurvePosition(L, a, b), curveFromEnd);
    for (int i = 0; i < H; ++i)
      for (int j = 0; j < W; ++j) {
        BYTE& v = cell[i * W + j];
        // With doubled width each threshold column serves two neighbouring output columns.
        if (v == 0 && thresholds[i * tw + (doubleWidth ? j / 2 : j)] <= G) v = BYTE(L);
      }
  }
  for (int i = 0; i < W * H; ++i)
    if (cell[i] == 0) cell[i] = 255;
  if (!landscape) {
    std::memcpy(out, cell, std::size_t(W * H));
    return {W, H};
  }
  // Landscape: output row W − 1 − j, column H − 1 − i, so width and height swap; a 2 × 1 cell
  // comes out 1 × 2 with its two values in reverse order.
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) out[(W - 1 - j) * H + (H - 1 - i)] = cell[i * W + j];
  return {H, W};
}

BOOL InitDitherPat(PDEV* p) {
  BYTE const* table = GetDitherTable(p->model, p->dpi, p->devmode.priv.wMonoScreen);
  int const tw = table ? (table[0] | table[1] << 8) : 0, th = table ? (table[2] | table[3] << 8) : 0;
  // A table whose cell does not fit its 256 thresholds is not used.
  if (tw <= 0 || th <= 0 || tw * th > 256) table = nullptr;
  // Room for 4 header bytes, 256 curve bytes and 256 thresholds.
  BYTE identity[516] = {};
  if (!table) {
    // No usable table: one 16 × 16 cell of evenly spread thresholds and a straight curve.
    identity[0] = 16;
    identity[2] = 16;
    for (int i = 0; i < 256; ++i) identity[4 + i] = BYTE(i);
    // Thresholds run from 1 (i = 0) to 255 (i = 255), so level 0 never reaches any.
    for (int i = 0; i < 256; ++i) identity[260 + i] = BYTE(1 + (i * 254) / 255);
    table = identity;
  }
  QVPRIVATE const& q = p->devmode.priv;
  // Bit 2 of the colour switch overrides both adjustments with 0 and 255.
  bool const fullRange = q.wColorSwitch & 2;
  int const a = fullRange ? 0 : std::clamp<int>(q.wMonoAdjust1, 0, 255);
  int const b = fullRange ? 255 : std::clamp<int>(q.wMonoAdjust2, 0, 255);
  bool const doubled = p->dpi == 1200 && (p->resOptions & 1);
  // Allocated once at 512 bytes, the largest cell, and reused on later calls.
  if (!p->ditherMatrix) p->ditherMatrix = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 512, kTagBuffer));
  if (!p->ditherMatrix) return FALSE;
  // Bit 4 of the image flags reads the curve from its end.
  DitherCell const cell = AdjustDitherTable(table, p->ditherMatrix, doubled, p->landscapeSwap, a, b, q.wImageFlags & 4);
  p->ditherCellWidth = cell.width;
  p->ditherCellHeight = cell.height;
  return TRUE;
}

void DitherCellBits(PDEV const* p, ULONG rgb, int repeat, int stride, BYTE* out) {
  int const w = p->ditherCellWidth, h = p->ditherCellHeight;
  // Red from the low byte, green, then blue.
  int const y = Luminance(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  // The whole area is cleared, so only bits below the cell's levels are set, most significant bit
  // leftmost; luminance 100 against level 120 sets a bit, against 80 it does not.
  std::memset(out, 0, std::size_t(stride) * h);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w * repeat; ++j)
      if (y < p->ditherMatrix[i * w + j % w]) out[i * stride + j / 8] |= BYTE(0x80 >> (j % 8));
}

}  // namespace keld::render

using namespace keld::render;

namespace {

int BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Reverses bit order: 0x80 becomes 0x01, 0xC0 becomes 0x03.
BYTE Reversed(BYTE b) {
  b = BYTE((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = BYTE((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return BYTE((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

BYTE const* Row(SURFOBJ const* so, LONG y) { return static_cast<BYTE const*>(so->pvScan0) + y * so->lDelta; }

}  // namespace

// Realises a brush for the HP-GL/2 pattern writer: pattern, palette, the colour dithered into a
// cell of the threshold matrix and the mask, in one record (see RealizedBrush).
extern "C" BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                XLATEOBJ* pxlo, ULONG iHatch) {
  PDEV* p = PdevOfSurface(psoTarget);
  if (!p || !p->ditherMatrix) return FALSE;
  // Unknown pattern formats fail; a brush without a pattern has no pattern rows.
  int const bpp = psoPattern ? BitsPerPixel(psoPattern->iBitmapFormat) : 0;
  if (psoPattern && !bpp) return FALSE;
  LONG const pw = psoPattern ? psoPattern->sizlBitmap.cx : 0, ph = psoPattern ? psoPattern->sizlBitmap.cy : 0;
  bool const wide = bpp == 16 || bpp == 32;
  // 16- and 32-bit patterns are stored as 24-bit rows padded to 4 bytes: 10 pixels give 32; others
  // keep their depth at a 32-bit-aligned stride.
  LONG const patternStride = wide ? (pw * 3 + 3) & ~3 : (pw * bpp + 31) / 32 * 4;
  ULONG const paletteCount = pxlo && pxlo->pulXlate ? pxlo->cEntries : 0;
  int const repeat = BrushCellRepeat(p->ditherCellWidth);
  LONG const cellWidth = p->ditherCellWidth * repeat, cellHeight = p->ditherCellHeight;
  LONG const cellStride = (cellWidth + 7) / 8;
  LONG const mw = psoMask ? psoMask->sizlBitmap.cx : 0, mh = psoMask ? psoMask->sizlBitmap.cy : 0;
  LONG const maskStride = (mw + 7) / 8;
  // Record layout in order: header, pattern rows, palette, dithered cell, mask rows.
  ULONG const patternOffset = sizeof(RealizedBrush);
  ULONG const paletteOffset = patternOffset + ULONG(patternStride * ph);
  ULONG const cellOffset = paletteOffset + paletteCount * sizeof(ULONG);
  ULONG const maskOffset = cellOffset + ULONG(cellStride * cellHeight);
  ULONG const size = maskOffset + ULONG(maskStride * mh);
  BYTE* record = nullptr;
  // With a GDI brush the record lives in GDI's brush memory; otherwise the device's single record
  // replaces the previous one.
  if (pbo) {
    record = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, size));
  } else {
    // No GDI brush: the device keeps one record of its own.
    if (p->heapBrush) EngFreeMem(p->heapBrush);
    record = p->heapBrush = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, size, kTagBuffer));
  }
  if (!record) return FALSE;
  // Cleared in both cases, so row padding and empty sections read as zero.
  std::memset(record, 0, size);
  auto* rb = reinterpret_cast<RealizedBrush*>(record);
  *rb = RealizedBrush{pbo ? pbo->iSolidColor : 0, psoTarget, psoPattern, psoMask, iHatch, patternStride, pw, ph,
                      psoPattern ? (wide ? BMF_24BPP : psoPattern->iBitmapFormat) : 0,
                      psoPattern ? psoPattern->fjBitmap : 0u, maskStride, paletteCount, paletteOffset, cellOffset,
                      maskOffset, cellWidth, cellHeight, cellStride};
  for (LONG y = 0; y < ph; ++y) {
    BYTE* out = record + patternOffset + y * patternStride;
    BYTE const* in = Row(psoPattern, y);
    if (!wide) {
      std::memcpy(out, in, std::size_t((pw * bpp + 7) / 8));
      continue;
    }
    for (LONG x = 0; x < pw; ++x) {
      ULONG pixel = 0;
      // 16-bit pixels are little-endian; both depths go through the translation to RGB, stored low
      // byte first.
      if (bpp == 16) pixel = ULONG(in[2 * x] | in[2 * x + 1] << 8);
      else std::memcpy(&pixel, in + 4 * x, 4);
      ULONG const rgb = pxlo ? XLATEOBJ_iXlate(pxlo, pixel) : pixel;
      out[3 * x] = BYTE(rgb), out[3 * x + 1] = BYTE(rgb >> 8), out[3 * x + 2] = BYTE(rgb >> 16);
    }
  }
  if (paletteCount) std::memcpy(record + paletteOffset, pxlo->pulXlate, paletteCount * sizeof(ULONG));
  // On the module's own surfaces the brush's colour is dithered into the cell.
  DitherCellBits(p, iHatch & 0x00FFFFFF, repeat, cellStride, record + cellOffset);
  for (LONG y = 0; y < mh; ++y) {
    BYTE const* in = Row(psoMask, y);
    // Each mask byte is bit-reversed, so the leftmost pixel moves from the top bit to the bottom
    // one.
    for (LONG i = 0; i < maskStride; ++i) record[maskOffset + y * maskStride + i] = Reversed(in[i]);
  }
  return TRUE;
}
