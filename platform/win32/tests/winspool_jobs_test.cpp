// Print jobs: spool file bytes, ids, delivery to an output file or a path port, the write
// failure guard and abort.
#include "support/machine_root.h"
#include "win32/error.h"
#include "win32/text.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class SpoolJobs : public win32::test::MachineRootTest {
 protected:
  void SetUp() override {
    DRIVER_INFO_2W driver{};
    driver.pName = const_cast<LPWSTR>(u"Model");
    driver.pDriverPath = const_cast<LPWSTR>(u"DRV.DLL");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
  }
  // A printer on the given port; returns an open handle.
  HANDLE add_printer(char16_t const* name, std::u16string const& port) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pDriverName = const_cast<LPWSTR>(u"Model");
    info.pPortName = const_cast<LPWSTR>(port.c_str());
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(h, nullptr);
    return h;
  }
  static DWORD start(HANDLE h, char16_t const* output = nullptr) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), const_cast<LPWSTR>(output), nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  }
  static BOOL write(HANDLE h, std::string const& bytes) {
    DWORD written = 0;
    BOOL const ok = WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    if (ok) {
      EXPECT_EQ(written, bytes.size());
    }
    return ok;
  }
  fs::path spool(DWORD id) const {
    char name[16];
    std::snprintf(name, sizeof name, "%05u.SPL", id);
    return root().path() / "spool" / "printers" / name;
  }
};

TEST_F(SpoolJobs, BytesGoToTheSpoolFileAndAreDeliveredToTheJobsOutputFile) {
  HANDLE h = add_printer(u"P", u"LPT1:");
  fs::path const out = root().path() / "out.prn";
  std::u16string const out16 = win32::to_utf16(out.string());
  DWORD const id = start(h, out16.c_str());
  ASSERT_EQ(id, 1u);
  ASSERT_TRUE(write(h, std::string("\x1b" "E", 2)));
  ASSERT_TRUE(write(h, std::string("\0page\xff", 6)));
  EXPECT_EQ(win32::test::MachineRoot::read_file(spool(id)), std::string("\x1b" "E\0page\xff", 8));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(win32::test::MachineRoot::read_file(out), std::string("\x1b" "E\0page\xff", 8));
  EXPECT_FALSE(fs::exists(spool(id)));
  // Ids count up per machine root, across printers.
  HANDLE other = add_printer(u"Q", u"LPT1:");
  EXPECT_EQ(start(other), 2u);
  EXPECT_TRUE(EndDocPrinter(other));
  EXPECT_TRUE(fs::exists(spool(2)));  // LPT1: is no path: the job stays in the spool folder
  ClosePrinter(other);
  ClosePrinter(h);
}

TEST_F(SpoolJobs, APortThatIsAPathReceivesTheJob) {
  fs::path const port = root().path() / "port.bin";
  HANDLE h = add_printer(u"P", win32::to_utf16(port.string()));
  ASSERT_NE(start(h), 0u);
  ASSERT_TRUE(write(h, "data"));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(win32::test::MachineRoot::read_file(port), "data");
  ClosePrinter(h);
}

TEST_F(SpoolJobs, AFailedWriteFailsTheRestOfTheJobAndNothingIsDelivered) {
  fs::path const port = root().path() / "port.bin";
  HANDLE h = add_printer(u"P", win32::to_utf16(port.string()));
  DWORD const id = start(h);
  {
    win32::SpoolWriteFailure guard(2);
    EXPECT_TRUE(write(h, "one"));
    EXPECT_FALSE(write(h, "two"));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_DISK_FULL});
    EXPECT_EQ(guard.refused(), 1);
  }
  EXPECT_TRUE(win32::spool_job_failed(h));
  EXPECT_FALSE(write(h, "three"));  // the guard is gone, the job stays failed
  EXPECT_EQ(GetLastError(), DWORD{ERROR_PRINT_CANCELLED});
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_FALSE(fs::exists(port));
  EXPECT_FALSE(fs::exists(spool(id)));
  ClosePrinter(h);
}

TEST_F(SpoolJobs, AbortAndCloseDropTheJobAndCallsWithoutAJobFail) {
  HANDLE h = add_printer(u"P", u"LPT1:");
  EXPECT_FALSE(write(h, "x"));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_SPL_NO_STARTDOC});
  EXPECT_FALSE(EndDocPrinter(h));
  DWORD const id = start(h);
  EXPECT_EQ(start(h), 0u);  // one job at a time per handle
  ASSERT_TRUE(write(h, "x"));
  ASSERT_TRUE(AbortPrinter(h));
  EXPECT_FALSE(fs::exists(spool(id)));
  DWORD const second = start(h);
  ASSERT_TRUE(write(h, "y"));
  ClosePrinter(h);
  EXPECT_FALSE(fs::exists(spool(second)));
}

}  // namespace
