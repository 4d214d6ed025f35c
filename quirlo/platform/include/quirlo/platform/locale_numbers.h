// The decimal separator of the user's locale, as the environment names it (LC_ALL, else
// LC_NUMERIC, else LANG).
//
// Not the C library's current locale: a GUI toolkit calls setlocale() at start-up and a
// headless run does not, so asking the current locale would give the windowed and the
// headless program different numbers. The environment is the same for both.
#pragma once

namespace quirlo {

// Asks the environment's LC_NUMERIC now. '.' when that locale cannot be loaded or its
// separator is not a single ASCII character (nothing else fits a byte-wide text field).
char EnvironmentDecimalSeparator();

// The environment's separator, asked once per run, unless set below.
char LocaleDecimalSeparator();

// Fixes the answer of LocaleDecimalSeparator for the rest of the run ('\0': ask the
// environment again). For runs that must not depend on the machine's locales, such as tests.
void SetLocaleDecimalSeparator(char separator);

}  // namespace quirlo
