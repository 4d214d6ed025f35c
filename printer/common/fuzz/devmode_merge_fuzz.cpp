// Fuzzes MergeEnvironment: the input bytes (after a control byte) are the record an
// application hands in, merged over the default record of one of the data set's models. The
// merge must not read or write outside the bytes it is given, and the merged record must hold
// every record invariant (tests/support/devmode_invariants.h); a violation aborts with the
// list of broken rules.
//
// Control byte: bits 0-1 choose the model; bit 7 stamps this driver's header and the model's
// name into the input, so the private part is taken over (and repaired) as often as it is
// refused; bit 6 runs the merge as the rendering module does.
//
// The data set's text files are copied from the source tree into a temporary machine root
// once per process, with a user paper and a user long paper in "KELD.INI".
#include "keld/data_layer.h"
#include "keld/data_role.h"
#include "keld/devmode_defaults.h"
#include "keld/devmode_merge.h"
#include "keld/model_files.h"
#include "keld/qvdevmode.h"
#include "keld/user_paper_store.h"

#include <win32/profile.h>
#include <win32/text.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The fuzz targets link the data layer only, so the checker's source is compiled in here.
#include "../tests/support/devmode_invariants.cpp"

namespace {

namespace fs = std::filesystem;

constexpr char16_t const* kModels[] = {u"Zozarad CP-2100", u"Zozarad CP-3300D", u"Zozarad CP-4500A3",
                                       u"Zozarad CP-2600M"};

struct Setup {
  keld::QVDEVMODE defaults[std::size(kModels)];
};

Setup const& Prepare() {
  static const Setup setup = [] {
    const fs::path root = fs::temp_directory_path() / ("keld_fuzz_devmode_merge_" + std::to_string(::getpid()));
    const fs::path driver = root / "spool" / "drivers" / "w32x86" / "3";
    fs::create_directories(driver);
    fs::create_directories(root / "Windows" / "System32");
    ::setenv("W32_MACHINE_ROOT", root.c_str(), 1);
    const fs::path files = fs::path(__FILE__).parent_path() / ".." / ".." / "data" / "files";
    for (auto const& file : fs::directory_iterator(files))
      fs::copy_file(file.path(), driver / file.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(root / "Windows" / "KELD.INI")
        << "[UserDefPaper]\r\nnumDefine=1\r\nPaperEntry=277,\r\nPaper277=Card,1270,2032,0,1\r\n"
        << "[UserDefLong]\r\nnumDefine=1\r\nPaperEntry=537,\r\n"
        << "Paper537=Banner,2100,9000,0,0,1,2,0,100,200,30,0,0,0\r\n";
    win32::profile_flush_cache();
    keld::SetDataDirectory(win32::to_utf16(driver.string()));
    keld::ReloadUDPInfo();
    keld::ReloadUDLInfo();
    Setup s{};
    for (std::size_t i = 0; i < std::size(kModels); ++i) {
      keld::GetBinaryFileDataEx(kModels[i], nullptr, TRUE);
      keld::AllDefaultQVDEVMODE(&s.defaults[i], keld::GetPrinterInfo(kModels[i]), u"Fuzz printer", kModels[i]);
    }
    return s;
  }();
  return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup const& setup = Prepare();
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const int model = control & 3;  // one of the four models
  keld::QVDEVMODE const& defaults = setup.defaults[model];

  // The input lives in an allocation of exactly its size, so any read beyond it is caught.
  std::vector<std::uint8_t> input(data + 1, data + size);
  if ((control & 0x80) && input.size() >= keld::kDevmodeSize + offsetof(keld::QVPRIVATE, szModelName) + 64) {
    std::memcpy(input.data() + offsetof(keld::DEVMODEW, dmSpecVersion), &defaults.dm.dmSpecVersion, 8);
    std::memcpy(input.data() + keld::kDevmodeSize + offsetof(keld::QVPRIVATE, szModelName), defaults.priv.szModelName,
                sizeof defaults.priv.szModelName);
  }
  const bool rendering = (control & 0x40) != 0;
  if (rendering) keld::SetDataRole(keld::DataRole::Rendering);

  keld::QVDEVMODE out = defaults;
  const int result = keld::MergeEnvironment(&out, input.empty() ? nullptr : input.data(), input.size());
  const auto violations = keld::test::DevmodeViolations(out, keld::GetPrinterInfo(kModels[model]));
  if (rendering) keld::SetDataRole(keld::DataRole::Configuration);

  if (result != 1 || !violations.empty()) {
    std::fprintf(stderr, "merge result %d, broken rules:\n%s", result,
                 keld::test::DescribeViolations(violations).c_str());
    std::abort();
  }
  return 0;
}
