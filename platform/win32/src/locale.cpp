/*
 * Answers Windows locale queries from the fixed kLocales table rather than from the host system.
 * The default locale is the value given to set_user_locale when it is nonzero. Otherwise it is
 * read on each call from W32_LOCALE, then from the first set of LC_ALL, LC_MESSAGES and LANG, with
 * 0x0409 (the en_US row) as the fallback. resolve turns the LOCALE_*_DEFAULT pseudo-IDs into that
 * default and finds a row by language ID. GetLocaleInfoW then formats one field of the row, either
 * as text or, with LOCALE_RETURN_NUMBER, as a raw DWORD.
 */
#include "win32/locale.h"

#include "win32/error.h"
#include "win32/text.h"

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// One locale's fixed answers. The posix name serves both lookups from the environment and the ISO
// fields: GetLocaleInfoW takes its first two characters as the language and the two after the
// underscore as the country.
struct LocaleRow {
  LANGID id;
  char const* posix;     // "ll_CC"
  char16_t const* abbrev;
  char16_t const* english;
  // Returned by LOCALE_IDEFAULTANSICODEPAGE and LOCALE_IDEFAULTCODEPAGE respectively, as decimal
  // text or as a number.
  UINT ansi, oem;
  // Gives LOCALE_IMEASURE 1 when set and 0 otherwise; letter drives LOCALE_IPAPERSIZE and
  // user_uses_letter.
  bool us_measure;
  bool letter;
};

// One row per locale; the first row of a language is its main country.
constexpr LocaleRow kLocales[] = {
    {0x0409, "en_US", u"ENU", u"English", 1252, 437, true, true},
    {0x0809, "en_GB", u"ENG", u"English", 1252, 850, false, false},
    {0x1009, "en_CA", u"ENC", u"English", 1252, 850, false, true},
    {0x0C09, "en_AU", u"ENA", u"English", 1252, 850, false, false},
    {0x1409, "en_NZ", u"ENZ", u"English", 1252, 850, false, false},
    {0x1809, "en_IE", u"ENI", u"English", 1252, 850, false, false},
    {0x3409, "en_PH", u"ENP", u"English", 1252, 437, false, true},
    {0x0411, "ja_JP", u"JPN", u"Japanese", 932, 932, false, false},
    {0x0406, "da_DK", u"DAN", u"Danish", 1252, 850, false, false},
    {0x0413, "nl_NL", u"NLD", u"Dutch", 1252, 850, false, false},
    {0x0813, "nl_BE", u"NLB", u"Dutch", 1252, 850, false, false},
    {0x040B, "fi_FI", u"FIN", u"Finnish", 1252, 850, false, false},
    {0x040C, "fr_FR", u"FRA", u"French", 1252, 850, false, false},
    {0x080C, "fr_BE", u"FRB", u"French", 1252, 850, false, false},
    {0x0C0C, "fr_CA", u"FRC", u"French", 1252, 850, false, true},
    {0x100C, "fr_CH", u"FRS", u"French", 1252, 850, false, false},
    {0x0407, "de_DE", u"DEU", u"German", 1252, 850, false, false},
    {0x0C07, "de_AT", u"DEA", u"German", 1252, 850, false, false},
    {0x0807, "de_CH", u"DES", u"German", 1252, 850, false, false},
    {0x0408, "el_GR", u"ELL", u"Greek", 1253, 737, false, false},
    {0x040D, "he_IL", u"HEB", u"Hebrew", 1255, 862, false, false},
    {0x0410, "it_IT", u"ITA", u"Italian", 1252, 850, false, false},
    {0x0414, "nb_NO", u"NOR", u"Norwegian", 1252, 850, false, false},
    {0x0816, "pt_PT", u"PTG", u"Portuguese", 1252, 850, false, false},
    {0x0416, "pt_BR", u"PTB", u"Portuguese", 1252, 850, false, false},
    {0x0C0A, "es_ES", u"ESN", u"Spanish", 1252, 850, false, false},
    {0x040A, "es_ES@traditional", u"ESP", u"Spanish", 1252, 850, false, false},
    {0x080A, "es_MX", u"ESM", u"Spanish", 1252, 850, false, true},
    {0x041D, "sv_SE", u"SVE", u"Swedish", 1252, 850, false, false},
    {0x041F, "tr_TR", u"TRK", u"Turkish", 1254, 857, false, false},
    {0x0402, "bg_BG", u"BGR", u"Bulgarian", 1251, 866, false, false},
    {0x0405, "cs_CZ", u"CSY", u"Czech", 1250, 852, false, false},
    {0x040E, "hu_HU", u"HUN", u"Hungarian", 1250, 852, false, false},
    {0x0415, "pl_PL", u"PLK", u"Polish", 1250, 852, false, false},
    {0x0419, "ru_RU", u"RUS", u"Russian", 1251, 866, false, false},
    {0x0422, "uk_UA", u"UKR", u"Ukrainian", 1251, 866, false, false},
    {0x0804, "zh_CN", u"CHS", u"Chinese", 936, 936, false, false},
    {0x0404, "zh_TW", u"CHT", u"Chinese", 950, 950, false, false},
    {0x0412, "ko_KR", u"KOR", u"Korean", 949, 949, false, false},
};

// Zero means no override, so GetUserDefaultLCID falls back to the environment. It is atomic so
// that a value stored by one thread is read whole by others without a lock.
std::atomic<LCID> override_lcid{0};

// Linear scan that returns the first row whose id matches, or nullptr for any language ID not in
// the table.
LocaleRow const* row_of(LANGID id) {
  for (auto const& r : kLocales)
    if (r.id == id) return &r;
  return nullptr;
}

// "de_DE.UTF-8@euro" -> the row of de_DE; a language alone or with an unknown country -> the
// language's first row; nullptr when the language is unknown.
LocaleRow const* row_of_posix(std::string_view name) {
  // Cuts at the first '.' or '@', so "es_ES@traditional" also reduces to "es_ES" and finds the
  // es_ES row; the traditional row is reached only by its number through W32_LOCALE.
  name = name.substr(0, name.find_first_of(".@"));
  // "C" fails here. "POSIX" passes but matches no language and ends as nullptr.
  if (name.size() < 2) return nullptr;
  std::string_view const lang = name.substr(0, name.find('_'));
  // Both names map onto the nb_NO row, the only Norwegian row in the table.
  if (lang == "no" || lang == "nn") return row_of(0x0414);
  LocaleRow const* first = nullptr;
  for (auto const& r : kLocales) {
    std::string_view const posix = r.posix;
    if (posix == name) return &r;
    // Remembers the language's first row, so "fr" or "fr_LU" falls back to fr_FR when no exact
    // name matches.
    if (!first && posix.substr(0, posix.find('_')) == lang) first = &r;
  }
  return first;
}

// Chooses the default locale ID from environment variables on every call; nothing is cached.
LCID from_environment() {
  if (char const* v = std::getenv("W32_LOCALE"); v && *v) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x-hex or octal, so "0x0407" and "1031" both give de_DE. The number
    // counts only if it uses the whole string and names a row; otherwise the string is tried as a
    // POSIX name, and if that fails too the POSIX variables are consulted.
    unsigned long const n = std::strtoul(v, &end, 0);
    if (end && *end == 0 && row_of(static_cast<LANGID>(n))) return static_cast<LCID>(n);
    if (auto const* r = row_of_posix(v)) return r->id;
  }
  // Empty variables are skipped. The first nonempty one decides even when it is unknown, so LANG=C
  // gives 0x0409 without looking further.
  for (char const* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    char const* v = std::getenv(var);
    if (!v || !*v) continue;
    auto const* r = row_of_posix(v);
    return r ? r->id : 0x0409;  // the first set variable decides, as in POSIX
  }
  return 0x0409;
}

// The pseudo-IDs go through GetUserDefaultLCID. LANGIDFROMLCID keeps only the language part, so
// sort bits in an LCID do not affect the match.
LocaleRow const* resolve(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) lcid = GetUserDefaultLCID();
  return row_of(LANGIDFROMLCID(lcid));
}

// Decimal UTF-16 text, e.g. 1252 becomes u"1252".
std::u16string number(UINT n) { return win32::to_utf16(std::to_string(n)); }

}  // namespace

// Passing 0 clears the override and returns to the environment lookup.
void win32::set_user_locale(LCID lcid) { override_lcid = lcid; }

bool win32::user_uses_letter() {
  LocaleRow const* r = resolve(LOCALE_USER_DEFAULT);
  return r ? r->letter : false;  // an unknown override: A4, the paper of most of the world
}

// The override wins. Otherwise the environment is reread here, so a later setenv changes the
// answer.
extern "C" LCID GetUserDefaultLCID() {
  if (LCID const o = override_lcid; o != 0) return o;
  return from_environment();
}
extern "C" LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }
// System and user defaults are the same value in this layer.
extern "C" LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
extern "C" LANGID GetSystemDefaultLangID() { return GetUserDefaultLangID(); }

extern "C" int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  // size 0 with a null buffer is allowed: it asks only for the needed length.
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LocaleRow const* r = resolve(locale);
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The flag bits are stripped before the switch; LOCALE_NOUSEROVERRIDE is accepted and has no
  // further effect.
  bool const as_number = type & LOCALE_RETURN_NUMBER;
  std::u16string text;
  UINT value = 0;
  bool numeric = true;
  // numeric stays true only for fields that have a numeric form; text-only fields clear it so that
  // LOCALE_RETURN_NUMBER on them fails below.
  switch (type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE)) {
    case LOCALE_ILANGUAGE: {
      static char16_t const hex[] = u"0123456789abcdef";
      // Four lowercase hex digits, most significant nibble first: id 0x0C0A gives "0c0a".
      for (int shift = 12; shift >= 0; shift -= 4) text += hex[(r->id >> shift) & 0xF];
      value = r->id;
      break;
    }
    case LOCALE_SABBREVLANGNAME: text = r->abbrev; numeric = false; break;
    case LOCALE_SENGLANGUAGE: text = r->english; numeric = false; break;
    case LOCALE_IDEFAULTCODEPAGE: value = r->oem, text = number(value); break;
    case LOCALE_IDEFAULTANSICODEPAGE: value = r->ansi, text = number(value); break;
    case LOCALE_IMEASURE: value = r->us_measure ? 1 : 0, text = number(value); break;
    // Gives 1 for rows with letter set and 9 for all other rows.
    case LOCALE_IPAPERSIZE: value = r->letter ? 1 : 9, text = number(value); break;
    case LOCALE_SISO639LANGNAME:
      // The first two characters of posix, e.g. "es" from "es_ES@traditional".
      text = win32::to_utf16(std::string_view(r->posix).substr(0, 2)), numeric = false;
      break;
    case LOCALE_SISO3166CTRYNAME:
      // Characters 3 and 4 of posix, giving "ES" even for "es_ES@traditional".
      text = win32::to_utf16(std::string_view(r->posix).substr(3, 2)), numeric = false;
      break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
  }
  if (as_number) {
    if (!numeric) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // With LOCALE_RETURN_NUMBER, size and the return value count WCHARs, so a DWORD takes
    // sizeof(DWORD)/sizeof(WCHAR) units.
    constexpr int units = sizeof(DWORD) / sizeof(WCHAR);
    if (size == 0) return units;
    if (size < units) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD const v = value;
    // memcpy writes the DWORD without assuming the WCHAR buffer is aligned for it.
    std::memcpy(data, &v, sizeof v);
    return units;
  }
  // Counts the terminating NUL, e.g. "ENU" needs 4. Because size is at least needed past the
  // check, copy_truncated copies the whole text.
  int const needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  win32::copy_truncated(text, data, static_cast<std::size_t>(size));
  return needed;
}
