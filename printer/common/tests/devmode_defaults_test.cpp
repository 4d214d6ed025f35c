// Default job settings records of the data set's models: the fields each model's tables give,
// the dmFields rule, the repairs of bad data-file values, the reserved ranges, and the
// defaults of an installed printer found by its driver.
#include "keld/devmode_defaults.h"

#include "keld/data_layer.h"
#include "keld/devmode_merge.h"
#include "keld/devmode_rules.h"
#include "keld/model_layout.h"
#include "keld/paper_tables.h"
#include "keld/qvdevmode.h"
#include "support/data_layer_fixture.h"

#include <win32/locale.h>
#include <win32/profile.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace keld {
namespace {

using test::kModel2100;
using test::kModel3300;
using test::kModel2600;
using test::kModel4500;

// Reads at most capacity units and stops at the first NUL, so a field with no terminator yields
// capacity units and nothing past it.
std::u16string text(WCHAR const* s, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && s[n]) ++n;
  return {s, n};
}

class DevmodeDefaultsTest : public test::DataLayerTest {
 protected:
  void SetUp() override {
    test::DataLayerTest::SetUp();
    // The default paper follows the user locale. RecordWithoutAKnownModelIsUsable changes the
    // locale again for each of its cases.
    win32::set_user_locale(0x0407);  // Germany: A4 papers
  }

  // A record built over a buffer full of 0xCC, so every byte the defaults leave alone shows.
  static QVDEVMODE build(LPCWSTR model, LPCWSTR device = u"Office") {
    // This runs on every build, so a build made while a KeyOverride is in effect loads the model's
    // data again with the changed file.
    GetBinaryFileDataEx(model, nullptr, TRUE);
    QVDEVMODE r;
    std::memset(&r, 0xCC, sizeof r);
    // EXPECT rather than ASSERT lets a failed build still return the record to the caller's
    // checks.
    EXPECT_EQ(AllDefaultQVDEVMODE(&r, GetPrinterInfo(model), device, model), 1);
    return r;
  }

  // Sets a key of a data file for one case and puts the old value back afterwards.
  class KeyOverride {
   public:
    KeyOverride(DevmodeDefaultsTest const& t, char const* file, char16_t const* section, char16_t const* key,
                char16_t const* value)
        : path_(t.driver_file(file)), section_(section), key_(key) {
      WCHAR old[256] = {};
      // When the key is absent, GetPrivateProfileStringW copies the default u"\x1" and returns 1.
      // had_ is therefore false only when the return is 1 and old[0] is 1.
      had_ = GetPrivateProfileStringW(section, key, u"\x1", old, 256, path_.c_str()) != 1 || old[0] != 1;
      old_ = old;
      EXPECT_TRUE(WritePrivateProfileStringW(section, key, value, path_.c_str()));
      // The profile cache is flushed so the next read of the file sees the new value.
      win32::profile_flush_cache();
    }
    ~KeyOverride() {
      // With had_ false the value is nullptr, which deletes the key instead of leaving an empty
      // one.
      WritePrivateProfileStringW(section_.c_str(), key_.c_str(), had_ ? old_.c_str() : nullptr, path_.c_str());
      win32::profile_flush_cache();
    }

   private:
    // path_ is the driver's data file resolved by the fixture. section_ and key_ are kept as
    // strings because the destructor needs them after the case's literals have been passed in.
    std::u16string path_, section_, key_, old_;
    bool had_ = false;
  };
};

TEST_F(DevmodeDefaultsTest, EveryModelOfTheDataSet) {
  struct Expected {
    char16_t const* model;
    DWORD fields;
    SHORT quality;
    SHORT duplex;
    SHORT color;
    WORD options;
    SHORT colorSwitch, colorModeCode;
    SHORT colorPrint, resFontSwitch, fontSubst, resFontMode;
    WORD blackFinish;
    WORD feedFlags;
    SHORT paperCut;
    SHORT compressionSupport, compressionLevel;
    DWORD memory;  // usable memory of the model's memory at its default resolution
  };
  // CP-2100: resident fonts, no duplex capability (no duplex setting). CP-3300D: duplex unit
  // and finisher installed, black-finish choices (MKK). CP-4500A3: A3 with long-edge feed,
  // duplex unit, resident fonts. CP-2600M: monochrome, duplex unit. The colour models offer
  // colour (dmColor 2), but colour printing starts on only on the models with resident fonts.
  const Expected models[] = {
      {kModel2100, 0x8F13, -3, 0, 2, 0x0000, 1, 3, 1, 0, 1, 2, 0x0000, 0x0001, 0, 0, 0, 2996},
      {kModel3300, 0x9F13, -3, 1, 2, 0x0009, 1, 3, 0, 1, 0, 1, 0x0002, 0x0001, 0, 1, 6, 11108},
      {kModel4500, 0x9F13, -3, 1, 2, 0x0008, 1, 3, 1, 0, 1, 2, 0x0000, 0x0003, 1, 1, 6, 19280},
      {kModel2600, 0x9F13, -3, 1, 1, 0x0008, 0, 0, 0, 1, 0, 1, 0x0000, 0x0001, 0, 0, 0, 3176},
  };
  // Each model is built over the 0xCC buffer and checked field by field; the expected table
  // supplies what differs between models.
  for (Expected const& e : models) {
    SCOPED_TRACE(win32::to_utf8(e.model));
    const QVDEVMODE r = build(e.model);
    DEVMODEW const& dm = r.dm;
    QVPRIVATE const& p = r.priv;

    // Stamps and names.
    EXPECT_EQ(text(dm.dmDeviceName, 32), u"Office");
    EXPECT_EQ(text(p.szModelName, 32), e.model);
    // The record is 220 public bytes plus 1552 private bytes, 1772 in all.
    EXPECT_EQ(+dm.dmSpecVersion, 0x0401);
    EXPECT_EQ(+dm.dmDriverVersion, 0x0400);
    EXPECT_EQ(+dm.dmSize, 220);
    EXPECT_EQ(+dm.dmDriverExtra, 1552);

    // The public part.
    EXPECT_EQ(+dm.dmFields, e.fields);
    EXPECT_EQ(+dm.dmOrientation, 1);
    // Paper 9 is DMPAPER_A4; 2100 by 2970 is in tenths of a millimetre.
    EXPECT_EQ(+dm.dmPaperSize, 9);
    EXPECT_EQ(+dm.dmPaperWidth, 2100);
    EXPECT_EQ(+dm.dmPaperLength, 2970);
    EXPECT_EQ(+dm.dmScale, 100);
    EXPECT_EQ(+dm.dmCopies, 1);
    // Source 7 is DMBIN_AUTO, and quality -3 is DMRES_MEDIUM.
    EXPECT_EQ(+dm.dmDefaultSource, 7);
    EXPECT_EQ(+dm.dmPrintQuality, e.quality);
    EXPECT_EQ(+dm.dmColor, e.color);
    EXPECT_EQ(+dm.dmDuplex, e.duplex);
    // 2 is DMTT_DOWNLOAD; the bitmap-font case below turns it into DMTT_DOWNLOAD_OUTLINE.
    EXPECT_EQ(+dm.dmTTOption, 2);
    EXPECT_EQ(+dm.dmCollate, 0);

    // The private part: what the three models share ...
    EXPECT_EQ(+p.dwFinishingMode, 0u);
    EXPECT_EQ(+p.dwNupPages, 1u);
    EXPECT_EQ(+p.dwNupColumns, 1u);
    EXPECT_EQ(+p.dwNupRows, 1u);
    // The low half holds the portrait page order and the high half the landscape order, each as
    // one bit. With the data-file orders 2 and 3 this becomes 0x00080004 (bit 2 set low, bit 3 set
    // high); order 0 in both halves gives 0x00010001.
    EXPECT_EQ(+p.dwNupOrder, 0x00010001u);
    EXPECT_EQ(+p.dwPageBorder, 1u);
    EXPECT_EQ(+p.dwPaperFlags, 0u);
    EXPECT_EQ(+p.dwSignature, -1);
    EXPECT_EQ(+p.dwFitPaperID, 9);
    EXPECT_EQ(+p.dwFitPage, 0u);
    EXPECT_EQ(+p.wFitPaperWidth, 2100);
    EXPECT_EQ(+p.wFitPaperLength, 2970);
    EXPECT_EQ(+p.dwPosterPieces, 2);
    EXPECT_EQ(+p.dwCstmX, 2u);
    EXPECT_EQ(+p.dwPosterFlags, 0x0Fu);
    EXPECT_EQ(+p.dwRegistColor, 0x00C0C0C0u);
    EXPECT_EQ(+p.dwOverlapWidth, 100u);
    EXPECT_EQ(+p.wMonoScreen, 1);
    EXPECT_EQ(+p.wMonoAdjust1, 128);
    EXPECT_EQ(+p.wMonoAdjust2, 128);
    EXPECT_EQ(+p.wImageMode, 1);
    EXPECT_EQ(+p.wColorSwitch, e.colorSwitch);
    EXPECT_EQ(+p.wImageQualityMode, 2);
    EXPECT_EQ(+p.wUserPaperWidth, 2100);
    EXPECT_EQ(+p.wUserPaperLength, 2970);
    // A new record holds -1 here. The merge test below shows the merge replacing it with
    // ZoomPresetIndex of dmScale.
    EXPECT_EQ(+p.wScaleIndex, -1);
    EXPECT_EQ(+p.wRasterMode, 1);
    EXPECT_EQ(+p.wReserved0E4, 1);
    EXPECT_EQ(+p.wMemorySwitch, 1);
    EXPECT_EQ(+p.wColorScreen, 2);
    EXPECT_EQ(p.wMediaType >> 4, p.wMediaType & 0x0F) << "the same media number in both nibbles";
    EXPECT_EQ(+p.wPrintOption, 1);
    EXPECT_EQ(+p.wRasterModeBase, 1);
    EXPECT_EQ(+p.wAutoTray, 1);
    EXPECT_EQ(+p.wLandDirect, 1);
    EXPECT_EQ(+p.wReserved24A, 1);
    EXPECT_EQ(+p.wImageColorSwitch, 1);
    EXPECT_EQ(+p.wColorAdjust, 1);
    EXPECT_EQ(+p.wColorModeCode, e.colorModeCode) << "3 automatic colour, 0 on the monochrome model";
    EXPECT_EQ(+p.dwJobKeyFlags, 3u);
    EXPECT_EQ(+p.wUserColorAdjust, 1);
    EXPECT_EQ(+p.wCollate, 0);
    EXPECT_EQ(+p.wImageThinOut, 100);
    EXPECT_EQ(+p.wPortDirect, 0);
    EXPECT_EQ(+p.wDetailFlags, kDetailDriverExpand);
    EXPECT_EQ(+p.wCopyLimit, 2);
    EXPECT_EQ(+p.wDriverSetting_Pinfof, 1);
    EXPECT_EQ(+p.wCCMData1Len, 0);
    EXPECT_EQ(+p.wCCMData2Len, 0);
    EXPECT_EQ(+p.wSLP_PaperWidth, 2159) << "paper 1 (Letter)";
    EXPECT_EQ(+p.wSLP_PaperLength, 2794);
    EXPECT_EQ(+p.wTrayFlags, 0);
    EXPECT_EQ(+p.wCommonVer, 0) << "set by the driver-default conversion only";
    // ... and what differs.
    EXPECT_EQ(+p.wOptions, e.options);
    EXPECT_EQ(+p.wColorPrint, e.colorPrint);
    EXPECT_EQ(+p.wResFontSwitch, e.resFontSwitch);
    EXPECT_EQ(+p.wFontSubst, e.fontSubst);
    EXPECT_EQ(+p.wResFontMode, e.resFontMode);
    EXPECT_EQ(+p.wBlackFinish, e.blackFinish);
    EXPECT_EQ(+p.wFeedFlags, e.feedFlags);
    EXPECT_EQ(+p.wSLP_PaperCut, e.paperCut);
    EXPECT_EQ(+p.wSLP_PaperCutEff, e.paperCut);
    EXPECT_EQ(+p.wCompressionSupport, e.compressionSupport);
    EXPECT_EQ(+p.wCompressionLevel, e.compressionLevel);
    EXPECT_EQ(+p.dwPrinterMemory, e.memory);
    // Black generation 1 and mode 0 come from the black finish 1 of every model.
    EXPECT_EQ(+p.wBlackGeneration, 1);
    EXPECT_EQ(+p.wBlackMode, 0);
    EXPECT_EQ(+p.wScreenBlack, 0);
  }
}


// Data-file values that differ from the data set, one case at a time, in the model's custom
// file (which the defaults read last).
TEST_F(DevmodeDefaultsTest, DataFileValuesAndTheirRepairs) {
  struct Key {
    char16_t const* section;
    char16_t const* key;
    char16_t const* value;
  };
  struct Case {
    char const* what;
    char16_t const* model;
    std::vector<Key> keys;
    std::function<void(QVDEVMODE const&)> check;
  };
  // Each case names a model, the keys to change in its custom file, and a check on the built
  // record. In the scale case, 0x8F13 becomes 0x8F03, so only DM_SCALE (0x0010) is cleared.
  const Case cases[] = {
      {"no scale field: DM_SCALE clear", kModel2100, {{u"ETC", u"UDScaleField", u"0"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmFields, 0x8F03u); }},
      {"duplex unit marked installed without the capability: DM_DUPLEX, simplex", kModel2100,
       {{u"OPTION", u"UDDuplex", u"1"}, {u"DUPLEX", u"UDdmDuplex", u"2"}},
       [](QVDEVMODE const& r) {
         // The file marks the duplex unit installed on a model whose options default to 0. The
         // record gains DM_DUPLEX (0x8F13 to 0x9F13), yet dmDuplex stays simplex because the model
         // lacks the capability.
         EXPECT_EQ(+r.priv.wOptions, kOptionDuplex);
         EXPECT_EQ(+r.dm.dmFields, 0x9F13u);
         EXPECT_EQ(+r.dm.dmDuplex, 1);
       }},
      {"no duplex capability: no duplex setting", kModel2100, {{u"DUPLEX", u"UDdmDuplex", u"2"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmDuplex, 0); }},
      {"duplex model: its duplex default stands", kModel3300, {{u"DUPLEX", u"UDdmDuplex", u"3"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmDuplex, 3); }},
      {"duplex model, bad duplex default: simplex", kModel3300, {{u"DUPLEX", u"UDdmDuplex", u"7"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmDuplex, 1); }},
      {"duplex unit not installed: no DM_DUPLEX, simplex", kModel3300,
       {{u"OPTION", u"UDDuplex", u"0"}, {u"DUPLEX", u"UDdmDuplex", u"2"}},
       [](QVDEVMODE const& r) {
         // Turning the unit off strips the duplex bit from the model's default 0x0009, leaving
         // kOptionFinisher. DM_DUPLEX is gone (0x9F13 to 0x8F13) and the file's duplex 2 gives way
         // to simplex.
         EXPECT_EQ(+r.priv.wOptions, kOptionFinisher);
         EXPECT_EQ(+r.dm.dmFields, 0x8F13u);
         EXPECT_EQ(+r.dm.dmDuplex, 1);
       }},
      {"collation on", kModel2100, {{u"COPIES", u"UDfCollate", u"1"}},
       [](QVDEVMODE const& r) {
         // Collation is set in both the public dmCollate and the private wCollate, and DM_COLLATE
         // is added to dmFields.
         EXPECT_EQ(+r.dm.dmCollate, 1);
         EXPECT_EQ(+r.priv.wCollate, 1);
         EXPECT_EQ(+r.dm.dmFields & DM_COLLATE, DM_COLLATE);
       }},
      {"booklet without duplex capability becomes standard", kModel2100,
       {{u"LAYOUTTYPE", u"UDdwFinishingMode", u"1"}, {u"OPTION", u"UDDuplex", u"1"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.dwFinishingMode, 0u); }},
      {"booklet without the duplex unit becomes standard", kModel3300,
       {{u"LAYOUTTYPE", u"UDdwFinishingMode", u"1"}, {u"OPTION", u"UDDuplex", u"0"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.dwFinishingMode, 0u); }},
      {"booklet takes the booklet binding margin", kModel3300,
       {{u"LAYOUTTYPE", u"UDdwFinishingMode", u"1"}, {u"ETC", u"UDBandArea_BookLet", u"16"},
        {u"ETC", u"UDBandWidth_BookLet", u"50"}, {u"ETC", u"UDBandWidth_Nup", u"100"}},
       [](QVDEVMODE const& r) {
         // In booklet mode, wBandArea follows the booklet area 16, and wBandWidth takes the
         // booklet width 50 rather than the n-up width 100, which is still kept in its own field.
         EXPECT_EQ(+r.priv.dwFinishingMode, 1u);
         EXPECT_EQ(+r.priv.wBandArea, 16);
         EXPECT_EQ(+r.priv.wBandArea_BookLet, 16);
         EXPECT_EQ(+r.priv.wBandWidth, 50);
         EXPECT_EQ(+r.priv.wBandWidth_Nup, 100);
       }},
      {"no booklet margin without duplex capability", kModel2100, {{u"ETC", u"UDBandArea_BookLet", u"16"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.wBandArea_BookLet, 0); }},
      {"page orders are one-hot", kModel2100,
       {{u"LAYOUTTYPE", u"UDmultiPort", u"2"}, {u"LAYOUTTYPE", u"UDmultiLand", u"3"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.dwNupOrder, 0x00080004u); }},
      {"a page order out of range takes the usual order", kModel2100, {{u"LAYOUTTYPE", u"UDmultiPort", u"9"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.dwNupOrder, 0x00010001u); }},
      {"the grid follows the pages-per-sheet code", kModel2100, {{u"LAYOUTTYPE", u"UDmultipage", u"5"}},
       [](QVDEVMODE const& r) {
         // The pages-per-sheet code 5 gives 9 pages laid out as a 3 by 3 grid.
         EXPECT_EQ(+r.priv.dwMultipage, 5u);
         EXPECT_EQ(+r.priv.dwNupPages, 9u);
         EXPECT_EQ(+r.priv.dwNupColumns, 3u);
         EXPECT_EQ(+r.priv.dwNupRows, 3u);
       }},
      {"poster size 3 is the custom grid", kModel2100, {{u"LAYOUTTYPE", u"UDEnlarge", u"3"}},
       [](QVDEVMODE const& r) {
         EXPECT_EQ(+r.priv.dwEnlarge, 3u);
         EXPECT_EQ(+r.priv.dwPosterPieces, kPosterCustomGrid);
       }},
      {"monochrome colour mode", kModel2100, {{u"COLORMODE", u"UDcolormode", u"2"}},
       [](QVDEVMODE const& r) {
         // Colour mode 2 clears colour printing and the colour-mode code, and dmColor becomes
         // DMCOLOR_MONOCHROME.
         EXPECT_EQ(+r.priv.wColorPrint, 0);
         EXPECT_EQ(+r.priv.wColorModeCode, 0);
         EXPECT_EQ(+r.dm.dmColor, DMCOLOR_MONOCHROME);
       }},
      {"a monochrome model prints monochrome", kModel2100, {{u"PRINTERINFO", u"Monochrome", u"Yes"}},
       [](QVDEVMODE const& r) {
         EXPECT_EQ(+r.priv.wColorPrint, 0);
         EXPECT_EQ(+r.dm.dmColor, DMCOLOR_MONOCHROME);
         // The Monochrome flag also rewrites the model's kept UI default table, not only the
         // record.
         EXPECT_EQ(GetUIDefauleTBL(kModel2100)->UDcolormode, 2) << "the kept table says so too";
       }},
      {"no colour for the job", kModel2100, {{u"APCOLOR", u"UDfColor", u"0"}},
       [](QVDEVMODE const& r) {
         // Unlike colour mode 2, turning off UDfColor clears wColorSwitch but leaves wColorPrint
         // at 1 on this model.
         EXPECT_EQ(+r.dm.dmColor, DMCOLOR_MONOCHROME);
         EXPECT_EQ(+r.priv.wColorSwitch, 0);
         EXPECT_EQ(+r.priv.wColorPrint, 1) << "a model with resident fonts starts in colour printing";
       }},
      {"monochrome colour mode without resident fonts", kModel3300, {{u"COLORMODE", u"UDcolormode", u"2"}},
       [](QVDEVMODE const& r) {
         EXPECT_EQ(+r.priv.wColorPrint, 0);
         EXPECT_EQ(+r.dm.dmColor, DMCOLOR_MONOCHROME);
       }},
      {"the widest super-long margin", kModel2100, {{u"SUPERLONGPAPER", u"UDSLP_Margin", u"65535"}},
       [](QVDEVMODE const& r) {
         // The thousandths value is the margin times 1000/600, as in the case where 600 gives
         // 1000. Here 65535 gives 109225, which is held at 65535.
         EXPECT_EQ(+r.priv.wSLP_Margin, 65535);
         EXPECT_EQ(+r.priv.wSLP_MarginEff, 65535);
         EXPECT_EQ(+r.priv.wSLP_MarginMil, 65535) << "109225 thousandths held at the field's top";
       }},
      {"a super-long margin beyond 16 bits is held at the top", kModel2100,
       {{u"SUPERLONGPAPER", u"UDSLP_Margin", u"70000"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.wSLP_Margin, 65535); }},
      {"a negative super-long margin becomes 0", kModel2100, {{u"SUPERLONGPAPER", u"UDSLP_Margin", u"-600"}},
       [](QVDEVMODE const& r) {
         // A negative margin is clamped to 0, and the derived thousandths value follows it to 0.
         EXPECT_EQ(+r.priv.wSLP_Margin, 0);
         EXPECT_EQ(+r.priv.wSLP_MarginMil, 0);
       }},
      {"a scale in range stands", kModel2100, {{u"ETC", u"UDdmScale", u"50"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmScale, 50); }},
      {"a scale out of range becomes 100", kModel2100, {{u"ETC", u"UDdmScale", u"500"}},
       [](QVDEVMODE const& r) {
         // An out-of-range scale falls back to 100, and the zoom preset index stays at the default
         // -1.
         EXPECT_EQ(+r.dm.dmScale, 100);
         EXPECT_EQ(+r.priv.wScaleIndex, -1);
       }},
      {"landscape stands", kModel2100, {{u"ORIENTAION", u"UDOrientation", u"2"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmOrientation, 2); }},
      {"an unknown orientation becomes portrait", kModel2100, {{u"ORIENTAION", u"UDOrientation", u"3"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmOrientation, 1); }},
      {"copies 0 become 1", kModel2100, {{u"COPIES", u"UDCopies", u"0"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmCopies, 1); }},
      {"copies 1000 become 1", kModel2100, {{u"COPIES", u"UDCopies", u"1000"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmCopies, 1); }},
      {"super-long lengths also in thousandths of an inch", kModel2100,
       {{u"SUPERLONGPAPER", u"UDSLP_Start", u"600"}, {u"SUPERLONGPAPER", u"UDSLP_Cut", u"6000"},
        {u"SUPERLONGPAPER", u"UDSLP_Margin", u"600"}},
       [](QVDEVMODE const& r) {
         // The data file gives lengths in 600ths of an inch: 600 becomes 1000 thousandths, and
         // 6000 becomes 10000.
         EXPECT_EQ(+r.priv.lSLP_Start, 600);
         EXPECT_EQ(+r.priv.lSLP_StartEff, 600);
         EXPECT_EQ(+r.priv.lSLP_StartMil, 1000);
         EXPECT_EQ(+r.priv.lSLP_CutMil, 10000);
         EXPECT_EQ(+r.priv.wSLP_MarginMil, 1000);
       }},
      {"black with the colour screen shows in the screen choice", kModel2100,
       {{u"DETAILSETTING", u"UDRop_MultiColor", u"1"}},
       [](QVDEVMODE const& r) {
         // With UDRop_MultiColor set, black finish becomes kBlackFinishScreen and wScreenBlack
         // becomes 1.
         EXPECT_EQ(+r.priv.wBlackFinish, kBlackFinishScreen);
         EXPECT_EQ(+r.priv.wScreenBlack, 1);
       }},
      {"matte black overrides black generation", kModel3300, {{u"DETAILSETTING", u"UDAlMatte", u"1"}},
       [](QVDEVMODE const& r) {
         // Matte black sets black finish to 0x0022 and drops black generation from its default 1
         // to 0.
         EXPECT_EQ(+r.priv.wBlackFinish, 0x0022);
         EXPECT_EQ(+r.priv.wBlackGeneration, 0);
       }},
      {"CMY density 17 stands", kModel2100, {{u"DETAILSETTING", u"UDCMYDensity", u"17"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.wCMYDensity, 17); }},
      {"CMY density 5 is not offered", kModel2100, {{u"DETAILSETTING", u"UDCMYDensity", u"5"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.wCMYDensity, 0); }},
      {"bitmap fonts", kModel2100, {{u"FONT", u"UDOUTorBIT", u"0"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.dm.dmTTOption, DMTT_DOWNLOAD_OUTLINE); }},
      {"no long-edge feed", kModel4500, {{u"ORIENTAION", u"UDLongEdge", u"0"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.wFeedFlags, kFeedSizeCheck); }},
      {"overlay background mode takes bit 0", kModel2100, {{u"OVERLAY", u"UDBkOverlay", u"3"}},
       [](QVDEVMODE const& r) { EXPECT_EQ(+r.priv.wBkOverlay, 1); }},
  };
  // SCOPED_TRACE puts the case name on each failure; the custom file to edit is chosen from the
  // case's model.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    char const* file = c.model == kModel2100 ? "CP2100C.INI" : c.model == kModel3300 ? "CP3300DC.INI" : "CP4500C.INI";
    // The overrides live until the end of the pass, so the build and check see every key changed.
    // The files are restored before the next case.
    std::vector<std::unique_ptr<KeyOverride>> overrides;
    for (Key const& k : c.keys) overrides.push_back(std::make_unique<KeyOverride>(*this, file, k.section, k.key, k.value));
    c.check(build(c.model));
  }
}

// Offsets no field gives a meaning are zero in a new record, whatever the buffer held.
TEST_F(DevmodeDefaultsTest, ReservedRangesAreZero) {
  struct Range {
    std::size_t offset, size;
  };
  const Range ranges[] = {
      {0x028, 4}, {0x03C, 8},  {0x060, 0x54}, {0x0B8, 16}, {0x0D0, 2}, {0x0DE, 4}, {0x0F4, 2}, {0x0F8, 2},
      {0x1E6, 64}, {0x22A, 2}, {0x236, 2},   {0x246, 2},  {0x24C, 2}, {0x298, 2}, {0x2C8, 2}, {0x2CE, 2},
      {0x35C, 4}, {0x5D0, 2}, {0x5E2, 2},    {0x5F6, 2},  {0x60E, 2},
  };
  for (char16_t const* model : {kModel2100, kModel3300, kModel4500}) {
    SCOPED_TRACE(win32::to_utf8(model));
    const QVDEVMODE r = build(model);
    // The offsets in ranges count from the start of the private part, not from the record.
    auto const* priv = reinterpret_cast<BYTE const*>(&r.priv);
    for (Range const& range : ranges) {
      for (std::size_t i = 0; i < range.size; ++i) EXPECT_EQ(priv[range.offset + i], 0) << std::hex << range.offset + i;
    }
    // The display and colour-management members of the public part are not the driver's.
    auto const* pub = reinterpret_cast<BYTE const*>(&r.dm);
    // Every byte from dmFormName to the end of DEVMODEW must be zero, whatever the 0xCC buffer
    // held.
    for (std::size_t i = offsetof(DEVMODEW, dmFormName); i < sizeof(DEVMODEW); ++i) EXPECT_EQ(pub[i], 0) << i;
    // The rest of the names is cleared too.
    for (std::size_t i = 7; i < 32; ++i) EXPECT_EQ(r.dm.dmDeviceName[i], 0) << i;
  }
}

TEST_F(DevmodeDefaultsTest, NamesAreCutToTheirFields) {
  // A 40-unit name keeps its first 31 units, and unit 31 holds the terminating NUL.
  const std::u16string longName(40, u'D');
  const QVDEVMODE r = build(kModel2100, longName.c_str());
  EXPECT_EQ(text(r.dm.dmDeviceName, 32), longName.substr(0, 31));
  EXPECT_EQ(r.dm.dmDeviceName[31], 0);

  // A null device name gives an empty name, but the rest of the record is still built, here with
  // A4.
  const QVDEVMODE unnamed = build(kModel2100, nullptr);
  EXPECT_EQ(text(unnamed.dm.dmDeviceName, 32), u"");
  EXPECT_EQ(+unnamed.dm.dmPaperSize, 9);

  // A null record makes the call return 0.
  EXPECT_EQ(AllDefaultQVDEVMODE(nullptr, nullptr, u"x", kModel2100), 0);

  // Names that fill all 32 units without a NUL (the fields of a foreign record) are read no
  // further than the 31 units kept.
  const auto unterminated = std::make_unique<WCHAR[]>(32);
  std::fill_n(unterminated.get(), 32, u'N');
  QVDEVMODE cut;
  // The same unterminated buffer serves as both device and model name; each field comes out as 31
  // units.
  ASSERT_EQ(AllDefaultQVDEVMODE(&cut, GetPrinterInfo(kModel2100), unterminated.get(), unterminated.get()), 1);
  EXPECT_EQ(text(cut.dm.dmDeviceName, 32), std::u16string(31, u'N'));
  EXPECT_EQ(text(cut.priv.szModelName, 32), std::u16string(31, u'N'));

  // Resetting a record with its own names keeps them.
  QVDEVMODE reset = build(kModel3300);
  reset.dm.dmCopies = 5;
  // The record's own name fields are the sources while it is reset with no printer info. The
  // result matches a fresh build byte for byte, so dmCopies is back to 1 and the names survive.
  ASSERT_EQ(AllDefaultQVDEVMODE(&reset, nullptr, reset.dm.dmDeviceName, reset.priv.szModelName), 1);
  const QVDEVMODE fresh = build(kModel3300);
  EXPECT_EQ(std::memcmp(&reset, &fresh, sizeof fresh), 0);
}

// Without a model name the record still serves every reader, on the country's paper; a name
// the data files do not list is loaded with the data layer's built-in defaults.
TEST_F(DevmodeDefaultsTest, RecordWithoutAKnownModelIsUsable) {
  struct Case {
    char16_t const* model;
    LCID locale;
    SHORT paper, width, length;  // paper 0: any paper of the model's list
    SHORT duplex;                // the built-in capabilities include duplex, no unit installed
  };
  // An empty model under the first locale gets A4 (9, 2100 by 2970); under the second it gets
  // paper 1 (2159 by 2794). An unlisted name gets any paper from its list and simplex duplex.
  const Case cases[] = {
      {u"", 0x0407, 9, 2100, 2970, 0},
      {u"", 0x0409, 1, 2159, 2794, 0},
      {u"No Such Model", 0x0407, 0, 0, 0, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(win32::to_utf8(c.model) + " " + std::to_string(c.locale));
    win32::set_user_locale(c.locale);
    QVDEVMODE r;
    std::memset(&r, 0xCC, sizeof r);
    ASSERT_EQ(AllDefaultQVDEVMODE(&r, nullptr, u"Office", c.model), 1);
    EXPECT_EQ(text(r.priv.szModelName, 32), c.model);
    EXPECT_EQ(+r.dm.dmSize, 220);
    EXPECT_EQ(+r.dm.dmDriverExtra, 1552);
    if (c.paper != 0) {
      EXPECT_EQ(+r.dm.dmPaperSize, c.paper);
      EXPECT_EQ(+r.dm.dmPaperWidth, c.width);
      EXPECT_EQ(+r.dm.dmPaperLength, c.length);
    } else {
      // SearchPaper returning 0 or more means the chosen paper is in the model's paper list.
      EXPECT_GE(SearchPaper(GetPrinterInfo(c.model), r.dm.dmPaperSize), 0);
      EXPECT_GT(+r.dm.dmPaperWidth, 0);
      EXPECT_GT(+r.dm.dmPaperLength, 0);
    }
    // Every default field except DM_SCALE must be set; DM_SCALE may or may not be.
    EXPECT_EQ(+r.dm.dmFields & (kDefaultFields & ~DM_SCALE), kDefaultFields & ~DM_SCALE);
    EXPECT_EQ(+r.dm.dmOrientation, 1);
    EXPECT_EQ(+r.dm.dmCopies, 1);
    EXPECT_EQ(+r.dm.dmScale, 100);
    EXPECT_EQ(+r.dm.dmPrintQuality, -3);
    EXPECT_EQ(+r.dm.dmDuplex, c.duplex);
    EXPECT_EQ(+r.priv.dwNupPages, 1u);
    // The user paper width follows whichever paper was chosen.
    EXPECT_EQ(+r.priv.wUserPaperWidth, r.dm.dmPaperWidth);
  }
}

TEST_F(DevmodeDefaultsTest, InstalledPrinterTakesTheModelOfItsDriver) {
  WCHAR driverPath[] = u"KELD_UM.DLL";
  WCHAR dataFile[] = u"KELDDATA.DLL";
  WCHAR configFile[] = u"KELD_UI.DLL";
  WCHAR model[] = u"Zozarad CP-3300D";
  // The fields in order are version 3, driver name, a null environment, driver path, data file and
  // config file.
  DRIVER_INFO_2W driver{3, model, nullptr, driverPath, dataFile, configFile};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
  WCHAR printerName[] = u"Office";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName;
  info.pDriverName = model;
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(printer, nullptr);

  QVDEVMODE fromPrinter;
  std::memset(&fromPrinter, 0xCC, sizeof fromPrinter);
  // The model is found through the printer's driver name. Both records start as 0xCC, so the
  // memcmp also covers every byte the defaults leave alone.
  ASSERT_EQ(SetDefaultQVDEVMODE(&fromPrinter, u"Office", printer), 1);
  const QVDEVMODE expected = build(kModel3300);
  EXPECT_EQ(std::memcmp(&fromPrinter, &expected, sizeof expected), 0);
  EXPECT_EQ(+fromPrinter.priv.wOptions, 0x0009) << "the CP-3300D's options";
  // The handle is closed here, and its closed value is passed again below.
  ClosePrinter(printer);

  // Without driver information the record is left alone.
  QVDEVMODE untouched;
  std::memset(&untouched, 0xCC, sizeof untouched);
  EXPECT_EQ(SetDefaultQVDEVMODE(&untouched, u"Office", nullptr), 0);
  EXPECT_EQ(SetDefaultQVDEVMODE(&untouched, u"Office", printer), 0) << "a closed handle";
  // dmSize still holds the 0xCCCC filler, so neither failed call wrote to the record.
  EXPECT_EQ(untouched.dm.dmSize, 0xCCCC);
  EXPECT_EQ(SetDefaultQVDEVMODE(nullptr, u"Office", printer), 0);
}

// The defaults and the merge are one contract: a default record merged with itself keeps
// every byte, but for the zoom preset index that the merge derives from the scale, and the
// duplex setting that a model without duplex leaves at 0 and the merge makes simplex.
TEST_F(DevmodeDefaultsTest, DefaultRecordPassesTheMergeUnchanged) {
  for (char16_t const* model : {kModel2100, kModel3300, kModel4500, kModel2600}) {
    SCOPED_TRACE(win32::to_utf8(model));
    QVDEVMODE expected = build(model);
    QVDEVMODE out = expected;
    QVDEVMODE in = expected;
    // out and in are copies of the same default record, so any change the merge makes shows
    // against expected.
    ASSERT_EQ(MergeEnvironment(&out, &in), 1);
    EXPECT_EQ(+out.priv.wScaleIndex, ZoomPresetIndex(expected.dm.dmScale));
    expected.priv.wScaleIndex = out.priv.wScaleIndex;
    // Models whose default dmDuplex is 0 come out of the merge as DMDUP_SIMPLEX, and expected is
    // adjusted to match.
    if (expected.dm.dmDuplex == 0) {
      EXPECT_EQ(+out.dm.dmDuplex, DMDUP_SIMPLEX);
      expected.dm.dmDuplex = DMDUP_SIMPLEX;
    }
    auto const* want = reinterpret_cast<BYTE const*>(&expected);
    auto const* got = reinterpret_cast<BYTE const*>(&out);
    // Bytes are compared one at a time so every failure reports the offset of each differing byte.
    for (std::size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;
  }
}

}  // namespace
}  // namespace keld
