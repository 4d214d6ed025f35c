// The computation step with real math expressions, through the core that owns them: the
// order in which channels see each other, resets of time-based math channels and of
// totals, the questions readouts ask about a channel, and the math table's start-up and
// shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/platform/program_folder.h"
#include "../../platform/tests/temp_dir.h"

namespace qa = quirlo::acquisition;
namespace fs = std::filesystem;

namespace {

struct CoreFixture {
  quirlo::testing::TempDir home;
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  std::optional<qa::QuirloCore> core;

  CoreFixture() {
    quirlo::SetProgramFolder(home.path());
    core.emplace(dispatcher, ui);
  }
  qa::TAcquisitionState& State() { return core->State(); }
  void Assign(int channel, qa::TSourceKind kind, int32_t index = 0) {
    std::lock_guard lock(State().AcquisitionLock);
    State().Table[channel].SourceKind = static_cast<int32_t>(kind);
    State().Table[channel].SourceIndex = index;
  }
  void Math(int channel, const char* text) {
    Assign(channel, qa::TSourceKind::Math);
    core->Math().SetExpression(channel, text);
  }
  void Step(double dt = qa::kFrameStep) { core->Computation().ComputeStep(dt); }
  double Value(int channel) const { return core->ChannelValueOf(channel); }
};

}  // namespace

TEST(qcore_Channels, ExpressionsSeeEarlierChannelsOfThisStepAndLaterOnesOfTheLast) {
  CoreFixture f;
  f.Assign(9, qa::TSourceKind::Analog, 0);  // ch10
  f.Math(4, "ch5+1");                       // grows by 1 per step
  f.Math(2, "ch10");                        // before ch10: last step's value
  f.Math(11, "ch10");                       // after ch10: this step's value
  f.Math(12, "2*(ch10+ch13)");              // its own value of the last step
  struct Row {
    double analog;
    double ch5, ch3, ch12, ch13;
  };
  const Row rows[] = {
      {10, 1, 0, 10, 20},
      {20, 2, 10, 20, 80},
      {30, 3, 20, 30, 220},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.analog);
    f.State().Inputs.AnalogValue[0] = r.analog;
    f.Step();
    EXPECT_DOUBLE_EQ(f.Value(4), r.ch5);
    EXPECT_DOUBLE_EQ(f.Value(2), r.ch3);
    EXPECT_DOUBLE_EQ(f.Value(11), r.ch12);
    EXPECT_DOUBLE_EQ(f.Value(12), r.ch13);
  }
}

TEST(qcore_Channels, TimeTotalsAndResets) {
  CoreFixture f;
  qa::TComputationHooks hooks;
  hooks.resetValue = [] { return 100.0; };
  f.core->SetComputationHooks(hooks);
  f.Math(0, "time");
  f.Math(1, "ch3*2");        // no time, no total: a reset leaves it alone
  f.Assign(2, qa::TSourceKind::Analog, 1);
  f.Math(3, "tot[ch3]");     // the running total of ch3 before this step
  f.State().Inputs.AnalogValue[1] = 5;

  f.Step();  // the first step restarts the time
  f.Step();
  EXPECT_DOUBLE_EQ(f.Value(0), 0.02);
  EXPECT_DOUBLE_EQ(f.Value(3), 5 * 0.02);
  EXPECT_NEAR(f.core->IntegralOf(2), 5 * 0.04, 1e-12);

  // Reset all: time restarts; "time" shows 0 for one step, then 100 + the seconds since.
  f.core->Computation().ResetAll();
  f.Step();
  EXPECT_DOUBLE_EQ(f.Value(0), 0.0);
  EXPECT_DOUBLE_EQ(f.Value(1), 10.0);
  EXPECT_DOUBLE_EQ(f.Value(3), 0.0);
  for (int k = 1; k <= 5; ++k) f.Step();
  EXPECT_NEAR(f.Value(0), 100.10, 1e-9);
  EXPECT_NEAR(f.core->ElapsedTimeValue(), 0.10, 1e-12);
  // The total of ch3 grew by 5 × 0.02 per step since the reset step.
  EXPECT_NEAR(f.Value(3), 100 + 5 * 0.02 * 5, 1e-9);
  EXPECT_DOUBLE_EQ(f.Value(1), 10.0);
}

TEST(qcore_Channels, ResetWaitsUntilTheChannelCanBeReset) {
  CoreFixture f;
  std::vector<int> boxResets;
  qa::TComputationHooks hooks;
  hooks.resetValue = [] { return 50.0; };
  hooks.resetTotal = [&](int index) { boxResets.push_back(index); };
  f.core->SetComputationHooks(hooks);
  f.Assign(6, qa::TSourceKind::Rate, 4);
  f.State().Inputs.TotalValue[4] = 1234;
  f.State().State.ResetPending[6] = 1;
  f.Step();
  f.Step();
  EXPECT_EQ(f.State().State.ResetPending[6], 1);  // a rate cannot be reset: still pending
  EXPECT_TRUE(boxResets.empty());

  f.Assign(6, qa::TSourceKind::Total, 4);
  f.Step();  // honoured at once: the box resets its count, the channel keeps last value
  EXPECT_EQ(boxResets, std::vector<int>{4});
  EXPECT_EQ(f.State().State.ResetPending[6], 0);
  f.State().Inputs.TotalValue[4] = 0;  // the box's count after its reset
  f.Step();
  EXPECT_DOUBLE_EQ(f.Value(6), 50.0);
  f.State().Inputs.TotalValue[4] = 3;
  f.Step();
  EXPECT_DOUBLE_EQ(f.Value(6), 53.0);
}

TEST(qcore_Channels, WhatReadoutsAskAboutAChannel) {
  CoreFixture f;
  qa::SetFieldText(f.State().Table[3].Name, "Torque");
  f.Assign(0, qa::TSourceKind::Analog, 2);
  f.Assign(1, qa::TSourceKind::Total, 0);
  f.Math(2, "tot[ch1]");
  f.Math(3, "time*2");
  f.Math(4, "ch1+1");
  struct Row {
    int channel;
    bool analog, total, timeOrTotal;
  };
  const Row rows[] = {
      {0, true, false, false}, {1, false, true, false}, {2, false, false, true},
      {3, false, false, true}, {4, false, false, false}, {-1, false, false, false},
      {24, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.channel);
    EXPECT_EQ(f.core->IsAnalog(r.channel), r.analog);
    EXPECT_EQ(f.core->IsTotal(r.channel), r.total);
    EXPECT_EQ(f.core->UsesTimeOrTotal(r.channel), r.timeOrTotal);
  }
  EXPECT_EQ(f.core->ChannelName(3), "Torque");
  EXPECT_EQ(f.core->ChannelName(24), "");

  // Zero tares the analog input the channel reads, and nothing for other sources.
  qa::TInputCalibration& cal = f.core->Calibration();
  ASSERT_EQ(cal.CalibrateGainOffset(0, "", 7.0, 0.0), qa::TCalibrateStatus::Ok);
  ASSERT_EQ(cal.CalibrateGainOffset(2, "", 7.0, 0.0), qa::TCalibrateStatus::Ok);
  cal.ProcessAnalogFrame(qa::TAnalogFrame{});  // both read 7 now
  f.core->ZeroChannel(1);  // a total of frequency input 0: analog input 0 stays as it is
  f.core->ZeroChannel(0);
  EXPECT_DOUBLE_EQ(+cal.AnalogRecord(0).C0, 7.0);
  EXPECT_DOUBLE_EQ(+cal.AnalogRecord(2).C0, 0.0);
}

TEST(qcore_Channels, MathTableLoadsAtStartupAndMathReadsZeroAfterShutdown) {
  CoreFixture f;
  {
    std::ofstream(f.home.path() / "settings.ini") << "[PORTS]\nCOM3=/nonexistent/tty\n";
    qa::TMathTable stored{};
    std::strcpy(stored.Slot[5], "ch1+2");
    fs::create_directories(f.home.path() / "math");
    std::ofstream(f.home.path() / "math" / "math.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(&stored), sizeof stored);
  }
  std::vector<std::string> splash;
  f.core->Startup([&](const std::string& text) { splash.push_back(text); });
  const auto at = std::find(splash.begin(), splash.end(), "Restoring math settings...");
  ASSERT_NE(at, splash.end());
  ASSERT_NE(at + 1, splash.end());
  EXPECT_EQ(at[1], "Backing up math settings...");
  EXPECT_EQ(f.core->Math().ExpressionText(5), "ch1+2");

  f.Assign(5, qa::TSourceKind::Math);
  f.State().Inputs.AnalogValue[0] = 1;
  f.State().State.Offset[5] = 3;
  f.Step();
  EXPECT_DOUBLE_EQ(f.Value(5), 6.0);

  f.core->Math().SetExpression(5, "ch1*10");
  f.core->Shutdown();
  f.Step();
  EXPECT_DOUBLE_EQ(f.Value(5), 0.0);  // the table is gone: 0, offset and all
  qa::TMathTable saved{};
  std::ifstream(f.home.path() / "math" / "math.txt", std::ios::binary)
      .read(reinterpret_cast<char*>(&saved), sizeof saved);
  EXPECT_STREQ(saved.Slot[5], "ch1*10");
}
