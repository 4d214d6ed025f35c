// The data-channel assignment rules without widgets: the numbering of the source tree,
// what a click on a node assigns, names and units on their way to the display hub, and
// the links to the calibration and filter dialogs.
#include "quirlo/presentation/channel_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "quirlo/acquisition/app_settings.h"
#include "quirlo/presentation/input_text.h"
#include "quirlo/presentation/reset_value.h"
#include "recording_display_link.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;

struct Fixture {
  quirlo::testing::TempDir home;
  TSaver saver{home.path()};
  acq::TAcquisitionState state;
  acq::TChannelComputation computation{state};
  acq::TMathExpressions math{state};
  TRecordingDisplayLink link;
  ScriptedUiService ui;
  TChannelSetupLogic logic{state, computation, math, saver, link, ui};

  acq::TChannelDef Def(int channel) {
    std::lock_guard lock(state.AcquisitionLock);
    return state.Table[channel];
  }
};

TEST(qgui_ChannelSetup, SourceTreeNodes) {
  struct Row {
    int node;
    const char* text;
    int selected;
    int32_t kind;
    int32_t index;
  };
  const Row rows[] = {
      {0, "Analog Inputs", 1, 1, 0},         {1, "Analog Input 1", 1, 1, 0},
      {8, "Analog Input 8", 8, 1, 7},        {9, "Rate Inputs", 10, 2, 0},
      {15, "Rate 6", 15, 2, 5},              {16, "Totalizer Inputs", 17, 3, 0},
      {22, "Total 6", 22, 3, 5},             {23, "Digital Inputs", 24, 4, 0},
      {31, "Digital Input 8", 31, 4, 7},     {32, "Math Channel", 32, 6, 0},
      {33, "Serial Input 1", 34, 5, 0},      {161, "Serial Position 128", 161, 5, 127},
      {162, "Serial Input 2", 163, 7, 0},    {164, "Serial Position 2", 164, 7, 1},
      {291, "Serial Input 3", 292, 8, 0},    {420, "Serial Input 4", 421, 9, 0},
      {549, "Serial Input 5", 550, 10, 0},   {678, "Serial Input 6", 679, 11, 0},
      {807, "Serial Input 7", 808, 12, 0},   {936, "Serial Input 8", 937, 13, 0},
      {1000, "Serial Position 64", 1000, 13, 63},
      {1064, "Serial Position 128", 1064, 13, 127},
      // Beyond the tree: Analog Input 1.
      {1065, "", 1, 1, 0},                   {5000, "", 1, 1, 0},
      {-1, "", 1, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.node);
    EXPECT_EQ(TSourceTree::NodeText(r.node), r.text);
    const TSourceTree::TChoice c = TSourceTree::Choose(r.node);
    EXPECT_EQ(c.node, r.selected);
    EXPECT_EQ(c.kind, r.kind);
    EXPECT_EQ(c.index, r.index);
  }
  // Every node of the tree leads to a source that shows that very node again.
  for (int node = 0; node < TSourceTree::kNodeCount; ++node) {
    const TSourceTree::TChoice c = TSourceTree::Choose(node);
    ASSERT_EQ(TSourceTree::NodeOf(c.kind, c.index), c.node) << node;
  }
  // Stored sources the tree does not hold select no node.
  EXPECT_EQ(TSourceTree::NodeOf(0, 0), -1);
  EXPECT_EQ(TSourceTree::NodeOf(14, 0), -1);
  EXPECT_EQ(TSourceTree::NodeOf(1, 8), -1);
  EXPECT_EQ(TSourceTree::NodeOf(5, 128), -1);
  EXPECT_EQ(TSourceTree::NodeOf(3, -1), -1);
}

TEST(qgui_ChannelSetup, ChoosingASourceAssignsAndCleansUp) {
  Fixture f;
  f.logic.SelectChannel(4);
  f.math.SetExpression(4, "tot[ch1]+time");
  {
    std::lock_guard lock(f.state.AcquisitionLock);
    f.state.State.Offset[4] = 7.5;
  }

  // "Math Channel": the expression stays, Math Setup is enabled, the hint is armed once;
  // the offset of what the channel was before does not carry over, a math channel's own
  // offset (its last reset) does.
  EXPECT_EQ(f.logic.ChooseSource(32), 32);
  EXPECT_EQ(f.math.ExpressionText(4), "tot[ch1]+time");
  EXPECT_EQ(f.Def(4).IsMath, 1);
  EXPECT_DOUBLE_EQ(f.state.State.Offset[4], 0.0);
  f.state.State.Offset[4] = 7.5;
  EXPECT_TRUE(f.logic.Shown().mathSetupEnabled);
  EXPECT_TRUE(f.logic.TakeMathHintRequest());
  EXPECT_FALSE(f.logic.TakeMathHintRequest());
  f.logic.ChooseSource(32);
  EXPECT_FALSE(f.logic.TakeMathHintRequest());  // once per run
  EXPECT_DOUBLE_EQ(f.state.State.Offset[4], 7.5);

  // A total (through its group): first total, offset back to 0, expression gone.
  EXPECT_EQ(f.logic.ChooseSource(16), 17);
  const acq::TChannelDef total = f.Def(4);
  EXPECT_EQ(+total.SourceKind, 3);
  EXPECT_EQ(+total.SourceIndex, 0);
  EXPECT_EQ(total.IsMath, 0);
  EXPECT_EQ(f.math.ExpressionText(4), "");
  EXPECT_DOUBLE_EQ(f.state.State.Offset[4], 0.0);
  EXPECT_FALSE(f.logic.Shown().mathSetupEnabled);

  // Any other source keeps an offset; "Serial Input 3" stores kind 8, index 0.
  f.state.State.Offset[4] = 2.0;
  f.math.SetExpression(4, "ch1");
  EXPECT_EQ(f.logic.ChooseSource(291), 292);
  EXPECT_EQ(+f.Def(4).SourceKind, 8);
  EXPECT_EQ(+f.Def(4).SourceIndex, 0);
  EXPECT_EQ(f.math.ExpressionText(4), "");
  EXPECT_DOUBLE_EQ(f.state.State.Offset[4], 2.0);
  EXPECT_EQ(f.logic.Shown().node, 292);

  // Only the selected channel changed; each click refreshed the readouts' buttons.
  EXPECT_EQ(+f.Def(3).SourceKind, 1);
  EXPECT_EQ(f.link.log, std::vector<std::string>(4, "buttons"));
}

TEST(qgui_ChannelSetup, MathSetupAndHintFollowTheEditor) {
  Fixture f;
  std::vector<int> edited;
  std::vector<int> closed;
  bool editorOpen = false;
  f.logic.SetMathEditor([&](int i) { edited.push_back(i); }, [&] { return editorOpen; },
                        [&](int i) { closed.push_back(i); });
  f.logic.SelectChannel(2);
  f.logic.MathSetup();  // not a math channel: nothing opens
  f.logic.ChooseSource(32);
  f.logic.MathSetup();
  EXPECT_EQ(edited, std::vector<int>{2});
  EXPECT_TRUE(f.logic.MathHintDue());
  editorOpen = true;
  EXPECT_FALSE(f.logic.MathHintDue());
  EXPECT_TRUE(closed.empty());

  // Leaving math (here for a rate) closes an editor open for that channel; another math
  // choice does not.
  f.logic.ChooseSource(10);
  f.logic.SelectChannel(5);
  f.logic.ChooseSource(32);
  EXPECT_EQ(closed, std::vector<int>{2});
}

TEST(qgui_ChannelSetup, NamesAndUnitsReachTheHub) {
  Fixture f;
  int refills = 0;
  f.logic.SetListRefill([&] {
    ++refills;
    f.link.log.push_back("refill");
  });
  f.logic.BroadcastNames();
  ASSERT_EQ(f.link.names, &f.logic.Names());
  ASSERT_EQ(f.link.units, &f.logic.Units());
  ASSERT_EQ(f.link.log.size(), 1u + 24 + 1 + 24);
  EXPECT_EQ(f.link.log[0], "lists");
  EXPECT_EQ(f.link.log[1], "name 0 Channel 1");
  EXPECT_EQ(f.link.log[24], "name 23 Channel 24");
  EXPECT_EQ(f.link.log[25], "refill");
  EXPECT_EQ(f.link.log[26], "units 0 Units");

  // A name of 40 characters keeps 35; the lists follow, the other channels are resent.
  f.logic.SelectChannel(7);
  f.link.log.clear();
  f.logic.CommitName("Pump Discharge Pressure Upstream Valve");
  EXPECT_EQ(acq::FieldText(f.Def(7).Name), "Pump Discharge Pressure Upstream Va");
  EXPECT_EQ(f.logic.Names()[7], "Pump Discharge Pressure Upstream Va");
  EXPECT_EQ(f.link.log[8], "name 7 Pump Discharge Pressure Upstream Va");
  EXPECT_EQ(refills, 2);

  // A cut that would split a character keeps the whole characters before it.
  f.logic.CommitUnits(std::string(34, 'm') + "\xc2\xb3/min");
  EXPECT_EQ(f.logic.Units()[7], std::string(34, 'm'));
  f.logic.CommitUnits(std::string(33, 'm') + "\xc2\xb3/min");
  EXPECT_EQ(f.logic.Units()[7], std::string(33, 'm') + "\xc2\xb3");
  EXPECT_EQ(refills, 4);

  f.logic.CommitUnits("psi");
  EXPECT_EQ(f.logic.Units()[7], "psi");
  EXPECT_EQ(f.link.log.back(), "units 23 Units");
  EXPECT_EQ(refills, 5);

  // Leaving a field unchanged broadcasts nothing.
  f.link.log.clear();
  f.logic.CommitName("Pump Discharge Pressure Upstream Valve");
  f.logic.CommitUnits("psi");
  EXPECT_TRUE(f.link.log.empty());
  EXPECT_EQ(f.logic.Shown().units, "psi");
}

TEST(qgui_ChannelSetup, CalibrateAndFilterLeadToTheInput) {
  struct Row {
    int32_t kind;
    int32_t index;
    bool opens;
    TInputKind input;
  };
  const Row rows[] = {
      {1, 5, true, TInputKind::Analog},   {2, 3, true, TInputKind::Rate},
      {3, 4, true, TInputKind::Rate},     {4, 6, true, TInputKind::Digital},
      {6, 0, false, {}},                  {5, 2, false, {}},
      {13, 0, false, {}},                 {0, 0, false, {}},
      {1, 8, false, {}},  // a stored index beyond the inputs
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " index " << r.index);
    Fixture f;
    f.logic.SelectChannel(9);
    f.state.Table[9].SourceKind = r.kind;
    f.state.Table[9].SourceIndex = r.index;
    const auto cal = f.logic.CalibrateSelected();
    const auto filter = f.logic.FilterSelected();
    ASSERT_EQ(cal.has_value(), r.opens);
    ASSERT_EQ(filter.has_value(), r.opens);
    if (r.opens) {
      EXPECT_EQ(cal->kind, r.input);
      EXPECT_EQ(cal->index, r.index);
      EXPECT_EQ(filter->kind, r.input);
      const int selected = r.input == TInputKind::Analog    ? f.state.SelectedAnalog.load()
                           : r.input == TInputKind::Digital ? f.state.SelectedDigital.load()
                                                            : f.state.SelectedRate.load();
      EXPECT_EQ(selected, r.index);
      EXPECT_EQ(f.ui.CallCount(), 0u);
    } else {
      const auto calls = f.ui.Calls();
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[0].text, "This data source can not be calibrated.");
      EXPECT_EQ(calls[0].caption, "Can Not Calibrate");
      EXPECT_EQ(calls[1].text, "The selected data source can not be filtered.");
      EXPECT_EQ(calls[1].caption, "Can Not Filter");
    }
  }
}

TEST(qgui_ChannelSetup, DoneSavesTheTableAndTheValueIsShown) {
  Fixture f;
  f.logic.SelectChannel(23);
  f.logic.CommitName("Flow");
  f.logic.ChooseSource(24);
  ASSERT_TRUE(f.logic.Done());
  acq::TChannelTable stored = acq::DefaultChannelTable();
  ASSERT_TRUE(acq::LoadChannelTable(f.saver, stored));
  EXPECT_EQ(acq::FieldText(stored[23].Name), "Flow");
  EXPECT_EQ(+stored[23].SourceKind, 4);

  // While the demonstration runs, Done keeps the user's names in the file.
  f.logic.SelectChannel(0);
  f.logic.CommitName("Hookload");
  f.computation.SetDemo(true);
  ASSERT_TRUE(f.logic.Done());
  ASSERT_TRUE(acq::LoadChannelTable(f.saver, stored));
  EXPECT_EQ(acq::FieldText(stored[0].Name), "Hookload");
  EXPECT_EQ(acq::FieldText(stored[1].Units), "Units");
  EXPECT_EQ(acq::FieldText(f.Def(0).Name), "Weight");  // still on screen
  EXPECT_TRUE(f.computation.DemoOn());

  {
    std::lock_guard lock(f.state.AcquisitionLock);
    f.state.ChannelValue.Set(0, 12.5);
  }
  EXPECT_EQ(f.logic.CurrentValueText(), NumberText(12.5));

  // A table that cannot be written is not passed off as saved.
  std::filesystem::remove_all(f.home.path() / acq::kChannelFolder);
  std::ofstream(f.home.path() / acq::kChannelFolder) << "not a folder";
  f.ui.ClearCalls();
  EXPECT_FALSE(f.logic.Done());
  ASSERT_EQ(f.ui.CallCount(), 1u);
  EXPECT_NE(f.ui.Calls()[0].text.find("Cannot save the channel settings in "), std::string::npos);
}

TEST(qgui_ChannelSetup, ResetOfFlaggedChannelsRestartsTimeOnlyForATimeExpression) {
  // The Reset Channels dialog's request (next step) over real expressions: a flagged
  // "time" channel restarts the time and shows 0 for one step, then the reset value plus
  // the seconds since; flagging only a channel without "time" leaves the time running.
  struct Row {
    const char* flagged;  // expression of channel 1, the only one flagged
    bool restarts;
  };
  const Row rows[] = {{"time*2", true}, {"ch3+1", false}, {"tot[ch3]", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flagged);
    Fixture f;
    acq::TComputationHooks hooks;
    hooks.evaluateMath = [&f](int channel, const acq::TChannelValueArray& working) {
      const acq::TChannelState& st = f.state.State;
      return f.math.Evaluate(channel, acq::TMathInputs{working, st.ElapsedTime, st.Integral});
    };
    hooks.expressionUsesTimeOrTotal = [&f](int ch) { return f.math.UsesTimeOrTotal(ch); };
    hooks.resetValue = [] { return 100.0; };
    f.computation.SetHooks(hooks);
    TComputationResets resets(f.state, f.computation,
                              {{}, [&f](int ch) { return f.math.UsesTime(ch); }});
    f.logic.SelectChannel(0);
    f.logic.ChooseSource(32);
    f.math.SetExpression(0, "time");
    f.logic.SelectChannel(1);
    f.logic.ChooseSource(32);
    f.math.SetExpression(1, r.flagged);
    for (int k = 0; k < 10; ++k) f.computation.ComputeStep(acq::kFrameStep);

    TResetFlags flags{};
    flags[1] = 1;
    resets.RequestResets(flags, kResetModeNextStep, 100.0);
    EXPECT_EQ(f.state.State.RestartTime, r.restarts ? 1 : 0);
    f.computation.ComputeStep(acq::kFrameStep);
    const double time = f.state.ChannelValue.Get(0);
    EXPECT_NEAR(time, r.restarts ? 0.0 : 0.20, 1e-9);
    if (r.restarts) {
      EXPECT_DOUBLE_EQ(f.state.ChannelValue.Get(1), 0.0);
    }
    for (int k = 0; k < 5; ++k) f.computation.ComputeStep(acq::kFrameStep);
    if (r.restarts) {
      EXPECT_NEAR(f.state.ChannelValue.Get(1), 100 + 2 * 0.10, 1e-9);
    }
    EXPECT_EQ(f.state.State.ResetPending[1], 0);
  }
}

TEST(qgui_ChannelSetup, EditsWhileStepsRunOnAnotherThread) {
  // Frames compute on the timer thread while the user assigns sources, renames channels
  // and stores expressions; a thread checker sees every shared access under the lock.
  Fixture f;
  acq::TComputationHooks hooks;
  hooks.evaluateMath = [&f](int channel, const acq::TChannelValueArray& working) {
    const acq::TChannelState& st = f.state.State;
    return f.math.Evaluate(channel, acq::TMathInputs{working, st.ElapsedTime, st.Integral});
  };
  f.computation.SetHooks(hooks);
  std::atomic<bool> stop{false};
  std::thread frames([&] {
    while (!stop) f.computation.SetAnalogValues({1, 2, 3, 4, 5, 6, 7, 8});
  });
  for (int k = 0; k < 300; ++k) {
    f.logic.SelectChannel(k % acq::kChannelCount);
    f.logic.ChooseSource(k % 3 == 0 ? 17 : 32);
    f.math.SetExpression(k % acq::kChannelCount, "ch1+time");
    f.logic.CommitName("Channel " + std::to_string(k));
  }
  stop = true;
  frames.join();
  for (int i = 0; i < acq::kChannelCount; ++i) {
    const acq::TChannelDef def = f.Def(i);
    EXPECT_EQ(def.IsMath, def.SourceKind == 6 ? 1 : 0) << i;
  }
}

}  // namespace
}  // namespace quirlo::presentation
