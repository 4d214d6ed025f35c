/*
 * Emulated time is kept in whole milliseconds. Step turns the total elapsed time into how many
 * analog and rate packets are due and sends the missing ones in timestamp order. It then flushes
 * the pending output and obeys the host commands that are waiting. Every packet passes through
 * Send, which may corrupt it before queuing it. Pulse counts are doubles that grow only when a
 * rate packet is built, by the reported frequency times the time since the previous rate packet.
 */
#include "quirlo/tools/box_emulator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "quirlo/tools/paced_run.h"

namespace quirlo::tools {

using namespace quirlo::acquisition;

BoxConfig BoxConfig::Defaults() {
  BoxConfig c;
  // The third argument, 2 + i, differs for every input, so the eight sines do not move together.
  for (int i = 0; i < 8; ++i) c.analog[i] = Waveform::Sine(8000, 32768, 2.0 + i);
  c.frequency[0] = Waveform::Constant(100);
  return c;
}

BoxEmulator::BoxEmulator(int fd, BoxConfig config)
    : fd_(fd), config_(config), rng_(config.seed), quadrature_(config.quadratureBits) {
  // Counts are kept as doubles so fractional pulses carry over from one rate packet to the next.
  for (int i = 0; i < 6; ++i) count_[i] = config_.initialCount[i];
  const int flags = ::fcntl(fd_, F_GETFL);
  // Non-blocking lets ReadCommands stop when no byte is waiting; if F_GETFL fails, the descriptor
  // is left as it was.
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

TAnalogFrame BoxEmulator::AnalogFrameAt(double seconds) const {
  TAnalogFrame f{};
  for (int i = 0; i < 8; ++i)
    f.Reading[i] = static_cast<uint16_t>(std::clamp(std::lround(config_.analog[i].At(seconds)), 0L, 65535L));
  f.DigitalBits = config_.digitalBits;
  for (int i = 0; i < 8; ++i)
    if (config_.digital[i] && config_.digital[i]->At(seconds) > 0) f.DigitalBits |= 1u << i;
  return f;
}

int16_t BoxEmulator::FrequencyAt(int input, double seconds) const {
  double hz = config_.frequency[input].At(seconds);
  // Outside quadrature the sign is dropped, so -100 Hz reports 100.
  if (!(quadrature_ & (1u << input))) hz = std::fabs(hz);
  return static_cast<int16_t>(std::clamp(std::lround(hz), -32768L, 32767L));
}

void BoxEmulator::Step(int ms) {
  if (ms <= 0) return;
  elapsedMs_ += ms;
  const auto due = [&](int perSecond) {
    // Derived from the total time, not from the step, so uneven steps never drift: at 50 a second,
    // 1030 ms gives 51 packets due.
    return static_cast<uint64_t>(elapsedMs_ * perSecond / 1000);
  };
  // Packets in time order, each stamped with its own moment.
  const uint64_t analogTarget = config_.analogPerSecond > 0 ? due(config_.analogPerSecond) : 0;
  const uint64_t rateTarget = config_.ratePerSecond > 0 ? due(config_.ratePerSecond) : 0;
  // Time of the last rate packet sent; max keeps a rate of 0 from dividing by zero.
  double lastRate = static_cast<double>(rateDue_) / std::max(config_.ratePerSecond, 1);
  while (analogDue_ < analogTarget || rateDue_ < rateTarget) {
    // 1e300 keeps a stream with nothing due from winning the comparison below.
    const double ta = analogDue_ < analogTarget
                          ? static_cast<double>(analogDue_ + 1) / config_.analogPerSecond
                          : 1e300;
    const double tr = rateDue_ < rateTarget
                          ? static_cast<double>(rateDue_ + 1) / config_.ratePerSecond
                          : 1e300;
    // Ties go to analog: at 50 and 10 a second, the analog packet at 0.1 s goes out first.
    if (ta <= tr) {
      ++analogDue_;
      SendAnalog(ta);
    } else {
      ++rateDue_;
      SendRate(tr, tr - lastRate);
      lastRate = tr;
    }
  }
  // Commands are read after this step's packets, so a mask or a reset shows from the next step's
  // rate packets.
  Flush();
  ReadCommands();
}

void BoxEmulator::SendAnalog(double seconds) {
  const TAnalogFrame f = AnalogFrameAt(seconds);
  TAnalogPacket p = EncodeAnalogPacket(f);
  Send(p.data(), p.size());
  ++stats_.analogSent;
}

void BoxEmulator::SendRate(double seconds, double dt) {
  TRateFrame f{};
  for (int i = 0; i < 6; ++i) {
    f.Frequency[i] = FrequencyAt(i, seconds);
    // Integrates the reported, rounded value: 100 Hz over 0.1 s adds 10, and a negative quadrature
    // frequency counts down.
    count_[i] += f.Frequency[i] * dt;
    f.Count[i] = Count(i);
  }
  f.QuadratureBits = quadrature_;
  TRatePacket p = EncodeRatePacket(f);
  Send(p.data(), p.size());
  ++stats_.rateSent;
}

void BoxEmulator::Send(uint8_t* packet, std::size_t size) {
  if (config_.corruptShare > 0 && share_(rng_) < config_.corruptShare) {
    // The header bytes are never changed; adding 1..255 modulo 256 always changes the chosen byte.
    std::uniform_int_distribution<std::size_t> at(kPacketHeaderSize, size - 1);
    std::uniform_int_distribution<int> delta(1, 255);
    packet[at(rng_)] += static_cast<uint8_t>(delta(rng_));
    ++stats_.corrupted;
  }
  // A full buffer drops the whole packet, never a part of it.
  if (!pending_.Append(std::string_view(reinterpret_cast<const char*>(packet), size))) {
    ++stats_.dropped;
  }
}

void BoxEmulator::Flush() { pending_.Flush(fd_); }

void BoxEmulator::ReadCommands() {
  uint8_t buf[256];
  while (true) {
    const ssize_t r = ::read(fd_, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    for (ssize_t i = 0; i < r; ++i) {
      const auto c = commands_.FeedByte(buf[i]);
      // The receiver keeps a partial command across reads and steps.
      if (!c.complete) continue;
      if (!c.valid) {
        ++stats_.commandsBad;
        continue;
      }
      if (c.type == kTypeQuadratureMask) {
        quadrature_ = c.data & 0x3F;
      } else if (c.type == kTypeResetTotal && c.data < 6) {
        count_[c.data] = 0;
      }
      // Also reached for a reset of input 6 or above and for other types, which change nothing.
      ++stats_.commandsObeyed;
    }
  }
}

void BoxEmulator::Run(const std::atomic<bool>& stop,
                      std::optional<std::chrono::milliseconds> duration) {
  RunPaced(stop, duration, [this](int64_t elapsed) {
    // Only a positive gap steps, so a late wakeup is caught up in a single Step.
    if (elapsed > elapsedMs_) Step(static_cast<int>(elapsed - elapsedMs_));
  });
}

}  // namespace quirlo::tools
