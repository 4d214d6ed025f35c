// Document properties, record conversion, job attributes, the sheet requests and the printer
// set-up, against printers of the data set.
#include "keld/ui/document_events.h"
#include "keld/ui/job_record.h"
#include "keld/ui/printer_setup.h"
#include "keld/ui/properties.h"

#include "support/printer_fixture.h"

#include <keld/devmode_convert.h>

#include <win32/error.h>
#include <win32/registry.h>
#include <win32/winspool.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <thread>
#include <cstring>
#include <vector>

namespace keld::ui::test {
namespace {

class PropertiesTest : public PrinterTest {
 protected:
  // Builds the header that SimpleDocumentProperties takes. cbOut is the output capacity on the way
  // in, and the tests see the call write the needed size back into it. The header only points at
  // name_, so name_ must outlive every header.
  DOCUMENTPROPERTYHEADER Header(HANDLE printer, DEVMODEW* in, void* out, DWORD outBytes, DWORD mode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name_.data();
    header.pdmIn = in;
    header.pdmOut = static_cast<DEVMODEW*>(out);
    header.cbOut = outBytes;
    header.fMode = mode;
    return header;
  }
  std::u16string name_ = u"P";
};

// Output buffers start filled with 0xCC, so this is true only while the call under test has
// written no byte.
bool AllCC(std::vector<BYTE> const& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0xCC; });
}

// Without DM_COPY nothing is written, even into a large enough buffer, and the return is the full
// record size. The second call shows that DM_COPY with no output buffer also just reports that
// size.
TEST_F(PropertiesTest, WithoutModeOrOutputOnlyTheSizeIsReported) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  std::vector<BYTE> out(kQVDevmodeSize, 0xCC);
  auto header = Header(printer, nullptr, out.data(), DWORD(out.size()), 0);
  EXPECT_EQ(SimpleDocumentProperties(&header), kQVDevmodeSize);
  EXPECT_EQ(header.cbOut, DWORD(kQVDevmodeSize));
  EXPECT_TRUE(AllCC(out));
  header = Header(printer, nullptr, nullptr, 0, DM_COPY);
  EXPECT_EQ(SimpleDocumentProperties(&header), kQVDevmodeSize);
}

// The output holds cbOut bytes: a record is copied only when it fits there.
TEST_F(PropertiesTest, OutputTooSmallIsRefusedAndLeftAlone) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  std::vector<BYTE> out(kQVDevmodeSize + 8, 0xCC);
  // The buffer is 8 bytes larger than the record, but cbOut claims one byte less than the record,
  // so any write that ignores cbOut would show up in the 0xCC fill.
  auto header = Header(printer, nullptr, out.data(), kQVDevmodeSize - 1, DM_COPY);
  SetLastError(0);
  EXPECT_EQ(SimpleDocumentProperties(&header), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // On refusal the call still returns -1 with ERROR_INSUFFICIENT_BUFFER and puts the required size
  // into cbOut, so a caller can retry with that size.
  EXPECT_EQ(header.cbOut, DWORD(kQVDevmodeSize));
  EXPECT_TRUE(AllCC(out));

  header = Header(printer, nullptr, out.data(), kQVDevmodeSize, DM_COPY);
  EXPECT_EQ(SimpleDocumentProperties(&header), 1);
  QVDEVMODE copied;
  std::memcpy(&copied, out.data(), sizeof copied);
  EXPECT_EQ(copied.dm.dmSize, kDevmodeSize);
  EXPECT_EQ(copied.dm.dmDriverExtra, kDriverExtra);
  // With an exact fit, the 8 bytes past cbOut must still hold the fill.
  EXPECT_TRUE(std::all_of(out.end() - 8, out.end(), [](BYTE b) { return b == 0xCC; }));
}

// The caller's record is merged with DM_IN_BUFFER, and an older (188-byte) caller gets its
// own layout back.
TEST_F(PropertiesTest, CallerRecordIsMergedAndHandedBackInItsLayout) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  QVDEVMODE base{};
  ASSERT_TRUE(BuildDefaultRecord(printer, u"P", &base));
  base.dm.dmCopies = 7;
  base.dm.dmFields |= DM_COPIES;
  base.priv.dwJobPin = 4321;
  // The same record in the 0x0320 layout: 188 public bytes, then the private part.
  std::vector<BYTE> old(kDevmodeSize320 + kDriverExtra);
  LONG needed = LONG(old.size());
  DriverVersions const versions{kDevmodeSize, kDriverExtra, kDriverVersion};
  // CDM_CONVERT351 writes the older layout. needed carries the buffer size in, and versions
  // describes this driver's current record.
  ASSERT_EQ(CommonDrvConvertDevmode(u"P", &base, sizeof base, old.data(), &needed, CDM_CONVERT351, &versions), 1);

  std::vector<BYTE> out(kQVDevmodeSize, 0xCC);
  // DM_IN_BUFFER merges the caller's old-layout record into the printer's record, and DM_COPY
  // writes the result out.
  auto header = Header(printer, reinterpret_cast<DEVMODEW*>(old.data()), out.data(), DWORD(out.size()),
                       DM_IN_BUFFER | DM_COPY);
  ASSERT_EQ(SimpleDocumentProperties(&header), 1);
  auto const* dm = reinterpret_cast<DEVMODEW const*>(out.data());
  // The output keeps the caller's 188-byte public size rather than the driver's, while the copies
  // (7) from the merged record and the private part follow it.
  EXPECT_EQ(dm->dmSize, kDevmodeSize320);
  EXPECT_EQ(dm->dmCopies, 7);
  EXPECT_EQ(dm->dmDriverExtra, kDriverExtra);
}

// 1772 -> 188 -> 1772 through the conversion entry point keeps the private part.
TEST_F(PropertiesTest, ConversionRoundTripKeepsThePrivatePart) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  QVDEVMODE base{};
  ASSERT_TRUE(BuildDefaultRecord(printer, u"P", &base));
  base.priv.dwJobPin = 4321;
  std::vector<BYTE> old(kDevmodeSize320 + kDriverExtra);
  LONG size = LONG(old.size());
  // 1772 to 188 bytes. size goes in as the buffer size and comes back as the written size, here
  // the whole old record.
  ASSERT_TRUE(ConvertDevMode(u"P", &base.dm, reinterpret_cast<DEVMODEW*>(old.data()), &size, CDM_CONVERT351));
  EXPECT_EQ(size, LONG(old.size()));
  QVDEVMODE back{};
  // CDM_CONVERT converts into the version that the output record's own size fields name, so these
  // are set first.
  back.dm.dmSize = kDevmodeSize;
  back.dm.dmDriverExtra = kDriverExtra;
  size = kQVDevmodeSize;
  ASSERT_TRUE(ConvertDevMode(u"P", reinterpret_cast<DEVMODEW*>(old.data()), &back.dm, &size, CDM_CONVERT));
  EXPECT_EQ(back.priv.dwJobPin, 4321u);
  EXPECT_EQ(back.dm.dmCopies, base.dm.dmCopies);
}

// A printer default built from other data versions is ignored; a current one is merged.
TEST_F(PropertiesTest, PrinterDefaultOnlyWithCurrentVersionStamps) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  QVDEVMODE stored{};
  ASSERT_TRUE(BuildDefaultRecord(printer, u"P", &stored));
  stored.dm.dmCopies = 5;
  for (bool current : {false, true}) {
    SCOPED_TRACE(current);
    QVDEVMODE put = stored;
    // Bumping the model version stamp makes the stored default look built from other data. The
    // built record must then ignore it and fall back to 1 copy, while the unchanged stamp lets 5
    // copies through.
    if (!current) put.priv.wModelVer = SHORT(put.priv.wModelVer + 1);
    PRINTER_INFO_2W info{};
    info.pDevMode = &put.dm;
    // Level 2 with pDevMode set stores the record as the printer's default.
    ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0));
    QVDEVMODE built{};
    ASSERT_TRUE(BuildPrinterRecord(printer, u"P", nullptr, PrinterDefault::Always, &built));
    EXPECT_EQ(built.dm.dmCopies, current ? 5 : 1);
  }
}

// A caller's size fields beyond this driver's record are not trusted: at most 1772 bytes.
TEST_F(PropertiesTest, CallerRecordIsReadToItsSizesAtMostTheDriverRecord) {
  DEVMODEW dm{};
  dm.dmSize = kDevmodeSize;
  dm.dmDriverExtra = 0;
  // The bytes read are dmSize plus dmDriverExtra, capped at kQVDevmodeSize, so kDevmodeSize plus
  // 60000 gives kQVDevmodeSize. A dmSize of 40, or no record, gives 0.
  EXPECT_EQ(CallerRecordBytes(&dm), std::size_t(kDevmodeSize));
  dm.dmDriverExtra = 60000;
  EXPECT_EQ(CallerRecordBytes(&dm), std::size_t(kQVDevmodeSize));
  dm.dmSize = 40;
  EXPECT_EQ(CallerRecordBytes(&dm), 0u);
  EXPECT_EQ(CallerRecordBytes(nullptr), 0u);
}

TEST_F(PropertiesTest, JobAttributesComeFromTheMergedRecord) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  QVDEVMODE record{};
  ASSERT_TRUE(BuildDefaultRecord(printer, u"P", &record));
  record.priv.dwMultipage = 2;  // four pages per sheet
  record.dm.dmCopies = 3;
  record.dm.dmFields |= DM_COPIES;
  ATTRIBUTE_INFO_3 info{};
  // Level 3 answers are checked against the same record merged by BuildPrinterRecord with no name
  // and PrinterDefault::WithoutCaller.
  ASSERT_TRUE(QueryJobAttributes(printer, &record.dm, 3, reinterpret_cast<LPBYTE>(&info)));
  QVDEVMODE merged{};
  ASSERT_TRUE(BuildPrinterRecord(printer, nullptr, &record.dm, PrinterDefault::WithoutCaller, &merged));
  EXPECT_EQ(info.dwJobNumberOfPagesPerSide, merged.priv.dwNupPages);
  EXPECT_EQ(info.dwDrvNumberOfPagesPerSide, merged.priv.dwNupPages);
  EXPECT_EQ(info.dwJobNumberOfCopies, 3u);
  EXPECT_EQ(info.dwDrvNumberOfCopies, 999u);
  EXPECT_EQ(info.dmPrintQuality, merged.dm.dmPrintQuality);

  // A foreign record (another driver's private part) does not reach the answer.
  std::vector<BYTE> foreign(kQVDevmodeSize, 0x7F);
  // Only the public part is copied, so the private bytes stay 0x7F. The page count must still come
  // out at most 16.
  std::memcpy(foreign.data(), &record.dm, kDevmodeSize);
  ASSERT_TRUE(QueryJobAttributes(printer, reinterpret_cast<DEVMODEW*>(foreign.data()), 1,
                                 reinterpret_cast<LPBYTE>(&info)));
  EXPECT_LE(info.dwJobNumberOfPagesPerSide, 16u);
  // Level 4 is refused, and so is a missing record.
  EXPECT_FALSE(QueryJobAttributes(printer, &record.dm, 4, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_FALSE(QueryJobAttributes(printer, nullptr, 1, reinterpret_cast<LPBYTE>(&info)));
}

TEST_F(PropertiesTest, ConvertBuildsTheDriverDefaultForANamedPrinter) {
  AddPrinter(u"P", kModel3300);
  std::vector<BYTE> out(kQVDevmodeSize, 0xCC);
  LONG size = LONG(out.size());
  // With no input record, CDM_DRIVER_DEFAULT builds the named printer's default from its driver,
  // and size comes back as the full record size.
  ASSERT_TRUE(ConvertDevMode(u"P", nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, kQVDevmodeSize);
  QVDEVMODE record;
  std::memcpy(&record, out.data(), sizeof record);
  EXPECT_EQ(win32::to_utf8(record.priv.szModelName), "Zozarad CP-3300D");
  EXPECT_NE(record.priv.wModelVer, 0);

  std::fill(out.begin(), out.end(), 0xCC);
  size = LONG(out.size());
  SetLastError(0);
  // For an unknown printer name the call fails with ERROR_INVALID_PRINTER_NAME and writes nothing
  // into the output.
  EXPECT_FALSE(ConvertDevMode(u"Nobody", nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
  EXPECT_TRUE(AllCC(out));
}

TEST_F(PropertiesTest, SheetsAnswerOnlyTheInfoHeader) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  auto request = Header(printer, nullptr, nullptr, 0, 0);
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  // The document sheets read their request from lParamInit, so the header built above is passed
  // there.
  info.lParamInit = reinterpret_cast<LPARAM>(&request);
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  PROPSHEETUI_INFO_HEADER header{};
  ASSERT_EQ(DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(header.Flags, 6);
  // The title is the request's own name pointer, not a copy of the string.
  EXPECT_EQ(header.pTitle, request.pszPrinterName);
  EXPECT_EQ(header.IconID, 13u);
  info.Reason = PROPSHEETUI_REASON_INIT;
  SetLastError(0);
  // Any other reason, such as INIT, is refused with -1 and ERROR_NOT_SUPPORTED, so no pages are
  // added.
  EXPECT_EQ(DocumentPropertySheets(&info, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));

  // Fields in order: the size, no flags, the printer handle and its name.
  DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, printer, name_.data()};
  info.lParamInit = reinterpret_cast<LPARAM>(&device);
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  ASSERT_EQ(DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(header.IconID, 64082u);
  info.Reason = PROPSHEETUI_REASON_INIT;
  EXPECT_EQ(DevicePropertySheets(&info, 0), -1);
}

// The record handed out before a context is created belongs to the thread that asked: two
// applications creating contexts at once each get their own.
TEST_F(PropertiesTest, CreateBeforeRecordIsPerThread) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  QVDEVMODE base{};
  ASSERT_TRUE(BuildDefaultRecord(printer, u"P", &base));
  std::barrier sync(2);
  SHORT copies[2] = {0, 0};
  // Each thread asks with its own record: copies 10 for thread 0 and 11 for thread 1. out receives
  // the record handed back for that thread.
  auto create = [&](int index) {
    QVDEVMODE mine = base;
    mine.dm.dmCopies = SHORT(10 + index);
    mine.dm.dmFields |= DM_COPIES;
    DOCEVENT_CREATEDCPRE request{nullptr, name_.data(), &mine.dm, FALSE};
    PDEVMODEW out = nullptr;
    DocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof request, &request, sizeof out, &out);
    sync.arrive_and_wait();  // both have asked before either reads its answer
    // -1 marks a thread that got no record.
    copies[index] = out ? out->dmCopies : SHORT(-1);
  };
  std::thread first(create, 0), second(create, 1);
  first.join();
  second.join();
  // If the handed-out record were shared, the later request would overwrite the earlier one, and
  // both threads would read the same count.
  EXPECT_EQ(copies[0], 10);
  EXPECT_EQ(copies[1], 11);
}

// A create-before that fails (the printer cannot be read) leaves no record behind: the
// after-event of that context must not adopt the record handed out for an earlier one.
TEST_F(PropertiesTest, FailedCreateBeforeLeavesNoRecordForTheAfterEvent) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  PDEVMODEW out = nullptr;
  // A successful create-before on a real printer hands out a record, which stays behind as the
  // earlier one.
  ASSERT_EQ(DocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, sizeof out, &out),
            DOCUMENTEVENT_SUCCESS);
  ASSERT_NE(out, nullptr);
  // A null printer handle makes the create-before fail.
  EXPECT_EQ(DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, sizeof out, &out),
            DOCUMENTEVENT_FAILURE);
  HDC const dc = reinterpret_cast<HDC>(std::uintptr_t{0x5A5A});
  PDEVMODEW used = nullptr;
  // The after-event for this DC must fail rather than take the record kept from the earlier
  // success, and no job record may be attached to the DC.
  EXPECT_EQ(DocumentEvent(nullptr, dc, DOCUMENTEVENT_CREATEDCPOST, sizeof used, &used, 0, nullptr),
            DOCUMENTEVENT_FAILURE);
  EXPECT_FALSE(DcJobRecord(dc, nullptr));
  // Removes any state kept for the DC; the result is not checked.
  DocumentEvent(nullptr, dc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
}

// Events that concern no followed context, or that this driver does not follow, succeed.
TEST_F(PropertiesTest, EventsWithoutWorkSucceed) {
  HDC const dc = reinterpret_cast<HDC>(std::uintptr_t{0x6B6B});
  // No create-before or create-after ran for this DC, so each event, including DOCUMENTEVENT_LAST,
  // has nothing to act on and must report success.
  for (int event : {DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOC,
                    DOCUMENTEVENT_ABORTDOC, DOCUMENTEVENT_DELETEDC, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_ENDDOCPOST,
                    DOCUMENTEVENT_LAST}) {
    SCOPED_TRACE(event);
    EXPECT_EQ(DocumentEvent(nullptr, dc, event, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  }
}

DWORD ReadNumber(HANDLE printer, char16_t const* name) {
  // value starts at 0xFFFFFFFF and the call's result is ignored, so a missing value reads as
  // 0xFFFFFFFF instead of matching an expected number.
  DWORD value = 0xFFFFFFFF, type = 0, needed = 0;
  GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  return value;
}

TEST_F(PropertiesTest, SetUpWritesPrinterDataOnceAndOpensTheStore) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  // INITIALIZE writes PrinterData = 1 along with the other two values, and creates KELD.INI in the
  // root's Windows directory.
  ASSERT_TRUE(PrinterEvent(u"P", PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(ReadNumber(printer, kPrinterDataValue), 1u);
  EXPECT_EQ(ReadNumber(printer, kFreeMemValue), 11408u);
  EXPECT_EQ(ReadNumber(printer, kDirectRasterValue), 2u);
  struct stat st{};
  ASSERT_EQ(::stat((root().windows() / "KELD.INI").c_str(), &st), 0);
  // The permission bits must give read and write to owner, group and others.
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  // Set up before: the values stay as they are.
  DWORD const changed = 5;
  SetPrinterDataW(printer, kFreeMemValue, REG_DWORD, reinterpret_cast<BYTE const*>(&changed), 4);
  // Once PrinterData is present, a later event must not rewrite the changed value 5.
  ASSERT_TRUE(PrinterEvent(u"P", PRINTER_EVENT_CACHE_REFRESH, 0, 0));
  EXPECT_EQ(ReadNumber(printer, kFreeMemValue), 5u);
  EXPECT_TRUE(PrinterEvent(u"P", PRINTER_EVENT_DELETE, 0, 0));
}

// Any stored "PrinterData" value marks the printer as set up, whatever its type or size: the
// set-up leaves the printer data alone.
TEST_F(PropertiesTest, SetUpStopsAtAnyStoredPrinterDataValue) {
  HANDLE printer = AddPrinter(u"P", kModel3300);
  // Each case stores PrinterData with a different type or size, down to an empty binary value.
  struct Case {
    DWORD type;
    std::vector<BYTE> bytes;
  } const cases[] = {
      {REG_DWORD, {1, 0, 0, 0}},
      {REG_SZ, {u8'y', 0, u8's', 0, 0, 0}},
      {REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}},
      {REG_BINARY, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    ASSERT_EQ(SetPrinterDataW(printer, kPrinterDataValue, c.type, c.bytes.data(), DWORD(c.bytes.size())),
              DWORD(ERROR_SUCCESS));
    DWORD const changed = 5;
    // FreeMem is reset to 5 on each pass, so a set-up that rewrote the data would show as a
    // different value.
    SetPrinterDataW(printer, kFreeMemValue, REG_DWORD, reinterpret_cast<BYTE const*>(&changed), 4);
    ASSERT_TRUE(PrinterEvent(u"P", PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_EQ(ReadNumber(printer, kFreeMemValue), 5u);
  }
}

TEST_F(PropertiesTest, SetUpReportsFailureAndSuccessTruthfully) {
  AddPrinter(u"P", kModel2100);
  SetLastError(0);
  // An unknown printer fails with ERROR_INVALID_PRINTER_NAME.
  EXPECT_FALSE(PrinterEvent(u"Nobody", PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));

  std::u16string name = u"P";
  // Level 1 takes a pointer to the printer's name; the same buffer is then offered at level 2,
  // which is refused with ERROR_INVALID_PARAMETER.
  LPWSTR upgrade[2] = {name.data(), nullptr};
  EXPECT_TRUE(UpgradePrinter(1, reinterpret_cast<LPBYTE>(upgrade)));
  SetLastError(0);
  EXPECT_FALSE(UpgradePrinter(2, reinterpret_cast<LPBYTE>(upgrade)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace keld::ui::test
