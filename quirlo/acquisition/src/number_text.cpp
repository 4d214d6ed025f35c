#include "quirlo/acquisition/number_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::acquisition {

namespace {

// Adds one unit in the last place of a run of decimal digits; answers the carry out.
bool IncrementDigits(char* first, char* last) {
  for (char* p = last; p != first;) {
    --p;
    if (*p != '9') {
      ++*p;
      return false;
    }
    *p = '0';
  }
  return true;
}

}  // namespace

char* WriteFixed(char* out, double v, int decimals, char decimalSeparator) {
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  const double a = std::fabs(v);

  // The shortest text that reads back as a: at most 309 integer digits (DBL_MAX) or, for
  // small values, leading zeros and 17 significant digits after the point.
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, a, std::chars_format::fixed);
  if (ec != std::errc()) {  // cannot happen for a finite double: the buffer holds any
    *out = '0';
    return out + 1;
  }
  const char* point = std::find(static_cast<const char*>(text), static_cast<const char*>(end), '.');
  const int intDigits = static_cast<int>(point - text);
  const int fracDigits = point == end ? 0 : static_cast<int>(end - point - 1);

  // The digits without the point, cut or padded to `decimals`, then rounded half away from
  // zero by the first digit cut off. digits[0] is room for a carry into a new leading digit.
  char digits[400 + kMaxFixedDecimals + 2];
  char* d = digits + 1;
  std::copy(static_cast<const char*>(text), point, d);
  const int keep = std::min(fracDigits, decimals);
  if (keep > 0) std::copy(point + 1, point + 1 + keep, d + intDigits);
  std::fill(d + intDigits + keep, d + intDigits + decimals, '0');
  char* digitsEnd = d + intDigits + decimals;
  if (fracDigits > decimals && point[1 + decimals] >= '5' && IncrementDigits(d, digitsEnd)) {
    *--d = '1';
  }
  const int outIntDigits = static_cast<int>(digitsEnd - d) - decimals;

  const bool zero = std::all_of(d, digitsEnd, [](char c) { return c == '0'; });
  if (v < 0 && !zero) *out++ = '-';
  out = std::copy(d, d + outIntDigits, out);
  if (decimals > 0) {
    *out++ = decimalSeparator;
    out = std::copy(d + outIntDigits, digitsEnd, out);
  }
  return out;
}

char DecimalSeparatorFor(char delimiter, char localeSeparator) {
  return localeSeparator == delimiter ? '.' : localeSeparator;
}

char DecimalSeparatorFor(char delimiter) {
  return DecimalSeparatorFor(delimiter, LocaleDecimalSeparator());
}

namespace {
std::atomic<const TSharedText*> screenDelimiter{nullptr};
}  // namespace

void FollowDelimiter(const TSharedText* delimiter) { screenDelimiter.store(delimiter); }

void UnfollowDelimiter(const TSharedText* delimiter) {
  screenDelimiter.compare_exchange_strong(delimiter, nullptr);
}

char ScreenDecimalSeparator() {
  const TSharedText* followed = screenDelimiter.load();
  if (followed == nullptr) return DecimalSeparatorFor(',');
  const std::string delimiter = followed->Get();
  return DecimalSeparatorFor(delimiter.empty() ? ',' : delimiter.front());
}

bool ParseDecimal(std::string_view text, double& value, char otherSeparator) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The digits with '.' as the point, for std::from_chars, which reads the same whatever
  // locale the process has set.
  std::string clean;
  clean.reserve(text.size());
  bool digits = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      clean += c;
      digits = true;
    } else if ((c == '.' || c == otherSeparator) && !point) {
      clean += '.';
      point = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v,
                                         std::chars_format::fixed);
  if (ec != std::errc() || end != clean.data() + clean.size()) return false;
  value = negative ? -v : v;
  return true;
}

bool ParseDecimal(std::string_view text, double& value) {
  return ParseDecimal(text, value, LocaleDecimalSeparator());
}

}  // namespace quirlo::acquisition
