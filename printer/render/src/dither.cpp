#include "dither.h"

#include <keld/data_layer.h>

#include <algorithm>
#include <cstring>

namespace keld::render {

namespace {

// The screen number for a resolution from the high byte of the screen choice.
int ScreenNumber(int high, int dpi) {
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
  int const k = int(F / 255), f = int(F % 255);
  if (k >= 255) return curve[255];
  if (!fromEnd) return curve[k] + (f * (curve[k + 1] - curve[k]) + 127) / 255;
  int const h = curve[255 - k];
  int const next = k < 255 ? curve[254 - k] : h;
  return curve[255] - (f * (h - next) + 127) / 255 - h;
}

}  // namespace

BYTE const* GetDitherTable(ModelRecord const* model, int dpi, WORD monoScreen) {
  if (!model) return nullptr;
  int const r = dpi <= 300 ? 0 : dpi == 1200 ? 2 : 1;
  int const d = ScreenNumber(monoScreen >> 8, dpi);
  int const entry = (d - 1) * 3 + r;
  if (entry < 0 || entry >= kDitherEntriesPerKind) return nullptr;
  int const base = (monoScreen & 0xFF) == 3 ? kDitherEntriesPerKind : 0;
  return reinterpret_cast<BYTE const*>(GetModelDitherTable(model, base + entry));
}

DitherCell AdjustDitherTable(BYTE const* table, BYTE* out, bool doubleWidth, bool landscape, int a, int b,
                             bool curveFromEnd) {
  int const tw = table[0] | table[1] << 8, th = table[2] | table[3] << 8;
  BYTE const* curve = table + 4;
  BYTE const* thresholds = table + 260;
  int const W = doubleWidth ? 2 * tw : tw, H = th;
  BYTE cell[512] = {};
  for (int L = 1; L <= 254; ++L) {
    int const G = CurveValue(curve, CurvePosition(L, a, b), curveFromEnd);
    for (int i = 0; i < H; ++i)
      for (int j = 0; j < W; ++j) {
        BYTE& v = cell[i * W + j];
        if (v == 0 && thresholds[i * tw + (doubleWidth ? j / 2 : j)] <= G) v = BYTE(L);
      }
  }
  for (int i = 0; i < W * H; ++i)
    if (cell[i] == 0) cell[i] = 255;
  if (!landscape) {
    std::memcpy(out, cell, std::size_t(W * H));
    return {W, H};
  }
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) out[(W - 1 - j) * H + (H - 1 - i)] = cell[i * W + j];
  return {H, W};
}

BOOL InitDitherPat(PDEV* p) {
  BYTE const* table = GetDitherTable(p->model, p->dpi, p->devmode.priv.wMonoScreen);
  int const tw = table ? (table[0] | table[1] << 8) : 0, th = table ? (table[2] | table[3] << 8) : 0;
  // A table whose cell does not fit its 256 thresholds is not used.
  if (tw <= 0 || th <= 0 || tw * th > 256) table = nullptr;
  BYTE identity[516] = {};
  if (!table) {
    // No usable table: one 16 × 16 cell of evenly spread thresholds and a straight curve.
    identity[0] = 16;
    identity[2] = 16;
    for (int i = 0; i < 256; ++i) identity[4 + i] = BYTE(i);
    for (int i = 0; i < 256; ++i) identity[260 + i] = BYTE(1 + (i * 254) / 255);
    table = identity;
  }
  QVPRIVATE const& q = p->devmode.priv;
  bool const fullRange = q.wColorSwitch & 2;
  int const a = fullRange ? 0 : std::clamp<int>(q.wMonoAdjust1, 0, 255);
  int const b = fullRange ? 255 : std::clamp<int>(q.wMonoAdjust2, 0, 255);
  bool const doubled = p->dpi == 1200 && (p->resOptions & 1);
  if (!p->ditherMatrix) p->ditherMatrix = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 512, kTagBuffer));
  if (!p->ditherMatrix) return FALSE;
  DitherCell const cell = AdjustDitherTable(table, p->ditherMatrix, doubled, p->landscapeSwap, a, b, q.wImageFlags & 4);
  p->ditherCellWidth = cell.width;
  p->ditherCellHeight = cell.height;
  return TRUE;
}

}  // namespace keld::render
