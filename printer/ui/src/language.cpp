// Language resource modules: candidate languages, loading, the table of multi-language
// modules and the lookups in them. See keld/ui/language.h for the picture.
//
// Module names and registry texts are data, never format strings: a pattern's first "%s" is
// replaced as text, and any other '%' stays as it is.
#include "keld/ui/language.h"

#include "language_settings.h"

#include <win32/error.h>
#include <win32/files.h>
#include <win32/handles.h>
#include <win32/locale.h>
#include <win32/module.h>
#include <win32/resource.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace keld::ui {
namespace {

// One loaded multi-language module. With `byTag` the candidates are language identifiers
// (lookups switch the thread locale); without it they are resource number offsets.
struct MultiModule {
  HMODULE module = nullptr;
  int loads = 0;
  bool byTag = false;
  std::vector<int> candidates;
};

struct ModuleTable {
  std::mutex mutex;
  std::vector<MultiModule> entries;
};

ModuleTable& table() {
  static ModuleTable t;
  return t;
}

// A copy of the table entry of `module`, so that lookups run without the lock.
std::optional<MultiModule> entry_of(HMODULE module) {
  std::lock_guard lock(table().mutex);
  for (auto const& e : table().entries)
    if (e.module == module) return e;
  return std::nullopt;
}

std::u16string_view view(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The three-letter abbreviation the layer knows for a language, empty when it knows none.
std::u16string abbreviation(LANGID language) {
  WCHAR buf[16] = {};
  int const n = GetLocaleInfoW(language, LOCALE_SABBREVLANGNAME, buf, 16);
  return n > 1 ? std::u16string(buf, static_cast<std::size_t>(n - 1)) : std::u16string();
}

// The first "%s" of the pattern replaced by `text`; a pattern without one is returned as is.
std::u16string fill_pattern(std::u16string_view pattern, std::u16string_view text) {
  std::u16string out(pattern);
  if (auto const at = out.find(u"%s"); at != std::u16string::npos) out.replace(at, 2, text);
  return out;
}

HMODULE load_module(std::u16string const& path) {
  if (path.size() >= MAX_PATH) return nullptr;  // no file of the system has a longer name
  return LoadLibraryW(path.c_str());
}

// The languages a resource exists in, in directory order.
std::vector<WORD> languages_of(HMODULE module, LPCWSTR type, LPCWSTR name) {
  std::vector<WORD> out;
  EnumResourceLanguagesW(
      module, type, name,
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&out));
  return out;
}

// The first numbered resource type other than version information, or 0.
WORD first_numbered_type(HMODULE module) {
  WORD found = 0;
  EnumResourceTypesW(
      module,
      [](HMODULE, LPWSTR type, LONG_PTR param) -> BOOL {
        if (!IS_INTRESOURCE(type) || type == RT_VERSION) return TRUE;
        *reinterpret_cast<WORD*>(param) = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type));
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

// The first resource name of a numbered type (valid while the module stays loaded); nullptr
// when the type has none.
LPCWSTR first_name(HMODULE module, WORD type) {
  LPCWSTR found = nullptr;
  EnumResourceNamesW(
      module, MAKEINTRESOURCEW(type),
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        *reinterpret_cast<LPCWSTR*>(param) = name;
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

// Whether a module holds several languages: its probe resource (see first_numbered_type)
// exists in more than one.
bool selects_by_tag(HMODULE module) {
  WORD const type = first_numbered_type(module);
  if (type == 0) return false;
  LPCWSTR const name = first_name(module, type);
  return name != nullptr && languages_of(module, MAKEINTRESOURCEW(type), name).size() > 1;
}

// Runs `lookup` once with the thread locale switched to `language`, then switches back; a
// thread that followed the user locale follows it again (rather than keeping the locale the
// user had at the time of the lookup).
template <typename Lookup>
auto in_language(LANGID language, Lookup lookup) {
  LCID const saved = GetThreadLocale();
  bool const followsUser = saved == GetUserDefaultLCID();
  SetThreadLocale(language);
  auto const result = lookup();
  SetThreadLocale(followsUser ? LOCALE_USER_DEFAULT : saved);
  return result;
}

// Resource number `id` shifted by a language offset; 0 when it leaves the number range.
UINT shifted(UINT id, int offset) {
  long long const n = static_cast<long long>(id) + offset;
  return n > 0 && n <= 0xFFFF ? static_cast<UINT>(n) : 0;
}

// The candidate language in which a resource of a tagged module exists; nullopt when none.
std::optional<LANGID> tagged_language(MultiModule const& e, LPCWSTR type, LPCWSTR name) {
  std::vector<WORD> const present = languages_of(e.module, type, name);
  for (int candidate : e.candidates)
    if (std::find(present.begin(), present.end(), static_cast<WORD>(candidate)) != present.end())
      return static_cast<LANGID>(candidate);
  return std::nullopt;
}

// The resource number under which a resource of the module exists for the best candidate
// language, with that language (0 for a module that is not in the table). 0 when none has it.
struct Found {
  UINT id = 0;
  LANGID language = 0;
};
Found find_resource(HMODULE module, UINT id, LPCWSTR type) {
  if (module == nullptr || id == 0 || id > 0xFFFF) return {};
  auto const e = entry_of(module);
  if (!e) return FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), type) ? Found{id, 0} : Found{};
  if (e->byTag) {
    auto const language = tagged_language(*e, type, MAKEINTRESOURCEW(static_cast<WORD>(id)));
    return language ? Found{id, *language} : Found{};
  }
  for (int offset : e->candidates) {
    UINT const n = shifted(id, offset);
    if (n != 0 && FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(n)), type)) return {n, 0};
  }
  return {};
}

}  // namespace

int BuiltinLanguageOffset(LANGID language) {
  static constexpr std::pair<LANGID, int> kOffsets[] = {
      {1033, 0},      {1041, 1000},   {1030, 2000},   {1043, 3000},   {2057, 4000},
      {1035, 5000},   {1036, 6000},   {1031, 7000},   {1032, 8000},   {1037, 9000},
      {1040, 10000},  {1044, 11000},  {2070, 12000},  {1034, 13000},  {1053, 14000},
      {1055, 15000},  {1026, 16000},  {1029, 17000},  {1038, 18000},  {1045, 19000},
      {1049, 20000},  {1058, 21000},  {2052, 22000},  {1028, 23000},  {1042, 24000},
  };
  for (LANGID const wanted : {language, PrimaryLanguage(language)})
    for (auto const& [id, offset] : kOffsets)
      if (id == wanted) return offset;
  return 0;
}

}  // namespace keld::ui

using namespace keld::ui;

std::vector<LANGID> GetLunguageID() {
  LanguageSettings const settings = ReadLanguageSettings();
  std::vector<LANGID> out;
  auto add = [&](std::optional<DWORD> language) {
    if (!language || *language == 0 || *language > 0xFFFF) return;
    auto const id = static_cast<LANGID>(*language);
    if (abbreviation(id).empty() || std::find(out.begin(), out.end(), id) != out.end()) return;
    out.push_back(id);
  };
  auto add_with_primary = [&](std::optional<DWORD> language) {
    add(language);
    if (language && *language <= 0xFFFF) add(PrimaryLanguage(static_cast<LANGID>(*language)));
  };
  add_with_primary(settings.languageId);
  add_with_primary(LANGIDFROMLCID(GetUserDefaultLCID()));
  add(settings.defaultLanguageId);
  add(kLangEnglishUS);  // always the last resort, unless an earlier choice already named it
  return out;
}

HMODULE LoadSingleLunguageDLL(LPCWSTR pattern, const std::vector<LANGID>& candidates) {
  // The "LOC" module follows each candidate's own; once it failed to load it is not tried again.
  bool locFailed = false;
  for (LANGID language : candidates) {
    std::u16string const name = abbreviation(language);
    if (name.empty()) continue;
    if (HMODULE m = load_module(fill_pattern(view(pattern), name))) return m;
    if (locFailed) continue;
    if (HMODULE m = load_module(fill_pattern(view(pattern), u"LOC"))) return m;
    locFailed = true;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadMultiLunguageDLL(LPCWSTR path, const std::vector<LANGID>& candidates) {
  HMODULE const module = load_module(std::u16string(view(path)));
  if (module == nullptr) return nullptr;
  // The entry is worked out before the lock is taken: the table lock is never held around the
  // module loader or the registry, which have locks of their own.
  MultiModule entry{module, 1, selects_by_tag(module), {}};
  for (LANGID language : candidates)
    entry.candidates.push_back(entry.byTag ? language : LanguageOffset(view(path), language));
  bool refused = false;
  {
    std::lock_guard lock(table().mutex);
    auto& entries = table().entries;
    auto const it = std::find_if(entries.begin(), entries.end(), [&](auto const& e) { return e.module == module; });
    if (it != entries.end()) ++it->loads;  // the loader counted this load too; one free releases it
    else if (static_cast<int>(entries.size()) >= kMaxMultiLanguageModules) refused = true;
    else entries.push_back(std::move(entry));
  }
  if (refused) {
    FreeLibrary(module);
    SetLastError(kErrorTooManyModules);
    return nullptr;
  }
  return module;
}

HMODULE ResLoadLanguageDLL(LPCWSTR pathPattern) {
  if (pathPattern == nullptr || *pathPattern == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string const path = ModuleNameOverride(view(pathPattern)).value_or(std::u16string(view(pathPattern)));
  std::vector<LANGID> const candidates = GetLunguageID();
  if (path.find(u'%') != std::u16string::npos) return LoadSingleLunguageDLL(path.c_str(), candidates);
  return LoadMultiLunguageDLL(path.c_str(), candidates);
}

void ResFreeLanguageDLL(HMODULE module) {
  if (module == nullptr) return;
  {
    std::lock_guard lock(table().mutex);
    auto& entries = table().entries;
    auto const it = std::find_if(entries.begin(), entries.end(), [&](auto const& e) { return e.module == module; });
    if (it != entries.end() && --it->loads == 0) entries.erase(it);
  }
  FreeLibrary(module);
}

int ResLoadString(HMODULE module, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  if (module == nullptr) return 0;
  auto const e = entry_of(module);
  if (!e) return std::max(LoadStringW(module, id, buffer, size), 0);
  if (e->byTag) {
    // Strings live in blocks of 16; the language of the block decides, the string's own
    // length (0: absent in that language) decides whether to go on to the next candidate.
    if (id > 0xFFFF) return 0;
    LPCWSTR const block = MAKEINTRESOURCEW(static_cast<WORD>(id / 16 + 1));
    std::vector<WORD> const present = languages_of(module, RT_STRING, block);
    for (int candidate : e->candidates) {
      if (std::find(present.begin(), present.end(), static_cast<WORD>(candidate)) == present.end()) continue;
      int const n = in_language(static_cast<LANGID>(candidate), [&] { return LoadStringW(module, id, buffer, size); });
      if (n > 0) return n;
    }
  } else {
    for (int offset : e->candidates) {
      UINT const n = shifted(id, offset);
      if (n == 0) continue;
      if (int const copied = LoadStringW(module, n, buffer, size); copied > 0) return copied;
    }
  }
  buffer[0] = 0;
  return 0;
}

UINT ResFindFirstRes(HMODULE module, UINT id, LPCWSTR type) { return find_resource(module, id, type).id; }

INT_PTR ResLanguageDialogBoxParam(HINSTANCE, HMODULE module, UINT dialogId, HWND, DLGPROC, LPARAM) {
  Found const found = find_resource(module, dialogId, RT_DIALOG);
  if (found.id == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The template exists; this system has no windows to show it in.
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

BOOL MakeHelpFileName_for_MultiLunguage(LPWSTR path, DWORD size) {
  if (path == nullptr || size == 0) return FALSE;
  std::u16string const pattern(path, std::find(path, path + size, u'\0'));
  auto readable = [](std::u16string const& name) {
    if (name.empty() || name.size() >= MAX_PATH) return false;
    HANDLE const file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  };
  auto take = [&](std::u16string const& name) {
    if (!readable(name) || name.size() >= size) return false;
    win32::copy_truncated(name, path, size);
    return true;
  };
  if (pattern.find(u'%') == std::u16string::npos) return take(pattern) ? TRUE : FALSE;
  for (LANGID language : GetLunguageID()) {
    std::u16string const name = abbreviation(language);
    if (!name.empty() && take(fill_pattern(pattern, name))) return TRUE;
  }
  return take(fill_pattern(pattern, u"LOC")) ? TRUE : FALSE;
}

BOOL GetHelpFileName(HANDLE printer, LPWSTR name, DWORD size) {
  if (name == nullptr || size == 0) return FALSE;
  name[0] = 0;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return FALSE;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return FALSE;
  auto const* info = reinterpret_cast<DRIVER_INFO_3W const*>(buffer.data());
  std::u16string_view const help = view(info->pHelpFile);
  if (help.empty() || help.size() >= size) return FALSE;  // a cut name would name another file
  win32::copy_truncated(help, name, size);
  return TRUE;
}

BOOL GetSystemLanguageID(LANGID* language, WORD* codePage) {
  if (language) *language = 0;
  if (codePage) *codePage = 0;
  return FALSE;
}
