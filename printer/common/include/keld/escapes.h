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

}  // namespace keld
