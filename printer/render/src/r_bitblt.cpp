#include "r_bitblt.h"

#include "colormj.h"
#include "compress.h"
#include "dither.h"
#include "output.h"
#include "page.h"
#include "r_zevpcl.h"

#include <algorithm>
#include <cstring>

namespace keld::render {

void GreyRow(BYTE const* in, BYTE* out, LONG pixels) {
  for (LONG i = 0; i < pixels; ++i, in += 3, out += 3) {
    BYTE const y = BYTE(Luminance(in[2], in[1], in[0]));
    out[0] = out[1] = out[2] = y;
  }
}

BOOL RasWritePage(PDEV* p, SURFOBJ* band, POINTL origin, LONG rows) {
  if (Stopped(p) || !band || !p->lineBuffer[0] || !p->lineBuffer[1]) return FALSE;
  if (!bRasDocHeader(p)) return FALSE;
  if (!(p->flags & kFlagPageOpen)) {
    if (!bRasOutputHeader(p)) return FALSE;
    p->flags |= kFlagPageOpen;
  }
  LONG const width = band->sizlBitmap.cx;
  // Bands across the page send every row of the bitmap; the band's columns are its length.
  LONG const height = p->landscapeSwap ? band->sizlBitmap.cy : std::min<LONG>(rows, band->sizlBitmap.cy);
  DWORD const n = PlaneBytes(width);
  // Framing and method go out ahead of the rows: the command buffer then holds row data only.
  if (!RasSetAreaSize(p, origin, width, height) || !GenelatePCLCommand(p, "\x1b*b", 5, 'M', TRUE) ||
      !FlushCommandBuffer(p))
    return FALSE;
  // Every band starts from zero seeds: its first row never refers to the band before.
  std::memset(p->lineBuffer[0], 0, 3 * n);
  std::memset(p->lineBuffer[1], 0, 3 * n);
  ResetRowEncoder(p);
  bool const grey = p->devmode.priv.wColorPrint != 1 && p->greyRow;
  auto const* bits = static_cast<BYTE const*>(band->pvScan0);
  for (LONG y = 0; y < height; ++y) {
    BYTE const* row = bits + y * band->lDelta;
    if (grey) {
      GreyRow(row, p->greyRow, width);
      row = p->greyRow;
    }
    BYTE* cur = p->lineBuffer[y & 1];
    BYTE const* seed = p->lineBuffer[(y & 1) ^ 1];
    if (!ColMakeBmp(p, row, cur, cur + n, cur + 2 * n)) return FALSE;
    for (int plane = 0; plane < 3; ++plane)
      if (!GL2Compress(p, plane, cur + plane * n, n, seed + plane * n)) return FALSE;
    if (Stopped(p)) return FALSE;
  }
  return pcl_ACDuplicate(p) && pcl_data(p) && RasSetEnd(p);
}

}  // namespace keld::render
