// Small rules of the job settings record that the defaults, the merge and the property pages
// share: the pages-per-sheet grid, the zoom presets, the poster tile count, the black and
// screen choice, collation, and the two colour-matching blocks.
#pragma once

#include <keld/qvdevmode.h>

#include <win32/base.h>

#include <cstddef>

namespace keld {

// ---- Pages per sheet ----------------------------------------------------------------------

struct NupLayout {
  DWORD pages;
  DWORD columns;
  DWORD rows;
};

// Grid of a pages-per-sheet code (dwMultipage): 0 1x1, 1 2 pages (1 column, 2 rows), 2 4 (2x2),
// 3 6 (2x3), 4 8 (2x4), 5 9 (3x3), 6 16 (4x4); any other code is one page per sheet.
NupLayout NupLayoutOf(DWORD multipage);

// Sets dwNupPages, dwNupColumns and dwNupRows from dwMultipage.
void SetNupLayout(QVPRIVATE* priv);

// ---- Zoom presets -------------------------------------------------------------------------

inline constexpr int kZoomPresetCount = 7;
inline constexpr SHORT kZoomPresets[kZoomPresetCount] = {100, 141, 115, 86, 81, 70, 100};
inline constexpr SHORT kZoomOtherIndex = 6;  // "other": the scale was typed
inline constexpr SHORT kZoomTypedIndex = -1;
inline constexpr SHORT kMinScale = 25;
inline constexpr SHORT kMaxScale = 400;

// wScaleIndex for a scale: the first of the first six presets equal to it, else 6 ("other").
SHORT ZoomPresetIndex(int scale);

// ---- Poster -------------------------------------------------------------------------------

inline constexpr LONG kPosterCustomGrid = -1;  // dwPosterPieces of a custom grid dwCstmX x dwCstmY

// Poster tile count of a poster size code (dwEnlarge): 0 2, 1 4, 2 9, 3 custom grid (-1);
// any other code 2.
LONG PosterPiecesOf(DWORD enlarge);

// ---- Super-long paper units ---------------------------------------------------------------

// 600-dpi dots to 0.001 inch, rounded as (dots * 10000 + 3000) / 6000 with integer division;
// results beyond the LONG range are clamped to it.
LONG SLPDotsToMil(LONG dots);

// ---- Black and screen ---------------------------------------------------------------------

// Recomputes wScreenBlack, wBlackGeneration and wBlackMode from wColorModeCode, wHalftone,
// wColorPrint and wBlackFinish (which itself is left as it is). Outside colour matching the
// model's UDBlackFinish decides; the model is found by szModelName. A null part does nothing.
void MargeScreen_Black(QVPRIVATE* priv);

// ---- Collation ----------------------------------------------------------------------------

// Sets DM_COLLATE and makes dmCollate and wCollate agree: without a default, dmCollate takes
// wCollate; with one, both become 1 when the default is 1, else both 0.
void SetCollateStatus(DEVMODEW* dm, QVPRIVATE* priv, SHORT const* defaultCollate);

// ---- Colour-matching blocks ---------------------------------------------------------------

// The byte stored after a block: 0x55 minus the sum of the block's bytes, modulo 256, so that
// all bytes including it add up to 0x55 modulo 256.
BYTE CCMCheckByte(BYTE const* data, std::size_t length);

// Longest block the record holds: one byte of the 256 is kept for the check byte, so a file or
// hex text of more than 255 bytes is cut to 255. The printer takes a table only of 1-254 bytes
// (the page set-up sends nothing else), so such a block is carried but never sent.
inline constexpr int kCCMMaxData = kCCMBlockBytes - 1;
// A colour-appearance table as the printer takes it (the size its download command announces);
// the data set's tables all have this size.
inline constexpr int kCCMTableBytes = 228;

// Loads abCCMData1/2 with their lengths and check bytes for a colour job with colour mode
// code 0: a preset set (wColorAdjust 1) from the model's [COLORMATCHING] keys, a user-defined
// set (wColorAdjust 3) from the colour-matching information file named by the model's
// capability file. Any other job, and any block that cannot be read, gets length 0.
// Files are looked for in the data directory.
void SetCCMParam(QVPRIVATE* priv);
// The two loaders by themselves; each sets both blocks (a block not found has length 0).
void SetCCMParam_Natural(QVPRIVATE* priv);
void SetCCMParam_UserDefined(QVPRIVATE* priv);

}  // namespace keld
