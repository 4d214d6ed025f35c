// The system version as the entry points and the job information need it.
#pragma once

#include <keld/escapes.h>

namespace keld::ui {

// The system's version record (the 148-byte form escape 10200 carries).
OsVersionRecord SystemVersion();
// Windows NT 4 (major version 4 on the NT platform): collation is not offered there.
bool IsWindowsNT4();

}  // namespace keld::ui
