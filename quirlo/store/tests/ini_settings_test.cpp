/*
 * Tests the small text-settings file through TiniSettings at explicit paths in a temporary folder.
 * They cover fallbacks for missing files and keys, section and key lookup that ignores letter
 * case, and edits that keep every other line, comment and line ending. They also cover the
 * 255-character read limit, stripping of quotes, values with blank ends that survive a write and a
 * read, and writes that are refused.
 */
#include "quirlo/store/ini_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../platform/tests/temp_dir.h"

namespace quirlo {
namespace {

namespace fs = std::filesystem;

using testing::ReadFileBytes;
using testing::TempDir;

TEST(qstore_TiniSettings, RoundTripAndMissingKeyDefault) {
  TempDir dir;
  auto ini = TiniSettings::AtPath(dir.path() / "settings.ini");
  // No file exists yet, so the read returns the fallback rather than failing.
  EXPECT_EQ(ini.ReadString("MAIN", "Delimiter", ","), ",");  // no file yet
  ASSERT_TRUE(ini.WriteString("MAIN", "Delimiter", "T"));
  // The section and key are written in a different letter case from the write, and the value is
  // still found.
  EXPECT_EQ(ini.ReadString("main", "DELIMITER", ","), "T");
  EXPECT_EQ(ini.ReadString("MAIN", "Other", "x"), "x");
  // The stored value "T" has no leading number, so the fallback 7 comes back.
  EXPECT_EQ(ini.ReadInteger("MAIN", "Delimiter", 7), 7);  // no number in "T"
  ASSERT_TRUE(ini.WriteInteger("PORTS", "Count", -12));
  EXPECT_EQ(ini.ReadInteger("PORTS", "Count", 0), -12);
}

TEST(qstore_TiniSettings, WriteKeepsOtherSectionsKeysAndComments) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  // The file starts with a comment line, a key with spaces around '=', a blank line and a second
  // section, all of which must survive the writes.
  std::ofstream(file) << "; kept comment\n[MAIN]\nDelimiter=;\nExtra = 1\n\n[PORTS]\nCOM3=/dev/ttyUSB0\n";
  auto ini = TiniSettings::AtPath(file);
  ASSERT_TRUE(ini.WriteString("MAIN", "Delimiter", ","));
  ASSERT_TRUE(ini.WriteString("MAIN", "New", "v"));
  ASSERT_TRUE(ini.WriteString("OTHER", "K", "w"));
  // The changed key is edited in place, the new key goes at the end of its section before the
  // blank line, and the unknown section is added at the end of the file.
  EXPECT_EQ(ReadFileBytes(file),
            "; kept comment\n[MAIN]\nDelimiter=,\nExtra = 1\nNew=v\n\n[PORTS]\nCOM3=/dev/ttyUSB0\n"
            "[OTHER]\nK=w\n");
}

TEST(qstore_TiniSettings, KeepsCrLfLineEnds) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  std::ofstream(file, std::ios::binary) << "[MAIN]\r\nDelimiter=;\r\n";
  auto ini = TiniSettings::AtPath(file);
  EXPECT_EQ(ini.ReadString("MAIN", "Delimiter", ","), ";");
  ASSERT_TRUE(ini.WriteString("MAIN", "Delimiter", "|"));
  ASSERT_TRUE(ini.WriteString("PORTS", "COM3", "/dev/ttyUSB0"));
  // The file's existing CRLF line ends are also used for the lines added to it.
  EXPECT_EQ(ReadFileBytes(file), "[MAIN]\r\nDelimiter=|\r\n[PORTS]\r\nCOM3=/dev/ttyUSB0\r\n");
}

TEST(qstore_TiniSettings, ReadsThroughA256CharacterBufferAndStripsQuotes) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  std::ofstream(file) << "[A]\nlong=" << std::string(300, 'x') << "\nq = \" padded \" \n";
  auto ini = TiniSettings::AtPath(file);
  // The 300-character value comes back cut to 255 characters.
  EXPECT_EQ(ini.ReadString("A", "long", "").size(), 255u);
  // The surrounding quotes are removed, while the spaces inside them are kept.
  EXPECT_EQ(ini.ReadString("A", "q", ""), " padded ");
}

TEST(qstore_TiniSettings, ValuesWithBlankEndsOrQuotesReadBackUnchanged) {
  TempDir dir;
  auto ini = TiniSettings::AtPath(dir.path() / "settings.ini");
  // Blank, tab, padded, quoted, lone-quote, spaced and empty values must each read back exactly as
  // they were written.
  for (const std::string v : {" ", "\t", "  padded ", "\"q\"", "'", "a b", ""}) {
    ASSERT_TRUE(ini.WriteString("MAIN", "Delimiter", v));
    EXPECT_EQ(ini.ReadString("MAIN", "Delimiter", "fallback"), v) << "[" << v << "]";
  }
}

TEST(qstore_TiniSettings, RefusesLineBreaksAndLeavesTheFileAlone) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.ini";
  auto ini = TiniSettings::AtPath(file);
  ASSERT_TRUE(ini.WriteString("MAIN", "Delimiter", ","));
  EXPECT_FALSE(ini.WriteString("MAIN", "Delimiter", "a\nb"));
  // A key containing '=' is refused as well, and neither refused write changes the file.
  EXPECT_FALSE(ini.WriteString("MAIN", "bad=key", "x"));
  EXPECT_EQ(ReadFileBytes(file), "[MAIN]\nDelimiter=,\n");
}

}  // namespace
}  // namespace quirlo
