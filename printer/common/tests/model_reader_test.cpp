// Reading the model data files: the shipped data set for each of its three models, and small
// hand-written files for the rules and for bad input.
#include "keld/data_set.h"
#include "keld/masks.h"
#include "keld/model_files.h"
#include "keld/model_layout.h"
#include "keld/model_reader.h"

#include "support/machine_root.h"

#include <win32/error.h>
#include <win32/locale.h>
#include <win32/profile.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace keld {
namespace {

namespace fs = std::filesystem;

// Converts a narrow string for the UTF-16 calls of the data layer.
std::u16string W(std::string const& s) { return win32::to_utf16(s); }
// Copies a fixed WCHAR field up to its terminator, so that fields compare as strings.
std::u16string Text(const WCHAR* field) { return std::u16string(field); }

// Each test gets its own machine root; the data directory, the user locale and the profile cache
// are set here and put back afterwards.
class ModelReaderTest : public win32::test::MachineRootTest {
 protected:
  void SetUp() override {
    // Flushing the profile cache makes each test read its files as they are now, not as an earlier
    // test left them.
    win32::profile_flush_cache();
    win32::set_user_locale(0x0409);  // United States: Letter, not Japanese
  }
  void TearDown() override {
    // The data directory, locale and cache are reset so that no test depends on what the one
    // before it chose.
    SetDataDirectory(u"");
    win32::set_user_locale(0);
    win32::profile_flush_cache();
  }

  // The shipped data set, with the layer pointed at it.
  fs::path InstallDataSet() {
    // The installer reports through an error code; EXPECT lets the test go on and fail at its
    // first real check.
    std::error_code ec;
    const fs::path driver = install_data_set(root().path(), ec);
    EXPECT_FALSE(ec) << ec.message();
    SetDataDirectory(W(driver.string()));
    return driver;
  }

  // A hand-written data set: an index for "Test Model" and the given files.
  void WriteFiles(std::initializer_list<std::pair<std::string, std::string>> files) {
    // The index names the common init files and, under the "Test Model" section, the model file
    // MODEL.INI and the custom file MODELC.INI, which each test writes as it needs.
    root().write_file("drv/KELD.DAT",
                      "[Common]\nInitDataFile1=NONE.DLL\nInitDataFile2=COMMON.INI\nInitDataFile3=REGION.INI\n"
                      "[Test Model]\nDefaultFile=MODEL.INI\nCustomFile=MODELC.INI\n");
    for (auto const& [name, text] : files) root().write_file("drv/" + name, text);
    // The cache is flushed after writing so that rewritten files are read, since WriteFiles may
    // run more than once in one test.
    win32::profile_flush_cache();
    SetDataDirectory(W((root().path() / "drv").string()));
  }

  // Reads "Test Model" over a common table of Letter (paper 1) and A4 (paper 9).
  std::unique_ptr<ModelEntry> ReadTestModel() {
    // The entry is zeroed first, so any field the reader leaves alone reads 0.
    auto entry = std::make_unique<ModelEntry>();
    std::memset(entry.get(), 0, sizeof *entry);
    // The common table holds two papers: row 0 is Letter at 2550 by 3300 dots, and row 1 is A4 at
    // 2480 by 3508 dots. The count passed is 2.
    PaperTable papers{};
    papers.papers[0].wPaperID = 1;
    papers.papers[0].wWidth = 2550;
    papers.papers[0].wLength = 3300;
    papers.papers[1].wPaperID = 9;
    papers.papers[1].wWidth = 2480;
    papers.papers[1].wLength = 3508;
    UIDefault_Read(u"Test Model", *entry, papers, 2);
    return entry;
  }
};

// ---- The shipped data set ------------------------------------------------------------------

TEST_F(ModelReaderTest, CommonTablesOfTheDataSet) {
  InstallDataSet();
  PaperTable table;
  DitherTable dither[kDitherTableCount];
  // The dither tables start filled with 0xCC, so the checks below show that they were written.
  std::memset(dither, 0xCC, sizeof dither);
  const int count = StaticTblDefault_Read(table, dither);
  // The shipped common table holds 34 papers.
  EXPECT_EQ(count, 34);

  PaperRecord const& letter = table.papers[0];
  EXPECT_EQ(letter.wPaperID, 1);
  EXPECT_EQ(Text(letter.szName), u"Letter 8 1/2 x 11 in");
  EXPECT_EQ(letter.wNameStringID, 10001);
  EXPECT_EQ(letter.wShortNameStringID, 11001);
  EXPECT_EQ(letter.wWidth, 2550);
  EXPECT_EQ(letter.wLength, 3300);
  EXPECT_EQ(letter.portrait.wPrintWidth, 2450);
  EXPECT_EQ(letter.portrait.wTopMargin, 50);
  ASSERT_EQ(letter.portrait.wCommandLength, 5);
  EXPECT_EQ(std::memcmp(letter.portrait.bCommand, "\x1B&l2A", 5), 0);
  EXPECT_EQ(letter.landscape.wPrintWidth, 3200);
  // 2159 tenths of a millimetre is DotsToTenthMM(2550, 300), which is (2550 * 2540 + 1500) / 3000.
  EXPECT_EQ(letter.wWidthMM, 2159);
  EXPECT_EQ(letter.wLengthMM, 2794);

  // Records are indexed by row, not by paper ID: row 20 holds ID 275 and row 32 holds ID 264.
  PaperRecord const& superLong = table.papers[20];
  EXPECT_EQ(superLong.wPaperID, 275);
  EXPECT_EQ(superLong.wPaperType, 16);
  PaperRecord const& envelope = table.papers[32];  // the custom size's envelope variant
  EXPECT_EQ(envelope.wPaperID, 264);
  EXPECT_EQ(envelope.wPaperType, 4);
  // Records after the last paper stay empty.
  EXPECT_EQ(table.papers[34].wPaperID, 0);

  // Dither tables: a cell of at least 2 x 1 and a tone curve from 0 to 255.
  for (int i = 0; i < kDitherTableCount; ++i) {
    // Each dither table is checked as bytes: bytes 0 and 2 give the cell size, and the tone curve
    // starts at byte 4, so its last entry is byte 259.
    const auto* bytes = reinterpret_cast<const BYTE*>(dither[i]);
    EXPECT_GT(bytes[0] * bytes[2], 1) << i;
    EXPECT_EQ(bytes[4 + 255], 255) << i;
  }
}

// Every model of the shipped set is read over the same common table; a substEntries of -1 leaves
// the substitution count unchecked for that model.
TEST_F(ModelReaderTest, EachModelOfTheDataSet) {
  InstallDataSet();
  PaperTable papers;
  DitherTable dither[kDitherTableCount];
  const int count = StaticTblDefault_Read(papers, dither);

  struct Expect {
    const char16_t* model;
    DWORD capability;
    WORD ppm;
    SHORT spoolEmf;
    SHORT compressionSupport, compressionLevel;
    int substEntries;
  } const models[] = {
      {u"Zozarad CP-2100", 0x00042E02, 21, 0, 0, 0, 5},
      {u"Zozarad CP-3300D", 0x01223661, 33, 0, 1, 6, -1},
      {u"Zozarad CP-4500A3", 0x03A53E2A, 45, 0, 1, 6, 5},
      {u"Zozarad CP-2600M", 0x0000A660, 26, 0, 0, 0, 0},
  };
  for (auto const& m : models) {
    SCOPED_TRACE(win32::to_utf8(m.model));
    auto entry = std::make_unique<ModelEntry>();
    std::memset(entry.get(), 0, sizeof *entry);
    // 77 is a marker: the reader must leave the version block alone.
    entry->versions.wModelVer = 77;  // left alone
    UIDefault_Read(m.model, *entry, papers, count);

    ModelRecord const& info = entry->info;
    EXPECT_EQ(Text(info.szModelName), m.model);
    EXPECT_EQ(info.dwCapability, m.capability) << std::hex << info.dwCapability;
    EXPECT_EQ(info.wPPM, m.ppm);
    EXPECT_EQ(entry->versions.wModelVer, 77);
    // U.S. user: the inch list is active.
    EXPECT_EQ(info.paperList.dwCount, info.paperListInch.dwCount);
    EXPECT_EQ(std::memcmp(info.paperList.dwItems, info.paperListInch.dwItems, sizeof info.paperList.dwItems), 0);
    EXPECT_GT(info.sourceList.dwCount, 0u);
    // Each model lists 13 media types.
    EXPECT_EQ(info.mediaTypeList.dwCount, 13u);

    DefaultsTable const& d = entry->defaults;
    EXPECT_EQ(Text(d.szModelName), m.model);
    EXPECT_EQ(Text(d.szRegionFile), u"\\spool\\drivers\\w32x86\\3\\KELDREG.INI");
    EXPECT_EQ(d.UDwJobType, 0);
    EXPECT_EQ(d.UDSpoolEMF, m.spoolEmf);
    EXPECT_EQ(d.UDdwSignature, -1);
    EXPECT_EQ(d.UDdwRegistColor, 0x00C0C0C0u);
    EXPECT_EQ(d.UDBandWidth_Nup, 0);
    EXPECT_EQ(Text(d.UDszFont), u"Arial");
    EXPECT_EQ(d.UDPrintQuality, -3);
    EXPECT_EQ(d.UDSource_Cover, 7);  // row 0 of the source list: automatic
    EXPECT_EQ(d.wMonoAdjust1, 128);
    EXPECT_EQ(d.wCompressionSupport, m.compressionSupport);
    EXPECT_EQ(d.wCompressionLevel, m.compressionLevel);
    // Default paper: Letter, (2550 * 2540 + 1500) / 3000 = 2159.
    EXPECT_EQ(d.wDefaultPaperID, 1);
    EXPECT_EQ(d.wDefaultPaperWidth, 2159);
    EXPECT_EQ(d.wDefaultPaperLength, 2794);
    EXPECT_EQ(d.wPaper1Width, 2159);

    // The capacity is the full table size, whatever number of entries was read.
    EXPECT_EQ(entry->wSubstCapacity, kSubstEntryCount);
    // Entries are counted up to the first one with an empty TrueType name.
    if (m.substEntries >= 0) {
      int n = 0;
      while (n < kSubstEntryCount && entry->subst[n].szTrueTypeName[0]) ++n;
      EXPECT_EQ(n, m.substEntries);
    }
    EXPECT_EQ(entry->wMediaTypeCount, kBuiltinMediaTypeCount);
    EXPECT_EQ(entry->mediaTypes[13].wMediaType, 13);
    // Every row of the common table gets a nonzero source mask, and the row just past the last
    // paper stays 0.
    for (int i = 0; i < count; ++i) EXPECT_NE(entry->dwPaperSourceMask[i], 0u) << i;
    EXPECT_EQ(entry->dwPaperSourceMask[count], 0u);
  }
}

// The German locale selects the millimetre paper list.
TEST_F(ModelReaderTest, TheFirstModelInDetail) {
  InstallDataSet();
  win32::set_user_locale(0x0407);  // Germany: the millimetre list
  PaperTable papers;
  DitherTable dither[kDitherTableCount];
  const int count = StaticTblDefault_Read(papers, dither);
  auto entry = std::make_unique<ModelEntry>();
  UIDefault_Read(u"Zozarad CP-2100", *entry, papers, count);

  ModelRecord const& info = entry->info;
  EXPECT_EQ(info.paperList.dwItems[0], 3u);  // "PaperSize_mm" starts with A4
  EXPECT_EQ(info.sourceList.dwCount, 5u);
  EXPECT_EQ(info.QualityType[0], 5);
  EXPECT_EQ(info.QualityType[3], -1);
  // dwIntrayType combines several tray flags into one mask.
  EXPECT_EQ(info.dwIntrayType, 0x0001u | 0x0002u | 0x0020u);
  EXPECT_EQ(info.wFinisherType, 0);
  EXPECT_EQ(info.wModelID, 21);
  EXPECT_EQ(info.dwDefAvlMemory, 3696u);
  EXPECT_EQ(info.bDitherCode[0], 2);
  EXPECT_EQ(info.dwDitherTable[2], 1u);
  EXPECT_EQ(info.bDitherCode[32], 3);
  EXPECT_EQ(info.dwDitherTable[63], 3u);

  // A4 is the default: 2480 x 3508 dots, its length one dot longer before rounding.
  EXPECT_EQ(entry->defaults.wDefaultPaperID, 9);
  // A4's width gives (2480 * 2540 + 1500) / 3000 = 2100. Its length is computed from 3509 dots,
  // giving (3509 * 2540 + 1500) / 3000 = 2971, where 3508 dots would give 2970.
  EXPECT_EQ(entry->defaults.wDefaultPaperWidth, 2100);
  EXPECT_EQ(entry->defaults.wDefaultPaperLength, 2971);

  EXPECT_EQ(Text(entry->subst[0].szTrueTypeName), u"Arial");
  EXPECT_EQ(Text(entry->subst[0].szPrinterFontName), u"DejaVu Sans");
  EXPECT_EQ(entry->subst[0].wNumber, 1);
  EXPECT_EQ(entry->freeSize[kFreeSizePortrait].wMaxWidthMM, 2159);
  EXPECT_EQ(entry->freeSize[kFreeSizeLandscape].wMinLengthDots, 900);
  // The mask of row 6 must equal what ParseSourceMask gives for this mask text.
  EXPECT_EQ(entry->dwPaperSourceMask[6], ParseSourceMask(u"TRAY.______M__ + STK.U_ + FIN.__ + EJS_______"));
}

TEST_F(ModelReaderTest, FileNamesAndVersionsFromTheIndex) {
  const fs::path driver = InstallDataSet();
  const std::u16string dir = W(driver.string()) + u"/";
  // The data directory comes back with a trailing slash, so file names append to it directly.
  EXPECT_EQ(GetDataDirectory(), dir);

  WCHAR buffer[300];
  // The return value is the name's length in characters, 11 for KELDCOM.INI, and this name comes
  // without the directory.
  EXPECT_EQ(GetCommonIniFileName(buffer, 300, FALSE), 11u);
  EXPECT_EQ(Text(buffer), u"KELDCOM.INI");
  // This name comes back with the data directory in front.
  GetModelIniFileName04(u"Zozarad CP-3300D", buffer, 300, TRUE);
  EXPECT_EQ(Text(buffer), dir + u"CP3300DC.INI");
  // A name that does not fit is not cut into another name.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // With room for only 11 characters the name does not fit, so the call returns 0 and writes an
  // empty string; the '#' fill shows that the buffer was written.
  EXPECT_EQ(GetShimukeIniFileName(buffer, 11, FALSE), 0u);
  EXPECT_EQ(buffer[0], 0);
  // An unknown model gives 0.
  EXPECT_EQ(GetModelIniFileName(u"No Such Model", buffer, 300, TRUE), 0u);

  SHORT versions[4] = {-1, -1, -1, -1};
  // The four version numbers for this model are 3, 1, 3 and 2.
  ASSERT_TRUE(GetInitDataFileVersion(u"Zozarad CP-2100", versions));
  EXPECT_EQ(versions[0], 3);
  EXPECT_EQ(versions[1], 1);
  EXPECT_EQ(versions[2], 3);
  EXPECT_EQ(versions[3], 2);
  // For a model not in the index, the call still succeeds and sets the last two numbers to 0; the
  // first two are not checked.
  ASSERT_TRUE(GetInitDataFileVersion(u"No Such Model", versions));
  EXPECT_EQ(versions[2], 0);
  EXPECT_EQ(versions[3], 0);

  // GetDriverUseFileName looks up a file number in the given model's section first; a null or
  // empty section still finds the common names. The %s in a name is returned as written. Number 2
  // is a key with no value and 3 is not a file number; both give an empty name.
  struct Case {
    int number;
    const char16_t* section;
    const char16_t* name;
  } const cases[] = {
      {11, u"Zozarad CP-2100", u"KELDS%s.DLL"},
      {12, nullptr, u"KELDR%s.DLL"},
      {51, u"Zozarad CP-2100", u"KELD%s.HLP"},
      {51, u"Zozarad CP-4500A3", u"KELDA3%s.HLP"},  // the model's section first
      {90, u"", u"KELD_UM.DLL"},
      {2, u"Zozarad CP-2100", u""},                 // a known key nobody sets
      {3, u"Zozarad CP-2100", u""},                 // not a file number
  };
  for (auto const& c : cases) {
    // The return value is the length of the name written.
    const DWORD n = GetDriverUseFileName(c.number, nullptr, c.section, buffer, 300);
    EXPECT_EQ(Text(buffer), c.name) << c.number;
    EXPECT_EQ(n, std::char_traits<char16_t>::length(c.name));
  }
  // Unlike the ini name calls, this one cuts a name that does not fit: room for five characters
  // gives the four characters KELD plus the terminator, and a return value of 4.
  EXPECT_EQ(GetDriverUseFileName(11, nullptr, nullptr, buffer, 5), 4u);
  EXPECT_EQ(Text(buffer), u"KELD");
}

// The capability file is KELD.CAP in the data directory until the driver's registry entry lists
// dependent files; then OTHER.cap, listed there before KELD.CAP, is the one used.
TEST_F(ModelReaderTest, CapabilityFileFromTheDriverRegistrationOrTheDataDirectory) {
  const fs::path driver = InstallDataSet();
  const std::u16string dir = W(driver.string()) + u"/";
  EXPECT_EQ(GetCAPFileName(u"Zozarad CP-2100"), dir + u"KELD.CAP");

  // A registered driver names its capability file among its dependent files.
  root().write_file("spool/drivers/w32x86/3/OTHER.cap", "[Capability]\nZozarad CP-2100=X\n[X]\nCompression=0x0302\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
                            u"Version-3\\Zozarad CP-2100",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A REG_MULTI_SZ value is a list of NUL-ended names closed by one more NUL: 13 + 10 + 9 + 1 = 33
  // characters, passed as 66 bytes.
  const std::u16string files(u"KELDDATA.DLL\0OTHER.cap\0KELD.CAP\0\0", 33);
  ASSERT_EQ(RegSetValueExW(key, u"Dependent Files", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(files.data()),
                           static_cast<DWORD>(files.size() * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The returned path is the data directory plus OTHER.cap, so the file written into
  // spool/drivers/w32x86/3 is found there.
  EXPECT_EQ(GetCAPFileName(u"Zozarad CP-2100"), dir + u"OTHER.cap");
  // The Capability section maps the model to section X, whose Compression value 0x0302 is read as
  // a number.
  EXPECT_EQ(ReadCompressionNumber(GetCAPFileName(u"Zozarad CP-2100"), u"Zozarad CP-2100"), 0x0302u);
  // A file without the key and a model without a section both give 0.
  EXPECT_EQ(ReadCompressionNumber(dir + u"KELD.CAP", u"Zozarad CP-2100"), 0u);  // no key
  EXPECT_EQ(ReadCompressionNumber(dir + u"KELD.CAP", u"No Such Model"), 0u);
}

// ---- Rules, on hand-written files -----------------------------------------------------------

TEST_F(ModelReaderTest, SubstitutionTableStopsAtTheFirstMissingKey) {
  // Keys 1, 2 and 4 are in the model file. Reading stops at the missing key 3, so key 4 is never
  // taken, and the custom file's key 3 is not read either.
  WriteFiles({{"MODEL.INI",
               "[SUBSTTABLE]\n1=\"Arial\", \"DejaVu Sans\", 1\n2=\"Times New Roman\", \"DejaVu Serif\", 2\n"
               "4=\"Verdana\", \"DejaVu Sans\", 4\n"},
              // The custom file has no say in the substitution table.
              {"MODELC.INI", "[SUBSTTABLE]\n3=\"Courier New\", \"DejaVu Sans Mono\", 3\n"}});
  auto entry = ReadTestModel();
  EXPECT_EQ(Text(entry->subst[1].szTrueTypeName), u"Times New Roman");
  EXPECT_EQ(entry->subst[1].wNumber, 2);
  EXPECT_EQ(entry->subst[2].szTrueTypeName[0], 0);
  EXPECT_EQ(entry->subst[3].szTrueTypeName[0], 0);
}

// The model file is read first and the custom file second. A custom value replaces the model's, an
// empty custom value keeps it, and keys absent from both files keep the built-in defaults.
TEST_F(ModelReaderTest, DefaultsTableInTwoPasses) {
  WriteFiles({{"MODEL.INI",
               "[COPIES]\nUDwJobType=1\nUDCopies=5\n[LAYOUTTYPE]\nUDdwRegistColor=0x00FF00, 7\n"
               "[ETC]\nUDBandWidth_Nup=50, 100\n[WATERMARK]\nUDwAngle=30\nUDszFont=\"Courier New\" ; face\n"
               "[PAPER]\nUDSource_Cover=2\n"},
              {"MODELC.INI",
               "[COPIES]\nUDwJobType=3\nUDCopies=9\n[ETC]\nUDBandWidth_Nup=\n[WATERMARK]\nUDwAngle=\n"
               "[PRINTERINFO]\nSource=1,2,3,7\n"}});
  auto entry = ReadTestModel();
  DefaultsTable const& d = entry->defaults;
  EXPECT_EQ(d.UDwJobType, 0);                   // never anything but 0
  EXPECT_EQ(d.UDCopies, 9);                     // the custom file wins
  // From "0x00FF00, 7" only the first value is taken.
  EXPECT_EQ(d.UDdwRegistColor, 0x00FF00u);      // only the model file sets it
  EXPECT_EQ(d.UDBandWidth_Nup, 50);             // an empty list in the custom file keeps it
  EXPECT_EQ(d.UDwAngle, 30);                    // an empty integer keeps the first pass
  // The quoted font name is taken without its quotes or the comment after it.
  EXPECT_EQ(Text(d.UDszFont), u"Courier New");
  EXPECT_EQ(d.UDSource_Cover, 260);             // row 2 of the custom source list (entry 3)
  EXPECT_EQ(d.UDdmScale, 100);                  // built-in defaults
  EXPECT_EQ(d.UDImageThinOut, 100);
  EXPECT_EQ(d.UDfDriverExpand, 1);
  EXPECT_EQ(d.UDWM_XOffset, 118);
  EXPECT_EQ(d.UDlfWeight, 400);
}

// The four pairs of model and custom values fix the stored value; it is not simply the last one
// read, since custom 1 over model 0 still gives 0.
TEST_F(ModelReaderTest, SpoolEmfIsTurnedByTheCustomPass) {
  struct Case {
    const char* model;
    const char* custom;
    SHORT stored;
  } const cases[] = {
      {"", "", 1},
      {"UDSpoolEMF=1\n", "", 0},
      {"UDSpoolEMF=0\n", "UDSpoolEMF=1\n", 0},
      {"UDSpoolEMF=1\n", "UDSpoolEMF=2\n", 1},
  };
  for (auto const& c : cases) {
    // Both files, and the index, are rewritten in each round.
    WriteFiles({{"MODEL.INI", std::string("[DETAILSETTING]\n") + c.model},
                {"MODELC.INI", std::string("[DETAILSETTING]\n") + c.custom}});
    EXPECT_EQ(ReadTestModel()->defaults.UDSpoolEMF, c.stored) << c.model << " / " << c.custom;
  }
}

// DotsToTenthMM adds half the divisor before dividing, so the result rounds to nearest: 3508 dots
// are 2970.1 tenths and give 2970, while 3509 dots are 2970.95 and give 2971. A resolution of 0
// gives 0 instead of dividing, and 32767 dots at 1 dot per inch, 8322818 tenths, is clipped to the
// SHORT maximum.
TEST_F(ModelReaderTest, DefaultPaperSizeIsRoundedFromDots) {
  struct Case {
    int dots, resolution;
    SHORT tenthMM;
  } const cases[] = {
      {2550, 300, 2159},  // 2159.5 rounds down: (dots * 2540 + 5r) / 10r
      {2480, 300, 2100},
      {3508, 300, 2970},
      {3509, 300, 2971},
      {4200, 300, 3556},
      {4961, 600, 2100},
      {0, 300, 0},
      {100, 0, 0},
      {32767, 1, 32767},  // clipped to the field
  };
  for (auto const& c : cases) EXPECT_EQ(DotsToTenthMM(c.dots, c.resolution), c.tenthMM) << c.dots;

  // Paper 9 adds one dot to its length, other papers do not.
  WriteFiles({{"MODEL.INI", "[PRINTERINFO]\nJapan=Yes\nPaperSize=1, 0\nPaperOrder=0\n"}});
  // Japan=Yes makes the PaperSize list active, and its items are rows of the common table.
  // PaperOrder 0 therefore picks item 1, the A4 row, whose length of 3508 + 1 dots gives 2971.
  EXPECT_EQ(ReadTestModel()->defaults.wDefaultPaperLength, 2971);
  // PaperOrder 1 picks item 0, the Letter row: (3300 * 2540 + 1500) / 3000 = 2794.
  WriteFiles({{"MODEL.INI", "[PRINTERINFO]\nJapan=Yes\nPaperSize=1, 0\nPaperOrder=1\n"}});
  auto entry = ReadTestModel();
  EXPECT_EQ(entry->defaults.wDefaultPaperID, 1);
  EXPECT_EQ(entry->defaults.wDefaultPaperLength, 2794);
}

// HeiseFont is honoured only under the Japanese locale. The other flags follow the usual rule: a
// yes or no in the custom file wins, a blank or comment-only custom value defers to the model
// file, and a value that is neither yes nor no keeps the built-in bit.
TEST_F(ModelReaderTest, HeiseFontIsReadOnJapaneseSystemsOnly) {
  WriteFiles({{"MODEL.INI", "[PRINTERINFO]\nHeiseFont=Yes\nTrue1200=Yes\nJapan=No\nGL2=maybe\n"},
              {"MODELC.INI", "[PRINTERINFO]\nTrue1200=No\nJapan= ; not set here\n"}});
  const DWORD onUS = ReadTestModel()->info.dwCapability;
  EXPECT_EQ(onUS & kCapHeiseFont, 0u);                   // from the built-in word
  EXPECT_EQ(onUS & kCapTrue1200, 0u);                    // the custom file wins
  EXPECT_EQ(onUS & kCapJapan, 0u);                       // absent in custom, No in model
  EXPECT_EQ(onUS & kCapGL2, kCapGL2);                    // not a yes/no: the built-in bit
  // Apart from the three flags read here, the word equals the built-in capability with its Japan
  // bit cleared.
  EXPECT_EQ(onUS & ~(kCapHeiseFont | kCapTrue1200 | kCapJapan), kDefaultCapability & ~kCapJapan);

  // 0x0411 is the Japanese locale, which turns the HeiseFont bit on.
  win32::set_user_locale(0x0411);
  EXPECT_EQ(ReadTestModel()->info.dwCapability & kCapHeiseFont, kCapHeiseFont);
}

// Empty or blank custom values leave the model file's numbers in place, while a real value, even
// 0, still wins.
TEST_F(ModelReaderTest, ABlankCustomKeyKeepsTheModelFilesValue) {
  WriteFiles({{"MODEL.INI", "[PRINTERINFO]\nJapan=Yes\nwPPM=45\nPaperOrder=2\ndwDefAvlMemory=19600\nMeasure=1\n"},
              {"MODELC.INI", "[PRINTERINFO]\nwPPM=\nPaperOrder=  \ndwDefAvlMemory=\nMeasure=0\n"}});
  auto entry = ReadTestModel();
  ModelRecord const& info = entry->info;
  EXPECT_EQ(info.wPPM, 45);
  // PaperOrder is stored as the paper list's default index.
  EXPECT_EQ(info.paperList.dwDefault, 2u);
  EXPECT_EQ(info.dwDefAvlMemory, 19600u);
  EXPECT_EQ(info.Measure, 0);  // a value in the custom file still wins
}

// ChooseActivePaperList copies the inch list (true) or the millimetre list (false) into the active
// list. An empty list is not copied, and a Japan model keeps its active list either way.
TEST_F(ModelReaderTest, ActivePaperList) {
  ModelRecord info{};
  info.paperList.dwCount = 3;
  info.paperListInch.dwCount = 2;
  info.paperListInch.dwItems[0] = 5;
  info.paperListMM.dwCount = 0;  // this model has no millimetre list
  ChooseActivePaperList(info, true);
  EXPECT_EQ(info.paperList.dwCount, 2u);
  EXPECT_EQ(info.paperList.dwItems[0], 5u);

  info.paperList.dwCount = 3;
  ChooseActivePaperList(info, false);
  EXPECT_EQ(info.paperList.dwCount, 3u);  // kept rather than left empty

  info.dwCapability = kCapJapan;
  ChooseActivePaperList(info, true);
  EXPECT_EQ(info.paperList.dwCount, 3u);
}

// ---- Bad files --------------------------------------------------------------------------------

TEST_F(ModelReaderTest, NoFilesGiveTheBuiltInDefaults) {
  // The directory holds no files, so every value comes from the built-in defaults.
  SetDataDirectory(W((root().path() / "empty").string()));
  auto entry = std::make_unique<ModelEntry>();
  // After the 0xCC fill, a field that still reads 0xCC was not written by the reader.
  std::memset(entry.get(), 0xCC, sizeof *entry);
  PaperTable papers{};
  UIDefault_Read(u"Test Model", *entry, papers, 0);
  ModelRecord const& info = entry->info;
  EXPECT_EQ(info.dwCapability, kDefaultCapability);
  EXPECT_EQ(info.paperList.dwCount, 28u);  // capability Japan: the "PaperSize" list
  EXPECT_EQ(info.paperList.dwItems[0], 23u);
  EXPECT_EQ(info.paperList.dwDefault, 1u);
  EXPECT_EQ(info.sourceList.dwCount, 7u);
  EXPECT_EQ(info.iLogoBmpID, 1u);
  EXPECT_EQ(info.wPPM, 30);
  EXPECT_EQ(info.wFinisherType, 0x1A01);
  EXPECT_EQ(info.dwIntrayType, 0u);
  EXPECT_EQ(info.bDitherCode[14], 2);
  EXPECT_EQ(info.bDitherCode[15], 0);
  EXPECT_EQ(info.dwDitherTable[15], 0u);
  EXPECT_EQ(info.QualityType[1], 2);
  EXPECT_EQ(entry->defaults.wDefaultPaperID, 0);  // no common table to find it in
  EXPECT_EQ(entry->defaults.UDBasePos, 3);
  EXPECT_EQ(Text(entry->defaults.UDszFont), u"Arial");
  EXPECT_EQ(entry->defaults.wCompressionSupport, 0);
  EXPECT_EQ(entry->freeSize[kFinisherSizePortrait].wMinLengthDots, 1748);
  EXPECT_EQ(entry->subst[0].szTrueTypeName[0], 0);
  EXPECT_EQ(entry->mediaTypes[0].dwSourceMask, ParseSourceMask(kDefaultSourceMask));
  // The saved-setting copies are not the reader's.
  EXPECT_EQ(entry->savedInfo.InfoType, static_cast<SHORT>(0xCCCC));

  PaperTable table;
  DitherTable dither[kDitherTableCount];
  std::memset(dither, 0xCC, sizeof dither);
  // Without a common file no papers are read, yet the dither tables are still written: zero here
  // despite the 0xCC fill.
  EXPECT_EQ(StaticTblDefault_Read(table, dither), 0);
  EXPECT_EQ(dither[2][128], 0u);
}

// Lists are cut to their capacity, numbers saturate or wrap to their field, long strings are cut,
// and an unterminated quote runs to the end of its line.
TEST_F(ModelReaderTest, OversizedAndMalformedValuesAreClipped) {
  std::string many = "PaperSize=";
  // This builds 100 items, alternating 0 and 1, with a trailing comma.
  for (int i = 0; i < 100; ++i) many += std::to_string(i % 2) + ",";
  const std::string huge(10000, '7');
  WriteFiles({{"MODEL.INI",
               "[PRINTERINFO]\nJapan=Yes\n" + many + "\nPaperOrder=99\nwPPM=99999999999\nwModelID=-5\n"
               "QualityType=1\nSource=" + huge + "\nIntrayType=TRAY.12\n[DITHER]\nUDlpgrayEntryMesh=9,0x2,-1\n"
               "[USERFREESIZE]\nUDFreeSize_Portrait=1,2,3\n"
               "[SUBSTTABLE]\n1=\"" + std::string(200, 'F') + "\", \"unterminated, 3\n"
               "[WATERMARK]\nUDszFont=\"" + huge + "\"\n"},
              {"COMMON.INI",
               "[AllPaper]\nAllPaper1=9, \"" + huge + "\", 0, 0, 2480, 3508\n"
               "AllPaper_port1=1, 2, 3, 4, 12, \"\\x1B&l26A\\x1B&l26A\"\n"
               "AllPaper_land1=1, 2, 3, 4, 40, \"AB\"\nAllPaper_mmSize1=\n"
               "AllPaper2=1, \"unterminated, 1, 2\n"}});
  auto entry = ReadTestModel();
  ModelRecord const& info = entry->info;
  // The 100 items are cut to the list's 64.
  EXPECT_EQ(info.paperList.dwCount, 64u);
  EXPECT_EQ(info.paperList.dwDefault, 99u);  // kept; readers check it against the count
  // No paper is found for default index 99, so the paper ID stays 0.
  EXPECT_EQ(entry->defaults.wDefaultPaperID, 0);
  // 99999999999 saturates to the WORD maximum.
  EXPECT_EQ(info.wPPM, 0xFFFF);
  // -5 is stored as its WORD bit pattern, 0xFFFB.
  EXPECT_EQ(info.wModelID, static_cast<WORD>(-5));
  EXPECT_EQ(info.QualityType[0], 1);
  EXPECT_EQ(info.QualityType[1], 2);  // the rest keep their defaults
  // The 10000-digit number saturates to a single item of 0xFFFFFFFF.
  EXPECT_EQ(info.sourceList.dwCount, 1u);
  EXPECT_EQ(info.sourceList.dwItems[0], 0xFFFFFFFFu);
  // "TRAY.12" is not read as a tray mask, so the type stays 0.
  EXPECT_EQ(info.dwIntrayType, 0u);
  EXPECT_EQ(info.bDitherCode[0], 9);
  EXPECT_EQ(info.dwDitherTable[0], 0u);
  EXPECT_EQ(info.dwDitherTable[1], 2u);
  EXPECT_EQ(info.dwDitherTable[2], 0u);
  // Only the values given are set; later fields keep their defaults.
  EXPECT_EQ(entry->freeSize[kFreeSizePortrait].wMaxLengthMM, 2);
  EXPECT_EQ(entry->freeSize[kFreeSizePortrait].wMaxLengthDots, 14173);  // default kept
  // The 200-character name is cut to 63 characters, and the unquoted rest of the line becomes the
  // printer font name.
  EXPECT_EQ(Text(entry->subst[0].szTrueTypeName), std::u16string(63, u'F'));
  EXPECT_EQ(Text(entry->subst[0].szPrinterFontName), u"unterminated, 3");
  EXPECT_EQ(Text(entry->defaults.UDszFont), std::u16string(31, u'7'));

  PaperTable table;
  // The common file has two paper rows.
  EXPECT_EQ(ReadCommonPaperTable(W((root().path() / "drv" / "COMMON.INI").string()), table), 2);
  EXPECT_EQ(Text(table.papers[0].szName), std::u16string(63, u'7'));
  // A count beyond the 8 command bytes or beyond the string is cut to what was stored.
  EXPECT_EQ(table.papers[0].portrait.wCommandLength, 8);
  // The \x1B escapes in the file's text are read as single bytes, and the count of 12 is cut to
  // the 8 bytes stored.
  EXPECT_EQ(std::memcmp(table.papers[0].portrait.bCommand, "\x1B&l26A\x1B&", 8), 0);
  // A count of 40 over the two-byte string "AB" is cut to 2.
  EXPECT_EQ(table.papers[0].landscape.wCommandLength, 2);
  // An empty mm-size key leaves the size at 0.
  EXPECT_EQ(table.papers[0].wWidthMM, 0);
  EXPECT_EQ(Text(table.papers[1].szName), u"unterminated, 1, 2");
  EXPECT_EQ(table.papers[1].wWidth, 0);
}

// The model file is UTF-16 with a byte-order mark, and the custom file is Windows-1252 with no
// final line break; both must read as text.
TEST_F(ModelReaderTest, EncodingsAndTruncatedFiles) {
  // UTF-16 with a BOM, Windows-1252 and a file cut in the middle of a line.
  std::u16string utf16 = u"\xFEFF[PRINTERINFO]\r\nwPPM=44\r\nMonochrome=Yes\r\n[SUBSTTABLE]\r\n1=\"Caf\u00E9\", \"X\", 1\r\n";
  // The UTF-16 units are written as raw bytes in the machine's byte order.
  std::string bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
  WriteFiles({{"MODEL.INI", bytes}, {"MODELC.INI", "[PRINTERINFO]\nwModelID=12\n[WATERMARK]\nUDszFont=\"Na\xEFve\" ; face"}});
  auto entry = ReadTestModel();
  EXPECT_EQ(entry->info.wPPM, 44);
  EXPECT_EQ(entry->info.wModelID, 12);
  EXPECT_EQ(entry->info.dwCapability & kCapMonochrome, kCapMonochrome);
  EXPECT_EQ(Text(entry->subst[0].szTrueTypeName), u"Caf\u00E9");
  // Byte 0xEF in Windows-1252 is ï.
  EXPECT_EQ(Text(entry->defaults.UDszFont), u"Na\u00EFve");

  // These files are cut off mid-line, and the last value is read up to where the file ends.
  WriteFiles({{"MODEL.INI", "[PRINTERINFO]\nwPPM=1"}, {"MODELC.INI", ""},
              {"COMMON.INI", "[AllPaper]\nAllPaper1=9, \"A4\", 0, 0, 2480, 35"}});
  EXPECT_EQ(ReadTestModel()->info.wPPM, 1);
  PaperTable table;
  EXPECT_EQ(ReadCommonPaperTable(W((root().path() / "drv" / "COMMON.INI").string()), table), 1);
  // The row stops after its length of 35, so it has no command and a command length of 0.
  EXPECT_EQ(table.papers[0].wLength, 35);
  EXPECT_EQ(table.papers[0].portrait.wCommandLength, 0);
}

}  // namespace
}  // namespace keld
