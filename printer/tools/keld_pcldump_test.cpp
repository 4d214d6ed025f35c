// keld-pcldump on a small two-page job written here byte by byte: the listing names each item,
// the page lines describe the pages, the PNG files show the inks; damage is listed and fails.
#include <support/machine_root.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace std::string_literals;

// Result of one tool run: the exit status, or -1 when the process did not exit normally, and
// everything it wrote to standard output and standard error together.
struct Outcome {
  int exit = -1;
  std::string out;
};

// Runs the tool through the shell with both streams sent to listing.txt in `dir`, then reads that
// file back, so the tests match the listing and the error messages alike.
Outcome PclDump(std::string const& args, std::filesystem::path const& dir) {
  std::filesystem::path const out = dir / "listing.txt";
  int const status = std::system((std::string(KELD_PCLDUMP) + " " + args + " >" + out.string() + " 2>&1").c_str());
  return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, win32::test::MachineRoot::read_file(out)};
}

// Page 1: cyan 0xFF 0x00 in row 0 and magenta in row 1, 16 pixels at 8, 2 (600 dpi).
// Page 2: one black plane row.
std::string const kJob = "\x1b%-12345X@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE=PCL\n\x1b" "E"
                         "\x1b&u600D\x1b*t600R\x1b*r-3U\x1b*p8x2Y\x1b*r2t16s1A\x1b*b5M"
                         "\x1b*b19W"s + "\x00\x00\x02\xff\x00\x05\x00\x02\x04\x00\x01\x02\x00\x02\xff\xff\x05\x00\x01"s + "\x1b*r0C\f" +
                         "\x1b*r1U\x1b*p0x0Y\x1b*r1t8s1A\x1b*b0M\x1b*b1W\x80\x1b*r0C\f\x1b%-12345X";

class PclDumpTest : public win32::test::MachineRootTest {
 protected:
  // Files go under the test's machine root, which the fixture provides for each test.
  std::filesystem::path Write(std::string const& name, std::string const& bytes) {
    std::filesystem::path const file = root().path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

// Cairo keeps a PNG as 32-bit pixels with the top byte unused or alpha, so the mask leaves
// 0xRRGGBB; a failed load records a test failure and returns 0xDEADBEEF.
std::uint32_t Pixel(std::filesystem::path const& png, int x, int y) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
  std::uint32_t value = 0xDEADBEEF;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    unsigned char const* data = cairo_image_surface_get_data(image);
    value = reinterpret_cast<std::uint32_t const*>(data + y * cairo_image_surface_get_stride(image))[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(image);
  return value;
}

// Page 1 spans x 8+16 = 24 and y 2+2 = 4, so 96 pixels: the 8 cyan bits give 8.3% and the 16
// magenta bits 16.7%. Page 2 has 1 of 8 bits set, 12.5%. (16, 2) lies past the eight cyan pixels
// and above the magenta row, so it stays white.
TEST_F(PclDumpTest, ListsTheJobAndRendersItsPages) {
  auto const job = Write("job.pcl", kJob);
  auto const prefix = root().path() / "check";
  Outcome const run = PclDump(job.string() + " --png " + prefix.string(), root().path());
  ASSERT_EQ(run.exit, 0) << run.out;
  for (char const* line : {"00000000 UEL\n", "PJL   @PJL JOB NAME=\"t\"\n", "PJL   @PJL ENTER LANGUAGE=PCL\n",
                           "PCL   ESC*r2T          raster height\n", "PCL   ESC*r1A          start raster\n",
                           "PCL   ESC*b19W         raster data (19 bytes)\n", "TEXT  <FF>\n",
                           "page 1: 24 x 4 pixels, 600 dpi, 3 planes, 1 raster area, ink C 8.3% M 16.7% Y 0.0%\n",
                           "page 2: 8 x 1 pixels, 600 dpi, 1 plane, 1 raster area, ink K 12.5%\n",
                           "2 pages, 2 PJL lines, 0 problems\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
  auto const page1 = prefix.string() + "-1.png";
  EXPECT_EQ(Pixel(page1, 8, 2), 0x00FFFFu);   // cyan
  EXPECT_EQ(Pixel(page1, 16, 2), 0xFFFFFFu);  // paper
  EXPECT_EQ(Pixel(page1, 23, 3), 0xFF00FFu);  // magenta
  EXPECT_EQ(Pixel(prefix.string() + "-2.png", 0, 0), 0x000000u);
}

// The header and commands up to ESC*b19W take 102 bytes, so a 120-byte cut keeps 18 of the 19 data
// bytes. Stream damage exits with 1, while an unreadable file or a missing argument exits with 2.
TEST_F(PclDumpTest, DamageIsListedAndFails) {
  Outcome const cut = PclDump(Write("cut.pcl", kJob.substr(0, 120)).string(), root().path());
  EXPECT_EQ(cut.exit, 1);
  EXPECT_NE(cut.out.find("ERROR data of ESC *b19W cut short"), std::string::npos) << cut.out;
  Outcome const missing = PclDump((root().path() / "none.pcl").string(), root().path());
  EXPECT_EQ(missing.exit, 2);
  EXPECT_NE(missing.out.find("cannot open"), std::string::npos) << missing.out;
  EXPECT_EQ(PclDump("", root().path()).exit, 2);
}

}  // namespace
