// Raster jobs through the engine and KELD_UM: the spool file is decoded back into its planes,
// which must equal the colour module applied to the page as drawn, bit for bit, whatever the
// bands. Also the colour module's loading, the write guard, and blank bands.
#include "support/render_fixture.h"

#include <colormj.h>
#include <pcl_decode.h>
#include <r_bitblt.h>

#include <win32/module.h>
#include <win32/registry.h>
#include <win32/winddi.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace keld::render::test {
namespace {

struct Fill {
  RECT rect;
  COLORREF color;
};

// What the colour module makes of a page: planes of (width + 7) / 8 bytes per row.
struct Planes {
  int stride = 0;
  std::vector<BYTE> plane[3];
};

class RasterJobTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    printer_ = AddPrinter(u"ras", kModel3300);
  }

  void SetBanding(DWORD bands) {
    DWORD const value = bands - 1;
    SetPrinterDataW(printer_, u"Banding", REG_DWORD, reinterpret_cast<BYTE const*>(&value), sizeof value);
  }

  QVDEVMODE Raster(SHORT quality, bool mono) {
    QVDEVMODE dm = Defaults(printer_);
    dm.priv.wResFontSwitch = 1;
    dm.dm.dmPrintQuality = quality;
    dm.dm.dmFields |= DM_COLOR;
    dm.dm.dmColor = mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    dm.priv.wColorPrint = mono ? 0 : 1;
    return dm;
  }

  // Prints one page of solid fills on white; the delivered job ("" when none).
  std::string Print(QVDEVMODE& dm, std::vector<Fill> const& fills, bool* ok = nullptr) {
    return PrintPages(dm, {fills}, ok);
  }
  std::string PrintPages(QVDEVMODE& dm, std::vector<std::vector<Fill>> const& pages, bool* ok = nullptr) {
    std::filesystem::remove(PortFile(u"ras"));
    HDC dc = CreateDCW(nullptr, u"ras", nullptr, &dm.dm);
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return {};
    DOCINFOW doc{sizeof(DOCINFOW), u"raster test", nullptr, nullptr, 0};
    bool good = StartDocW(dc, &doc) > 0;
    for (auto const& fills : pages) {
      good = good && StartPage(dc) > 0;
      for (Fill const& f : fills) {
        if (!good) break;
        HBRUSH brush = CreateSolidBrush(f.color);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
        good = PatBlt(dc, f.rect.left, f.rect.top, f.rect.right - f.rect.left, f.rect.bottom - f.rect.top, PATCOPY);
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
      }
      good = good && EndPage(dc) > 0;
    }
    good = EndDoc(dc) > 0 && good;
    DeleteDC(dc);
    if (ok) *ok = good;
    return win32::test::MachineRoot::read_file(PortFile(u"ras"));
  }

  // The page as drawn (blue, green, red per pixel), grey for a monochrome job, through the
  // colour module row by row, as the driver hands rows over.
  static Planes Expected(int width, int height, std::vector<Fill> const& fills, bool mono) {
    HMODULE module = LoadLibraryW(kColorModuleName);
    EXPECT_NE(module, nullptr);
    Planes out;
    if (!module) return out;
    auto init = reinterpret_cast<ColorInitFn>(GetProcAddress(module, "InitDitherMode"));
    auto row = reinterpret_cast<ColorRowFn>(GetProcAddress(module, "MakeDDBitmap"));
    WORD const block[14] = {3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, WORD(width), 0, 3};
    std::vector<BYTE> state(std::size_t(init(nullptr, block)));
    init(state.data(), block);
    out.stride = (width + 7) / 8;
    for (auto& p : out.plane) p.assign(std::size_t(out.stride) * height, 0);
    std::vector<BYTE> pixels(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
      std::fill(pixels.begin(), pixels.end(), 0xFF);
      for (Fill const& f : fills)
        if (y >= f.rect.top && y < f.rect.bottom)
          for (int x = std::max<int>(f.rect.left, 0); x < std::min<int>(f.rect.right, width); ++x) {
            BYTE* px = &pixels[std::size_t(x) * 3];
            px[0] = GetBValue(f.color), px[1] = GetGValue(f.color), px[2] = GetRValue(f.color);
          }
      if (mono)
        for (int x = 0; x < width; ++x) {
          BYTE* px = &pixels[std::size_t(x) * 3];
          px[0] = px[1] = px[2] = BYTE((77 * px[2] + 151 * px[1] + 28 * px[0]) / 256);
        }
      std::size_t const at = std::size_t(y) * out.stride;
      EXPECT_EQ(row(0, &out.plane[2][at], &out.plane[1][at], &out.plane[0][at], 0, 0, 0, pixels.data(), 0, width, 24,
                    1, 0, state.data()),
                1);
    }
    FreeLibrary(module);
    return out;
  }

  // Every row of the three planes as the colour module made them.
  static void ExpectPlanes(pcl::Page const& page, Planes const& want, int height, std::string const& what) {
    for (int k = 0; k < 3; ++k) {
      int mismatched = 0, first = -1;
      for (int y = 0; y < height; ++y)
        if (std::memcmp(&page.plane[k][std::size_t(y) * page.stride], &want.plane[k][std::size_t(y) * want.stride],
                        std::size_t(want.stride)) != 0) {
          if (first < 0) first = y;
          ++mismatched;
        }
      EXPECT_EQ(mismatched, 0) << "plane " << k << " from row " << first << " at " << what;
    }
  }

  HANDLE printer_ = nullptr;
};

// Fills that cross the band borders of 1 and 4 bands (a row equal across a border must not
// go out as a duplicate of the band before), touch the page edges, and mix the three inks.
std::vector<Fill> Scene(int width, int height) {
  return {
      {{0, 0, width, 3}, RGB(0, 0, 0)},
      {{40, 40, width / 2, height - 40}, RGB(220, 20, 60)},
      {{width / 3, height / 5, width - 1, height / 2 + 7}, RGB(30, 200, 90)},
      {{width / 4, height / 4, width / 4 + 129, height / 4 + 50}, RGB(128, 128, 128)},
      {{width - 9, 0, width, height}, RGB(250, 250, 10)},
  };
}

TEST_F(RasterJobTest, DecodedPlanesEqualTheColourModuleOnTheDrawnPage) {
  struct Case {
    SHORT quality;
    int dpi;
    DWORD bands;
    bool mono;
  } const cases[] = {{-1, 300, 1, false}, {-1, 300, 4, false}, {-1, 300, 4, true}, {-2, 600, 4, false}};
  for (Case const& c : cases) {
    SetBanding(c.bands);
    QVDEVMODE dm = Raster(c.quality, c.mono);
    // Letter at the resolution, less the 1/6-inch margins.
    int const width = 8 * c.dpi + c.dpi / 2 - c.dpi / 3, height = 11 * c.dpi - c.dpi / 3;
    std::vector<Fill> const fills = Scene(width, height);
    bool ok = false;
    std::string const job = Print(dm, fills, &ok);
    ASSERT_TRUE(ok) << c.dpi;
    pcl::Stream const s = pcl::Decode(job);
    EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors.front());
    ASSERT_EQ(s.pages.size(), 1u);
    pcl::Page const& page = s.pages[0];
    EXPECT_EQ(page.blocks, int(c.bands));
    EXPECT_EQ(page.resolution, c.dpi);
    ASSERT_EQ(page.width, (width + 7) / 8 * 8);  // whole plane bytes
    ASSERT_EQ(page.height, height);
    ASSERT_EQ(page.planes, 3);
    ExpectPlanes(page, Expected(width, height, fills, c.mono), height,
                 std::to_string(c.dpi) + " dpi, " + std::to_string(c.bands) + " bands" + (c.mono ? ", mono" : ""));
  }
}

// At 1200 dpi on a wide, short user paper: a plane row holds more than a kilobyte, so the
// command buffer fills in the middle of a band; the decoded planes still equal the colour
// module applied to the page as drawn.
TEST_F(RasterJobTest, At1200DpiDecodedPlanesEqualTheColourModule) {
  SetBanding(4);
  QVDEVMODE dm = Raster(-1, false);
  dm.dm.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  dm.dm.dmPaperSize = 256;  // the user size
  dm.dm.dmPaperWidth = 2100;  // 210 mm
  dm.dm.dmPaperLength = 1270;  // 127 mm, the shortest
  // The model's plain 1200-dpi print quality, and the page the device makes of the paper.
  LONG width = 0, height = 0;
  for (SHORT code = -1; code >= -4 && !width; --code) {
    dm.dm.dmPrintQuality = code;
    PDEV* probe = Enable(printer_, &dm.dm);
    ASSERT_NE(probe, nullptr);
    if (probe->dpi == 1200 && probe->resOptions == 0) width = probe->printWidth, height = probe->printHeight;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(probe));
  }
  ASSERT_GT(width, 8 * 1024) << "no plain 1200-dpi quality, or the paper is not wide";
  ASSERT_LT(height, 8000) << "the paper is not short";
  std::vector<Fill> const fills = Scene(width, height);
  bool ok = false;
  std::string const job = Print(dm, fills, &ok);
  ASSERT_TRUE(ok);
  pcl::Stream const s = pcl::Decode(job);
  EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors.front());
  ASSERT_EQ(s.pages.size(), 1u);
  pcl::Page const& page = s.pages[0];
  EXPECT_EQ(page.blocks, 4);
  EXPECT_EQ(page.resolution, 1200);
  ASSERT_EQ(page.width, (width + 7) / 8 * 8);
  ASSERT_EQ(page.height, height);
  ASSERT_EQ(page.planes, 3);
  ExpectPlanes(page, Expected(width, height, fills, false), height, "1200 dpi");
}

// A band without ink sends no rows: one block holding the duplicate count of all its plane
// rows (three per pixel row).
TEST_F(RasterJobTest, BlankBandsSendOneDuplicateCount) {
  SetBanding(4);
  QVDEVMODE dm = Raster(-1, false);
  std::string const job = Print(dm, {});
  pcl::Stream const s = pcl::Decode(job);
  auto const heights = s.Find("*r", 'T');
  auto const blocks = s.Find("*b", 'W');
  ASSERT_EQ(heights.size(), 4u);
  ASSERT_EQ(blocks.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    long const count = 3 * heights[i]->Int();
    EXPECT_EQ(blocks[i]->data, (pcl::Bytes{5, std::uint8_t(count >> 8), std::uint8_t(count & 0xFF)})) << i;
  }
  // The page and job ends follow.
  std::vector<std::string> const commands = s.Commands();
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands.back(), "E");
  EXPECT_EQ(s.pjl.back(), "@PJL EOJ NAME = \"End \"");
}

// A spooler write that fails in the middle of a band sets the error bit: nothing more is
// written or even tried, and the page fails.
TEST_F(RasterJobTest, WriteFailureMidBandStopsTheJob) {
  SetBanding(1);
  QVDEVMODE dm = Raster(-1, false);
  std::vector<Fill> fills;
  for (int y = 0; y < 3000; y += 6) fills.push_back({{(y * 7) % 2000, y, (y * 7) % 2000 + 300, y + 3}, RGB(y % 256, 90, 200)});
  // The one band takes many spool buffers: the third write falls inside it.
  ASSERT_GT(Print(dm, fills).size(), 8u * 4096u);
  win32::SpoolWriteFailure guard(3);
  bool ok = true;
  std::string const job = Print(dm, fills, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(guard.refused(), 1);
  EXPECT_TRUE(job.empty());  // a failed job is not delivered
}

// Four pages per sheet: three pages, each one colour over its whole page, land scaled in their
// cells in page order (left to right, top to bottom) with solid borders, and the part sheet
// goes out at the document's end with its fourth cell white.
TEST_F(RasterJobTest, NupSheetPlacesPagesInOrderAndSendsAPartSheet) {
  SetBanding(1);
  QVDEVMODE dm = Raster(-1, false);
  dm.priv.dwMultipage = 2;  // 4 pages per sheet: 2 x 2
  dm.priv.dwNupOrder = 0x00010001;
  dm.priv.dwPageBorder = 1;
  LONG const w = 2450, h = 3200;
  auto page = [&](COLORREF c) { return std::vector<Fill>{{{0, 0, w, h}, c}}; };
  bool ok = false;
  std::string const job = PrintPages(dm, {page(RGB(255, 0, 0)), page(RGB(0, 255, 0)), page(RGB(0, 0, 255))}, &ok);
  ASSERT_TRUE(ok);
  pcl::Stream const s = pcl::Decode(job);
  EXPECT_TRUE(s.errors.empty());
  ASSERT_EQ(s.pages.size(), 1u);
  pcl::Page const& sheet = s.pages[0];
  ASSERT_EQ(sheet.height, h);
  auto inks = [&](LONG x, LONG y) {
    return std::string{sheet.Ink(0, int(x), int(y)) ? 'C' : '-', sheet.Ink(1, int(x), int(y)) ? 'M' : '-',
                       sheet.Ink(2, int(x), int(y)) ? 'Y' : '-'};
  };
  LONG const cw = w / 2, ch = h / 2;
  EXPECT_EQ(inks(cw / 2, ch / 2), "-MY");            // red
  EXPECT_EQ(inks(cw + cw / 2, ch / 2), "C-Y");       // green
  EXPECT_EQ(inks(cw / 2, ch + ch / 2), "CM-");       // blue
  EXPECT_EQ(inks(cw + cw / 2, ch + ch / 2), "---");  // no fourth page
  EXPECT_EQ(inks(cw, ch / 2), "CMY");                // the border between the cells
  EXPECT_EQ(inks(cw + cw / 2, ch), "CMY");
  EXPECT_EQ(inks(cw + cw / 2, h - 1), "CMY");        // even round the empty cell
}

// A reset between pages of an n-up job keeps the pages already placed: with the same sheet
// the new device goes on filling it; with another resolution the part sheet goes out first
// and the next page starts a sheet of its own.
TEST_F(RasterJobTest, ResetKeepsThePagesOfAPartSheet) {
  SetBanding(1);
  QVDEVMODE dm = Raster(-1, false);
  dm.priv.dwMultipage = 2;  // 4 pages per sheet: 2 x 2
  dm.priv.dwNupOrder = 0x00010001;
  QVDEVMODE other = dm;
  other.dm.dmPrintQuality = -2;  // 600 dpi
  struct Case {
    QVDEVMODE const* after;
    std::size_t sheets;
    char const* cells;  // inks in the middle of cells 1-3 of the first sheet, then of cell 1 of the next
  } const cases[] = {{&dm, 1, "-MY C-Y CM-"}, {&other, 2, "-MY C-Y --- CM-"}};
  for (Case const& c : cases) {
    std::filesystem::remove(PortFile(u"ras"));
    HDC dc = CreateDCW(nullptr, u"ras", nullptr, &dm.dm);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"reset", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    auto page = [&](COLORREF colour) {
      ASSERT_GT(StartPage(dc), 0);
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
      EXPECT_TRUE(PatBlt(dc, 0, 0, 20000, 20000, PATCOPY));
      SelectObject(dc, old);
      DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
      ASSERT_GT(EndPage(dc), 0);
    };
    page(RGB(255, 0, 0));
    page(RGB(0, 255, 0));
    ASSERT_EQ(ResetDCW(dc, &c.after->dm), dc);
    page(RGB(0, 0, 255));
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    pcl::Stream const s = pcl::Decode(win32::test::MachineRoot::read_file(PortFile(u"ras")));
    EXPECT_TRUE(s.errors.empty());
    ASSERT_EQ(s.pages.size(), c.sheets);
    std::string cells;
    for (pcl::Page const& sheet : s.pages) {
      int const cw = sheet.width / 2, ch = sheet.height / 2;
      POINT const at[] = {{cw / 2, ch / 2}, {cw + cw / 2, ch / 2}, {cw / 2, ch + ch / 2}};
      for (std::size_t k = 0; k < (&sheet == &s.pages[0] ? 3u : 1u); ++k) {
        if (!cells.empty()) cells += ' ';
        for (int plane = 0; plane < 3; ++plane) cells += sheet.Ink(plane, at[k].x, at[k].y) ? "CMY"[plane] : '-';
      }
    }
    EXPECT_EQ(cells, c.cells) << c.sheets << " sheets";
  }
}

// Between escapes 10000 and 10001 what is drawn merges with the page (raster operation 168):
// red over green gives black, for fills, copied images and pen lines alike; outside it red
// covers green. The watermark is drawn so; a watermarked page is drawn whole, as the calls come.
TEST_F(RasterJobTest, OverprintMergesWithThePage) {
  QVDEVMODE dm = Raster(-1, false);
  dm.priv.wWatermark = 1;
  std::filesystem::remove(PortFile(u"ras"));
  HDC dc = CreateDCW(nullptr, u"ras", nullptr, &dm.dm);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"overprint", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  auto fill = [&](int x, int y, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
    EXPECT_TRUE(PatBlt(dc, x, y, 200, 200, PATCOPY));
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
  };
  fill(100, 100, RGB(0, 255, 0));
  fill(100, 500, RGB(0, 255, 0));
  fill(100, 900, RGB(0, 255, 0));
  fill(100, 1300, RGB(0, 255, 0));
  ASSERT_GT(ExtEscape(dc, 10000, 0, nullptr, 0, nullptr), 0);
  fill(200, 100, RGB(255, 0, 0));
  // An image copied in (no brush) and a line drawn with a pen merge as well.
  BYTE const red[4] = {0, 0, 255, 0};  // one pixel, blue, green, red, row padded to 4 bytes
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_GT(StretchDIBits(dc, 200, 900, 200, 200, 0, 0, 1, 1, red, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  HPEN pen = CreatePen(PS_SOLID, 40, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
  EXPECT_TRUE(MoveToEx(dc, 50, 1400, nullptr) && LineTo(dc, 450, 1400));
  SelectObject(dc, oldPen);
  DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
  ASSERT_GT(ExtEscape(dc, 10001, 0, nullptr, 0, nullptr), 0);
  fill(200, 500, RGB(255, 0, 0));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  pcl::Stream const s = pcl::Decode(win32::test::MachineRoot::read_file(PortFile(u"ras")));
  ASSERT_EQ(s.pages.size(), 1u);
  auto inks = [&](int x, int y) {
    pcl::Page const& pg = s.pages[0];
    return std::string{pg.Ink(0, x, y) ? 'C' : '-', pg.Ink(1, x, y) ? 'M' : '-', pg.Ink(2, x, y) ? 'Y' : '-'};
  };
  EXPECT_EQ(inks(250, 200), "CMY");  // overprinted: nothing of either colour is lost
  EXPECT_EQ(inks(350, 200), "-MY");  // red on white
  EXPECT_EQ(inks(250, 600), "-MY");  // after 10001 red covers green again
  EXPECT_EQ(inks(150, 600), "C-Y");
  EXPECT_EQ(inks(250, 1000), "CMY");  // the image over green
  EXPECT_EQ(inks(350, 1000), "-MY");
  EXPECT_EQ(inks(250, 1400), "CMY");  // the line over green
  EXPECT_EQ(inks(400, 1400), "-MY");
}

class ColorModuleTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    char const* path = std::getenv("W32_MODULE_PATH");
    saved_ = path ? path : "";
    hadPath_ = path != nullptr;
    // Only the machine root's folders are searched.
    setenv("W32_MODULE_PATH", (root().path() / "nothing").c_str(), 1);
    printer_ = AddPrinter(u"col", kModel3300);
    p_ = Enable(printer_, nullptr);
    ASSERT_NE(p_, nullptr);
    p_->raster = TRUE;
    DOC_INFO_1W doc{nullptr, nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  }
  void TearDown() override {
    if (p_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p_));
    if (hadPath_) setenv("W32_MODULE_PATH", saved_.c_str(), 1);
    else unsetenv("W32_MODULE_PATH");
    RenderTest::TearDown();
  }
  BOOL StartDoc() {
    SURFOBJ so = SurfaceOf(p_);
    return DrvStartDoc(&so, nullptr, 1);
  }
  std::filesystem::path Staged() const { return driver() / "libZEVCOLOR.so"; }

  HANDLE printer_ = nullptr;
  PDEV* p_ = nullptr;
  std::string saved_;
  bool hadPath_ = false;
};

TEST_F(ColorModuleTest, TheDriverFolderCopyServes) {
  ASSERT_TRUE(StartDoc());
  ASSERT_NE(p_->color.module, nullptr);
  EXPECT_EQ(win32::module_path(p_->color.module).parent_path().filename(), "3");
  EXPECT_NE(p_->color.state, nullptr);
  EXPECT_EQ(p_->color.block[11], WORD(p_->bandWidth));
}

TEST_F(ColorModuleTest, TheSpoolDriversOneCopyComesFirst) {
  std::filesystem::path const one = root().path() / "spool" / "drivers" / "w32x86" / "1";
  std::filesystem::create_directories(one);
  std::filesystem::copy_file(Staged(), one / "ZEVCOLOR.DLL");
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(win32::module_path(p_->color.module).parent_path().filename(), "1");
}

TEST_F(ColorModuleTest, AbsentOrShortModuleFailsTheDocument) {
  std::filesystem::remove(Staged());
  EXPECT_FALSE(StartDoc());
  EXPECT_EQ(p_->color.module, nullptr);
  std::filesystem::copy_file(KELD_SHORT_COLOR_MODULE, Staged());
  EXPECT_FALSE(StartDoc());
  EXPECT_EQ(p_->color.module, nullptr);
}

}  // namespace
}  // namespace keld::render::test
