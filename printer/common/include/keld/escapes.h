// The printer escapes that pass job information from the configuration module (KELD_UI, the
// sender, through ExtEscape on the printing device context) to the rendering module (KELD_UM,
// the receiver, in DrvEscape), and the three fixed records that travel with them.
//
// Both modules build this header into themselves and the records cross a module boundary, so
// their byte positions are a contract: little-endian, no implicit padding, every offset
// checked at compile time below. Every field sits at its natural alignment, so no packing
// pragma is needed and both sides may take the address of any field. A receiver must still
// copy a payload into one of these records (memcpy) before reading it: the bytes arrive at
// whatever alignment the caller's buffer has.
//
// Strings of escapes 11000 and 11020 to 11031 travel as byte strings without a terminator
// (the escape's input size is their length); 11001 carries a UTF-16 string; 11026 and 11100
// carry their value as the input size and no data.
#pragma once

#include <win32/base.h>

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keld {

static_assert(std::endian::native == std::endian::little, "the escape records are little-endian");

// ---- Escape numbers -----------------------------------------------------------------------

// Standard printer escapes the rendering module answers.
inline constexpr int kEscQueryEscSupport = 8;  // input: a 32-bit escape number
inline constexpr int kEscSetCopyCount = 17;    // input: a 32-bit copy count
inline constexpr int kEscPassThrough = 19;     // input: a 16-bit byte count, then the bytes

// Private escapes, sent by KELD_UI at the start of a job.
inline constexpr int kEscOverprintOn = 10000;          // no input; the watermark follows
inline constexpr int kEscOverprintOff = 10001;         // no input
inline constexpr int kEscFontSubstitution = 10100;     // FontSubstRecord[n]
inline constexpr int kEscOsVersion = 10200;            // OsVersionRecord
inline constexpr int kEscJobName = 11000;              // bytes
inline constexpr int kEscOutputFile = 11001;           // UTF-16 string
inline constexpr int kEscFormRecord = 11010;           // one FormRecord per escape
inline constexpr int kEscColorAdjust1 = 11011;         // a data block
inline constexpr int kEscColorAdjust2 = 11012;         // a data block
inline constexpr int kEscAccountId = 11020;            // bytes; size 0 and no input clears it
inline constexpr int kEscAccountUser = 11021;          // bytes; size 0 and no input clears it
inline constexpr int kEscGetJobId = 11023;             // no input; 4-byte output: the job id
inline constexpr int kEscAccountJobName = 11024;       // bytes
inline constexpr int kEscJobUserName = 11025;          // bytes
inline constexpr int kEscAccountSwitch = 11026;        // the switch is the input size
inline constexpr int kEscComputerName = 11027;         // bytes
inline constexpr int kEscLogUserName = 11028;          // bytes
inline constexpr int kEscReceptionTime = 11029;        // bytes, "hh:mm:ss yyyy/mm/dd"
inline constexpr int kEscPortName = 11030;             // bytes
inline constexpr int kEscDocumentName = 11031;         // bytes
inline constexpr int kEscInchUnits = 11100;            // the flag is the input size

// The device record has room for this many form records; a receiver refuses further ones.
inline constexpr int kMaxFormRecords = 4;
// KELD_UI sends at most this many substitution records in one table.
inline constexpr int kMaxFontSubstRecords = 107;

// ---- Escape 10200: the operating-system version (148 bytes) -------------------------------

struct OsVersionRecord {
  DWORD dwOSVersionInfoSize;  // 148
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];     // service-pack text, NUL-terminated in the system code page
};

// ---- Escape 11010: one overlay form (140 bytes) -------------------------------------------

inline constexpr int kFormIdCount = 3;
inline constexpr int kFormPageBitBytes = 128;  // pages 0 to 1023
inline constexpr SHORT kNoFormId = -1;

// Page rules of a form record: which pages of the job carry the form macros (any other
// value: none).
inline constexpr SHORT kFormRuleAllPages = 0;
inline constexpr SHORT kFormRuleFirstPage = 1;
inline constexpr SHORT kFormRuleOddPages = 2;
inline constexpr SHORT kFormRuleEvenPages = 3;
inline constexpr SHORT kFormRuleListedPages = 4;  // the pages set in abPageBits

struct FormRecord {
  DWORD dwOverlayID;                  // a single bit: the overlay's key in the overlay store
  SHORT sFormId[kFormIdCount];        // PCL macro ids; the list ends at the first -1
  SHORT sPageRule;                    // 0-4
  BYTE abPageBits[kFormPageBitBytes]; // page n listed: bit n % 8 of byte n / 8
};

// Whether page n (the first page of the job is 1) is in the record's page list. Read as
// 16-bit words the same bits are bit n % 16 of word n / 16 (the record is little-endian).
constexpr bool FormPageListed(const FormRecord& form, int page) {
  if (page < 0 || page >= kFormPageBitBytes * 8) return false;
  return (form.abPageBits[page / 8] >> (page % 8)) & 1;
}

// ---- Escape 10100: one font substitution (68 bytes) ---------------------------------------

inline constexpr int kSubstFaceChars = 32;
inline constexpr LONG kNoDeviceFont = -1;

struct FontSubstRecord {
  WCHAR szFaceName[kSubstFaceChars];  // TrueType face name, NUL-terminated when shorter
  LONG lDeviceFont;                   // index into the model's device-font table, -1 none
};

// ---- Layout checks ------------------------------------------------------------------------

static_assert(sizeof(OsVersionRecord) == 148);
static_assert(offsetof(OsVersionRecord, dwMajorVersion) == 4);
static_assert(offsetof(OsVersionRecord, dwMinorVersion) == 8);
static_assert(offsetof(OsVersionRecord, dwBuildNumber) == 12);
static_assert(offsetof(OsVersionRecord, dwPlatformId) == 16);
static_assert(offsetof(OsVersionRecord, szCSDVersion) == 20);

static_assert(sizeof(FormRecord) == 140);
static_assert(offsetof(FormRecord, sFormId) == 4);
static_assert(offsetof(FormRecord, sPageRule) == 10);
static_assert(offsetof(FormRecord, abPageBits) == 12);

static_assert(sizeof(FontSubstRecord) == 68);
static_assert(offsetof(FontSubstRecord, lDeviceFont) == 64);

// ---- Job strings ---------------------------------------------------------------------------
//
// The rendering module writes the job strings into quoted PJL lines, so the sender filters
// them first: no control character and no double quote may reach the line.

// Escape 11000: szJobName, at most kJobNameChars characters, control characters and '"'
// become blanks, in the ANSI code page.
inline constexpr int kJobNameChars = 16;
std::string FilterJobName(std::u16string_view jobName);

// Escapes 11024 and 11025 (document and user name of the job): control characters and '"'
// become blanks, in the ANSI code page, at most kJobTextBytes bytes.
inline constexpr int kJobTextBytes = 80;
std::string FilterJobText(std::u16string_view text);

// Escapes 11027 to 11031 (the job log strings): cut to `maxChars` characters (63, the time
// and the port 31), control characters other than tab and '"' become blanks, one trailing
// backslash is dropped, backslashes are doubled; in the ANSI code page on models with
// capability Japan, else UTF-8; at most kLogTextBytes bytes, never ending inside a character
// or between the two halves of a doubled backslash.
inline constexpr int kLogTextChars = 63;
inline constexpr int kLogShortTextChars = 31;
inline constexpr int kLogTextBytes = 64;
std::string FilterLogText(std::u16string_view text, int maxChars, bool ansi);

// ---- The job information payloads -------------------------------------------------------

// One escape to send: its number, the input size it is sent with and its bytes. The size
// differs from the bytes where the escape carries its value as the size (11026, 11100).
struct EscapeCall {
  int escape = 0;
  int inputSize = 0;
  std::vector<BYTE> data;
};

// A local time of day and date.
struct JobTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// What the sender gathered about the job for the escapes that follow 10200 and 11023.
struct JobInfo {
  bool jobRead = false;          // the spooler's job could be read
  std::u16string document;       // JOB_INFO_1 pDocument
  std::u16string jobUser;        // JOB_INFO_1 pUserName (else the logged-on user)
  std::u16string machine;        // JOB_INFO_1 pMachineName (else the computer name)
  std::u16string port;           // the printer's port
  JobTime submitted;             // local time
  bool ansiLog = false;          // capability Japan: log strings in the ANSI code page
  std::vector<BYTE> colorAdjust1;  // "CAUCPNT.DAT" when it is sent (empty: not sent)
  std::vector<BYTE> colorAdjust2;  // "CAUCPNV.DAT"
  std::vector<FormRecord> forms;   // overlay forms, at most kMaxFormRecords are sent
  std::u16string jobName;          // szJobName of the record
};

// The escapes of the first page after 10200 and 11023, in order: 11024, 11025, 11026 (size
// 0), 11020 and 11021 (empty: no accounting), 11027 to 11031, 11011 and 11012 (when given),
// 11010 per form, 11000.
std::vector<EscapeCall> BuildJobEscapes(JobInfo const& job);

// Escape 10200.
EscapeCall OsVersionEscape(OsVersionRecord const& version);
// Escape 10100 with at most kMaxFontSubstRecords records.
EscapeCall FontSubstitutionEscape(std::vector<FontSubstRecord> const& table);
// Escape 11001: the output file name, UTF-16 without terminator.
EscapeCall OutputFileEscape(std::u16string_view file);
// Escape 11100: the inch-units flag as the input size, no data.
EscapeCall InchUnitsEscape(bool inch);

}  // namespace keld
