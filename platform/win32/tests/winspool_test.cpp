/*
 * Runs the spooler functions against a fresh machine root for each test, covering four areas.
 * Installing a driver and reading back its file paths inside the versioned driver directory.
 * Storing printer data values that persist on disk. Replacing a printer's default job settings
 * record. Failing with specific last-error codes. The fixture helpers build a level 3 driver
 * record, a level 2 printer record on LPT1:, and pattern-filled job settings records. Tests that
 * check persistence call registry_drop_cache so the store is read again from registry.dat, which
 * stands for a new process.
 */
#include "support/machine_root.h"
#include "win32/error.h"
#include "win32/registry.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This driver name also appears literally in the registry key path checked in the first test, so
// both must change together.
constexpr char16_t const* kModel = u"Zozarad CP-2100";
// The tests open this name with different letter case and try to add it again in lower case, which
// relies on names comparing without case.
constexpr char16_t const* kPrinter = u"Office Printer";

class Winspool : public win32::test::MachineRootTest {
 protected:
  // The same level 3 record is handed over at the level given; one test installs it at level 2.
  static BOOL install_driver(char16_t const* name, DWORD level = 3) {
    DRIVER_INFO_3W info{};
    info.pName = const_cast<LPWSTR>(name);
    // The driver file is given in a staging folder, but the returned path must point into the
    // driver directory with only the file name kept.
    info.pDriverPath = const_cast<LPWSTR>(u"C:\\stage\\KELD_UM.DLL");
    info.pDataFile = const_cast<LPWSTR>(u"KELDDATA.DLL");
    info.pConfigFile = const_cast<LPWSTR>(u"KELD_UI.DLL");
    info.pHelpFile = const_cast<LPWSTR>(u"KELD.HLP");
    // The dependent files form a list of names, each ending in NUL. The literal's implicit
    // terminator adds the final empty name. The second entry carries a folder prefix that the
    // registration drops.
    info.pDependentFiles = const_cast<LPWSTR>(u"KELD.CAP\0\\x\\KELD.INI\0");
    return AddPrinterDriverW(nullptr, level, reinterpret_cast<LPBYTE>(&info));
  }
  static HANDLE add_printer(char16_t const* name, char16_t const* driver, void* devmode = nullptr) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pDriverName = const_cast<LPWSTR>(driver);
    // Every printer here uses LPT1:, a port that is not a file path.
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDevMode = static_cast<LPDEVMODEW>(devmode);
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }
  // The check is non-fatal, so a failed open logs its error code and still returns a null handle.
  static HANDLE open(char16_t const* name) {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &h, nullptr)) << GetLastError();
    return h;
  }
  // The value is pre-filled with 0xcccccccc so that an unwritten value shows. The buffer is
  // exactly 4 bytes and needed must come back as 4, so this helper only suits 4-byte values.
  static DWORD get_dword(HANDLE h, char16_t const* name, DWORD* type = nullptr) {
    DWORD value = 0xcccccccc, needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, name, type, reinterpret_cast<LPBYTE>(&value), 4, &needed), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(needed, 4u);
    return value;
  }
  // Returns the Win32 error code of the call, ERROR_SUCCESS on success, not a BOOL.
  static DWORD set_dword(HANDLE h, char16_t const* name, DWORD value) {
    return SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<BYTE const*>(&value), 4);
  }
  // The path is widened byte by byte into UTF-16 units, which yields the same text when the root
  // path is ASCII.
  std::u16string driver_dir() const {
    std::string const dir = (root().path() / "spool" / "drivers" / "w32x86" / "3").string();
    return std::u16string(dir.begin(), dir.end());
  }
  // A job-settings record of the given sizes: bytes 0..n-1 = i % 251, with its size fields.
  static std::vector<BYTE> devmode(WORD size, WORD extra) {
    std::vector<BYTE> bytes(std::size_t{size} + extra);
    // The i % 251 pattern gives neighbouring bytes different values, so a copy shifted by a few
    // bytes fails the memcmp comparisons.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i % 251);
    // dmSize sits at byte 68 and dmDriverExtra at byte 70, overwriting the pattern there; size
    // plus extra must be at least 72 for these copies to stay in bounds. For example, devmode(220,
    // 1552) gives a 1772-byte record.
    std::memcpy(&bytes[68], &size, 2);
    std::memcpy(&bytes[70], &extra, 2);
    return bytes;
  }
};

TEST_F(Winspool, DriverInformationIsSizedThenFilledWithPathsInTheDriverDirectory) {
  ASSERT_TRUE(install_driver(kModel));
  HANDLE h = add_printer(kPrinter, kModel);
  ASSERT_NE(h, nullptr) << GetLastError();

  // Level 2 the way the modules ask: no buffer first, then exactly the size asked for.
  DWORD needed = 0;
  SetLastError(0);
  // With no buffer and a size of 0, the call fails with ERROR_INSUFFICIENT_BUFFER and reports the
  // full size in needed.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
  // The size exceeds the fixed record because the strings are packed into the same buffer after
  // it.
  ASSERT_GT(needed, sizeof(DRIVER_INFO_2W));
  std::vector<BYTE> buffer(needed, 0xcc);
  DWORD again = 0;
  // A buffer one byte short is still refused, and the same size is reported again.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, buffer.data(), needed - 1, &again));  // one short
  EXPECT_EQ(again, needed);
  // The environment is matched without case and reported back in its canonical spelling.
  ASSERT_TRUE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"windows nt x86"), 2, buffer.data(), needed, &again));
  auto const* info2 = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  // The returned paths join the driver directory and the file name with a forward slash.
  std::u16string const dir = driver_dir() + u"/";
  // Version 3 matches the "3" folder of the driver directory.
  EXPECT_EQ(info2->cVersion, 3u);
  EXPECT_EQ(std::u16string(info2->pName), kModel);
  EXPECT_EQ(std::u16string(info2->pEnvironment), u"Windows NT x86");
  EXPECT_EQ(std::u16string(info2->pDriverPath), dir + u"KELD_UM.DLL") << "the staging folder is not kept";
  EXPECT_EQ(std::u16string(info2->pDataFile), dir + u"KELDDATA.DLL");
  EXPECT_EQ(std::u16string(info2->pConfigFile), dir + u"KELD_UI.DLL");
  // Each string pointer must lie after the fixed record and inside the bytes asked for.
  for (LPWSTR p : {info2->pName, info2->pDriverPath, info2->pConfigFile}) {
    EXPECT_GE(reinterpret_cast<BYTE*>(p), buffer.data() + sizeof(DRIVER_INFO_2W));
    EXPECT_LT(reinterpret_cast<BYTE*>(p), buffer.data() + needed);
  }

  // Level 3 adds the help file and the dependent files, each in the driver directory.
  ASSERT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  buffer.assign(needed, 0xcc);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buffer.data(), needed, &needed));
  auto const* info3 = reinterpret_cast<DRIVER_INFO_3W const*>(buffer.data());
  EXPECT_EQ(std::u16string(info3->pHelpFile), dir + u"KELD.HLP");
  LPCWSTR list = info3->pDependentFiles;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list), dir + u"KELD.CAP");
  // Steps past the name and its terminating NUL to reach the next entry.
  list += std::u16string(list).size() + 1;
  EXPECT_EQ(std::u16string(list), dir + u"KELD.INI");
  list += std::u16string(list).size() + 1;
  EXPECT_EQ(*list, u'\0') << "the list ends with an empty name";

  // The registration is where the data layer looks for the capability file.
  DWORD bytes = 0;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE,
                         u"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
                         u"Version-3\\Zozarad CP-2100",
                         u"Dependent Files", RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes),
            ERROR_SUCCESS);
  // The registered list holds bare names: 8 + 1 + 8 + 1 units plus the literal's own terminator,
  // 19 char16_t, 38 bytes.
  EXPECT_EQ(bytes, sizeof(u"KELD.CAP\0KELD.INI\0"));

  // The folder the paths name is the driver directory, which exists once asked for.
  ASSERT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
  // needed counts bytes, so it is divided by the size of a WCHAR to get the element count.
  std::vector<WCHAR> folder(needed / sizeof(WCHAR));
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder.data()), needed, &needed));
  EXPECT_EQ(std::u16string(folder.data()), driver_dir());
  // The directory is created as a result of the query.
  EXPECT_TRUE(fs::is_directory(root().path() / "spool" / "drivers" / "w32x86" / "3"));

  // Only levels 2 and 3 are served here; level 4 gets ERROR_INVALID_LEVEL.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_LEVEL});
  // Any environment other than the NT x86 one is refused with ERROR_INVALID_ENVIRONMENT.
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows 4.0"), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_ENVIRONMENT});
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(Winspool, PrinterDataKeepsTypeAndBytesAcrossProcessesAndHandles) {
  // The driver is installed at level 2 here, and printers still work on it.
  ASSERT_TRUE(install_driver(kModel, 2));
  HANDLE h = add_printer(kPrinter, kModel);
  ASSERT_NE(h, nullptr);

  DWORD type = 0, needed = 0, value = 0;
  // A value that was never set reports ERROR_FILE_NOT_FOUND as the return value, not as the last
  // error.
  EXPECT_EQ(GetPrinterDataW(h, u"DeviceOption", &type, reinterpret_cast<LPBYTE>(&value), 4, &needed),
            DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(set_dword(h, u"DeviceOption", 0x0009), DWORD{ERROR_SUCCESS});
  std::u16string const text = u"Tray 2";
  // "Tray 2" is 6 characters plus its terminator, 7 UTF-16 units, which is 14 bytes.
  ASSERT_EQ(SetPrinterDataW(h, u"Label", REG_SZ, reinterpret_cast<BYTE const*>(text.c_str()), 14),
            DWORD{ERROR_SUCCESS});
  EXPECT_TRUE(ClosePrinter(h));

  // A new process reads the store from disk; names compare without case.
  win32::registry_drop_cache();
  // This handle is opened under a differently cased name, and the value is read back in lower
  // case.
  h = open(u"OFFICE printer");
  EXPECT_EQ(get_dword(h, u"deviceoption", &type), 0x0009u);
  EXPECT_EQ(type, DWORD{REG_DWORD});

  // Too small a buffer reports the size and copies nothing; an exact fit succeeds.
  BYTE label[14];
  std::memset(label, 0xcc, sizeof label);
  // At 13 bytes the call returns ERROR_MORE_DATA and sets needed to 14. The check on label[0]
  // shows that nothing was copied.
  EXPECT_EQ(GetPrinterDataW(h, u"Label", &type, label, 13, &needed), DWORD{ERROR_MORE_DATA});
  EXPECT_EQ(needed, 14u);
  EXPECT_EQ(label[0], 0xcc);
  // A null buffer of size 0 gives the same ERROR_MORE_DATA answer.
  EXPECT_EQ(GetPrinterDataW(h, u"Label", &type, nullptr, 0, &needed), DWORD{ERROR_MORE_DATA});
  ASSERT_EQ(GetPrinterDataW(h, u"Label", &type, label, 14, &needed), DWORD{ERROR_SUCCESS});
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(std::memcmp(label, text.c_str(), 14), 0);

  // A second handle sees a write through the first at once; a value can change its type.
  HANDLE other = open(kPrinter);
  // Writing a DWORD under the name of the REG_SZ value replaces both its bytes and its type.
  EXPECT_EQ(set_dword(other, u"Label", 7), DWORD{ERROR_SUCCESS});
  EXPECT_EQ(get_dword(h, u"Label", &type), 7u);
  EXPECT_EQ(type, DWORD{REG_DWORD});
  EXPECT_EQ(DeletePrinterDataW(h, u"Label"), DWORD{ERROR_SUCCESS});
  // The deletion made through h is seen at once through the other handle.
  EXPECT_EQ(GetPrinterDataW(other, u"Label", &type, nullptr, 0, &needed), DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_TRUE(ClosePrinter(other));

  // Values belong to their printer.
  HANDLE second = add_printer(u"Second", kModel);
  ASSERT_NE(second, nullptr);
  // The second printer starts with no DeviceOption value, so values are not shared through the
  // driver.
  EXPECT_EQ(GetPrinterDataW(second, u"DeviceOption", &type, nullptr, 0, &needed), DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_TRUE(ClosePrinter(second));
  EXPECT_TRUE(ClosePrinter(h));
  // Printer data is written to registry.dat under the machine root.
  EXPECT_TRUE(fs::exists(root().path() / "registry.dat"));
}

TEST_F(Winspool, DefaultSettingsTravelWithThePrinterAtTheirOwnSize) {
  ASSERT_TRUE(install_driver(kModel));
  // A 220-byte public part plus 1552 private bytes, 1772 in total.
  std::vector<BYTE> const first = devmode(220, 1552);
  HANDLE h = add_printer(kPrinter, kModel, const_cast<BYTE*>(first.data()));
  ASSERT_NE(h, nullptr);

  // Reads level 2 in two steps, first the size and then the filled buffer. The returned pointer
  // points into the buffer passed in, so it is valid only until that buffer is reassigned.
  auto read_back = [&](std::vector<BYTE>& buffer) -> PRINTER_INFO_2W const* {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    buffer.assign(needed, 0xcc);
    EXPECT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
    return reinterpret_cast<PRINTER_INFO_2W const*>(buffer.data());
  };
  std::vector<BYTE> buffer;
  PRINTER_INFO_2W const* info = read_back(buffer);
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pDriverName), kModel);
  EXPECT_EQ(std::u16string(info->pPortName), u"LPT1:");
  // No print processor was given when the printer was added, so it reports WinPrint.
  EXPECT_EQ(std::u16string(info->pPrintProcessor), u"WinPrint");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(info->pDevMode, first.data(), first.size()), 0);

  // Level 2 replaces the given members only; a shorter record replaces the longer one whole.
  std::vector<BYTE> const second = devmode(188, 0);
  // The members left null in this zero-initialised record keep their stored values, as the port
  // check below shows.
  PRINTER_INFO_2W change{};
  change.pDevMode = reinterpret_cast<LPDEVMODEW>(const_cast<BYTE*>(second.data()));
  change.pPrintProcessor = const_cast<LPWSTR>(u"KELDPP2");
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&change), 0));
  info = read_back(buffer);
  EXPECT_EQ(std::u16string(info->pPrintProcessor), u"KELDPP2");
  EXPECT_EQ(std::u16string(info->pPortName), u"LPT1:");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(info->pDevMode, second.data(), second.size()), 0);
  // The settings record ends exactly where the printer name string begins in the returned buffer,
  // so the stored record took 188 bytes, not the earlier 1772.
  EXPECT_EQ(reinterpret_cast<BYTE const*>(info->pDevMode) + second.size(), reinterpret_cast<BYTE const*>(info->pPrinterName))
      << "the record takes its own size, no more";

  // A record too short to hold its own size fields is refused and the stored one stays, for a
  // printer being changed as for one being added.
  std::vector<BYTE> stub = devmode(220, 0);
  // The size fields end at byte 72, so a dmSize of 71 cannot hold its own dmDriverExtra field.
  WORD const tiny = 71;
  std::memcpy(&stub[68], &tiny, 2);
  change.pDevMode = reinterpret_cast<LPDEVMODEW>(stub.data());
  change.pPrintProcessor = const_cast<LPWSTR>(u"KELDPP3");
  SetLastError(0);
  // The whole change is refused, including the print processor sent with it.
  EXPECT_FALSE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&change), 0));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  info = read_back(buffer);
  EXPECT_EQ(std::u16string(info->pPrintProcessor), u"KELDPP2") << "nothing of the refused change is kept";
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(info->pDevMode, second.data(), second.size()), 0);
  // The same record also stops a printer from being added, and the test checks that no printer
  // named Stub was created.
  EXPECT_EQ(add_printer(u"Stub", kModel, stub.data()), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  HANDLE none = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"Stub", &none, nullptr));

  // The directory publication request of the property sheet is accepted; a made-up one is not.
  PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
  EXPECT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&publish), 0));
  publish.dwAction = 0x40;
  EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&publish), 0));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(Winspool, FailuresNameTheirReason) {
  ASSERT_TRUE(install_driver(kModel));
  HANDLE h = add_printer(kPrinter, kModel);
  ASSERT_NE(h, nullptr);

  struct Case {
    char const* what;
    std::function<bool()> call;
    DWORD error;
  };
  HANDLE out = nullptr;
  DWORD needed = 0;
  // A value that no AddPrinterW or OpenPrinterW call in this test returned, so the spooler does
  // not know it as a handle.
  HANDLE const bogus = reinterpret_cast<HANDLE>(ULONG_PTR{0x7ff0});
  // The record has a driver path but no name.
  DRIVER_INFO_2W nameless{};
  nameless.pDriverPath = const_cast<LPWSTR>(u"X.DLL");
  std::vector<Case> const cases = {
      {"unknown printer", [&] { return OpenPrinterW(u"Nobody", &out, nullptr) != 0; }, ERROR_INVALID_PRINTER_NAME},
      {"empty name", [&] { return OpenPrinterW(u"", &out, nullptr) != 0; }, ERROR_INVALID_PRINTER_NAME},
      {"name with a separator", [&] { return OpenPrinterW(u"Office\\Printer", &out, nullptr) != 0; },
       ERROR_INVALID_PRINTER_NAME},
      {"printer twice", [&] { return add_printer(u"office printer", kModel) != nullptr; }, ERROR_PRINTER_ALREADY_EXISTS},
      {"driver not installed", [&] { return add_printer(u"Other", u"No Such Model") != nullptr; },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"driver without a name", [&] { return AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&nameless)) != 0; },
       ERROR_INVALID_PARAMETER},
      {"driver level 1", [&] { return AddPrinterDriverW(nullptr, 1, reinterpret_cast<LPBYTE>(&nameless)) != 0; },
       ERROR_INVALID_LEVEL},
      {"closed handle", [&] { return ClosePrinter(bogus) != 0; }, ERROR_INVALID_HANDLE},
      {"driver of a closed handle", [&] { return GetPrinterDriverW(bogus, nullptr, 2, nullptr, 0, &needed) != 0; },
       ERROR_INVALID_HANDLE},
      {"printer level 1", [&] { return GetPrinterW(h, 1, nullptr, 0, &needed) != 0; }, ERROR_INVALID_LEVEL},
  };
  // Each case starts with last error cleared, so a code left by an earlier call cannot satisfy the
  // check.
  for (Case const& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  DWORD type = 0;
  // The printer data calls return their error directly instead of through the last error.
  EXPECT_EQ(GetPrinterDataW(bogus, u"DeviceOption", &type, nullptr, 0, &needed), DWORD{ERROR_INVALID_HANDLE});

  // A deleted printer is gone for every handle and for good; its name can be used again.
  HANDLE other = open(kPrinter);
  EXPECT_EQ(set_dword(h, u"DeviceOption", 8), DWORD{ERROR_SUCCESS});
  ASSERT_TRUE(DeletePrinter(h));
  // Once the printer is deleted through h, the other handle fails with ERROR_INVALID_PRINTER_NAME
  // even for writes.
  EXPECT_EQ(set_dword(other, u"DeviceOption", 8), DWORD{ERROR_INVALID_PRINTER_NAME});
  EXPECT_FALSE(GetPrinterDriverW(other, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
  // The cache is dropped so the open below reads the store from disk, which shows the deletion was
  // persisted.
  win32::registry_drop_cache();
  EXPECT_FALSE(OpenPrinterW(kPrinter, &out, nullptr));
  HANDLE again = add_printer(kPrinter, kModel);
  ASSERT_NE(again, nullptr);
  // The re-added printer under the old name starts without the deleted printer's values.
  EXPECT_EQ(GetPrinterDataW(again, u"DeviceOption", &type, nullptr, 0, &needed), DWORD{ERROR_FILE_NOT_FOUND});
  // Handles on the deleted printer still close successfully.
  for (HANDLE open_handle : {h, other, again}) EXPECT_TRUE(ClosePrinter(open_handle));
}

}  // namespace
