// Time of one A4 page at 600 dpi drawn by the engine into a driver's band bitmap: lines of
// several widths, filled shapes, text in three sizes and a stretched gradient image. The
// recording test driver takes the bands without printing them, so this measures the engine's
// drawing and band replay. Arguments: bands (1 or 4).
#include "win32/error.h"
#include "win32/registry.h"
#include "win32/wingdi.h"
#include "win32/winspool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 4960 × 7016 pixels is A4 (210 × 297 mm) at 600 dpi: 210 / 25.4 × 600 ≈ 4960.6 and 297 / 25.4 ×
// 600 ≈ 7015.7; both go to the printer as its Width and Height data.
constexpr LONG kWidth = 4960, kHeight = 7016;

// A machine root of its own with the recording driver and one printer "Bench".
struct Machine {
  fs::path root;
  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
  // W32_MACHINE_ROOT is set before the first printer call, so the driver and printer land in this
  // temporary tree.
  Machine() {
    char pattern[] = "/tmp/gdi-bench-XXXXXX";
    root = mkdtemp(pattern);
    setenv("W32_MACHINE_ROOT", root.c_str(), 1);
    fs::path const dir = root / "spool" / "drivers" / "w32x86" / "3";
    fs::create_directories(dir);
    fs::copy_file(W32_RECDRV_FILE, dir / "libRECDRV.so");
    DRIVER_INFO_2W driver{};
    driver.pName = const_cast<LPWSTR>(u"Recorder");
    driver.pDriverPath = const_cast<LPWSTR>(u"RECDRV.DLL");
    AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Bench");
    info.pDriverName = const_cast<LPWSTR>(u"Recorder");
    info.pPortName = const_cast<LPWSTR>(u"NUL:");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    // Each value goes in as a 4-byte REG_DWORD taken from the loop's own copy.
    for (auto [name, value] : {std::pair{u"Width", DWORD(kWidth)}, {u"Height", DWORD(kHeight)}, {u"Quiet", 1u}})
      SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<BYTE const*>(&value), 4);
    ClosePrinter(h);
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  ~Machine() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // BM_TestPage calls this before CreateDCW, so each run's DC is made after its band count is
  // written.
  void bands(DWORD n) {
    HANDLE h = nullptr;
    OpenPrinterW(u"Bench", &h, nullptr);
    SetPrinterDataW(h, u"Bands", REG_DWORD, reinterpret_cast<BYTE const*>(&n), 4);
    ClosePrinter(h);
  }
};

// Every pen, brush and font is selected, used, then swapped back for the old object before
// DeleteObject, so the DC never holds a deleted object. Pens are 1, 5, 9 … 21 pixels wide, 150
// pixels apart from y 600.
void draw_test_page(HDC dc) {
  for (int i = 0; i < 6; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1 + i * 4, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 300, 600 + i * 150, nullptr);
    LineTo(dc, 4600, 600 + i * 150);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  COLORREF const colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(64, 64, 64), RGB(192, 192, 192)};
  for (int i = 0; i < 5; ++i) {
    HBRUSH brush = CreateSolidBrush(colors[i]);
    HGDIOBJ old = SelectObject(dc, brush);
    // Shapes are 700 pixels square, placed every 900 pixels from x 300.
    Rectangle(dc, 300 + i * 900, 1700, 1000 + i * 900, 2400);
    Ellipse(dc, 300 + i * 900, 2600, 1000 + i * 900, 3300);
    SelectObject(dc, old);
    DeleteObject(brush);
  }
  int y = 3500;
  for (int size : {50, 100, 200}) {
    HFONT font = CreateFontW(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    TextOutW(dc, 300, y, u"The quick brown fox jumps over the lazy dog", 43);
    SelectObject(dc, old);
    DeleteObject(font);
    // The negative height asks for that character height; the baselines go 3500, 3600, 3800.
    y += size * 2;
  }
  // A 256 × 64 gradient stretched to 4400 × 2000 pixels.
  std::vector<BYTE> bits(256 * 64 * 3);
  // A row is 256 × 3 = 768 bytes, already a multiple of 4, so rows need no padding. The positive
  // height of 64 makes the first row the bottom one.
  for (int row = 0; row < 64; ++row)
    for (int x = 0; x < 256; ++x) {
      BYTE* p = &bits[(row * 256 + x) * 3];
      p[0] = static_cast<BYTE>(x), p[1] = static_cast<BYTE>(row * 4), p[2] = static_cast<BYTE>(255 - x);
    }
  BITMAPINFO bmi{{sizeof(BITMAPINFOHEADER), 256, 64, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
  StretchDIBits(dc, 300, 4600, 4400, 2000, 0, 0, 256, 64, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
}

void BM_TestPage(benchmark::State& state) {
  // Static, so the machine is built once for all runs and removed at exit.
  static Machine machine;
  machine.bands(static_cast<DWORD>(state.range(0)));
  HDC dc = CreateDCW(nullptr, u"Bench", nullptr, nullptr);
  if (!dc) {
    state.SkipWithError("no device context");
    return;
  }
  // One document spans every iteration; each timed iteration is one page.
  DOCINFOW doc{sizeof(DOCINFOW), u"Bench", nullptr, nullptr, 0};
  StartDocW(dc, &doc);
  for (auto _ : state) {
    StartPage(dc);
    draw_test_page(dc);
    EndPage(dc);
  }
  // Ends the job without sending it anywhere.
  AbortDoc(dc);
  DeleteDC(dc);
}
BENCHMARK(BM_TestPage)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
