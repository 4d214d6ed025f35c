/*
 * Packs an interval in milliseconds and a make-database flag into one signed 32-bit stored value
 * and unpacks it again; any interval outside the allowed range becomes the default, and
 * NearestIntervalChoice finds the closest preset.
 */
#include "quirlo/recording/interval_record.h"

#include <cstdlib>

namespace quirlo::recording {

namespace {
constexpr std::uint32_t kDatabaseBit = 0x80000000u;
}

std::int32_t EncodeIntervalRecord(const TIntervalRecord& record) {
  std::uint32_t bits = static_cast<std::uint32_t>(ValidIntervalMs(record.IntervalMs));
  // The flag takes the top bit, which a valid interval leaves free.
  if (record.MakeDatabase) bits |= kDatabaseBit;
  return static_cast<std::int32_t>(bits);
}

TIntervalRecord DecodeIntervalRecord(std::int32_t stored) {
  const auto bits = static_cast<std::uint32_t>(stored);
  // The flag bit is masked off before the interval is validated.
  return {ValidIntervalMs(bits & ~kDatabaseBit), (bits & kDatabaseBit) != 0};
}

int ValidIntervalMs(long long ms) {
  return ms >= kMinIntervalMs && ms <= kMaxIntervalMs ? static_cast<int>(ms) : kDefaultIntervalMs;
}

int NearestIntervalChoice(int ms) {
  int best = 0;
  // Ties keep the lower index, because only a strictly smaller distance replaces best.
  for (int i = 1; i < static_cast<int>(kIntervalChoices.size()); ++i) {
    if (std::llabs(static_cast<long long>(kIntervalChoices[i].ms) - ms) <
        std::llabs(static_cast<long long>(kIntervalChoices[best].ms) - ms)) {
      best = i;
    }
  }
  return best;
}

}  // namespace quirlo::recording
