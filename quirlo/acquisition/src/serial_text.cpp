/*
 * Formats the values and time sent on the serial output and parses the lines that arrive on serial
 * inputs. BuildOutputLine turns a sanitized output config and a value snapshot into one text line,
 * using OutputValueText for each channel and the given time text. ParseSerialLine splits an input
 * line on its delimiter and reads the leading number of each field into the caller's array. Input
 * numbers are read with from_chars, which ignores the locale, while output values use the decimal
 * separator passed in.
 */
#include "quirlo/acquisition/serial_text.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "quirlo/acquisition/number_text.h"

namespace quirlo::acquisition {

namespace {
// Values whose magnitude is below this are written as "0".
constexpr double kSentAsZeroBelow = 0.00001;
constexpr double kSecondsPerDay = 86400.0;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The leading number of a field, as strtod reads it in the "C" locale but without its
// hexadecimal, infinity and NaN forms: a channel value must stay a finite number.
bool LeadingNumber(std::string_view field, double& value) {
  std::size_t p = 0;
  while (p < field.size() && IsBlank(field[p])) ++p;
  // One sign at most: from_chars takes no '+', so it is skipped here, and "+-5" is no number.
  const bool plus = p < field.size() && field[p] == '+';
  if (plus) ++p;
  const char* first = field.data() + p;
  const char* last = field.data() + field.size();
  // The first character must be a digit, a point or, when no '+' came first, a minus. This rejects
  // "inf", "nan" and text fields.
  if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.' ||
                         (*first == '-' && !plus))) {
    return false;
  }
  double v = 0.0;
  // from_chars takes the longest number it can read and ignores what follows, so "12.5V" gives
  // 12.5. "-inf" gets this far and is refused by the finite check.
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec != std::errc() || end == first || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string TimeText(const std::tm& t) {
  char text[64];
  // %X is the locale's time form. If it does not fit, strftime returns 0 and the text is empty.
  const std::size_t n = std::strftime(text, sizeof text, "%X", &t);
  return std::string(text, n);
}

}  // namespace

int OutputDecimals(double v) {
  static constexpr double kDecadeTop[] = {1, 10, 100, 1000};
  const double a = std::fabs(v);
  // The negated test also sends NaN to 0 decimals.
  if (!(a >= kSentAsZeroBelow)) return 0;
  int decimals = 4;
  for (double top : kDecadeTop) {
    // Four decimals below 1, then one fewer per decade: 0.5 gets 4, 5 gets 3, 50 gets 2, 500 gets
    // 1, and 5000 and above get 0.
    if (a < top) return decimals;
    --decimals;
  }
  return 0;
}

std::string OutputValueText(double v, char decimalSeparator) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (std::fabs(v) < kSentAsZeroBelow) return "0";
  char text[kFixedTextCapacity];
  char* end = WriteFixed(text, v, OutputDecimals(v), decimalSeparator);
  return std::string(text, static_cast<std::size_t>(end - text));
}

std::string TimeOfDayText(double dayFraction) {
  // Only the fraction of the day counts: 1.75 gives 0.75, which is 64800 seconds, 18:00:00.
  // Non-finite input gives midnight.
  double f = std::isfinite(dayFraction) ? dayFraction - std::floor(dayFraction) : 0.0;
  long seconds = std::lround(f * kSecondsPerDay);
  // Rounding can reach 86400 just before midnight; that wraps to 0.
  if (seconds >= 86400) seconds = 0;
  std::tm t{};
  t.tm_hour = static_cast<int>(seconds / 3600);
  t.tm_min = static_cast<int>(seconds / 60 % 60);
  t.tm_sec = static_cast<int>(seconds % 60);
  // A day and year are set so the tm holds a valid date for strftime.
  t.tm_mday = 1;
  t.tm_year = 100;
  return TimeText(t);
}

std::string CurrentTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return TimeText(local);
}

std::string BuildOutputLine(const TSerialOutCfg& cfg, const TChannelValueArray& values,
                            std::string_view timeText, char localeSeparator) {
  TSerialOutCfg s = cfg;
  Sanitize(s);
  const int n = SelectionLength(s);
  if (n == 0) return {};
  const char delimiter = kDelimiterChars[s.DelimiterIndex];
  const char decimalSeparator = DecimalSeparatorFor(delimiter, localeSeparator);
  std::string line;
  // Every item, the last included, is followed by the delimiter, and the terminator then ends the
  // line. Example: time then one channel with ',' gives the time, ',', the value, ',', then the
  // terminator.
  for (int k = 0; k < n; ++k) {
    const int item = s.Selection[k];
    if (item == kTimeItem) {
      line += timeText;
    } else {
      // Channel items are 1-based, hence item - 1.
      line += OutputValueText(values[static_cast<std::size_t>(item - 1)], decimalSeparator);
    }
    line += delimiter;
  }
  line += kTerminators[s.TerminatorIndex];
  return line;
}

TParsedLine ParseSerialLine(std::string_view line, char delimiter,
                            std::array<double, kSerialPositions>& values) {
  TParsedLine result;
  std::size_t pos = 0;
  while (result.count < kSerialPositions) {
    while (pos < line.size() && line[pos] == delimiter) ++pos;
    if (pos >= line.size()) break;
    std::size_t end = line.find(delimiter, pos);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view field = line.substr(pos, end - pos);
    pos = end;
    // The line end alone (after the last delimiter) is no field.
    if (field.find_first_not_of("\r\n") == std::string_view::npos) continue;
    double v = 0.0;
    if (LeadingNumber(field, v)) result.anyNumber = true;
    // A field without a number still takes a position, with value 0. Example: "5,abc,7" gives 5,
    // 0, 7, with anyNumber set.
    values[static_cast<std::size_t>(result.count++)] = v;
  }
  return result;
}

char LineEndFor(uint8_t terminatorIndex) {
  // Terminator indexes 1 and 3 end lines at '\r'; every other index ends them at '\n'.
  return terminatorIndex == 1 || terminatorIndex == 3 ? '\r' : '\n';
}

void TLineBuffer::Restart() {
  size_ = 0;
  resync_ = true;
}

void TLineBuffer::Overflow() {
  // The dropped bytes are added to the discarded count that InputCounters reports.
  discarded_ += size_;
  size_ = 0;
  resync_ = true;
}

}  // namespace quirlo::acquisition
