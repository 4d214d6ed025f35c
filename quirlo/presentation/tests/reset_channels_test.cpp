// The Reset Channels dialog's rules over a real acquisition core: which boxes each selection
// kind enables, "Select All", and how "Reset" hands the ticks to the Reset Value dialog and on
// to the computation.
#include "quirlo/presentation/reset_channels.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "quirlo/acquisition/quirlo_core.h"

namespace quirlo::presentation {
namespace {

using acquisition::TSourceKind;

std::set<int> EnabledBoxes(const TChannelSelectLogic& logic) {
  std::set<int> on;
  for (int i = 0; i < TChannelSelectLogic::kBoxes; ++i)
    if (logic.Enabled(i)) on.insert(i);
  return on;
}

std::set<int> TickedBoxes(const TResetFlags& flags) {
  std::set<int> on;
  for (int i = 0; i < TChannelSelectLogic::kBoxes; ++i)
    if (flags[i]) on.insert(i);
  return on;
}

// Channel 1 is a total, 2-4 are math channels using time, a total and a grand total, 5 is an
// analog input with an expression left over that mentions time (only the text counts); the
// rest read analog inputs.
class QguiResetChannels : public testing::Test {
 protected:
  QguiResetChannels() {
    auto& table = core_.State().Table;
    for (auto& def : table) def.SourceKind = static_cast<int32_t>(TSourceKind::Analog);
    table[0].SourceKind = static_cast<int32_t>(TSourceKind::Total);
    for (int i : {1, 2, 3}) table[i].SourceKind = static_cast<int32_t>(TSourceKind::Math);
    core_.Math().SetExpression(1, "time*2");
    core_.Math().SetExpression(2, "tot3+1");
    core_.Math().SetExpression(3, "gtot1");
    core_.Math().SetExpression(4, "ch1+time");
    auto& hooks = services_.GetHooks();
    hooks.openResetDialog = [this](int target) { resetLogic_.OpenResetDialog(target); };
    hooks.setResetMode = [this](const TResetFlags* flags, int mode) {
      resetLogic_.SetResetMode(flags, mode);
    };
    resetLogic_.SetResetChannelsView(&logic_);
  }

  ScriptedUiService ui_;
  ImmediateDispatcher dispatcher_;
  acquisition::QuirloCore core_{dispatcher_, ui_, acquisition::TCoreOptions{0}};
  TLiveChannelServices services_{core_};
  TComputationResets resets_{core_.State(), core_.Computation(), {}};
  TResetValueLogic resetLogic_{ui_, resets_, ChannelInfoOf(core_.State())};
  TChannelSelectLogic logic_{services_};
};

TEST_F(QguiResetChannels, EachKindEnablesItsChannels) {
  struct Row {
    int kind;
    std::set<int> enabled;
  };
  // Kind 5 follows kind 3 and keeps what kind 3 enabled.
  const std::vector<Row> rows = {
      {0, {3}},       {1, {1, 4}}, {2, {2, 3}}, {3, {0}},
      {5, {0}},       {4, {0, 1, 2, 3, 4}},    {-1, {3}},
  };
  for (const Row& row : rows) {
    logic_.SetKind(row.kind);
    logic_.FormShow();
    EXPECT_EQ(EnabledBoxes(logic_), row.enabled) << "kind " << row.kind;
  }
}

TEST_F(QguiResetChannels, SelectAllTicksOnlyEnabledBoxesAndShowingClearsThem) {
  logic_.SetKind(kSelectTotalsKind);
  logic_.FormShow();
  logic_.SetTicked(10, true);  // a disabled box cannot be ticked
  EXPECT_FALSE(logic_.ChannelTicked(10));

  logic_.MakeSelection();
  EXPECT_EQ(TickedBoxes(logic_.Selection()), (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(logic_.SelectAllCaption(), "Deselect All");
  logic_.MakeSelection();
  EXPECT_TRUE(TickedBoxes(logic_.Selection()).empty());
  EXPECT_EQ(logic_.SelectAllCaption(), "Select All");

  // Showing again clears the boxes and the toggle, whatever state it was left in.
  logic_.MakeSelection();
  logic_.FormShow();
  EXPECT_TRUE(TickedBoxes(logic_.Selection()).empty());
  EXPECT_EQ(logic_.SelectAllCaption(), "Select All");
  logic_.MakeSelection();
  EXPECT_EQ(TickedBoxes(logic_.Selection()).size(), 5u);

  EXPECT_FALSE(logic_.ChannelTicked(-1));
  EXPECT_FALSE(logic_.ChannelTicked(TChannelSelectLogic::kBoxes));
}

TEST_F(QguiResetChannels, ResetHandsTheTicksToTheResetValueDialog) {
  logic_.SetKind(kSelectTotalsKind);
  logic_.FormShow();
  logic_.SetVisible(true);

  // Nothing ticked: the selected channels, an all-zero selection and the stored kind.
  logic_.SetResetFlags();
  EXPECT_EQ(resetLogic_.ResetTarget(), kResetSelected);
  EXPECT_EQ(resetLogic_.ResetMode(), kSelectTotalsKind);
  EXPECT_TRUE(TickedBoxes(resetLogic_.ResetFlags()).empty());

  logic_.SetTicked(2, true);
  logic_.SetResetFlags();
  EXPECT_EQ(TickedBoxes(resetLogic_.ResetFlags()), (std::set<int>{2}));

  // The dialog stays open; the Reset Value dialog's own "Reset" reads the boxes as they are
  // then, and the computation resets those channels at its next step.
  logic_.SetTicked(1, true);
  ASSERT_TRUE(resetLogic_.Reset());
  const auto pending = core_.State().State.ResetPending;
  for (int i = 0; i < TChannelSelectLogic::kBoxes; ++i)
    EXPECT_EQ(pending[i], (i == 1 || i == 2) ? 1 : 0) << "channel " << i + 1;
}

TEST_F(QguiResetChannels, LiveServicesAskTheCoreAndLeadWhereTheirHooksDo) {
  EXPECT_TRUE(services_.IsTotal(0));
  EXPECT_FALSE(services_.IsTotal(5));
  EXPECT_TRUE(services_.IsAnalog(5));
  EXPECT_TRUE(services_.UsesTimeOrTotal(3));
  EXPECT_FALSE(services_.UsesTimeOrTotal(5));
  EXPECT_EQ(services_.ExpressionText(2), "tot3+1");
  EXPECT_EQ(services_.ExpressionText(24), "");

  services_.ShowChannel(3);  // unset hook: nothing
  int shown = -1;
  services_.GetHooks().showChannel = [&shown](int channel) { shown = channel; };
  services_.ShowChannel(3);
  EXPECT_EQ(shown, 3);
}

}  // namespace
}  // namespace quirlo::presentation
