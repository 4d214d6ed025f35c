// Merging job settings records into the default record of a model of the data set: the
// public fields the input names, the private part it may hand over, the paper, duplex and
// source coercions, the forced layouts, and inputs of any length. Every merged record is also
// checked against the record invariants (support/devmode_invariants.h).
#include "keld/devmode_merge.h"

#include "keld/data_layer.h"
#include "keld/data_role.h"
#include "keld/devmode_defaults.h"
#include "keld/devmode_rules.h"
#include "keld/paper_tables.h"
#include "keld/user_paper_store.h"

#include <support/data_layer_fixture.h>
#include <support/devmode_invariants.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace keld {
namespace {

using test::kModel2100;
using test::kModel2600;
using test::kModel3300;
using test::kModel4500;

using Edit = std::function<void(QVDEVMODE&)>;
using Check = std::function<void(QVDEVMODE const&)>;

// Every case starts from a model's own default record, so any field a case does not edit is
// already valid. Each merge then goes into a fresh default record of the same model, and the
// result is checked against the record invariants.
class DevmodeMergeTest : public test::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    // The store holds user papers 277, 279 and 280, and long user paper 537. Paper 278 is left out
    // for the "not in the store" case. Paper 280 has width 0 for the "stored without a size" case.
    // Paper 279 is wider than it is long for the poster direction rows. The last values of 537
    // come back in the super-long layout case.
    root().write_file("Windows/KELD.INI",
                      "[UserDefPaper]\r\nnumDefine=3\r\nPaperEntry=277,279,280,\r\n"
                      "Paper277=Card,1270,2032,0,1\r\nPaper279=Wide,2500,1000,0,0\r\n"
                      "Paper280=Flat,0,1000,0,0\r\n"
                      "[UserDefLong]\r\nnumDefine=1\r\nPaperEntry=537,\r\n"
                      "Paper537=Banner,2100,9000,0,0,1,2,0,100,200,65535,0,0,0\r\n");
    // The file has to be read again through both reloads, or the merge would not see the papers
    // written just above.
    ReloadUDPInfo();
    ReloadUDLInfo();
  }

  static ModelRecord* Load(char16_t const* model) {
    // The model's binary data is loaded before GetPrinterInfo is asked for its record.
    GetBinaryFileDataEx(model, nullptr, TRUE);
    return GetPrinterInfo(model);
  }
  static QVDEVMODE Defaults(char16_t const* model) {
    QVDEVMODE record{};
    AllDefaultQVDEVMODE(&record, Load(model), u"Office printer", model);
    return record;
  }
  // The model's default record with `edit` applied: a valid input of the same model.
  static QVDEVMODE Input(char16_t const* model, DWORD fields, Edit const& edit) {
    // The default record's own dmFields is thrown away. Only the public fields that the case names
    // count as asked for.
    QVDEVMODE in = Defaults(model);
    in.dm.dmFields = fields;
    if (edit) edit(in);
    return in;
  }
  // Merges `bytes` bytes of `input` into the model's default record and checks the result.
  static QVDEVMODE Merge(char16_t const* model, void* input, std::size_t bytes) {
    QVDEVMODE out = Defaults(model);
    // Every input must give 1, including inputs that are cut short, empty or random.
    EXPECT_EQ(MergeEnvironment(&out, input, bytes), 1);
    // The merged record must meet the invariants of the model it was merged for.
    auto violations = test::DevmodeViolations(out, GetPrinterInfo(model));
    EXPECT_TRUE(violations.empty()) << test::DescribeViolations(violations);
    return out;
  }
  // The input is taken by non-const reference because the merge can write corrections back into
  // the caller's record. DuplexAndTrueType checks this.
  static QVDEVMODE Merge(char16_t const* model, QVDEVMODE& input) { return Merge(model, &input, sizeof input); }
  // The first `count` bytes of a record as a caller's buffer of exactly that size (zero past
  // the record's end).
  static std::vector<unsigned char> FirstBytes(QVDEVMODE const& record, std::size_t count) {
    // The vector starts zeroed, so any byte past sizeof record reads as 0. For example, 4000 bytes
    // copy the whole record and leave the rest zero.
    std::vector<unsigned char> bytes(count);
    // A zero count skips memcpy, since data() of an empty vector may be null.
    if (count > 0) std::memcpy(bytes.data(), &record, std::min(count, sizeof record));
    return bytes;
  }

  // One table-driven merge: the trace name, the model, the dmFields the input names, the edit that
  // builds the input, and the checks on the merged record.
  struct Case {
    char const* name;
    char16_t const* model;
    DWORD fields;
    Edit edit;
    Check check;
  };
  static void Run(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
      SCOPED_TRACE(c.name);
      QVDEVMODE in = Input(c.model, c.fields, c.edit);
      c.check(Merge(c.model, in));
    }
  }
};

// ---- Public fields ---------------------------------------------------------------------------

TEST_F(DevmodeMergeTest, PublicFieldsAreTakenWhenNamedAndReplacedWhenOutOfRange) {
  // The 300 dpi case expects the model's default quality, so that value is read once up front.
  const int defaultQuality = GetDefaultQuality(Load(kModel3300));
  // A named public field is taken when it is valid. An out-of-range value gets a fixed
  // replacement: orientation 7 becomes 1, copies 0 and 1000 become 1 and 999, and the scale is
  // clamped to 25..400. Unnamed fields keep the defaults. dmTTOption is still checked when
  // unnamed, and the form name and dmLogPixels are taken without a flag.
  Run({
      {"landscape", kModel3300, DM_ORIENTATION, [](auto& in) { in.dm.dmOrientation = 2; },
       [](auto& out) { EXPECT_EQ(out.dm.dmOrientation, 2); }},
      {"orientation 7 is portrait", kModel3300, DM_ORIENTATION, [](auto& in) { in.dm.dmOrientation = 7; },
       [](auto& out) { EXPECT_EQ(out.dm.dmOrientation, 1); }},
      {"orientation not named", kModel3300, 0, [](auto& in) { in.dm.dmOrientation = 2; },
       [](auto& out) { EXPECT_EQ(out.dm.dmOrientation, 1); }},
      {"copies 12", kModel3300, DM_COPIES, [](auto& in) { in.dm.dmCopies = 12; },
       [](auto& out) { EXPECT_EQ(out.dm.dmCopies, 12); }},
      {"copies 0", kModel3300, DM_COPIES, [](auto& in) { in.dm.dmCopies = 0; },
       [](auto& out) { EXPECT_EQ(out.dm.dmCopies, 1); }},
      {"copies 1000", kModel3300, DM_COPIES, [](auto& in) { in.dm.dmCopies = 1000; },
       [](auto& out) { EXPECT_EQ(out.dm.dmCopies, 999); }},
      {"quality -2", kModel3300, DM_PRINTQUALITY, [](auto& in) { in.dm.dmPrintQuality = -2; },
       [](auto& out) { EXPECT_EQ(out.dm.dmPrintQuality, -2); }},
      {"quality 300 dpi", kModel3300, DM_PRINTQUALITY, [](auto& in) { in.dm.dmPrintQuality = 300; },
       [&](auto& out) { EXPECT_EQ(out.dm.dmPrintQuality, defaultQuality); }},
      {"scale 141 is preset 1", kModel3300, DM_SCALE, [](auto& in) { in.dm.dmScale = 141; },
       [](auto& out) {
         // Scale 141 maps to preset index 1, while 120 matches no preset and gets index 6.
         // DM_SCALE stays set on the result.
         EXPECT_EQ(out.dm.dmScale, 141);
         EXPECT_EQ(out.priv.wScaleIndex, 1);
         EXPECT_TRUE(out.dm.dmFields & DM_SCALE);
       }},
      {"scale 120 is other", kModel3300, DM_SCALE, [](auto& in) { in.dm.dmScale = 120; },
       [](auto& out) {
         EXPECT_EQ(out.dm.dmScale, 120);
         EXPECT_EQ(out.priv.wScaleIndex, 6);
       }},
      {"scale 0 keeps the scale", kModel3300, DM_SCALE,
       [](auto& in) {
         in.dm.dmScale = 0;
         in.priv.wScaleIndex = 3;
       },
       [](auto& out) {
         // Scale 0 is refused, so dmScale keeps the default 100. wScaleIndex 3 still comes over
         // with the private part.
         EXPECT_EQ(out.dm.dmScale, 100);
         EXPECT_EQ(out.priv.wScaleIndex, 3);
       }},
      {"scale 1000 clamps", kModel3300, DM_SCALE, [](auto& in) { in.dm.dmScale = 1000; },
       [](auto& out) { EXPECT_EQ(out.dm.dmScale, 400); }},
      {"scale 10 clamps", kModel3300, DM_SCALE, [](auto& in) { in.dm.dmScale = 10; },
       [](auto& out) { EXPECT_EQ(out.dm.dmScale, 25); }},
      {"scale not named clears DM_SCALE", kModel3300, 0, [](auto& in) { in.dm.dmScale = 50; },
       [](auto& out) {
         EXPECT_EQ(out.dm.dmScale, 100);
         // An unnamed scale is not only ignored: the DM_SCALE bit is also cleared from the merged
         // record.
         EXPECT_FALSE(out.dm.dmFields & DM_SCALE);
       }},
      {"TrueType option 9", kModel3300, DM_TTOPTION, [](auto& in) { in.dm.dmTTOption = 9; },
       [](auto& out) { EXPECT_EQ(out.dm.dmTTOption, 2); }},
      {"TrueType option 3", kModel3300, DM_TTOPTION, [](auto& in) { in.dm.dmTTOption = 3; },
       [](auto& out) { EXPECT_EQ(out.dm.dmTTOption, 3); }},
      {"TrueType option 0 not named is still checked", kModel3300, 0, [](auto& in) { in.dm.dmTTOption = 0; },
       [](auto& out) { EXPECT_EQ(out.dm.dmTTOption, 2); }},
      {"colour to monochrome", kModel3300, DM_COLOR, [](auto& in) { in.dm.dmColor = 1; },
       [](auto& out) {
         // Asking for monochrome also zeroes both private colour fields, so the public and private
         // colour settings agree.
         EXPECT_EQ(out.dm.dmColor, 1);
         EXPECT_EQ(out.priv.wColorPrint, 0);
         EXPECT_EQ(out.priv.wColorModeCode, 0);
       }},
      {"colour 5 ignored", kModel3300, DM_COLOR, [](auto& in) { in.dm.dmColor = 5; },
       [](auto& out) { EXPECT_EQ(out.dm.dmColor, 2); }},
      {"form name keeps 16 characters", kModel3300, 0,
       [](auto& in) {
         // All 32 characters of dmFormName are filled with no terminator. The merge keeps the
         // first 16.
         for (WCHAR& c : in.dm.dmFormName) c = u'F';
         in.dm.dmLogPixels = 96;
       },
       [](auto& out) {
         EXPECT_EQ(std::u16string_view(out.dm.dmFormName), std::u16string(16, u'F'));
         EXPECT_EQ(out.dm.dmLogPixels, 96);
       }},
  });
}

TEST_F(DevmodeMergeTest, MonochromeToColourSwitchesToAutomaticColour) {
  // The output is made monochrome in both its public and private colour fields before colour is
  // asked for.
  QVDEVMODE out = Defaults(kModel3300);
  out.dm.dmColor = 1;
  out.priv.wColorPrint = 0;
  out.priv.wColorModeCode = 0;
  QVDEVMODE in = Input(kModel3300, DM_COLOR, [](auto& r) { r.dm.dmColor = 2; });
  // The input carries the output's own monochrome private part. The switch to wColorPrint 1 and
  // wColorModeCode 3 must therefore come from the dmColor change, not from the input's default
  // colour fields.
  in.priv = out.priv;
  MergeEnvironment(&out, &in);
  EXPECT_EQ(out.dm.dmColor, 2);
  EXPECT_EQ(out.priv.wColorPrint, 1);
  EXPECT_EQ(out.priv.wColorModeCode, 3);
}

// Each row gives kDetailAppCollate or 0, the stored private wCollate, the asked dmCollate, and the
// value both must end with. An asked 0 turns a stored 1 off only when the application collates: 1
// stays in the plain row, while the kDetailAppCollate row gives 0.
TEST_F(DevmodeMergeTest, CollationStaysOnUnlessTheApplicationCollates) {
  struct Row {
    WORD detail;
    SHORT stored, asked, expected;
  } const rows[] = {
      {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {kDetailAppCollate, 1, 0, 0},
      {kDetailAppCollate, 0, 1, 1}, {0, 5, 0, 0},  // a stored value other than 0/1 reads as off
      {0, 1, 7, 1},                                // an invalid request leaves the stored value
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << r.detail << " " << r.stored << " " << r.asked);
    QVDEVMODE in = Input(kModel3300, DM_COLLATE, [&](auto& i) {
      i.priv.wDetailFlags = r.detail;
      i.priv.wCollate = r.stored;
      i.dm.dmCollate = r.asked;
    });
    QVDEVMODE out = Merge(kModel3300, in);
    EXPECT_EQ(out.priv.wCollate, r.expected);
    // Both collate fields must agree after the merge, not just the private one.
    EXPECT_EQ(out.dm.dmCollate, r.expected);
  }
}

// ---- Private part ----------------------------------------------------------------------------

TEST_F(DevmodeMergeTest, PrivateFieldsOutOfRangeGetTheirReplacements) {
  auto const c3 = kModel3300;
  // The unary plus turns each field into a plain value before EXPECT_EQ, which takes its arguments
  // by reference. Character-sized fields then print as numbers. These cases name no public field,
  // so only the private part taken over from the same model's record is tested.
  Run({
      {"finishing mode 3", c3, 0, [](auto& i) { i.priv.dwFinishingMode = 3; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwFinishingMode, 0u); }},
      {"fit page bit 3", c3, 0, [](auto& i) { i.priv.dwFitPage = 0x09; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwFitPage, 0u); }},
      {"fit page envelope bit kept", c3, 0, [](auto& i) { i.priv.dwFitPage = 0x11; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwFitPage, 0x11u); }},
      {"page order outside nibbles", c3, 0, [](auto& i) { i.priv.dwNupOrder = 0x00100001; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwNupOrder, 0x00020001u); }},
      {"multipage 3 derives 6 pages", c3, 0,
       [](auto& i) {
         // The page count is derived from the multipage code: 3 gives 6 pages in 2 columns and 3
         // rows. The 99 that the input stores is ignored.
         i.priv.dwMultipage = 3;
         i.priv.dwNupPages = 99;
       },
       [](auto& o) {
         EXPECT_EQ(+o.priv.dwNupPages, 6u);
         EXPECT_EQ(+o.priv.dwNupColumns, 2u);
         EXPECT_EQ(+o.priv.dwNupRows, 3u);
       }},
      {"multipage 7", c3, 0, [](auto& i) { i.priv.dwMultipage = 7; },
       [](auto& o) {
         // Multipage 7 is refused and falls back to a single page.
         EXPECT_EQ(+o.priv.dwMultipage, 0u);
         EXPECT_EQ(+o.priv.dwNupPages, 1u);
       }},
      {"signature 5", c3, 0, [](auto& i) { i.priv.dwSignature = 5; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwSignature, -1); }},
      {"booklet flags bit 3", c3, 0, [](auto& i) { i.priv.dwBookletFlags = 0x08 | 0x02; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwBookletFlags, 0u); }},
      {"enlarge 3 is a custom grid", c3, 0,
       [](auto& i) {
         // Enlarge code 3 is the custom grid. Out-of-range counts become 2 by 2, with
         // dwPosterPieces -1.
         i.priv.dwEnlarge = 3;
         i.priv.dwCstmX = 5;
         i.priv.dwCstmY = 0;
       },
       [](auto& o) {
         EXPECT_EQ(+o.priv.dwPosterPieces, -1);
         EXPECT_EQ(+o.priv.dwCstmX, 2u);
         EXPECT_EQ(+o.priv.dwCstmY, 2u);
       }},
      {"enlarge 9", c3, 0, [](auto& i) { i.priv.dwEnlarge = 9; },
       [](auto& o) {
         // Enlarge 9 is refused and falls to code 0, whose piece count is 2.
         EXPECT_EQ(+o.priv.dwEnlarge, 0u);
         EXPECT_EQ(+o.priv.dwPosterPieces, 2);
       }},
      {"poster flags, colour, overlap", c3, 0,
       [](auto& i) {
         i.priv.dwPosterFlags = 16;
         i.priv.dwRegistColor = 0x12345678;
         i.priv.dwOverlapWidth = 201;
       },
       [](auto& o) {
         // Flags 16 become 15. The kPosterPortrait bit is masked out of both sides, so it may be
         // either way. The top byte of the registration colour is cleared, and overlap 201 falls
         // to 0.
         EXPECT_EQ(+o.priv.dwPosterFlags & ~kPosterPortrait, 15u & ~kPosterPortrait);
         EXPECT_EQ(+o.priv.dwRegistColor, 0x345678u);
         EXPECT_EQ(+o.priv.dwOverlapWidth, 0u);
       }},
      {"mono screen bytes", c3, 0, [](auto& i) { i.priv.wMonoScreen = 0x0704; },
       [](auto& o) { EXPECT_EQ(+o.priv.wMonoScreen, 0xFD01); }},
      {"mono screen 0xFE kept", c3, 0, [](auto& i) { i.priv.wMonoScreen = 0xFE02; },
       [](auto& o) { EXPECT_EQ(+o.priv.wMonoScreen, 0xFE02); }},
      {"image fields", c3, 0,
       [](auto& i) {
         i.priv.wMonoAdjust1 = 256;
         i.priv.wMonoAdjust2 = -1;
         i.priv.wImageFlags = 0x0F;
         i.priv.wImageMode = 5;
         i.priv.wImageQualityMode = 3;
         i.priv.wColorSwitch = 7;
       },
       [](auto& o) {
         // Each image field has its own replacement: 256 and -1 become 128, flags 0x0F are cut to
         // 7, and modes 5, 3 and 7 become 1, 2 and 3.
         EXPECT_EQ(+o.priv.wMonoAdjust1, 128);
         EXPECT_EQ(+o.priv.wMonoAdjust2, 128);
         EXPECT_EQ(+o.priv.wImageFlags, 7);
         EXPECT_EQ(+o.priv.wImageMode, 1);
         EXPECT_EQ(+o.priv.wImageQualityMode, 2);
         EXPECT_EQ(+o.priv.wColorSwitch, 3);
       }},
      {"reserved words forced", c3, 0,
       [](auto& i) {
         i.priv.wReserved0D0 = 5;
         i.priv.wReserved0E4 = 0;
         i.priv.wReserved0F8 = 5;
       },
       [](auto& o) {
         // These words are forced to fixed values whatever the input holds: 0, 1 and 0.
         EXPECT_EQ(+o.priv.wReserved0D0, 0);
         EXPECT_EQ(+o.priv.wReserved0E4, 1);
         EXPECT_EQ(+o.priv.wReserved0F8, 0);
       }},
      {"print option bytes", c3, 0, [](auto& i) { i.priv.wPrintOption = 0x0204; },
       [](auto& o) { EXPECT_EQ(+o.priv.wPrintOption, 0x0001); }},
      {"print option high byte 1 kept", c3, 0, [](auto& i) { i.priv.wPrintOption = 0x0102; },
       [](auto& o) { EXPECT_EQ(+o.priv.wPrintOption, 0x0102); }},
      {"watermark 4 clears the key", c3, 0,
       [](auto& i) {
         i.priv.wWatermark = 4;
         i.priv.szWatermark[0] = u'W';
       },
       [](auto& o) {
         // Watermark 4 is refused. Falling to 0 also clears the watermark key string, so no key is
         // left without a mode.
         EXPECT_EQ(+o.priv.wWatermark, 0);
         EXPECT_EQ(o.priv.szWatermark[0], 0);
       }},
      {"watermark first page kept", c3, 0,
       [](auto& i) {
         i.priv.wWatermark = 3;
         i.priv.szWatermark[0] = u'W';
       },
       [](auto& o) {
         // A valid mode 3 keeps its key.
         EXPECT_EQ(+o.priv.wWatermark, 3);
         EXPECT_EQ(o.priv.szWatermark[0], u'W');
       }},
      {"switches that fall to the model", c3, 0,
       [](auto& i) {
         i.priv.wFontSubst = 2;
         i.priv.wPortDirect = 2;
         i.priv.wBlackFinish = 0x0008;
       },
       [](auto& o) {
         EXPECT_EQ(+o.priv.wFontSubst, 0);    // no font substitution on this model
         EXPECT_EQ(+o.priv.wPortDirect, 0);   // no reverse portrait
         EXPECT_EQ(+o.priv.wBlackFinish, 1);  // black-finish choices (MKK)
       }},
      {"binding widths", c3, 0,
       [](auto& i) {
         i.priv.wBandWidth = 301;
         i.priv.wBandWidth_Nup = -1;
         i.priv.wBandWidth_BookLet = 300;
       },
       [](auto& o) {
         // 300 is accepted and 301 is not. A negative width falls to 0 as well.
         EXPECT_EQ(+o.priv.wBandWidth, 0);
         EXPECT_EQ(+o.priv.wBandWidth_Nup, 0);
         EXPECT_EQ(+o.priv.wBandWidth_BookLet, 300);
       }},
      {"colour adjustments", c3, 0,
       [](auto& i) {
         i.priv.wColorAdjust = 4;
         i.priv.wColorAdjustOpt = 5;
         i.priv.wColorDensityLevel = 101;
         i.priv.wColorAdjust1 = -101;
         i.priv.wColorAdjust2 = 100;
         i.priv.wColorModeCode = 4;
       },
       [](auto& o) {
         // wColorAdjust2 keeps 100. The other values fall to 0, except the colour mode code, which
         // falls to 3.
         EXPECT_EQ(+o.priv.wColorAdjust, 0);
         EXPECT_EQ(+o.priv.wColorAdjustOpt, 0);
         EXPECT_EQ(+o.priv.wColorDensityLevel, 0);
         EXPECT_EQ(+o.priv.wColorAdjust1, 0);
         EXPECT_EQ(+o.priv.wColorAdjust2, 100);
         EXPECT_EQ(+o.priv.wColorModeCode, 3);
       }},
      {"job fields", c3, 0,
       [](auto& i) {
         i.priv.wJobType = 3;
         i.priv.dwJobKeyFlags = 0x0F;
         i.priv.wOptions = 0xFFFF;
         i.priv.wSourceOption = 0xFFFF;
       },
       [](auto& o) {
         // wJobType 3 is refused. The flag and option words are cut to the bits the merge allows:
         // 0x0F becomes 7, and each 0xFFFF becomes 0x000B or 0x0107.
         EXPECT_EQ(+o.priv.wJobType, 0);
         EXPECT_EQ(+o.priv.dwJobKeyFlags, 7u);
         EXPECT_EQ(+o.priv.wOptions, 0x000B);
         EXPECT_EQ(+o.priv.wSourceOption, 0x0107);
       }},
      {"detail flags", c3, 0, [](auto& i) { i.priv.wDetailFlags = 0x0004; },
       [](auto& o) { EXPECT_EQ(+o.priv.wDetailFlags, 0x8018); }},
      {"thin-out, copy limit, overprint, compression", c3, 0,
       [](auto& i) {
         i.priv.wImageThinOut = 32;
         i.priv.wCopyLimit = 1000;
         i.priv.wOverPrint = 4;
         i.priv.wCompressionLevel = 10;
       },
       [](auto& o) {
         // Each value gets its own replacement: 32 becomes 100, 1000 becomes 2, 4 becomes 0 and 10
         // becomes 6.
         EXPECT_EQ(+o.priv.wImageThinOut, 100);
         EXPECT_EQ(+o.priv.wCopyLimit, 2);
         EXPECT_EQ(+o.priv.wOverPrint, 0);
         EXPECT_EQ(+o.priv.wCompressionLevel, 6);
       }},
      {"finisher mode unknown bit", c3, 0, [](auto& i) { i.priv.dwFinisherMode = 0x00000002; },
       [](auto& o) { EXPECT_EQ(+o.priv.dwFinisherMode, 0u); }},
      {"CMY density 19", c3, 0, [](auto& i) { i.priv.wCMYDensity = 19; },
       [](auto& o) { EXPECT_EQ(+o.priv.wCMYDensity, 0); }},
      {"super-long stored values", c3, 0,
       [](auto& i) {
         i.priv.wSLP_AdjMode = 3;
         i.priv.lSLP_Start = 32768;
         i.priv.lSLP_Cut = -1;
         i.priv.wSLP_PaperCut = 2;
         i.priv.lSLP_StartEff = 33961;
       },
       [](auto& o) {
         // Each super-long value out of range falls to 0, except the paper cut mode, which falls
         // to 1.
         EXPECT_EQ(+o.priv.wSLP_AdjMode, 0);
         EXPECT_EQ(+o.priv.lSLP_Start, 0);
         EXPECT_EQ(+o.priv.lSLP_Cut, 0);
         EXPECT_EQ(+o.priv.wSLP_PaperCut, 1);
         EXPECT_EQ(+o.priv.lSLP_StartEff, 0);
       }},
      {"unterminated strings", c3, 0,
       [](auto& i) {
         for (WCHAR& c : i.priv.szJobName) c = u'J';
         for (WCHAR& c : i.priv.szWmText) c = u'T';
       },
       [](auto& o) {
         // Strings without a terminator are cut one short of their array: 39 characters for the
         // job name, 63 for the watermark text.
         EXPECT_EQ(std::u16string_view(o.priv.szJobName).size(), 39u);
         EXPECT_EQ(std::u16string_view(o.priv.szWmText).size(), 63u);
       }},
  });
}

// The private part is taken over only from a record of this layout and model that holds it.
TEST_F(DevmodeMergeTest, PrivatePartIsTakenOverOnlyFromThisDriversRecord) {
  // Each row gives dmDriverExtra, the number of bytes handed over, and two expectations. "taken"
  // means the first 1484 private bytes came over. "tailTaken" means the bytes after them came over
  // too. A full record is 220 public bytes plus 1552 private, 1772 in all.
  struct Row {
    char const* name;
    WORD driverExtra;
    std::size_t bytes;
    Edit edit;
    bool taken, tailTaken;
  } const rows[] = {
      {"full record", 1552, 1772, nullptr, true, true},
      {"1484 private bytes", 1484, 220 + 1484, nullptr, true, false},
      {"1483 private bytes", 1483, 1772, nullptr, false, false},
      {"record cut short", 1552, 1771, nullptr, false, false},
      {"model name in other case", 1552, 1772, [](auto& i) { i.priv.szModelName[0] = u'z'; }, true, true},
      {"other model", 1552, 1772, [](auto& i) { i.priv.szModelName[9] = u'X'; }, false, false},
      {"unterminated model name", 1552, 1772,
       [](auto& i) { std::fill(std::begin(i.priv.szModelName), std::end(i.priv.szModelName), u'Z'); }, false, false},
      {"older public part", 1552, 1772, [](auto& i) { i.dm.dmSize = 212; }, false, false},
      {"other version", 1552, 1772, [](auto& i) { i.dm.dmSpecVersion = 0x0400; }, false, false},
  };
  // The tail check only means something if the default level differs from the 9 the input stores.
  const SHORT ownLevel = Defaults(kModel3300).priv.wCompressionLevel;
  ASSERT_NE(ownLevel, 9);
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    QVDEVMODE in = Input(kModel3300, DM_COPIES, [&](auto& i) {
      i.dm.dmDriverExtra = r.driverExtra;
      i.dm.dmCopies = 7;
      i.priv.wTonerSave = 2;              // private offset 0x0FA
      i.priv.wCompressionSupport = 0x55;  // 0x5CA-0x5CB: the last two of 1484 bytes
      i.priv.wCompressionLevel = 9;       // 0x5CC: the first byte after them
      if (r.edit) r.edit(i);
    });
    std::vector<unsigned char> bytes = FirstBytes(in, r.bytes);
    QVDEVMODE out = Merge(kModel3300, bytes.data(), bytes.size());
    // Only the private part depends on the row. The named copies come over whether or not the
    // private part is taken.
    EXPECT_EQ(out.dm.dmCopies, 7);  // public fields count in any case
    EXPECT_EQ(out.priv.wTonerSave == 2, r.taken);
    EXPECT_EQ(out.priv.wCompressionSupport == 0x55, r.taken);
    EXPECT_EQ(out.priv.wCompressionLevel == 9, r.tailTaken);
  }
}

// Short inputs are read only as far as they go; the public part ends at their dmSize.
TEST_F(DevmodeMergeTest, InputsOfAnyLengthAreReadOnlyAsFarAsTheyGo) {
  // Each row gives the bytes handed over, the dmSize the input claims, and whether dmCopies (2
  // bytes at offset 86) comes over. It comes over only when both the buffer and dmSize reach byte
  // 88. For example, 87 bytes or dmSize 86 refuse it, while 88 bytes or dmSize 88 take it. A
  // 69-byte buffer does not even hold all of dmSize.
  struct Row {
    std::size_t bytes;
    WORD size;
    bool copiesTaken;
  } const rows[] = {
      {0, 220, false},    {1, 220, false},   {69, 220, false},  {87, 220, false}, {88, 220, true},
      {188, 188, true},   {300, 188, true},  {220, 86, false},  {220, 88, true},  {1000, 220, true},
      {1771, 220, true},  {4000, 220, true}, {220, 0, false},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bytes << " bytes, dmSize " << r.size);
    QVDEVMODE in = Input(kModel3300, DM_COPIES | DM_DUPLEX | DM_TTOPTION, [&](auto& i) {
      i.dm.dmSize = r.size;
      i.dm.dmCopies = 263;  // both bytes differ from any value a cut-off copy could give
    });
    std::vector<unsigned char> bytes = FirstBytes(in, r.bytes);
    QVDEVMODE out = Merge(kModel3300, bytes.data(), bytes.size());
    EXPECT_EQ(out.dm.dmCopies == 263, r.copiesTaken);
  }
  QVDEVMODE out = Defaults(kModel3300);
  // A null input of length 0 still succeeds and leaves the default record valid.
  EXPECT_EQ(MergeEnvironment(&out, nullptr, 0), 1);
  EXPECT_TRUE(test::DevmodeViolations(out, GetPrinterInfo(kModel3300)).empty());
}

TEST_F(DevmodeMergeTest, DuplexAndTrueTypeAreCorrectedInTheCallersRecordAsFarAsItGoes) {
  // Duplex 2 is asked on a model with no duplex unit, and TrueType option 0 is out of range. Both
  // must be corrected.
  QVDEVMODE in = Input(kModel2100, DM_DUPLEX | DM_TTOPTION, [](auto& i) {
    i.dm.dmDuplex = 2;
    i.dm.dmTTOption = 0;
  });
  // Whole record: both corrected. The CP-2100 has no duplex unit.
  QVDEVMODE whole = in;
  QVDEVMODE out = Merge(kModel2100, whole);
  EXPECT_EQ(out.dm.dmDuplex, 1);
  // The duplex flag is cleared as well, not just the value.
  EXPECT_FALSE(out.dm.dmFields & DM_DUPLEX);
  // The corrections are written back into the caller's record too.
  EXPECT_EQ(whole.dm.dmDuplex, 1);
  EXPECT_EQ(whole.dm.dmTTOption, 2);
  // A record that ends inside dmYResolution: dmDuplex is written, dmTTOption is not there.
  std::vector<unsigned char> bytes = FirstBytes(in, 96);
  const WORD size = 96;
  // The copied header would still claim a full public part. The record's own dmSize is set to 96
  // so the merge treats the buffer as 96 bytes long.
  std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
  Merge(kModel2100, bytes.data(), bytes.size());
  SHORT duplex = 0;
  // memcpy reads the field because the byte buffer has no alignment suited to a record.
  std::memcpy(&duplex, bytes.data() + offsetof(DEVMODEW, dmDuplex), sizeof duplex);
  EXPECT_EQ(duplex, 1);
}

// ---- Paper, duplex and source ----------------------------------------------------------------

TEST_F(DevmodeMergeTest, PapersAreCoercedToWhatTheModelCanPrint) {
  ModelRecord* info = Load(kModel3300);
  PaperExtent a4{};
  // The table size of paper 9 on this model is what an A4 request must end with, whatever width
  // and length the caller gives.
  GetInternlPaper1Par10mmSize(info, SearchPaper(info, 9), &a4);
  const QVDEVMODE defaults = Defaults(kModel3300);
  // The free-size limits that the too-large and negative custom sizes are clamped to.
  FreeSizeLimits const limits = *GetFreePaperInfo(info);
  // Builds an Edit that sets the paper id and the public width and length in one step.
  auto paper = [](SHORT id, SHORT w, SHORT l) {
    return [=](QVDEVMODE& i) {
      i.dm.dmPaperSize = id;
      i.dm.dmPaperWidth = w;
      i.dm.dmPaperLength = l;
    };
  };
  // Known papers take the model table's size. Unknown ones, and user papers missing or stored
  // without a size, fall to the default paper. Custom sizes are clamped to the free-size limits.
  // Duplex is refused on envelopes, on values out of range, and without the duplex option.
  Run({
      {"A4 takes the table size", kModel3300, DM_PAPERSIZE, paper(9, 1, 1),
       [&](auto& o) {
         EXPECT_EQ(o.dm.dmPaperSize, 9);
         EXPECT_EQ(o.dm.dmPaperWidth, a4.width);
         EXPECT_EQ(o.dm.dmPaperLength, a4.length);
         // A table paper clears the width and length flags, so the caller's 1 by 1 size is not
         // reported as asked.
         EXPECT_FALSE(o.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH));
       }},
      {"unknown paper is the default", kModel3300, DM_PAPERSIZE, paper(200, 1, 1),
       [&](auto& o) {
         EXPECT_EQ(o.dm.dmPaperSize, defaults.dm.dmPaperSize);
         EXPECT_EQ(o.dm.dmPaperWidth, defaults.dm.dmPaperWidth);
       }},
      {"custom size in range", kModel3300, DM_PAPERSIZE, paper(256, 1500, 2500),
       [](auto& o) {
         EXPECT_EQ(o.dm.dmPaperSize, 256);
         EXPECT_EQ(o.dm.dmPaperWidth, 1500);
         // A custom length is stored in the private wUserPaperLength as well, and both size flags
         // are set.
         EXPECT_EQ(o.priv.wUserPaperLength, 2500);
         EXPECT_EQ(o.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
       }},
      {"custom size too large", kModel3300, DM_PAPERSIZE, paper(256, 9999, 9999),
       [&](auto& o) {
         EXPECT_EQ(o.dm.dmPaperWidth, limits.wMaxWidthMM);
         EXPECT_EQ(o.priv.wUserPaperLength, limits.wMaxLengthMM);
       }},
      {"custom size negative", kModel3300, DM_PAPERSIZE, paper(256, -5, -5),
       [&](auto& o) {
         EXPECT_EQ(o.dm.dmPaperWidth, limits.wMinWidthMM);
         EXPECT_EQ(o.dm.dmPaperLength, limits.wMinLengthMM);
       }},
      {"custom size named only by its dimensions", kModel3300, DM_PAPERWIDTH | DM_PAPERLENGTH,
       [](auto& i) {
         i.dm.dmPaperSize = 256;
         i.dm.dmPaperWidth = 1600;
         i.dm.dmPaperLength = 2600;
       },
       [&](auto& o) { EXPECT_EQ(o.dm.dmPaperSize, defaults.dm.dmPaperSize); }},
      // The A3 printer's custom sizes are narrower with its finisher installed.
      {"custom size with the finisher", kModel4500, DM_PAPERSIZE,
       [&](auto& i) {
         paper(256, 3200, 4000)(i);
         i.priv.wOptions |= kOptionFinisher;
       },
       [](auto& o) { EXPECT_EQ(o.dm.dmPaperWidth, 2970); }},
      {"custom size without the finisher", kModel4500, DM_PAPERSIZE,
       [&](auto& i) {
         paper(256, 3200, 4000)(i);
         i.priv.wOptions &= ~kOptionFinisher;
       },
       [](auto& o) { EXPECT_EQ(o.dm.dmPaperWidth, 3200); }},
      {"user paper from the store", kModel3300, DM_PAPERSIZE, paper(277, 1, 1),
       [](auto& o) {
         EXPECT_EQ(o.dm.dmPaperSize, 277);
         // Paper 277 takes the 1270 by 2032 size from the store, not the caller's 1 by 1.
         EXPECT_EQ(o.dm.dmPaperWidth, 1270);
         EXPECT_EQ(o.dm.dmPaperLength, 2032);
       }},
      {"user paper not in the store", kModel3300, DM_PAPERSIZE, paper(278, 1, 1),
       [&](auto& o) { EXPECT_EQ(o.dm.dmPaperSize, defaults.dm.dmPaperSize); }},
      {"user paper stored without a size", kModel3300, DM_PAPERSIZE, paper(280, 1500, 2500),
       [&](auto& o) {
         EXPECT_EQ(o.dm.dmPaperSize, defaults.dm.dmPaperSize);
         EXPECT_EQ(o.dm.dmPaperWidth, defaults.dm.dmPaperWidth);
       }},
      {"duplex on A4", kModel3300, DM_PAPERSIZE | DM_DUPLEX,
       [&](auto& i) {
         paper(9, 0, 0)(i);
         i.dm.dmDuplex = 3;
       },
       [](auto& o) {
         EXPECT_EQ(o.dm.dmDuplex, 3);
         EXPECT_TRUE(o.dm.dmFields & DM_DUPLEX);
       }},
      {"duplex on an envelope is simplex", kModel3300, DM_PAPERSIZE | DM_DUPLEX,
       [&](auto& i) {
         paper(20, 0, 0)(i);
         i.dm.dmDuplex = 2;
       },
       [](auto& o) { EXPECT_EQ(o.dm.dmDuplex, 1); }},
      {"duplex 7", kModel3300, DM_DUPLEX, [](auto& i) { i.dm.dmDuplex = 7; },
       [](auto& o) { EXPECT_EQ(o.dm.dmDuplex, 1); }},
      {"duplex without the unit", kModel3300, DM_DUPLEX,
       [](auto& i) {
         i.dm.dmDuplex = 2;
         i.priv.wOptions &= ~kOptionDuplex;
       },
       [](auto& o) {
         EXPECT_EQ(o.dm.dmDuplex, 1);
         // Without the duplex option the DM_DUPLEX flag is cleared as well as the value.
         EXPECT_FALSE(o.dm.dmFields & DM_DUPLEX);
       }},
  });
}

TEST_F(DevmodeMergeTest, BookletPrintsOnADuplexPaper) {
  ModelRecord* info = Load(kModel3300);
  const int defaultPaper = Defaults(kModel3300).dm.dmPaperSize;
  // These asserts fix the duplex paper for each case below: A4 stays A4, while an envelope or an
  // unknown paper gives the default paper.
  ASSERT_EQ(MargePaperToDuplex(info, 9), 9);
  ASSERT_EQ(MargePaperToDuplex(info, 20), defaultPaper);   // envelopes are simplex only
  ASSERT_EQ(MargePaperToDuplex(info, 200), defaultPaper);  // unknown paper
  // Booklet printing (finishing mode 1) on an envelope turns fit-to-page on and keeps the fit
  // paper. A fit paper that is itself an envelope moves to the default paper. A duplex paper needs
  // no fit-to-page.
  Run({
      {"envelope turns fit-to-page on", kModel3300, DM_PAPERSIZE,
       [](auto& i) {
         i.dm.dmPaperSize = 20;
         i.priv.dwFinishingMode = 1;
         i.priv.dwFitPage = 0;
         i.priv.dwFitPaperID = 9;
       },
       [](auto& o) {
         EXPECT_EQ(o.dm.dmPaperSize, 20);
         EXPECT_EQ(+o.priv.dwFitPage, kFitPageOn);
         EXPECT_EQ(+o.priv.dwFitPaperID, 9);
       }},
      {"envelope fit paper moves to the default paper", kModel3300, 0,
       [](auto& i) {
         i.priv.dwFinishingMode = 1;
         i.priv.dwFitPage = kFitPageOn | kFitPageEnvelope;
         i.priv.dwFitPaperID = 20;
       },
       [&](auto& o) {
         EXPECT_EQ(+o.priv.dwFitPaperID, defaultPaper);
         // The envelope bit is dropped from dwFitPage once the fit paper is no longer an envelope.
         EXPECT_EQ(+o.priv.dwFitPage, kFitPageOn);
       }},
      {"duplex paper stays without fit-to-page", kModel3300, DM_PAPERSIZE,
       [](auto& i) {
         i.dm.dmPaperSize = 9;
         i.priv.dwFinishingMode = 1;
         i.priv.dwFitPage = 0;
       },
       [](auto& o) { EXPECT_EQ(+o.priv.dwFitPage, 0u); }},
  });
}

// The custom size's envelope variant, the second custom size and the model envelopes: the
// monochrome model lists them all, the CP-3300D none.
TEST_F(DevmodeMergeTest, CustomEnvelopeAndModelEnvelopesOnlyWhereListed) {
  // Each row gives the model, the paper asked for, and whether that model lists it. Papers it does
  // not list fall to its default paper.
  struct Row {
    char16_t const* model;
    SHORT paper;
    bool listed;
  } const rows[] = {
      {kModel2600, 264, true},  {kModel2600, 263, true},  {kModel2600, 272, true},
      {kModel2600, 273, true},  {kModel2600, 274, true},  {kModel3300, 264, false},
      {kModel3300, 263, false}, {kModel3300, 274, false},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << win32::to_utf8(r.model) << " paper " << r.paper);
    QVDEVMODE in = Input(r.model, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, [&](auto& i) {
      i.dm.dmPaperSize = r.paper;
      i.dm.dmPaperWidth = 1500;
      i.dm.dmPaperLength = 2500;
      i.priv.wPaperOption = 1;  // the envelope variant of the custom size
    });
    QVDEVMODE out = Merge(r.model, in);
    // Papers that are not listed are checked against a fresh default record of the same model.
    EXPECT_EQ(out.dm.dmPaperSize, r.listed ? r.paper : Defaults(r.model).dm.dmPaperSize);
    // Only a model that has paper 264 keeps the envelope choice.
    EXPECT_EQ(+out.priv.wPaperOption, r.model == kModel2600 ? 1 : 0);
    // Papers 263 and 264 carry the caller's 1500 by 2500 size into the private user width and
    // length.
    if (r.listed && (r.paper == 263 || r.paper == 264)) {  // carried with the caller's size
      EXPECT_EQ(+out.priv.wUserPaperWidth, 1500);
      EXPECT_EQ(+out.priv.wUserPaperLength, 2500);
    }
  }
}

TEST_F(DevmodeMergeTest, SourcesFallBackToWhatTheModelAndPaperAllow) {
  ModelRecord* info = Load(kModel3300);
  const int defaultSource = GetDefaultSource(info);
  // These sources must exist on the model, or the "known" rows below would not test keeping a
  // listed source.
  ASSERT_GE(SearchSource(info, 259), 0);
  ASSERT_GE(SearchSource(info, 4), 0);
  ASSERT_GE(SearchSource(info, 257), 0);
  struct Row {
    // Each row gives the paper, the source asked for, and the expected source. -1 stands for the
    // model's default source, read above. Unknown sources fall to the default. On envelope paper
    // 20, sources 259 and 260 move to 257.
    SHORT paper, source, expected;
  } const rows[] = {
      {9, 1, 1},     {9, 259, 259},  {9, 4, 4},  {9, 257, 257},  {9, 513, 513},  // known
      {9, 300, -1},  {9, 262, -1},                              // unknown: the default source
      {20, 259, 257}, {20, 260, 257},                           // the envelope is not fed from trays 2, 3:
      {20, 4, 4},    {20, 257, 257}, {20, 1, 1},                // the multi-purpose tray, not the manual feed
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << "paper " << r.paper << " source " << r.source);
    QVDEVMODE in = Input(kModel3300, DM_PAPERSIZE | DM_DEFAULTSOURCE, [&](auto& i) {
      i.dm.dmPaperSize = r.paper;
      i.dm.dmDefaultSource = r.source;
    });
    QVDEVMODE out = Merge(kModel3300, in);
    EXPECT_EQ(out.dm.dmDefaultSource, r.expected < 0 ? defaultSource : r.expected);
  }
}

TEST_F(DevmodeMergeTest, OutputBinAndFinisherSuitThePaper) {
  // Each row gives the paper, the output bin, the finisher mode, whether the finisher option is
  // on, and the bin and mode expected. A bin keeps only the modes it can do. An envelope steps
  // down from bin 18 to 17 and from 17 to 0, dropping the mode. Without a finisher, bin 18 becomes
  // bin 1.
  struct Row {
    char const* name;
    SHORT paper, bin;
    DWORD mode;
    bool finisher;
    SHORT expectedBin;
    DWORD expectedMode;
  } const rows[] = {
      {"bin 18 punches", 9, 18, 0x00010000, true, 18, 0x00010000},
      {"bin 17 with its mode", 9, 17, 0x00020000, true, 17, 0x00020000},
      {"bin 17 with a mode it cannot do", 9, 17, 0x00000001, true, 17, 0},
      {"upper bin never finishes", 9, 0, 0x00010000, true, 0, 0},
      {"envelope leaves bin 18 for 17", 20, 18, 0x00010000, true, 17, 0},
      {"envelope leaves bin 17 for 0", 20, 17, 0, true, 0, 0},
      {"without a finisher the lower bin", 20, 18, 0, false, 1, 0},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    QVDEVMODE in = Input(kModel3300, DM_PAPERSIZE, [&](auto& i) {
      i.dm.dmPaperSize = r.paper;
      i.priv.wOutputBin = r.bin;
      i.priv.dwFinisherMode = r.mode;
      // Every row starts from media type 0, so only the paper, the bin and the finisher decide.
      i.priv.wMediaType = 0;
      // The finisher bit is set or cleared in the input's options. The cast brings the result of
      // the integer arithmetic back to WORD.
      i.priv.wOptions = static_cast<WORD>(r.finisher ? (i.priv.wOptions | kOptionFinisher)
                                                     : (i.priv.wOptions & ~kOptionFinisher));
    });
    QVDEVMODE out = Merge(kModel3300, in);
    EXPECT_EQ(out.priv.wOutputBin, r.expectedBin);
    EXPECT_EQ(+out.priv.dwFinisherMode, r.expectedMode);
    // The merge carries the input's finisher option into the shared model record's wFinisherType.
    EXPECT_EQ((GetPrinterInfo(kModel3300)->wFinisherType & kFinisherInstalled) != 0, r.finisher);
  }
}

TEST_F(DevmodeMergeTest, LongEdgeFeedFollowsTheBinOnA3Printers) {
  // Each row gives the paper, source, bin, finisher mode and stored feed flags, and whether
  // long-edge feed and the multi-purpose tray flag end set. Source 4 with bin 18 or the custom
  // size turns both on. Mode 0x02000000 clears a stored long-edge feed. Source 1 leaves both off.
  struct Row {
    char const* name;
    SHORT paper, source, bin;
    DWORD mode;
    WORD feed;
    bool feedOn, trayOn;
  } const rows[] = {
      {"bin 18 feeds A4 long edge", 9, 4, 18, 0, 0, true, true},
      {"mode 0x02000000 feeds short edge", 9, 4, 17, 0x02000000, kFeedLongEdge, false, false},
      {"cassette feed is left alone", 9, 1, 18, 0, 0, false, false},
      {"custom size on long-edge feed", 256, 4, 0, 0, kFeedLongEdge, true, true},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    QVDEVMODE in = Input(kModel4500, DM_PAPERSIZE | DM_DEFAULTSOURCE, [&](auto& i) {
      i.dm.dmPaperSize = r.paper;
      i.dm.dmPaperWidth = 2000;
      i.dm.dmPaperLength = 3000;
      i.dm.dmDefaultSource = r.source;
      i.priv.wOutputBin = r.bin;
      i.priv.dwFinisherMode = r.mode;
      i.priv.wFeedFlags = r.feed;
      i.priv.wTrayFlags = kTrayMultiPurpose;  // cleared first on this model
      i.priv.wMediaType = 0;
      i.priv.wOptions |= kOptionFinisher;
    });
    QVDEVMODE out = Merge(kModel4500, in);
    EXPECT_EQ((out.priv.wFeedFlags & kFeedLongEdge) != 0, r.feedOn);
    EXPECT_EQ((out.priv.wTrayFlags & kTrayMultiPurpose) != 0, r.trayOn);
  }
}

// ---- Forced layouts --------------------------------------------------------------------------

TEST_F(DevmodeMergeTest, SuperLongPapersPrintOnePageUnscaledAndPortrait) {
  // Sets every choice that the super-long layout overrides: two-up pages, booklet, fit-to-page,
  // scale 50, landscape, quality -4 and a stored super-long start.
  auto layout = [](QVDEVMODE& i) {
    i.priv.dwMultipage = 2;
    i.priv.dwFinishingMode = 1;
    i.priv.dwFitPage = kFitPageOn;
    i.priv.wBandArea_Nup = 16;
    i.dm.dmScale = 50;
    i.dm.dmOrientation = 2;
    i.dm.dmPrintQuality = -4;
    i.priv.wCollate = 0;
    i.priv.wSLP_PaperCut = 0;
    i.priv.wSLP_PrtMode = 1;
    i.priv.lSLP_Start = 1234;
  };
  auto forced = [](QVDEVMODE const& o) {
    // A single page, no finishing or fit-to-page, the super-long paper flag, scale 100, portrait,
    // and quality lowered from -4 to -3.
    EXPECT_EQ(+o.priv.dwNupPages, 1u);
    EXPECT_EQ(+o.priv.dwMultipage, 2u);  // the user's choice comes back on other papers
    EXPECT_EQ(+o.priv.dwFinishingMode, 0u);
    EXPECT_EQ(+o.priv.dwFitPage, 0u);
    EXPECT_EQ(+o.priv.dwPaperFlags, kPaperFlagSuperLong);
    EXPECT_EQ(+o.priv.wBandArea_Nup, 0);
    EXPECT_EQ(o.dm.dmScale, 100);
    EXPECT_EQ(o.dm.dmOrientation, 1);
    EXPECT_EQ(o.dm.dmPrintQuality, -3);
  };
  constexpr DWORD fields = DM_PAPERSIZE | DM_SCALE | DM_ORIENTATION | DM_PRINTQUALITY;
  Run({
      {"built-in super-long paper", kModel4500, fields,
       [&](auto& i) {
         layout(i);
         i.dm.dmPaperSize = 275;
         i.dm.dmPaperWidth = 2100;
         i.dm.dmPaperLength = 12000;
       },
       [&](auto& o) {
         forced(o);
         EXPECT_EQ(o.dm.dmPaperLength, 12000);
         // The effective super-long values are taken from the stored ones: print mode 1 and start
         // 1234.
         EXPECT_EQ(+o.priv.wSLP_PrtModeEff, 1);
         EXPECT_EQ(+o.priv.lSLP_StartEff, 1234);
         EXPECT_EQ(+o.priv.wSLP_PaperCutEff, 1);  // this model cuts uncollated long sheets
       }},
      {"super-long paper without a size takes the table's", kModel4500, DM_PAPERSIZE,
       [](auto& i) {
         i.dm.dmPaperSize = 275;
         // A width of -1 and a length of 0 are replaced with the table's size for paper 275,
         // whatever that size is.
         i.dm.dmPaperWidth = -1;
         i.dm.dmPaperLength = 0;
       },
       [](auto& o) {
         EXPECT_GT(o.dm.dmPaperWidth, 0);
         EXPECT_GT(o.dm.dmPaperLength, 0);
       }},
      // The forced layout ends booklet and fit-to-page printing on a duplex paper.
      {"booklet duplex on the super-long paper is simplex", kModel4500, DM_PAPERSIZE | DM_DUPLEX,
       [](auto& i) {
         i.dm.dmPaperSize = 275;
         i.dm.dmPaperWidth = 2100;
         i.dm.dmPaperLength = 12000;
         i.dm.dmDuplex = 2;
         i.priv.dwFinishingMode = 1;
       },
       [](auto& o) { EXPECT_EQ(o.dm.dmDuplex, 1); }},
      {"duplex fit to A4 on the super-long paper is simplex", kModel4500, DM_PAPERSIZE | DM_DUPLEX,
       [](auto& i) {
         i.dm.dmPaperSize = 275;
         i.dm.dmPaperWidth = 2100;
         i.dm.dmPaperLength = 12000;
         i.dm.dmDuplex = 3;
         i.priv.dwFitPage = kFitPageOn;
         i.priv.dwFitPaperID = 9;
       },
       [](auto& o) { EXPECT_EQ(o.dm.dmDuplex, 1); }},
      {"user long paper", kModel3300, fields,
       [&](auto& i) {
         layout(i);
         i.dm.dmPaperSize = 537;
       },
       [&](auto& o) {
         forced(o);
         // The user long paper takes the 9000 length and the effective settings 1, 2, 100, 200 and
         // 65535 from its stored entry 537.
         EXPECT_EQ(o.dm.dmPaperLength, 9000);
         EXPECT_EQ(+o.priv.wSLP_PrtModeEff, 1);
         EXPECT_EQ(+o.priv.wSLP_AdjModeEff, 2);
         EXPECT_EQ(+o.priv.lSLP_StartEff, 100);
         EXPECT_EQ(+o.priv.lSLP_CutEff, 200);
         EXPECT_EQ(+o.priv.wSLP_MarginEff, 65535);  // the widest margin the dialog takes
       }},
  });
}

// A record that already is on a super-long paper keeps it below the finest quality when the
// input names only the quality.
TEST_F(DevmodeMergeTest, SuperLongPaperOfTheRecordLowersAnAskedFinestQuality) {
  // Each row gives the model, the paper first merged in, the quality then asked for, and the
  // quality expected. -4 drops to -3 only on super-long papers 275 and 537. -2 is kept, and so is
  // -4 on A4.
  struct Row {
    char16_t const* model;
    SHORT paper, asked, expected;
  } const rows[] = {{kModel4500, 275, -4, -3}, {kModel3300, 537, -4, -3}, {kModel4500, 275, -2, -2}, {kModel4500, 9, -4, -4}};
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << "paper " << r.paper << " quality " << r.asked);
    QVDEVMODE out = Defaults(r.model);
    QVDEVMODE paper = Input(r.model, DM_PAPERSIZE, [&](auto& i) {
      i.dm.dmPaperSize = r.paper;
      i.dm.dmPaperWidth = 2100;
      i.dm.dmPaperLength = 12000;
    });
    // The first merge puts the output onto the paper. The assert below confirms that it stuck
    // before quality is asked for.
    MergeEnvironment(&out, &paper);
    ASSERT_EQ(out.dm.dmPaperSize, r.paper);
    // The second input is the merged record itself with only quality named, so the paper comes
    // from the record and not from this input.
    QVDEVMODE in = out;
    in.dm.dmFields = DM_PRINTQUALITY;
    in.dm.dmPrintQuality = r.asked;
    MergeEnvironment(&out, &in);
    EXPECT_EQ(out.dm.dmPrintQuality, r.expected);
    auto violations = test::DevmodeViolations(out, GetPrinterInfo(r.model));
    EXPECT_TRUE(violations.empty()) << test::DescribeViolations(violations);
  }
}

TEST_F(DevmodeMergeTest, OverlayBackgroundModePrintsLongEdgeDuplex) {
  // Background overlay 1 turns simplex into long-edge duplex and clears multipage and finishing,
  // but keeps a short-edge duplex. Overlay 2 is refused and falls to 0, leaving simplex.
  Run({
      {"simplex becomes long edge", kModel3300, DM_DUPLEX,
       [](auto& i) {
         i.priv.wBkOverlay = 1;
         i.priv.dwMultipage = 3;
         i.priv.dwFinishingMode = 2;
         i.priv.dwPageBorder = 0;
         i.dm.dmDuplex = 1;
       },
       [](auto& o) {
         EXPECT_EQ(o.dm.dmDuplex, 2);
         EXPECT_EQ(+o.priv.dwMultipage, 0u);
         EXPECT_EQ(+o.priv.dwNupPages, 1u);
         EXPECT_EQ(+o.priv.dwFinishingMode, 0u);
         // The page border is switched to 1 along with the other overlay changes.
         EXPECT_EQ(+o.priv.dwPageBorder, 1u);
       }},
      {"short edge stays", kModel3300, DM_DUPLEX,
       [](auto& i) {
         i.priv.wBkOverlay = 1;
         i.dm.dmDuplex = 3;
       },
       [](auto& o) { EXPECT_EQ(o.dm.dmDuplex, 3); }},
      {"overlay value 2 is off", kModel3300, DM_DUPLEX,
       [](auto& i) {
         i.priv.wBkOverlay = 2;
         i.dm.dmDuplex = 1;
       },
       [](auto& o) {
         EXPECT_EQ(+o.priv.wBkOverlay, 0);
         EXPECT_EQ(o.dm.dmDuplex, 1);
       }},
  });
}

TEST_F(DevmodeMergeTest, PosterTilesTakeTheDirectionThatEnlargesMore) {
  ModelRecord* info = Load(kModel3300);
  // Each row gives poster flags, the custom grid, the overlap, and the direction
  // PosterPaperDirection should return. A missing paper defaults to 9. A fixed flag decides alone.
  // With kPosterAutoDirection on A4, 2x1 and 2x2 give 1 and 1x2 gives 2, overlap or not. On 2500
  // by 1000 paper 279, 1x2 gives 1 and 3x1 gives 2.
  struct Row {
    DWORD flags, x, y, overlap;
    int expected;
    SHORT paper = 9;
  } const rows[] = {
      {kPosterPortrait, 1, 2, 0, 1}, {0, 2, 1, 0, 2},                     // fixed direction
      {kPosterAutoDirection, 2, 2, 0, 1}, {kPosterAutoDirection, 2, 1, 0, 1},
      {kPosterAutoDirection, 1, 2, 0, 2}, {kPosterAutoDirection, 1, 2, 200, 2},
      // A user paper wider than long: its own size decides, not the custom size's table entry.
      {kPosterAutoDirection, 1, 2, 0, 1, 279}, {kPosterAutoDirection, 3, 1, 0, 2, 279},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << r.flags << " " << r.x << "x" << r.y << " paper " << r.paper);
    QVDEVMODE rec = Defaults(kModel3300);
    rec.dm.dmPaperSize = r.paper;
    // The record is built here rather than merged, so paper 279's size has to be set by hand.
    if (r.paper == 279) {
      rec.dm.dmPaperWidth = 2500;
      rec.dm.dmPaperLength = 1000;
    }
    // Fit-to-page is turned off so that only the poster settings decide the direction.
    rec.priv.dwFitPage = 0;
    rec.priv.dwPosterFlags = r.flags;
    rec.priv.dwCstmX = r.x;
    rec.priv.dwCstmY = r.y;
    rec.priv.dwOverlapWidth = r.overlap;
    EXPECT_EQ(PosterPaperDirection(&rec, info), r.expected);
  }
  // A paper without a size never divides by zero.
  QVDEVMODE rec = Defaults(kModel3300);
  // Custom paper 256 with user width 0 has no size. Auto direction must still return 1.
  rec.dm.dmPaperSize = 256;
  rec.priv.wUserPaperWidth = 0;
  rec.priv.dwPosterFlags = kPosterAutoDirection;
  EXPECT_EQ(PosterPaperDirection(&rec, info), 1);
}

// ---- Rendering module and arbitrary input ------------------------------------------------------

TEST_F(DevmodeMergeTest, RenderingModuleKeepsUserPapersWithoutAStore) {
  Load(kModel3300);
  const QVDEVMODE defaults = Defaults(kModel3300);
  // From here on the data role is Rendering for the rest of this test.
  SetDataRole(DataRole::Rendering);
  // Each row gives the paper, its width, and whether it is kept with the 2500 length. Papers 300
  // and 540 are kept with a positive width. Paper 200, and widths 0 or -5, fall to the default
  // paper.
  struct Row {
    SHORT paper, width;
    bool kept;
  } const rows[] = {{300, 1500, true}, {540, 1500, true}, {200, 1500, false}, {300, 0, false}, {540, -5, false}};
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << r.paper << " " << r.width);
    QVDEVMODE in = Input(kModel3300, DM_PAPERSIZE, [&](auto& i) {
      i.dm.dmPaperSize = r.paper;
      i.dm.dmPaperWidth = r.width;
      i.dm.dmPaperLength = 2500;
    });
    QVDEVMODE out = Merge(kModel3300, in);
    EXPECT_EQ(out.dm.dmPaperSize, r.kept ? r.paper : defaults.dm.dmPaperSize);
    if (r.kept) {
      EXPECT_EQ(out.dm.dmPaperLength, 2500);
    }
  }
}

// Any bytes of any length, merged into each model's defaults, give a valid record.
TEST_F(DevmodeMergeTest, ArbitraryInputGivesAValidRecord) {
  // A fixed seed makes the 180 inputs (3 models times 60) the same on every run. Lengths run from
  // 0 to 1999 bytes.
  std::mt19937 random(2026);
  for (char16_t const* model : {kModel2100, kModel3300, kModel4500}) {
    SCOPED_TRACE(win32::to_utf8(model));
    QVDEVMODE valid = Defaults(model);
    for (int n = 0; n < 60; ++n) {
      // Half the inputs keep a valid header so the private part is taken over and repaired.
      std::vector<unsigned char> bytes(random() % 2000);
      for (auto& b : bytes) b = static_cast<unsigned char>(random());
      // On even rounds with room for it, the 8 bytes from dmSpecVersion through dmDriverExtra and
      // the 64-byte model name are copied from the valid record. Random private bytes are then
      // taken over and must be repaired.
      if (n % 2 == 0 && bytes.size() >= offsetof(QVPRIVATE, szModelName) + kDevmodeSize + 64) {
        std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSpecVersion), &valid.dm.dmSpecVersion, 8);
        std::memcpy(bytes.data() + kDevmodeSize + offsetof(QVPRIVATE, szModelName), valid.priv.szModelName, 64);
      }
      // Merge itself checks the return value of 1 and the invariants for each input.
      Merge(model, bytes.data(), bytes.size());
    }
  }
}

}  // namespace
}  // namespace keld
