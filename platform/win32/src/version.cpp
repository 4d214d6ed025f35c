// GetVersionExA/W: the version the layer reports, or the one $W32_OS_VERSION names.
#include "win32/version.h"

#include "win32/error.h"
#include "win32/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Version {
  DWORD major = 6, minor = 1, build = 7601;
  std::string csd = "Service Pack 1";
  WORD servicePack = 1;
};

// "major.minor.build[ text]"; the service-pack number is the last number of the text.
Version current() {
  Version v;
  char const* env = std::getenv("W32_OS_VERSION");
  if (env == nullptr || *env == 0) return v;
  unsigned major = 0, minor = 0, build = 0;
  int used = 0;
  if (std::sscanf(env, "%u.%u.%u%n", &major, &minor, &build, &used) != 3) return v;
  char const* rest = env + used;
  if (*rest != 0 && *rest != ' ') return v;
  while (*rest == ' ') ++rest;
  v = Version{major, minor, build, std::string(rest).substr(0, 127), 0};
  if (auto const digit = v.csd.find_last_of("0123456789"); digit != std::string::npos) {
    auto const start = v.csd.find_last_not_of("0123456789", digit);
    v.servicePack = static_cast<WORD>(std::atoi(v.csd.c_str() + (start == std::string::npos ? 0 : start + 1)));
  }
  return v;
}

// Fills the fields every layout shares; `csd` writes the service-pack text.
template <typename Info, typename WriteCsd>
void fill(Info* info, Version const& v, WriteCsd csd) {
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  csd(info->szCSDVersion);
}

template <typename Ex>
void fill_ex(Ex* info, Version const& v) {
  info->wServicePackMajor = v.servicePack;
  info->wServicePackMinor = 0;
  info->wSuiteMask = 0x0100;  // single user
  info->wProductType = VER_NT_WORKSTATION;
  info->wReserved = 0;
}

}  // namespace

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD const size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version const v = current();
  fill(info, v, [&](CHAR(&out)[128]) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, v.csd.data(), std::min<std::size_t>(v.csd.size(), 127));
  });
  if (size == sizeof(OSVERSIONINFOEXA)) fill_ex(reinterpret_cast<OSVERSIONINFOEXA*>(info), v);
  return TRUE;
}

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD const size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version const v = current();
  fill(info, v, [&](WCHAR(&out)[128]) {
    std::memset(out, 0, sizeof out);
    win32::copy_truncated(win32::to_utf16(v.csd), out, 128);
  });
  if (size == sizeof(OSVERSIONINFOEXW)) fill_ex(reinterpret_cast<OSVERSIONINFOEXW*>(info), v);
  return TRUE;
}
