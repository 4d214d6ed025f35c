// KELD_UI's language resource modules.
//
// The configuration module keeps almost no text of its own: messages, list strings, paper,
// source and media names, dialog templates and page pictures live in a string module
// ("KELDS%s.DLL") and a dialog module ("KELDR%s.DLL") beside it in the driver folder, where
// "%s" stands for a three-letter language abbreviation ("ENU", "DEU"). This file picks those
// modules for the user's language and looks texts and templates up in them.
//
// Candidate languages, best first: the registry's "LanguageID" and its primary language, the
// user's locale and its primary language, the registry's "DefaultLanguageID", U.S. English;
// each only when the layer knows its abbreviation, each once (in its first place).
//
// A module name without "%s" names a multi-language module: one file with several languages,
// told apart either by resource language tags (the lookup switches the thread locale) or by
// resource number offsets (string 2100 of German is 9100 when German's offset is 7000). Such
// modules are kept in a table of at most eight, one entry per module with a load count, under
// a lock: the property pages, capability queries and document events use them from their own
// threads, and one user's free never drops a module another still holds.
//
// Settings come from HKEY_LOCAL_MACHINE\SOFTWARE\Zozarad\VOTRAN\0.0 (read only); a value of
// the wrong type or size is ignored as if it were absent.
#pragma once

#include "win32/base.h"

#include <vector>

using INT_PTR = LONG_PTR;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

namespace keld::ui {

// The settings key under HKEY_LOCAL_MACHINE.
inline constexpr char16_t kLanguageKey[] = u"SOFTWARE\\Zozarad\\VOTRAN\\0.0";
// Default module name patterns (the index file may name others).
inline constexpr char16_t kDefaultStringModule[] = u"KELDS%s.DLL";
inline constexpr char16_t kDefaultDialogModule[] = u"KELDR%s.DLL";
// Most multi-language modules loaded at once.
inline constexpr int kMaxMultiLanguageModules = 8;
// Last error of LoadMultiLunguageDLL when eight multi-language modules are held.
inline constexpr LONG kErrorTooManyModules = 214;
// U.S. English, the last candidate of every list.
inline constexpr LANGID kLangEnglishUS = 1033;

// The primary-language form of a language identifier (its sublanguage made the default).
constexpr LANGID PrimaryLanguage(LANGID language) { return static_cast<LANGID>((language & 0x3FF) | 0x400); }

// Built-in resource number offset of a language in a multi-language module without language
// tags: the table's entry for the language, else for its primary language, else 0.
int BuiltinLanguageOffset(LANGID language);

}  // namespace keld::ui

// The candidate languages, best first, each once; 1033 is always in the list (last unless
// chosen earlier).
std::vector<LANGID> GetLunguageID();

// Loads the module that `pathPattern` (driver folder + module name) names for the user's
// language. The registry may override the name; a name with "%" is a single-language pattern,
// any other a multi-language module. nullptr (with the last error) when nothing loads.
HMODULE ResLoadLanguageDLL(LPCWSTR pathPattern);
// Per candidate: the pattern with its abbreviation, then with "LOC"; the first that loads.
HMODULE LoadSingleLunguageDLL(LPCWSTR pattern, const std::vector<LANGID>& candidates);
// Loads `path` and enters it in the table (or raises its load count); nullptr when the file
// does not load, or when eight other modules are held (ERROR_TOO_MANY_MODULES).
HMODULE LoadMultiLunguageDLL(LPCWSTR path, const std::vector<LANGID>& candidates);
// Releases one load of a module from ResLoadLanguageDLL; a table entry goes with its last load.
void ResFreeLanguageDLL(HMODULE module);

// String `id` in the module's best language into `buffer` (at most size - 1 units, always
// terminated when size > 0); the number of units copied, 0 (and an empty buffer) when no
// candidate language has it. A null module finds nothing.
int ResLoadString(HMODULE module, UINT id, LPWSTR buffer, int size);
// The resource number to ask the module for (with the first candidate language's offset in an
// offset module); 0 when the module has no such resource.
UINT ResFindFirstRes(HMODULE module, UINT id, LPCWSTR type);
// Runs dialog template `dialogId` of the module as a modal dialog. 0 when the template is not
// found; this system has no user interface, so a found template is not shown either: -1 with
// ERROR_NOT_SUPPORTED, the answer of a dialog that could not be created.
INT_PTR ResLanguageDialogBoxParam(HINSTANCE instance, HMODULE module, UINT dialogId, HWND owner, DLGPROC proc,
                                  LPARAM param);

// `path` (a help file name pattern, `size` units) is rewritten in place to the first existing
// help file for the candidate languages ("%s" pattern: each abbreviation, then "LOC"; a plain
// name: itself). TRUE when one exists; the buffer is unchanged otherwise.
BOOL MakeHelpFileName_for_MultiLunguage(LPWSTR path, DWORD size);
// The help file of the printer's driver registration into `name` (`size` units); empty (and
// FALSE) when the driver names none or the printer cannot be asked.
BOOL GetHelpFileName(HANDLE printer, LPWSTR name, DWORD size);
// The system's user-interface language from its version information; this system carries
// none, so FALSE with both outputs 0.
BOOL GetSystemLanguageID(LANGID* language, WORD* codePage);
