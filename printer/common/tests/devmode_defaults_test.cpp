// Default job settings records of the data set's models: the fields each model's tables give,
// the dmFields rule, the repairs of bad data-file values, the reserved ranges, and the
// defaults of an installed printer found by its driver.
#include "keld/devmode_defaults.h"

#include "keld/data_layer.h"
#include "keld/devmode_rules.h"
#include "keld/model_layout.h"
#include "keld/qvdevmode.h"
#include "support/data_layer_fixture.h"

#include <win32/locale.h>
#include <win32/profile.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <cstring>
#include <string>
#include <vector>

namespace keld {
namespace {

using test::kModel2100;
using test::kModel3300;
using test::kModel4500;

std::u16string text(WCHAR const* s, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && s[n]) ++n;
  return {s, n};
}

class DevmodeDefaultsTest : public test::DataLayerTest {
 protected:
  void SetUp() override {
    test::DataLayerTest::SetUp();
    win32::set_user_locale(0x0407);  // Germany: A4 papers
  }

  // A record built over a buffer full of 0xCC, so every byte the defaults leave alone shows.
  static QVDEVMODE build(LPCWSTR model, LPCWSTR device = u"Office") {
    GetBinaryFileDataEx(model, nullptr, TRUE);
    QVDEVMODE r;
    std::memset(&r, 0xCC, sizeof r);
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
      had_ = GetPrivateProfileStringW(section, key, u"\x1", old, 256, path_.c_str()) != 1 || old[0] != 1;
      old_ = old;
      EXPECT_TRUE(WritePrivateProfileStringW(section, key, value, path_.c_str()));
      win32::profile_flush_cache();
    }
    ~KeyOverride() {
      WritePrivateProfileStringW(section_.c_str(), key_.c_str(), had_ ? old_.c_str() : nullptr, path_.c_str());
      win32::profile_flush_cache();
    }

   private:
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
    SHORT colorPrint, resFontSwitch, fontSubst, resFontMode;
    WORD blackFinish;
    WORD feedFlags;
    SHORT paperCut;
    SHORT compressionSupport, compressionLevel;
    DWORD memory;  // usable memory of the model's memory at its default resolution
  };
  // CP-2100: resident fonts, no duplex unit. CP-3300D: duplex unit and finisher installed,
  // black-finish choices (MKK). CP-4500A3: A3 with long-edge feed, duplex unit.
  const Expected models[] = {
      {kModel2100, 0x8F13, -3, 1, 2, 0x0000, 1, 0, 1, 2, 0x0000, 0x0001, 0, 0, 0, 2996},
      {kModel3300, 0x9F13, -3, 1, 2, 0x0009, 0, 1, 0, 1, 0x0002, 0x0001, 0, 1, 6, 11108},
      {kModel4500, 0x9F13, -3, 1, 2, 0x0008, 0, 1, 1, 1, 0x0000, 0x0003, 1, 1, 6, 19460},
  };
  for (Expected const& e : models) {
    SCOPED_TRACE(win32::to_utf8(e.model));
    const QVDEVMODE r = build(e.model);
    DEVMODEW const& dm = r.dm;
    QVPRIVATE const& p = r.priv;

    // Stamps and names.
    EXPECT_EQ(text(dm.dmDeviceName, 32), u"Office");
    EXPECT_EQ(text(p.szModelName, 32), e.model);
    EXPECT_EQ(+dm.dmSpecVersion, 0x0401);
    EXPECT_EQ(+dm.dmDriverVersion, 0x0400);
    EXPECT_EQ(+dm.dmSize, 220);
    EXPECT_EQ(+dm.dmDriverExtra, 1552);

    // The public part.
    EXPECT_EQ(+dm.dmFields, e.fields);
    EXPECT_EQ(+dm.dmOrientation, 1);
    EXPECT_EQ(+dm.dmPaperSize, 9);
    EXPECT_EQ(+dm.dmPaperWidth, 2100);
    EXPECT_EQ(+dm.dmPaperLength, 2970);
    EXPECT_EQ(+dm.dmScale, 100);
    EXPECT_EQ(+dm.dmCopies, 1);
    EXPECT_EQ(+dm.dmDefaultSource, 7);
    EXPECT_EQ(+dm.dmPrintQuality, e.quality);
    EXPECT_EQ(+dm.dmColor, e.color);
    EXPECT_EQ(+dm.dmDuplex, e.duplex);
    EXPECT_EQ(+dm.dmTTOption, 2);
    EXPECT_EQ(+dm.dmCollate, 0);

    // The private part: what the three models share ...
    EXPECT_EQ(+p.dwFinishingMode, 0u);
    EXPECT_EQ(+p.dwNupPages, 1u);
    EXPECT_EQ(+p.dwNupColumns, 1u);
    EXPECT_EQ(+p.dwNupRows, 1u);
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
    EXPECT_EQ(+p.wColorSwitch, 1);
    EXPECT_EQ(+p.wImageQualityMode, 2);
    EXPECT_EQ(+p.wUserPaperWidth, 2100);
    EXPECT_EQ(+p.wUserPaperLength, 2970);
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
    EXPECT_EQ(+p.wColorModeCode, 3);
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

}  // namespace
}  // namespace keld
