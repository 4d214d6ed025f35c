// The whole path of a raster job: keld-print draws the test page through the engine and
// KELD_UM into a PCL job and, through the preview driver, into a PNG. The job's decoded planes
// must equal what the colour module ZEVCOLOR makes of the PNG, bit for bit, at each
// resolution and band count, in colour and in grey.
#include <support/machine_root.h>

#include <pcl_decode.h>

#include <win32/module.h>
#include <win32/text.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using InitFn = int (*)(void*, WORD const*);
using RowFn = int (*)(int, BYTE*, BYTE*, BYTE*, int, int, int, BYTE const*, int, int, int, int, int, void*);

class KeldPrintPathTest : public win32::test::MachineRootTest {};

TEST_F(KeldPrintPathTest, TestPagePlanesEqualTheColourModuleOnThePreview) {
  struct Case {
    int dpi, bands;
    bool mono;
  } const cases[] = {{300, 1, false}, {300, 4, true}, {600, 4, false}};
  std::filesystem::path const dir = root().path();
  for (Case const& c : cases) {
    std::string const tag = std::to_string(c.dpi) + "-" + std::to_string(c.bands) + (c.mono ? "-mono" : "");
    auto const job = dir / ("job" + tag + ".pcl"), png = dir / ("page" + tag + ".png");
    std::string const command = std::string(KELD_PRINT) + " --root " + (dir / "machine").string() +
                                " --model \"Zozarad CP-3300D\" --test-page --dpi " + std::to_string(c.dpi) +
                                " --bands " + std::to_string(c.bands) + (c.mono ? " --mono" : "") + " -o " +
                                job.string() + " --png " + png.string();
    // A nonzero exit status stops this case and prints the command that was run.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::string const bytes = win32::test::MachineRoot::read_file(job);
    keld::pcl::Stream const s = keld::pcl::Decode(bytes);
    EXPECT_TRUE(s.errors.empty()) << tag << ": " << (s.errors.empty() ? "" : s.errors.front());
    ASSERT_EQ(s.pages.size(), 1u) << tag;
    keld::pcl::Page const& page = s.pages[0];
    EXPECT_EQ(page.resolution, c.dpi);
    EXPECT_EQ(page.blocks, c.bands);

    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << tag;
    int const width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    // The planes hold one bit a pixel in whole bytes, so their width is the PNG's rounded up to
    // eight: 2550 becomes 2552.
    ASSERT_EQ(page.width, (width + 7) / 8 * 8) << tag;
    ASSERT_EQ(page.height, height) << tag;

    // The module as the driver uses it: the same parameter block, the rows in page order.
    std::filesystem::path const driver = dir / "machine" / "spool" / "drivers" / "w32x86" / "3";
    HMODULE module = LoadLibraryW(win32::to_utf16((driver / "ZEVCOLOR.DLL").string()).c_str());
    ASSERT_NE(module, nullptr);
    auto init = reinterpret_cast<InitFn>(GetProcAddress(module, "InitDitherMode"));
    auto make = reinterpret_cast<RowFn>(GetProcAddress(module, "MakeDDBitmap"));
    ASSERT_TRUE(init && make);
    WORD const block[14] = {3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, WORD(width), 0, 3};
    // Called first with a null buffer to learn the size of the state, then again to fill it.
    std::vector<BYTE> state(std::size_t(init(nullptr, block)));
    init(state.data(), block);
    int const stride = (width + 7) / 8;
    std::vector<BYTE> row(std::size_t(width) * 3), planes[3];
    for (auto& p : planes) p.assign(std::size_t(stride), 0);
    int mismatched = 0, first = -1;
    cairo_surface_flush(image);
    unsigned char const* data = cairo_image_surface_get_data(image);
    int const pngStride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
      auto const* px = reinterpret_cast<std::uint32_t const*>(data + std::size_t(y) * pngStride);
      for (int x = 0; x < width; ++x) {
        // cairo keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is
        // skipped.
        BYTE r = BYTE(px[x] >> 16), g = BYTE(px[x] >> 8), b = BYTE(px[x]);
        // The weights sum to 256, so white stays white: 256 × 255 / 256 is 255.
        if (c.mono) r = g = b = BYTE((77 * r + 151 * g + 28 * b) / 256);
        row[std::size_t(x) * 3] = b, row[std::size_t(x) * 3 + 1] = g, row[std::size_t(x) * 3 + 2] = r;
      }
      // The plane buffers are passed in the order 2, 1, 0, and below each plane k is compared with
      // the page's plane k.
      ASSERT_EQ(make(0, planes[2].data(), planes[1].data(), planes[0].data(), 0, 0, 0, row.data(), 0, width, 24, 1, 0,
                     state.data()),
                1);
      for (int k = 0; k < 3; ++k)
        if (std::memcmp(&page.plane[k][std::size_t(y) * page.stride], planes[k].data(), std::size_t(stride)) != 0) {
          if (first < 0) first = y;
          // Counts plane rows, so one pixel row can add up to three; first keeps the lowest row
          // that differs.
          ++mismatched;
        }
    }
    FreeLibrary(module);
    cairo_surface_destroy(image);
    EXPECT_EQ(mismatched, 0) << tag << ": first plane row that differs is on row " << first;
  }
}

}  // namespace
