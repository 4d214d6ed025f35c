// The user-interface calls modules make for messages and file choices.
//
// This system runs without a user interface: a message box is not shown but logged (standard
// error and a log the process can read back), and answers 0, the answer of a box that could
// not be created; a file dialog is not shown and answers as a dialog the user cancelled.
#pragma once

#include "win32/base.h"

#include <string>
#include <vector>

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;       // pairs of NUL-terminated texts, ended by one more NUL
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;        // 1-based
  LPWSTR lpstrFile;          // in: the proposed name; out: the chosen file
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

extern "C" {
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// FALSE, and CommDlgExtendedError() 0: no file was chosen.
BOOL GetSaveFileNameW(LPOPENFILENAMEW request);
DWORD CommDlgExtendedError();
}

namespace win32 {

// The messages logged since the last call (the latest 256), "caption: text" in UTF-8,
// oldest first.
std::vector<std::string> take_message_log();

}  // namespace win32
