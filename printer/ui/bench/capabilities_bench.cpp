// DC_PAPERNAMES on an installed printer with warm caches: the model loaded and its caches
// written once, then the query as a printing application asks it before every print dialog.
#include "keld/ui/capabilities.h"

#include <keld/data_layer.h>
#include <keld/data_role.h>
#include <keld/data_set.h>
#include <keld/model_files.h>
#include <keld/user_paper_store.h>

#include <support/machine_root.h>

#include <win32/text.h>
#include <win32/winspool.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// `entryBytes` is the size of one entry of the capability, so the buffer holds count × entryBytes
// bytes; for DC_PAPERS with 30 papers that is 30 × 2 = 60 bytes.
void Run(benchmark::State& state, WORD capability, std::size_t entryBytes) {
  win32::test::MachineRoot root;
  std::error_code ec;
  auto const driver = keld::install_data_set(root.path(), ec);
  keld::SetDataDirectory(win32::to_utf16(driver.string()));
  keld::SetDataRole(keld::DataRole::Configuration);
  std::u16string model = u"Zozarad CP-3300D", renderer = u"KELD_UM.DLL", data = u"KELDDATA.DLL",
                 config = u"KELD_UI.DLL", name = u"Bench", port = u"LPT1:";
  DRIVER_INFO_2W info{3, model.data(), nullptr, renderer.data(), data.data(), config.data()};
  AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  PRINTER_INFO_2W printerInfo{};
  printerInfo.pPrinterName = name.data();
  printerInfo.pDriverName = model.data();
  printerInfo.pPortName = port.data();
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printerInfo));
  // Loading the model and the user paper stores before the loop warms the caches, so the loop
  // times only the query.
  keld::GetBinaryFileDataEx(model.c_str(), nullptr, FALSE);
  keld::ReloadUDPInfo();
  keld::ReloadUDLInfo();
  // A null output returns just the count, which sizes the buffer the timed calls write into.
  DWORD const count = keld::ui::DeviceCapabilities(printer, name.c_str(), capability, nullptr, nullptr);
  std::vector<BYTE> output(count * entryBytes);
  for (auto _ : state) {
    DWORD const got = keld::ui::DeviceCapabilities(printer, name.c_str(), capability, output.data(), nullptr);
    benchmark::DoNotOptimize(got);
  }
  // The entry count is reported with the timing, so runs on lists of different length can be
  // compared.
  state.counters["entries"] = count;
  ClosePrinter(printer);
  keld::FreeSharedBlock();
}
// Each paper name takes CCHPAPERNAME wide characters, while DC_PAPERS writes one WORD per paper.
void BM_PaperNames(benchmark::State& state) { Run(state, DC_PAPERNAMES, CCHPAPERNAME * sizeof(WCHAR)); }
void BM_Papers(benchmark::State& state) { Run(state, DC_PAPERS, sizeof(WORD)); }
BENCHMARK(BM_PaperNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Papers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
