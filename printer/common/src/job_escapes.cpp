// The job information escapes: the string filters and the ordered payloads the
// configuration module sends on the first page of a document.
#include "keld/escapes.h"

#include <win32/text.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace keld {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The first `count` units of the text without splitting a surrogate pair, ending at a NUL.
std::u16string Cut(std::u16string_view text, std::size_t count) {
  // Anything from the first NUL onward is dropped before the length cut, so a NUL-padded buffer
  // counts only the text in front of its terminator.
  std::size_t const nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  if (text.size() > count) {
    text = text.substr(0, count);
    // When the cut ends just after a high surrogate, that unit is dropped too; cutting u"ab" plus
    // one surrogate pair at 3 units gives u"ab", never half a pair.
    if (!text.empty() && IsHighSurrogate(text.back())) text.remove_suffix(1);
  }
  return std::u16string(text);
}

// Control characters (and the double quote) become blanks; `keepTab` leaves tabs alone.
void Blank(std::u16string& text, bool keepTab) {
  // The double quote is blanked even though IsControl does not count it; with keepTab set, a tab
  // is the one control character left as it is.
  for (char16_t& c : text)
    if ((IsControl(c) && !(keepTab && c == u'\t')) || c == u'"') c = u' ';
}

// One character (a unit, or a surrogate pair) at `i` and its length in units.
std::size_t CharLength(std::u16string_view text, std::size_t i) {
  // A pair counts as one two-unit character only when a low surrogate really follows; a lone high
  // surrogate, or one at the end, is taken as a single unit.
  if (IsHighSurrogate(text[i]) && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) return 2;
  return 1;
}

std::vector<BYTE> Bytes(std::string_view text) { return std::vector<BYTE>(text.begin(), text.end()); }

EscapeCall Call(int escape, std::vector<BYTE> data) {
  EscapeCall call;
  call.escape = escape;
  // inputSize is read before the move, because `data` is left without its bytes afterwards.
  call.inputSize = int(data.size());
  call.data = std::move(data);
  return call;
}

std::string FormatTime(JobTime const& t) {
  char text[64];
  // The text takes the form "hh:mm:ss yyyy/mm/dd"; snprintf cuts anything longer than the 63
  // characters the buffer can hold.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %04d/%02d/%02d", t.hour, t.minute, t.second, t.year, t.month,
                t.day);
  return text;
}

}  // namespace

std::string FilterJobName(std::u16string_view jobName) {
  std::u16string text = Cut(jobName, kJobNameChars);
  Blank(text, false);
  return win32::to_cp1252(text);
}

std::string FilterJobText(std::u16string_view text) {
  // The byte limit is applied twice: first as a unit count before conversion, then to the
  // converted bytes, in case the conversion gives more bytes than there were units.
  std::u16string cut = Cut(text, kJobTextBytes);
  Blank(cut, false);
  std::string bytes = win32::to_cp1252(cut);
  if (bytes.size() > std::size_t(kJobTextBytes)) bytes.resize(kJobTextBytes);
  return bytes;
}

std::string FilterLogText(std::u16string_view text, int maxChars, bool ansi) {
  std::u16string cut = Cut(text, std::size_t(std::max(maxChars, 0)));
  // Unlike the job-name filters, this one keeps tabs.
  Blank(cut, true);
  // A single trailing backslash is removed before the loop, so the output never ends in a
  // backslash that was in the input.
  if (!cut.empty() && cut.back() == u'\\') cut.pop_back();
  std::string out;
  for (std::size_t i = 0; i < cut.size();) {
    std::size_t const n = CharLength(cut, i);
    std::u16string_view const one(cut.data() + i, n);
    // A backslash is written as two, and every other character is converted on its own, so the
    // limit below is checked one whole character at a time.
    std::string bytes = one == u"\\" ? std::string("\\\\") : ansi ? win32::to_cp1252(one) : win32::to_utf8(one);
    // The loop stops at the first character that would go past kLogTextBytes, so no character is
    // split at the limit; with one byte left, a backslash (two bytes) ends the text.
    if (out.size() + bytes.size() > std::size_t(kLogTextBytes)) break;
    out += bytes;
    i += n;
  }
  return out;
}

std::vector<EscapeCall> BuildJobEscapes(JobInfo const& job) {
  std::vector<EscapeCall> calls;
  // The calls come back in push order: account and user fields first, the log fields next, then
  // the colour blocks and forms, and the job name last.
  calls.push_back(Call(kEscAccountJobName, Bytes(FilterJobText(job.document))));
  calls.push_back(Call(kEscJobUserName, Bytes(FilterJobText(job.jobUser))));
  // The switch, id and user escapes carry no data, so their inputSize is 0.
  calls.push_back(Call(kEscAccountSwitch, {}));
  // No accounting extension answered: the account fields are cleared.
  calls.push_back(Call(kEscAccountId, {}));
  calls.push_back(Call(kEscAccountUser, {}));
  std::u16string_view machine = job.machine;
  while (!machine.empty() && machine.front() == u'\\') machine.remove_prefix(1);
  calls.push_back(Call(kEscComputerName, Bytes(FilterLogText(machine, kLogTextChars, job.ansiLog))));
  calls.push_back(Call(kEscLogUserName, Bytes(FilterLogText(job.jobUser, kLogTextChars, job.ansiLog))));
  calls.push_back(Call(kEscReceptionTime,
                       Bytes(FilterLogText(win32::to_utf16(FormatTime(job.submitted)), kLogShortTextChars, job.ansiLog))));
  calls.push_back(Call(kEscPortName, Bytes(FilterLogText(job.port, kLogShortTextChars, job.ansiLog))));
  // The document name is sent only when jobRead is set; otherwise the escape goes out with an
  // empty payload.
  calls.push_back(Call(kEscDocumentName,
                       Bytes(FilterLogText(job.jobRead ? std::u16string_view(job.document) : std::u16string_view(),
                                           kLogTextChars, job.ansiLog))));
  // The two colour-adjust blocks are sent together or not at all; one empty block drops both.
  if (!job.colorAdjust1.empty() && !job.colorAdjust2.empty()) {
    calls.push_back(Call(kEscColorAdjust1, job.colorAdjust1));
    calls.push_back(Call(kEscColorAdjust2, job.colorAdjust2));
  }
  // At most kMaxFormRecords forms are sent, each as the raw bytes of one FormRecord.
  for (std::size_t i = 0; i < job.forms.size() && i < std::size_t(kMaxFormRecords); ++i) {
    auto const* bytes = reinterpret_cast<BYTE const*>(&job.forms[i]);
    calls.push_back(Call(kEscFormRecord, std::vector<BYTE>(bytes, bytes + sizeof(FormRecord))));
  }
  calls.push_back(Call(kEscJobName, Bytes(FilterJobName(job.jobName))));
  return calls;
}

EscapeCall OsVersionEscape(OsVersionRecord const& version) {
  OsVersionRecord record = version;
  // The size field is set to the record's own size and the last unit of szCSDVersion is zeroed,
  // whatever the caller passed, so the payload always carries its size and a terminated string.
  record.dwOSVersionInfoSize = sizeof record;
  record.szCSDVersion[sizeof record.szCSDVersion - 1] = 0;
  auto const* bytes = reinterpret_cast<BYTE const*>(&record);
  return Call(kEscOsVersion, std::vector<BYTE>(bytes, bytes + sizeof record));
}

EscapeCall FontSubstitutionEscape(std::vector<FontSubstRecord> const& table) {
  // The table is cut to kMaxFontSubstRecords records, sent as one run of raw bytes.
  std::size_t const count = std::min<std::size_t>(table.size(), kMaxFontSubstRecords);
  auto const* bytes = reinterpret_cast<BYTE const*>(table.data());
  return Call(kEscFontSubstitution, std::vector<BYTE>(bytes, bytes + count * sizeof(FontSubstRecord)));
}

EscapeCall OutputFileEscape(std::u16string_view file) {
  auto const* bytes = reinterpret_cast<BYTE const*>(file.data());
  // The payload is the raw UTF-16 units with no terminator, so its size is twice the unit count.
  return Call(kEscOutputFile, std::vector<BYTE>(bytes, bytes + file.size() * sizeof(char16_t)));
}

EscapeCall InchUnitsEscape(bool inch) {
  EscapeCall call;
  call.escape = kEscInchUnits;
  // No data is sent; the choice travels in inputSize alone, 1 for inches and 0 otherwise.
  call.inputSize = inch ? 1 : 0;
  return call;
}

}  // namespace keld
