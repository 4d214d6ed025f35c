// Decoders of the PCL raster row methods, the reverse of the driver's row encoders.
//
// Each decodes `data` into `row` (its size is the row length) and returns false when the
// data ends in the middle of an item (the row then holds what was decoded). Bytes that would
// fall past the end of the row are dropped: a PackBits row may legally end with the repeat
// 255, 0 after its last literal (cut short in the 3-byte variant), and a delta run may reach
// beyond the row.
#pragma once

#include <cstdint>
#include <span>

namespace keld::pcl {

// Method 1: pairs of (repeat count - 1, byte). Bytes not written stay as they are.
bool DecodeRunLength(std::span<std::uint8_t const> data, std::span<std::uint8_t> row);
// Method 2, PackBits: header h below 128 copies h + 1 bytes; above 128 repeats the next byte
// 257 - h times; 128 does nothing. Bytes not written stay as they are.
bool DecodePackBits(std::span<std::uint8_t const> data, std::span<std::uint8_t> row);
// PackBits over 3-byte units (one 24-bit pixel per unit).
bool DecodePackBits3(std::span<std::uint8_t const> data, std::span<std::uint8_t> row);
// Method 3, delta row: `row` holds the seed on entry. Command byte (count - 1) << 5 | offset;
// an offset of 31 continues in following bytes (255 adds 255 and continues, a byte below 255
// adds itself and ends); then count replacement bytes.
bool DecodeDeltaRow(std::span<std::uint8_t const> data, std::span<std::uint8_t> row);

}  // namespace keld::pcl
