// TCSVReader: reads back a file the recorder wrote, one line at a time.
//
// The file: line 1 is "Time", the 24 channel names and "Events"; line 2 the time format and
// the 24 units; every further line a time of day ("hh:nn:ss" or "hh:nn:ss.zzz"), the 24
// values and, on a line that carries one, an event tag. Fields are separated by the delimiter
// the file was recorded with, which is the character right after "Time" in line 1 (so a file
// recorded with ";" reads right whatever the present delimiter is). Values are fixed-point
// numbers with "." or "," as the decimal point, or "INF" / "-INF".
//
// Recordings run for days at 50 ms and reach gigabytes, so the reader streams the file
// through one fixed buffer and parses in place: memory does not grow with the file, and a
// line costs a memchr and 24 short number scans. The graph keeps a bounded digest of the
// lines and the replay reads the next line when it needs it.
//
// A line is used whole or not at all. A line whose time or any of whose 24 values does not
// read, or that is longer than kMaxLineLength, is skipped and counted, so values never move
// to another channel and one bad line does not cost the rest of the file. Everything after
// the 24th value and its delimiter is the line's tag, delimiters included. A last line
// without a line end (a recording cut off mid-write) is used only when it reads whole.
//
// Times of day carry no date: a time more than 12 hours before the previous line's means
// that midnight passed, and x then counts on from 1 (days), so time never runs backwards by
// most of a day.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quirlo/recording/record_format.h"

namespace quirlo::recording {

inline constexpr std::size_t kMaxLineLength = 64 * 1024;

// One data line: x is the time of day in days (plus whole days after each midnight).
struct TCsvRow {
  double x = 0.0;
  std::array<double, kRecordedChannels> values{};
  std::string label;
  std::uint64_t lineNumber = 0;  // 1-based line of the file
};

// Lines that could not be used, for the one message the user gets about them.
struct TCsvFaults {
  std::uint64_t badLines = 0;      // skipped lines (the torn last line not included)
  std::uint64_t firstBadLine = 0;  // its line number, 0 when there is none
  std::string firstBadText;        // its start, at most 80 characters
  bool tornLastLine = false;       // an unterminated last line that did not read whole
};

// "<n> line(s) of <file> could not be read and were skipped; the first is line <k>: <text>"
// plus a sentence on a torn last line; "" when there was no fault.
std::string CsvFaultMessage(const TCsvFaults& faults, const std::filesystem::path& file);

// Parsers of one field, shared with tests and benchmarks. Both want the whole field.
// "hh:nn:ss" or "hh:nn:ss.zzz" (1 to 3 digits of fraction, hours 0..23) -> days.
bool ParseTimeOfDay(std::string_view field, double& days);
// A recorded value: [-]digits[(.|,)digits], "INF", "-INF"; blanks around it are allowed.
bool ParseRecordedValue(std::string_view field, double& value);

class TCSVReader {
 public:
  TCSVReader();
  ~TCSVReader();
  TCSVReader(const TCSVReader&) = delete;
  TCSVReader& operator=(const TCSVReader&) = delete;

  // Opens the file and reads the two header lines. `fallbackDelimiter` is used when line 1
  // does not start with "Time" and a delimiter. False, with `error` set, when the file
  // cannot be opened or read or has no header line.
  bool Open(const std::filesystem::path& file, char fallbackDelimiter, std::string* error);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The next good data line; false at the end of the file (or after a read error, see
  // ReadError). Bad lines on the way are skipped and counted.
  bool Next(TCsvRow& row);
  // Back to the first data line; the same lines come again (and are not counted twice).
  bool Rewind();

  const std::array<std::string, kRecordedChannels>& FileNames() const { return names_; }
  const std::array<std::string, kRecordedChannels>& FileUnits() const { return units_; }
  char FieldDelimiter() const { return delimiter_; }
  const std::filesystem::path& File() const { return file_; }

  const TCsvFaults& Faults() const { return faults_; }
  std::uint64_t DataLines() const { return goodLines_; }  // good lines read so far (first pass)
  std::uint64_t FileSize() const { return fileSize_; }
  std::uint64_t BytesRead() const { return fileOffset_ - (end_ - pos_); }
  const std::string& ReadError() const { return readError_; }

 private:
  // The next raw line (without CR LF) in `line`; false at the end. `terminated` is false for
  // an unterminated last line. Over-long lines come back with `tooLong` set and cut short.
  bool NextLine(std::string_view& line, bool& terminated, bool& tooLong);
  bool Fill();
  bool ParseData(std::string_view line, TCsvRow& row);
  // The 24 fields after the first of a header line; " " for each missing or empty one.
  void SplitHeader(std::string_view line, std::array<std::string, kRecordedChannels>& out) const;
  void CountBad(std::string_view line, std::uint64_t lineNumber);

  std::filesystem::path file_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t fileOffset_ = 0;  // file position of buffer_[end_]
  std::uint64_t fileSize_ = 0;
  bool eof_ = false;
  std::string readError_;
  std::string overLong_;  // the start of an over-long line, for the fault message

  char delimiter_ = ',';
  std::array<std::string, kRecordedChannels> names_;
  std::array<std::string, kRecordedChannels> units_;
  std::uint64_t dataOffset_ = 0;      // file offset of the first data line
  std::uint64_t dataLineNumber_ = 3;  // its line number
  std::uint64_t lineNumber_ = 0;      // of the last line returned by NextLine
  std::uint64_t countedUpTo_ = 0;     // lines beyond this have not been counted yet
  double previousTime_ = -1.0;        // time of day of the last good line
  double dayOffset_ = 0.0;
  TCsvFaults faults_;
  std::uint64_t goodLines_ = 0;
};

}  // namespace quirlo::recording
