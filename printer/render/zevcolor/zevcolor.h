// ZEVCOLOR.DLL, the sample colour module of KELD_UM: it turns rows of 24-bit pixels (blue,
// green, red) into three 1-bit ink planes, cyan, magenta and yellow (C, M, Y = 255 - R, G, B),
// each halftoned against one of the data set's dither tables.
//
// A plane's pixel gets ink when the table's threshold at its place in the cell is at most the
// tone curve's value of the ink amount. Each plane uses the cell shifted by a third of its
// width and height more than the plane before, so the three screens do not sit on each other.
// The cell's row follows the rows converted since InitDitherMode: the module sees no row
// numbers, it counts them (the driver sends a page's rows in order).
//
// Parameter block (14 words): [0] planes (3), [4] and [5] resolution, [7] dither table 1-3,
// [11] row width in pixels (each row brings its own); the other words are taken as given.
//
// Entry points (C linkage):
//   int InitDitherMode(void* state, WORD const* block)    size of the state; with a state,
//                                                          also fills it
//   int MakeDitherPatternTable(void* state, BYTE* out, int size)
//        copies the cyan plane's threshold cell (width × height bytes, row by row) and returns
//        its size; with no room (or null out) returns the size only
//   int MakeDDBitmap(int, BYTE* plane3, BYTE* plane2, BYTE* plane1, int, int, int,
//                    BYTE const* row, int, int width, int bitsPerPixel, int, int, void* state)
//        one row into the planes ((width + 7) / 8 bytes each, most significant bit first, a
//        set bit is ink); 0 for a row that is not 24 bits per pixel or an uninitialised state
//   int ExtractBlackPlane(BYTE* black, BYTE const* c, BYTE const* m, BYTE const* y, int bytes)
//        where all three inks meet: black = c & m & y; returns the number of black bytes
//        that are not 0
#pragma once

#include <cstddef>
#include <cstdint>

namespace zevcolor {

// The state the module keeps between calls (the caller allocates it, zero-filled): this
// header, then for each plane and cell row the plane's thresholds from column 0 on, followed by
// the first 8 again, so that 8 consecutive thresholds can be read from any start column.
struct State {
  std::uint32_t magic;
  std::uint32_t row;     // rows converted since the initialisation
  std::int32_t cellWidth;
  std::int32_t cellHeight;
  std::uint8_t tone[256];
  std::uint8_t thresholds[1];  // 3 × cellHeight × (cellWidth + 8)

  std::uint8_t const* Row(int plane, std::uint32_t row) const {
    return thresholds + (std::size_t(plane) * cellHeight + row % std::uint32_t(cellHeight)) * (cellWidth + 8);
  }
};

}  // namespace zevcolor
