// Raster compression: the driver's adaptive row encoder against two plain encoders written
// here for comparison only, one PackBits (method 2) and one delta row (method 3), each row
// sent with its own ESC "*b#V"/"*b#W". Four A4 pages at 600 dpi (4960 x 7016 pixels, three
// planes), generated here: blank, text, a test page (colour bars, ramps, text, frames) and a
// photo-like page (smooth colour fields, ordered dither). Every encoder writes real spool
// output of a raster device; before timing, each page of each encoder is decoded back and
// must equal its planes.
//
// Reported per page and encoder: ms per page (median of 10 runs) and the counter "bytes",
// the page's stream size. Goals: adaptive bytes <= the smaller peer on every page; adaptive
// time <= 1.2 x the two peers' times together.
#include "../tests/support/render_fixture.h"

#include <compress.h>
#include <output.h>

#include <pcl_decode.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace keld;
using namespace keld::render;
using Bytes = std::vector<BYTE>;

constexpr int kWidth = 4960;
constexpr int kHeight = 7016;
constexpr DWORD kRowBytes = kWidth / 8;

struct Planes {
  std::array<Bytes, 3> plane;
  BYTE const* Row(int k, int y) const { return plane[std::size_t(k)].data() + std::size_t(y) * kRowBytes; }
};

// --- Pages ---------------------------------------------------------------------------------

// Ordered dither: a plane's ink where its level (0-255) exceeds the 8 x 8 Bayer threshold,
// the cell shifted per plane so that the planes do not print dot on dot.
int Bayer(int x, int y) {
  static constexpr int kCell[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                                      {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                      {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                      {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
  return kCell[y & 7][x & 7] * 4 + 2;
}

void Ink(Planes& p, int k, int x, int y) {
  p.plane[std::size_t(k)][std::size_t(y) * kRowBytes + std::size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
}

void Dither(Planes& p, int k, int x, int y, int level) {
  if (level > Bayer(x + 3 * k, y + 5 * k)) Ink(p, k, x, y);
}

Planes Blank() {
  Planes p;
  for (Bytes& plane : p.plane) plane.assign(std::size_t(kRowBytes) * kHeight, 0);
  return p;
}

// Lines of black glyphs: stems and bars of 6-pixel strokes in 60-pixel cells, 100-pixel lines.
void Text(Planes& p, std::mt19937& random, int left, int top, int right, int bottom) {
  for (int line = top; line + 80 < bottom; line += 100)
    for (int x = left; x + 40 < right;) {
      int const glyph = 24 + int(random() % 30);
      if (random() % 7 == 0) {  // a space
        x += glyph;
        continue;
      }
      int const stems = 1 + int(random() % 3);
      for (int s = 0; s < stems; ++s) {
        int const sx = x + s * (glyph - 6) / std::max(1, stems - 1 + (stems == 1));
        for (int y = line + 10; y < line + 70; ++y)
          for (int dx = 0; dx < 6; ++dx)
            for (int k = 0; k < 3; ++k) Ink(p, k, sx + dx, y);
      }
      for (int bar = 0; bar < 2; ++bar) {
        int const by = line + 10 + int(random() % 55);
        for (int y = by; y < by + 6; ++y)
          for (int dx = 0; dx < glyph - 4; ++dx)
            for (int k = 0; k < 3; ++k) Ink(p, k, x + dx, y);
      }
      x += glyph + 8;
    }
}

Planes TextPage() {
  Planes p = Blank();
  std::mt19937 random(11);
  Text(p, random, 300, 300, kWidth - 300, kHeight - 300);
  return p;
}

Planes TestPage() {
  Planes p = Blank();
  std::mt19937 random(12);
  // Colour bars: C, M, Y, R, G, B, K.
  static constexpr int kBars[7] = {1, 2, 4, 6, 5, 3, 7};
  for (int b = 0; b < 7; ++b)
    for (int y = 300; y < 900; ++y)
      for (int x = 300 + b * 600; x < 860 + b * 600; ++x)
        for (int k = 0; k < 3; ++k)
          if (kBars[b] & (1 << k)) Ink(p, k, x, y);
  // Ramps of each plane and of grey.
  for (int r = 0; r < 4; ++r)
    for (int y = 1100 + r * 450; y < 1500 + r * 450; ++y)
      for (int x = 300; x < kWidth - 300; ++x) {
        int const level = (x - 300) * 255 / (kWidth - 600);
        for (int k = 0; k < 3; ++k)
          if (r == 3 || r == k) Dither(p, k, x, y, level);
      }
  // Frames and text.
  for (int f = 0; f < 5; ++f) {
    int const x0 = 300 + f * 40, y0 = 3000 + f * 40, x1 = kWidth - 300 - f * 40, y1 = kHeight - 300 - f * 40;
    for (int x = x0; x < x1; ++x)
      for (int t = 0; t < 4; ++t) Ink(p, f % 3, x, y0 + t), Ink(p, f % 3, x, y1 - t);
    for (int y = y0; y < y1; ++y)
      for (int t = 0; t < 4; ++t) Ink(p, f % 3, x0 + t, y), Ink(p, f % 3, x1 - t, y);
  }
  Text(p, random, 600, 3300, kWidth - 600, kHeight - 600);
  return p;
}

Planes PhotoPage() {
  Planes p = Blank();
  std::mt19937 random(13);
  std::uniform_int_distribution<int> noise(-12, 12);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double const u = x / 700.0, v = y / 900.0;
      int const level[3] = {int(128 + 90 * std::sin(u + 0.7 * v) + 30 * std::sin(3.1 * v)),
                            int(128 + 90 * std::sin(1.3 * v - 0.4 * u) + 25 * std::cos(2.3 * u)),
                            int(110 + 100 * std::cos(0.8 * u + 0.5 * v))};
      for (int k = 0; k < 3; ++k) Dither(p, k, x, y, level[k] + noise(random));
    }
  return p;
}

// --- Peers: one method for the whole page, one command per plane row ------------------------

// PackBits that always encodes: repeats for runs of two or more, literals of up to 128.
std::size_t PlainPackBits(BYTE const* row, std::size_t n, BYTE* out) {
  std::size_t o = 0, i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out[o++] = BYTE(257 - run);
      out[o++] = row[i];
      i += run;
      continue;
    }
    std::size_t const start = i;
    while (i < n && i - start < 128 && (i + 1 >= n || row[i + 1] != row[i])) ++i;
    out[o++] = BYTE(i - start - 1);
    for (std::size_t b = start; b < i; ++b) out[o++] = row[b];
  }
  return o;
}

// Delta row without limits: runs of up to 8 changed bytes after their offset.
std::size_t PlainDelta(BYTE const* row, BYTE const* seed, std::size_t n, BYTE* out) {
  std::size_t o = 0, end = 0, i = 0;
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    std::size_t count = 1;
    while (count < 8 && i + count < n && row[i + count] != seed[i + count]) ++count;
    std::size_t offset = i - end;
    out[o++] = BYTE((count - 1) << 5 | (offset < 31 ? offset : 31));
    if (offset >= 31) {
      for (offset -= 31; offset >= 255; offset -= 255) out[o++] = 255;
      out[o++] = BYTE(offset);
    }
    for (std::size_t b = 0; b < count; ++b) out[o++] = row[i + b];
    i += count;
    end = i;
  }
  return o;
}

enum class Encoder { Adaptive, PackBits, DeltaRow };

void Frame(PDEV* p, int method) {
  std::string const head = "\x1b*p0x0Y\x1b*r" + std::to_string(kHeight) + "t" + std::to_string(kWidth) + "s1A\x1b*b" +
                           std::to_string(method) + "M";
  WriteString(p, head.c_str());
}

void SendPage(PDEV* p, Planes const& page, Encoder encoder) {
  Bytes const zero(kRowBytes, 0);
  Frame(p, encoder == Encoder::Adaptive ? 5 : encoder == Encoder::PackBits ? 2 : 3);
  if (encoder == Encoder::Adaptive) {
    ResetRowEncoder(p);
    for (int y = 0; y < kHeight; ++y)
      for (int k = 0; k < 3; ++k) GL2Compress(p, k, page.Row(k, y), kRowBytes, y ? page.Row(k, y - 1) : zero.data());
    pcl_ACDuplicate(p);
    pcl_data(p);
  } else {
    Bytes out(2 * kRowBytes + 16);
    for (int y = 0; y < kHeight; ++y)
      for (int k = 0; k < 3; ++k) {
        std::size_t const n = encoder == Encoder::PackBits
                                  ? PlainPackBits(page.Row(k, y), kRowBytes, out.data())
                                  : PlainDelta(page.Row(k, y), y ? page.Row(k, y - 1) : zero.data(), kRowBytes, out.data());
        std::string const head = "\x1b*b" + std::to_string(n) + (k == 2 ? "W" : "V");
        WriteBuffer(p, head.data(), DWORD(head.size()));
        WriteBuffer(p, out.data(), DWORD(n));
      }
  }
  WriteString(p, "\x1b*r0C\f");
}

// --- The device -------------------------------------------------------------------------------

struct Bench : test::RenderTest {
  void TestBody() override {}
  HANDLE printer = nullptr;
  PDEV* p = nullptr;
  std::array<Planes, 4> pages;

  Bench() {
    SetUp();
    printer = AddPrinter(u"bench", test::kModel3300);
    p = Enable(printer, nullptr);
    pages = {Blank(), TextPage(), TestPage(), PhotoPage()};
  }
  ~Bench() {
    if (p) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    TearDown();
  }

  // One job holding one page.
  void Job(Planes const& page, Encoder encoder) {
    DOC_INFO_1W doc{nullptr, nullptr, nullptr};
    StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    SURFOBJ so = test::SurfaceOf(p);
    p->raster = TRUE;
    DrvStartDoc(&so, nullptr, 1);
    WriteString(p, "\x1b&u600D\x1b*t600R\x1b*r-3U");
    SendPage(p, page, encoder);
    FlushBuffer(p);
    EndDocPrinter(printer);
  }
  std::string Delivered() const { return win32::test::MachineRoot::read_file(PortFile(u"bench")); }
};

Bench& bench() {
  static Bench* b = [] {
    auto* made = new Bench;
    std::atexit([] { delete b; });
    return made;
  }();
  return *b;
}

char const* const kPageNames[] = {"blank", "text", "test page", "photo"};

void BM_Compress(benchmark::State& state, int pageIndex, Encoder encoder) {
  Bench& b = bench();
  Planes const& page = b.pages[std::size_t(pageIndex)];
  b.Job(page, encoder);
  std::string const stream = b.Delivered();
  pcl::Stream const decoded = pcl::Decode(stream);
  if (decoded.pages.size() != 1 || !decoded.errors.empty() || decoded.pages[0].plane != page.plane) {
    state.SkipWithError((std::string("decoded page differs: ") + kPageNames[pageIndex]).c_str());
    return;
  }
  for (auto _ : state) b.Job(page, encoder);
  state.counters["bytes"] = double(stream.size());
}

#define COMPRESS_BENCH(name, page, encoder)                                                       \
  BENCHMARK_CAPTURE(BM_Compress, name, page, Encoder::encoder)                                    \
      ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true)

COMPRESS_BENCH(blank_adaptive, 0, Adaptive);
COMPRESS_BENCH(blank_packbits, 0, PackBits);
COMPRESS_BENCH(blank_deltarow, 0, DeltaRow);
COMPRESS_BENCH(text_adaptive, 1, Adaptive);
COMPRESS_BENCH(text_packbits, 1, PackBits);
COMPRESS_BENCH(text_deltarow, 1, DeltaRow);
COMPRESS_BENCH(testpage_adaptive, 2, Adaptive);
COMPRESS_BENCH(testpage_packbits, 2, PackBits);
COMPRESS_BENCH(testpage_deltarow, 2, DeltaRow);
COMPRESS_BENCH(photo_adaptive, 3, Adaptive);
COMPRESS_BENCH(photo_packbits, 3, PackBits);
COMPRESS_BENCH(photo_deltarow, 3, DeltaRow);

}  // namespace
