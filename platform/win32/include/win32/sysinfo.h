// What the system tells about itself: its name, the user, the time, disk and memory.
//
// The machine has one user, the account the process runs under; its name and the host name
// come from the system. Disk space is that of the file system holding a native path or a path
// under the machine root (root.h).
#pragma once

#include "win32/base.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct ULARGE_INTEGER {
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct MEMORYSTATUSEX {
  DWORD dwLength;  // sizeof(MEMORYSTATUSEX) on entry
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD UNLEN = 256;

extern "C" {
// The host name, cut to MAX_COMPUTERNAME_LENGTH characters and upper-cased as NetBIOS names
// are. *size: the buffer's characters on entry; the characters copied (without the NUL) on
// success, or the characters needed (with the NUL) and ERROR_BUFFER_OVERFLOW.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// The account name. *size: the buffer's characters on entry, the characters copied with the
// NUL on success, or needed (ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// Free bytes for the caller, total bytes and free bytes of the file system holding `directory`
// (null: the machine root). Any of the outputs may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);
// Physical memory and swap (as the page file) from the system; dwLength must be set.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);
// The current time, UTC and local.
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
// A UTC time as local time (the system's time zone); FALSE for a time that is no date.
BOOL SystemTimeToLocalTime(const SYSTEMTIME* utc, LPSYSTEMTIME local);
}

inline constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
