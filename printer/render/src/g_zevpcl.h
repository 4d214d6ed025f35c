// The HP-GL/2-mode job and page commands: the long PJL job header with the PCL and HP-GL/2
// job set-up, the short header of a job continued at another resolution, the page set-up of
// each sheet (full) and of further pages on a sheet (frame and scale only), the sheet end and
// the job end. Also the PCL/HP-GL/2 pieces the headers share: the palette set-up, the cell
// origin of a page, the form macros, the default line type and the clip reset.
#pragma once

#include "pdev.h"

#include <string>

namespace keld::render {

// The job header's PJL lines (from UEL to "@PJL ENTER LANGUAGE=PCL").
std::string GL2PjlHeader(PDEV const* p);
BOOL bGL2DocHeader(PDEV* p);
BOOL bGL2DocHeader2(PDEV* p);
BOOL bGL2OutputHeader(PDEV* p);
BOOL bGL2OutputMultiHeader(PDEV* p);
BOOL bGL2OutputSimpleHeader(PDEV* p);
BOOL bGL2PageEnd(PDEV* p);
BOOL bGL2DocEnd(PDEV* p);

// Nothing written yet: every setting of the first page differs.
void InitPageSetup(PageSetupState* s);

BOOL pcl_palInit(PDEV* p);
// "LT;": solid lines.
BOOL gl2_defaultLineType(PDEV* p);
// "IW;" when a rectangle window is active: the full page again.
BOOL pcl_clipReset(PDEV* p);
// The cell origin of the current page on its sheet (n-up order, fold sets, gutter).
POINTL pcl_offset(PDEV const* p);
// Calls the form macros that apply to the page; TRUE when nothing failed.
BOOL ProcMacro(PDEV* p);

// Cell column and row of page `k` of an n-up sheet of `f` columns and `e` rows for an order
// code; `across`: the pages' orientation differs from the sheet's, `landscape`: landscape pages.
POINTL NupCell(DWORD code, DWORD k, DWORD f, DWORD e, bool across, bool landscape);

// The device's n-up sheet: columns and rows as they lie on the sheet (a sheet of unequal
// columns and rows is turned, which swaps them), and the cell of its page `k` in the order of
// dwNupOrder (the high word's code for a turned sheet).
struct NupGrid {
  DWORD columns;
  DWORD rows;
  bool rotated;
};
NupGrid SheetGrid(PDEV const* p);
POINTL SheetCell(PDEV const* p, NupGrid const& g, DWORD k);

}  // namespace keld::render
