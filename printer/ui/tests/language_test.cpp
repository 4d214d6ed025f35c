// Language modules: which module loads for a registry, user locale and set of files; the
// multi-language table (tags, offsets, load counts, its limit); patterns and registry values
// that are damaged or hostile; help file names.
#include "keld/data_set.h"
#include "keld/ui/language.h"

#include "support/machine_root.h"

#include <win32/error.h>
#include <win32/locale.h>
#include <win32/module.h>
#include <win32/registry.h>
#include <win32/resource.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using keld::ui::kLanguageKey;

namespace {

fs::path const kTestModules = KELD_UI_TESTMODS;

std::u16string u16(std::string const& s) { return win32::to_utf16(s); }
std::string u8(std::u16string const& s) { return win32::to_utf8(s); }

// A registry value as a test stores it: a DWORD, a string, or raw bytes of a given type.
struct Raw {
  DWORD type;
  std::vector<BYTE> bytes;
};
using Value = std::variant<DWORD, std::u16string, Raw>;

void set_value(std::u16string const& key, std::u16string const& name, Value const& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  LSTATUS rc = ERROR_SUCCESS;
  if (auto const* d = std::get_if<DWORD>(&value)) {
    rc = RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE const*>(d), sizeof *d);
  } else if (auto const* s = std::get_if<std::u16string>(&value)) {
    rc = RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<BYTE const*>(s->c_str()),
                        static_cast<DWORD>((s->size() + 1) * sizeof(WCHAR)));
  } else {
    auto const& raw = std::get<Raw>(value);
    rc = RegSetValueExW(k, name.c_str(), 0, raw.type, raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()));
  }
  RegCloseKey(k);
  ASSERT_EQ(rc, ERROR_SUCCESS);
}

void set_setting(std::u16string const& name, Value const& value) { set_value(kLanguageKey, name, value); }

// One test's machine: a fresh root with a driver folder, a user locale, and clean-up of the
// locale and of every module the test loaded through the language calls.
class Machine {
 public:
  explicit Machine(LCID user = 0x0409) { win32::set_user_locale(user); }
  ~Machine() {
    for (HMODULE m : loaded_) ResFreeLanguageDLL(m);
    win32::set_user_locale(0);
  }
  Machine(Machine const&) = delete;
  Machine& operator=(Machine const&) = delete;

  fs::path driver() const { return root_.path() / "spool" / "drivers" / "w32x86" / "3"; }

  // Copies a built module into the driver folder under "lib<name>.so" (LoadLibraryW's "<name>.DLL").
  void put(fs::path const& built, std::string const& name) const {
    fs::create_directories(driver());
    fs::copy_file(built, driver() / ("lib" + name + ".so"), fs::copy_options::overwrite_existing);
  }
  void put_fixture(std::string const& fixture, std::string const& name) const {
    put(kTestModules / ("lib" + fixture + ".so"), name);
  }
  void put_shipped(std::string const& name) const { put(keld::driver_stage() / ("lib" + name + ".so"), name); }

  std::u16string path(std::string const& name) const { return u16((driver() / name).string()); }

  HMODULE load(std::u16string const& pattern) {
    HMODULE m = ResLoadLanguageDLL(pattern.c_str());
    if (m) loaded_.push_back(m);
    return m;
  }
  void forget(HMODULE m) { std::erase(loaded_, m); }

 private:
  win32::test::MachineRoot root_;
  std::vector<HMODULE> loaded_;
};

std::string text(HMODULE module, UINT id) {
  WCHAR buf[128];
  int const n = ResLoadString(module, id, buf, 128);
  return n > 0 ? u8(std::u16string(buf, static_cast<std::size_t>(n))) : "";
}

// ---- Candidate languages ------------------------------------------------------------------

TEST(Language, CandidatesFromRegistryAndLocale) {
  struct Row {
    int line;
    std::optional<Value> languageId, defaultId;
    LCID user;
    std::vector<LANGID> expected;
  } const rows[] = {
      {__LINE__, {}, {}, 0x0409, {1033}},
      {__LINE__, {}, {}, 0x0C07, {0x0C07, 0x0407, 1033}},  // de_AT, then its primary language
      {__LINE__, DWORD{1031}, {}, 0x040C, {1031, 0x040C, 1033}},
      {__LINE__, DWORD{1031}, DWORD{1041}, 0x0407, {1031, 1041, 1033}},  // each language once
      {__LINE__, DWORD{1033}, {}, 0x0407, {1033, 1031}},  // English chosen first stays first
      {__LINE__, DWORD{0x0ABC}, DWORD{1036}, 0x0411, {0x0411, 1036, 1033}},  // no abbreviation known
      {__LINE__, DWORD{0x10407}, {}, 0x0409, {1033}},                    // not a language number
      // Damaged values are ignored: a string, a DWORD of the wrong size or type.
      {__LINE__, u"1031", {}, 0x0409, {1033}},
      {__LINE__, Raw{REG_DWORD, {0x07, 0x04}}, {}, 0x0409, {1033}},
      {__LINE__, Raw{REG_BINARY, {0x07, 0x04, 0, 0}}, {}, 0x0409, {1033}},
      {__LINE__, Raw{REG_DWORD, {0x07, 0x04, 0, 0, 0, 0, 0, 0}}, Raw{REG_QWORD, {0x07, 0x04, 0, 0, 0, 0, 0, 0}},
       0x0411, {0x0411, 1033}},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.line);
    Machine machine(r.user);
    if (r.languageId) set_setting(u"LanguageID", *r.languageId);
    if (r.defaultId) set_setting(u"DefaultLanguageID", *r.defaultId);
    EXPECT_EQ(GetLunguageID(), r.expected);
  }
}

// ---- Single-language modules ----------------------------------------------------------------

// Which module of "KELDS%s.DLL" loads: string 2014 tells them apart ("Setup" in the English
// module, "Einrichtung" in the German one, "Local" in the LOC module).
TEST(Language, SingleModuleChosenByRegistryLocaleAndFiles) {
  struct Row {
    int line;
    std::optional<DWORD> languageId, defaultId;
    LCID user;
    std::vector<std::string> files;  // ENU, DEU: the shipped modules; LOC: a local one; BAD: damaged DEU
    std::string expected;            // string 2014 of the loaded module; "" when none loads
  } const rows[] = {
      {__LINE__, 1031, {}, 0x0409, {"ENU", "DEU"}, "Einrichtung"},
      {__LINE__, 1031, {}, 0x0409, {"ENU", "LOC"}, "Local"},  // right after the German name
      {__LINE__, 1031, {}, 0x0409, {"ENU"}, "Setup"},
      {__LINE__, {}, {}, 0x0407, {"ENU", "DEU"}, "Einrichtung"},
      {__LINE__, {}, {}, 0x0C07, {"ENU", "DEU"}, "Einrichtung"},  // de_AT finds the German module
      {__LINE__, {}, {}, 0x040C, {"ENU", "DEU"}, "Setup"},
      {__LINE__, {}, 1031, 0x040C, {"ENU", "DEU"}, "Einrichtung"},  // French missing: the fallback
      {__LINE__, 1036, {}, 0x0409, {"ENU", "DEU", "LOC"}, "Local"},
      {__LINE__, {}, {}, 0x0407, {"BAD", "ENU"}, "Setup"},  // a damaged module: the next candidate
      {__LINE__, {}, {}, 0x0407, {}, ""},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.line);
    Machine machine(r.user);
    if (r.languageId) set_setting(u"LanguageID", *r.languageId);
    if (r.defaultId) set_setting(u"DefaultLanguageID", *r.defaultId);
    for (auto const& f : r.files) {
      if (f == "LOC") {
        machine.put_fixture("KELDSLOC", "KELDSLOC");
      } else if (f == "BAD") {
        fs::create_directories(machine.driver());
        std::ofstream(machine.driver() / "libKELDSDEU.so") << "not a module";
      } else {
        machine.put_shipped("KELDS" + f);
      }
    }
    SetLastError(0);
    HMODULE m = machine.load(machine.path("KELDS%s.DLL"));
    EXPECT_EQ(text(m, 2014), r.expected);
    if (r.expected.empty()) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
  }
}

// The registry may rename a module; a value that is damaged or too long is ignored. A name is
// never a format string: "%n" stays text, only the first "%s" is replaced.
TEST(Language, NameOverrideAndPatternsAreText) {
  struct Row {
    int line;
    std::optional<Value> override;
    std::string pattern;
    std::vector<std::pair<std::string, std::string>> files;  // fixture or "ENU", file name
    std::string expected;
  } const rows[] = {
      {__LINE__, u"KELDSLOC.DLL", "KELDS%s.DLL", {{"ENU", "KELDSENU"}, {"KELDSLOC", "KELDSLOC"}}, "Local"},
      {__LINE__, u"OTHER%s.DLL", "KELDS%s.DLL", {{"ENU", "KELDSENU"}, {"KELDSLOC", "OTHERENU"}}, "Local"},
      {__LINE__, u"X", "KELDS%s.DLL", {{"ENU", "KELDSENU"}, {"KELDSLOC", "X"}}, "Setup"},  // one character
      {__LINE__, std::u16string(70, u'A'), "KELDS%s.DLL", {{"ENU", "KELDSENU"}}, "Setup"},  // over 128 bytes
      {__LINE__, DWORD{1}, "KELDS%s.DLL", {{"ENU", "KELDSENU"}}, "Setup"},                  // wrong type
      {__LINE__, Raw{REG_SZ, {'K', 0, 'L', 0, 'O'}}, "KELDS%s.DLL", {{"ENU", "KELDSENU"}}, "Setup"},  // odd size
      {__LINE__, {}, "KELDS%n%s%x.DLL", {{"KELDSLOC", "KELDS%nENU%x"}}, "Local"},
      {__LINE__, {}, "KELDS%n%s%s.DLL", {{"KELDSLOC", "KELDS%nENU%s"}}, "Local"},
      {__LINE__, u"KELD%n%s.DLL", "KELDS%s.DLL", {{"KELDSLOC", "KELD%nENU"}}, "Local"},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.line);
    Machine machine;
    std::u16string const pattern = machine.path(r.pattern);
    if (r.override) set_setting(pattern, *r.override);
    for (auto const& [from, name] : r.files) {
      if (from == "ENU") machine.put_shipped(name);
      else machine.put_fixture(from, name);
    }
    EXPECT_EQ(text(machine.load(pattern), 2014), r.expected);
  }
}

// ---- Multi-language modules -----------------------------------------------------------------

// Languages by resource tag: each candidate in turn, the thread locale switched for the
// lookup only; a string no candidate language has is empty.
TEST(Language, TaggedModuleByCandidateLanguage) {
  struct Row {
    int line;
    LCID user;
    std::string s1, s2, s3;
  } const rows[] = {
      {__LINE__, 0x0407, "Deutsch", "English only", ""},
      {__LINE__, 0x040C, "Français", "English only", "Français seulement"},
      {__LINE__, 0x0411, "English", "English only", ""},  // Japanese not in the module
      {__LINE__, 0x0409, "English", "English only", ""},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.line);
    Machine machine(r.user);
    machine.put_fixture("MULTITAG", "MULTITAG");
    HMODULE m = machine.load(machine.path("MULTITAG.DLL"));
    ASSERT_NE(m, nullptr);
    LCID const before = GetThreadLocale();
    EXPECT_EQ(text(m, 1), r.s1);
    EXPECT_EQ(text(m, 2), r.s2);
    EXPECT_EQ(text(m, 3), r.s3);
    EXPECT_EQ(GetThreadLocale(), before);
    // The thread still follows the user locale: the lookups did not pin it.
    win32::set_user_locale(0x0410);
    EXPECT_EQ(GetThreadLocale(), LCID{0x0410});
    win32::set_user_locale(r.user);
    EXPECT_EQ(ResFindFirstRes(m, 100, RT_DIALOG), 100u);
    EXPECT_EQ(ResFindFirstRes(m, 101, RT_DIALOG), 0u);
  }
}

// Languages by number offset: the module's registry subkey (language, then primary
// language), then the built-in table (language, then primary language), else 0.
TEST(Language, OffsetModuleByRegistryAndBuiltInTable) {
  struct Row {
    int line;
    LCID user;
    std::vector<std::pair<std::u16string, Value>> subkey;
    std::string s100;
    UINT dialog;
  } const rows[] = {
      {__LINE__, 0x0407, {}, "Deutsch", 7200},
      {__LINE__, 0x0807, {}, "Deutsch", 7200},  // de_CH: not in the table, its primary language is
      {__LINE__, 0x0411, {}, "Japanese", 200},  // Japanese has no dialog 1200: the next candidate
      {__LINE__, 0x0416, {}, "English", 200},   // pt_BR: unknown, offset 0
      {__LINE__, 0x0407, {{u"1031", DWORD{3000}}}, "Dutch", 200},
      {__LINE__, 0x0807, {{u"1031", DWORD{5000}}}, "Finnish", 200},  // the primary language's value
      {__LINE__, 0x0807, {{u"2055", DWORD{3000}}, {u"1031", DWORD{5000}}}, "Dutch", 200},
      {__LINE__, 0x0407, {{u"1031", u"3000"}}, "Deutsch", 7200},              // damaged: built-in table
      {__LINE__, 0x0407, {{u"1031", DWORD{0xFFFFFF00}}}, "English", 200},    // offset out of range
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.line);
    Machine machine(r.user);
    machine.put_fixture("MULTIOFS", "MULTIOFS");
    std::u16string const path = machine.path("MULTIOFS.DLL");
    for (auto const& [name, value] : r.subkey) set_value(std::u16string(kLanguageKey) + u"\\" + path, name, value);
    HMODULE m = machine.load(path);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(text(m, 100), r.s100);
    EXPECT_EQ(ResFindFirstRes(m, 200, RT_DIALOG), r.dialog);
    EXPECT_EQ(ResFindFirstRes(m, 300, RT_DIALOG), 0u);
  }
}

// A dialog is found like a string; with no windows to show it in, the found template gives
// the failure value of a dialog that could not be created, a missing one 0.
TEST(Language, DialogFoundButNotShown) {
  Machine machine(0x0407);
  machine.put_fixture("MULTIOFS", "MULTIOFS");
  HMODULE m = machine.load(machine.path("MULTIOFS.DLL"));
  SetLastError(0);
  EXPECT_EQ(ResLanguageDialogBoxParam(nullptr, m, 200, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(ResLanguageDialogBoxParam(nullptr, m, 300, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ResLanguageDialogBoxParam(nullptr, nullptr, 200, nullptr, nullptr, 0), 0);
}

// One table entry per module with a load count: a second load of the same module shares the
// entry, one free keeps it for the other user, eight entries at most.
TEST(Language, TableCountsLoadsAndHoldsEight) {
  Machine machine(0x0407);
  for (int i = 1; i <= 9; ++i) machine.put_fixture("MULTIOFS", "MULTI" + std::to_string(i));
  std::vector<HMODULE> held;
  for (int i = 1; i <= 8; ++i) {
    held.push_back(machine.load(machine.path("MULTI" + std::to_string(i) + ".DLL")));
    ASSERT_NE(held.back(), nullptr) << i;
  }
  // The same module again: no new entry, so the table is not full for it.
  HMODULE again = machine.load(machine.path("MULTI1.DLL"));
  EXPECT_EQ(again, held[0]);
  SetLastError(0);
  EXPECT_EQ(machine.load(machine.path("MULTI9.DLL")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(keld::ui::kErrorTooManyModules));
  EXPECT_EQ(GetModuleHandleW(machine.path("MULTI9.DLL").c_str()), nullptr);  // not left loaded

  // One of the two users frees: the other still reads German through the entry.
  ResFreeLanguageDLL(again);
  machine.forget(again);
  EXPECT_EQ(text(held[0], 100), "Deutsch");
  // The last free forgets the entry and unloads the file, which makes room for a ninth.
  ResFreeLanguageDLL(held[0]);
  machine.forget(held[0]);
  EXPECT_EQ(GetModuleHandleW(machine.path("MULTI1.DLL").c_str()), nullptr);
  HMODULE ninth = machine.load(machine.path("MULTI9.DLL"));
  ASSERT_NE(ninth, nullptr);
  EXPECT_EQ(text(ninth, 100), "Deutsch");
}

// Sheets, capability queries and document events load, read and free from their own threads.
TEST(Language, ConcurrentLoadsLookupsAndFrees) {
  Machine machine(0x0407);
  machine.put_fixture("MULTIOFS", "MULTIOFS");
  machine.put_fixture("MULTITAG", "MULTITAG");
  std::u16string const offsets = machine.path("MULTIOFS.DLL"), tagged = machine.path("MULTITAG.DLL");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        HMODULE m = ResLoadLanguageDLL((t % 2 ? offsets : tagged).c_str());
        if (m == nullptr || text(m, t % 2 ? 100 : 1) != "Deutsch") ++wrong;
        ResFreeLanguageDLL(m);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(GetModuleHandleW(offsets.c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleW(tagged.c_str()), nullptr);
}

TEST(Language, LookupsInNoModuleAndTinyBuffers) {
  Machine machine;
  machine.put_shipped("KELDSENU");
  HMODULE m = machine.load(machine.path("KELDS%s.DLL"));
  WCHAR buf[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(ResLoadString(nullptr, 2014, buf, 4), 0);
  EXPECT_EQ(buf[0], u'\0');
  EXPECT_EQ(ResLoadString(m, 2014, buf, 0), 0);  // no room: nothing written
  EXPECT_EQ(ResLoadString(m, 2014, buf, 4), 3);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Set");
  buf[0] = u'x';
  EXPECT_EQ(ResLoadString(m, 65000, buf, 4), 0);
  EXPECT_EQ(buf[0], u'\0');
  EXPECT_EQ(ResFindFirstRes(nullptr, 100, RT_DIALOG), 0u);
  EXPECT_EQ(ResLoadLanguageDLL(nullptr), nullptr);
  ResFreeLanguageDLL(nullptr);
  LANGID language = 1;
  WORD codePage = 1;
  EXPECT_FALSE(GetSystemLanguageID(&language, &codePage));
  EXPECT_EQ(language, 0);
  EXPECT_EQ(codePage, 0);
}

// ---- Help files ---------------------------------------------------------------------------

TEST(Language, HelpFileForTheLanguage) {
  struct Row {
    int line;
    LCID user;
    std::string pattern;
    std::vector<std::string> files;
    DWORD size;
    std::string expected;  // the file name chosen; "" when none (buffer unchanged)
  } const rows[] = {
      {__LINE__, 0x0407, "KELD%s.HLP", {"KELDENU.HLP", "KELDDEU.HLP"}, MAX_PATH, "KELDDEU.HLP"},
      {__LINE__, 0x040C, "KELD%s.HLP", {"KELDENU.HLP", "KELDDEU.HLP"}, MAX_PATH, "KELDENU.HLP"},
      {__LINE__, 0x0407, "KELD%s.HLP", {"KELDLOC.HLP"}, MAX_PATH, "KELDLOC.HLP"},  // after every language
      {__LINE__, 0x0407, "KELD%s.HLP", {"KELDLOC.HLP", "KELDENU.HLP"}, MAX_PATH, "KELDENU.HLP"},
      {__LINE__, 0x0407, "KELD%s.HLP", {}, MAX_PATH, ""},
      {__LINE__, 0x0407, "KELD.HLP", {"KELD.HLP"}, MAX_PATH, "KELD.HLP"},
      {__LINE__, 0x0407, "KELD.HLP", {}, MAX_PATH, ""},
      {__LINE__, 0x0407, "KELD%n%s.HLP", {"KELD%nDEU.HLP"}, MAX_PATH, "KELD%nDEU.HLP"},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.line);
    Machine machine(r.user);
    fs::create_directories(machine.driver());
    for (auto const& f : r.files) std::ofstream(machine.driver() / f) << "<html></html>";
    std::u16string const pattern = machine.path(r.pattern);
    std::vector<WCHAR> buf(pattern.begin(), pattern.end());
    buf.resize(r.size, u'\0');
    BOOL const found = MakeHelpFileName_for_MultiLunguage(buf.data(), r.size);
    EXPECT_EQ(found != FALSE, !r.expected.empty());
    EXPECT_EQ(u8(buf.data()), r.expected.empty() ? u8(pattern) : u8(machine.path(r.expected)));
  }
}

// A name that does not fit the caller's buffer is not cut into another file's name.
TEST(Language, HelpFileNameThatDoesNotFit) {
  Machine machine(0x0407);
  fs::create_directories(machine.driver());
  std::ofstream(machine.driver() / "KELDDEU.HLP") << "x";
  std::u16string const pattern = machine.path("KELD%s.HLP");
  std::vector<WCHAR> buf(pattern.begin(), pattern.end());
  buf.push_back(u'\0');  // exactly the pattern: "DEU" is one unit longer than "%s"
  EXPECT_FALSE(MakeHelpFileName_for_MultiLunguage(buf.data(), static_cast<DWORD>(buf.size())));
  EXPECT_EQ(std::u16string(buf.data()), pattern);

}

// The help file of the printer's driver registration, whole or not at all.
TEST(Language, HelpFileOfTheDriverRegistration) {
  Machine machine;
  std::u16string name = u"Zozarad CP-3300D", help = u"KELDENU.HLP", um = u"KELD_UM.DLL";
  auto install = [&](std::u16string const& printer, LPWSTR helpFile) {
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = name.data();
    driver.pDriverPath = um.data();
    driver.pHelpFile = helpFile;
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
    std::u16string printerName = printer;
    PRINTER_INFO_2W info{};
    info.pPrinterName = printerName.data();
    info.pDriverName = name.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
  };
  install(u"Office", help.data());
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
  std::u16string const expected = machine.path("KELDENU.HLP");
  std::vector<WCHAR> buf(MAX_PATH, u'x');
  EXPECT_TRUE(GetHelpFileName(printer, buf.data(), MAX_PATH));
  EXPECT_EQ(std::u16string(buf.data()), expected);
  buf.assign(expected.size(), u'x');  // one unit short of the terminator
  EXPECT_FALSE(GetHelpFileName(printer, buf.data(), static_cast<DWORD>(buf.size())));
  EXPECT_EQ(buf[0], u'\0');
  ClosePrinter(printer);

  install(u"Hall", nullptr);  // the driver registered again, without a help file
  ASSERT_TRUE(OpenPrinterW(u"Hall", &printer, nullptr));
  buf.assign(MAX_PATH, u'x');
  EXPECT_FALSE(GetHelpFileName(printer, buf.data(), MAX_PATH));
  EXPECT_EQ(buf[0], u'\0');
  ClosePrinter(printer);

  WCHAR name8[8] = {u'x'};
  EXPECT_FALSE(GetHelpFileName(nullptr, name8, 8));  // no printer: an empty name
  EXPECT_EQ(name8[0], u'\0');
}

}  // namespace
