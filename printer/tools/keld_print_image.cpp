/*
 * Decodes PNG files with cairo and JPEG files with libjpeg into one Image layout, and draws a
 * gradient test image into that same layout. LoadImage picks the decoder by the lowercased
 * extension. Each decoder sizes the buffer with Stride, fills it white, then writes rows top first
 * in blue, green, red byte order. Failures come back as nullopt with a message in the caller's
 * error string, and the JPEG path turns libjpeg's fatal errors and warnings into such failures
 * too.
 */
#include "keld_print_image.h"

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace keld::print {
namespace {

// Bytes a row: three a pixel, rounded up to a multiple of four. Width 5 gives 15, and (15 + 3) &
// ~3 is 16.
int Stride(int width) { return (width * 3 + 3) & ~3; }

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::optional<Image> LoadPng(std::filesystem::path const& file, std::string& error) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
  // Owns the surface from here, so it is destroyed on the error return as well as the normal one;
  // a failed read still yields a surface, whose status gives the reason.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owner(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    error = "cannot read PNG file " + file.string() + ": " + cairo_status_to_string(cairo_surface_status(surface));
    return std::nullopt;
  }
  // Finishes any pending drawing before the pixel data is read directly.
  cairo_surface_flush(surface);
  Image image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.stride = Stride(image.width);
  // Starts white, so bytes the loop never writes, such as row padding, print as paper.
  image.pixels.assign(std::size_t(image.stride) * image.height, 0xFF);
  auto const format = cairo_image_surface_get_format(surface);
  unsigned char const* data = cairo_image_surface_get_data(surface);
  int const srcStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    // Each source pixel is one 32-bit word in native order, so (argb >> 8c) & 0xFF is blue, then
    // green, then red, the order the output needs.
    auto const* row = reinterpret_cast<std::uint32_t const*>(data + std::size_t(y) * srcStride);
    std::uint8_t* out = image.pixels.data() + std::size_t(y) * image.stride;
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t const argb = row[x];
      // Only ARGB32 carries alpha in the top byte; any other format is taken as opaque.
      unsigned const a = format == CAIRO_FORMAT_ARGB32 ? argb >> 24 : 255;
      // Premultiplied colour over white paper.
      for (int c = 0; c < 3; ++c) {
        unsigned const v = (argb >> (8 * c)) & 0xFF;
        // Premultiplied colour plus the missing coverage blends over white: at alpha 128 a channel
        // of 128 becomes 255 and a channel of 0 becomes 127. The min keeps the sum at or below
        // 255.
        out[3 * x + c] = std::uint8_t(std::min(255u, v + (255 - a)));
      }
    }
  }
  return image;
}

// libjpeg hands back only the err pointer, so manager must stay the first member for OnJpegError
// to recover the whole struct from it.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces error_exit, which must not return: the text is kept in the struct and control jumps
// back to the setjmp in LoadJpeg instead of the library ending the process.
void OnJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

std::optional<Image> LoadJpeg(std::filesystem::path const& file, std::string& error) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    error = "cannot open JPEG file " + file.string();
    return std::nullopt;
  }
  jpeg_decompress_struct info{};
  JpegError jerr{};
  info.err = jpeg_std_error(&jerr.manager);
  jerr.manager.error_exit = OnJpegError;
  // Everything with a destructor lives from before the jump target, so that a jump back from a
  // decoding error leaves no object behind undestroyed.
  Image image;
  std::vector<JSAMPLE> row;
  // A second return from setjmp means a decoding error; the decompressor is destroyed and the file
  // closed before the message is passed on.
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    error = "cannot read JPEG file " + file.string() + ": " + jerr.message;
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  // Set after the header and before decompression starts, so every output row has three samples a
  // pixel, as the row buffer assumes.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image.width = int(info.output_width);
  image.height = int(info.output_height);
  image.stride = Stride(image.width);
  image.pixels.assign(std::size_t(image.stride) * image.height, 0xFF);
  row.resize(std::size_t(image.width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, since jpeg_read_scanlines advances output_scanline.
    int const y = int(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    std::uint8_t* out = image.pixels.data() + std::size_t(y) * image.stride;
    for (int x = 0; x < image.width; ++x) {
      // libjpeg gives red, green, blue; the image stores blue, green, red.
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  jpeg_finish_decompress(&info);
  // A file cut short is decoded with grey rows and a warning: take it as damaged.
  bool const truncated = jerr.manager.num_warnings > 0;
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  if (truncated) {
    error = "cannot read JPEG file " + file.string() + ": the data is damaged or cut short";
    return std::nullopt;
  }
  return image;
}

}  // namespace

std::optional<Image> LoadImage(std::filesystem::path const& file, std::string& error) {
  // Lowercased so .PNG and .Jpeg are accepted; a name with no extension falls through to the
  // unsupported message.
  std::string const ext = Lower(file.extension().string());
  if (ext == ".png") return LoadPng(file, error);
  if (ext == ".jpg" || ext == ".jpeg") return LoadJpeg(file, error);
  error = "cannot print " + file.string() + ": only PNG and JPEG files are supported";
  return std::nullopt;
}

Image GradientImage(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.stride = Stride(width);
  image.pixels.resize(std::size_t(image.stride) * height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.stride;
    // 0 on the top row, rising to 255 on the bottom; the max keeps a one-row image from dividing
    // by zero.
    int const light = 255 * y / std::max(height - 1, 1);
    for (int x = 0; x < width; ++x) {
      // t runs from 0 to 510 across the image: at 0 red is 255, at 255 only green is 255, at 510
      // only blue is 255.
      int const t = 510 * x / std::max(width - 1, 1);  // red → green → blue
      int const r = std::max(0, 255 - t), g = 255 - std::abs(255 - t), b = std::max(0, t - 255);
      // Each channel moves toward 255 by light/255, so the top row shows the pure hue and every
      // pixel of the bottom row is white.
      row[3 * x] = std::uint8_t(b + (255 - b) * light / 255);
      row[3 * x + 1] = std::uint8_t(g + (255 - g) * light / 255);
      row[3 * x + 2] = std::uint8_t(r + (255 - r) * light / 255);
    }
  }
  return image;
}

}  // namespace keld::print
