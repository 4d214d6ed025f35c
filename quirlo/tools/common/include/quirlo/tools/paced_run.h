// The emulators' run loop: they advance in wall-clock time, woken every 10 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace quirlo::tools {

// Until `stop` is set or `duration` has passed, calls `catchUp` every 10 ms with the
// milliseconds since the run began; the emulator advances by what it has not yet
// covered, so that after a stall its average rate stays right.
void RunPaced(const std::atomic<bool>& stop, std::optional<std::chrono::milliseconds> duration,
              const std::function<void(int64_t elapsedMs)>& catchUp);

// The --seconds option of an emulator program as its run's duration: none for 0, which
// runs until SIGINT/SIGTERM.
std::optional<std::chrono::milliseconds> RunDuration(double seconds);

}  // namespace quirlo::tools
