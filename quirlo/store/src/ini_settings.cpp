/*
 * TiniSettings fixes its file path once, as either a name under the program folder or an explicit
 * path, and passes every string read and write to the profile-file functions. Integers are stored
 * as the decimal text of the value. Reading an integer reuses the string read and parses the
 * leading number.
 */
#include "quirlo/store/ini_settings.h"

#include <cstdlib>

#include "quirlo/platform/profile_file.h"
#include "quirlo/platform/program_folder.h"

namespace quirlo {

// An empty name falls back to kDefaultFileName, so the path always names a file rather than the
// program folder itself.
TiniSettings::TiniSettings(const std::string& fileName)
    : path_(ProgramFolder() / (fileName.empty() ? kDefaultFileName : fileName)) {}

TiniSettings TiniSettings::AtPath(const std::filesystem::path& file) {
  return TiniSettings(AtPathTag{}, file);
}

std::string TiniSettings::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
  return profile::ReadString(path_, section, key, fallback);
}

int TiniSettings::ReadInteger(const std::string& section, const std::string& key,
                              int fallback) const {
  // The empty fallback makes a missing key and an empty value look the same; both then yield
  // `fallback` below.
  const std::string text = ReadString(section, key, "");
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol consumed nothing, which covers both an empty text and text that starts with no number:
  // "T" gives the fallback, while "-12abc" gives -12.
  if (end == text.c_str()) return fallback;
  return static_cast<int>(v);
}

bool TiniSettings::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
  return profile::WriteString(path_, section, key, value);
}

bool TiniSettings::WriteInteger(const std::string& section, const std::string& key,
                                int value) {
  return WriteString(section, key, std::to_string(value));
}

}  // namespace quirlo
