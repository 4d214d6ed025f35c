// Values kept per user rather than beside the program: what the original kept in the current
// user's registry key (the recording database's file name and times, for one). They live in
// one profile file,
//     $XDG_CONFIG_HOME/quirlo/user-settings.ini   ($HOME/.config when that is not set),
// with the registry key path as the section ("Software\VB and VBA Program Settings\...") and
// the value name as the key. Reading and writing follow profile_file.h; a value may hold up
// to kUserValueChars characters (a long file path fits).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quirlo {

inline constexpr std::size_t kUserValueChars = 4095;

// The file above; empty when neither an absolute XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path UserSettingsPath();

class UserSettings {
 public:
  UserSettings() : UserSettings(UserSettingsPath()) {}
  explicit UserSettings(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& File() const { return file_; }

  // The stored text, or `fallback` when the file, section or key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback = {}) const;
  // The stored whole number, or `fallback` when it is missing or not a number in int range.
  int ReadInt(std::string_view section, std::string_view key, int fallback) const;

  // Store a value, making the file and its folder (private to the user) when missing.
  // False when there is no file to write, a name or the value is not storable (line
  // breaks, see profile_file.h) or the file cannot be written; the file is then unchanged.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, int value);

 private:
  std::filesystem::path file_;
};

}  // namespace quirlo
