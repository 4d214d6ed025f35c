// Escapes and the job information store.
#include "support/render_fixture.h"

#include <keld/escapes.h>

#include <page.h>

#include <cstring>
#include <string>
#include <vector>

namespace keld::render::test {
namespace {

class EscapeTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    printer_ = AddPrinter(u"esc", kModel3300);
    p_ = Enable(printer_, nullptr);
    ASSERT_NE(p_, nullptr);
    so_ = SurfaceOf(p_);
  }
  void TearDown() override {
    for (PDEV* p : {p_, other_})
      if (p) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    RenderTest::TearDown();
  }
  ULONG Esc(ULONG escape, ULONG inSize, void const* in, ULONG outSize = 0, void* out = nullptr) {
    return DrvEscape(&so_, escape, inSize, const_cast<void*>(in), outSize, out);
  }
  static std::string Text(JobString const& s) { return s.data ? std::string(reinterpret_cast<char*>(s.data), s.length) : "<none>"; }

  HANDLE printer_ = nullptr;
  PDEV* p_ = nullptr;
  PDEV* other_ = nullptr;
  SURFOBJ so_{};
};

TEST_F(EscapeTest, QuerySupport) {
  struct Case {
    DWORD escape;
    ULONG expected;
  } const cases[] = {{8, 1}, {17, 1}, {19, 1}, {10000, 1}, {10100, 1}, {11010, 1}, {11022, 0}, {11023, 1}, {11100, 1}, {12, 0}};
  for (Case const& c : cases) {
    EXPECT_EQ(DrvEscape(nullptr, 8, 4, const_cast<DWORD*>(&c.escape), 0, nullptr), c.expected) << c.escape;
    EXPECT_EQ(DrvDrawEscape(nullptr, 8, nullptr, nullptr, 4, const_cast<DWORD*>(&c.escape)), c.escape == 8 ? 1u : 0u);
  }
  EXPECT_EQ(DrvEscape(nullptr, 8, 2, const_cast<char*>("ab"), 0, nullptr), 0u);  // too short to hold a number
  // Everything else needs a device.
  EXPECT_EQ(DrvEscape(nullptr, 10000, 0, nullptr, 0, nullptr), 0u);
  SURFOBJ stale = so_;
  stale.dhpdev = reinterpret_cast<DHPDEV>(&so_);
  EXPECT_EQ(DrvEscape(&stale, 10000, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(EscapeTest, CopyCount) {
  struct Case {
    DWORD count, copies;
  } const cases[] = {{0, 1}, {1, 1}, {99, 99}, {120, 99}, {0xFFFFFFFF, 99}};
  for (Case const& c : cases) {
    DWORD out = 0xCCCCCCCC;
    EXPECT_EQ(Esc(17, 4, &c.count, 4, &out), 1u);
    EXPECT_EQ(p_->copies, c.copies) << c.count;
    EXPECT_EQ(out, c.copies);
  }
  DWORD out = 0xCCCCCCCC, count = 5;
  EXPECT_EQ(Esc(17, 4, &count, 2, &out), 1u);  // an output too small is left alone
  EXPECT_EQ(out, 0xCCCCCCCCu);
  EXPECT_EQ(Esc(17, 0, nullptr), 0u);
}

TEST_F(EscapeTest, StringsAreStoredBoundedAndTerminated) {
  EXPECT_EQ(Esc(11000, 5, "Title"), 1u);
  EXPECT_EQ(Text(p_->job.jobName), "Title");
  EXPECT_EQ(p_->job.jobName.data[5], 0);
  EXPECT_EQ(Esc(11000, 9, "ab\0cdefgh"), 1u);  // up to the first zero
  EXPECT_EQ(Text(p_->job.jobName), "ab");
  EXPECT_EQ(Esc(11000, 0, nullptr), 0u);
  std::string const huge(65536, 'z');
  EXPECT_EQ(Esc(11024, ULONG(huge.size()), huge.data()), 1u);
  EXPECT_EQ(p_->job.accountJobName.length, 4096u);
  // 11020/11021: size 0 without input clears; a size without input, or input without size, fails.
  EXPECT_EQ(Esc(11020, 3, "abc"), 1u);
  EXPECT_EQ(Esc(11020, 0, "abc"), 0u);
  EXPECT_EQ(Text(p_->job.accountId), "abc");
  EXPECT_EQ(Esc(11020, 3, nullptr), 0u);
  EXPECT_EQ(Esc(11020, 0, nullptr), 1u);
  EXPECT_EQ(Text(p_->job.accountId), "<none>");
  // 11027-11031 are cleared even when the new value is missing.
  EXPECT_EQ(Esc(11030, 4, "LPT1"), 1u);
  EXPECT_EQ(Esc(11030, 0, nullptr), 0u);
  EXPECT_EQ(Text(p_->job.portName), "<none>");
  // The wide output file name: whole characters and two zero bytes.
  char16_t const wide[] = u"C:\\OUT.PRN";
  EXPECT_EQ(Esc(11001, 7, wide), 1u);  // an odd size drops the half character
  EXPECT_EQ(p_->job.outputFile.length, 6u);
  EXPECT_EQ(p_->job.outputFile.data[6] | p_->job.outputFile.data[7], 0);
}

TEST_F(EscapeTest, RecordsNeedTheirSizeAndTheFormStoreHoldsFour) {
  OsVersionRecord version{};
  version.dwOSVersionInfoSize = 148;
  std::memset(version.szCSDVersion, 'S', sizeof version.szCSDVersion);  // unterminated text
  EXPECT_EQ(Esc(10200, 147, &version), 0u);
  EXPECT_EQ(Esc(10200, 148, &version), 1u);
  EXPECT_EQ(p_->job.osVersion.szCSDVersion[127], 0);

  FormRecord form{};
  for (int i = 0; i < kMaxFormRecords; ++i) {
    form.sFormId[0] = SHORT(i);
    EXPECT_EQ(Esc(11010, sizeof form, &form), 1u);
  }
  EXPECT_EQ(Esc(11010, sizeof form, &form), 0u);  // a fifth is refused
  EXPECT_EQ(Esc(11010, sizeof form - 1, &form), 0u);
  EXPECT_EQ(p_->job.formCount, kMaxFormRecords);
  EXPECT_EQ(p_->job.forms[3].sFormId[0], 3);

  std::vector<FontSubstRecord> table(3);
  table[2].lDeviceFont = 5;
  EXPECT_EQ(Esc(10100, ULONG(table.size() * sizeof table[0] + 10), table.data()), 1u);
  EXPECT_EQ(p_->job.substitutionCount, 3u);
  EXPECT_EQ(p_->job.substitutions[2].lDeviceFont, 5);
  EXPECT_EQ(Esc(10100, 0, nullptr), 0u);
}

TEST_F(EscapeTest, SwitchesTravelAsTheInputSize) {
  EXPECT_EQ(Esc(11026, 1, nullptr), 1u);
  EXPECT_EQ(p_->job.accountSwitch, 1u);
  EXPECT_EQ(Esc(11100, 0x10001, nullptr), 1u);
  EXPECT_EQ(p_->job.inchUnits, 1);
  EXPECT_EQ(Esc(10000, 0, nullptr), 1u);
  EXPECT_TRUE(p_->job.overprint);
  EXPECT_EQ(Esc(10001, 0, nullptr), 1u);
  EXPECT_FALSE(p_->job.overprint);
  DWORD id = 0;
  p_->jobId = 42;
  EXPECT_EQ(Esc(11023, 0, nullptr, 3, &id), 0u);
  EXPECT_EQ(Esc(11023, 0, nullptr, 4, &id), 1u);
  EXPECT_EQ(id, 42u);
}

TEST_F(EscapeTest, PassThroughWritesExactlyItsBytes) {
  DOC_INFO_1W doc{nullptr, nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  p_->raster = TRUE;
  ASSERT_TRUE(DrvStartDoc(&so_, nullptr, 7));
  BYTE const shortInput[] = {5, 0, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(Esc(19, sizeof shortInput, shortInput), 0u);
  BYTE const input[] = {3, 0, 'x', 'y', 'z', 'w'};
  EXPECT_EQ(Esc(19, sizeof input, input), 1u);
  EXPECT_TRUE(DrvEndDoc(&so_, 0));
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(win32::test::MachineRoot::read_file(PortFile(u"esc")), "xyz");
}

// A cancelled job ends with the printer reset: pass-through data after it, even more than the
// spool buffer holds, goes nowhere.
TEST_F(EscapeTest, PassThroughAfterACancelWritesNothing) {
  DOC_INFO_1W doc{nullptr, nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  p_->raster = TRUE;
  ASSERT_TRUE(DrvStartDoc(&so_, nullptr, 7));
  EXPECT_FALSE(CancelJob(p_));
  std::vector<BYTE> input(2 + 5000, 'p');
  input[0] = BYTE(5000 & 0xFF);
  input[1] = BYTE(5000 >> 8);
  EXPECT_EQ(Esc(19, ULONG(input.size()), input.data()), 0u);
  EXPECT_FALSE(DrvEndDoc(&so_, 0));
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(win32::test::MachineRoot::read_file(PortFile(u"esc")), "\x1b" "E");
}

// A reset during a job: the new device takes the job information over and continues the job.
TEST_F(EscapeTest, ResetTakesTheJobOver) {
  FormRecord form{};
  form.sPageRule = 4;
  ASSERT_EQ(Esc(11000, 3, "job"), 1u);
  ASSERT_EQ(Esc(11010, sizeof form, &form), 1u);
  ASSERT_EQ(Esc(11011, 2, "cc"), 1u);
  FontSubstRecord subst{};
  ASSERT_EQ(Esc(10100, sizeof subst, &subst), 1u);
  DOC_INFO_1W doc{nullptr, nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  p_->raster = TRUE;
  ASSERT_TRUE(DrvStartDoc(&so_, const_cast<char16_t*>(u"Document"), 9));
  BYTE const pending[] = {4, 0, 'o', 'l', 'd', '|'};
  ASSERT_EQ(Esc(19, sizeof pending, pending), 1u);  // still in the old device's spool buffer
  p_->pageCount = 3;
  p_->flags |= kFlagHeaderWritten;

  other_ = Enable(printer_, nullptr);
  ASSERT_NE(other_, nullptr);
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(p_), reinterpret_cast<DHPDEV>(other_)));
  EXPECT_EQ(Text(other_->job.jobName), "job");
  EXPECT_EQ(other_->job.formCount, 1);
  EXPECT_EQ(other_->job.forms[0].sPageRule, 4);
  EXPECT_EQ(Text(other_->job.colorAdjust[0]), "cc");
  EXPECT_EQ(other_->job.substitutionCount, 1u);
  EXPECT_EQ(other_->pageCount, 3u);
  EXPECT_EQ(other_->jobId, 9u);
  EXPECT_EQ(std::u16string(other_->docName), u"Document");
  EXPECT_TRUE(other_->flags & kFlagHeaderWritten);
  EXPECT_TRUE(other_->flags & kFlagContinued);
  // The old device gave them away: freeing both frees each item once.
  EXPECT_EQ(p_->job.jobName.data, nullptr);
  EXPECT_EQ(p_->job.substitutions, nullptr);
  // A continued job keeps its counters when its document starts on the new device.
  SURFOBJ so = SurfaceOf(other_);
  other_->raster = TRUE;
  ASSERT_TRUE(DrvStartDoc(&so, const_cast<char16_t*>(u"Other"), 9));
  EXPECT_EQ(other_->pageCount, 3u);
  EXPECT_EQ(std::u16string(other_->docName), u"Document");
  EXPECT_FALSE(DrvResetPDEV(reinterpret_cast<DHPDEV>(&so_), reinterpret_cast<DHPDEV>(other_)));
  BYTE const next[] = {3, 0, 'n', 'e', 'w'};
  ASSERT_EQ(DrvEscape(&so, 19, sizeof next, const_cast<BYTE*>(next), 0, nullptr), 1u);
  EXPECT_TRUE(DrvEndDoc(&so, 0));
  EXPECT_TRUE(EndDocPrinter(printer_));
  // Nothing the old device held was lost; the job end follows, as the header was out.
  EXPECT_EQ(win32::test::MachineRoot::read_file(PortFile(u"esc")),
            "old|new\x1b" "E\x1b%-12345X@PJL EOJ NAME = \"End \"\n\x1b%-12345X");
}

}  // namespace
}  // namespace keld::render::test
