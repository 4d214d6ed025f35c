// The calling thread's locale. A thread follows the user locale until it sets its own; a
// lookup that switches the locale for one resource and back never disturbs other threads.
#include "win32/error.h"
#include "win32/locale.h"

namespace {
thread_local LCID thread_override = 0;  // 0: follow the user locale
}

extern "C" LCID GetThreadLocale() { return thread_override != 0 ? thread_override : GetUserDefaultLCID(); }

extern "C" BOOL SetThreadLocale(LCID locale) {
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) {
    thread_override = 0;
    return TRUE;
  }
  // A locale is known when the locale table can name its language.
  if (locale == LOCALE_NEUTRAL || GetLocaleInfoW(locale, LOCALE_ILANGUAGE, nullptr, 0) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  thread_override = locale;
  return TRUE;
}
