// Enabling the driver and its devices: the exports, device creation on the three models in
// both modes, the normalisation of the job settings, and job settings of any bytes.
#include "support/render_fixture.h"

#include <keld/device_fonts.h>
#include <keld/model_layout.h>
#include <win32/registry.h>

#include <array>
#include <cstring>
#include <random>

namespace keld::render::test {
namespace {

TEST(DriverExports, QueryAndEnable) {
  DWORD needed = 0;
  BYTE buffer[4];
  // Filling with 0xCC makes any byte written by the failed short-buffer query show up in
  // buffer[0].
  std::memset(buffer, 0xCC, sizeof buffer);
  EXPECT_FALSE(QueryDriverInfo(DRVQUERY_USERMODE, buffer, 3, &needed));
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(buffer[0], 0xCC);
  // Query 2 fails even with four bytes of room, so only DRVQUERY_USERMODE is answered.
  EXPECT_FALSE(QueryDriverInfo(2, buffer, 4, &needed));
  EXPECT_TRUE(QueryDriverInfo(DRVQUERY_USERMODE, buffer, 4, &needed));
  DWORD mode;
  std::memcpy(&mode, buffer, 4);
  EXPECT_EQ(mode, 1u);

  DRVENABLEDATA data{};
  // Version 0x1FFFF, one below 0x20000, is refused, and so is a record size of 11. Only the full
  // DRVENABLEDATA with version 0x20000 fills the record.
  EXPECT_FALSE(EnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_FALSE(EnableDriver(0x20000, 11, &data));
  ASSERT_TRUE(EnableDriver(0x20000, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  // This is an ASSERT because the loop below reads 30 entries of pdrvfn and would run past a
  // shorter table.
  ASSERT_EQ(data.c, 30u);
  // These are the function indices in table order. The loop pins both the set and the order, and
  // every entry must carry a non-null function.
  ULONG const expected[] = {0, 7, 1, 2, 3, 4, 13, 33, 35, 32, 34, 57, 58, 18, 20, 69, 12, 19, 14, 15, 16, 23, 26, 27, 28, 24, 25, 17, 37, 53};
  for (ULONG i = 0; i < 30; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, expected[i]) << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
  }
}

// EnableTest adds nothing to RenderTest beyond grouping the device-creation tests under one
// fixture name.
class EnableTest : public RenderTest {};

// Capabilities per model and mode: the mode decides the text, colour order, halftone and
// graphics capabilities; the page decides sizes and resolution.
TEST_F(EnableTest, CapabilitiesPerModelAndMode) {
  for (char16_t const* model : kModels) {
    // The printer name is the model string with its first eight characters dropped, so each model
    // gets its own printer.
    HANDLE printer = AddPrinter(win32::to_utf16(win32::to_utf8(model).substr(8)), model);
    // wResFontSwitch 1 selects raster mode and 0 selects HP-GL/2 mode, as the check on p->raster
    // below confirms.
    for (SHORT raster : {1, 0}) {
      SCOPED_TRACE(win32::to_utf8(model) + (raster ? " raster" : " HP-GL/2"));
      QVDEVMODE dm = Defaults(printer);
      dm.priv.wResFontSwitch = raster;
      GDIINFO caps{};
      DEVINFO info{};
      // Enable returns the PDEV and fills caps and info. Each successful Enable here is paired
      // with a DrvDisablePDEV at the end of its pass.
      PDEV* p = Enable(printer, &dm.dm, &caps, &info);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(bValidatePDEV(p));
      EXPECT_EQ(p->raster, raster != 0);
      EXPECT_EQ(caps.ulVersion, 0x500u);
      EXPECT_EQ(caps.ulTechnology, 2u);
      EXPECT_EQ(caps.cBitsPixel, 24u);
      EXPECT_EQ(caps.ulHorzRes, ULONG(p->printWidth));
      EXPECT_EQ(caps.ulVertRes, ULONG(p->printHeight));
      EXPECT_EQ(caps.szlPhysSize.cx, p->pageWidth);
      // The page is wider than the printable area and the offset is positive, so every model has a
      // margin.
      EXPECT_GT(p->pageWidth, p->printWidth);
      EXPECT_GT(p->offsetX, 0);
      // The style step is dpi / 25 in integer division, so 600 dpi gives 24.
      EXPECT_EQ(caps.denStyleStep, p->dpi / 25);
      // An A4 or Letter page is 200-220 mm wide.
      EXPECT_GE(caps.ulHorzSize, 200u);
      EXPECT_LE(caps.ulHorzSize, 220u);
      // The logical pixels scale the dpi by printable over page width. For example, at 600 dpi
      // with printWidth 4760 and pageWidth 4960 this gives 575.8, and the tolerance of 2 absorbs
      // the rounding.
      EXPECT_NEAR(double(caps.ulLogPixelsX), p->dpi * double(p->printWidth) / p->pageWidth, 2.0);
      EXPECT_EQ(caps.ciDevice.MagentaInYellowDye, 10000);
      // In raster mode the primary order is 4, and the text caps and halftone flags are both 0.
      EXPECT_EQ(caps.ulPrimaryOrder, raster ? 4u : 0u);
      EXPECT_EQ(caps.flTextCaps, raster ? 0u : 0x1817u);
      EXPECT_EQ(caps.flHTFlags, raster ? 0u : 2u);
      EXPECT_EQ(info.iDitherFormat, BMF_24BPP);
      EXPECT_NE(info.hpalDefault, nullptr);
      if (raster) {
        EXPECT_EQ(info.flGraphicsCaps, 0x200430u);
        EXPECT_EQ(info.cFonts, 0u);
        EXPECT_GT(info.cxDither, 0);
      } else {
        EXPECT_EQ(info.flGraphicsCaps, 0x211Fu);
        EXPECT_EQ(info.cxDither, 0);
        // The device fonts of the driver's data file, with a 10-point fixed-pitch default.
        ASSERT_NE(p->fontData, nullptr);
        // The font count is whatever GetDevFontCount reports for the loaded font data, and it must
        // not be zero.
        EXPECT_EQ(info.cFonts, ULONG(GetDevFontCount(p->fontData)));
        EXPECT_GT(info.cFonts, 0u);
        {
          // This is 10 points in pixels, rounded to the nearest pixel by adding 36 (half of 72).
          // At 600 dpi, (6000 + 36) / 72 = 83, and the height is negated.
          EXPECT_EQ(info.lfDefaultFont.lfHeight, -(p->dpi * 10 + 36) / 72);
          EXPECT_EQ(std::u16string(info.lfAnsiVarFont.lfFaceName), u"Helvetica");
          EXPECT_EQ(info.lfAnsiFixFont.lfPitchAndFamily, 49);
        }
      }
      // The PDEV pointer itself is the DHPDEV handed back to the driver.
      DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    }
  }
}

// One row per normalisation rule: a change to the model's defaults and what the device makes
// of it.
TEST_F(EnableTest, NormalisesTheJobSettings) {
  HANDLE printer = AddPrinter(u"norm", kModel4500);
  // Each row holds a trace name, a change applied to fresh defaults before Enable, and a check on
  // the resulting PDEV. These are plain function pointers, so the lambdas must not capture.
  struct Row {
    char const* name;
    void (*change)(QVDEVMODE&);
    void (*check)(PDEV const&);
  };
  Row const rows[] = {
      {"grayscale", [](QVDEVMODE& d) { d.priv.wColorPrint = 0; },
       [](PDEV const& p) { EXPECT_EQ(p.devmode.priv.wColorPrint, 8); }},
      {"colour stays", [](QVDEVMODE& d) { d.priv.wColorPrint = 1; },
       [](PDEV const& p) { EXPECT_EQ(p.devmode.priv.wColorPrint, 1); }},
      {"proof of one copy", [](QVDEVMODE& d) { d.priv.wJobType = 1; d.dm.dmCopies = 1; },
       [](PDEV const& p) { EXPECT_EQ(p.devmode.priv.wJobType, 0); }},
      {"booklet", [](QVDEVMODE& d) { d.priv.dwFinishingMode = 1; d.dm.dmDuplex = 1; },
       [](PDEV const& p) {
         // A booklet asked with duplex 1 comes back with vertical duplex and two pages per side,
         // one column by two rows.
         EXPECT_EQ(p.devmode.dm.dmDuplex, DMDUP_VERTICAL);
         EXPECT_EQ(p.devmode.priv.dwNupPages, 2u);
         EXPECT_EQ(p.devmode.priv.dwNupColumns, 1u);
         EXPECT_EQ(p.devmode.priv.dwNupRows, 2u);
       }},
      {"poster", [](QVDEVMODE& d) { d.priv.dwFinishingMode = 2; d.priv.dwPosterPieces = 4; d.priv.wBandArea = 0x11; },
       [](PDEV const& p) {
         // A poster fits to its own paper, drops bit 0x10 of wBandArea, sets bit 0 of wDetailFlags
         // and splits into more than one tile.
         EXPECT_EQ(p.devmode.priv.dwFitPaperID, p.devmode.dm.dmPaperSize);
         EXPECT_EQ(p.devmode.priv.wBandArea & 0x10, 0);
         EXPECT_TRUE(p.devmode.priv.wDetailFlags & 1);
         EXPECT_GT(p.posterColumns * p.posterRows, 1);
         EXPECT_GT(p.printWidth * p.printHeight, 0);
       }},
      {"zoom below 100 %", [](QVDEVMODE& d) { d.priv.wZoomSwitch = 1; d.dm.dmScale = 50; },
       [](PDEV const& p) {
         // A 50 % zoom is not kept in dmScale, which goes back to 100; scaling holds 500 instead.
         EXPECT_EQ(p.scaling, 500);
         EXPECT_EQ(p.devmode.dm.dmScale, 100);
       }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from fresh defaults, so no change leaks into the next row.
    QVDEVMODE dm = Defaults(printer);
    row.change(dm);
    PDEV* p = Enable(printer, &dm.dm);
    ASSERT_NE(p, nullptr);
    row.check(*p);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  }
}

// Paper codes the device measures from their own size: custom and user papers become the
// custom size 263 (264 for the envelope variant), user long papers continuous form (275).
TEST_F(EnableTest, CustomAndUserPapers) {
  HANDLE printer = AddPrinter(u"paper", kModel3300);
  struct Case {
    int paper, option, expected;
  } const cases[] = {{256, 0, 263}, {256, 1, 264}, {300, 0, 263}, {300, 1, 264}, {540, 0, 275}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.paper);
    QVDEVMODE base = Defaults(printer);
    // NormaliseDevmode runs directly on a zeroed PDEV that holds only the two signatures and the
    // devmode, with no Enable.
    PDEV device{};
    device.signature1 = device.signature2 = kPdevSignature;
    device.devmode = base;
    device.devmode.dm.dmPaperSize = SHORT(c.paper);
    device.devmode.priv.wPaperOption = SHORT(c.option);
    NormaliseDevmode(&device);
    EXPECT_EQ(device.devmode.dm.dmPaperSize, c.expected);
  }
}

// Page geometry, one row per rule, against the same model's portrait A4 page at 600 dpi.
TEST_F(EnableTest, PageGeometry) {
  HANDLE printer = AddPrinter(u"geometry", kModel4500);
  // A null devmode makes Enable take the printer's defaults.
  PDEV* p = Enable(printer, nullptr);
  ASSERT_NE(p, nullptr);
  QVDEVMODE const base = p->devmode;
  // measure restores base, then forces portrait A4, 1 x 1 n-up, no finishing and 600 dpi. It then
  // applies the change, recomputes with SetFormMetrics and returns page width, page height,
  // printable width, printable height and landscapeSwap.
  auto measure = [&](void (*change)(QVDEVMODE&)) {
    p->devmode = base;
    p->devmode.dm.dmPaperSize = 9;  // A4
    p->devmode.dm.dmOrientation = DMORIENT_PORTRAIT;
    p->devmode.dm.dmFields |= DM_ORIENTATION;
    p->devmode.priv.dwNupColumns = p->devmode.priv.dwNupRows = 1;
    p->devmode.priv.dwFinishingMode = 0;
    p->dpi = 600;
    change(p->devmode);
    EXPECT_TRUE(SetFormMetrics(p));
    return std::array<LONG, 5>{p->pageWidth, p->pageHeight, p->printWidth, p->printHeight, p->landscapeSwap};
  };
  auto const a4 = measure([](QVDEVMODE&) {});
  // The page width is 210 / 25.4 * 600 = 4960.6 pixels.
  EXPECT_NEAR(a4[0], 4960, 10);  // 210 mm at 600 dpi
  EXPECT_NEAR(a4[1], 7016, 10);  // 297 mm
  EXPECT_LT(a4[2], a4[0]);
  EXPECT_EQ(a4[4], 0);
  auto const landscape = measure([](QVDEVMODE& d) { d.dm.dmOrientation = DMORIENT_LANDSCAPE; });
  // Landscape swaps the page width and height and sets landscapeSwap.
  EXPECT_EQ(landscape[0], a4[1]);
  EXPECT_EQ(landscape[1], a4[0]);
  EXPECT_EQ(landscape[4], 1);
  auto const twoUp = measure([](QVDEVMODE& d) { d.priv.dwNupColumns = 1; d.priv.dwNupRows = 2; });
  EXPECT_EQ(twoUp[4], 1);  // unequal columns and rows turn the sheet
  // Two by two has equal columns and rows, so the sheet keeps its orientation.
  auto const fourUp = measure([](QVDEVMODE& d) { d.priv.dwNupColumns = 2; d.priv.dwNupRows = 2; });
  EXPECT_EQ(fourUp[4], 0);
  auto const custom = measure([](QVDEVMODE& d) {
    d.dm.dmPaperSize = 263;
    d.priv.wUserPaperWidth = 1000;   // 100 mm
    d.priv.wUserPaperLength = 1500;  // 150 mm
  });
  // The user sizes are in tenths of a millimetre: 100 mm / 25.4 * 600 = 2362.2 and 150 mm gives
  // 3543.3.
  EXPECT_NEAR(custom[0], 2362, 4);
  EXPECT_NEAR(custom[1], 3543, 4);
  auto const zeroCustom = measure([](QVDEVMODE& d) {
    d.dm.dmPaperSize = 263;
    d.priv.wUserPaperWidth = d.priv.wUserPaperLength = 0;
  });
  EXPECT_GT(zeroCustom[2], 0);  // the default paper instead of a page of nothing
  auto const continuous = measure([](QVDEVMODE& d) {
    d.dm.dmPaperSize = 275;
    d.dm.dmPaperWidth = 2100;
    d.dm.dmPaperLength = 6000;
  });
  // A continuous form takes its length from dmPaperLength: 600 mm / 25.4 * 600 = 14173.2 pixels.
  // This form also sets foldForm.
  EXPECT_NEAR(continuous[1], 14173, 4);
  EXPECT_TRUE(p->foldForm);
  auto const poster = measure([](QVDEVMODE& d) {
    d.priv.dwFinishingMode = 2;
    d.priv.dwPosterPieces = 4;
    d.priv.dwFitPaperID = 9;
  });
  EXPECT_GT(poster[0], a4[2]);  // two tiles across, overlapping
  EXPECT_LT(poster[0], 2 * a4[2]);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
}

// Job settings of any bytes give a valid device with a real page: the merge repairs them, and
// no size or scale of 0 reaches a division.
TEST_F(EnableTest, AnyDevmodeBytesGiveAValidDevice) {
  HANDLE printer = AddPrinter(u"fuzz", kModel2100);
  // The fixed seed 18 gives the same 40 records on every run.
  std::mt19937 random(18);
  for (int i = 0; i < 40; ++i) {
    QVDEVMODE dm{};
    auto* bytes = reinterpret_cast<BYTE*>(&dm);
    for (std::size_t b = 0; b < sizeof dm; ++b) bytes[b] = BYTE(random());
    // Odd passes replace the random bytes with defaults that have zero sizes and scale, and paper
    // code 256 + i, from 257 up to 295.
    if (i % 2) {  // a record that claims to be ours, with zeroed sizes
      dm = Defaults(printer);
      dm.dm.dmScale = 0;
      dm.dm.dmPaperWidth = dm.dm.dmPaperLength = 0;
      dm.priv.wUserPaperWidth = dm.priv.wUserPaperLength = 0;
      dm.dm.dmPaperSize = SHORT(256 + i);
    }
    // Clamping keeps dmSize within DEVMODEW and dmSize plus dmDriverExtra within dm, so the record
    // Enable reads never claims bytes beyond dm.
    dm.dm.dmSize = std::min<WORD>(dm.dm.dmSize, sizeof(DEVMODEW));
    dm.dm.dmDriverExtra = std::min<WORD>(dm.dm.dmDriverExtra, WORD(sizeof dm - dm.dm.dmSize));
    GDIINFO caps{};
    PDEV* p = Enable(printer, &dm.dm, &caps);
    ASSERT_NE(p, nullptr) << i;
    // Positive printable sizes, horizontal size and logical pixels show that no zero size or scale
    // ended up in the geometry.
    EXPECT_GT(p->printWidth, 0);
    EXPECT_GT(p->printHeight, 0);
    EXPECT_GT(caps.ulHorzSize, 0u);
    EXPECT_GT(caps.ulLogPixelsX, 0u);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  }
}

TEST_F(EnableTest, MissingModelDataFailsWithALastError) {
  HANDLE printer = AddPrinter(u"gone", kModel3300);
  // Removing every .cah file from system32 and freeing the shared block leaves the next Enable
  // without that data.
  for (auto const& entry : std::filesystem::directory_iterator(root().system32()))
    if (entry.path().extension() == ".cah") std::filesystem::remove(entry.path());
  FreeSharedBlock();
  // The last error is cleared first, so a nonzero value afterwards comes from the failed Enable.
  SetLastError(0);
  EXPECT_EQ(Enable(printer, nullptr), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  std::u16string device = u"x";
  GDIINFO caps;
  DEVINFO info;
  // With a null devmode and null handles, DrvEnablePDEV returns null and sets
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof caps, reinterpret_cast<ULONG*>(&caps), sizeof info,
                          &info, nullptr, device.data(), nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ULONG(ERROR_INVALID_PARAMETER));
}

TEST_F(EnableTest, RegistrySettingsAreReadAndBounded) {
  HANDLE printer = AddPrinter(u"reg", kModel3300);
  struct Case {
    DWORD banding, expected;
  } const cases[] = {{3, 3}, {31, 31}, {32, 0}, {1000, 0}};
  for (Case const& c : cases) {
    // The value is written before each Enable, because the device reads it when it is created.
    SetPrinterDataW(printer, u"Banding", REG_DWORD, reinterpret_cast<BYTE const*>(&c.banding), sizeof c.banding);
    PDEV* p = Enable(printer, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->banding, c.expected) << c.banding;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  }
  char16_t const face[] = u"DejaVu Sans";
  // The size passed includes the terminating zero of the face name.
  SetPrinterDataW(printer, u"DefaultFont", REG_SZ, reinterpret_cast<BYTE const*>(face), sizeof face);
  DEVINFO info{};
  PDEV* p = Enable(printer, nullptr, nullptr, &info);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::u16string(info.lfDefaultFont.lfFaceName), u"DejaVu Sans");
  // The registry face name becomes the default font, with character set 1.
  EXPECT_EQ(info.lfDefaultFont.lfCharSet, 1);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
}

}  // namespace
}  // namespace keld::render::test
