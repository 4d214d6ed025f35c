// The user paper stores in "KELD.INI": reading them into the process's blocks, merging the
// regional predefined papers, and the queries on the blocks.
//
// The file is edited by hand and by older driver versions, so every number read from it is
// checked: identifiers outside the store's range, repeated identifiers and papers whose line
// is missing are left out of the block rather than turned into phantom papers.
#include "keld/user_paper_store.h"

#include <win32/profile.h>
#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace keld {
namespace {

// Guards g_papers and g_longs; in this file it is held only while a whole block is swapped in or
// copied out, never across a profile read or write.
std::mutex g_mutex;
// Each block is replaced whole by the reload and set functions below, and the getters hand out
// copies of it.
UserPaperStore g_papers;
UserLongPaperStore g_longs;

// The shape of one store: where it lives and which identifiers it may hold.
struct StoreKind {
  LPCWSTR section;
  int first, last;
  // The highestId a store reports when no paper from the file is kept.
  SHORT base;
  // The number of identifiers from first to last inclusive; read_count cuts a larger numDefine
  // down to this.
  int capacity() const { return last - first + 1; }
  bool holds(int id) const { return id >= first && id <= last; }
};
constexpr StoreKind kPaperKind{kUserPaperSection, kFirstUserPaperId, kLastUserPaperId, kUserPaperBaseId};
constexpr StoreKind kLongKind{kUserLongSection, kFirstUserLongId, kLastUserLongId, kUserLongBaseId};

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// A profile value of any length; nullopt when the key is missing or empty.
std::u16string read_value(LPCWSTR section, std::u16string const& key, LPCWSTR file) {
  std::u16string buffer(512, u'\0');
  for (;;) {
    // The call copies at most size - 1 characters, so a return of size - 1 may be a cut-off value
    // and is read again at twice the size. A 511-character value therefore takes a second read at
    // 1024. A missing key yields an empty string through the empty default.
    DWORD n = GetPrivateProfileStringW(section, key.c_str(), u"", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file);
    if (n + 1 < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int read_count(LPCWSTR section, LPCWSTR file, StoreKind const& kind) {
  // The cast turns a negative numDefine into a negative number, so the clamp makes it 0; a value
  // above capacity becomes capacity.
  auto n = static_cast<INT>(GetPrivateProfileIntW(section, u"numDefine", 0, file));
  return std::clamp(n, 0, kind.capacity());
}

// The identifiers of a "PaperEntry" that belong to the store, each once.
std::vector<int> read_entry(LPCWSTR section, LPCWSTR file, StoreKind const& kind) {
  int limit = read_count(section, file, kind);
  std::vector<int> ids;
  // numDefine caps how many numbers are parsed, and the filter comes after that. With numDefine 2
  // and "5,5,6" (all in range), only 5 is kept, because the repeated 5 used up one of the two
  // places.
  for (int id : ParsePaperEntry(read_value(section, u"PaperEntry", file), limit))
    if (kind.holds(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return ids;
}

// The comma-separated items of a line after the name.
std::vector<std::u16string_view> split_items(std::u16string_view line) {
  std::vector<std::u16string_view> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(u',', start);
    // A line with no comma gives one item, the whole line, so items[0] always exists. Two commas
    // in a row give an empty item, which parse_number reads as 0.
    items.push_back(line.substr(start, comma == std::u16string_view::npos ? comma : comma - start));
    if (comma == std::u16string_view::npos) return items;
    start = comma + 1;
  }
}

// Sign and decimal digits after optional blanks; anything else ends the number (none: 0).
long parse_number(std::u16string_view item) {
  std::size_t i = 0;
  while (i < item.size() && is_blank(item[i])) ++i;
  bool negative = false;
  // A sign counts only right after the blanks: " -12ab" gives -12, "+7" gives 7, and "-" or "abc"
  // give 0.
  if (i < item.size() && (item[i] == u'-' || item[i] == u'+')) negative = item[i++] == u'-';
  long value = 0;
  for (; i < item.size() && item[i] >= u'0' && item[i] <= u'9'; ++i)
    value = std::min(value * 10 + (item[i] - u'0'), 0x7FFFFFFFL);
  return negative ? -value : value;
}

// Clamped rather than wrapped: 40000 becomes 32767 and -40000 becomes -32768.
SHORT to_short(long v) { return static_cast<SHORT>(std::clamp(v, -32768L, 32767L)); }
LONG to_long(long v) { return static_cast<LONG>(v); }
// -5 becomes 0 and 70000 becomes 65535.
LONG to_word(long v) { return static_cast<LONG>(std::clamp(v, 0L, 0xFFFFL)); }

void copy_name(WCHAR (&dest)[40], std::u16string_view name) {
  // Zeroing first leaves every character after the copied name as a null.
  std::memset(dest, 0, sizeof dest);
  // Everything from the first embedded null on is dropped, and at most kUserPaperNameChars
  // characters are kept.
  name = name.substr(0, std::min(name.find(u'\0'), name.size()));
  std::size_t n = std::min<std::size_t>(name.size(), kUserPaperNameChars);
  std::copy_n(name.data(), n, dest);
}

std::u16string_view name_of(WCHAR const (&name)[40]) {
  return win32::wview_bounded(name);
}

std::u16string to_text(long v) { return win32::to_utf16(std::to_string(v)); }

template <class Store, class Record, class Parse>
Store load_store(StoreKind const& kind, Parse parse) {
  Store store;
  // highestId ends as the larger of base and the largest identifier actually kept.
  store.header.highestId = kind.base;
  for (int id : read_entry(kind.section, kUserPaperFile, kind)) {
    std::u16string line = read_value(kind.section, UserPaperKey(id), kUserPaperFile);
    if (line.empty()) continue;
    // Papers keep the order of PaperEntry, which query follows when it reports the next
    // identifier.
    store.papers.push_back(parse(static_cast<SHORT>(id), line));
    store.header.highestId = std::max<SHORT>(store.header.highestId, static_cast<SHORT>(id));
  }
  // count comes from the papers actually kept, not from numDefine.
  store.header.count = static_cast<SHORT>(store.papers.size());
  return store;
}

int merge_regional(StoreKind const& kind, LPCWSTR regional) {
  // When there is no regional file, or its numDefine is 0 or missing, KELD.INI is left untouched
  // and 0 is returned.
  if (regional == nullptr || read_count(kind.section, regional, kind) == 0) return 0;
  std::vector<int> ids = read_entry(kind.section, kUserPaperFile, kind);
  for (int id : read_entry(kind.section, regional, kind)) {
    std::u16string line = read_value(kind.section, UserPaperKey(id), regional);
    if (line.empty()) continue;
    // Two kinds of entry get overwritten, since neither would load as a paper: an identifier that
    // PaperEntry lists but whose line is empty, and a line under an unlisted identifier. Only
    // identifiers not listed yet are appended.
    bool listed = std::find(ids.begin(), ids.end(), id) != ids.end();
    // A paper the user already keeps under this identifier stays as it is.
    if (listed && !read_value(kind.section, UserPaperKey(id), kUserPaperFile).empty()) continue;
    WritePrivateProfileStringW(kind.section, UserPaperKey(id).c_str(), line.c_str(), kUserPaperFile);
    if (!listed) ids.push_back(id);
  }
  // Both keys are rewritten on every merge, even when no line was copied. numDefine becomes the
  // merged count, and read_count clamps it to the capacity on the next load.
  WritePrivateProfileStringW(kind.section, u"PaperEntry", FormatPaperEntry(ids).c_str(), kUserPaperFile);
  WritePrivateProfileStringW(kind.section, u"numDefine", to_text(static_cast<long>(ids.size())).c_str(),
                             kUserPaperFile);
  return 1;
}

bool within(FreeSizeLimits const& l, int width, int length, int minLength) {
  // All bounds are inclusive; the minimum length is passed in so the long store can use its own.
  return width >= l.wMinWidthMM && width <= l.wMaxWidthMM && length >= minLength && length <= l.wMaxLengthMM;
}

template <class T>
void put(void* out, std::size_t index, T const& value) {
  // out is treated as an array of T, with index as the element number. A null out writes nothing,
  // which lets a query only count.
  if (out) std::memcpy(static_cast<char*>(out) + index * sizeof(T), &value, sizeof(T));
}

void put_text(void* out, std::size_t index, std::size_t chars, std::u16string_view text) {
  if (!out) return;
  // Each slot is exactly chars characters; the zeroed buffer pads a short text with nulls so the
  // whole slot is written.
  std::vector<WCHAR> buf(chars, u'\0');
  win32::copy_truncated(text, buf.data(), chars);
  std::memcpy(static_cast<char*>(out) + index * chars * sizeof(WCHAR), buf.data(), chars * sizeof(WCHAR));
}

// Long papers are never envelopes.
SHORT envelope_of(UserPaperRecord const& r) { return r.envelope; }
SHORT envelope_of(UserLongPaperRecord const&) { return 0; }

// Writes the element of one paper for a request at position index of out.
template <class Record>
void write_element(DWORD what, void* out, std::size_t index, Record const& r) {
  auto name = name_of(r.name);
  switch (what) {
    case kUdId: put(out, index, r.id); break;
    case kUdDisplayName:
      // A unit of 1 selects inches; any other value selects millimetres.
      put_text(out, index, kUdDisplayNameChars, UserPaperDisplayName(name, r.width, r.length, r.unit == 1));
      break;
    case kUdIdName: {
      UdIdName e{};
      e.id = r.id;
      win32::copy_truncated(UserPaperDisplayName(name, r.width, r.length, r.unit == 1), e.name, kUdDisplayNameChars);
      put(out, index, e);
      break;
    }
    case kUdSize: put(out, index, UdSize{r.width, r.length}); break;
    case kUdIdSize: put(out, index, UdIdSize{r.id, r.width, r.length}); break;
    case kUdRecord: put(out, index, r); break;
    case kUdIdRecord: {
      if (!out) break;
      // Each element is the id followed directly by the record, with no padding, so the stride is
      // sizeof(SHORT) + sizeof(Record), matching UdElementSize.
      char* p = static_cast<char*>(out) + index * (sizeof(SHORT) + sizeof(Record));
      std::memcpy(p, &r.id, sizeof(SHORT));
      std::memcpy(p + sizeof(SHORT), &r, sizeof(Record));
      break;
    }
    case kUdEnvelope: put(out, index, static_cast<SHORT>(envelope_of(r))); break;
    case kUdIdEnvelope: put(out, index, UdIdValue{r.id, static_cast<SHORT>(envelope_of(r))}); break;
    case kUdSizeLong: put(out, index, UdSizeLong{r.width, r.length}); break;
    case kUdIdSizeLong: put(out, index, UdIdSizeLong{r.id, r.width, r.length}); break;
    case kUdName: put_text(out, index, kUdShortNameChars, name); break;
    case kUdUnit: put(out, index, r.unit); break;
    // Codes not handled here write nothing.
    default: break;
  }
}

template <class Store>
LONG query(Store const& store, FreeSizeLimits const& limits, int minLength, DWORD request, void* out, int id) {
  // The low byte picks the element; the upper bits carry the selection flags used below.
  DWORD what = request & 0xFF;
  if (what == kUdHighestId) {
    // This is answered before id is looked at, so it works with any id.
    put(out, 0, store.header.highestId);
    return store.header.highestId;
  }
  auto const& papers = store.papers;
  if (id != 0) {
    auto it = std::find_if(papers.begin(), papers.end(), [&](auto const& r) { return r.id == id; });
    // -1 means the id is not in the store. An id of 0 is never looked up, because it selects the
    // enumeration below.
    if (it == papers.end()) return -1;
    write_element(what, out, 0, *it);
    auto next = it + 1;
    // The low 16 bits hold the next paper's id in store order, or 0 after the last paper. The top
    // bit is set when this paper lies outside the limits. Bits 16 to 30 stay clear, so the result
    // never equals -1. Example: with papers 3 and 7, where 7 is too wide, asking for 3 gives 7 and
    // asking for 7 gives 0x80000000.
    DWORD result = next == papers.end() ? 0 : static_cast<DWORD>(static_cast<WORD>(next->id));
    if (!within(limits, it->width, it->length, minLength)) result |= 0x80000000u;
    return static_cast<LONG>(result);
  }
  LONG count = 0;
  for (auto const& r : papers) {
    bool inside = within(limits, r.width, r.length, minLength);
    // kUdAll wins over kUdViolating; with neither flag, only papers within the limits are taken.
    bool selected = (request & kUdAll) ? true : (request & kUdViolating) ? !inside : inside;
    if (!selected) continue;
    // Selected papers are packed from slot 0 with no gaps, so the count returned is the number of
    // slots filled.
    write_element(what, out, static_cast<std::size_t>(count), r);
    ++count;
  }
  return count;
}

}  // namespace

// ---- Profile lines ---------------------------------------------------------------------------

std::vector<int> ParsePaperEntry(std::u16string_view text, int limit) {
  std::vector<int> ids;
  std::size_t i = 0;
  // Parsing stops after limit numbers, at the first item that is not a number, or at anything but
  // a comma after a number. "3, 4 ;5" gives 3 and 4. The trailing comma that FormatPaperEntry
  // writes simply ends the list.
  while (static_cast<int>(ids.size()) < limit) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    // Only a minus sign is accepted here, so "+5" ends the list.
    if (i < text.size() && text[i] == u'-') ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == start || (i == start + 1 && text[start] == u'-')) break;  // not a number
    ids.push_back(static_cast<int>(parse_number(text.substr(start, i - start))));
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i >= text.size() || text[i] != u',') break;
    ++i;
  }
  return ids;
}

std::u16string FormatPaperEntry(std::vector<int> const& ids) {
  std::u16string text;
  // Every identifier is followed by a comma, the last one too: {3, 4} gives "3,4,", and an empty
  // list gives an empty string.
  for (int id : ids) text += to_text(id) + u",";
  return text;
}

std::u16string UserPaperKey(int id) { return u"Paper" + to_text(id); }

UserPaperRecord ParseUserPaperLine(SHORT id, std::u16string_view line) {
  UserPaperRecord r{};
  r.id = id;
  auto items = split_items(line);
  copy_name(r.name, items[0]);
  auto num = [&](std::size_t k) { return k < items.size() ? parse_number(items[k]) : 0L; };
  r.width = to_short(num(1));
  r.length = to_short(num(2));
  // Any nonzero envelope item becomes 1. Only a unit that parses to 1 (so "01" counts too) becomes
  // 1. Missing items read as 0.
  r.envelope = num(3) != 0 ? 1 : 0;
  r.unit = num(4) == 1 ? 1 : 0;
  return r;
}

UserLongPaperRecord ParseUserLongLine(SHORT id, std::u16string_view line) {
  UserLongPaperRecord r{};
  r.id = id;
  auto items = split_items(line);
  copy_name(r.name, items[0]);
  auto num = [&](std::size_t k) { return k < items.size() ? parse_number(items[k]) : 0L; };
  r.width = to_short(num(1));
  r.length = to_short(num(2));
  r.further = to_short(num(3));
  // The unit item counts as inches when it begins with the digit 1.
  r.unit = items.size() > 4 && !items[4].empty() && items[4][0] == u'1' ? 1 : 0;
  r.printMode = to_short(num(5));
  r.adjMode = to_short(num(6));
  r.paperCut = to_short(num(7));
  r.startDots = to_long(num(8));
  r.cutDots = to_long(num(9));
  r.marginDots = to_word(num(10));  // the margin is a 16-bit unsigned number of dots
  r.startMil = to_long(num(11));
  r.cutMil = to_long(num(12));
  r.marginMil = to_long(num(13));
  return r;
}

std::u16string FormatUserPaperLine(UserPaperRecord const& p) {
  // Items are written in the order ParseUserPaperLine reads them, so a record formatted and parsed
  // again keeps its numbers.
  return std::u16string(name_of(p.name)) + u"," + to_text(p.width) + u"," + to_text(p.length) + u"," +
         to_text(p.envelope) + u"," + to_text(p.unit);
}

std::u16string FormatUserLongLine(UserLongPaperRecord const& p) {
  std::u16string line(name_of(p.name));
  // The thirteen values follow the item order 1 to 13 that ParseUserLongLine reads, with the unit
  // written as a plain number.
  for (long v : {long{p.width}, long{p.length}, long{p.further}, long{p.unit}, long{p.printMode}, long{p.adjMode},
                 long{p.paperCut}, long{p.startDots}, long{p.cutDots}, long{p.marginDots}, long{p.startMil},
                 long{p.cutMil}, long{p.marginMil}})
    line += u"," + to_text(v);
  return line;
}

// ---- Loading ---------------------------------------------------------------------------------

int ReloadUDPInfo() {
  win32::profile_flush_cache();
  // The file is read before the lock is taken, so the mutex is held only for the swap and queries
  // never wait on profile reads.
  auto store = load_store<UserPaperStore, UserPaperRecord>(kPaperKind, ParseUserPaperLine);
  std::lock_guard lock(g_mutex);
  g_papers = std::move(store);
  return g_papers.header.count;
}

int ReloadUDLInfo() {
  win32::profile_flush_cache();
  auto store = load_store<UserLongPaperStore, UserLongPaperRecord>(kLongKind, ParseUserLongLine);
  std::lock_guard lock(g_mutex);
  g_longs = std::move(store);
  return g_longs.header.count;
}

// These change only KELD.INI; the blocks show the merged papers only after the matching Reload
// call.
int SetUDP_Read(LPCWSTR regionalFile) { return merge_regional(kPaperKind, regionalFile); }
int SetUDL_Read(LPCWSTR regionalFile) { return merge_regional(kLongKind, regionalFile); }

UserPaperStore GetUserPaperStore() {
  std::lock_guard lock(g_mutex);
  // The copy can be used after the lock is released, and later swaps do not change it.
  return g_papers;
}

UserLongPaperStore GetUserLongPaperStore() {
  std::lock_guard lock(g_mutex);
  return g_longs;
}

void SetUserPaperStore(UserPaperStore store) {
  // count is recomputed from the papers so the header matches them; highestId is kept as the
  // caller set it.
  store.header.count = static_cast<SHORT>(store.papers.size());
  std::lock_guard lock(g_mutex);
  g_papers = std::move(store);
}

void SetUserLongPaperStore(UserLongPaperStore store) {
  store.header.count = static_cast<SHORT>(store.papers.size());
  std::lock_guard lock(g_mutex);
  g_longs = std::move(store);
}

// ---- Queries ---------------------------------------------------------------------------------

LONG QueryUDPInfo(FreeSizeLimits const& limits, DWORD request, void* out, int id) {
  // The query works on a copy taken under the lock, so out is filled without holding g_mutex.
  UserPaperStore store = GetUserPaperStore();
  return query(store, limits, limits.wMinLengthMM, request, out, id);
}

LONG QueryUDLInfo(FreeSizeLimits const& limits, DWORD request, void* out, int id) {
  UserLongPaperStore store = GetUserLongPaperStore();
  // Long papers use the fixed kUserLongMinLength instead of the limits' minimum length.
  return query(store, limits, kUserLongMinLength, request, out, id);
}

std::size_t UdElementSize(DWORD request, bool longStore) {
  // Gives the size of one element that query writes for the same request, so a buffer for n
  // elements needs n times this. Codes not listed give 0.
  switch (request & 0xFF) {
    case kUdId: case kUdEnvelope: case kUdUnit: return sizeof(SHORT);
    case kUdDisplayName: return kUdDisplayNameChars * sizeof(WCHAR);
    case kUdIdName: return sizeof(UdIdName);
    case kUdSize: return sizeof(UdSize);
    case kUdIdSize: return sizeof(UdIdSize);
    case kUdRecord: return longStore ? sizeof(UserLongPaperRecord) : sizeof(UserPaperRecord);
    // Two bytes more than kUdRecord, matching the packed id-then-record layout.
    case kUdIdRecord: return sizeof(SHORT) + (longStore ? sizeof(UserLongPaperRecord) : sizeof(UserPaperRecord));
    case kUdIdEnvelope: return sizeof(UdIdValue);
    case kUdSizeLong: return sizeof(UdSizeLong);
    case kUdIdSizeLong: return sizeof(UdIdSizeLong);
    case kUdName: return kUdShortNameChars * sizeof(WCHAR);
    default: return 0;
  }
}

// ---- Display ---------------------------------------------------------------------------------

std::u16string FormatTenthsMm(int tenths) {
  std::u16string sign = tenths < 0 ? u"-" : u"";
  // The sign is kept apart so -7 gives "-0.7" rather than a minus inside the fraction; 2105 gives
  // "210.5".
  int v = tenths < 0 ? -tenths : tenths;
  return sign + to_text(v / 10) + u"." + to_text(v % 10);
}

std::u16string FormatHundredthsIn(int tenths) {
  std::u16string sign = tenths < 0 ? u"-" : u"";
  long v = tenths < 0 ? -tenths : tenths;
  // One inch is 254 tenths of a millimetre, and adding 127 rounds halves up. 2159 gives (215900 +
  // 127) / 254 = 850, shown as "8.50". 5 gives 627 / 254 = 2, shown as "0.02".
  long hundredths = (v * 100 + 127) / 254;
  std::u16string frac = to_text(hundredths % 100);
  // Pads to two digits so 802 hundredths shows as 8.02, not 8.2.
  if (frac.size() < 2) frac = u"0" + frac;
  return sign + to_text(hundredths / 100) + u"." + frac;
}

std::u16string UserPaperDisplayName(std::u16string_view name, int width, int length, bool inch) {
  std::u16string text(name);
  text += u" ";
  text += inch ? FormatHundredthsIn(width) : FormatTenthsMm(width);
  text += u" x ";
  // Only the length carries the unit: width 2100 and length 2970 in millimetres give the name
  // followed by " 210.0 x 297.0mm".
  text += inch ? FormatHundredthsIn(length) + u"in" : FormatTenthsMm(length) + u"mm";
  return text;
}

}  // namespace keld
