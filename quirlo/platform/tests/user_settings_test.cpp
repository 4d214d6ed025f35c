/*
 * Tests the user settings store: where its file is placed from XDG_CONFIG_HOME and HOME, how
 * string and int values round-trip under a section named by a backslashed key, and which inputs
 * change nothing. The path test changes both variables for the whole process and puts them back at
 * its end.
 */
#include "quirlo/platform/user_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "temp_dir.h"

namespace quirlo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDbKey = "Software\\VB and VBA Program Settings\\Brinmoor\\DBase";

// An absent value unsets the variable, while an empty string sets it to empty, which the path
// cases treat as a case of its own.
void SetOrClear(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

TEST(qplat_UserSettings, FileIsFoundFromTheConfigFolderOrHome) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied at once, because later setenv calls may overwrite the text that getenv pointed to.
  const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;

  struct Case {
    std::optional<std::string> xdg, home;
    fs::path expected;
  };
  // An empty or relative XDG_CONFIG_HOME is passed over in favour of HOME/.config; with neither
  // variable set the expected path is empty.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/quirlo/user-settings.ini"},
      {std::nullopt, "/home/u", "/home/u/.config/quirlo/user-settings.ini"},
      {"", "/home/u", "/home/u/.config/quirlo/user-settings.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/quirlo/user-settings.ini"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SetOrClear("XDG_CONFIG_HOME", c.xdg);
    SetOrClear("HOME", c.home);
    EXPECT_EQ(UserSettingsPath(), c.expected) << c.xdg.value_or("(unset)");
  }
  // The loop uses EXPECT, not ASSERT, so a failing case still reaches this restore.
  SetOrClear("XDG_CONFIG_HOME", savedXdg);
  SetOrClear("HOME", savedHome);
}

TEST(qplat_UserSettings, ValuesRoundTripUnderARegistryKeySection) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "config" / "quirlo" / "user-settings.ini";
  UserSettings settings(file);
  EXPECT_EQ(settings.ReadString(kDbKey, "TheFileName", "none"), "none");  // no file yet

  const std::string longPath = "/data/" + std::string(600, 'd') + "/run 1.db";
  ASSERT_TRUE(settings.WriteString(kDbKey, "TheFileName", longPath));
  ASSERT_TRUE(settings.WriteString(kDbKey, "StartedAt", "13-Dec-2026 05:40:00"));
  ASSERT_TRUE(settings.WriteInt(kDbKey, "NumberOfParameters", 24));
  ASSERT_TRUE(settings.WriteInt("Software\\Other", "NumberOfParameters", -7));

  // Writing created the missing folders; stat checks the permission bits of the innermost one.
  struct stat st {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // our folder is the user's alone

  // A second instance over the same file sees the first one's writes; "startedat" shows that key
  // lookup ignores case.
  const UserSettings reread(file);
  EXPECT_EQ(reread.ReadString(kDbKey, "TheFileName"), longPath);
  EXPECT_EQ(reread.ReadString(kDbKey, "startedat"), "13-Dec-2026 05:40:00");
  EXPECT_EQ(reread.ReadInt(kDbKey, "NumberOfParameters", 0), 24);
  EXPECT_EQ(reread.ReadInt("Software\\Other", "NumberOfParameters", 0), -7);

  // A value replaced in place keeps the others.
  ASSERT_TRUE(settings.WriteString(kDbKey, "StartedAt", "14-Dec-2026 00:00:00"));
  // reread was built before this write, yet it sees the new value.
  EXPECT_EQ(reread.ReadString(kDbKey, "StartedAt"), "14-Dec-2026 00:00:00");
  EXPECT_EQ(reread.ReadString(kDbKey, "TheFileName"), longPath);
}

TEST(qplat_UserSettings, BadNumbersAndUnstorableValuesChangeNothing) {
  testing::TempDir dir;
  UserSettings settings(dir.path() / "quirlo" / "user-settings.ini");
  // Every value here, from empty through trailing junk, inner spaces, a number past int range and
  // a fraction, must fall back to 42.
  for (const char* text : {"", "abc", "12x", " 1 2", "99999999999", "1.5"})
    ASSERT_TRUE(settings.WriteString("S", std::string("k") + text, text));
  for (const char* text : {"", "abc", "12x", " 1 2", "99999999999", "1.5"})
    EXPECT_EQ(settings.ReadInt("S", std::string("k") + text, 42), 42) << '"' << text << '"';
  EXPECT_EQ(settings.ReadInt("S", "missing", 42), 42);

  // Refused writes, an embedded newline or one character past kUserValueChars, must leave the
  // file's bytes as they were.
  const std::string before = testing::ReadFileBytes(settings.File());
  EXPECT_FALSE(settings.WriteString("S", "k", "two\nlines"));
  EXPECT_FALSE(settings.WriteString("S", "k", std::string(kUserValueChars + 1, 'x')));
  EXPECT_EQ(testing::ReadFileBytes(settings.File()), before);

  // With an empty path, writes fail and reads give the default.
  UserSettings nowhere{fs::path()};
  EXPECT_FALSE(nowhere.WriteInt("S", "k", 1));
  EXPECT_EQ(nowhere.ReadInt("S", "k", 5), 5);
}

}  // namespace
}  // namespace quirlo
