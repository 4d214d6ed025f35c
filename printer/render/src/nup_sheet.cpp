/*
 * Holds a raster n-up sheet in a 24-bit top-down bitmap the size of one page, kept in the device
 * until the sheet is sent or freed. RasPlacePage makes the bitmap on first use, copies the page
 * scaled into the cell SheetCell picks for the running count, and calls RasFlushSheet once the
 * count reaches columns times rows. RasFlushSheet draws the cell borders, sends the bitmap as one
 * raster page, ends the page and empties both command and spool buffers, then erases the bitmap to
 * white for the next sheet.
 */
#include "nup_sheet.h"

#include "g_zevpcl.h"
#include "output.h"
#include "seams.h"

#include <algorithm>
#include <cstring>

namespace keld::render {

namespace {

// The bitmap is made once and reused for every sheet of the job; a failed create or lock frees
// what exists and fails the page.
bool MakeSheet(PDEV* p, SURFOBJ const* page) {
  if (p->sheetObj) return true;
  SIZEL const size{page->sizlBitmap.cx, page->sizlBitmap.cy};
  p->sheetSurface = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  if (p->sheetSurface) p->sheetObj = EngLockSurface(p->sheetSurface);
  if (!p->sheetObj) {
    FreeSheet(p);
    return false;
  }
  RECTL all{0, 0, size.cx, size.cy};
  return EngEraseSurface(p->sheetObj, &all, 0xFFFFFF);
}

// Three bytes per pixel, rows lDelta bytes apart; no bounds check here, so callers clip or stay
// inside the bitmap.
BYTE* Pixel(SURFOBJ* so, LONG x, LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + x * 3; }

// On/off lengths of the border styles, in 300-dpi dots (0: no gap).
bool Inked(DWORD style, LONG along, int dpi) {
  // One pattern step is dpi/300 device pixels: at 600 dpi a dash of 8 on, 4 off becomes 16 pixels
  // inked, 8 pixels blank.
  LONG const unit = std::max(dpi / 300, 1);
  LONG const t = along / unit;
  switch (style) {
    case 2: return t % 12 < 8;                                  // dashed
    case 3: return t % 4 < 2;                                   // dotted
    case 4: { LONG const m = t % 18; return m < 10 || (m >= 13 && m < 15); }           // dash-dot
    case 5: { LONG const m = t % 24; return m < 10 || (m >= 13 && m < 15) || (m >= 18 && m < 20); }
    default: return true;                                       // solid
  }
}

// Draws only horizontal (y0 == y1) or vertical lines from the lower end, widened to the right or
// downwards, each pixel clipped to the bitmap.
void Line(PDEV* p, SURFOBJ* so, LONG x0, LONG y0, LONG x1, LONG y1, DWORD style) {
  LONG const width = std::max(p->dpi / 300, 1);
  bool const horizontal = y0 == y1;
  LONG const length = horizontal ? x1 - x0 : y1 - y0;
  for (LONG a = 0; a < length; ++a) {
    if (!Inked(style, a, p->dpi)) continue;
    for (LONG w = 0; w < width; ++w) {
      LONG const x = horizontal ? x0 + a : x0 + w, y = horizontal ? y0 + w : y0 + a;
      if (x >= 0 && y >= 0 && x < so->sizlBitmap.cx && y < so->sizlBitmap.cy) std::memset(Pixel(so, x, y), 0, 3);
    }
  }
}

}  // namespace

void FreeSheet(PDEV* p) {
  if (p->sheetObj) EngUnlockSurface(p->sheetObj);
  if (p->sheetSurface) EngDeleteSurface(p->sheetSurface);
  p->sheetObj = nullptr;
  p->sheetSurface = nullptr;
}

BOOL RasPlacePage(PDEV* p, SURFOBJ* page) {
  if (!MakeSheet(p, page)) return FALSE;
  NupGrid const g = SheetGrid(p);
  SURFOBJ* sheet = p->sheetObj;
  LONG const W = sheet->sizlBitmap.cx, H = sheet->sizlBitmap.cy;
  LONG const cw = W / LONG(g.columns), ch = H / LONG(g.rows);
  POINTL const cell = SheetCell(p, g, p->sheetPages);
  // Scale the page to its cell, keeping its proportions, and centre it.
  LONG const pw = page->sizlBitmap.cx, ph = page->sizlBitmap.cy;
  // The cross products pick the limiting side: a 2000×3000 page in a 1000×700 cell gives 3,000,000
  // > 1,400,000, so height fills (sh 700) and sw = 700×2000/3000 = 466, centred 267 pixels in.
  LONGLONG const sw = LONGLONG(cw) * ph <= LONGLONG(ch) * pw ? cw : LONG(LONGLONG(ch) * pw / ph);
  LONGLONG const sh = LONGLONG(cw) * ph <= LONGLONG(ch) * pw ? LONG(LONGLONG(cw) * ph / pw) : ch;
  LONG const x0 = cell.x * cw + LONG((cw - sw) / 2), y0 = cell.y * ch + LONG((ch - sh) / 2);
  for (LONG y = 0; y < sh; ++y) {
    // Nearest-pixel sampling: each output row and column maps back to the source pixel y×ph/sh,
    // x×pw/sw.
    LONG const sy = LONG(LONGLONG(y) * ph / sh);
    BYTE const* in = static_cast<BYTE const*>(page->pvScan0) + sy * page->lDelta;
    BYTE* out = Pixel(sheet, x0, y0 + y);
    for (LONG x = 0; x < sw; ++x) std::memcpy(out + 3 * x, in + 3 * LONG(LONGLONG(x) * pw / sw), 3);
  }
  // The count runs on from sheet to sheet; only a full sheet goes out here.
  if (++p->sheetPages < g.columns * g.rows) return TRUE;
  return RasFlushSheet(p);
}

// The frame of every cell of the sheet, filled or not.
static void Borders(PDEV* p) {
  DWORD const style = p->devmode.priv.dwPageBorder;
  if (!style) return;
  NupGrid const g = SheetGrid(p);
  SURFOBJ* sheet = p->sheetObj;
  LONG const cw = sheet->sizlBitmap.cx / LONG(g.columns), ch = sheet->sizlBitmap.cy / LONG(g.rows);
  LONG const width = std::max(p->dpi / 300, 1);
  for (DWORD r = 0; r < g.rows; ++r)
    for (DWORD c = 0; c < g.columns; ++c) {
      LONG const left = LONG(c) * cw, top = LONG(r) * ch;
      Line(p, sheet, left, top, left + cw, top, style);
      // The bottom and right lines are moved in by the line width so every border stays inside its
      // own cell.
      Line(p, sheet, left, top + ch - width, left + cw, top + ch - width, style);
      Line(p, sheet, left, top, left, top + ch, style);
      Line(p, sheet, left + cw - width, top, left + cw - width, top + ch, style);
    }
}

BOOL RasFlushSheet(PDEV* p) {
  // The count is cleared before sending, so a failed send does not leave the sheet to be sent
  // again at the document end.
  if (p->sheetPages == 0 || !p->sheetObj) return TRUE;
  p->sheetPages = 0;
  Borders(p);
  SURFOBJ* sheet = p->sheetObj;
  BOOL const ok = GetBandSender()(p, sheet, POINTL{0, 0}, sheet->sizlBitmap.cy) && GetJobCommands().rasPageEnd(p) &&
                  FlushCommandBuffer(p) && FlushBuffer(p);
  RECTL all{0, 0, sheet->sizlBitmap.cx, sheet->sizlBitmap.cy};
  // Erased whatever the send returned, so the next sheet starts white.
  EngEraseSurface(sheet, &all, 0xFFFFFF);
  return ok;
}

}  // namespace keld::render
