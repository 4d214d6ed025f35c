// The parts of the machine-wide store "KELD.INI" that printing needs: the font-substitution
// table of a model and the overlay definitions, turned into the records the rendering module
// receives (escapes 10100 and 11010).
//
//   [<model>,TrueType Substitutions]   <TrueType face>=<device font index, -1 none>
//   [Defined Overlay]                  <identifier, one bit>=<name>!<forms>!<page rule>!<pages>
#pragma once

#include <keld/escapes.h>
#include <keld/model_layout.h>

#include <win32/base.h>

#include <string>
#include <vector>

namespace keld {
struct DevFontObject;
}

namespace keld::ui {

inline constexpr char16_t kFontSubstSuffix[] = u"TrueType Substitutions";  // string 2041
inline constexpr char16_t kOverlaySection[] = u"Defined Overlay";          // string 2044
inline constexpr int kPageListBytes = kFormPageBitBytes;
inline constexpr int kMaxPage = 999;

// "<model>,TrueType Substitutions".
std::u16string FontSubstSection(LPCWSTR modelName);

// The model's substitution table: every key of its section, at most 107; when the section is
// empty, one entry per device font flagged as a substitution target (flag bit 3), named as
// the font, with its index. `fonts` may be null (no defaults). Returns 0.
int WMK_FetchTTFontSub(LPCWSTR modelName, DevFontObject const* fonts, std::vector<FontSubstRecord>& table);
// Rewrites the model's section from the table, in table order. TRUE when written.
BOOL WMK_SaveTTFontSub(LPCWSTR modelName, std::vector<FontSubstRecord> const& table);
// Builds the device fonts of the printer's driver data file, fetches the table (the defaults
// when none is stored) and stores it. 1 when a table was stored, 0 otherwise.
int SaveDefaultTTFontSub(HANDLE printer, ModelRecord const* info);

// The next number of a form-identifier list at *text (blanks and commas separate numbers),
// advancing *text past it: the number, -1 at the end, -2 for another character, -3 for a
// number above 32767.
int GetNextID(LPCWSTR* text);
// Parses a page list ("3-5, 7, 9-") into the 128-byte bit list (page n: bit n % 8 of byte
// n / 8). 0, -1 for an invalid character or a misplaced hyphen, -2 for a number above 999.
int GetCustomPageBmp(LPCWSTR pages, BYTE bits[kPageListBytes]);
// The form record of a stored overlay. 1, or 0 when the store has no such identifier, or its
// form list or page list is invalid.
int FetchOverlay(FormRecord* form, DWORD overlayId);

}  // namespace keld::ui
