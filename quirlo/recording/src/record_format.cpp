/*
 * Formats the text of a recording: local clock stamps, channel values whose decimals depend on
 * their size, the two-line header, and each data line. It also chooses the delimiter and cleans
 * field text. BuildDataLine and BuildHeader are built from AppendClockTime, AppendRecordedValue
 * and FieldText. The database code reuses AppendClockTime for its Time column.
 */
#include "quirlo/recording/record_format.h"

#include <time.h>

#include <chrono>
#include <cmath>

#include "quirlo/acquisition/number_text.h"

namespace quirlo::recording {

namespace {

// Keeps only the two lowest digits, so 5 becomes "05".
void AppendTwoDigits(std::string& out, int n) {
  out.push_back(static_cast<char>('0' + (n / 10) % 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

}  // namespace

TClockTime LocalClockNow() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const time_t secs = system_clock::to_time_t(time_point_cast<seconds>(now));
  // The remainder is negative for times before the epoch; the return shifts it into 0 to 999.
  const auto ms = static_cast<int>(now.time_since_epoch().count() % 1000);
  tm local{};
  localtime_r(&secs, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec, ms < 0 ? ms + 1000 : ms};
}

// Fewer decimals as the size grows. 0.00005 gives 8, 0.05 gives 5, 12.3 gives 2, 999.9 gives 1,
// and 1000 or more gives 0. Sizes below 0.00001 and NaN give -1.
int RecordedDecimals(double v) {
  const double a = std::fabs(v);
  if (!(a >= 0.00001)) return -1;  // NaN lands here too
  static constexpr double kLimits[] = {0.0001, 0.001, 0.01, 0.1, 1, 10, 100, 1000};
  static constexpr int kDecimals[] = {8, 7, 6, 5, 4, 3, 2, 1};
  for (int i = 0; i < 8; ++i) {
    if (a < kLimits[i]) return kDecimals[i];
  }
  return 0;
}

void AppendRecordedValue(std::string& out, double v, char decimalSeparator) {
  if (std::isinf(v)) {
    out.append(v > 0 ? "INF" : "-INF");
    return;
  }
  const int decimals = RecordedDecimals(v);
  // Tiny values and NaN are written as a plain 0.
  if (decimals < 0) {
    out.push_back('0');
    return;
  }
  char text[acquisition::kFixedTextCapacity];
  const char* end = acquisition::WriteFixed(text, v, decimals, decimalSeparator);
  out.append(text, static_cast<std::size_t>(end - text));
}

void AppendClockTime(std::string& out, const TClockTime& t, bool milliseconds) {
  AppendTwoDigits(out, t.hour);
  out.push_back(':');
  AppendTwoDigits(out, t.minute);
  out.push_back(':');
  AppendTwoDigits(out, t.second);
  if (milliseconds) {
    out.push_back('.');
    // Always three digits: 7 ms becomes ".007" and 123 ms becomes ".123".
    out.push_back(static_cast<char>('0' + (t.millisecond / 100) % 10));
    AppendTwoDigits(out, t.millisecond % 100);
  }
}

char DelimiterChar(const std::string& delimiter) {
  // An empty setting means comma, and the letter T means tab. Anything else uses its first
  // character.
  if (delimiter.empty()) return ',';
  if (delimiter == "T") return '\t';
  return delimiter[0];
}

std::string FieldText(std::string_view text, char delimiter) {
  std::string out(text);
  for (char& c : out) {
    // Replaces CR, LF and the delimiter with spaces, so a text can split neither a line nor a
    // field.
    if (c == '\r' || c == '\n' || c == delimiter) c = ' ';
  }
  return out;
}

void BuildDataLine(std::string& out, const TClockTime& t, bool milliseconds,
                   const std::array<double, kRecordedChannels>& values, char delimiter,
                   char decimalSeparator) {
  out.clear();
  AppendClockTime(out, t, milliseconds);
  for (double v : values) {
    out.push_back(delimiter);
    AppendRecordedValue(out, v, decimalSeparator);
  }
}

std::string BuildHeader(const std::array<std::string, kRecordedChannels>& names,
                        const std::array<std::string, kRecordedChannels>& units,
                        bool milliseconds, char delimiter) {
  // Empty names and units become a single space, so every field holds something.
  auto field = [delimiter](const std::string& text) {
    return text.empty() ? std::string(" ") : FieldText(text, delimiter);
  };
  std::string out = "Time";
  for (const auto& name : names) out += delimiter + field(name);
  out += delimiter;
  // The first line ends with an Events column, where tags go. The units line has no field under
  // it. Both lines end in CRLF.
  out += "Events\r\n";
  out += milliseconds ? "HH:MM:SS.sss" : "HH:MM:SS";
  for (const auto& unit : units) out += delimiter + field(unit);
  out += "\r\n";
  return out;
}

}  // namespace quirlo::recording
