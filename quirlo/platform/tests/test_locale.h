// Locales made by a test, so that number rules can be tried under a comma locale on a
// machine that has none installed: localedef compiles a locale that defines only its
// numbers (LC_NUMERIC) over a small character map of our own (ASCII and one two-byte
// character), into a folder that LOCPATH then names. Only the C library's localedef is
// needed, no locale sources.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quirlo::testing {

// Makes locale `name` in `folder` whose decimal point is `point`, given as a character map
// symbol: "<U002C>" for ',', "<U066B>" for a two-byte separator. False when localedef is
// missing or fails.
inline bool MakeNumericLocale(const std::filesystem::path& folder, const std::string& name,
                              const std::string& point) {
  const auto charmap = folder / "test-charmap";
  if (!std::filesystem::exists(charmap)) {
    std::ofstream map(charmap);
    map << "<code_set_name> QUIRLO-TEST\n<escape_char> /\n<mb_cur_min> 1\n<mb_cur_max> 2\n"
           "CHARMAP\n";
    char line[32];
    for (int i = 0; i < 128; ++i) {
      std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", i, i);
      map << line;
    }
    map << "<U066B> /xd9/xab\nEND CHARMAP\n";
  }
  const auto source = folder / (name + ".src");
  std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"" << point
                        << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
  // Warnings for the categories left out make localedef answer non-zero; the locale is
  // written all the same, which is what counts.
  const std::string command = "localedef -c --no-warnings=ascii -i '" + source.string() +
                              "' -f '" + charmap.string() + "' '" + (folder / name).string() +
                              "' >/dev/null 2>&1";
  [[maybe_unused]] const int rc = std::system(command.c_str());
  return std::filesystem::exists(folder / name / "LC_NUMERIC");
}

}  // namespace quirlo::testing
