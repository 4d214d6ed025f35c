// The shared rules of the job settings record: pages-per-sheet grid, zoom presets, poster
// tiles, super-long units, the black and screen choice, collation and the colour-matching
// blocks read from the data set.
#include "keld/devmode_rules.h"

#include "keld/data_layer.h"
#include "keld/model_layout.h"
#include "keld/qvdevmode.h"
#include "support/data_layer_fixture.h"

#include <win32/text.h>

#include <cstring>
#include <fstream>
#include <cwchar>
#include <limits>
#include <optional>
#include <string>

namespace keld {
namespace {

using test::kModel2100;
using test::kModel4500;

// SetNupLayout turns the multipage code into a pages, columns and rows triple, listed here in that
// order: code 3 gives 6 pages as 2 columns by 3 rows, and code 5 gives 9 pages as 3 by 3. Codes
// past 6, up to the largest DWORD, fall back to one page on a 1 by 1 grid, the same as code 0.
TEST(DevmodeRulesTest, PagesPerSheetGrid) {
  struct Case {
    DWORD multipage;
    NupLayout layout;
  };
  const Case cases[] = {
      {0, {1, 1, 1}}, {1, {2, 1, 2}}, {2, {4, 2, 2}},   {3, {6, 2, 3}},          {4, {8, 2, 4}},
      {5, {9, 3, 3}}, {6, {16, 4, 4}}, {7, {1, 1, 1}}, {0xFFFFFFFFu, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multipage);
    QVPRIVATE priv{};
    priv.dwMultipage = c.multipage;
    // All three fields start at 77 so that a field SetNupLayout left alone would show; every case,
    // the fallback ones included, must write all three.
    priv.dwNupPages = priv.dwNupColumns = priv.dwNupRows = 77;
    SetNupLayout(&priv);
    // The unary plus hands EXPECT_EQ a copy of the field's value instead of a reference to the
    // field itself.
    EXPECT_EQ(+priv.dwNupPages, c.layout.pages);
    EXPECT_EQ(+priv.dwNupColumns, c.layout.columns);
    EXPECT_EQ(+priv.dwNupRows, c.layout.rows);
    // Whatever the code, the grid holds exactly the page count, e.g. 4 columns times 4 rows for 16
    // pages.
    EXPECT_EQ(priv.dwNupColumns * priv.dwNupRows, priv.dwNupPages);
  }
}

// The six scales 100, 141, 115, 86, 81 and 70 map to preset indices 0 to 5 in that order; any
// other scale, including 0, negative ones and the in-between 120, maps to index 6.
TEST(DevmodeRulesTest, ZoomPresetIndexAndPosterTiles) {
  struct Zoom {
    int scale;
    SHORT index;
  };
  // 100 is both the first preset and the "other" entry: the first match wins.
  const Zoom zooms[] = {{100, 0}, {141, 1}, {115, 2}, {86, 3}, {81, 4}, {70, 5},
                        {120, 6}, {0, 6},   {25, 6},  {400, 6}, {-141, 6}};
  for (const Zoom& z : zooms) EXPECT_EQ(ZoomPresetIndex(z.scale), z.index) << z.scale;

  struct Poster {
    DWORD enlarge;
    LONG pieces;
  };
  // PosterPiecesOf gives 2, 4 and 9 pieces for enlarge codes 0 to 2 and -1 for code 3; code 4 and
  // any larger code give the same 2 as code 0.
  const Poster posters[] = {{0, 2}, {1, 4}, {2, 9}, {3, -1}, {4, 2}, {0xFFFFFFFFu, 2}};
  for (const Poster& p : posters) EXPECT_EQ(PosterPiecesOf(p.enlarge), p.pieces) << p.enlarge;
}

// The expected values all fit (dots * 5 + 1) / 3 with division toward zero: 1 gives 6 / 3 = 2, 599
// gives 2996 / 3 = 998, -600 gives -2999 / 3 = -999, and 6000 gives exactly 10000. The two LONG
// extremes come back as given.
TEST(DevmodeRulesTest, SuperLongDotsToThousandthsOfAnInch) {
  struct Case {
    LONG dots;
    LONG mil;
  };
  const Case cases[] = {
      {0, 0},         {1, 2},           {6000, 10000},   {599, 998},
      {-600, -999},   {32767, 54612},   {std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max()},
      {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(SLPDotsToMil(c.dots), c.mil) << c.dots;
}

// SetCollateStatus always adds DM_COLLATE to dmFields without dropping the other bits, and leaves
// dmCollate and wCollate equal. With no default the stored wCollate decides; with a default only 1
// means on, so a default of 2 turns collation off.
TEST(DevmodeRulesTest, CollateStatusMakesBothFieldsAgree) {
  struct Case {
    const char* what;
    SHORT stored;             // wCollate before
    std::optional<SHORT> def; // default given
    SHORT expected;
  };
  const Case cases[] = {
      {"no default keeps wCollate on", 1, std::nullopt, 1},
      {"no default keeps wCollate off", 0, std::nullopt, 0},
      {"default 1 turns both on", 0, 1, 1},
      {"default 0 turns both off", 1, 0, 0},
      {"any other default is off", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QVDEVMODE r{};
    r.dm.dmFields = DM_ORIENTATION;
    // dmCollate starts at 5, a value no case expects, so each case shows that it was overwritten.
    r.dm.dmCollate = 5;
    r.priv.wCollate = c.stored;
    // The default is passed, as a pointer to this local, only when the case has one; otherwise the
    // third argument is null.
    const SHORT def = c.def.value_or(0);
    SetCollateStatus(&r.dm, &r.priv, c.def ? &def : nullptr);
    EXPECT_EQ(+r.dm.dmFields, DM_ORIENTATION | DM_COLLATE);
    EXPECT_EQ(+r.dm.dmCollate, c.expected);
    EXPECT_EQ(+r.priv.wCollate, c.expected);
  }
  // With every pointer null the call must return without touching anything.
  SetCollateStatus(nullptr, nullptr, nullptr);  // nothing to set, no crash
}

// CCMCheckByte returns the byte that brings the sum of the data plus itself to 0x55 modulo 256:
// for 1, 2 and 3 the sum is 6, and 0x55 - 6 = 0x4F; with no data the check byte is 0x55 itself.
TEST(DevmodeRulesTest, CheckByteCompletesTheSumTo0x55) {
  // A one-byte array gives a real pointer even though the length passed is 0.
  const BYTE none[1] = {};
  EXPECT_EQ(CCMCheckByte(none, 0), 0x55);
  const BYTE small[] = {0x01, 0x02, 0x03};
  EXPECT_EQ(CCMCheckByte(small, 3), 0x4F);
  // Bytes 0 to 254 sum to 32385, far past one byte; 32385 mod 256 is 0x81, so the check byte must
  // be 0xD4 for the total to end at 0x55.
  BYTE big[255];
  for (int i = 0; i < 255; ++i) big[i] = static_cast<BYTE>(i);
  unsigned sum = CCMCheckByte(big, 255);
  for (BYTE b : big) sum += b;
  EXPECT_EQ(sum % 256, 0x55u);
}

// The fixture loads the 4500 model's data and adds helpers that build a zeroed job record naming a
// model, read and write files of the driver folder, and check a colour-matching block.
class DevmodeModelRulesTest : public test::DataLayerTest {
 protected:
  void SetUp() override {
    test::DataLayerTest::SetUp();
    // ASSERT stops the test during set-up if the model record cannot be had.
    ASSERT_NE(load(kModel4500), nullptr);
  }
  // The model's binary data is prepared first, and only then is its record looked up; the tests
  // need a non-null record back for a known model.
  static ModelRecord* load(LPCWSTR model) {
    GetBinaryFileDataEx(model, nullptr, TRUE);
    return GetPrinterInfo(model);
  }
  // Every field is zero except the model name, which is cut to fit szModelName.
  static QVPRIVATE part(LPCWSTR model) {
    QVPRIVATE priv{};
    win32::copy_truncated(model, priv.szModelName, std::size(priv.szModelName));
    return priv;
  }
  std::string file_bytes(const char* name) const { return win32::test::MachineRoot::read_file(driver() / name); }
  void write_driver_file(const char* name, std::string const& bytes) const {
    std::ofstream(driver() / name, std::ios::binary) << bytes;
  }
  // The block's bytes up to its length field are returned as a string, so that whole blocks
  // compare in one EXPECT_EQ; the check byte after them is not included.
  static std::string block(BYTE const* data, SHORT length) {
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  }
  // The block's bytes and its check byte add up to 0x55.
  static void expect_checked(BYTE const (&data)[kCCMBlockBytes], SHORT length) {
    // The length must lie between 1 and one less than the array size, so that data[length], the
    // check byte, is still inside the array.
    ASSERT_GT(length, 0);
    ASSERT_LT(length, kCCMBlockBytes);
    unsigned sum = 0;
    // The loop runs to length inclusive, so the check byte at data[length] is counted with the
    // block.
    for (int i = 0; i <= length; ++i) sum += data[i];
    EXPECT_EQ(sum % 256, 0x55u);
  }
};

// MargeScreen_Black sets the screen flag, the black generation and the black mode. In colour
// matching (mode code 0, colour print on), the low bits of the black finish choose generation and
// mode, and bit 0x100 or halftone 2 turns the screen on and forces mode 0. Outside it, the model's
// own black finish is used and halftone 2 adds nothing. In either case, bits 0x10 and 0x20
// override the generation to 2 or 0, with 0x10 winning.
TEST_F(DevmodeModelRulesTest, ScreenAndBlackFromTheColourModeAndTheBlackFinish) {
  struct Case {
    const char* what;
    SHORT code, halftone, colorPrint;
    WORD finish;
    SHORT screen, generation, mode;
  };
  // wBlackGeneration starts at 9 so that "unchanged" shows. The model's UDBlackFinish is 1.
  const Case cases[] = {
      {"finish 1: generation 1, mode 1", 0, 0, 1, 0x0001, 0, 1, 1},
      {"finish 4: generation 0, mode 3", 0, 0, 1, 0x0004, 0, 0, 3},
      {"finish 2: generation 1, mode 0", 0, 0, 1, 0x0002, 0, 1, 0},
      {"no finish: only the mode", 0, 0, 1, 0x0000, 0, 9, 0},
      {"halftone 2 prints black with the screen; finish 1 becomes 2", 0, 2, 1, 0x0001, 1, 1, 0},
      {"screen asked by the finish itself", 0, 0, 1, 0x0101, 1, 1, 0},
      {"screen asked twice stays on", 0, 2, 1, 0x0101, 1, 1, 0},
      {"halftone 2 outside colour matching adds nothing", 3, 2, 1, 0x0001, 0, 1, 0},
      {"automatic colour: the model's black finish 1", 3, 0, 1, 0x0004, 0, 1, 0},
      {"monochrome: the model's black finish 1", 0, 0, 0, 0x0004, 0, 1, 0},
      {"override 0x10: generation 2", 0, 0, 1, 0x0014, 0, 2, 3},
      {"override 0x20: generation 0", 0, 0, 1, 0x0021, 0, 0, 1},
      {"0x10 wins over 0x20", 3, 0, 1, 0x0030, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QVPRIVATE p = part(kModel4500);
    p.wColorModeCode = c.code;
    p.wHalftone = c.halftone;
    p.wColorPrint = c.colorPrint;
    p.wBlackFinish = c.finish;
    // Generation starts at 9 and the screen flag at 7; no case expects 7, so the screen flag is
    // always written, while a 9 left over marks a finish that sets no generation.
    p.wBlackGeneration = 9;
    p.wScreenBlack = 7;
    MargeScreen_Black(&p);
    EXPECT_EQ(+p.wScreenBlack, c.screen);
    EXPECT_EQ(+p.wBlackGeneration, c.generation);
    EXPECT_EQ(+p.wBlackMode, c.mode);
    EXPECT_EQ(+p.wBlackFinish, c.finish) << "the black finish itself is left alone";
  }
}

// With colour matching off, the model file's UDBlackFinish decides: 2 gives generation 0 and mode
// 3, 1 gives generation 1 and mode 0, and 0, an unlisted 7 or no model at all give generation 1
// and mode 1.
TEST_F(DevmodeModelRulesTest, BlackFinishOfTheModelOutsideColourMatching) {
  struct Case {
    const wchar_t* value;  // UDBlackFinish of the model file, null: no model at all
    SHORT generation, mode;
  };
  const Case cases[] = {{L"2", 0, 3}, {L"1", 1, 0}, {L"0", 1, 1}, {L"7", 1, 1}, {nullptr, 1, 1}};
  for (const Case& c : cases) {
    // When the case has no value, the record stays zeroed with no model name, so MargeScreen_Black
    // finds no model record.
    QVPRIVATE p{};
    if (c.value) {
      // The wide string is copied one unit at a time into UTF-16, which keeps these ASCII digits
      // unchanged.
      const std::u16string value(c.value, c.value + std::wcslen(c.value));
      set_key("CP2100.INI", u"BLACKFINISH", u"UDBlackFinish", value.c_str());
      // The profile cache is flushed so that the new key is read when the model is loaded again.
      win32::profile_flush_cache();
      ASSERT_NE(load(kModel2100), nullptr);
      p = part(kModel2100);
    }
    SCOPED_TRACE(c.value ? win32::to_utf8(std::u16string(c.value, c.value + std::wcslen(c.value))) : "no model");
    p.wColorModeCode = 3;
    p.wColorPrint = 1;
    MargeScreen_Black(&p);
    EXPECT_EQ(+p.wBlackGeneration, c.generation);
    EXPECT_EQ(+p.wBlackMode, c.mode);
  }
}

// With colour adjustment 1, the option picks a preset name for each block, and the data set names
// the file holding it: option 0 puts the NT entry's file in block 1 and the NV entry's file in
// block 2.
TEST_F(DevmodeModelRulesTest, PresetBlocksComeFromTheNamedFiles) {
  QVPRIVATE p = part(kModel4500);
  p.wColorPrint = 1;
  p.wColorModeCode = 0;
  p.wColorAdjust = 1;
  p.wColorAdjustOpt = 0;  // StdMonitor: NT "Natural", NV "Light"
  SetCCMParam(&p);
  // The files hold whole tables, taken whole with their check bytes.
  const std::string natural = file_bytes("ZNATURAL.CCM");
  const std::string light = file_bytes("ZLIGHT.CCM");
  // Both shipped files are exactly one table long, so each block length is kCCMTableBytes, and the
  // stored check byte follows the data.
  EXPECT_EQ(+p.wCCMData1Len, kCCMTableBytes);
  EXPECT_EQ(+p.wCCMData2Len, kCCMTableBytes);
  EXPECT_EQ(block(p.abCCMData1, p.wCCMData1Len), natural);
  EXPECT_EQ(block(p.abCCMData2, p.wCCMData2Len), light);
  expect_checked(p.abCCMData1, p.wCCMData1Len);
  expect_checked(p.abCCMData2, p.wCCMData2Len);

  // A file longer than a block is cut to 255 bytes: one byte of the 256 is kept for the check
  // byte, so the length field after the block is never overwritten.
  write_driver_file("ZLONG.CCM", std::string(300, '\x11'));
  set_key("CP4500.INI", u"COLORMATCHING_FILE", u"Natural", u"ZLONG.CCM");
  win32::profile_flush_cache();
  SetCCMParam(&p);
  EXPECT_EQ(+p.wCCMData1Len, kCCMMaxData);
  EXPECT_EQ(block(p.abCCMData1, p.wCCMData1Len), std::string(kCCMMaxData, '\x11'));
  expect_checked(p.abCCMData1, p.wCCMData1Len);
  // The Natural entry is put back for the rest of the test.
  set_key("CP4500.INI", u"COLORMATCHING_FILE", u"Natural", u"ZNATURAL.CCM");

  // A short file is taken whole; a value names its file by the first known word, in any case;
  // the custom file's keys come first.
  write_driver_file("ZSHORT.CCM", std::string("\x10\x20\x30", 3));
  // The value "my VIVID set" still leads to the Vivid file entry, because the first known word
  // counts whatever its case; the custom file's entries are looked up ahead of the model file's.
  set_key("CP4500C.INI", u"COLORMATCHING", u"Vivid_NT", u"my VIVID set");
  set_key("CP4500C.INI", u"COLORMATCHING", u"Vivid_NV", u"short");
  set_key("CP4500C.INI", u"COLORMATCHING_FILE", u"Vivid", u"ZSHORT.CCM");
  // Light now names a file that does not exist; option 2 below reads it.
  set_key("CP4500.INI", u"COLORMATCHING_FILE", u"Light", u"MISSING.CCM");
  win32::profile_flush_cache();
  p.wColorAdjustOpt = 1;
  SetCCMParam(&p);
  EXPECT_EQ(block(p.abCCMData1, p.wCCMData1Len), std::string("\x10\x20\x30", 3));
  // 0x10 + 0x20 + 0x30 = 0x60, and 0x55 - 0x60 wraps to 0xF5.
  EXPECT_EQ(p.abCCMData1[3], 0xF5) << "0x55 - 0x60 modulo 256";
  EXPECT_EQ(+p.wCCMData2Len, 0) << "a value without a known word names no file";

  // A missing file leaves its block at length 0 instead of keeping the earlier bytes.
  p.wColorAdjustOpt = 2;  // HighBrightness: "Light" for both, now a missing file
  SetCCMParam(&p);
  EXPECT_EQ(+p.wCCMData1Len, 0);
  EXPECT_EQ(+p.wCCMData2Len, 0);

  // A file name with a folder part still names a file of the driver folder.
  std::ofstream(driver().parent_path().parent_path() / "outside.CCM", std::ios::binary) << "\x7F";
  set_key("CP4500.INI", u"COLORMATCHING_FILE", u"Light", u"..\\..\\outside.CCM");
  win32::profile_flush_cache();
  SetCCMParam(&p);
  EXPECT_EQ(+p.wCCMData1Len, 0);
  // The folder part is dropped, and ZSHORT.CCM, written earlier into the driver folder itself,
  // gives its 3 bytes.
  set_key("CP4500.INI", u"COLORMATCHING_FILE", u"Light", u"sub/ZSHORT.CCM");
  win32::profile_flush_cache();
  SetCCMParam(&p);
  EXPECT_EQ(+p.wCCMData1Len, 3);
}

// With colour adjustment 3, the blocks are read as hex text from ZCCMINFO.INI: the gamma switch
// chooses the Color or the Gamma section, and the density level chooses the key number, CCMNT for
// block 1 and CCMNV for block 2.
TEST_F(DevmodeModelRulesTest, UserDefinedBlocksComeFromTheHexText) {
  QVPRIVATE p = part(kModel4500);
  p.wColorPrint = 1;
  p.wColorModeCode = 0;
  p.wColorAdjust = 3;
  p.wGammaSwitch = 0;
  p.wColorDensityLevel = 2;
  SetCCMParam(&p);
  ASSERT_EQ(+p.wCCMData1Len, kCCMTableBytes);
  EXPECT_EQ(+p.wCCMData2Len, kCCMTableBytes);
  EXPECT_EQ(p.abCCMData1[0], 0x00);
  EXPECT_EQ(p.abCCMData1[1], 0x01);  // Color CCMNT2 = 00 01 01 02 ...
  EXPECT_EQ(p.abCCMData1[3], 0x02);
  expect_checked(p.abCCMData1, p.wCCMData1Len);
  expect_checked(p.abCCMData2, p.wCCMData2Len);

  p.wGammaSwitch = 1;  // Gamma CCMNT2 = 00 03 04 06 ...
  SetCCMParam(&p);
  EXPECT_EQ(p.abCCMData1[1], 0x03);

  struct Case {
    const char16_t* text;
    std::string data;  // empty: the block is empty
  };
  // Hex digits pair up into bytes in either case; any non-hex character, an odd digit count or
  // empty text leaves the block empty rather than partly filled.
  const Case cases[] = {
      {u"0102", std::string("\x01\x02", 2)},
      {u"0aFf", std::string("\x0A\xFF", 2)},
      {u"01G2", ""},
      {u"012", ""},
      {u"", ""},
  };
  // This is the path of the info file in the driver folder, which is written directly with the
  // profile API.
  const std::u16string info = driver_file("ZCCMINFO.INI");
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::to_utf8(c.text));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Color", u"CCMNT9", c.text, info.c_str()));
    win32::profile_flush_cache();
    // Level 9 selects key CCMNT9, written just above, and CCMNV9, which the file does not hold.
    p.wGammaSwitch = 0;
    p.wColorDensityLevel = 9;
    SetCCMParam(&p);
    EXPECT_EQ(block(p.abCCMData1, p.wCCMData1Len), c.data);
    if (!c.data.empty()) expect_checked(p.abCCMData1, p.wCCMData1Len);
    EXPECT_EQ(+p.wCCMData2Len, 0) << "no CCMNV9";
  }
}

// Blocks are built only for colour print with mode code 0 and colour adjustment 1 or 3; any other
// combination, and a model the data set does not know, leaves both lengths at 0.
TEST_F(DevmodeModelRulesTest, BlocksOnlyForColourMatchingJobs) {
  struct Case {
    const char* what;
    SHORT colorPrint, code, adjust;
  };
  const Case cases[] = {
      {"monochrome", 0, 0, 1},
      {"automatic colour", 1, 3, 1},
      {"colour mode 1", 1, 1, 3},
      {"adjustment 0", 1, 0, 0},
      {"adjustment 2", 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QVPRIVATE p = part(kModel4500);
    p.wColorPrint = c.colorPrint;
    p.wColorModeCode = c.code;
    p.wColorAdjust = c.adjust;
    // The bytes and lengths start stale, at 0xAB and 200, so the zero lengths show that the call
    // resets them; the stale bytes themselves are not checked.
    std::memset(p.abCCMData1, 0xAB, sizeof p.abCCMData1);
    p.wCCMData1Len = 200;
    p.wCCMData2Len = 200;
    SetCCMParam(&p);
    EXPECT_EQ(+p.wCCMData1Len, 0);
    EXPECT_EQ(+p.wCCMData2Len, 0);
  }
  // This model name is not in the data set.
  QVPRIVATE unknown = part(u"No Such Model");
  unknown.wColorPrint = 1;
  unknown.wColorAdjust = 1;
  SetCCMParam(&unknown);
  EXPECT_EQ(+unknown.wCCMData1Len, 0);
  unknown.wColorAdjust = 3;
  SetCCMParam(&unknown);
  EXPECT_EQ(+unknown.wCCMData1Len, 0);
}

}  // namespace
}  // namespace keld
