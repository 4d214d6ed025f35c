/*
 * Stores small per-user settings in an INI file under the XDG config folder, using the profile
 * helpers. UserSettingsPath picks the file; a UserSettings whose file_ is empty returns the
 * fallback for every read and refuses every write. Writes are limited to kUserValueChars
 * characters, and integers are stored as their decimal text.
 */
#include "quirlo/platform/user_settings.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>

#include "quirlo/platform/profile_file.h"

namespace fs = std::filesystem;

namespace quirlo {

fs::path UserSettingsPath() {
  // A relative XDG_CONFIG_HOME is not valid and is ignored, as the base-directory rules say.
  fs::path base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && fs::path(x).is_absolute()) {
    base = x;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    return {};
  }
  return base / "quirlo" / "user-settings.ini";
}

std::string UserSettings::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  if (file_.empty()) return std::string(fallback);
  return profile::ReadString(file_, section, key, fallback, kUserValueChars + 1);
}

int UserSettings::ReadInt(std::string_view section, std::string_view key, int fallback) const {
  const std::string text = ReadString(section, key);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse, so "12x", an empty value, or a number outside int all give the
  // fallback; "42" gives 42.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

bool UserSettings::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  if (file_.empty() || value.size() > kUserValueChars) return false;
  // The base folder ($HOME/.config) is made as usual, our own folder for this user alone.
  std::error_code ec;
  const fs::path folder = file_.parent_path();
  // Only the folders above ours are made with default modes. The quirlo folder itself is made
  // 0700; an existing one keeps its mode, because mkdir fails on it without changing anything.
  fs::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
  return profile::WriteString(file_, section, key, value);
}

bool UserSettings::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

}  // namespace quirlo
