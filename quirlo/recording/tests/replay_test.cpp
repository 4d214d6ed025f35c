#include "quirlo/recording/replay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/record_format.h"

namespace quirlo::recording {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The replay's timer in the test's hand: it keeps the last shot, Fire runs it.
class ManualTimer final : public TReplayTimer {
 public:
  void Start(microseconds delay, std::function<void()> fire) override {
    delay_ = delay;
    fire_ = std::move(fire);
  }
  void Cancel() override { fire_ = nullptr; }
  bool Pending() const { return static_cast<bool>(fire_); }
  std::function<void()> Shot() const { return fire_; }
  long DelayMs() const { return static_cast<long>(delay_.count() / 1000); }
  void Fire() {
    auto fire = std::move(fire_);
    fire_ = nullptr;
    if (fire) fire();
  }

 private:
  microseconds delay_{-1};
  std::function<void()> fire_;
};

// Line i carries the value i + k on channel k; `times` are "hh:nn:ss[.zzz]".
std::filesystem::path MakeFile(const testing::TempDir& dir, const std::vector<std::string>& times,
                               const std::string& name = "run.csv") {
  const auto path = dir.path() / name;
  std::ofstream out(path, std::ios::binary);
  out << BuildHeader({}, {}, false, ',');
  for (std::size_t i = 0; i < times.size(); ++i) {
    out << times[i];
    for (int k = 0; k < kRecordedChannels; ++k) out << "," << i + k << ".000";
    if (i == 1) out << ",second line";
    out << "\r\n";
  }
  return path;
}

class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() {
    TReplayHooks h;
    h.showReplayBar = [this](bool fast) { Log(fast ? "bar fast" : "bar"); };
    h.setDisplayRunning = [this](bool on) { Log(on ? "run" : "halt display"); };
    h.haltDisplay = [this] { Log("stop checked"); };
    h.clearChart = [this] { Log("clear"); };
    h.addEventTag = [this](const std::string& text, double) { Log("tag " + text); };
    h.setGraphRate = [this](int ms) { Log("graph " + std::to_string(ms)); };
    h.setRecordInterval = [this](int ms) { Log("record " + std::to_string(ms)); };
    h.setOutputInterval = [this](int ms) { Log("output " + std::to_string(ms)); };
    h.restoreRates = [this] { Log("restore graph"); };
    h.restoreRecordInterval = [this] { Log("restore record"); };
    h.restoreOutputInterval = [this] { Log("restore output"); };
    h.message = [this](const std::string& text, const std::string& caption) {
      Log(caption + ": " + text);
    };
    replay_ = std::make_unique<TReplay>(state_, dispatcher_, timer_, h, [this] { return now_; });
  }

  void Log(const std::string& s) { log_.push_back(s); }
  std::vector<std::string> TakeLog() {
    dispatcher_.RunPending();
    return std::exchange(log_, {});
  }
  void Begin(const std::vector<std::string>& times, bool fast = false) {
    auto reader = std::make_unique<TCSVReader>();
    ASSERT_TRUE(reader->Open(MakeFile(dir_, times), ',', nullptr));
    replay_->Begin(std::move(reader), fast);
  }
  // The line index now published (channel 0 carries it).
  int Shown() const { return static_cast<int>(state_.ChannelValue.Get(0)); }
  // Waits out the pending delay and fires.
  void Wait() {
    now_ += microseconds(timer_.DelayMs() * 1000);
    timer_.Fire();
  }
  bool Flag(const std::atomic<bool>& f) const { return f.load(); }

  testing::TempDir dir_;
  acquisition::TAcquisitionState state_;
  QueuedDispatcher dispatcher_;
  ManualTimer timer_;
  TReplay::Clock::time_point now_{std::chrono::seconds(1000)};
  std::vector<std::string> log_;
  std::unique_ptr<TReplay> replay_;
};

TEST_F(ReplayTest, DelaysFollowRecordedTimeOrTenMillisecondsFast) {
  struct Case {
    const char* name;
    std::vector<std::string> times;
    bool fast;
    std::vector<long> delays;
  };
  const std::vector<Case> cases = {
      {"1 s", {"10:00:00", "10:00:01", "10:00:02"}, false, {1000, 1000}},
      {"500 ms", {"10:00:00.000", "10:00:00.500", "10:00:01.000"}, false, {500, 500}},
      {"fast", {"10:00:00", "10:00:01", "10:00:05"}, true, {10, 10}},
      {"equal times", {"10:00:00", "10:00:00", "10:00:01"}, false, {0, 1000}},
      {"midnight", {"23:59:59", "00:00:00", "00:00:01"}, false, {1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(c.times, c.fast);
    EXPECT_EQ(Shown(), 0);
    for (std::size_t i = 0; i < c.delays.size(); ++i) {
      ASSERT_TRUE(timer_.Pending());
      EXPECT_EQ(timer_.DelayMs(), c.delays[i]);
      Wait();
      EXPECT_EQ(Shown(), static_cast<int>(i + 1));
      const auto values = state_.ChannelValue.Snapshot();
      EXPECT_EQ(values[23], static_cast<double>(i + 1 + 23));  // the whole line
    }
    EXPECT_FALSE(timer_.Pending());
    EXPECT_TRUE(Flag(state_.RunFlags.ReplayComplete));
    TakeLog();
  }
}

TEST_F(ReplayTest, DeadlinesKeepRecordedTimeWhenTheTimerWakesLate) {
  Begin({"10:00:00", "10:00:01", "10:00:02", "10:00:03"});
  now_ += milliseconds(1300);  // woke 300 ms late
  timer_.Fire();
  EXPECT_EQ(timer_.DelayMs(), 700);
  now_ += milliseconds(1800);  // so late that the next line is due
  timer_.Fire();
  EXPECT_EQ(timer_.DelayMs(), 0);
}

TEST_F(ReplayTest, BarFollowsTheStateTable) {
  Begin({"10:00:00", "10:00:01", "10:00:02"});
  // Replaying.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"bar", "run", "clear"}));
  EXPECT_TRUE(Flag(state_.RunFlags.ReplayActive));
  EXPECT_FALSE(Flag(state_.RunFlags.ReplayHalted));
  EXPECT_FALSE(Flag(state_.RunFlags.ReplayComplete));
  EXPECT_EQ(state_.ReplayTime.load() * 86400, 36000);

  // Halted by Stop: a shot that was already on its way does nothing.
  const auto stale = timer_.Shot();
  replay_->StopClick();
  EXPECT_TRUE(Flag(state_.RunFlags.ReplayHalted));
  EXPECT_FALSE(timer_.Pending());
  stale();
  replay_->Step();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"halt display"}));

  // Play after Stop goes on at once from the next line (its tag reaches the charts).
  now_ += std::chrono::seconds(30);
  replay_->PlayClick();
  EXPECT_EQ(Shown(), 1);
  stale();  // the old chain stays dead: it never forks
  EXPECT_EQ(Shown(), 1);
  EXPECT_FALSE(Flag(state_.RunFlags.ReplayHalted));
  EXPECT_EQ(timer_.DelayMs(), 1000);  // anchored anew at the line shown
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"run", "tag second line"}));

  // Rewind halts; Play after it starts from the first line.
  replay_->RewindClick();
  EXPECT_TRUE(replay_->Rewound());
  EXPECT_TRUE(Flag(state_.RunFlags.ReplayHalted));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"halt display", "clear", "stop checked"}));
  replay_->PlayClick();
  EXPECT_EQ(Shown(), 0);
  EXPECT_FALSE(replay_->Rewound());

  // At the end: Stop checked, one message, nothing more from Play or FastFwd.
  Wait();
  Wait();
  EXPECT_EQ(Shown(), 2);
  EXPECT_TRUE(Flag(state_.RunFlags.ReplayComplete));
  const auto log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "End of File: The end of the file has been reached."),
            1);
  EXPECT_EQ(log.back(), "End of File: The end of the file has been reached.");
  EXPECT_NE(std::find(log.begin(), log.end(), "stop checked"), log.end());
  replay_->FastFwdClick();
  replay_->PlayClick();
  replay_->Step();
  EXPECT_EQ(Shown(), 2);
  EXPECT_FALSE(timer_.Pending());
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"stop checked", "stop checked"}));

  // Rewind, then FastFwd: from the first line, fast.
  replay_->RewindClick();
  TakeLog();
  replay_->FastFwdClick();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(timer_.DelayMs(), 10);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"graph 10", "record 10", "output 10",
                                                 "bar fast", "run", "clear"}));
}

TEST_F(ReplayTest, FastForwardRestoresTheIntervalsOnceAtTheEndOrOnResume) {
  Begin({"10:00:00", "10:00:01", "10:00:02"});
  replay_->FastFwdClick();
  EXPECT_EQ(timer_.DelayMs(), 10);  // the waiting step is armed at the new pace
  TakeLog();
  Wait();
  Wait();
  const auto log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "restore record"), 1);
  EXPECT_FALSE(replay_->Fast());

  // A plain replay changes no interval, at its end or on Resume.
  Begin({"10:00:00", "10:00:01"});
  Wait();
  replay_->End();
  for (const auto& s : TakeLog()) EXPECT_EQ(s.find("restore"), std::string::npos) << s;

  // Resume during fast forward: the intervals come back, no step follows.
  Begin({"10:00:00", "10:00:01", "10:00:02"}, true);
  TakeLog();
  replay_->End();
  EXPECT_FALSE(timer_.Pending());
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{"restore graph", "restore record", "restore output"}));
}

TEST_F(ReplayTest, FewerThanTwoLinesPublishWhatThereIsThenEnd) {
  for (const auto& times : {std::vector<std::string>{}, std::vector<std::string>{"10:00:00"}}) {
    SCOPED_TRACE(times.size());
    state_.ChannelValue.Publish({});
    Begin(times);
    EXPECT_EQ(replay_->LinesPublished(), times.size());
    EXPECT_FALSE(timer_.Pending());
    EXPECT_TRUE(Flag(state_.RunFlags.ReplayComplete));
    const auto log = TakeLog();
    EXPECT_EQ(log.back(), "End of File: The end of the file has been reached.");
    replay_->StopClick();
    replay_->PlayClick();  // must not step past the last line
    EXPECT_EQ(replay_->LinesPublished(), times.size());
    TakeLog();
  }
}

TEST_F(ReplayTest, BadLinesAreReportedOnceAtTheEnd) {
  const auto path = MakeFile(dir_, {"10:00:00", "10:00:01"});
  std::ofstream(path, std::ios::app | std::ios::binary) << "10:00:02,broken\r\n";
  auto reader = std::make_unique<TCSVReader>();
  ASSERT_TRUE(reader->Open(path, ',', nullptr));
  replay_->Begin(std::move(reader));
  Wait();
  auto log = TakeLog();
  EXPECT_EQ(log[log.size() - 2],
            "Replay: 1 line of " + path.string() +
                " could not be read and was skipped; the first is line 5: \"10:00:02,broken\".");
  replay_->RewindClick();
  replay_->PlayClick();
  Wait();
  log = TakeLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& s) { return s.rfind("Replay:", 0) == 0; }),
            1);  // the same line, counted once
}

}  // namespace
}  // namespace quirlo::recording

namespace quirlo::recording {
namespace {

// The real one-shot timer with buttons pressed while steps run on its thread: every line is
// published once, in order, and the replay reaches its end.
TEST(ReplayThreads, ButtonsDuringStepsNeverForkOrRepeatTheChain) {
  testing::TempDir dir;
  std::vector<std::string> times;
  for (int i = 0; i < 40; ++i) times.push_back("10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  acquisition::TAcquisitionState state;
  QueuedDispatcher dispatcher;
  TOneShotReplayTimer timer;
  TReplay replay(state, dispatcher, timer, {});
  auto reader = std::make_unique<TCSVReader>();
  ASSERT_TRUE(reader->Open(MakeFile(dir, times), ',', nullptr));
  replay.Begin(std::move(reader), /*fast=*/true);
  double last = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!state.RunFlags.ReplayComplete && std::chrono::steady_clock::now() < until) {
    replay.StopClick();
    replay.FastFwdClick();
    const double shown = state.ChannelValue.Get(0);
    EXPECT_GE(shown, last);
    last = shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_TRUE(state.RunFlags.ReplayComplete);
  EXPECT_EQ(state.ChannelValue.Get(0), 39.0);
  EXPECT_EQ(replay.LinesPublished(), 40u);
  dispatcher.RunPending();
}

}  // namespace
}  // namespace quirlo::recording
