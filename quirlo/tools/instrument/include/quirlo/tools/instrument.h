// The serial instrument emulator: writes delimited text lines of waveform values to a
// serial line at a chosen rate, the way a scale, a flow meter or a gas detector feeds
// Quirlo's serial inputs, and records what it receives (Quirlo's serial output).
//
// Like the box emulator it lives on emulated time: Step(ms) writes every line that became
// due, then reads what has arrived. Run drives Step in real time; tests drive Step.
//
// Bad lines: a share of the lines is spoiled, half of them as garbage without a number
// ("#ERR#" and the terminator), half cut short (no terminator, so the next line runs on
// from it), as a noisy cable would.
//
// Output never blocks: text the line cannot take waits in a small buffer; when that is
// full, whole lines are dropped (counted).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quirlo/tools/pending_output.h"
#include "quirlo/tools/waveform.h"

namespace quirlo::tools {

struct InstrumentConfig {
  std::vector<Waveform> fields{Waveform::Sine(10, 50, 5)};
  double linesPerSecond = 10;
  std::string delimiter = ",";
  std::string terminator = "\r\n";
  int decimals = 2;
  double badShare = 0;  // 0 .. 1
  uint32_t seed = 1;
  std::string listenFile;  // where received bytes go ("" = nowhere)
};

struct InstrumentStats {
  uint64_t linesSent = 0;
  uint64_t badLines = 0;  // garbage or cut
  uint64_t dropped = 0;
  uint64_t bytesReceived = 0;
};

class Instrument {
 public:
  // Writes to and reads from `fd` (not owned; made non-blocking). Throws
  // std::runtime_error when the listen file cannot be opened.
  Instrument(int fd, InstrumentConfig config);

  void Step(int ms);
  void Run(const std::atomic<bool>& stop,
           std::optional<std::chrono::milliseconds> duration = std::nullopt);

  // The line due at emulated time t, terminator included.
  std::string LineAt(double seconds) const;
  const InstrumentStats& Stats() const { return stats_; }

 private:
  void Queue(std::string text);
  void Flush();
  void Receive();

  int fd_;
  InstrumentConfig config_;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> share_{0.0, 1.0};
  int64_t elapsedMs_ = 0;
  uint64_t due_ = 0;
  PendingOutput pending_;
  std::ofstream listen_;
  InstrumentStats stats_;
};

// "LF", "CR", "CRLF", "LFCR" (any case) to the terminator text; nothing otherwise.
std::optional<std::string> TerminatorFromName(const std::string& name);

}  // namespace quirlo::tools
