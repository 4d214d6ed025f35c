/*
 * Reads a recorded CSV file through a fixed buffer that is refilled with read() on a raw
 * descriptor. Open resets every counter so one reader can be reopened, takes the delimiter from
 * the "Time" header field, and reads the names line and the units line. It then notes where the
 * data starts so that Rewind can seek back there. Next returns data lines of a time of day, one
 * value per recorded channel and an optional tag, and skips bad, over-long and torn lines. Faults
 * are counted only the first time a line number is seen, so a rewound pass does not count them
 * again.
 */
#include "quirlo/recording/csv_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "quirlo/recording/record_writer.h"

namespace quirlo::recording {

namespace {

// Must stay larger than kMaxLineLength + 1: NextLine only calls a line over-long once that many
// bytes are buffered without a line end, and until then it relies on Fill to add more behind them.
constexpr std::size_t kBufferSize = 256 * 1024;  // holds several lines of the maximum length
constexpr std::size_t kFaultTextLength = 80;
// Times of day become fractions of a day, so x is measured in days.
constexpr double kSecondsPerDay = 86400.0;

// Exact powers of ten: a mantissa below 2^53 divided by one of them is correctly rounded.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The slow road for what the fast scan does not take (long mantissas, exponents).
bool ParseGeneral(std::string_view s, double& value) {
  // The field is copied because from_chars takes neither a comma decimal nor a leading '+'. For
  // example, "1,5e3" becomes "1.5e3", which gives 1500.
  if (s.empty() || s.size() > 64) return false;
  char text[65];
  std::memcpy(text, s.data(), s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (text[i] == ',') text[i] = '.';
  }
  const char* first = text[0] == '+' ? text + 1 : text;
  const auto [end, ec] = std::from_chars(first, text + s.size(), value);
  // The whole field must be used. Infinities and NaN that from_chars accepts are refused here;
  // only the literal "INF" path in ParseRecordedValue gives an infinity.
  return ec == std::errc() && end == text + s.size() && std::isfinite(value);
}

// Gives -1 when either character is not a digit, which the range checks of ParseTimeOfDay then
// reject.
int TwoDigits(const char* p) {
  return IsDigit(p[0]) && IsDigit(p[1]) ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

}  // namespace

// For example, "13:05:07.25" gives (46800 + 300 + 7 + 0.25) / 86400 ≈ 0.5452. The hour may have
// one or two digits, and a third digit fails at the ':' check.
bool ParseTimeOfDay(std::string_view f, double& days) {
  f = TrimBlanks(f);
  // h:nn:ss or hh:nn:ss, then an optional fraction of 1 to 3 digits.
  std::size_t i = 0;
  int hour = 0;
  while (i < f.size() && i < 2 && IsDigit(f[i])) hour = hour * 10 + (f[i++] - '0');
  // At least ":mm:ss" (six characters) must follow the hour.
  if (i == 0 || i + 6 > f.size() || f[i] != ':' || f[i + 3] != ':') return false;
  const int minute = TwoDigits(f.data() + i + 1);
  const int second = TwoDigits(f.data() + i + 4);
  if (hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  i += 6;
  double fraction = 0.0;
  if (i < f.size()) {
    if (f[i] != '.' && f[i] != ',') return false;
    const std::size_t digits = f.size() - i - 1;
    // The fraction has one to three digits and is divided by 10 to the power of its digit count,
    // so ".5" and ".500" both give 0.5.
    if (digits < 1 || digits > 3) return false;
    int n = 0;
    for (std::size_t k = i + 1; k < f.size(); ++k) {
      if (!IsDigit(f[k])) return false;
      n = n * 10 + (f[k] - '0');
    }
    fraction = n / kPow10[digits];
  }
  days = (hour * 3600.0 + minute * 60.0 + second + fraction) / kSecondsPerDay;
  return true;
}

// Takes the fast path for plain decimals with '.' or ',' and an optional sign. For example,
// "-12,50" gives mantissa 1250 and 2 decimals, so 1250 / 100 = 12.5, which is then negated.
bool ParseRecordedValue(std::string_view f, double& value) {
  f = TrimBlanks(f);
  const char* p = f.data();
  const char* const end = p + f.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (end - p == 3 && std::memcmp(p, "INF", 3) == 0) {
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return true;
  }
  std::uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  for (; p < end && IsDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + (*p - '0');
  if (p < end && (*p == '.' || *p == ',')) {
    for (++p; p < end && IsDigit(*p); ++p, ++digits, ++decimals)
      mantissa = mantissa * 10 + (*p - '0');
  }
  // Stopping before the end of the field is allowed only at an exponent, which goes to
  // ParseGeneral. A field with no digits, such as "" or ".", fails.
  if (p != end || digits == 0) {
    return p != end && (*p == 'e' || *p == 'E') && ParseGeneral(f, value);
  }
  // Sixteen digits or more may exceed 2^53, where the exact-division rounding no longer holds, so
  // those fields take the slow road.
  if (digits > 15 || decimals > 22) return ParseGeneral(f, value);
  const double v = static_cast<double>(mantissa) / kPow10[decimals];
  value = negative ? -v : v;
  return true;
}

// Returns an empty string when nothing was skipped or cut off; the bad-line and torn-line
// sentences are joined by a newline.
std::string CsvFaultMessage(const TCsvFaults& faults, const std::filesystem::path& file) {
  std::string text;
  if (faults.badLines > 0) {
    text = std::to_string(faults.badLines) + (faults.badLines == 1 ? " line" : " lines") +
           " of " + file.string() + " could not be read and " +
           (faults.badLines == 1 ? "was" : "were") + " skipped; the first is line " +
           std::to_string(faults.firstBadLine) + ": \"" + faults.firstBadText + "\".";
  }
  if (faults.tornLastLine) {
    if (!text.empty()) text += "\n";
    text += "The last line of " + file.string() +
            " is incomplete (the recording was cut off) and was not used.";
  }
  return text;
}

TCSVReader::TCSVReader() : buffer_(kBufferSize) {}

TCSVReader::~TCSVReader() { Close(); }

void TCSVReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The fail lambda closes the descriptor, so a failed Open leaves the reader closed with its state
// reset.
bool TCSVReader::Open(const std::filesystem::path& file, char fallbackDelimiter,
                      std::string* error) {
  Close();
  file_ = file;
  pos_ = end_ = 0;
  fileOffset_ = fileSize_ = 0;
  eof_ = false;
  readError_.clear();
  faults_ = {};
  goodLines_ = countedUpTo_ = lineNumber_ = 0;
  previousTime_ = -1.0;
  dayOffset_ = 0.0;
  names_.fill(" ");
  units_.fill(" ");
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    Close();
    return false;
  };
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return fail(ErrnoText("Cannot open", file, errno));
  struct stat st {};
  // When fstat fails, fileSize_ stays 0.
  if (::fstat(fd_, &st) == 0) fileSize_ = static_cast<std::uint64_t>(st.st_size);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);

  std::string_view line;
  bool terminated = false, tooLong = false;
  // No first line means either an empty file or a read error; readError_ tells the two apart.
  if (!NextLine(line, terminated, tooLong)) {
    return fail(readError_.empty() ? "The file " + file.string() + " is empty." : readError_);
  }
  if (tooLong) {
    return fail("The first line of " + file.string() + " is longer than " +
                std::to_string(kMaxLineLength) + " characters: it is not a recording.");
  }
  // Drops a UTF-8 byte order mark so that "Time" can be matched.
  if (line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) line.remove_prefix(3);
  // The delimiter is the character right after "Time" when it is neither alphanumeric nor a space;
  // for example, "Time;Ch1" gives ';'. Otherwise the caller's fallback is used.
  const bool namedTime = line.size() > 4 && line.substr(0, 4) == "Time" &&
                         !std::isalnum(static_cast<unsigned char>(line[4])) && line[4] != ' ';
  delimiter_ = namedTime ? line[4] : fallbackDelimiter;
  SplitHeader(line, names_);
  // The second line is always taken as the units line. When it is missing or over-long, every unit
  // stays " ".
  if (NextLine(line, terminated, tooLong) && !tooLong) SplitHeader(line, units_);
  dataOffset_ = BytesRead();
  dataLineNumber_ = lineNumber_ + 1;
  // Errors during the units read show up only here, after the data start has been noted.
  if (!readError_.empty()) return fail(readError_);
  return true;
}

// Skips the first field. An empty field becomes " ", fields beyond the channel count are ignored,
// and channels the line does not reach keep their earlier text; for example, "Time,A," gives "A",
// then " ".
void TCSVReader::SplitHeader(std::string_view line,
                             std::array<std::string, kRecordedChannels>& out) const {
  // The first field ("Time", or the time format) is not a channel's.
  const std::size_t first = line.find(delimiter_);
  if (first == std::string_view::npos) return;
  std::size_t start = first + 1;
  for (auto& field : out) {
    if (start > line.size()) break;
    std::size_t d = line.find(delimiter_, start);
    if (d == std::string_view::npos) d = line.size();
    const std::string_view text = line.substr(start, d - start);
    field = text.empty() ? std::string(" ") : std::string(text);
    start = d + 1;
  }
}

// Moves the unread bytes to the front of the buffer, then reads once, retrying on EINTR. It
// returns true after any bytes arrive; at end of file it returns whether unread bytes remain.
bool TCSVReader::Fill() {
  if (eof_ || fd_ < 0) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < buffer_.size()) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readError_ = ErrnoText("Cannot read", file_, errno);
      eof_ = true;
      return false;
    }
    if (n == 0) {
      eof_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(n);
    fileOffset_ += static_cast<std::uint64_t>(n);
    return true;
  }
  return end_ > pos_;
}

// The returned view points into the buffer and stays valid only until the next Fill. A trailing
// '\r' is removed.
bool TCSVReader::NextLine(std::string_view& line, bool& terminated, bool& tooLong) {
  tooLong = false;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const std::size_t avail = end_ - pos_;
    // The search is limited to the longest allowed line plus '\r' and '\n'.
    const void* nl = std::memchr(start, '\n', std::min(avail, kMaxLineLength + 2));
    if (nl != nullptr) {
      std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      pos_ += len + 1;
      if (len > 0 && start[len - 1] == '\r') --len;
      ++lineNumber_;
      terminated = true;
      line = std::string_view(start, len);
      if (len > kMaxLineLength) {
        tooLong = true;
        line = line.substr(0, kFaultTextLength);
      }
      return true;
    }
    // No line end within that span: the start of the line is copied to overLong_ before the skip
    // refills the buffer and the view would lose its bytes.
    if (avail > kMaxLineLength + 1) {
      // Over-long: keep its start for the message, drop the rest up to its line end.
      overLong_.assign(start, kFaultTextLength);
      pos_ += kMaxLineLength;
      for (;;) {
        const void* end = std::memchr(buffer_.data() + pos_, '\n', end_ - pos_);
        if (end != nullptr) {
          pos_ = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.data()) + 1;
          break;
        }
        pos_ = end_;
        // The file ends inside the over-long line, so it is reported as unterminated.
        if (!Fill()) {
          ++lineNumber_;
          terminated = false;
          tooLong = true;
          line = overLong_;
          return true;
        }
      }
      ++lineNumber_;
      terminated = true;
      tooLong = true;
      line = overLong_;
      return true;
    }
    // At end of file, bytes left without a '\n' form an unterminated last line.
    if (!Fill()) {
      if (end_ == pos_) return false;
      // An unterminated last line.
      std::size_t len = end_ - pos_;
      const char* s = buffer_.data() + pos_;
      pos_ = end_;
      if (s[len - 1] == '\r') --len;
      ++lineNumber_;
      terminated = false;
      line = std::string_view(s, len);
      return true;
    }
  }
}

// Line numbers at or below countedUpTo_ were already counted on an earlier pass before Rewind.
void TCSVReader::CountBad(std::string_view line, std::uint64_t lineNumber) {
  if (lineNumber <= countedUpTo_) return;
  if (faults_.badLines++ == 0) {
    faults_.firstBadLine = lineNumber;
    faults_.firstBadText = std::string(line.substr(0, kFaultTextLength));
  }
}

// The time field is followed by one field per channel. Everything after the last channel's
// delimiter is the tag, which may itself contain delimiters. Fewer fields fail the line.
bool TCSVReader::ParseData(std::string_view line, TCsvRow& row) {
  const char d = delimiter_;
  const char* p = line.data();
  const char* const end = p + line.size();
  const char* field = p;
  const char* stop = static_cast<const char*>(std::memchr(field, d, line.size()));
  if (stop == nullptr) return false;
  double timeOfDay = 0.0;
  if (!ParseTimeOfDay(std::string_view(field, static_cast<std::size_t>(stop - field)), timeOfDay))
    return false;
  for (int k = 0; k < kRecordedChannels; ++k) {
    if (stop == end) return false;  // fewer than 24 values
    field = stop + 1;
    stop = static_cast<const char*>(std::memchr(field, d, static_cast<std::size_t>(end - field)));
    if (stop == nullptr) stop = end;
    if (!ParseRecordedValue(std::string_view(field, static_cast<std::size_t>(stop - field)),
                            row.values[k]))
      return false;
  }
  if (stop == end) {
    row.label.clear();
  } else {
    row.label.assign(stop + 1, end);
  }
  // Midnight passed when the clock goes back by more than half a day.
  if (previousTime_ >= 0.0 && timeOfDay < previousTime_ - 0.5) dayOffset_ += 1.0;
  previousTime_ = timeOfDay;
  row.x = dayOffset_ + timeOfDay;
  return true;
}

// Over-long lines count as bad. An unparsable unterminated last line is marked torn instead of
// bad. Blank lines are skipped silently, and a parseable unterminated last line is still returned.
bool TCSVReader::Next(TCsvRow& row) {
  std::string_view line;
  bool terminated = false, tooLong = false;
  while (NextLine(line, terminated, tooLong)) {
    const std::uint64_t number = lineNumber_;
    if (tooLong) {
      CountBad(line, number);
    } else if (ParseData(line, row)) {
      row.lineNumber = number;
      if (number > countedUpTo_) {
        ++goodLines_;
        countedUpTo_ = number;
      }
      return true;
    } else if (!terminated) {
      if (number > countedUpTo_) faults_.tornLastLine = true;
    } else if (!line.empty()) {
      CountBad(line, number);
    }
    // Every line read moves countedUpTo_ forward, so a later pass after Rewind adds nothing to the
    // counts.
    countedUpTo_ = std::max(countedUpTo_, number);
  }
  return false;
}

// Faults and countedUpTo_ are kept on purpose. Line numbering restarts at the first data line, and
// midnight tracking is reset so that x starts again from the first day.
bool TCSVReader::Rewind() {
  if (fd_ < 0) return false;
  if (::lseek(fd_, static_cast<off_t>(dataOffset_), SEEK_SET) < 0) {
    readError_ = ErrnoText("Cannot read", file_, errno);
    return false;
  }
  pos_ = end_ = 0;
  fileOffset_ = dataOffset_;
  eof_ = false;
  lineNumber_ = dataLineNumber_ - 1;
  previousTime_ = -1.0;
  dayOffset_ = 0.0;
  return true;
}

}  // namespace quirlo::recording
