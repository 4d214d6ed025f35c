// The Reset Value dialog's rules: headings, the "Reset to Zero" box, which reset a press of
// "Reset" asks for, and what that reset does to the live computation.
#include "quirlo/presentation/reset_value.h"

#include <gtest/gtest.h>

#include <vector>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/number_text.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::presentation {
namespace {

using acquisition::TSourceKind;

// One recorded sink call: all marks ResetAll, and the other fields copy the arguments of
// RequestResets.
struct SinkCall {
  bool all = false;
  TResetFlags flags{};
  int mode = 0;
  double value = 0;
};

// Logs every call in order, so each test can check that Reset reached the sink exactly once and
// with which flags, mode and value.
struct RecordingSink : TResetSink {
  std::vector<SinkCall> calls;
  void ResetAll() override { calls.push_back({true, {}, 0, 0}); }
  void RequestResets(const TResetFlags& f, int mode, double value) override {
    calls.push_back({false, f, mode, value});
  }
};

// The Reset Channels dialog as the Reset Value logic sees it: its visibility and its per-box
// ticks, both set directly by the tests.
struct FakeChannelsDialog : TResetChannelsView {
  bool visible = false;
  TResetFlags ticked{};
  bool IsVisible() const override { return visible; }
  bool ChannelTicked(int i) const override { return ticked[i] != 0; }
};

// Channel 2 is "Flow Total" (a total); every other channel is an analog input.
TResetChannelInfo FixedChannels() {
  // Index 2 is the only total. The other names are one-based, so index 23 reads "Channel 24".
  TResetChannelInfo info;
  info.name = [](int i) { return i == 2 ? std::string("Flow Total") : "Channel " + std::to_string(i + 1); };
  info.sourceKind = [](int i) {
    return static_cast<int32_t>(i == 2 ? TSourceKind::Total : TSourceKind::Analog);
  };
  return info;
}

// The flags of a single channel: that index is 1 and every other is 0.
TResetFlags Only(int channel) {
  TResetFlags f{};
  f[channel] = 1;
  return f;
}

// The logic reports to the recording sink and reads names and kinds from the fixed channels; the
// channels dialog is attached only by the tests that need it.
class QguiResetValue : public testing::Test {
 protected:
  ScriptedUiService ui;
  RecordingSink sink;
  FakeChannelsDialog channelsDialog;
  TResetValueLogic logic{ui, sink, FixedChannels()};
};

// A target of -1 means all totals and -2 means the selected channels. A non-negative target is
// named through the channel name function, so 2 gives "Flow Total".
TEST_F(QguiResetValue, HeadingNamesTheTarget) {
  const struct {
    int target;
    const char* heading;
  } rows[] = {
      {-1, "Reset all total channels to value below."},
      {-2, "Reset selected channel(s) to value below."},
      {2, "Reset Flow Total to value below."},
      {23, "Reset Channel 24 to value below."},
  };
  for (const auto& r : rows) {
    logic.OpenResetDialog(r.target);
    EXPECT_EQ(logic.Heading(), r.heading) << "target " << r.target;
    EXPECT_EQ(logic.ResetTarget(), r.target);
  }
}

// Typing only unchecks the box; the value changes when the box is toggled. Checking it stores 0
// and shows "0", and unchecking it parses the field, here 12.5.
TEST_F(QguiResetValue, ResetToZeroFollowsValueFieldAndTyping) {
  logic.OpenResetDialog(-1);
  EXPECT_TRUE(logic.ResetToZero());  // the value starts at 0

  logic.FieldEdited("12.5");
  EXPECT_FALSE(logic.ResetToZero());
  EXPECT_EQ(logic.GetResetValue(), 0.0);  // typing alone does not take the value
  logic.SetResetToZero(true);
  EXPECT_EQ(logic.GetResetValue(), 0.0);
  EXPECT_EQ(logic.FieldText(), "0");
  logic.FieldEdited("12.5");
  logic.SetResetToZero(false);  // unchecking takes the field's value
  EXPECT_EQ(logic.GetResetValue(), 12.5);

  // The value is kept for the next opening, which then leaves the box unchecked.
  logic.OpenResetDialog(-2);
  EXPECT_FALSE(logic.ResetToZero());
  // The kept 12.5 is shown with two decimals when the dialog reopens.
  EXPECT_EQ(logic.FieldText(), "12.50");
}

// Target -1 always asks ResetAll, whether or not the channels dialog shows. A readout reset of the
// total channel 2 asks mode 3 for that channel alone, ignoring both the stale flags and mode 4.
// Any other channel keeps mode 4 for itself. Target -2 takes the boxes ticked at the moment of
// Reset while the dialog is visible, and falls back to the flags given to SetResetMode once it is
// gone.
TEST_F(QguiResetValue, ResetPicksModeFlagsAndValue) {
  TResetFlags ticked{};
  ticked[5] = ticked[9] = 1;
  TResetFlags stale{};
  stale[0] = 1;
  const struct {
    const char* name;
    int target;
    const TResetFlags* flags;
    int mode;
    bool channelsDialogVisible;
    bool expectAll;
    int expectMode;
    TResetFlags expectFlags;
  } rows[] = {
      {"all totals", -1, nullptr, -1, false, true, 0, {}},
      {"all totals while channels dialog shows", -1, nullptr, -1, true, true, 0, {}},
      {"readout reset of a total", 2, &stale, 4, false, false, 3, Only(2)},
      {"readout reset of a total while dialog shows", 2, &stale, 4, true, false, 3, Only(2)},
      {"readout reset of another channel", 7, &stale, 4, false, false, 4, Only(7)},
      {"selected channels", -2, &stale, 4, true, false, 4, ticked},
      {"selected channels, dialog gone", -2, &stale, 4, false, false, 4, stale},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    sink.calls.clear();
    channelsDialog.visible = r.channelsDialogVisible;
    // The ticks are the same in every row, so only visibility decides between the ticked and the
    // stale flags.
    channelsDialog.ticked = ticked;
    logic.SetResetChannelsView(&channelsDialog);
    logic.OpenResetDialog(r.target);
    logic.SetResetMode(r.flags, r.mode);
    // Each row types "50", so the value check below holds for all of them.
    logic.FieldEdited("50");
    ASSERT_TRUE(logic.Reset());
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(logic.GetResetValue(), 50.0);
    EXPECT_EQ(sink.calls[0].all, r.expectAll);
    if (!r.expectAll) {
      EXPECT_EQ(sink.calls[0].mode, r.expectMode);
      EXPECT_EQ(sink.calls[0].flags, r.expectFlags);
      EXPECT_EQ(sink.calls[0].value, 50.0);
    }
  }
}

// With the box checked the field is never parsed, so "abc" neither fails nor shows a message, and
// the value is 0.
TEST_F(QguiResetValue, ResetToZeroWinsOverTheField) {
  logic.OpenResetDialog(-1);
  logic.SetResetMode(nullptr, -1);
  logic.FieldEdited("abc");
  logic.SetResetToZero(true);
  ASSERT_TRUE(logic.Reset());
  EXPECT_EQ(logic.GetResetValue(), 0.0);
  EXPECT_EQ(ui.CallCount(), 0u);
}

// Unchecking after typing "7" stores 7 before the dialog opens. The bad text then fails as a
// whole: no sink call, the value stays 7 and the mode stays 4. One message quotes the text under
// the "Reset Value" caption.
TEST_F(QguiResetValue, TextThatIsNotANumberChangesNothing) {
  logic.FieldEdited("7");
  logic.SetResetToZero(false);
  logic.OpenResetDialog(2);
  logic.SetResetMode(nullptr, 4);
  logic.FieldEdited("12,x");
  EXPECT_FALSE(logic.Reset());
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(logic.GetResetValue(), 7.0);
  EXPECT_EQ(logic.ResetMode(), 4);
  const auto calls = ui.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "'12,x' is not a valid number.");
  EXPECT_EQ(calls[0].caption, "Reset Value");
}

// In a comma locale the field is shown with the separator the readouts use and takes a
// number typed with either separator.
TEST_F(QguiResetValue, CommaLocaleNumbersAreTakenAndShownLikeTheReadouts) {
  // Sets the decimal separator to ',' and makes number text follow the shared delimiter. The
  // destructor undoes both, so later tests see the default again.
  struct CommaLocale {
    acquisition::TSharedText delimiter{";"};
    CommaLocale() {
      SetLocaleDecimalSeparator(',');
      acquisition::FollowDelimiter(&delimiter);
    }
    ~CommaLocale() {
      acquisition::UnfollowDelimiter(&delimiter);
      SetLocaleDecimalSeparator('\0');
    }
  } comma;

  // A comma, a point, and spaces around a trailing zero all parse to 12.5.
  for (const char* typed : {"12,5", "12.5", " 12,50 "}) {
    logic.OpenResetDialog(2);
    logic.FieldEdited(typed);
    ASSERT_TRUE(logic.Reset()) << typed;
    EXPECT_EQ(logic.GetResetValue(), 12.5) << typed;
  }
  EXPECT_EQ(ui.CallCount(), 0u);
  logic.OpenResetDialog(2);
  EXPECT_EQ(logic.FieldText(), "12,50");
  // A "," delimiter makes the readouts use '.', and the reopened field follows.
  comma.delimiter.Set(",");  // the readouts switch to '.', so does the field
  logic.OpenResetDialog(2);
  EXPECT_EQ(logic.FieldText(), "12.50");
  // With two commas the text is not a number, so the value stays at 12.5.
  logic.FieldEdited("1,2,3");
  EXPECT_FALSE(logic.Reset());
  EXPECT_EQ(logic.GetResetValue(), 12.5);
}

// The sink over a real computation: channel 0 totals frequency input 3, channel 1 is a math
// channel whose expression uses the time, channel 2 is an analog input.
class QguiComputationResets : public testing::Test {
 protected:
  // Channel 0 totals box 3, channel 1 is math and channel 2 is analog. The first step consumes the
  // start-up time restart, so each test begins from a computation that has already run.
  void SetUp() override {
    state.Table[0].SourceKind = static_cast<int32_t>(TSourceKind::Total);
    state.Table[0].SourceIndex = 3;
    state.Table[1].SourceKind = static_cast<int32_t>(TSourceKind::Math);
    state.Table[2].SourceKind = static_cast<int32_t>(TSourceKind::Analog);
    acquisition::TComputationHooks hooks;
    // The computation asks the dialog for the reset value at its step, not when Reset was pressed.
    hooks.resetValue = [this] { return logic.GetResetValue(); };
    hooks.resetTotal = [this](int i) { boxResets.push_back(i); };
    computation.SetHooks(std::move(hooks));
    computation.ComputeStep(0.02);  // consumes the start-up time restart
    computation.ComputeStep(0.02);
  }
  acquisition::TAcquisitionState state;
  acquisition::TChannelComputation computation{state};
  std::vector<int> boxResets;
  // The resets record which input box was told to reset, and only channel 1 counts as using the
  // time.
  TComputationResets resets{state, computation,
                            {.resetTotal = [this](int i) { boxResets.push_back(i); },
                             .expressionUsesTime = [](int ch) { return ch == 1; }}};
  ScriptedUiService ui;
  TResetValueLogic logic{ui, resets, ChannelInfoOf(state)};
};

// After Reset and one step, the time and channel 0's offset are both 0, and box 3 (its
// SourceIndex) was reset once. Once the box count reads 0, the channel itself shows 0.
TEST_F(QguiComputationResets, AllTotalsToZeroRestartTotalsAndTime) {
  state.State.Offset[0] = 40;
  state.Inputs.TotalValue[3] = 8;
  logic.OpenResetDialog(-1);
  logic.SetResetMode(nullptr, -1);
  logic.SetResetToZero(true);
  ASSERT_TRUE(logic.Reset());
  computation.ComputeStep(0.02);
  EXPECT_EQ(state.State.ElapsedTime, 0.0);
  EXPECT_EQ(state.State.Offset[0], 0.0);
  EXPECT_EQ(boxResets, std::vector<int>{3});
  state.Inputs.TotalValue[3] = 0;  // the box has reset its count
  computation.ComputeStep(0.02);
  EXPECT_EQ(state.ChannelValue.Get(0), 0.0);
}

// A readout reset of a total takes effect inside Reset: the offset is 50 before any step, box 3 is
// reset, and nothing is left pending.
TEST_F(QguiComputationResets, SingleTotalResetsAtOnceThroughTheBox) {
  logic.OpenResetDialog(0);
  EXPECT_EQ(logic.Heading(), "Reset Channel 1 to value below.");
  const TResetFlags flags = Only(0);
  logic.SetResetMode(&flags, 4);
  logic.FieldEdited("50");
  ASSERT_TRUE(logic.Reset());
  EXPECT_EQ(state.State.Offset[0], 50.0);  // before any step
  EXPECT_EQ(boxResets, std::vector<int>{3});
  EXPECT_EQ(state.State.ResetPending[0], 0);
}

// The next-step mode replaces the whole pending set. It restarts the time only while the flags
// include channel 1, whose expression uses the time.
TEST_F(QguiComputationResets, NextStepModeReplacesPendingResetsAndRestartsTime) {
  state.State.ResetPending[2] = 1;  // an older request the new selection drops
  TResetFlags flags{};
  flags[0] = flags[1] = 1;
  resets.RequestResets(flags, kResetModeNextStep, 0);
  EXPECT_EQ(state.State.ResetPending[0], 1);
  EXPECT_EQ(state.State.ResetPending[1], 1);
  EXPECT_EQ(state.State.ResetPending[2], 0);
  EXPECT_EQ(state.State.RestartTime, 1);

  flags[1] = 0;  // without the time channel the time runs on
  resets.RequestResets(flags, kResetModeNextStep, 0);
  EXPECT_EQ(state.State.RestartTime, 0);
}

}  // namespace
}  // namespace quirlo::presentation
