// KELD_UI as the print system uses it: installed into a fresh machine root by keld_host and
// loaded by the driver's registration, then asked for capabilities and settings.
#include "keld_host.h"

#include <support/machine_root.h>

#include <keld/devmode_convert.h>
#include <keld/qvdevmode.h>

#include <win32/error.h>
#include <win32/module.h>
#include <win32/winspool.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace keld::host {
namespace {

class HostTest : public win32::test::MachineRootTest {
 protected:
  // Installs the model as printer "Office" and then opens it; an install failure stops the test
  // before the open is tried, and each failure carries the host's error text.
  void SetUp() override {
    host_ = std::make_unique<Host>(root().path());
    std::string error;
    ASSERT_TRUE(host_->Install("Zozarad CP-3300D", "Office", error)) << error;
    printer_ = host_->Open("Office", error);
    ASSERT_NE(printer_, nullptr) << error;
  }
  // Releases the printer opened through the host before the host itself.
  void TearDown() override {
    printer_.reset();
    host_.reset();
  }

  // The cache files of the system folder and when they were last written.
  std::map<std::string, std::filesystem::file_time_type> Caches() const {
    std::map<std::string, std::filesystem::file_time_type> caches;
    // Only ".cah" files directly in the system folder count; keying by file name means two maps
    // compare equal only when the same caches exist with the same write times.
    for (auto const& entry : std::filesystem::directory_iterator(root().system32()))
      if (entry.path().extension() == ".cah") caches[entry.path().filename().string()] = entry.last_write_time();
    return caches;
  }

  std::unique_ptr<Host> host_;
  std::unique_ptr<Printer> printer_;
};

// Checks the installed printer data and the 0666 mode of KELD.INI, then takes a cache snapshot
// that must survive queries, settings and a refused install unchanged.
TEST_F(HostTest, InstallSetsThePrinterUpAndBuildsTheCachesOnce) {
  std::map<std::string, std::string> data;
  for (auto const& [key, value] : host_->PrinterData("Office")) data[key] = value;
  EXPECT_EQ(data["PrinterData"], "1");
  EXPECT_EQ(data["FreeMem"], "11408");
  EXPECT_EQ(data["DirectRaster"], "2");
  EXPECT_TRUE(data.count("DefaultFont"));
  struct stat st{};
  ASSERT_EQ(::stat((root().windows() / "KELD.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  auto const caches = Caches();
  ASSERT_FALSE(caches.empty());
  // Queries and settings read the caches; nothing rebuilds them.
  EXPECT_GT(printer_->Words(DC_PAPERS).size(), 0u);
  QVDEVMODE record{};
  std::string error;
  ASSERT_TRUE(printer_->Settings(nullptr, record, error)) << error;
  std::string second;
  // Installing under a name already in use must fail. The cache comparison after it also shows
  // that the refused install rewrote no cache.
  ASSERT_FALSE(host_->Install("Zozarad CP-3300D", "Office", second)) << "the name is taken";
  EXPECT_EQ(Caches(), caches);
}

// The driver default goes to the 0x0320 layout and back with its private part.
TEST_F(HostTest, RecordRoundTripThroughTheOldLayout) {
  QVDEVMODE record{};
  std::string error;
  ASSERT_TRUE(printer_->Settings(nullptr, record, error)) << error;
  EXPECT_EQ(record.dm.dmSize, kDevmodeSize);
  EXPECT_EQ(record.dm.dmDriverExtra, kDriverExtra);
  // A non-default value in the private part, so a private part lost or zeroed by the two
  // conversions shows up.
  record.priv.dwJobPin = 2468;
  auto const* bytes = reinterpret_cast<BYTE const*>(&record);
  std::vector<BYTE> old, back;
  ASSERT_TRUE(printer_->Convert(std::vector<BYTE>(bytes, bytes + sizeof record), kDevmodeSize320, old, error)) << error;
  // The old layout keeps the same private part, so its size is the 0x0320 public size plus
  // kDriverExtra.
  EXPECT_EQ(old.size(), std::size_t(kDevmodeSize320 + kDriverExtra));
  ASSERT_TRUE(printer_->Convert(old, kDevmodeSize, back, error)) << error;
  ASSERT_EQ(back.size(), sizeof(QVDEVMODE));
  QVDEVMODE returned;
  std::memcpy(&returned, back.data(), sizeof returned);
  EXPECT_EQ(returned.priv.dwJobPin, 2468u);
  // The whole private part must come back byte for byte, not only the marked field.
  EXPECT_EQ(std::memcmp(&returned.priv, &record.priv, sizeof record.priv), 0);
}

// A stored default of older data is ignored; one of the current data is used.
TEST_F(HostTest, PrinterDefaultOfOlderDataIsIgnored) {
  QVDEVMODE record{};
  std::string error;
  ASSERT_TRUE(printer_->Settings(nullptr, record, error)) << error;
  for (bool current : {false, true}) {
    SCOPED_TRACE(current);
    QVDEVMODE stored = record;
    stored.dm.dmCopies = 5;
    // Lowering wCommonVer by one marks the stored record as older data. Its five copies must then
    // give way to the driver default; with the current version they are kept.
    if (!current) stored.priv.wCommonVer = SHORT(stored.priv.wCommonVer - 1);
    PRINTER_INFO_2W info{};
    info.pDevMode = &stored.dm;
    ASSERT_TRUE(SetPrinterW(printer_->handle(), 2, reinterpret_cast<LPBYTE>(&info), 0));
    QVDEVMODE merged{};
    ASSERT_TRUE(printer_->Settings(nullptr, merged, error)) << error;
    EXPECT_EQ(merged.dm.dmCopies, current ? 5 : record.dm.dmCopies);
  }
}

// The header is zero-initialised apart from the fields set here, so no mode is requested. The call
// must return the record size and leave the 0xCC-filled output untouched.
TEST_F(HostTest, WithoutModeOnlyTheSizeIsAnswered) {
  auto sheets = reinterpret_cast<PFN_DrvDocumentPropertySheets>(GetProcAddress(printer_->module(), "DrvDocumentPropertySheets"));
  ASSERT_NE(sheets, nullptr);
  std::vector<BYTE> out(kQVDevmodeSize, 0xCC);
  std::u16string name = u"Office";
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_->handle();
  header.pszPrinterName = name.data();
  header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  header.cbOut = DWORD(out.size());
  EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), kQVDevmodeSize);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](BYTE b) { return b == 0xCC; }));
}

}  // namespace
}  // namespace keld::host
