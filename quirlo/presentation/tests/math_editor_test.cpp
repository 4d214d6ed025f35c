// The math editor's rules: what it shows for a channel, what "OK" stores or reports, and
// that only a stored expression makes the readouts re-check their Reset buttons.
#include "quirlo/presentation/math_editor.h"

#include <gtest/gtest.h>

#include <mutex>

#include "quirlo/acquisition/channel_table.h"
#include "quirlo/acquisition/math_validation.h"
#include "recording_display_link.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;

class QguiMathEditor : public testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(state.AcquisitionLock);
    acq::SetFieldText(state.Table[4].Name, "Pump Rate");
  }

  acq::TAcquisitionState state;
  acq::TMathExpressions expressions{state};
  ScriptedUiService ui;
  TRecordingDisplayLink link;
  TMathEditorLogic editor{state, expressions, ui, link};
};

TEST_F(QguiMathEditor, OpensWithHeadingNamesAndStoredText) {
  expressions.SetExpression(4, "ch1*2");
  editor.EditExpression(4);
  EXPECT_TRUE(editor.Visible());
  EXPECT_EQ(editor.EditChannel(), 4);
  EXPECT_EQ(editor.Heading(), "Enter the math expression for Pump Rate:");
  EXPECT_EQ(editor.ChannelNames()[0], "Channel 1");
  EXPECT_EQ(editor.ChannelNames()[4], "Pump Rate");
  EXPECT_EQ(editor.ChannelNames()[23], "Channel 24");
  EXPECT_EQ(editor.FieldText(), "ch1*2");
  EXPECT_EQ(ChannelSymbol(0), "ch1");
  EXPECT_EQ(ChannelSymbol(23), "ch24");

  // A channel outside the table opens nothing and keeps the channel being edited.
  editor.Cancel();
  for (int bad : {-1, 24}) {
    editor.EditExpression(bad);
    EXPECT_FALSE(editor.Visible()) << bad;
    EXPECT_EQ(editor.EditChannel(), 4) << bad;
  }
}

TEST_F(QguiMathEditor, OkStoresACheckedTextOrReportsTheFirstFault) {
  struct Case {
    const char* typed;
    const char* message;  // "" when the text is stored
    const char* stored;   // slot 4 afterwards
  };
  const Case cases[] = {
      {"Ch1 * 2 + TOT[ch3]", "", "ch1*2+tot[ch3]"},
      {"tot[ch2)+tot[ch3]", "", "tot[ch2)+tot[ch3]"},
      {"  ", "", ""},  // empty: accepted, the channel reads 0
      {"ch25", "The expression contains an invalid channel or function reference.", "time"},
      {"ch1,ch2", "The expression contains an invalid channel or function reference.", "time"},
      {"2*/3", "The expression contains an illegal operation.", "time"},
      {"2+)", "The expression contains an illegal operation.", "time"},
      {"(2+3", "The expression has a missing parenthesis.", "time"},
      {"(ch0", "The expression contains an invalid channel or function reference.", "time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    expressions.SetExpression(4, "time");
    ui.ClearCalls();
    link.refreshes = 0;
    editor.EditExpression(4);

    const bool stored = editor.Ok(c.typed);
    EXPECT_EQ(stored, *c.message == '\0');
    EXPECT_EQ(expressions.ExpressionText(4), c.stored);
    EXPECT_EQ(expressions.ExpressionText(3), "");
    EXPECT_EQ(editor.Visible(), !stored);
    EXPECT_EQ(link.refreshes, stored ? 1 : 0);
    const auto calls = ui.Calls();
    if (stored) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(editor.FieldText(), c.stored);
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].kind, UiCall::Kind::MessageBox);
      EXPECT_EQ(calls[0].text, c.message);
      EXPECT_EQ(calls[0].caption, "Math Expression Message");
      EXPECT_EQ(calls[0].buttons, MsgButtons::Ok);
    }
  }
}

TEST_F(QguiMathEditor, LongTextIsCheckedAsItWouldBeStored) {
  // 80 characters that end in "+ch12": cut to 79 they end in "+ch1", which is what is stored.
  std::string typed(75, '1');
  typed += "+ch12";
  editor.EditExpression(4);
  ASSERT_TRUE(editor.Ok(typed));
  EXPECT_EQ(expressions.ExpressionText(4), std::string(75, '1') + "+ch1");
  // Cut inside "tot[ch1]" the reference is incomplete and refused; the slot keeps its text.
  typed = std::string(74, '1') + "+tot[ch1]";
  editor.EditExpression(4);
  EXPECT_FALSE(editor.Ok(typed));
  EXPECT_EQ(expressions.ExpressionText(4), std::string(75, '1') + "+ch1");
}

TEST(QguiMathExamples, EveryExamplePassesTheChecks) {
  for (const TMathExample& e : kMathExamples)
    EXPECT_EQ(acq::CheckMathExpression(e.Example), acq::TMathCheck::Ok) << e.Example;
}

TEST_F(QguiMathEditor, CancelAndClosedEditorChangeNothing) {
  expressions.SetExpression(4, "time");
  editor.EditExpression(4);
  editor.Cancel();
  EXPECT_FALSE(editor.Visible());
  EXPECT_FALSE(editor.Ok("ch1"));  // "OK" of an editor that is not open
  EXPECT_EQ(expressions.ExpressionText(4), "time");
  EXPECT_EQ(link.refreshes, 0);
  EXPECT_EQ(ui.CallCount(), 0u);
}

}  // namespace
}  // namespace quirlo::presentation
