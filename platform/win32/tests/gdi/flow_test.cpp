// How the engine drives a printer driver: the order of the DDI calls for banded and unbanded
// surfaces, hooks, paths as the driver enumerates them, device reset, escapes and the trace.
#include "printer_fixture.h"
#include "win32/winddi.h"

#include <gtest/gtest.h>

namespace {

using win32::test::RecordingPrinter;
using Names = std::vector<std::string>;

// Tests here read the driver's call log through calls() and call_names(). A read appears to empty
// the log: after a call such as calls() whose result is dropped, the next read holds only the
// calls made since.
class Flow : public RecordingPrinter {
 protected:
  // One job of one page with a rectangle on it.
  void print_one_page() {
    // Because ASSERT_* returns only from this helper, a failed step stops the helper early, and
    // the calling test goes on to check the log.
    HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW doc{sizeof(DOCINFOW), u"Flow", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 50, 40));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
  }
};

// The Rectangle is not hooked, so the engine draws it itself and no drawing call appears. The
// whole page reaches the driver through one DrvSendPage between DrvStartPage and DrvEndDoc.
// CreateDC enables the driver, PDEV and surface, and DeleteDC disables them in reverse.
TEST_F(Flow, AnUnbandedSurfaceGetsItsPageOnceAndSendPage) {
  print_one_page();
  EXPECT_EQ(call_names(), (Names{"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface",
                                 "DrvStartDoc", "DrvStartPage", "DrvSendPage", "DrvEndDoc", "DrvDisableSurface",
                                 "DrvDisablePDEV", "DrvDisableDriver"}));
}

TEST_F(Flow, ABandedSurfaceGetsThePageReplayedBandByBand) {
  set(u"Bands", 3);
  set(u"Hooks", HOOK_FILLPATH);
  // Only DrvFillPath is hooked, so the journaled Rectangle reaches the driver as fills.
  print_one_page();
  // Height 90 in bands of 30: the journaled fill reaches the driver once per band.
  EXPECT_EQ(call_names(), (Names{"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface",
                                 "DrvStartDoc", "DrvStartPage", "DrvStartBanding", "DrvFillPath", "DrvNextBand",
                                 "DrvFillPath", "DrvNextBand", "DrvFillPath", "DrvNextBand", "DrvEndDoc",
                                 "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}));
}

// Under banding, the driver created here omits its band calls, so the page cannot be replayed.
// EndPage fails as a cancelled print, yet AbortDoc still ends the job.
TEST_F(Flow, ABandedSurfaceWithoutTheBandCallsFailsItsPage) {
  set(u"Bands", 3);
  // The variable is set only around CreateDCW, so whatever reads it does so while the device is
  // created. Later tests start without it.
  setenv("W32_RECDRV_NO_BAND_CALLS", "1", 1);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  unsetenv("W32_RECDRV_NO_BAND_CALLS");
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW doc{sizeof(DOCINFOW), u"Flow", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(Rectangle(dc, 10, 10, 50, 40));
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_PRINT_CANCELLED});
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// Two contexts on one printer share the loaded driver. DrvEnableDriver runs once, and each context
// gets its own PDEV and surface.
TEST_F(Flow, TheDriverIsEnabledOncePerLoadAndDisabledAfterItsLastDevice) {
  HDC first = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  HDC second = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_EQ(call_names(), (Names{"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface",
                                 "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvDisableSurface",
                                 "DrvDisablePDEV"}));
  EXPECT_TRUE(DeleteDC(second));
  // DrvDisableDriver appears only after the last context is deleted.
  EXPECT_EQ(call_names(), (Names{"DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"}));
  // A context that has already been deleted cannot be deleted again.
  EXPECT_FALSE(DeleteDC(second));
}

TEST_F(Flow, HookedCallsGoToTheDriverWithPathsItCanTake) {
  set(u"Device", 1);
  set(u"Hooks", HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Hooks", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // This discards the setup calls, so the log read below holds only the eight drawing calls.
  calls();
  MoveToEx(dc, 5, 5, nullptr);
  // The line runs to x 200 on a page 120 wide.
  EXPECT_TRUE(LineTo(dc, 200, 5));                 // leaves the page: clipped (DC_RECT)
  EXPECT_TRUE(Ellipse(dc, 10, 10, 30, 30));        // no GCAPS_BEZIERS: flattened
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, hatch);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 8, PATCOPY));
  SelectObject(dc, old);
  SetTextColor(dc, RGB(0, 0, 255));
  EXPECT_TRUE(TextOutW(dc, 10, 40, u"Hi", 2));
  BYTE const pixel[4] = {0, 0, 255, 0};
  BITMAPINFO bmi{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
  // The 1x1 32-bit source is stretched to 4x4. The return value of 1 is the number of scan lines
  // used.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 1, 1, pixel, &bmi, DIB_RGB_COLORS, SRCCOPY), 1);
  std::vector<std::string> log = calls();
  ASSERT_EQ(log.size(), 8u) << testing::PrintToString(log);
  EXPECT_EQ(log[0], "DrvStrokePath clip=1 curves=2 [BE2]");
  // The fill's point count depends on flattening, so only the prefix is fixed. The checks below
  // ensure the flattened ellipse carries no Bezier marker.
  EXPECT_EQ(log[1].substr(0, 26), "DrvFillPath clip=0 curves=");
  EXPECT_EQ(log[1].find("beziers"), std::string::npos);
  EXPECT_EQ(log[1].find("Z"), std::string::npos);
  // The ellipse's outline is stroked after its fill.
  EXPECT_EQ(log[2].substr(0, 13), "DrvStrokePath");
  // A pattern brush is realised by the driver on its first ask, with the hatch's own bits.
  EXPECT_EQ(log[3], "DrvBitBlt rop=F0F0 brush=pattern rect=0,0,8,8");
  EXPECT_EQ(log[4], "DrvRealizeBrush hatch=4 row0=01 line=FF0000");  // PAL_BGR: red is 0xFF0000
  EXPECT_EQ(log[5], "realized=4");
  EXPECT_EQ(log[6], "DrvTextOut \"Hi\" glyphs=2 color=FF0000 truetype=1");  // COLORREF 0x00BBGGRR
  EXPECT_EQ(log[7], "DrvStretchBlt src=1x1 format=6");
  DeleteObject(hatch);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
}

// With GCAPS_DITHERONREALIZE, even a solid brush is realised through DrvRealizeBrush on the
// driver's first ask.
TEST_F(Flow, SolidBrushesAreRealisedAsDitherColoursWhenTheDriverAsksForIt) {
  set(u"Device", 1);
  set(u"Hooks", HOOK_BITBLT);
  set(u"Caps", GCAPS_DITHERONREALIZE);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  SelectObject(dc, brush);
  calls();
  // Negative extents are normalised: starting at (4,4) with width and height -4 gives the
  // rectangle 0,0,4,4.
  EXPECT_TRUE(PatBlt(dc, 4, 4, -4, -4, PATCOPY));
  EXPECT_EQ(calls(), (std::vector<std::string>{"DrvBitBlt rop=F0F0 brush=solid rect=0,0,4,4",
                                               "DrvRealizeBrush hatch=80030201 row0=FF line=010203",
                                               "realized=80030201"}));
  // The stock brush replaces ours first, so the checked DeleteObject does not act on a selected
  // brush.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  DeleteDC(dc);
}

// With GCAPS_BEZIERS set and both stroke and fill hooked, each shape arrives as a single
// DrvStrokeAndFillPath. The ellipse keeps its curves, while the polygon has straight sides only.
TEST_F(Flow, BeziersReachADriverThatTakesThem) {
  set(u"Device", 1);
  set(u"Hooks", HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH);
  set(u"Caps", GCAPS_BEZIERS);
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  calls();
  EXPECT_TRUE(Ellipse(dc, 10, 10, 31, 41));
  EXPECT_EQ(calls(), (std::vector<std::string>{"DrvStrokeAndFillPath clip=0 curves=4 beziers [BECZ13]"}));
  POINT const points[] = {{10, 10}, {15, 10}, {15, 15}};
  EXPECT_TRUE(Polygon(dc, points, 3));
  EXPECT_EQ(calls(), (std::vector<std::string>{"DrvStrokeAndFillPath clip=0 curves=3 [BEC3]"}));
  DeleteDC(dc);
}

TEST_F(Flow, ResetSwapsTheDeviceBetweenPagesAndTheJobGoesOn) {
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
  int const job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  // Inside a page, reset is refused and the page goes on.
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);  // not inside a page
  ASSERT_GT(EndPage(dc), 0);
  calls();
  // Between pages, reset returns the same handle. A new PDEV is enabled and completed, the old one
  // is handed over through DrvResetPDEV, and a new surface is enabled. The old surface and PDEV
  // are then disabled, and the document restarts with the same job number.
  EXPECT_EQ(ResetDCW(dc, nullptr), dc);
  std::vector<std::string> log = calls();
  EXPECT_EQ(log, (std::vector<std::string>{"DrvEnablePDEV devmode=no size=0", "DrvCompletePDEV", "DrvResetPDEV",
                                           "DrvEnableSurface bands=0", "DrvDisableSurface", "DrvDisablePDEV",
                                           "DrvStartDoc Reset " + std::to_string(job)}));
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // Pages before and after the reset both reach the output.
  EXPECT_EQ(pages(output()).size(), 2u);
}

TEST_F(Flow, EscapesPassToTheDriverAndTheTraceLogsEveryCall) {
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DWORD const query = PASSTHROUGH;
  // QUERYESCSUPPORT takes the escape to ask about as a 4-byte value. It returns 1 when the driver
  // supports that escape.
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&query), 0, nullptr), 1);
  EXPECT_EQ(ExtEscape(dc, 12345, 0, nullptr, 0, nullptr), 0);
  // A negative input size is refused with -1.
  EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, -1, nullptr, 0, nullptr), -1);
  DOCINFOW doc{sizeof(DOCINFOW), u"Esc", nullptr, nullptr, 0};
  // Tracing is switched on and stderr captured before StartDocW, so the document's calls are
  // traced.
  setenv("W32_GDI_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  ASSERT_GT(StartDocW(dc, &doc), 0);
  // PASSTHROUGH data is a WORD byte count followed by the bytes. The literal is split because
  // "\x00abc" would be read as one hex escape. Passing 5 leaves out the terminating null.
  char const pass[] = "\x03\x00" "abc";
  EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 5, pass, 0, nullptr), 1);
  ASSERT_GT(EndDoc(dc), 0);
  std::string const trace = testing::internal::GetCapturedStderr();
  unsetenv("W32_GDI_TRACE");
  EXPECT_NE(trace.find("DrvStartDoc(job 1) = 1"), std::string::npos) << trace;
  EXPECT_NE(trace.find("DrvEscape(19, in 5, out 0) = 1"), std::string::npos) << trace;
  EXPECT_NE(trace.find("DrvEndDoc(0) = 1"), std::string::npos) << trace;
  DeleteDC(dc);
  // The three passed bytes appear in the output between the document line and its trailer.
  EXPECT_EQ(output(), "DOC Esc\nabcEND\n");
}

TEST_F(Flow, CapabilitiesComeFromTheDriversDeviceInformation) {
  HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 90);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 120);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING, 0);
  DeleteDC(dc);
  // Once the context is deleted, its handle yields 0.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
}

TEST_F(Flow, AnUnknownPrinterOrDriverGivesNoContext) {
  // Clearing the error first ensures the checked value comes from CreateDCW.
  SetLastError(0);
  EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
  // With the driver's library gone, the printer is still known but no context can be made.
  std::filesystem::remove(root().path() / "spool" / "drivers" / "w32x86" / "3" / "libRECDRV.so");
  EXPECT_EQ(CreateDCW(nullptr, u"Rec", nullptr, nullptr), nullptr);
  EXPECT_NE(GetLastError(), DWORD{0});
}

}  // namespace
