// The raster row encoder: PCL adaptive compression (method 5) of one plane row at a time.
//
// Each plane row goes into the command buffer as a method byte (0 plain, 2 PackBits, 3 delta
// row), a 16-bit length and its data, whichever of the three is shortest; a row equal to its
// seed (the previous row of the same plane) costs nothing but a share of one duplicate count
// (method 5, 16-bit count of plane rows). The buffer goes out as one ESC "*b#W" block when it
// is about full.
//
// Blocks and seeds: printers differ in what a new block does to their seed rows (colour
// printers keep them, others start again from zero). So after every block the encoder sends
// each plane's next row without reference to its seed (PackBits or plain, never delta or
// duplicate); from then on encoder and printer agree whichever rule the printer follows.
// Duplicate counts always go out in the block of the rows before them.
//
// Use per raster area (band): zero the seed rows, ResetRowEncoder, ESC "*b5M" written to the
// spool, GL2Compress for plane 0, 1, 2 of every row, then pcl_ACDuplicate and pcl_data.
// Between ESC "*b5M" and the band's end the command buffer holds only row data.
#pragma once

#include "pdev.h"

namespace keld::render {

// PackBits (PCL method 2) of a row of n bytes into `out` (room for n bytes). Returns the
// length, or -1 when the result would not be shorter than the row. A row whose last byte
// goes into a literal ends with the repeat 255, 0, which decoders drop past the row's end.
int CmpressTiff(BYTE const* row, int n, BYTE* out);
// The same over 3-byte units (24-bit pixels); -1 as well when n is not a multiple of 3.
int CmpressTiff3(BYTE const* row, int n, BYTE* out);
// Delta row (PCL method 3) against `seed` into `out` (room for n bytes). Returns the length,
// 0 for a row equal to its seed, or -1 when the result would not be at least two bytes
// shorter than the row, or when the row's last run starts 1024 or more bytes after the run
// before it.
int CompressDR(BYTE const* row, BYTE const* seed, int n, BYTE* out);

// Start of a raster area: no duplicates pending, every plane may lean on its (zeroed) seed.
void ResetRowEncoder(PDEV* p);
// Encodes plane row `row` (n bytes, at most 65535) of plane `plane` (0 to 31) against `seed`
// into the command buffer. `pixelUnits`: PackBits over 3-byte units (24-bit image rows).
// FALSE when a write to the spooler failed or the row is too long for a length field.
BOOL GL2Compress(PDEV* p, int plane, BYTE const* row, DWORD n, BYTE const* seed, BOOL pixelUnits = FALSE);
// Appends the pending duplicate count (5, count / 256, count % 256; counts beyond 65535 in
// several entries) and clears it.
BOOL pcl_ACDuplicate(PDEV* p);
// Writes the command buffer as one block, ESC "*b" count "W" and the data, and empties it.
// Nothing is written for an empty buffer.
BOOL pcl_data(PDEV* p);

}  // namespace keld::render
