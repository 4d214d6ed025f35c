// TReplay: plays a recorded file back into the channel values, line by line in recorded time
// (or every 10 ms in fast forward), so that readouts, charts, the recorder and the serial
// output all see the file's values as if they came live.
//
// One step is one line: the replay publishes the line's 24 values and its time (ReplayTime)
// under the acquisition lock, where the computation step, which reads ReplayActive under the
// same lock, can never overwrite them, and then arms a one-shot timer for the next line.
// Only the current and the next line are in memory; Rewind seeks back to the first data line.
//
// Timing. Each delay is worked out from an anchor (the line and the clock time at which the
// replay last started or resumed), not from the previous step, so a replay of hours keeps
// recorded time however late the timer thread wakes. Lines with equal times, or a step that
// is already late, follow at once (a zero delay).
//
// The chain of steps never forks: the single timer replaces a pending shot when armed again,
// and every arming carries a generation number that Stop, Rewind, Play and the end of the
// replay move on, so a shot that was already firing when the user pressed a button does
// nothing.
//
// Threads: steps run on the timer's thread, buttons on the user-interface thread; one mutex
// orders them. Everything that reaches the screen or another part's settings (the hooks) is
// posted to the dispatcher, in the order it happens.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/dispatcher.h"
#include "quirlo/platform/periodic_timer.h"
#include "quirlo/recording/csv_reader.h"

namespace quirlo::recording {

inline constexpr const char* kEndOfFileText = "The end of the file has been reached.";
inline constexpr const char* kEndOfFileCaption = "End of File";
inline constexpr int kFastStepMs = 10;

// The replay's one-shot timer; tests put a manual one in its place.
class TReplayTimer {
 public:
  virtual ~TReplayTimer() = default;
  // Arms the timer, replacing a shot that has not fired yet.
  virtual void Start(std::chrono::microseconds delay, std::function<void()> fire) = 0;
  virtual void Cancel() = 0;
};

class TOneShotReplayTimer final : public TReplayTimer {
 public:
  void Start(std::chrono::microseconds delay, std::function<void()> fire) override {
    timer_.Start(delay, std::move(fire));
  }
  void Cancel() override { timer_.Cancel(); }

 private:
  OneShotTimer timer_;
};

// Run on the dispatcher's thread. Each may stay unset.
struct TReplayHooks {
  std::function<void(bool fast)> showReplayBar;     // floating, Play (or FastFwd) checked
  std::function<void(bool running)> setDisplayRunning;
  std::function<void()> haltDisplay;                // Stop checked, display refresh stopped
  std::function<void()> clearChart;
  std::function<void(const std::string& text, double x)> addEventTag;
  // Fast forward: the graph, record and serial output intervals to 10 ms and back.
  std::function<void(int ms)> setGraphRate, setRecordInterval, setOutputInterval;
  std::function<void()> restoreRates, restoreRecordInterval, restoreOutputInterval;
  std::function<void(const std::string& text, const std::string& caption)> message;
};

class TReplay {
 public:
  using Clock = std::chrono::steady_clock;

  TReplay(acquisition::TAcquisitionState& state, Dispatcher& dispatcher, TReplayTimer& timer,
          TReplayHooks hooks, std::function<Clock::time_point()> clock = Clock::now);
  ~TReplay();
  TReplay(const TReplay&) = delete;
  TReplay& operator=(const TReplay&) = delete;

  // Takes an open reader (header read) and starts replaying it from its first line.
  void Begin(std::unique_ptr<TCSVReader> reader, bool fast = false);
  // From the first line: flags set, chart cleared, first line published, timer armed.
  void StartReplay(bool fast);
  // The next line (the timer, or Play after Stop). Nothing unless replaying and not halted.
  void Step();
  // Fast forward on or off; the three intervals change only when the mode does.
  void SetFast(bool on);

  // The replay bar.
  void PlayClick() { Play(false); }
  void FastFwdClick() { Play(true); }
  void StopClick();
  void RewindClick();

  // Resume: no further step, fast forward off (the intervals back). The caller clears the
  // run flags.
  void End();

  bool Fast() const;
  bool Rewound() const;
  std::uint64_t LinesPublished() const;  // since the last start

 private:
  void Play(bool fast);
  void StartLocked(bool fast);
  void StepLocked();
  // Replaying, not halted, not at the end, and a next line to go to.
  bool SteppingLocked() const;
  // Reads the line after current_, publishes current_, then arms the next step or ends.
  void ShowCurrentLocked();
  void StepFromTimer(std::uint64_t generation);
  void SetFastLocked(bool on);
  void PublishLocked(const TCsvRow& row);
  void ScheduleLocked();
  void EndOfFileLocked();
  void Halt();
  void Post(std::function<void()> work);

  acquisition::TAcquisitionState& state_;
  Dispatcher& dispatcher_;
  TReplayTimer& timer_;
  TReplayHooks hooks_;
  std::function<Clock::time_point()> clock_;

  mutable std::mutex mutex_;
  std::unique_ptr<TCSVReader> reader_;
  TCsvRow current_, next_;
  bool hasNext_ = false;
  bool fast_ = false;
  bool rewound_ = false;
  bool endReported_ = false;
  bool anchored_ = false;
  double anchorX_ = 0.0;
  Clock::time_point anchorTime_{};
  std::uint64_t generation_ = 0;
  std::uint64_t published_ = 0;
};

}  // namespace quirlo::recording
