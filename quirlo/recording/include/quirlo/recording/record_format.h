// The texts the recorder writes: data lines, the two header lines, the live line.
//
// A data line is the local time, then the 24 channel values, each after the field
// delimiter, then (when one is pending) the delimiter and an event tag; lines end in CR LF.
// The time is "hh:nn:ss.zzz" when the record interval is below one second, else "hh:nn:ss".
//
// Each value gets a fixed number of decimals chosen by its size, so that small readings keep
// their digits and large ones do not grow a tail of noise:
//
//   |v| below 0.00001 (or NaN)  "0"          below 10     3 decimals
//   below 0.0001                8 decimals   below 100    2 decimals
//   below 0.001                 7 decimals   below 1000   1 decimal
//   below 0.01                  6 decimals   1000 or more 0 decimals
//   below 0.1                   5 decimals   +-infinity   "INF" / "-INF"
//   below 1                     4 decimals
//
// The decimals are chosen before rounding: 99.999 is "100.00". Rounding is the shared core's
// (half away from zero on the shortest decimal text). The line is built with std::to_chars into
// a buffer the caller reuses, so the record tick allocates nothing and no locale (which the
// GUI toolkit changes at start-up) can alter the numbers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "quirlo/acquisition/channel_table.h"

namespace quirlo::recording {

inline constexpr int kRecordedChannels = quirlo::acquisition::kChannelCount;

// A local clock time cut to the millisecond. Equality is what the record tick compares to
// skip a second tick in the same millisecond.
struct TClockTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  friend bool operator==(const TClockTime&, const TClockTime&) = default;
};

// The system's local time now, cut to the millisecond.
TClockTime LocalClockNow();

// Decimals of a finite value's text by the table above; -1 for the bare "0".
int RecordedDecimals(double v);

// Appends v's text to out.
void AppendRecordedValue(std::string& out, double v, char decimalSeparator);

// Appends "hh:nn:ss" or, with milliseconds, "hh:nn:ss.zzz".
void AppendClockTime(std::string& out, const TClockTime& t, bool milliseconds);

// The field delimiter as a character: "\t" or "T" is a tab, "" is ",".
char DelimiterChar(const std::string& delimiter);

// Text fit for one field: CR, LF and the delimiter become blanks.
std::string FieldText(std::string_view text, char delimiter);

// out = time, delimiter, the 24 values. The caller appends a tag and the line end.
void BuildDataLine(std::string& out, const TClockTime& t, bool milliseconds,
                   const std::array<double, kRecordedChannels>& values, char delimiter,
                   char decimalSeparator);

// The two header lines, each ending in CR LF. An empty name or unit is one blank.
std::string BuildHeader(const std::array<std::string, kRecordedChannels>& names,
                        const std::array<std::string, kRecordedChannels>& units,
                        bool milliseconds, char delimiter);

}  // namespace quirlo::recording
