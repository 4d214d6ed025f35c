/*
 * Plays the rows of a TCSVReader back into the acquisition state one at a time. Rows are either
 * paced to their recorded x (in days) against clock_, or stepped at kFastStepMs. Every stepping
 * field is guarded by mutex_, and UI work goes out through hooks posted to the dispatcher.
 * generation_ is raised at every change of plan. Each timer callback carries the generation
 * current when it was armed and is dropped on a mismatch, so Halt, Begin, End and rescheduling
 * void a pending step without waiting on the timer. Rows are read one ahead: current_ is the row
 * shown, and next_ decides when the next step is due and whether the file has ended.
 */
#include "quirlo/recording/replay.h"

#include <cmath>

namespace quirlo::recording {

namespace {
// x counts days: 86400 seconds times one million.
constexpr double kMicrosecondsPerDay = 86400e6;
}

TReplay::TReplay(acquisition::TAcquisitionState& state, Dispatcher& dispatcher,
                 TReplayTimer& timer, TReplayHooks hooks,
                 std::function<Clock::time_point()> clock)
    : state_(state),
      dispatcher_(dispatcher),
      timer_(timer),
      hooks_(std::move(hooks)),
      clock_(std::move(clock)) {}

// The generation is raised before Cancel, so a timer callback already under way finds a mismatch
// and does nothing.
TReplay::~TReplay() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  timer_.Cancel();
}

void TReplay::Post(std::function<void()> work) { dispatcher_.Post(std::move(work)); }

void TReplay::Begin(std::unique_ptr<TCSVReader> reader, bool fast) {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    reader_ = std::move(reader);
    rewound_ = false;
  }
  timer_.Cancel();
  StartReplay(fast);
}

void TReplay::StartReplay(bool fast) {
  std::lock_guard lock(mutex_);
  StartLocked(fast);
}

// The pace is set and the run flags are reset before the reader is rewound. A missing reader, a
// failed rewind or a file without rows ends the replay just as the end of a file would.
void TReplay::StartLocked(bool fast) {
  ++generation_;
  SetFastLocked(fast);
  if (auto show = hooks_.showReplayBar) Post([show, fast] { show(fast); });
  if (auto run = hooks_.setDisplayRunning) Post([run] { run(true); });
  {
    std::lock_guard acq(state_.AcquisitionLock);
    state_.RunFlags.ReplayActive = true;
    state_.RunFlags.ReplayComplete = false;
    state_.RunFlags.ReplayHalted = false;
  }
  if (auto clear = hooks_.clearChart) Post(clear);
  endReported_ = false;
  anchored_ = false;
  published_ = 0;
  hasNext_ = false;
  if (!reader_ || !reader_->Rewind() || !reader_->Next(current_)) {
    // Nothing to show: the replay ends as at the end of a file.
    EndOfFileLocked();
    return;
  }
  ShowCurrentLocked();
}

void TReplay::Step() {
  std::lock_guard lock(mutex_);
  StepLocked();
}

void TReplay::StepFromTimer(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return;  // replaced by a button press or a new start
  StepLocked();
}

void TReplay::StepLocked() {
  if (!SteppingLocked()) return;
  // The prefetched row becomes current. The old row lands in next_ and is overwritten by the read
  // ahead in ShowCurrentLocked.
  std::swap(current_, next_);
  ShowCurrentLocked();
}

bool TReplay::SteppingLocked() const {
  const auto& flags = state_.RunFlags;
  return flags.ReplayActive && !flags.ReplayHalted && !flags.ReplayComplete && hasNext_;
}

void TReplay::ShowCurrentLocked() {
  // The read ahead comes before publishing, so scheduling knows next_.x and the end of the file is
  // seen at once.
  hasNext_ = reader_->Next(next_);
  PublishLocked(current_);
  if (hasNext_) {
    ScheduleLocked();
  } else {
    EndOfFileLocked();
  }
}

void TReplay::PublishLocked(const TCsvRow& row) {
  {
    std::lock_guard acq(state_.AcquisitionLock);
    state_.ReplayTime = row.x;
    state_.ChannelValue.Publish(row.values);
  }
  ++published_;
  // In paced mode, the first row published after a start or a pace change pins its x to the
  // present clock time, and later rows are timed from that anchor.
  if (!anchored_ && !fast_) {
    anchored_ = true;
    anchorX_ = row.x;
    anchorTime_ = clock_();
  }
  if (!row.label.empty()) {
    if (auto tag = hooks_.addEventTag) Post([tag, text = row.label, x = row.x] { tag(text, x); });
  }
}

// The due time is anchorTime_ plus (x − anchorX_) in days. For example, with next_.x one second
// (1/86400 day) past anchorX_ and 0.3 s already gone, the delay is 700000 µs. A row already late
// gets a delay of 0.
void TReplay::ScheduleLocked() {
  std::chrono::microseconds delay{kFastStepMs * 1000};
  if (!fast_) {
    const auto due = anchorTime_ + std::chrono::microseconds(std::llround(
                                       (next_.x - anchorX_) * kMicrosecondsPerDay));
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - clock_());
    delay = left.count() > 0 ? left : std::chrono::microseconds(0);
  }
  // A new generation makes any timer armed earlier obsolete.
  const std::uint64_t generation = ++generation_;
  timer_.Start(delay, [this, generation] { StepFromTimer(generation); });
}

// Leaving fast mode here restores the normal rates. endReported_ is cleared only in StartLocked,
// so the messages come once per start, with any CSV faults posted before the end-of-file text.
void TReplay::EndOfFileLocked() {
  ++generation_;
  hasNext_ = false;
  if (auto halt = hooks_.haltDisplay) Post(halt);
  SetFastLocked(false);
  state_.RunFlags.ReplayComplete = true;
  if (endReported_) return;
  endReported_ = true;
  const std::string faults = reader_ ? CsvFaultMessage(reader_->Faults(), reader_->File()) : "";
  if (auto message = hooks_.message) {
    if (!faults.empty()) Post([message, faults] { message(faults, "Replay"); });
    Post([message] { message(kEndOfFileText, kEndOfFileCaption); });
  }
}

void TReplay::SetFast(bool on) {
  std::lock_guard lock(mutex_);
  SetFastLocked(on);
  // A step waiting with the old pace is armed again with the new one.
  if (SteppingLocked()) ScheduleLocked();
}

// Hooks are posted only on an actual switch. Leaving fast mode re-anchors at current_, so the
// paced steps go on from the row shown and not from the first row of the file.
void TReplay::SetFastLocked(bool on) {
  if (on == fast_) return;
  fast_ = on;
  anchored_ = false;
  if (on) {
    const auto g = hooks_.setGraphRate, r = hooks_.setRecordInterval, o = hooks_.setOutputInterval;
    Post([g, r, o] {
      if (g) g(kFastStepMs);
      if (r) r(kFastStepMs);
      if (o) o(kFastStepMs);
    });
  } else {
    const auto g = hooks_.restoreRates, r = hooks_.restoreRecordInterval,
               o = hooks_.restoreOutputInterval;
    Post([g, r, o] {
      if (g) g();
      if (r) r();
      if (o) o();
    });
  }
  if (!on && hasNext_) {
    // Recorded time goes on from the line now shown.
    anchored_ = true;
    anchorX_ = current_.x;
    anchorTime_ = clock_();
  }
}

// After a rewind, Play restarts from the top of the file. At the end of a file it only halts the
// display. After a halt it steps at once. Otherwise it rearms the pending step with the present
// pace.
void TReplay::Play(bool fast) {
  {
    std::lock_guard lock(mutex_);
    auto& flags = state_.RunFlags;
    if (!flags.ReplayActive) return;
    if (rewound_) {
      rewound_ = false;
      StartLocked(fast);
      return;
    }
    if (flags.ReplayComplete) {
      // At the end only Rewind leads on; Stop stays checked.
      if (auto halt = hooks_.haltDisplay) Post(halt);
      return;
    }
    if (auto run = hooks_.setDisplayRunning) Post([run] { run(true); });
    // Reads and clears the halted flag in one step.
    const bool wasHalted = flags.ReplayHalted.exchange(false);
    SetFastLocked(fast);
    if (wasHalted) {
      // Clearing the anchor makes the row shown next anchor at the present time, so a long halt
      // does not make the rows after it rush.
      anchored_ = false;
      StepLocked();  // on at once with the next line
      return;
    }
    if (hasNext_) ScheduleLocked();
  }
}

// hasNext_ is left as it is, so Play can resume from the same row.
void TReplay::Halt() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    state_.RunFlags.ReplayHalted = true;
    if (auto run = hooks_.setDisplayRunning) Post([run] { run(false); });
  }
  timer_.Cancel();
}

void TReplay::StopClick() {
  if (!state_.RunFlags.ReplayActive) return;
  Halt();
}

// Halt takes and releases mutex_ before it is locked again here. The reader itself is only rewound
// at the next Play, through StartLocked.
void TReplay::RewindClick() {
  if (!state_.RunFlags.ReplayActive) return;
  Halt();
  std::lock_guard lock(mutex_);
  if (auto clear = hooks_.clearChart) Post(clear);
  rewound_ = true;
  if (auto halt = hooks_.haltDisplay) Post(halt);
}

// Stepping stops, no rewind stays pending and the normal rates come back. The run flags are not
// changed here.
void TReplay::End() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    hasNext_ = false;
    rewound_ = false;
    SetFastLocked(false);
  }
  timer_.Cancel();
}

bool TReplay::Fast() const {
  std::lock_guard lock(mutex_);
  return fast_;
}

bool TReplay::Rewound() const {
  std::lock_guard lock(mutex_);
  return rewound_;
}

std::uint64_t TReplay::LinesPublished() const {
  std::lock_guard lock(mutex_);
  return published_;
}

}  // namespace quirlo::recording
