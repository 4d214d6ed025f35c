/*
 * Paces emulators in wall-clock time: RunPaced wakes on a 10 ms grid fixed at the start and hands
 * the callback the total elapsed milliseconds, and RunDuration turns --seconds into that loop's
 * optional limit.
 */
#include "quirlo/tools/paced_run.h"

#include <thread>

namespace quirlo::tools {

void RunPaced(const std::atomic<bool>& stop, std::optional<std::chrono::milliseconds> duration,
              const std::function<void(int64_t elapsedMs)>& catchUp) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kStep = std::chrono::milliseconds(10);
  const auto start = Clock::now();
  auto next = start;
  while (!stop.load()) {
    // Each deadline follows the previous deadline, not the wake time, so one late wake does not
    // shift the rest of the grid.
    next += kStep;
    std::this_thread::sleep_until(next);
    catchUp(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    if (duration && Clock::now() - start >= *duration) break;
  }
}

std::optional<std::chrono::milliseconds> RunDuration(double seconds) {
  if (seconds <= 0) return std::nullopt;
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

}  // namespace quirlo::tools
