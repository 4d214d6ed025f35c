// KELD_UM driven by the engine as an application prints: CreateDCW … EndDoc on a printer of
// the recording module, whose job bytes show the job header, every pixel row sent (with a
// hash of its pixels), page ends and the job end.
#include "support/render_fixture.h"

#include <win32/registry.h>
#include <win32/winddi.h>

#include <algorithm>
#include <string>
#include <thread>

namespace keld::render::test {
namespace {

// The rows of a job's bytes in page order: band division and band order must not change them.
std::string SortedRows(std::string const& job) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < job.size()) {
    std::size_t const end = job.find('\n', start);
    std::string line = job.substr(start, end - start);
    if (!line.empty() && line[0] != '[') rows.push_back(line);
    start = end == std::string::npos ? job.size() : end + 1;
  }
  std::sort(rows.begin(), rows.end(), [](std::string const& a, std::string const& b) {
    int const ya = std::stoi(a), yb = std::stoi(b);
    return ya != yb ? ya < yb : a < b;
  });
  std::string out;
  for (auto const& r : rows) out += r + "\n";
  return out;
}

std::size_t Count(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class FrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    printer_ = AddPrinter(u"frame", kModel3300, u"KELDUMREC.DLL");
  }

  void SetBanding(DWORD bands) {
    SetPrinterDataW(printer_, u"Banding", REG_DWORD, reinterpret_cast<BYTE const*>(&bands), sizeof bands);
  }

  QVDEVMODE Raster(SHORT quality = -1) {
    QVDEVMODE dm = Defaults(printer_);
    dm.priv.wResFontSwitch = 1;
    dm.dm.dmPrintQuality = quality;  // the lowest resolution keeps the page small
    return dm;
  }

  // A page with shapes across its whole height, so every band has something of it.
  static void Draw(HDC dc, int page) {
    HBRUSH red = CreateSolidBrush(RGB(220, 20, 20 * page));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(red));
    Rectangle(dc, 40, 40, 900, 3000);
    Ellipse(dc, 300, 500, 1800, 2200);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 2000, 3200);
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(red));
  }

  // Prints `pages` pages and returns the delivered job ("" when nothing was delivered).
  std::string Print(QVDEVMODE& dm, int pages, ABORTPROC abort = nullptr, bool* ok = nullptr) {
    std::filesystem::remove(PortFile(u"frame"));
    HDC dc = CreateDCW(nullptr, u"frame", nullptr, &dm.dm);
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return {};
    if (abort) SetAbortProc(dc, abort);
    DOCINFOW doc{sizeof(DOCINFOW), u"frame test", nullptr, nullptr, 0};
    bool good = StartDocW(dc, &doc) > 0;
    for (int page = 0; good && page < pages; ++page) {
      good = StartPage(dc) > 0;
      if (good) Draw(dc, page);
      good = good && EndPage(dc) > 0;
    }
    good = EndDoc(dc) > 0 && good;
    DeleteDC(dc);
    if (ok) *ok = good;
    return win32::test::MachineRoot::read_file(PortFile(u"frame"));
  }

  HANDLE printer_ = nullptr;
};

TEST_F(FrameTest, BandsOfAnyCountAndOrderSendTheSamePage) {
  QVDEVMODE dm = Raster();
  SetBanding(0);
  std::string const one = Print(dm, 2);
  ASSERT_EQ(one.rfind("[HDR]", 0), 0u) << one.substr(0, 40);
  EXPECT_EQ(Count(one, "[PAGE]"), 2u);
  EXPECT_EQ(Count(one, "[END]"), 1u);
  EXPECT_EQ(one.substr(one.size() - 6), "[END]\n");
  std::string const rows = SortedRows(one);
  ASSERT_FALSE(rows.empty());

  SetBanding(3);
  std::string const four = Print(dm, 2);
  EXPECT_TRUE(SortedRows(four) == rows);

  dm.priv.wImageFlags = 1;  // bands down, last band first
  std::string const reversed = Print(dm, 2);
  EXPECT_TRUE(SortedRows(reversed) == rows);
  EXPECT_FALSE(reversed == four);  // the rows came in another order
}

// When the band buffer cannot be had at full size, the page goes in smaller bands, up to 8,
// with the same pixels; when even 8 bands do not fit, the device cannot draw.
TEST_F(FrameTest, BandRetryUnderShortMemory) {
  QVDEVMODE dm = Raster();
  SetBanding(0);
  std::string const whole = SortedRows(Print(dm, 1));
  {
    win32::EngAllocFailure guard(4 * 1024 * 1024);  // a 300-dpi page needs about 23 MB in one band
    std::string const job = Print(dm, 1);
    EXPECT_GT(guard.refused(), 0);
    EXPECT_TRUE(SortedRows(job) == whole);
  }
  {
    win32::EngAllocFailure guard(64 * 1024);
    HDC dc = CreateDCW(nullptr, u"frame", nullptr, &dm.dm);
    EXPECT_EQ(dc, nullptr);
    if (dc) DeleteDC(dc);
  }
}

BOOL CancelAtOnce(HDC, int) { return FALSE; }

TEST_F(FrameTest, CancelMidPageResetsThePrinterWithoutTrailer) {
  QVDEVMODE dm = Raster();
  SetBanding(3);
  bool ok = true;
  std::string const job = Print(dm, 2, CancelAtOnce, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(job.find("\x1b" "E"), std::string::npos);
  EXPECT_EQ(job.find("[END]"), std::string::npos);
  EXPECT_EQ(job.find("[PAGE]"), std::string::npos);
}

TEST_F(FrameTest, AFailedWriteFailsTheJobAndDeliversNothing) {
  QVDEVMODE dm = Raster();
  SetBanding(0);
  win32::SpoolWriteFailure guard(2);
  bool ok = true;
  std::string const job = Print(dm, 3, nullptr, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(guard.refused(), 1);  // nothing was tried after the failure
  EXPECT_EQ(job, "");
}

TEST_F(FrameTest, HpGl2PagesAndSheets) {
  QVDEVMODE dm = Defaults(printer_);
  dm.priv.wResFontSwitch = 0;
  std::string const job = Print(dm, 3);
  // One job header, a page header per page (the recording writes "[HDR]" only once), the page
  // ends and the job end; the drawing itself is not written by this module yet.
  EXPECT_EQ(Count(job, "[HDR]"), 1u);
  EXPECT_EQ(Count(job, "[PAGE]"), 3u);
  EXPECT_EQ(Count(job, "[END]"), 1u);
}

TEST_F(FrameTest, TwoJobsOnTwoThreadsGiveTheBytesOfOneAfterTheOther) {
  HANDLE second = AddPrinter(u"frame2", kModel3300, u"KELDUMREC.DLL");
  ASSERT_NE(second, nullptr);
  QVDEVMODE dm = Raster();
  SetBanding(1);
  SetPrinterDataW(second, u"Banding", REG_DWORD, reinterpret_cast<BYTE const*>("\1\0\0\0"), 4);
  std::string const alone = Print(dm, 2);
  auto job = [&](char16_t const* name) {
    HDC dc = CreateDCW(nullptr, name, nullptr, &dm.dm);
    if (!dc) return;
    DOCINFOW doc{sizeof(DOCINFOW), u"thread", nullptr, nullptr, 0};
    if (StartDocW(dc, &doc) > 0) {
      for (int page = 0; page < 2; ++page)
        if (StartPage(dc) > 0) {
          Draw(dc, page);
          EndPage(dc);
        }
      EndDoc(dc);
    }
    DeleteDC(dc);
  };
  std::filesystem::remove(PortFile(u"frame"));
  std::thread a(job, u"frame"), b(job, u"frame2");
  a.join();
  b.join();
  EXPECT_TRUE(win32::test::MachineRoot::read_file(PortFile(u"frame")) == alone);
  EXPECT_TRUE(win32::test::MachineRoot::read_file(PortFile(u"frame2")) == alone);
}

}  // namespace
}  // namespace keld::render::test

#if defined(__SANITIZE_THREAD__)
// cairo is not built for the thread checker: its pools of freed paths and patterns are shared
// between threads through atomic operations the checker cannot see, which it would report as
// races between two pages drawn at once.
extern "C" __attribute__((used)) const char* __tsan_default_suppressions() {
  return "race:libcairo.so\n";
}
#endif
