// The language settings of HKEY_LOCAL_MACHINE\SOFTWARE\Zozarad\VOTRAN\0.0, read only.
//
// Every value is checked for its type and size; one that does not match is treated as absent,
// so a damaged registry falls back to the defaults instead of feeding garbage to the loader.
#pragma once

#include "win32/base.h"

#include <optional>
#include <string>
#include <string_view>

namespace keld::ui {

struct LanguageSettings {
  std::optional<DWORD> languageId;         // "LanguageID": the preferred language
  std::optional<DWORD> defaultLanguageId;  // "DefaultLanguageID": the fallback before U.S. English
};
LanguageSettings ReadLanguageSettings();

// The replacement of a module path pattern: a REG_SZ value named by the pattern itself, of at
// most 128 bytes and more than one character. A name without a folder lies in the pattern's
// folder. nullopt when there is none, it is damaged, or the result is too long for a path.
std::optional<std::u16string> ModuleNameOverride(std::u16string_view pathPattern);

// Resource number offset of a language in the multi-language module `modulePath`: the
// module's subkey (value named by the language in decimal, then by its primary language),
// then the built-in table.
int LanguageOffset(std::u16string_view modulePath, LANGID language);

}  // namespace keld::ui
