#include "row_decode.h"

#include <algorithm>
#include <cstddef>

namespace keld::pcl {

namespace {

// Writes `count` copies of `unit` (of `size` bytes) at `at`, clipped to the row.
void Fill(std::span<std::uint8_t> row, std::size_t& at, std::uint8_t const* unit, std::size_t size,
          std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t b = 0; b < size; ++b, ++at)
      if (at < row.size()) row[at] = unit[b];
}

bool PackBitsUnits(std::span<std::uint8_t const> data, std::span<std::uint8_t> row, std::size_t unit) {
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < data.size()) {
    std::uint8_t const h = data[in++];
    if (h == 128) continue;
    if (h < 128) {
      std::size_t const count = std::size_t(h) + 1;
      if (data.size() - in < count * unit) {
        Fill(row, out, data.data() + in, data.size() - in, 1);
        return out >= row.size();
      }
      Fill(row, out, data.data() + in, count * unit, 1);
      in += count * unit;
    } else {
      // Past a full row an item may stand cut short: the 3-byte variant ends its last
      // literal with the two bytes 255, 0 as well.
      if (data.size() - in < unit) return out >= row.size();
      Fill(row, out, data.data() + in, unit, 257 - std::size_t(h));
      in += unit;
    }
    if (out >= row.size()) out = row.size();  // later items can only be dropped
  }
  return true;
}

}  // namespace

bool DecodeRunLength(std::span<std::uint8_t const> data, std::span<std::uint8_t> row) {
  std::size_t out = 0;
  std::size_t in = 0;
  for (; in + 1 < data.size(); in += 2) Fill(row, out, &data[in + 1], 1, std::size_t(data[in]) + 1);
  return in == data.size();
}

bool DecodePackBits(std::span<std::uint8_t const> data, std::span<std::uint8_t> row) {
  return PackBitsUnits(data, row, 1);
}

bool DecodePackBits3(std::span<std::uint8_t const> data, std::span<std::uint8_t> row) {
  return PackBitsUnits(data, row, 3);
}

bool DecodeDeltaRow(std::span<std::uint8_t const> data, std::span<std::uint8_t> row) {
  std::size_t in = 0;
  std::size_t at = 0;
  while (in < data.size()) {
    std::uint8_t const command = data[in++];
    std::size_t const count = std::size_t(command >> 5) + 1;
    std::size_t offset = command & 31;
    if (offset == 31) {
      std::uint8_t more = 255;
      while (more == 255) {
        if (in == data.size()) return false;
        more = data[in++];
        offset += more;
      }
    }
    at += offset;
    std::size_t const have = std::min(count, data.size() - in);
    Fill(row, at, data.data() + in, have, 1);
    in += have;
    if (have < count) return false;
    at = std::min(at, row.size() + 1);  // keeps the position bounded; past the row all is dropped
  }
  return true;
}

}  // namespace keld::pcl
