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

template <typename Ex>
void fill_ex(Ex* info, Version const& v) {
  info->wServicePackMajor = v.servicePack;
  info->wServicePackMinor = 0;
  info->wSuiteMask = 0x0100;  // single user
  info->wProductType = VER_NT_WORKSTATION;
  info->wReserved = 0;
}

// GetVersionExA and GetVersionExW: `Info` is the short layout, `Ex` the long one of the same
// character width; `write_csd` writes the service-pack text into the record's field.
template <typename Info, typename Ex, typename WriteCsd>
BOOL get_version(Info* info, WriteCsd write_csd) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD const size = info->dwOSVersionInfoSize;
  if (size != sizeof(Info) && size != sizeof(Ex)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version const v = current();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  write_csd(info->szCSDVersion, v.csd);
  if (size == sizeof(Ex)) fill_ex(reinterpret_cast<Ex*>(info), v);
  return TRUE;
}

}  // namespace

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  return get_version<OSVERSIONINFOA, OSVERSIONINFOEXA>(info, [](CHAR(&out)[128], std::string const& csd) {
    std::memcpy(out, csd.data(), std::min<std::size_t>(csd.size(), 127));
  });
}

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  return get_version<OSVERSIONINFOW, OSVERSIONINFOEXW>(
      info, [](WCHAR(&out)[128], std::string const& csd) { win32::copy_truncated(win32::to_utf16(csd), out, 128); });
}
