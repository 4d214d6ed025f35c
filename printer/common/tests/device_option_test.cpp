/*
 * Tests how four device-wide settings in a job-settings record's private part are exchanged with
 * the printer's stored data. The fixture installs a driver and then a printer on a test machine
 * root. Its helpers build filler-patterned records and read or write single REG_DWORD values
 * directly, so each test can compare what GetDeviceOption and SetDeviceOption leave in the record
 * with what the store holds. The cases are a first read that seeds the store, masking of wide
 * stored values, repair of missing or malformed values, and a deleted printer.
 */
#include "keld/device_option.h"

#include "support/machine_root.h"

#include <win32/error.h>
#include <win32/registry.h>
#include <win32/winspool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace keld {
namespace {

class DeviceOptionTest : public win32::test::MachineRootTest {
 protected:
  // The driver is added before the printer because AddPrinterW names it through pDriverName. A
  // fatal assertion here makes gtest skip the test body, so no test runs with a null printer_.
  void SetUp() override {
    DRIVER_INFO_2W driver{};
    driver.pName = const_cast<LPWSTR>(u"Zozarad CP-2100");
    driver.pDriverPath = const_cast<LPWSTR>(u"KELD_UM.DLL");
    driver.pConfigFile = const_cast<LPWSTR>(u"KELD_UI.DLL");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(u"Office");
    printer.pDriverName = driver.pName;
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override { ClosePrinter(printer_); }

  // A record with the four device-wide fields set and every other byte 0x5A.
  static QVDEVMODE Record(WORD options, WORD sources, SHORT docContents, SHORT warning) {
    QVDEVMODE dm;
    // The 0x5A filler means any byte the calls write, beyond the four fields, breaks the memcmp
    // checks in the tests.
    std::memset(&dm, 0x5A, sizeof dm);
    dm.priv.wOptions = options;
    dm.priv.wSourceOption = sources;
    dm.priv.wDocContents = docContents;
    dm.priv.wEnvWarningDlg = warning;
    return dm;
  }
  DWORD Stored(const WCHAR* name) const {
    // The value starts at 0xcccccccc so that a read which fills nothing shows. The buffer is 4
    // bytes, which is one REG_DWORD. For the failure message, the name is narrowed unit by unit
    // into a std::string.
    DWORD type = 0, value = 0xcccccccc, needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer_, name, &type, reinterpret_cast<LPBYTE>(&value), 4, &needed),
              DWORD{ERROR_SUCCESS})
        << "value " << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(type, DWORD{REG_DWORD});
    return value;
  }
  void Store(const WCHAR* name, DWORD value) const {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              DWORD{ERROR_SUCCESS});
  }
  // The handle is opened by SetUp and closed by TearDown. Every helper and test uses it.
  HANDLE printer_ = nullptr;
};

TEST_F(DeviceOptionTest, ANewPrinterTakesTheRecordsValuesAndGivesThemToTheNextRecord) {
  // No values are stored yet, so this read returns 1. It copies the record's four fields into the
  // store and leaves the record itself byte for byte as it was.
  QVDEVMODE first = Record(0x0009, 0x0103, 1, -1);
  const QVDEVMODE before = first;
  EXPECT_EQ(GetDeviceOption(printer_, &first), 1);
  EXPECT_EQ(std::memcmp(&first, &before, sizeof first), 0) << "nothing to read: the record stays as it was";
  EXPECT_EQ(Stored(kDeviceOptionValue), 0x0009u);
  EXPECT_EQ(Stored(kSourceOptionValue), 0x0103u);
  EXPECT_EQ(Stored(kEnvDocContentsValue), 1u);
  EXPECT_EQ(Stored(kEnvWarningDisplayValue), 0xFFFFu) << "16 bits, zero-extended";

  // A later record (another process: the store is read from disk) gets them back, and only them.
  win32::registry_drop_cache();
  // The zero record differs from expected only in the four fields, so the memcmp shows the read
  // wrote nothing else.
  QVDEVMODE next = Record(0, 0, 0, 0);
  QVDEVMODE expected = next;
  expected.priv.wOptions = 0x0009;
  expected.priv.wSourceOption = 0x0103;
  expected.priv.wDocContents = 1;
  expected.priv.wEnvWarningDlg = -1;
  EXPECT_EQ(GetDeviceOption(printer_, &next), 1);
  EXPECT_EQ(std::memcmp(&next, &expected, sizeof next), 0);

  // The property sheet writes changed options; the next read sees them.
  next.priv.wOptions = 0x0001;
  next.priv.wEnvWarningDlg = 0;
  EXPECT_EQ(SetDeviceOption(printer_, &next), 1);
  // This record starts with other values (0x000B and 7), so finding 0x0001 and 0 after the read
  // proves they came from SetDeviceOption.
  QVDEVMODE third = Record(0x000B, 0, 0, 7);
  EXPECT_EQ(GetDeviceOption(printer_, &third), 1);
  // Unary plus promotes the narrow field to int, so it compares with an int literal and prints as
  // a number.
  EXPECT_EQ(+third.priv.wOptions, 0x0001);
  EXPECT_EQ(+third.priv.wEnvWarningDlg, 0);
}

TEST_F(DeviceOptionTest, StoredValuesAreCutToTheBitsTheRecordAllows) {
  struct Row {
    const WCHAR* name;
    DWORD stored;
    int expected;
  };
  const Row rows[] = {
      {kDeviceOptionValue, 0xFFFFFFFF, 0x000B},        // 1. installed-option bits only
      {kSourceOptionValue, 0x0000FFFF, 0x0107},        // 2. source-option bits only
      {kEnvDocContentsValue, 0x00018002, -32766},      // 3. low 16 bits, as the signed field
      {kEnvWarningDisplayValue, 0x00000002, 2},        // 4. taken as stored
  };
  // All four values are stored before the read, so the store is complete. The last check then
  // shows that the raw 0xFFFFFFFF survives instead of being replaced by its masked form.
  for (const Row& row : rows) Store(row.name, row.stored);
  QVDEVMODE dm = Record(0, 0, 0, 0);
  EXPECT_EQ(GetDeviceOption(printer_, &dm), 1);
  EXPECT_EQ(+dm.priv.wOptions, rows[0].expected);
  EXPECT_EQ(+dm.priv.wSourceOption, rows[1].expected);
  EXPECT_EQ(+dm.priv.wDocContents, rows[2].expected);
  EXPECT_EQ(+dm.priv.wEnvWarningDlg, rows[3].expected);
  EXPECT_EQ(Stored(kDeviceOptionValue), 0xFFFFFFFFu) << "reading never rewrites complete data";
}

TEST_F(DeviceOptionTest, AMissingOrMalformedValueIsRewrittenAndThePresentOnesKept) {
  struct Row {
    const char* what;
    void (*spoil)(HANDLE printer);
  };
  const Row rows[] = {
      {"missing", [](HANDLE p) { DeletePrinterDataW(p, kEnvDocContentsValue); }},
      {"a string", [](HANDLE p) {
         SetPrinterDataW(p, kEnvDocContentsValue, REG_SZ, reinterpret_cast<const BYTE*>(u"1"), 4);
       }},
      {"two bytes", [](HANDLE p) {
         const WORD v = 1;
         SetPrinterDataW(p, kEnvDocContentsValue, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 2);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The three good values are stored again on each pass, so every row starts from the same store
    // whatever the previous row rewrote.
    Store(kDeviceOptionValue, 0x0008);
    Store(kSourceOptionValue, 0x0002);
    Store(kEnvWarningDisplayValue, 3);
    row.spoil(printer_);
    // Each record value differs from its stored value (0x0001 against 0x0008, and so on). The
    // results therefore show which side won: the stored values replace the record's, while the
    // spoiled one keeps the record's 5 and is written back as 5.
    QVDEVMODE dm = Record(0x0001, 0x0100, 5, 4);
    EXPECT_EQ(GetDeviceOption(printer_, &dm), 1);
    EXPECT_EQ(+dm.priv.wOptions, 0x0008);
    EXPECT_EQ(+dm.priv.wSourceOption, 0x0002);
    EXPECT_EQ(+dm.priv.wDocContents, 5) << "the record's own value";
    EXPECT_EQ(+dm.priv.wEnvWarningDlg, 3) << "a value after the missing one is still read";
    EXPECT_EQ(Stored(kDeviceOptionValue), 0x0008u);
    EXPECT_EQ(Stored(kSourceOptionValue), 0x0002u);
    EXPECT_EQ(Stored(kEnvDocContentsValue), 5u);
    EXPECT_EQ(Stored(kEnvWarningDisplayValue), 3u);
  }
}

TEST_F(DeviceOptionTest, APrinterThatIsGoneReportsFailureAndLeavesTheRecord) {
  // The printer is deleted through a second handle while printer_ stays open. Calls through
  // printer_ then reach a printer that no longer exists; both return 0 and the record stays
  // unchanged. A null handle or a null record also gives 0.
  HANDLE gone = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &gone, nullptr));
  ASSERT_TRUE(DeletePrinter(gone));
  ClosePrinter(gone);
  QVDEVMODE dm = Record(0x0008, 0x0001, 0, 1);
  const QVDEVMODE before = dm;
  EXPECT_EQ(GetDeviceOption(printer_, &dm), 0);
  EXPECT_EQ(SetDeviceOption(printer_, &dm), 0);
  EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
  EXPECT_EQ(GetDeviceOption(nullptr, &dm), 0);
  EXPECT_EQ(GetDeviceOption(printer_, nullptr), 0);
}

}  // namespace
}  // namespace keld
