// The test page of keld-print at A4, 600 dpi, in raster mode, printed through the engine and
// KELD_UM as an application prints it (CreateDCW … EndDoc), in 1 and in 4 bands. Band sending
// is the driver's default (nothing sent yet), so the figures are the engine's drawing, the
// band replay and the driver frame. Goal: at most 250 ms a page; 4 bands within 1.3 x 1 band.
#include "../../tools/keld_print_page.h"

#include <keld/data_layer.h>
#include <keld/data_role.h>
#include <keld/data_set.h>
#include <keld/devmode_defaults.h>
#include <keld/model_files.h>
#include <keld/qvdevmode.h>
#include <support/machine_root.h>

#include <win32/registry.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <benchmark/benchmark.h>

namespace {

using namespace keld;

constexpr char16_t kModel[] = u"Zozarad CP-3300D";

struct Machine {
  win32::test::MachineRoot root;
  QVDEVMODE devmode{};
  Machine() {
    std::error_code ec;
    auto const driver = install_data_set(root.path(), ec);
    SetDataDirectory(win32::to_utf16(driver.string()));
    GetBinaryFileDataEx(kModel, nullptr, TRUE);
    std::u16string name = kModel, path = u"KELD_UM.DLL", data = u"KELDDATA.DLL", config = u"KELD_UI.DLL";
    DRIVER_INFO_2W info{3, name.data(), nullptr, path.data(), data.data(), config.data()};
    AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    for (DWORD bands : {0u, 3u}) {
      std::u16string printer = bands ? u"four" : u"one", port = win32::to_utf16((root.path() / "out.prn").string());
      PRINTER_INFO_2W p{};
      p.pPrinterName = printer.data();
      p.pDriverName = name.data();
      p.pPortName = port.data();
      HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
      SetPrinterDataW(handle, u"Banding", REG_DWORD, reinterpret_cast<BYTE const*>(&bands), sizeof bands);
      if (!bands) SetDefaultQVDEVMODE(&devmode, printer.c_str(), handle);
      ClosePrinter(handle);
    }
    devmode.dm.dmPaperSize = 9;  // A4
    devmode.dm.dmPrintQuality = -2;  // 600 dpi on this model
    devmode.priv.wResFontSwitch = 1;
  }
};

// One machine for the run, removed at exit with its root.
Machine& machine() {
  static Machine m;
  return m;
}

void PrintTestPage(benchmark::State& state, char16_t const* printer) {
  Machine& m = machine();
  HDC dc = CreateDCW(nullptr, printer, nullptr, &m.devmode.dm);
  if (!dc) {
    state.SkipWithError("CreateDCW failed");
    return;
  }
  state.counters["dpi"] = GetDeviceCaps(dc, LOGPIXELSX);
  DOCINFOW doc{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
  StartDocW(dc, &doc);
  for (auto _ : state) {
    StartPage(dc);
    keld::print::DrawTestPage(dc);
    if (EndPage(dc) <= 0) state.SkipWithError("EndPage failed");
  }
  EndDoc(dc);
  DeleteDC(dc);
}

void BM_TestPageOneBand(benchmark::State& state) { PrintTestPage(state, u"one"); }
void BM_TestPageFourBands(benchmark::State& state) { PrintTestPage(state, u"four"); }

BENCHMARK(BM_TestPageOneBand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TestPageFourBands)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
