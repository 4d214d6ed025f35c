// Halftone services: the threshold matrix of the device, built from the model's dither table
// and the job's brightness and contrast, and the luminance of a colour.
//
// A dither table (516 bytes) holds the cell width and height (16 bits each), a tone curve of
// 256 bytes and the cell's thresholds row by row. The device's matrix holds for each cell the
// grey level from which it prints: level L (1-254) goes to every cell whose threshold is at
// most the tone curve's value at L's position on the brightness/contrast curve; cells never
// reached get 255.
#pragma once

#include "pdev.h"

#include <keld/model_layout.h>

namespace keld::render {

// The dither table of a model for a resolution and the job's screen choice, or null.
BYTE const* GetDitherTable(ModelRecord const* model, int dpi, WORD monoScreen);

struct DitherCell {
  int width;
  int height;
};
// Builds the matrix of `table` into `out` (at least 2 × 256 bytes): doubled across for 600 × 1200
// printing, reflected about its anti-diagonal for landscape pages. Returns the cell size.
DitherCell AdjustDitherTable(BYTE const* table, BYTE* out, bool doubleWidth, bool landscape, int a, int b,
                             bool curveFromEnd);
// Builds the device's matrix (ditherMatrix, ditherCellWidth × ditherCellHeight). FALSE when it
// cannot be allocated.
BOOL InitDitherPat(PDEV* p);

inline int Luminance(int r, int g, int b) { return (77 * r + 151 * g + 28 * b) / 256; }

// The colour (0x00BBGGRR) as 1-bit rows of the threshold matrix, a bit set where its luminance
// lies below the threshold; each row holds the matrix row `repeat` times, most significant bit
// first, in `stride` bytes.
void DitherCellBits(PDEV const* p, ULONG rgb, int repeat, int stride, BYTE* out);

// The brush record DrvRealizeBrush makes: this header, then the pattern (24 bits per pixel
// for 16- and 32-bit patterns, else its own rows), the palette entries of the translation, the
// dithered colour cell and the mask rows (each byte's bits reversed). Offsets count from the
// start of the record; a part that is absent has size 0.
struct RealizedBrush {
  ULONG firstWord;          // the brush's solid colour (0xFFFFFFFF for a pattern brush)
  SURFOBJ* target;
  SURFOBJ* pattern;
  SURFOBJ* mask;
  ULONG hatch;
  LONG patternStride;       // bytes per row as stored here
  LONG patternWidth;
  LONG patternHeight;
  ULONG patternFormat;      // BMF_* as stored here (BMF_24BPP for converted patterns)
  ULONG patternFlags;       // the pattern surface's fjBitmap
  LONG maskStride;
  ULONG paletteCount;
  ULONG paletteOffset;
  ULONG cellOffset;
  ULONG maskOffset;
  LONG cellWidth;           // pixels per cell row (the matrix width times the repeat)
  LONG cellHeight;
  LONG cellStride;
};

// Pixels per dithered brush row: the matrix row repeated 8 / (8 - width % 8) times.
inline int BrushCellRepeat(int width) { return 8 / (8 - width % 8); }

}  // namespace keld::render
