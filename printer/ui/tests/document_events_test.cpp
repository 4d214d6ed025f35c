// Document events through the GDI engine: printers of the data set whose rendering module is
// the engine's recording driver and whose configuration module is KELD_UI, so every escape
// KELD_UI sends on a device context shows up, with its bytes, in the recording driver's log.
#include <support/data_layer_fixture.h>

#include <keld/devmode_defaults.h>
#include <keld/escapes.h>
#include <keld/qvdevmode.h>

#include <win32/profile.h>
#include <win32/registry.h>
#include <win32/sysinfo.h>
#include <win32/text.h>
#include <win32/userui.h>
#include <win32/wingdi.h>
#include <win32/winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace keld::test {
namespace {

struct Escape {
  int number = 0;
  int inSize = 0;
  std::string data;  // the input bytes
};

class DocumentEventsTest : public DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    log_ = root().path() / "recdrv.log";
    setenv("W32_RECDRV_LOG", log_.c_str(), 1);
    std::filesystem::copy_file(KELD_RECDRV_FILE, driver() / "libRECDRV.so",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(std::filesystem::exists(driver() / "libKELD_UI.so"));
  }
  void TearDown() override {
    unsetenv("W32_RECDRV_LOG");
    DataLayerTest::TearDown();
  }

  // A printer of the model, rendered by the recording driver, configured by KELD_UI.
  void AddPrinter(std::u16string name, std::u16string model) {
    std::u16string renderer = u"RECDRV.DLL", data = u"KELDDATA.DLL", config = u"KELD_UI.DLL";
    DRIVER_INFO_2W driver{3, model.data(), nullptr, renderer.data(), data.data(), config.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    std::u16string port = win32::to_utf16((root().path() / (win32::to_utf8(name) + ".out")).string());
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = model.data();
    info.pPortName = port.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
  }

  QVDEVMODE Record(char16_t const* printer) {
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer, &handle, nullptr));
    QVDEVMODE record{};
    EXPECT_TRUE(SetDefaultQVDEVMODE(&record, printer, handle));
    ClosePrinter(handle);
    return record;
  }

  // The escapes the recording driver got since the last call.
  std::vector<Escape> Escapes() {
    std::vector<Escape> escapes;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("DrvEscape ", 0) != 0) continue;
      Escape e;
      std::sscanf(line.c_str(), "DrvEscape %d in=%d", &e.number, &e.inSize);
      if (auto at = line.find(" data="); at != std::string::npos)
        for (std::size_t i = at + 6; i + 1 < line.size(); i += 2) e.data += char(std::stoi(line.substr(i, 2), nullptr, 16));
      escapes.push_back(e);
    }
    in.close();
    std::filesystem::remove(log_);
    return escapes;
  }
  static std::vector<int> Numbers(std::vector<Escape> const& escapes) {
    std::vector<int> numbers;
    for (auto const& e : escapes) numbers.push_back(e.number);
    return numbers;
  }
  static Escape Find(std::vector<Escape> const& escapes, int number) {
    for (auto const& e : escapes)
      if (e.number == number) return e;
    return {};
  }

 private:
  std::filesystem::path log_;
};

DOCINFOW Doc(char16_t const* name) {
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = name;
  return doc;
}

// The job information goes out once, on the first page, in its fixed order and with its
// filtered texts; the inch flag at the start of the document.
TEST_F(DocumentEventsTest, FixtureJobSendsJobInformationInOrder) {
  AddPrinter(u"P", kModel3300);
  QVDEVMODE record = Record(u"P");
  win32::copy_truncated(u"Held \"job\"\tname is long", record.priv.szJobName, 40);
  HDC dc = CreateDCW(nullptr, u"P", nullptr, &record.dm);
  ASSERT_NE(dc, nullptr);
  Escapes();
  DOCINFOW doc = Doc(u"Fixture \"report\"");
  ASSERT_GT(StartDocW(dc, &doc), 0);
  auto const start = Escapes();
  ASSERT_EQ(Numbers(start), std::vector<int>{kEscInchUnits});
  EXPECT_EQ(start[0].inSize, 0);

  ASSERT_GT(StartPage(dc), 0);
  auto const page = Escapes();
  EXPECT_EQ(Numbers(page), (std::vector<int>{kEscOsVersion, kEscGetJobId, kEscAccountJobName, kEscJobUserName,
                                             kEscAccountSwitch, kEscAccountId, kEscAccountUser, kEscComputerName,
                                             kEscLogUserName, kEscReceptionTime, kEscPortName, kEscDocumentName,
                                             kEscJobName}));
  EXPECT_EQ(Find(page, kEscOsVersion).data.size(), 148u);
  EXPECT_EQ(Find(page, kEscAccountJobName).data, "Fixture  report ");
  EXPECT_EQ(Find(page, kEscDocumentName).data, "Fixture  report ");
  EXPECT_EQ(Find(page, kEscJobName).data, "Held  job  name ");
  EXPECT_EQ(Find(page, kEscReceptionTime).data.size(), 19u);
  EXPECT_EQ(Find(page, kEscAccountSwitch).inSize, 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(Escapes().empty()) << "the job information goes out on the first page only";
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// The inch flag at the start of a document is the unit of the job's user paper, also for a
// user paper outside the custom-size limits in force; 0 for other papers.
TEST_F(DocumentEventsTest, InchFlagFollowsTheUserPaperUnit) {
  struct Case {
    char16_t const* line;  // Paper277 of the regional file, empty: as shipped
    SHORT paper;
    int flag;
  } const cases[] = {
      {u"", 9, 0},
      {u"", 277, 1},
      {u"Index Card,1270,2032,0,0", 277, 0},
      {u"Narrow Card,700,2032,0,1", 277, 1},
  };
  int number = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << win32::to_utf8(c.line));
    std::u16string const name = u"P" + win32::to_utf16(std::to_string(number++));
    AddPrinter(name, kModel3300);
    if (*c.line) WritePrivateProfileStringW(u"UserDefPaper", u"Paper277", c.line, u"KELD.INI");
    QVDEVMODE record = Record(name.c_str());
    record.dm.dmPaperSize = c.paper;
    record.dm.dmFields |= DM_PAPERSIZE;
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, &record.dm);
    ASSERT_NE(dc, nullptr);
    Escapes();
    DOCINFOW doc = Doc(u"Card");
    ASSERT_GT(StartDocW(dc, &doc), 0);
    auto const start = Escapes();
    ASSERT_EQ(Numbers(start), std::vector<int>{kEscInchUnits});
    EXPECT_EQ(start[0].inSize, c.flag);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
  }
}

// The colour adjustment files of the system folder go out after the job's log strings, and
// only when both exist.
TEST_F(DocumentEventsTest, ColourAdjustmentFilesGoOutWhenBothExist) {
  AddPrinter(u"P", kModel3300);
  QVDEVMODE record = Record(u"P");
  record.priv.wUserColorAdjust = 1;
  record.priv.wColorPrint = 1;
  std::filesystem::create_directories(root().system32());
  std::ofstream(root().system32() / "CAUCPNT.DAT", std::ios::binary) << std::string("tone\0", 5);
  for (bool both : {false, true}) {
    SCOPED_TRACE(both);
    if (both) std::ofstream(root().system32() / "CAUCPNV.DAT", std::ios::binary) << "vivid";
    HDC dc = CreateDCW(nullptr, u"P", nullptr, &record.dm);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc = Doc(u"Colours");
    ASSERT_GT(StartDocW(dc, &doc), 0);
    Escapes();
    ASSERT_GT(StartPage(dc), 0);
    auto const page = Escapes();
    auto const numbers = Numbers(page);
    auto const at = std::find(numbers.begin(), numbers.end(), kEscColorAdjust1);
    if (!both) {
      EXPECT_EQ(at, numbers.end());
    } else {
      ASSERT_NE(at, numbers.end());
      EXPECT_EQ(at[-1], kEscDocumentName);
      EXPECT_EQ(at[1], kEscColorAdjust2);
      EXPECT_EQ(Find(page, kEscColorAdjust1).data, std::string("tone\0", 5));
      EXPECT_EQ(Find(page, kEscColorAdjust2).data, "vivid");
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
  }
}

// The substitution table follows the first page after a context was created or reset.
TEST_F(DocumentEventsTest, FontTableOnlyAfterCreateOrReset) {
  AddPrinter(u"P", kModel2100);
  QVDEVMODE record = Record(u"P");
  record.priv.wFontSubst = 1;
  HDC dc = CreateDCW(nullptr, u"P", nullptr, &record.dm);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc = Doc(u"Fonts");
  auto tables = [&] {
    auto const escapes = Escapes();
    return std::count_if(escapes.begin(), escapes.end(), [](Escape const& e) { return e.number == kEscFontSubstitution; });
  };
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_EQ(tables(), 1);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(tables(), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(tables(), 0) << "a second document on the same context";
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_EQ(ResetDCW(dc, &record.dm), dc);
  ASSERT_GT(StartPage(dc), 0);
  auto const escapes = Escapes();
  auto const table = std::find_if(escapes.begin(), escapes.end(), [](Escape const& e) { return e.number == kEscFontSubstitution; });
  ASSERT_NE(table, escapes.end()) << "after a reset";
  EXPECT_GT(table->data.size(), 0u);
  EXPECT_EQ(table->data.size() % sizeof(FontSubstRecord), 0u);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// Two contexts printing at once each keep their own record and switches.
TEST_F(DocumentEventsTest, TwoInterleavedContextsKeepTheirState) {
  AddPrinter(u"A", kModel3300);
  AddPrinter(u"B", kModel3300);
  QVDEVMODE a = Record(u"A"), b = Record(u"B");
  win32::copy_truncated(u"ALPHA", a.priv.szJobName, 40);
  win32::copy_truncated(u"BETA", b.priv.szJobName, 40);
  HDC dcA = CreateDCW(nullptr, u"A", nullptr, &a.dm);
  HDC dcB = CreateDCW(nullptr, u"B", nullptr, &b.dm);
  ASSERT_TRUE(dcA && dcB);
  DOCINFOW docA = Doc(u"Doc A"), docB = Doc(u"Doc B");
  ASSERT_GT(StartDocW(dcA, &docA), 0);
  ASSERT_GT(StartDocW(dcB, &docB), 0);
  Escapes();
  ASSERT_GT(StartPage(dcB), 0);
  auto const first = Escapes();
  EXPECT_EQ(Find(first, kEscJobName).data, "BETA");
  EXPECT_EQ(Find(first, kEscDocumentName).data, "Doc B");
  ASSERT_GT(StartPage(dcA), 0);
  auto const second = Escapes();
  EXPECT_EQ(Find(second, kEscJobName).data, "ALPHA");
  EXPECT_EQ(Find(second, kEscDocumentName).data, "Doc A");
  ASSERT_GT(EndPage(dcB), 0);
  ASSERT_GT(EndDoc(dcB), 0);
  EXPECT_TRUE(DeleteDC(dcB));
  ASSERT_GT(EndPage(dcA), 0);
  ASSERT_GT(StartPage(dcA), 0);
  EXPECT_TRUE(Escapes().empty()) << "A's document goes on after B's context is gone";
  ASSERT_GT(EndPage(dcA), 0);
  ASSERT_GT(EndDoc(dcA), 0);
  EXPECT_TRUE(DeleteDC(dcA));
}

// Without a user interface no output file can be chosen: the document ends at its first page.
// The environment check's message is logged, not shown.
TEST_F(DocumentEventsTest, PrintToFileWithoutAFileAbortsAndEnvironmentMessageIsLogged) {
  AddPrinter(u"P", kModel3300);
  // The environment check is a device option of the printer.
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"P", &printer, nullptr));
  DWORD const on = 1;
  SetPrinterDataW(printer, u"EnvWarningDisplay", REG_DWORD, reinterpret_cast<BYTE const*>(&on), 4);
  ClosePrinter(printer);
  QVDEVMODE record = Record(u"P");
  record.priv.wPrintToFile = 1;
  record.priv.wEnvWarningDlg = 1;
  record.priv.wDocContents = 0;
  // Limits in MB above what the machine has free (a machine with more memory cannot run this).
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  if (((memory.ullAvailPhys + memory.ullAvailPageFile) >> 20) >= 32767) GTEST_SKIP() << "too much free memory";
  record.priv.wFreeHdd_General32 = 32767;
  record.priv.wFreeMem_General32 = 32767;
  HDC dc = CreateDCW(nullptr, u"P", nullptr, &record.dm);
  ASSERT_NE(dc, nullptr);
  win32::take_message_log();
  DOCINFOW doc = Doc(u"To file");
  ASSERT_GT(StartDocW(dc, &doc), 0);
  EXPECT_EQ(win32::take_message_log().size(), 1u);
  EXPECT_LE(StartPage(dc), 0);
  auto const escapes = Escapes();
  EXPECT_EQ(Find(escapes, kEscOutputFile).number, 0);
  EXPECT_LE(EndDoc(dc), 0) << "the document was aborted";
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
}  // namespace keld::test
