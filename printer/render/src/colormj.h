// The outside colour module ZEVCOLOR.DLL: it turns each pixel row of a raster band into the
// three 1-bit ink planes. The module is loaded per document ("\SPOOL\DRIVERS\W32X86\1\" copy
// first, then by its bare name) and must export all four of "InitDitherMode",
// "MakeDitherPatternTable", "MakeDDBitmap" and "ExtractBlackPlane"; the driver calls the first
// and the third.
#pragma once

#include "pdev.h"

namespace keld::render {

inline constexpr char16_t kColorModulePreferred[] = u"\\SPOOL\\DRIVERS\\W32X86\\1\\ZEVCOLOR.DLL";
inline constexpr char16_t kColorModuleName[] = u"ZEVCOLOR.DLL";

// Loads the module and its four entries; FALSE (nothing kept) when any is missing.
BOOL LoadZevColor(PDEV* p);
// Fills the 14-word parameter block, asks the module for its state size, allocates the state
// and initialises it.
BOOL MyInitDitherMode(PDEV* p);
// One pixel row (3 bytes per pixel, blue, green, red) into the planes (band width / 8 bytes
// each). FALSE when the module failed.
BOOL ColMakeBmp(PDEV* p, BYTE const* row, BYTE* plane1, BYTE* plane2, BYTE* plane3);
void FreeZevColor(PDEV* p);

}  // namespace keld::render
