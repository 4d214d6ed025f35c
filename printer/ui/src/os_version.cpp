/*
 * Fills an OsVersionRecord from GetVersionExA, relying on the static_assert that its layout
 * matches OSVERSIONINFOA. If the call fails, the record stays zeroed except for its size field.
 */
#include "keld/ui/os_version.h"

#include <win32/version.h>

#include <cstring>

namespace keld::ui {

static_assert(sizeof(OSVERSIONINFOA) == sizeof(OsVersionRecord));

OsVersionRecord SystemVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  OsVersionRecord record{};
  if (GetVersionExA(&info)) std::memcpy(&record, &info, sizeof record);
  record.dwOSVersionInfoSize = sizeof record;
  return record;
}

bool IsWindowsNT4() {
  OsVersionRecord const v = SystemVersion();
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4;
}

}  // namespace keld::ui
