// The text side of the serial output and the serial inputs, without ports or threads.
//
// Output: one line holds the chosen items, each followed by the delimiter (the last one
// too), then the terminator. A channel value is written with a number of decimals chosen
// by its magnitude: below 0.00001 "0", below 1 four decimals, below 10 three, below 100
// two, below 1000 one, otherwise none, rounded half away from zero.
//
// Input: an instrument sends delimited lines. TLineBuffer gathers the bytes of one input
// (8190 characters at most), hands out whole lines, and drops the text before the first
// line end after a port was opened or after the buffer overflowed, because that text is
// the tail of a line whose values would land in the wrong positions. ParseSerialLine reads
// the numbers of one line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/serial_records.h"

namespace quirlo::acquisition {

// Decimals of a channel value on the output line (0 below 0.00001, as above).
int OutputDecimals(double v);
// One channel value as sent; NaN and infinities as "NaN", "INF", "-INF".
std::string OutputValueText(double v, char decimalSeparator);

// The time item: the time of day in the locale's time format. dayFraction is a time as a
// fraction of a day (its whole days are ignored), as ReplayTime holds it.
std::string TimeOfDayText(double dayFraction);
std::string CurrentTimeText();

// The line for `cfg`'s selection. `timeText` is used for the time item. Numbers take the
// locale's separator, or '.' where that would equal the delimiter (DecimalSeparatorFor), as
// the recorder writes them. Empty when the selection is empty.
std::string BuildOutputLine(const TSerialOutCfg& cfg, const TChannelValueArray& values,
                            std::string_view timeText, char localeSeparator);

// The numbers of one line split at `delimiter` (runs of it count as one). Each field is
// read by the C library's leading-number rule (blanks skipped, then a decimal number; none
// gives 0); the line end is ignored. At most kSerialPositions fields are read.
struct TParsedLine {
  int count = 0;          // positions filled, 0 .. kSerialPositions
  bool anyNumber = false; // some field began with a number
};
TParsedLine ParseSerialLine(std::string_view line, char delimiter,
                            std::array<double, kSerialPositions>& values);

// The line end that ends an input line: '\n' for LF and CR LF, '\r' for CR and LF CR.
char LineEndFor(uint8_t terminatorIndex);

class TLineBuffer {
 public:
  static constexpr std::size_t kCapacity = 8190;

  // Starts over: empty, and the text up to the next line end is dropped (a port was
  // just opened; the instrument may be in the middle of a line).
  void Restart();

  // Room left for new bytes. When it is 0 the buffer holds no line end at all: Overflow
  // empties it.
  std::size_t Room() const { return kCapacity - size_; }
  char* End() { return text_.data() + size_; }
  void Added(std::size_t n) { size_ += n; }
  // Drops the whole content (counted as discarded) and resynchronises on the next line.
  void Overflow();

  // Calls take(line) for every whole line in order, the line end included, and keeps the
  // rest. The dropped head after Restart or Overflow is counted, not taken.
  template <class Take>
  void TakeLines(char lineEnd, Take&& take);

  std::size_t Size() const { return size_; }
  uint64_t BytesDiscarded() const { return discarded_; }

 private:
  std::array<char, kCapacity> text_{};
  std::size_t size_ = 0;
  bool resync_ = true;
  uint64_t discarded_ = 0;
};

template <class Take>
void TLineBuffer::TakeLines(char lineEnd, Take&& take) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    if (text_[i] != lineEnd) continue;
    const std::size_t length = i + 1 - start;
    if (resync_) {
      discarded_ += length;
      resync_ = false;
    } else {
      take(std::string_view(text_.data() + start, length));
    }
    start = i + 1;
  }
  if (start == 0) return;
  std::copy(text_.begin() + static_cast<std::ptrdiff_t>(start),
            text_.begin() + static_cast<std::ptrdiff_t>(size_), text_.begin());
  size_ -= start;
}

}  // namespace quirlo::acquisition
