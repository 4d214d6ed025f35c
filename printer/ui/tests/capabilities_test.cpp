// Capability queries against printers of the data set: scalar answers per model and installed
// options (expected values from the model data files), and the list answers' contract (count
// without output, exactly that many entries with one, lists that agree with each other).
#include "keld/ui/capabilities.h"

#include "support/printer_fixture.h"

#include <win32/error.h>
#include <win32/text.h>
#include <win32/winddiui.h>
#include <win32/wingdi.h>
#include <win32/winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <map>
#include <cstring>
#include <set>
#include <vector>

namespace keld::ui::test {
namespace {

inline constexpr DWORD kNo = 0xFFFFFFFFu;
constexpr DWORD Extent(int width, int length) { return DWORD(length) << 16 | DWORD(width); }

inline constexpr WORD kFinisher = 0x01, kDuplex = 0x08;

struct ScalarCase {
  char16_t const* model;
  WORD options;
  WORD sources;
  WORD capability;
  DWORD answer;
};

// CP3300D: wPPM 33, ResidentFont no, UDFreeSize 762 x 1270 to 2159 x 3556, UDLandDirect 0.
// CP2100: wPPM 21 (custom file), ResidentFont yes. UDLandDirect 0 turns landscape by 90.
ScalarCase const kScalars[] = {
    {kModel3300, 0, 0, DC_SIZE, 220},
    {kModel3300, 0, 0, DC_EXTRA, 1552},
    {kModel3300, 0, 0, DC_VERSION, 0x0401},
    {kModel3300, 0, 0, DC_DRIVER, 0x0400},
    {kModel3300, 0, 0, DC_DUPLEX, 0},
    {kModel3300, kDuplex, 0, DC_DUPLEX, 1},
    {kModel3300, 0, 0, DC_STAPLE, 0},
    {kModel3300, kFinisher, 0, DC_STAPLE, 1},
    {kModel3300, 0, 0, DC_TRUETYPE, 1},
    {kModel2100, 0, 0, DC_TRUETYPE, 15},
    {kModel3300, 0, 0, DC_PRINTRATE, 33},
    {kModel3300, 0, 0, DC_PRINTRATEPPM, 33},
    {kModel2100, 0, 0, DC_PRINTRATE, 21},
    {kModel3300, 0, 0, DC_PRINTRATEUNIT, 1},
    {kModel3300, 0, 0, DC_COLORDEVICE, 1},
    {kModel3300, 0, 0, DC_MINEXTENT, Extent(762, 1270)},
    {kModel3300, 0, 0, DC_MAXEXTENT, Extent(2159, 3556)},
    {kModel3300, 0, 0, DC_ORIENTATION, 90},
    {kModel3300, 0, 0, DC_COPIES, 999},
    {kModel3300, 0, 0, DC_EMF_COMPLIANT, 1},
    {kModel3300, 0, 0, DC_COLLATE, 1},
    {kModel3300, 0, 0, DC_NUP, 0},
    {kModel3300, 0, 0, DC_FILEDEPENDENCIES, 0},
    {kModel3300, 0, 0, DC_ENUMRESOLUTIONS, kNo},
    {kModel3300, 0, 0, 99, kNo},
    // Papers: 17 of the model's list, the user paper and the user long paper of the
    // regional file; with the finisher only the 11 papers that may go to bin 0, 17 or 18.
    {kModel3300, 0, 0, DC_PAPERS, 19},
    {kModel3300, kFinisher, 0, DC_PAPERS, 13},
    // Bins: automatic, tray 1, optional trays 259-262 as installed, manual, multi-purpose,
    // then the eight paper types.
    {kModel3300, 0, 0, DC_BINS, 4 + 8},
    {kModel3300, 0, 2, DC_BINS, 6 + 8},
    {kModel3300, 0, 4, DC_BINS, 7 + 8},
    {kModel2100, 0, 1, DC_BINS, 5 + 8},
};

class CapabilitiesTest : public PrinterTest {};

TEST_F(CapabilitiesTest, ScalarAnswersFollowModelAndOptions) {
  // One printer per model; each case installs its options on it.
  std::map<std::u16string, HANDLE> printers;
  for (char16_t const* model : {kModel3300, kModel2100}) printers[model] = AddPrinter(model, model);
  LoadStores(kModel3300);
  LoadStores(kModel2100);
  int number = 0;
  for (auto const& c : kScalars) {
    SCOPED_TRACE(testing::Message() << "case " << number++ << ", capability " << c.capability);
    HANDLE printer = printers[c.model];
    SetDeviceOptions(printer, c.options, c.sources);
    EXPECT_EQ(DeviceCapabilities(printer, c.model, c.capability, nullptr, nullptr), c.answer);
  }
}

// The custom-size limits follow the finisher installed on the printer: an A3 model with a
// finisher takes its finisher limits. Queries alternate so an answer never rests on the
// options of the query before.
TEST_F(CapabilitiesTest, ExtentsFollowTheInstalledFinisher) {
  HANDLE printer = AddPrinter(u"P", kModel4500);
  LoadStores(kModel4500);
  // CP4500A3: UDFreeSize 762 x 1270 to 3280 x 12000 (custom file), UDFinisherSize 1000 x 1480
  // to 2970 x 4572.
  struct Case {
    WORD options;
    DWORD min, max;
  } const cases[] = {
      {kFinisher, Extent(1000, 1480), Extent(2970, 4572)},
      {0, Extent(762, 1270), Extent(3280, 12000)},
      {kFinisher, Extent(1000, 1480), Extent(2970, 4572)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.options);
    SetDeviceOptions(printer, c.options, 0);
    EXPECT_EQ(DeviceCapabilities(printer, u"P", DC_MINEXTENT, nullptr, nullptr), c.min);
    EXPECT_EQ(DeviceCapabilities(printer, u"P", DC_MAXEXTENT, nullptr, nullptr), c.max);
  }
}

// The answers that depend on the system's version: no EMF spooling before major version 4,
// no collation on Windows NT 4.
TEST_F(CapabilitiesTest, VersionDependentAnswers) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  struct Case {
    char const* version;  // W32_OS_VERSION, empty: the layer's own
    DWORD emf, collate;
  } const cases[] = {
      {"", 1, 1},
      {"4.0.1381 Service Pack 6", 1, kNo},
      {"3.51.1057", kNo, 1},
      {"5.1.2600", 1, 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.version);
    setenv("W32_OS_VERSION", c.version, 1);
    EXPECT_EQ(DeviceCapabilities(printer, u"P", DC_EMF_COMPLIANT, nullptr, nullptr), c.emf);
    EXPECT_EQ(DeviceCapabilities(printer, u"P", DC_COLLATE, nullptr, nullptr), c.collate);
  }
  unsetenv("W32_OS_VERSION");
}

TEST_F(CapabilitiesTest, BinsListSourcesAsInstalledThenPaperTypes) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  SetDeviceOptions(printer, 0, 2);
  LoadStores(kModel3300);
  std::vector<WORD> bins(DeviceCapabilities(printer, u"P", DC_BINS, nullptr, nullptr));
  ASSERT_EQ(DeviceCapabilities(printer, u"P", DC_BINS, bins.data(), nullptr), bins.size());
  EXPECT_EQ(bins, (std::vector<WORD>{7, 1, 259, 260, 4, 257, 512, 513, 514, 515, 516, 517, 518, 519}));
}

// Every list index: the count without output, then a buffer of exactly that many entries
// pre-filled with 0xCC and followed by a canary: every entry written, nothing beyond.
TEST_F(CapabilitiesTest, ListsWriteExactlyTheCountedEntries) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  SetDeviceOptions(printer, kFinisher | kDuplex, 2);
  LoadStores(kModel3300);
  struct List {
    WORD capability;
    std::size_t entryBytes;
  };
  for (auto const& list : {List{DC_PAPERS, 2}, List{DC_PAPERSIZE, 8}, List{DC_PAPERNAMES, 128}, List{DC_BINS, 2},
                           List{DC_BINNAMES, 48}}) {
    SCOPED_TRACE(list.capability);
    DWORD const count = DeviceCapabilities(printer, u"P", list.capability, nullptr, nullptr);
    ASSERT_GT(count, 0u);
    ASSERT_NE(count, kNo);
    std::vector<BYTE> buffer(count * list.entryBytes + 16, 0xCC);
    EXPECT_EQ(DeviceCapabilities(printer, u"P", list.capability, buffer.data(), nullptr), count);
    EXPECT_TRUE(std::all_of(buffer.end() - 16, buffer.end(), [](BYTE b) { return b == 0xCC; })) << "canary";
    for (DWORD i = 0; i < count; ++i) {
      BYTE const* entry = buffer.data() + i * list.entryBytes;
      EXPECT_FALSE(std::all_of(entry, entry + list.entryBytes, [](BYTE b) { return b == 0xCC; })) << "entry " << i;
    }
  }
}

TEST_F(CapabilitiesTest, PapersSizesAndNamesAgree) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  LoadStores(kModel3300);
  DWORD const count = DeviceCapabilities(printer, u"P", DC_PAPERS, nullptr, nullptr);
  ASSERT_EQ(DeviceCapabilities(printer, u"P", DC_PAPERSIZE, nullptr, nullptr), count);
  ASSERT_EQ(DeviceCapabilities(printer, u"P", DC_PAPERNAMES, nullptr, nullptr), count);
  std::vector<WORD> ids(count);
  std::vector<POINT> sizes(count);
  std::vector<std::array<WCHAR, 64>> names(count);
  DeviceCapabilities(printer, u"P", DC_PAPERS, ids.data(), nullptr);
  DeviceCapabilities(printer, u"P", DC_PAPERSIZE, sizes.data(), nullptr);
  DeviceCapabilities(printer, u"P", DC_PAPERNAMES, names.data(), nullptr);
  auto at = [&](WORD id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  // A4 from the common table (0.1 mm), the user paper and the user long paper from the
  // regional file.
  struct Expected {
    WORD id;
    LONG width, length;
    char const* name;
  };
  for (auto const& e : {Expected{9, 2100, 2970, "A4"}, Expected{277, 1270, 2032, "Index Card"},
                        Expected{537, 2100, 9000, "Banner"}}) {
    SCOPED_TRACE(e.id);
    auto const i = at(e.id);
    ASSERT_LT(std::size_t(i), ids.size());
    EXPECT_EQ(sizes[i].x, e.width);
    EXPECT_EQ(sizes[i].y, e.length);
    EXPECT_EQ(win32::to_utf8(names[i].data()).rfind(e.name, 0), 0u) << win32::to_utf8(names[i].data());
  }
  EXPECT_EQ(at(264), std::ptrdiff_t(ids.size()));
}

// The custom envelope (264) in the model's list is left out of count and entries alike.
TEST_F(CapabilitiesTest, CustomEnvelopeIsNeverListed) {
  for (char16_t const* key : {u"PaperSize", u"PaperSize_inch", u"PaperSize_mm"})
    set_key("CP3300D.INI", u"PRINTERINFO", key, u"3, 32, 0, 19");
  HANDLE printer = AddPrinter(u"P", kModel3300);
  SetDeviceOptions(printer, 0, 0);
  LoadStores(kModel3300);
  DWORD const count = DeviceCapabilities(printer, u"P", DC_PAPERS, nullptr, nullptr);
  EXPECT_EQ(count, 3u + 2u);
  std::vector<WORD> ids(count);
  ASSERT_EQ(DeviceCapabilities(printer, u"P", DC_PAPERS, ids.data(), nullptr), count);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 264), 0);
}

// Queries from several threads at once (the spooler's and the application's) all see whole
// lists: the data layer's tables are only touched under the module lock.
TEST_F(CapabilitiesTest, ConcurrentQueriesAgree) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  SetDeviceOptions(printer, 0, 2);
  LoadStores(kModel3300);
  std::vector<WORD> expected(DeviceCapabilities(printer, u"P", DC_PAPERS, nullptr, nullptr));
  DeviceCapabilities(printer, u"P", DC_PAPERS, expected.data(), nullptr);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        WORD const capability = (t + i) % 2 ? DC_PAPERS : DC_BINNAMES;
        std::vector<BYTE> out(64 * 128);
        DWORD const count = DeviceCapabilities(printer, u"P", capability, out.data(), nullptr);
        if (capability == DC_PAPERS &&
            (count != expected.size() || std::memcmp(out.data(), expected.data(), count * sizeof(WORD)) != 0))
          ++mismatches;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

TEST_F(CapabilitiesTest, UnknownPrinterWritesNothing) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  ASSERT_TRUE(DeletePrinter(printer));
  std::vector<BYTE> buffer(64, 0xCC);
  SetLastError(0);
  EXPECT_EQ(DeviceCapabilities(printer, u"P", DC_PAPERS, buffer.data(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](BYTE b) { return b == 0xCC; }));
}

}  // namespace
}  // namespace keld::ui::test
