// The raster band sender: each finished band of the page becomes PCL raster data. Every pixel
// row goes through the colour module into three 1-bit planes (cyan, magenta, yellow); each
// plane row is compressed against the same plane of the row before (adaptive compression),
// and the rows go out in blocks of about 15 KB.
#pragma once

#include "pdev.h"

namespace keld::render {

// Plane row length in bytes for a band width in pixels.
inline DWORD PlaneBytes(LONG width) { return DWORD((width + 7) / 8); }

// Sends `rows` rows of `band` whose top-left corner lies at `origin` on the page (columns when
// the bands run across the page). Writes the job header before the first band of the job and
// the page header before the first band of each page.
BOOL RasWritePage(PDEV* p, SURFOBJ* band, POINTL origin, LONG rows);

// Turns a row of pixels (blue, green, red) grey with the luminance weights.
void GreyRow(BYTE const* in, BYTE* out, LONG pixels);

}  // namespace keld::render
