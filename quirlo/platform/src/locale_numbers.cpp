#include "quirlo/platform/locale_numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstring>

namespace quirlo {
namespace {

std::atomic<char> chosen{'\0'};  // '\0': not asked yet

}  // namespace

char EnvironmentDecimalSeparator() {
  // A locale object of its own: "" reads the environment, and the process's locale is not
  // touched (other threads may be formatting right now).
  const locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
  char separator = '.';
  if (radix != nullptr && std::strlen(radix) == 1) {
    const unsigned char c = static_cast<unsigned char>(radix[0]);
    if (c > ' ' && c < 0x7f && !(c >= '0' && c <= '9')) separator = static_cast<char>(c);
  }
  ::freelocale(loc);
  return separator;
}

char LocaleDecimalSeparator() {
  char c = chosen.load(std::memory_order_relaxed);
  if (c == '\0') {
    c = EnvironmentDecimalSeparator();
    chosen.store(c, std::memory_order_relaxed);
  }
  return c;
}

void SetLocaleDecimalSeparator(char separator) { chosen.store(separator, std::memory_order_relaxed); }

}  // namespace quirlo
