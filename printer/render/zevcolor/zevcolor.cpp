/*
 * Implements the colour module's exported entry points. InitDitherMode loads a dither table
 * resource and fills the State with the tone curve and three shifted copies of the threshold cell.
 * Each MakeDDBitmap call halftones one 24-bit row into three bit planes and advances the state's
 * row count. MakeDitherPatternTable copies plane 0's cell, and ExtractBlackPlane ANDs three
 * planes. InitDitherMode writes the magic that the state users check, so it must fill the state
 * before they give anything but 0.
 */
#include "zevcolor.h"

#include <win32/module.h>
#include <win32/resource.h>

#include <cstring>

using zevcolor::State;

namespace {

constexpr std::uint32_t kMagic = 0x4C4F435A;  // "ZCOL"
// The fixed part of State ends where the thresholds begin, and the state size adds 3 × height ×
// (width + 8) bytes to it.
constexpr std::size_t kHeader = offsetof(State, thresholds);

// One of the module's dither tables (516 bytes: cell width, height, tone curve, thresholds).
std::uint8_t const* Table(int number) {
  HMODULE self = nullptr;
  // Finds the module that holds this function without taking a reference, so that it can read its
  // own resources.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&Table), &self))
    return nullptr;
  HRSRC const res = FindResourceW(self, MAKEINTRESOURCEW(WORD(number)), MAKEINTRESOURCEW(263));
  // A table holds the 4-byte header, the 256-byte tone curve and 256 threshold bytes, 516 in all.
  if (!res || SizeofResource(self, res) < 516) return nullptr;
  auto const* t = static_cast<std::uint8_t const*>(LockResource(LoadResource(self, res)));
  if (!t) return nullptr;
  int const w = t[0] | t[1] << 8, h = t[2] | t[3] << 8;
  // Width and height are little-endian 16-bit values whose product must fit the 256 threshold
  // bytes: 16 × 16 passes, while 17 × 16 = 272 fails.
  return (w > 0 && h > 0 && w * h <= 256) ? t : nullptr;
}

// Word 7 picks table 1 to 3, and a null block or any other value falls back to table 2.
int TableNumber(WORD const* block) { return block && block[7] >= 1 && block[7] <= 3 ? block[7] : 2; }

// 8 pixels of one plane: bit 7 for the first.
inline std::uint8_t Eight(std::uint8_t const* amounts, std::uint8_t const* tone, std::uint8_t const* t) {
  unsigned bits = 0;
  // A threshold of 0 never inks. Amounts are read every third byte because the caller passes the
  // interleaved array offset by the plane.
  for (int i = 0; i < 8; ++i) bits = bits << 1 | unsigned(t[i] != 0 && t[i] <= tone[amounts[3 * i]]);
  return std::uint8_t(bits);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int InitDitherMode(void* state, WORD const* block) {
  std::uint8_t const* t = Table(TableNumber(block));
  if (!t || !block) return 0;
  int const w = t[0] | t[1] << 8, h = t[2] | t[3] << 8;
  int const size = int(kHeader + std::size_t(3) * h * (w + 8));
  // A null state asks only for the size, so the caller can allocate first. A 16 × 16 cell needs
  // kHeader + 3 × 16 × 24 = kHeader + 1152 bytes.
  if (!state) return size;
  auto* s = static_cast<State*>(state);
  s->magic = kMagic;
  s->row = 0;
  s->cellWidth = w;
  s->cellHeight = h;
  std::memcpy(s->tone, t + 4, 256);
  std::uint8_t const* cell = t + 260;
  for (int plane = 0; plane < 3; ++plane)
    for (int r = 0; r < h; ++r) {
      auto* out = const_cast<std::uint8_t*>(s->Row(plane, std::uint32_t(r)));
      // Plane p shifts by p × h / 3 rows and p × w / 3 columns. With w = h = 16 the shifts are 0,
      // 5 and 10.
      int const sr = (r + plane * h / 3) % h;
      // Columns w to w + 7 repeat the first 8, so Eight can read 8 thresholds from any start
      // column without wrapping.
      for (int c = 0; c < w + 8; ++c) out[c] = cell[sr * w + (c % w + plane * w / 3) % w];
    }
  return size;
}

__attribute__((visibility("default"))) int MakeDitherPatternTable(void* state, BYTE* out, int size) {
  auto const* s = static_cast<State const*>(state);
  if (!s || s->magic != kMagic) return 0;
  int const bytes = s->cellWidth * s->cellHeight;
  if (!out || size < bytes) return bytes;
  // Only cellWidth bytes of each stored row are copied, which leaves out the 8 repeated ones.
  for (int r = 0; r < s->cellHeight; ++r) std::memcpy(out + r * s->cellWidth, s->Row(0, std::uint32_t(r)), std::size_t(s->cellWidth));
  return bytes;
}

__attribute__((visibility("default"))) int MakeDDBitmap(int, BYTE* plane3, BYTE* plane2, BYTE* plane1, int, int,
                                                         int, BYTE const* row, int, int width, int bitsPerPixel,
                                                         int, int, void* state) {
  auto* s = static_cast<State*>(state);
  if (!s || s->magic != kMagic || bitsPerPixel != 24 || !row || width <= 0 || !plane1 || !plane2 || !plane3) return 0;
  int const w = s->cellWidth;
  // All three planes use the same cell row, since Row takes s->row modulo the cell height.
  std::uint8_t const* rows[3] = {s->Row(0, s->row), s->Row(1, s->row), s->Row(2, s->row)};
  BYTE* planes[3] = {plane1, plane2, plane3};
  // The amounts of ink: C, M, Y = 255 - R, G, B, read from a pixel's red, green, blue.
  std::uint8_t amounts[24];
  int const groups = (width + 7) / 8;
  for (int g = 0; g < groups; ++g) {
    // The last group may be short: a width of 21 gives 3 groups, and the last has n = 5.
    int const x = g * 8, n = width - x < 8 ? width - x : 8;
    BYTE const* px = row + 3 * x;
    // White is the common case on a page: no ink in any plane.
    bool white = true;
    // Only the group's 3 × n real bytes are tested.
    for (int i = 0; i < 3 * n && white; ++i) white = px[i] == 0xFF;
    if (white) {
      plane1[g] = plane2[g] = plane3[g] = 0;
      continue;
    }
    for (int i = 0; i < 8; ++i)
      for (int c = 0; c < 3; ++c) amounts[3 * i + c] = i < n ? std::uint8_t(255 - px[3 * i + 2 - c]) : 0;
    // x is a multiple of 8, and the 8 repeated thresholds cover start + 7 beyond the cell's last
    // column.
    int const start = x % w;
    for (int plane = 0; plane < 3; ++plane)
      planes[plane][g] = Eight(amounts + plane, s->tone, rows[plane] + start);
  }
  // The row is counted for all-white rows too, which keeps the cell row in step with the page row.
  ++s->row;
  return 1;
}

__attribute__((visibility("default"))) int ExtractBlackPlane(BYTE* black, BYTE const* c, BYTE const* m,
                                                              BYTE const* y, int bytes) {
  if (!black || !c || !m || !y) return 0;
  int count = 0;
  // Every black byte is stored, but only nonzero ones are counted. A bytes value of 0 or less
  // writes nothing and returns 0.
  for (int i = 0; i < bytes; ++i) count += (black[i] = BYTE(c[i] & m[i] & y[i])) != 0;
  return count;
}

}  // extern "C"
