/*
 * Keeps the driver's per-model settings in its private profile file. These are font substitution
 * tables, stored as face=number entries in a section named after the model, and overlay forms,
 * stored as one "name!forms!rule!pages" line per overlay id. SaveDefaultTTFontSub reads any table
 * already in the profile. If there is none, it takes the model's device fonts from the driver's
 * data file and writes the result back. GetNextID and GetCustomPageBmp are the text parsers
 * FetchOverlay uses for the form id list and the page list.
 */
#include "keld/ui/stores.h"

#include "keld/ui/module_state.h"

#include <keld/data_layer.h>
#include <keld/device_fonts.h>

#include <win32/profile.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <charconv>
#include <cstring>

namespace keld::ui {
namespace {

// The NUL-separated list a profile read returns, as strings.
std::vector<std::u16string> SplitList(std::u16string const& buffer, DWORD length) {
  // Stops at the first empty string, which marks the end of the list, or at the returned length,
  // which excludes the final NUL.
  std::vector<std::u16string> items;
  std::size_t start = 0;
  while (start < length && buffer[start] != 0) {
    std::size_t const end = buffer.find(u'\0', start);
    items.emplace_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::vector<std::u16string> SectionEntries(std::u16string const& section) {
  // A section longer than the buffer comes back truncated by the profile call.
  std::u16string buffer(32768, u'\0');
  DWORD const length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), DWORD(buffer.size()),
                                                 kProfileFileName);
  return SplitList(buffer, length);
}

bool ParseLong(std::u16string_view text, long& value) {
  std::string const narrow = win32::to_utf8(text);
  char const* begin = narrow.data();
  char const* end = begin + narrow.size();
  while (begin < end && *begin == ' ') ++begin;
  auto const [ptr, ec] = std::from_chars(begin, end, value);
  // Leading spaces and a sign are accepted, trailing text is ignored, and at least one digit is
  // required; on failure, value is left unchanged.
  return ec == std::errc() && ptr != begin;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::u16string FontSubstSection(LPCWSTR modelName) {
  // A null model name gives a section of "," plus the suffix.
  return std::u16string(modelName ? modelName : u"") + u"," + kFontSubstSuffix;
}

int WMK_FetchTTFontSub(LPCWSTR modelName, DevFontObject const* fonts, std::vector<FontSubstRecord>& table) {
  table.clear();
  for (auto const& entry : SectionEntries(FontSubstSection(modelName))) {
    if (table.size() >= std::size_t(kMaxFontSubstRecords)) break;
    std::size_t const equal = entry.find(u'=');
    // Entries without '=' or with an empty face name are skipped; at most kMaxFontSubstRecords are
    // kept.
    if (equal == std::u16string::npos || equal == 0) continue;
    FontSubstRecord record{};
    win32::copy_truncated(std::u16string_view(entry).substr(0, equal), record.szFaceName, kSubstFaceChars);
    long number = kNoDeviceFont;
    // A number that does not parse is stored as device font 0.
    record.lDeviceFont = ParseLong(std::u16string_view(entry).substr(equal + 1), number) ? LONG(number) : 0;
    table.push_back(record);
  }
  // The device fonts are used only when the profile gave no entries and a font object exists; the
  // device font number stored is the index in the font table. The function returns 0 in every
  // case.
  if (!table.empty() || !fonts) return 0;
  int const count = GetDevFontCount(fonts);
  DeviceFontRecord const* records = GetDevFontTable(fonts);
  for (int i = 0; i < count && table.size() < std::size_t(kMaxFontSubstRecords); ++i) {
    if (!(records[i].flags & 0x08)) continue;
    FontSubstRecord record{};
    win32::copy_truncated(DevFontName(fonts, records[i]), record.szFaceName, kSubstFaceChars);
    record.lDeviceFont = i;
    table.push_back(record);
  }
  return 0;
}

BOOL WMK_SaveTTFontSub(LPCWSTR modelName, std::vector<FontSubstRecord> const& table) {
  std::u16string const section = FontSubstSection(modelName);
  // A null key name deletes the whole section first, so entries missing from the table do not
  // survive.
  WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, kProfileFileName);
  BOOL written = TRUE;
  for (auto const& record : table) {
    std::u16string const face(win32::wview_bounded(record.szFaceName));
    std::u16string const number = win32::to_utf16(std::to_string(record.lDeviceFont));
    // A failed entry marks the result FALSE, but the remaining entries are still written.
    if (face.empty() || !WritePrivateProfileStringW(section.c_str(), face.c_str(), number.c_str(), kProfileFileName))
      written = FALSE;
  }
  return written;
}

int SaveDefaultTTFontSub(HANDLE printer, ModelRecord const* info) {
  if (!info) return 0;
  DWORD needed = 0;
  // The first call only asks for the size; a size below DRIVER_INFO_2W means the query failed.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return 0;
  auto const* driver = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  DevFontObject* fonts = driver->pDataFile ? ConstructDataObject(driver->pDataFile, GetModelEntryOfRecord(info))
                                           : nullptr;
  std::vector<FontSubstRecord> table;
  WMK_FetchTTFontSub(info->szModelName, fonts, table);
  // The font object is destroyed before saving, since the table holds copies of the names.
  if (fonts) DestructDataObject(fonts);
  return WMK_SaveTTFontSub(info->szModelName, table) ? 1 : 0;
}

// Skips blanks and commas, then reads one number and leaves the cursor after it. It returns -1 at
// the end of the text, -2 at a non-digit, and -3 above 32767. Example: "12, 7" gives 12, then 7,
// then -1.
int GetNextID(LPCWSTR* text) {
  if (!text || !*text) return -1;
  LPCWSTR p = *text;
  while (IsBlank(*p) || *p == u',') ++p;
  if (*p == 0) {
    *text = p;
    return -1;
  }
  if (*p < u'0' || *p > u'9') {
    *text = p;
    return -2;
  }
  long value = 0;
  while (*p >= u'0' && *p <= u'9') {
    // The clamp at 100000 keeps a long run of digits from overflowing, and the result still
    // reports -3.
    value = std::min<long>(value * 10 + (*p - u'0'), 100000);
    ++p;
  }
  *text = p;
  return value > 32767 ? -3 : int(value);
}

int GetCustomPageBmp(LPCWSTR pages, BYTE bits[kPageListBytes]) {
  std::memset(bits, 0, kPageListBytes);
  if (!pages) return 0;
  // Item by item: a number, "a-b", or "a-" (a to 999); blanks are ignored.
  std::u16string text;
  for (LPCWSTR p = pages; *p; ++p)
    if (!IsBlank(*p)) text += *p;
  std::size_t start = 0;
  // Empty items, as in "1,,2", are skipped; the loop ends after the last item.
  while (start <= text.size()) {
    std::size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view const item(text.data() + start, end - start);
    start = end + 1;
    if (item.empty()) {
      if (end == text.size()) break;
      continue;
    }
    int numbers[2] = {-1, -1};
    int count = 0;
    bool hyphen = false;
    long value = -1;
    for (char16_t c : item) {
      if (c >= u'0' && c <= u'9') {
        value = std::min<long>((value < 0 ? 0 : value * 10) + (c - u'0'), 100000);
      } else if (c == u'-') {
        // A second hyphen or a hyphen with no number before it, as in "-3", rejects the list; a
        // number above kMaxPage returns -2.
        if (hyphen || value < 0) return -1;
        hyphen = true;
        if (value > kMaxPage) return -2;
        numbers[count++] = int(value);
        value = -1;
      } else {
        return -1;
      }
    }
    if (value > kMaxPage) return -2;
    if (value >= 0) numbers[count++] = int(value);
    // Example: "7-" covers 7 to kMaxPage, and "5-3" is swapped to 3 to 5. For "3-5", bit 3, 4 and
    // 5 of byte 0 are set.
    int first = numbers[0], last = hyphen ? (count == 2 ? numbers[1] : kMaxPage) : numbers[0];
    if (first > last) std::swap(first, last);
    for (int page = first; page <= last; ++page) bits[page / 8] = BYTE(bits[page / 8] | (1 << (page % 8)));
    if (end == text.size()) break;
  }
  return 0;
}

int FetchOverlay(FormRecord* form, DWORD overlayId) {
  if (!form || overlayId == 0) return 0;
  std::u16string const key = win32::to_utf16(std::to_string(overlayId));
  WCHAR line[512] = {};
  GetPrivateProfileStringW(kOverlaySection, key.c_str(), u"", line, 512, kProfileFileName);
  std::u16string_view const text(line);
  if (text.empty()) return 0;
  // name!forms!rule!pages
  std::vector<std::u16string> items;
  std::size_t start = 0;
  // At most four fields are taken; anything after a fourth '!' is ignored, and missing fields
  // become empty strings.
  while (items.size() < 4) {
    std::size_t const bang = text.find(u'!', start);
    items.emplace_back(text.substr(start, bang == std::u16string_view::npos ? std::u16string_view::npos : bang - start));
    if (bang == std::u16string_view::npos) break;
    start = bang + 1;
  }
  items.resize(4);
  FormRecord record{};
  record.dwOverlayID = overlayId;
  for (auto& id : record.sFormId) id = kNoFormId;
  LPCWSTR cursor = items[1].c_str();
  for (int i = 0; i < kFormIdCount; ++i) {
    int const id = GetNextID(&cursor);
    if (id == -1) break;
    if (id < 0) return 0;
    record.sFormId[i] = SHORT(id);
  }
  // The list is rejected if any id is left after kFormIdCount ids or if a bad token ends it.
  // Unused slots keep kNoFormId.
  if (GetNextID(&cursor) != -1) return 0;
  long rule = 0;
  // A rule that does not parse stays 0.
  ParseLong(items[2], rule);
  record.sPageRule = SHORT(rule);
  // The page list is parsed only for kFormRuleListedPages. The caller's form is written only after
  // every check has passed.
  if (rule == kFormRuleListedPages && !items[3].empty() && GetCustomPageBmp(items[3].c_str(), record.abPageBits) != 0)
    return 0;
  *form = record;
  return 1;
}

}  // namespace keld::ui
