// Print jobs: spool file bytes, ids, delivery to an output file or a path port, the write
// failure guard and abort.
#include "support/machine_root.h"
#include "win32/error.h"
#include "win32/text.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets its own machine root, so job ids start at 1 and spool files live under that root.
// SetUp installs the level 2 driver "Model" that add_printer names.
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
    // The check is non-fatal, so a failed add still returns the null handle to the test.
    EXPECT_NE(h, nullptr);
    return h;
  }
  // Starts a job named "doc" with an optional output file and returns the job id, or 0 when the
  // job is refused.
  static DWORD start(HANDLE h, char16_t const* output = nullptr) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), const_cast<LPWSTR>(output), nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  }
  static BOOL write(HANDLE h, std::string const& bytes) {
    DWORD written = 0;
    BOOL const ok = WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    if (ok) {
      // The byte count is checked only on success, since some tests expect the write to be
      // refused.
      EXPECT_EQ(written, bytes.size());
    }
    return ok;
  }
  fs::path spool(DWORD id) const {
    char name[16];
    // The id is zero-padded to five digits, so job 1 is 00001.SPL.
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
  // The literal is split so the hex escape ends after 1b instead of taking the E in, and the
  // explicit length keeps the embedded NUL in the next write.
  ASSERT_TRUE(write(h, std::string("\x1b" "E", 2)));
  ASSERT_TRUE(write(h, std::string("\0page\xff", 6)));
  // The spool file holds both writes back to back: 2 + 6 = 8 bytes, including the NUL and the
  // 0xff.
  EXPECT_EQ(win32::test::MachineRoot::read_file(spool(id)), std::string("\x1b" "E\0page\xff", 8));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(win32::test::MachineRoot::read_file(out), std::string("\x1b" "E\0page\xff", 8));
  // Delivering the job to its output file removes the spool file.
  EXPECT_FALSE(fs::exists(spool(id)));
  // Ids count up per machine root, across printers.
  HANDLE other = add_printer(u"Q", u"LPT1:");
  // The first job on printer Q still gets id 2.
  EXPECT_EQ(start(other), 2u);
  EXPECT_TRUE(EndDocPrinter(other));
  EXPECT_TRUE(fs::exists(spool(2)));  // LPT1: is no path: the job stays in the spool folder
  ClosePrinter(other);
  ClosePrinter(h);
}

// GetJobW: an open job of the printer through any of its handles, with the size contract; a
// job of another printer, a finished job and other levels are refused.
TEST_F(SpoolJobs, GetJobDescribesAnOpenJobOfThePrinter) {
  HANDLE h = add_printer(u"P", u"LPT1:");
  HANDLE other = add_printer(u"Q", u"LPT1:");
  HANDLE again = nullptr;
  // A second handle on P; the job started through h must be visible through it.
  ASSERT_TRUE(OpenPrinterW(u"P", &again, nullptr));
  DWORD const id = start(h);
  ASSERT_NE(id, 0u);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(again, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // The record needs more than its fixed part because its strings follow it in the same buffer.
  ASSERT_GT(needed, sizeof(JOB_INFO_1W));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetJobW(again, id, 1, buffer.data(), needed, &needed));
  auto const* info = reinterpret_cast<JOB_INFO_1W const*>(buffer.data());
  EXPECT_EQ(info->JobId, id);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"P");
  EXPECT_EQ(std::u16string(info->pDocument), u"doc");
  EXPECT_NE(std::u16string(info->pUserName), u"");
  // Each row records its own source line so a failure points at that row.
  struct Refused {
    int line;
    HANDLE printer;
    DWORD level;
    DWORD error;
  } const refused[] = {
      {__LINE__, other, 1, ERROR_INVALID_PARAMETER},  // the job is P's
      {__LINE__, again, 2, ERROR_INVALID_LEVEL},
  };
  for (auto const& r : refused) {
    SCOPED_TRACE(r.line);
    SetLastError(0);
    EXPECT_FALSE(GetJobW(r.printer, id, r.level, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), r.error);
  }
  ASSERT_TRUE(EndDocPrinter(h));
  SetLastError(0);
  // Once ended, the job is no longer open and GetJobW refuses it.
  EXPECT_FALSE(GetJobW(again, id, 1, buffer.data(), DWORD(buffer.size()), &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(again);
  ClosePrinter(other);
  ClosePrinter(h);
}

TEST_F(SpoolJobs, APortThatIsAPathReceivesTheJob) {
  fs::path const port = root().path() / "port.bin";
  HANDLE h = add_printer(u"P", win32::to_utf16(port.string()));
  ASSERT_NE(start(h), 0u);
  // At EndDocPrinter the spooled bytes are written to the file the port names.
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
    // With a guard built with 2, the first write goes through and the second fails with
    // ERROR_DISK_FULL, which refused() counts once.
    win32::SpoolWriteFailure guard(2);
    EXPECT_TRUE(write(h, "one"));
    EXPECT_FALSE(write(h, "two"));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_DISK_FULL});
    EXPECT_EQ(guard.refused(), 1);
  }
  // The job stays marked as failed after the guard is destroyed.
  EXPECT_TRUE(win32::spool_job_failed(h));
  EXPECT_FALSE(write(h, "three"));  // the guard is gone, the job stays failed
  EXPECT_EQ(GetLastError(), DWORD{ERROR_PRINT_CANCELLED});
  // Ending a failed job fails and delivers nothing; neither the port file nor the spool file
  // remains.
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_FALSE(fs::exists(port));
  EXPECT_FALSE(fs::exists(spool(id)));
  ClosePrinter(h);
}

TEST_F(SpoolJobs, AbortAndCloseDropTheJobAndCallsWithoutAJobFail) {
  HANDLE h = add_printer(u"P", u"LPT1:");
  // Before StartDocPrinter, writes fail with ERROR_SPL_NO_STARTDOC and ending a job fails too.
  EXPECT_FALSE(write(h, "x"));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_SPL_NO_STARTDOC});
  EXPECT_FALSE(EndDocPrinter(h));
  DWORD const id = start(h);
  EXPECT_EQ(start(h), 0u);  // one job at a time per handle
  ASSERT_TRUE(write(h, "x"));
  // Aborting deletes the spool file, and the same handle can then start another job.
  ASSERT_TRUE(AbortPrinter(h));
  EXPECT_FALSE(fs::exists(spool(id)));
  DWORD const second = start(h);
  ASSERT_TRUE(write(h, "y"));
  // Closing a handle that has an open job also removes that job's spool file.
  ClosePrinter(h);
  EXPECT_FALSE(fs::exists(spool(second)));
}

}  // namespace
