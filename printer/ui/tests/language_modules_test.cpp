// The shipped language modules: both languages hold the same numbers with the same
// placeholders, every number the data layer's tables and the configuration module use
// exists, German texts are translated, templates and pictures are there, and an installed
// driver folder yields the user's language.
#include "keld/data_set.h"
#include "keld/model_reader.h"
#include "keld/paper_tables.h"
#include "keld/ui/language.h"
#include "keld_dialog_ids.h"

#include "support/machine_root.h"

#include <win32/locale.h>
#include <win32/module.h>
#include <win32/registry.h>
#include <win32/resource.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Strings = std::map<UINT, std::u16string>;

std::string u8(std::u16string const& s) { return win32::to_utf8(s); }

// A module loaded from a file for the length of a test.
class Module {
 public:
  // handle_ stays null when the load fails, and each test checks get() before relying on the
  // module.
  explicit Module(fs::path const& file) : handle_(LoadLibraryW(win32::to_utf16(file.string()).c_str())) {}
  ~Module() {
    if (handle_) FreeLibrary(handle_);
  }
  // Copying is deleted, so each successful load is freed exactly once.
  Module(Module const&) = delete;
  Module& operator=(Module const&) = delete;
  HMODULE get() const { return handle_; }

  Strings strings() const {
    Strings out;
    // Probes every 16-bit number, because LoadStringW returns 0 for a missing string. Texts longer
    // than 511 units come back cut to the 512-unit buffer.
    for (UINT id = 0; id <= 0xFFFF; ++id) {
      WCHAR buf[512];
      if (int n = LoadStringW(handle_, id, buf, 512); n > 0) out[id] = std::u16string(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  HMODULE handle_;
};

// Built modules are read from the driver stage as lib<name>.so.
fs::path shipped(std::string const& name) { return keld::driver_stage() / ("lib" + name + ".so"); }

// Every string number the configuration module names, as ranges.
struct Range {
  UINT first, last;
};
// Each range is inclusive at both ends, so {336, 339} stands for the four numbers 336 to 339.
constexpr Range kNamedStrings[] = {
    {336, 339},     {1100, 1105},   {1702, 1702},   {1904, 1908},   {1916, 1916},   {2001, 2001},
    {2004, 2005},   {2007, 2008},   {2012, 2015},   {3300, 3300},   {3600, 3600},   {3700, 3701},
    {3800, 3802},   {3905, 3905},   {4117, 4117},   {4119, 4119},   {4302, 4302},   {4313, 4313},
    {4316, 4316},   {4500, 4503},   {4600, 4608},   {4700, 4701},   {4900, 4909},   {5100, 5105},
    {5200, 5206},   {5400, 5400},   {5600, 5603},   {5700, 5703},   {7600, 7601},   {7900, 7900},
    {8700, 8716},   {8903, 8904},   {9200, 9200},   {9204, 9214},   {9300, 9301},   {9417, 9419},
    {9604, 9604},   {9606, 9606},   {9701, 9701},   {10100, 10106}, {10201, 10202}, {10204, 10204},
    {10300, 10304}, {10501, 10504}, {10600, 10600}, {10700, 10703}, {11101, 11104}, {11300, 11300},
    {11350, 11355}, {11357, 11357},
};

// The numbers the data layer's tables load from a string module.
std::set<UINT> data_layer_numbers() {
  // A set, so a number that appears in several tables is counted once.
  std::set<UINT> out{keld::kUnitWordStringId};
  for (auto const& s : keld::kSourceTable) out.insert(s.stringId);
  for (int i = 0; i < keld::kPaperTypeCount; ++i) out.insert(keld::kPaperTypeStringBase + static_cast<UINT>(i));
  for (auto const& p : keld::BuiltinPaperStringTable()) {
    if (p.wPaperID == 0) continue;  // the row of unlisted papers, which keep their data-file names
    // The detour through WORD keeps only the low 16 bits, which is the range strings() probes,
    // before widening to UINT.
    out.insert(static_cast<UINT>(static_cast<WORD>(p.wNameStringID)));
    out.insert(static_cast<UINT>(static_cast<WORD>(p.wShortNameStringID)));
  }
  for (auto const& m : keld::BuiltinMediaTypeTable()) out.insert(static_cast<UINT>(m.wStringID));
  return out;
}

// The "%..." placeholders of a text in order ("%s", "%d", "%%").
std::string placeholders(std::u16string const& text) {
  // Stops one unit before the end, so a trailing lone '%' adds nothing. The ++i skips the letter,
  // so "%%" counts once: "%d of %s 100%%" gives "%d%s%%".
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'%') out += "%" + std::string(1, static_cast<char>(text[++i]));
  return out;
}

TEST(LanguageModules, BothLanguagesHoldTheSameNumbersAndPlaceholders) {
  Module enu(shipped("KELDSENU")), deu(shipped("KELDSDEU"));
  ASSERT_TRUE(enu.get() && deu.get());
  Strings const en = enu.strings(), de = deu.strings();
  ASSERT_FALSE(en.empty());
  for (auto const& [id, text] : en) {
    auto const it = de.find(id);
    // ADD_FAILURE followed by continue reports every missing number instead of stopping at the
    // first.
    if (it == de.end()) {
      ADD_FAILURE() << "string " << id << " only in English: " << u8(text);
      continue;
    }
    EXPECT_EQ(placeholders(it->second), placeholders(text)) << "string " << id;
  }
  // The reverse check catches numbers that exist only in the German module.
  for (auto const& [id, text] : de)
    EXPECT_TRUE(en.count(id)) << "string " << id << " only in German: " << u8(text);
}

TEST(LanguageModules, EveryNamedNumberExists) {
  std::set<UINT> wanted = data_layer_numbers();
  for (auto const& r : kNamedStrings)
    for (UINT id = r.first; id <= r.last; ++id) wanted.insert(id);
  for (char const* name : {"KELDSENU", "KELDSDEU"}) {
    SCOPED_TRACE(name);
    // The temporary Module lives until the end of the full expression, so the strings are copied
    // out before FreeLibrary runs.
    Strings const s = Module(shipped(name)).strings();
    for (UINT id : wanted) EXPECT_TRUE(s.count(id)) << "string " << id << " missing";
    // Names fit the fields they are copied into: sources 24 units, papers 64 (with the NUL).
    for (auto const& src : keld::kSourceTable) EXPECT_LT(s.at(src.stringId).size(), 24u) << src.stringId;
    for (auto const& p : keld::BuiltinPaperStringTable()) {
      if (p.wPaperID == 0) continue;
      // Under 64 units leaves room for the NUL: 63 units plus NUL fill the field exactly.
      EXPECT_LT(s.at(static_cast<WORD>(p.wNameStringID)).size(), 64u) << p.wPaperID;
    }
  }
}

// A German text equal to the English one is a text nobody translated, unless it is a name,
// a number or a word both languages use.
TEST(LanguageModules, GermanTextsAreTranslated) {
  // Texts that are allowed to read the same in both languages.
  std::set<std::u16string> const shared = {
      u"mm", u"Normal", u"Poster", u"Layout", u"Finisher", u"Standard", u"DejaVu Sans Mono", u"1", u"2", u"3", u"4"};
  Strings const en = Module(shipped("KELDSENU")).strings(), de = Module(shipped("KELDSDEU")).strings();
  std::set<UINT> papers;  // paper names are mostly names ("A4 210 x 297 mm", "Letter")
  for (auto const& p : keld::BuiltinPaperStringTable()) {
    papers.insert(static_cast<WORD>(p.wNameStringID));
    papers.insert(static_cast<WORD>(p.wShortNameStringID));
  }
  for (auto const& [id, text] : en) {
    // Skips numbers missing from German, since the test above reports those, and also skips shared
    // words and paper names.
    if (!de.count(id) || shared.count(text) || papers.count(id)) continue;
    EXPECT_NE(de.at(id), text) << "string " << id << " is not translated: " << u8(text);
  }
  // Spot checks. String 2014 is also the text language_test uses to tell the modules apart.
  EXPECT_EQ(u8(de.at(2014)), "Einrichtung");
  EXPECT_EQ(u8(de.at(10275)), "Überlanges Papier");
}

TEST(LanguageModules, OwnStringsOfTheConfigurationModule) {
  // This module comes from the test-module folder, not from the driver stage.
  Module own(fs::path(KELD_UI_TESTMODS) / "libKELDUIRES.so");
  ASSERT_NE(own.get(), nullptr);
  Strings const s = own.strings();
  // Fixed texts that must match verbatim in every language. "<missing>" makes an absent number
  // fail with a readable value instead of a throw from at().
  std::map<UINT, std::string> const fixed = {
      {2100, "2.2.2"},          {2102, "KELD.INI"},      {2103, "UserDefPaper"},        {2105, "numDefine"},
      {2106, "PaperEntry"},     {2107, "Paper%d"},       {2115, "ZEV QUORVANTA Color"}, {2130, "UserDefLong"},
      {2131, "numDefine"},      {2132, "PaperEntry"},    {2133, "Paper%d"},             {2038, "Watermark"},
      {2041, "TrueType Substitutions"}, {2044, "Defined Overlay"}, {2045, "Custom Colors"},
  };
  for (auto const& [id, text] : fixed) EXPECT_EQ(s.count(id) ? u8(s.at(id)) : "<missing>", text) << id;
  // 2101 must exist, but its text is not fixed.
  EXPECT_TRUE(s.count(2101));
  // The English paper names and unit word it starts with are those of the English module.
  Strings const en = Module(shipped("KELDSENU")).strings();
  std::size_t papers = 0;
  for (auto const& [id, text] : s) {
    // Keeps the unit word and the numbers from 10000 to 11999, which are taken to be paper names.
    if (id != keld::kUnitWordStringId && (id < 10000 || id >= 12000)) continue;
    ++papers;
    EXPECT_EQ(en.count(id) ? en.at(id) : u"<missing>", text) << id;
  }
  // Two names for every paper row except the one unlisted row, plus the unit word: 40 rows give 2
  // × 39 + 1 = 79.
  EXPECT_EQ(papers, 2 * (keld::BuiltinPaperStringTable().size() - 1) + 1);
}

TEST(LanguageModules, DialogModulesHoldTemplatesAndPictures) {
  Module enu(shipped("KELDRENU")), deu(shipped("KELDRDEU"));
  ASSERT_TRUE(enu.get() && deu.get());
  for (WORD id : {IDD_SETUP_PAGE, IDD_JOB_OPTION_PAGE, IDD_IMAGE_PAGE, IDD_DEVICE_OPTION_PAGE}) {
    SCOPED_TRACE(id);
    // The template is decoded and then checked by ASSERT_TRUE before any field of it is read.
    auto const en = win32::decode_dialog_template(win32::resource_bytes(enu.get(), RT_DIALOG, MAKEINTRESOURCEW(id)));
    auto const de = win32::decode_dialog_template(win32::resource_bytes(deu.get(), RT_DIALOG, MAKEINTRESOURCEW(id)));
    ASSERT_TRUE(en && de);
    ASSERT_EQ(en->items.size(), de->items.size());
    // More than five items, so a nearly empty template cannot pass the comparison below.
    EXPECT_GT(en->items.size(), 5u);
    for (std::size_t i = 0; i < en->items.size(); ++i) {
      EXPECT_EQ(en->items[i].header.id, de->items[i].header.id);
      EXPECT_EQ(en->items[i].header.x, de->items[i].header.x);  // one layout, two languages
    }
  }
  for (WORD id : {IDB_LOGO, IDB_FONT_OUTLINE, IDB_FONT_DOWNLOAD, IDB_DUPLEX_NONE, IDB_DUPLEX_LONG_EDGE,
                  IDB_DUPLEX_SHORT_EDGE}) {
    for (HMODULE m : {enu.get(), deu.get()}) {
      auto const bytes = win32::resource_bytes(m, RT_BITMAP, MAKEINTRESOURCEW(id));
      // The size check comes before reading 4 bytes, and memcpy avoids an unaligned read.
      ASSERT_GE(bytes.size(), 40u) << id;
      std::uint32_t header = 0;
      std::memcpy(&header, bytes.data(), 4);
      EXPECT_EQ(header, 40u) << id;  // a BITMAPINFOHEADER comes first
    }
  }
}

// Reads the whole file in binary. A missing file gives an empty string, so the find in the caller
// fails.
std::string slurp(fs::path const& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Laid into a machine root like any data file, the modules answer in the user's language.
TEST(LanguageModules, InstalledDriverFolderSpeaksTheUsersLanguage) {
  win32::test::MachineRoot root;
  std::error_code ec;
  // Fills the root's driver folder and returns its path; failures come back through ec.
  fs::path const driver = keld::install_data_set(root.path(), ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_NE(slurp(driver / "KELDENU.HLP").find("lang=\"en\""), std::string::npos);
  EXPECT_NE(slurp(driver / "KELDDEU.HLP").find("lang=\"de\""), std::string::npos);
  auto const in_driver = [&](char const* name) { return win32::to_utf16((driver / name).string()); };

  win32::set_user_locale(0x0407);
  // The loader fills the %s of each pattern per candidate language, and under this locale the
  // German modules are chosen.
  HMODULE strings = ResLoadLanguageDLL(in_driver("KELDS%s.DLL").c_str());
  HMODULE dialogs = ResLoadLanguageDLL(in_driver("KELDR%s.DLL").c_str());
  WCHAR text[64];
  ASSERT_GT(ResLoadString(strings, 2014, text, 64), 0);
  EXPECT_EQ(u8(text), "Einrichtung");
  // ResFindFirstRes returns the dialog's number when it finds the template.
  EXPECT_EQ(ResFindFirstRes(dialogs, IDD_SETUP_PAGE, RT_DIALOG), static_cast<UINT>(IDD_SETUP_PAGE));
  std::u16string help = in_driver("KELD%s.HLP");
  // Padding to MAX_PATH gives room to write the chosen name in place, because "DEU" is one unit
  // longer than "%s".
  help.resize(MAX_PATH);
  EXPECT_TRUE(MakeHelpFileName_for_MultiLunguage(help.data(), MAX_PATH));
  EXPECT_EQ(u8(help.c_str()), (driver / "KELDDEU.HLP").string());
  // Both modules are freed before the registry change, so the next load chooses again.
  ResFreeLanguageDLL(strings);
  ResFreeLanguageDLL(dialogs);

  // The registry's language comes first.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keld::ui::kLanguageKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            0);
  DWORD const english = 1033;
  // LanguageID 1033 in the language key puts English ahead of the German user locale, so the
  // candidates become {1033, 1031}.
  EXPECT_EQ(RegSetValueExW(key, u"LanguageID", 0, REG_DWORD, reinterpret_cast<BYTE const*>(&english), sizeof english),
            0);
  RegCloseKey(key);
  EXPECT_EQ(GetLunguageID(), (std::vector<LANGID>{1033, 1031}));
  strings = ResLoadLanguageDLL(in_driver("KELDS%s.DLL").c_str());
  ASSERT_GT(ResLoadString(strings, 2014, text, 64), 0);
  EXPECT_EQ(u8(text), "Setup");
  ResFreeLanguageDLL(strings);
  // Resets the user locale the same way Machine's destructor does, so later tests do not run under
  // German.
  win32::set_user_locale(0);
}

}  // namespace
