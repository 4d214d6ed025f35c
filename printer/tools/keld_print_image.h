// Images that keld-print prints: PNG (through cairo) and JPEG (through libjpeg-turbo), read
// into one 24-bit top-down pixel layout (blue, green, red; rows padded to 4 bytes) that
// StretchDIBits takes as it is. A damaged file is an error with the reason, never a
// partial image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keld::print {

struct Image {
  int width = 0;
  int height = 0;
  int stride = 0;                   // bytes a row
  std::vector<std::uint8_t> pixels;  // top row first
};

// Reads a .png or .jpg/.jpeg file (by extension, any case). On failure returns nullopt and
// sets `error` to a message that names the file.
std::optional<Image> LoadImage(std::filesystem::path const& file, std::string& error);

// A horizontal colour gradient (red, green, blue across, dark to light down) for the test page.
Image GradientImage(int width, int height);

}  // namespace keld::print
