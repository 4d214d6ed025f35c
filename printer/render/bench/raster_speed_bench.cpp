// Raster speed: one drawn A4 page at 600 dpi in colour, from the band bitmap to bytes in the
// spool file: the colour module (ZEVCOLOR) on every row, the adaptive encoding of three planes,
// the block writes and the spooler, on one thread. The page is a single band of the device's
// own band bitmap, filled here before timing: a test page (white paper with colour bars, grey
// steps, a colour ramp, text-like strokes and frames) and a full-page photo-like image (smooth
// colour fields with fine detail).
//
// Reported: ms per page (median of 10 runs) and the counter "bytes", the job's size. Goals:
// test page <= 100 ms, photo <= 200 ms.
#include "../tests/support/render_fixture.h"

#include <output.h>
#include <r_bitblt.h>
#include <r_zevpcl.h>

#include <pcl_decode.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using namespace keld;
using namespace keld::render;

struct Band {
  BYTE* bits;
  LONG width, height, stride;
  BYTE* At(LONG x, LONG y) const { return bits + y * stride + x * 3; }
  void Fill(LONG x0, LONG y0, LONG x1, LONG y1, BYTE r, BYTE g, BYTE b) const {
    for (LONG y = std::max<LONG>(y0, 0); y < std::min(y1, height); ++y)
      for (LONG x = std::max<LONG>(x0, 0); x < std::min(x1, width); ++x) {
        BYTE* px = At(x, y);
        px[0] = b, px[1] = g, px[2] = r;
      }
  }
};

void TestPage(Band const& b) {
  b.Fill(0, 0, b.width, b.height, 255, 255, 255);
  LONG const m = 300, cell = 420;
  BYTE const bars[8][3] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 0, 0},
                           {0, 255, 0},   {0, 0, 255},   {0, 0, 0},     {128, 128, 128}};
  for (int i = 0; i < 8; ++i) b.Fill(m + i * (cell + 40), m, m + i * (cell + 40) + cell, m + cell, bars[i][0], bars[i][1], bars[i][2]);
  for (int i = 0; i < 7; ++i) {
    BYTE const g = BYTE(i * 255 / 6);
    b.Fill(m + i * (cell + 40), m + cell + 80, m + i * (cell + 40) + cell, m + cell + 80 + cell / 2, g, g, g);
  }
  LONG const ramp = m + 2 * cell;
  for (LONG y = ramp; y < ramp + 560; ++y)
    for (LONG x = m; x < b.width - m; ++x) {
      BYTE* px = b.At(x, y);
      int const t = int((x - m) * 255 / (b.width - 2 * m));
      px[0] = BYTE(255 - t), px[1] = BYTE(t), px[2] = BYTE(128 + t / 2);
    }
  // Text: lines of glyph-sized black strokes.
  std::mt19937 random(7);
  for (LONG line = ramp + 800; line < b.height - 600; line += 110)
    for (LONG x = m; x < b.width - m - 60;) {
      LONG const w = 20 + LONG(random() % 40);
      b.Fill(x, line, x + 6, line + 60, 0, 0, 0);
      b.Fill(x, line + 54, x + w, line + 60, 0, 0, 0);
      x += w + 12 + (random() % 9 == 0 ? 60 : 0);
    }
  // Frames.
  for (LONG k = 0; k < 4; ++k) {
    LONG const i = 80 + 40 * k;
    b.Fill(i, i, b.width - i, i + 4, 0, 0, 255);
    b.Fill(i, b.height - i - 4, b.width - i, b.height - i, 0, 0, 255);
    b.Fill(i, i, i + 4, b.height - i, 0, 0, 255);
    b.Fill(b.width - i - 4, i, b.width - i, b.height - i, 0, 0, 255);
  }
}

void PhotoPage(Band const& b) {
  std::mt19937 random(11);
  for (LONG y = 0; y < b.height; ++y)
    for (LONG x = 0; x < b.width; ++x) {
      BYTE* px = b.At(x, y);
      double const r = 128 + 100 * std::sin(x / 410.0) * std::cos(y / 530.0);
      double const g = 128 + 90 * std::sin((x + y) / 700.0);
      double const bl = 128 + 110 * std::cos(x / 250.0 - y / 900.0);
      int const noise = int(random() % 17) - 8;
      px[2] = BYTE(std::clamp(int(r) + noise, 0, 255));
      px[1] = BYTE(std::clamp(int(g) + noise, 0, 255));
      px[0] = BYTE(std::clamp(int(bl) + noise, 0, 255));
    }
}

struct Bench : test::RenderTest {
  void TestBody() override {}
  HANDLE printer = nullptr;
  PDEV* p = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* band = nullptr;

  Bench() {
    SetUp();
    printer = AddPrinter(u"speed", test::kModel3300);
    QVDEVMODE dm = Defaults(printer);
    dm.priv.wResFontSwitch = 1;
    dm.priv.wColorPrint = 1;
    dm.dm.dmColor = DMCOLOR_COLOR;
    dm.dm.dmPrintQuality = -2;  // 600 dpi
    dm.dm.dmPaperSize = 9;      // A4
    dm.dm.dmFields |= DM_COLOR | DM_PRINTQUALITY | DM_PAPERSIZE;
    p = Enable(printer, &dm.dm);
    if (!p) return;
    // The whole printable page as one band, a 24-bit top-down bitmap as the frame makes it.
    surface = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{p->printWidth, p->printHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    if (surface) band = EngLockSurface(surface);
    if (band) p->bandWidth = band->sizlBitmap.cx, p->bandHeight = band->sizlBitmap.cy;
  }
  ~Bench() {
    if (band) EngUnlockSurface(band);
    if (surface) EngDeleteSurface(surface);
    if (p) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    TearDown();
  }
  Band Bitmap() const {
    return {static_cast<BYTE*>(band->pvScan0), band->sizlBitmap.cx, band->sizlBitmap.cy, band->lDelta};
  }

  // One job of the page as it stands in the band bitmap.
  bool Job() {
    DOC_INFO_1W doc{nullptr, nullptr, nullptr};
    StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    SURFOBJ so = test::SurfaceOf(p);
    bool ok = DrvStartDoc(&so, nullptr, 1);
    p->pageCount = 1;
    ok = ok && RasWritePage(p, band, POINTL{0, 0}, p->bandHeight) && bRasPageEnd(p) && bRasDocEnd(p) &&
         FlushBuffer(p);
    ok = DrvEndDoc(&so, 0) && ok;
    p->flags &= ~kFlagHeaderWritten;
    return EndDocPrinter(printer) && ok;
  }
  std::string Delivered() const { return win32::test::MachineRoot::read_file(PortFile(u"speed")); }
};

Bench& bench() {
  static Bench* b = [] {
    auto* made = new Bench;
    std::atexit([] { delete b; });
    return made;
  }();
  return *b;
}

void BM_RasterPage(benchmark::State& state, void (*draw)(Band const&)) {
  Bench& b = bench();
  if (!b.p || !b.band || b.p->dpi != 600) {
    state.SkipWithError("no 600-dpi raster device");
    return;
  }
  draw(b.Bitmap());
  if (!b.Job()) {
    state.SkipWithError("the job failed");
    return;
  }
  std::string const stream = b.Delivered();
  pcl::Stream const decoded = pcl::Decode(stream);
  if (decoded.pages.size() != 1 || !decoded.errors.empty()) {
    state.SkipWithError("the job does not decode to one page");
    return;
  }
  for (auto _ : state) b.Job();
  state.counters["bytes"] = double(stream.size());
  state.counters["width"] = double(b.p->bandWidth);
  state.counters["height"] = double(b.p->bandHeight);
}

BENCHMARK_CAPTURE(BM_RasterPage, test_page, TestPage)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RasterPage, photo, PhotoPage)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
