/*
 * Emulates a serial instrument on emulated time. Step advances a millisecond clock, queues every
 * line whose slot has come (some spoiled at the chosen share), flushes what the line takes, and
 * reads back what arrived into the stats and the listen file. Run feeds Step the gap between
 * wall-clock elapsed time and the time already covered.
 */
#include "quirlo/tools/instrument.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

#include "quirlo/tools/paced_run.h"
#include "quirlo/tools/sim_text.h"

namespace quirlo::tools {

std::optional<std::string> TerminatorFromName(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == "LF") return "\n";
  if (upper == "CR") return "\r";
  if (upper == "CRLF") return "\r\n";
  if (upper == "LFCR") return "\n\r";
  return std::nullopt;
}

Instrument::Instrument(int fd, InstrumentConfig config)
    : fd_(fd), config_(std::move(config)), rng_(config_.seed) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (!config_.listenFile.empty()) {
    listen_.open(config_.listenFile, std::ios::binary | std::ios::app);
    if (!listen_) throw std::runtime_error("cannot open " + config_.listenFile);
  }
}

std::string Instrument::LineAt(double seconds) const {
  return SimulatorText(config_.fields, seconds, config_.delimiter, config_.decimals) +
         config_.terminator;
}

void Instrument::Step(int ms) {
  elapsedMs_ += ms;
  if (config_.linesPerSecond > 0) {
    const double t = static_cast<double>(elapsedMs_) / 1000.0;
    const auto dueNow = static_cast<uint64_t>(t * config_.linesPerSecond);
    for (; due_ < dueNow; ++due_) {
      std::string line = LineAt(static_cast<double>(due_ + 1) / config_.linesPerSecond);
      if (config_.badShare > 0 && share_(rng_) < config_.badShare) {
        ++stats_.badLines;
        // A cut line keeps half of the text before the terminator, e.g. a 12-byte line with a
        // 2-byte terminator keeps 5 bytes.
        line = share_(rng_) < 0.5 ? "#ERR#" + config_.terminator
                                  : line.substr(0, (line.size() - config_.terminator.size()) / 2);
      }
      Queue(std::move(line));
    }
  }
  Flush();
  Receive();
}

void Instrument::Queue(std::string text) {
  // A line is taken whole or not at all, and a dropped line does not count as sent.
  if (!pending_.Append(text)) {
    ++stats_.dropped;
    return;
  }
  ++stats_.linesSent;
}

void Instrument::Flush() { pending_.Flush(fd_); }

void Instrument::Receive() {
  char buf[4096];
  bool received = false;
  for (;;) {
    // The loop ends on EAGAIN once nothing is left, as well as on end of file or an error; EINTR
    // retries.
    const ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r > 0) {
      stats_.bytesReceived += static_cast<uint64_t>(r);
      received = true;
      if (listen_.is_open()) listen_.write(buf, r);
    } else if (!(r < 0 && errno == EINTR)) {
      break;
    }
  }
  // Flushed as it arrives, so the file can be read while the instrument runs; a step that
  // received nothing has nothing to flush.
  if (received && listen_.is_open()) listen_.flush();
}

void Instrument::Run(const std::atomic<bool>& stop,
                     std::optional<std::chrono::milliseconds> duration) {
  RunPaced(stop, duration, [this](int64_t elapsed) {
    // Only a forward gap is stepped, so a wake within the same millisecond adds nothing.
    if (elapsed > elapsedMs_) Step(static_cast<int>(elapsed - elapsedMs_));
  });
}

}  // namespace quirlo::tools
