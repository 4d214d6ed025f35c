/*
 * Reads the driver's language settings from HKEY_LOCAL_MACHINE through a read-only Key wrapper. If
 * the key cannot be opened, every query on it returns nullopt. Each query checks the stored type
 * and size, so ReadLanguageSettings, ModuleNameOverride and LanguageOffset treat a mistyped value
 * as absent. LanguageOffset looks in a per-module subkey before it falls back to the built-in
 * table.
 */
#include "language_settings.h"

#include "keld/ui/language.h"

#include <win32/error.h>
#include <win32/registry.h>
#include <win32/text.h>

#include <string>

namespace keld::ui {
namespace {

// An open key of the settings (or of a subkey); closed with the object.
class Key {
 public:
  explicit Key(std::u16string const& path) {
    // On failure the handle is reset to null, which the destructor and both queries test, so a
    // missing key behaves like an empty one.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(Key const&) = delete;
  Key& operator=(Key const&) = delete;

  // A REG_DWORD of exactly four bytes.
  std::optional<DWORD> dword(std::u16string const& name) const {
    DWORD type = 0, value = 0, size = sizeof value;
    if (!key_ || RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
      return std::nullopt;
    return value;
  }

  // A REG_SZ of at most `maxBytes` bytes, up to its first NUL.
  std::optional<std::u16string> text(std::u16string const& name, DWORD maxBytes) const {
    std::u16string buf(maxBytes / sizeof(WCHAR), u'\0');
    DWORD type = 0, size = maxBytes;
    if (!key_ || RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ || size % sizeof(WCHAR) != 0)
      return std::nullopt;
    // The size comes back in bytes, and an odd count has already been rejected. Example: "ab"
    // stored with its NUL reports 6 bytes, giving three characters, which the next line trims to
    // two at the first NUL.
    buf.resize(size / sizeof(WCHAR));
    buf.resize(std::u16string_view(buf.c_str()).size());
    return buf;
  }

 private:
  HKEY key_ = nullptr;
};

constexpr DWORD kOverrideMaxBytes = 128;

std::u16string decimal(unsigned n) { return win32::to_utf16(std::to_string(n)); }

}  // namespace

LanguageSettings ReadLanguageSettings() {
  Key const key(kLanguageKey);
  return {key.dword(u"LanguageID"), key.dword(u"DefaultLanguageID")};
}

std::optional<std::u16string> ModuleNameOverride(std::u16string_view pathPattern) {
  auto const value = Key(kLanguageKey).text(std::u16string(pathPattern), kOverrideMaxBytes);
  // An empty or one-character value counts as no override.
  if (!value || value->size() <= 1) return std::nullopt;
  std::u16string path = *value;
  // Example: the pattern C:\d\m*.dll with the value alt.dll gives C:\d\alt.dll. A value that holds
  // any slash is used as it stands.
  if (path.find_first_of(u"\\/") == std::u16string::npos) {
    auto const folder_end = pathPattern.find_last_of(u"\\/");
    if (folder_end != std::u16string_view::npos) path.insert(0, pathPattern.substr(0, folder_end + 1));
  }
  if (path.size() >= MAX_PATH) return std::nullopt;
  return path;
}

int LanguageOffset(std::u16string_view modulePath, LANGID language) {
  Key const key(std::u16string(kLanguageKey) + u"\\" + std::u16string(modulePath));
  // Values are named by the id in decimal, so 1033 is looked up as "1033". The full LANGID is
  // tried before PrimaryLanguage(language).
  for (LANGID id : {language, PrimaryLanguage(language)})
    if (auto const offset = key.dword(decimal(id))) return static_cast<int>(*offset);
  return BuiltinLanguageOffset(language);
}

}  // namespace keld::ui
