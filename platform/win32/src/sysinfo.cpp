// The system's own answers: host and user names, time, disk space, memory.
#include "win32/sysinfo.h"

#include "win32/error.h"
#include "win32/root.h"
#include "win32/text.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <string>

namespace {

// *size is in-out. When the buffer is null or too small, *size gets the needed count including the
// NUL, and the caller's error code is set. On success the NUL is counted only if countNul is set:
// "HOST" stores 4 for the computer name but 5 for the user name.
BOOL copy_name(std::u16string const& name, LPWSTR buffer, LPDWORD size, bool countNul, LONG tooSmall) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = DWORD(name.size() + 1);
    SetLastError(DWORD(tooSmall));
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = DWORD(name.size() + (countNul ? 1 : 0));
  return TRUE;
}

SYSTEMTIME from_tm(std::tm const& t, int milliseconds) {
  SYSTEMTIME s{};
  s.wYear = WORD(t.tm_year + 1900);
  s.wMonth = WORD(t.tm_mon + 1);
  s.wDayOfWeek = WORD(t.tm_wday);
  s.wDay = WORD(t.tm_mday);
  s.wHour = WORD(t.tm_hour);
  s.wMinute = WORD(t.tm_min);
  s.wSecond = WORD(t.tm_sec);
  s.wMilliseconds = WORD(milliseconds);
  return s;
}

void now(LPSYSTEMTIME time, bool local) {
  if (!time) return;
  auto const point = std::chrono::system_clock::now();
  std::time_t const seconds = std::chrono::system_clock::to_time_t(point);
  // Milliseconds within the current second, taken from the same clock reading as the seconds so
  // the two agree.
  int const ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() % 1000);
  std::tm t{};
  if (local)
    localtime_r(&seconds, &t);
  else
    gmtime_r(&seconds, &t);
  *time = from_tm(t, ms);
}

}  // namespace

extern "C" {

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  char host[256] = {};
  // Passing one less than the zeroed buffer's size keeps a NUL at the end even if the name is cut.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  std::string name(host);
  // Keeps the part before the first dot, so "node7.lan" becomes "NODE7" after the clip and
  // uppercasing below.
  name = name.substr(0, name.find('.'));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return copy_name(win32::to_utf16(name), buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  std::string name;
  if (passwd const* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
  // If no passwd name is available, the decimal effective uid is used instead.
  if (name.empty()) name = std::to_string(geteuid());
  return copy_name(win32::to_utf16(name), buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  // A null directory asks about the filesystem of machine_root.
  auto const path = directory ? win32::native_path(win32::wview(directory)) : win32::machine_root();
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // statvfs block counts are in f_frsize units; f_bsize is used only when f_frsize is 0.
  ULONGLONG const unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, so freeToCaller can be less than
  // totalFree.
  if (freeToCaller) freeToCaller->QuadPart = ULONGLONG(fs.f_bavail) * unit;
  if (total) total->QuadPart = ULONGLONG(fs.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = ULONGLONG(fs.f_bfree) * unit;
  return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  // dwLength must be set to sizeof(MEMORYSTATUSEX) before the call.
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return FALSE;
  ULONGLONG const unit = info.mem_unit ? info.mem_unit : 1;
  status->ullTotalPhys = ULONGLONG(info.totalram) * unit;
  // Buffer memory counts as available. Virtual totals below are physical memory plus swap.
  status->ullAvailPhys = ULONGLONG(info.freeram + info.bufferram) * unit;
  status->ullTotalPageFile = ULONGLONG(info.totalswap) * unit;
  status->ullAvailPageFile = ULONGLONG(info.freeswap) * unit;
  status->ullTotalVirtual = status->ullTotalPhys + status->ullTotalPageFile;
  status->ullAvailVirtual = status->ullAvailPhys + status->ullAvailPageFile;
  status->ullAvailExtendedVirtual = 0;
  status->dwMemoryLoad =
      status->ullTotalPhys ? DWORD(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
  return TRUE;
}

void GetSystemTime(LPSYSTEMTIME time) { now(time, false); }

void GetLocalTime(LPSYSTEMTIME time) { now(time, true); }

BOOL SystemTimeToLocalTime(const SYSTEMTIME* utc, LPSYSTEMTIME local) {
  // Only the pointers and the month are checked. timegm normalizes other out-of-range fields, the
  // milliseconds are copied as given, and the day of the week is recomputed.
  if (!utc || !local || utc->wMonth < 1 || utc->wMonth > 12) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::tm t{};
  t.tm_year = utc->wYear - 1900;
  t.tm_mon = utc->wMonth - 1;
  t.tm_mday = utc->wDay;
  t.tm_hour = utc->wHour;
  t.tm_min = utc->wMinute;
  t.tm_sec = utc->wSecond;
  std::time_t const seconds = timegm(&t);
  std::tm out{};
  localtime_r(&seconds, &out);
  *local = from_tm(out, utc->wMilliseconds);
  return TRUE;
}

}  // extern "C"
