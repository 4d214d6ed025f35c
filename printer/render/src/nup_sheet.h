// Raster n-up sheets: each page is drawn whole on the page bitmap, scaled down into its cell of
// a sheet bitmap in the cell order of dwNupOrder, and the sheet goes out as one raster page when
// all its cells are filled or the document ends with a part sheet.
//
// Placement: a page keeps its proportions, scaled (nearest pixel) to fit its cell and centred
// in it. Cells are white until a page is placed. With dwPageBorder the borders of every cell of
// the sheet are drawn when it goes out, as black lines one 300-dpi dot wide inside each cell,
// solid or in the dash pattern of the style.
#pragma once

#include "pdev.h"

namespace keld::render {

// Places the page of `page` (a page bitmap) into its cell; sends the sheet when it is full.
BOOL RasPlacePage(PDEV* p, SURFOBJ* page);
// Sends a sheet that holds pages (the document's end); TRUE when there is none.
BOOL RasFlushSheet(PDEV* p);
void FreeSheet(PDEV* p);

}  // namespace keld::render
