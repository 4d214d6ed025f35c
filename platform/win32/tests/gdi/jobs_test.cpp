// Jobs through the engine: spooled bytes and their delivery, a failing spooler write, the
// application's abort procedure, job settings of any bytes, and jobs on two threads.
#include "printer_fixture.h"
#include "win32/winddi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

namespace {

using win32::test::RecordingPrinter;

class Jobs : public RecordingPrinter {};

// A page with a little of everything, for comparing whole jobs.
void draw(HDC dc, int seed) {
  // The seed changes the brush colour and the rectangle's left edge, so pages and jobs differ. The
  // seeds used in these tests go up to 3, which keeps seed * 40 at 120 or less. The old object is
  // selected back before the brush is deleted.
  HBRUSH brush = CreateSolidBrush(RGB(seed * 40, 100, 200));
  HGDIOBJ old = SelectObject(dc, brush);
  Rectangle(dc, 5 + seed, 5, 60, 50);
  Ellipse(dc, 40, 30, 110, 85);
  SelectObject(dc, old);
  DeleteObject(brush);
  TextOutW(dc, 10, 60, u"Job", 3);
}

TEST_F(Jobs, TheJobIsSpooledAndDeliveredToTheDocumentsOutputFile) {
  set(u"Bands", 3);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::string const out = (root().path() / "mine.prn").string();
  std::u16string const out16 = win32::to_utf16(out);
  DOCINFOW doc{sizeof(DOCINFOW), u"Spooled", out16.c_str(), nullptr, 0};
  int const job = StartDocW(dc, &doc);
  // This is the first job on a fresh machine root, so it gets number 1, which names the spool file
  // 00001.SPL.
  ASSERT_EQ(job, 1);
  // While the job runs its bytes sit in the spool file.
  EXPECT_EQ(win32::test::MachineRoot::read_file(root().path() / "spool" / "printers" / "00001.SPL"), "DOC Spooled\n");
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    draw(dc, page);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string const bytes = win32::test::MachineRoot::read_file(out);
  ASSERT_EQ(bytes.substr(0, 12), "DOC Spooled\n");
  ASSERT_EQ(bytes.substr(bytes.size() - 4), "END\n");
  EXPECT_EQ(pages(bytes).size(), 2u);
  // The job's bytes go to the named output file. Afterward the spool file is gone.
  EXPECT_EQ(output(), "");  // the port got nothing: the document named its own output
  EXPECT_FALSE(std::filesystem::exists(root().path() / "spool" / "printers" / "00001.SPL"));
}

TEST_F(Jobs, AFailedSpoolerWriteFailsEveryLaterCallAndTheJobIsNotDelivered) {
  // Both the unbanded and the banded page paths must fail the same way.
  for (DWORD bands : {0u, 3u}) {
    SCOPED_TRACE(bands);
    set(u"Bands", bands);
    HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Lost", nullptr, nullptr, 0};
    win32::SpoolWriteFailure guard(2);  // the document line succeeds, the first page fails
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(Rectangle(dc, 1, 1, 20, 20));
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(guard.refused(), 1);
    // This empties the log so that only the driver calls made after the failure are checked.
    calls();
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_FALSE(Rectangle(dc, 1, 1, 20, 20));
    EXPECT_FALSE(TextOutW(dc, 1, 1, u"x", 1));
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // The driver saw no page start and no drawing; its document was ended as aborted.
    EXPECT_EQ(call_names(), (std::vector<std::string>{"DrvEndDoc"}));
    DeleteDC(dc);
    EXPECT_FALSE(std::filesystem::exists(output_path(u"Rec")));
  }
}

// The counter is per thread and never resets, so only the first ask on a thread returns TRUE (go
// on). Every later ask returns FALSE, which cancels the job.
BOOL cancel_at_second_ask(HDC, int) {
  static thread_local int asked = 0;
  return ++asked < 2;
}

TEST_F(Jobs, TheAbortProcedureIsAskedBetweenBandsAndCancelsTheJob) {
  set(u"Bands", 3);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(SetAbortProc(dc, cancel_at_second_ask), 0);
  DOCINFOW doc{sizeof(DOCINFOW), u"Cancelled", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  draw(dc, 1);
  calls();
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  // The first ask is answered TRUE and the second FALSE, so two bands finish before the cancel. No
  // drawing calls appear because nothing is hooked.
  EXPECT_EQ(call_names(), (std::vector<std::string>{"DrvStartBanding", "DrvNextBand", "DrvNextBand", "cancelled",
                                                     "DrvEndDoc"}));
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
  // What was spooled ends with the driver's printer reset, and no trailer follows.
  EXPECT_EQ(output(), std::string("DOC Cancelled\n\x1b" "E"));
}

TEST_F(Jobs, AbortDocDropsTheJob) {
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Dropped", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // AbortDoc is called in the middle of a page.
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  DeleteDC(dc);
  EXPECT_FALSE(std::filesystem::exists(output_path(u"Rec")));
  // The check passes whether the spool folder is empty or just lacks this job's file.
  EXPECT_TRUE(std::filesystem::is_empty(root().path() / "spool" / "printers") ||
              !std::filesystem::exists(root().path() / "spool" / "printers" / "00001.SPL"));
}

TEST_F(Jobs, JobSettingsOfAnyBytesReachTheDriverWithinTheirBounds) {
  // A fixed seed makes the random job settings the same on every run.
  std::mt19937 random(7);
  struct Case {
    WORD size, extra;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{72, 0}, Case{220, 0}, Case{220, 1552}, Case{300, 7}}) {
    // Offsets 68 and 70 are DEVMODEW's dmSize and dmDriverExtra. The buffer is at least 72 bytes
    // so both fit, and the rest is random. The declared sizes may claim more bytes than the random
    // ones around them make sense of.
    std::vector<BYTE> bytes(std::max<std::size_t>(std::size_t{c.size} + c.extra, 72));
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    std::memcpy(&bytes[68], &c.size, 2);
    std::memcpy(&bytes[70], &c.extra, 2);
    HDC dc = CreateDCW(nullptr, u"Rec", nullptr, reinterpret_cast<DEVMODEW const*>(bytes.data()));
    ASSERT_NE(dc, nullptr) << c.size;
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
    EXPECT_TRUE(DeleteDC(dc));
    // Entry 0 is DrvEnableDriver. The preceding DeleteDC disabled the driver, so each loop starts
    // it afresh, and entry 1 is the PDEV.
    EXPECT_EQ(calls()[1], "DrvEnablePDEV devmode=yes size=" + std::to_string(c.size));
  }
  // Without job settings of its own the device gets the printer's default settings.
  std::vector<BYTE> defaults(228, 0);
  WORD const size = 220, extra = 8;
  std::memcpy(&defaults[68], &size, 2);
  std::memcpy(&defaults[70], &extra, 2);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Rec", &h, nullptr));
  PRINTER_INFO_2W info{};
  info.pDevMode = reinterpret_cast<LPDEVMODEW>(defaults.data());
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info), 0));
  ClosePrinter(h);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DeleteDC(dc);
  EXPECT_EQ(calls()[1], "DrvEnablePDEV devmode=yes size=220");
}

// The jobs first run one after the other to record the expected bytes of each printer. The outputs
// are then removed, and the same jobs run at once on two threads. Each output must match its
// sequential run exactly.
TEST_F(Jobs, TwoJobsOnTwoThreadsGiveTheBytesOfTwoJobsInTurn) {
  add_printer(u"Other");
  set(u"Bands", 3, u"Rec");
  set(u"Bands", 8, u"Other");
  // ASSERT_* inside the lambda returns only from the lambda, so a failed step ends that job's
  // thread early.
  auto job = [](char16_t const* printer, int seed) {
    HDC dc = CreateDCW(nullptr, printer, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Twin", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    for (int page = 0; page < 3; ++page) {
      ASSERT_GT(StartPage(dc), 0);
      draw(dc, seed + page);
      ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
  };
  job(u"Rec", 0);
  job(u"Other", 1);
  std::string const first = output(u"Rec"), second = output(u"Other");
  std::filesystem::remove(output_path(u"Rec"));
  std::filesystem::remove(output_path(u"Other"));
  std::thread a(job, u"Rec", 0), b(job, u"Other", 1);
  a.join();
  b.join();
  EXPECT_EQ(pages(first).size(), 3u);
  EXPECT_TRUE(output(u"Rec") == first);
  EXPECT_TRUE(output(u"Other") == second);
}

}  // namespace
