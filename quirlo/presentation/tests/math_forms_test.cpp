// The math editor and its examples page on the offscreen platform: typing goes in lower
// case and is cut at 79 characters, a refused text leaves the window open with a message,
// an accepted one is stored and closes it, and the pages show the system's texts.
#include "quirlo/presentation/qt/math_forms.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <mutex>

#include "quirlo/acquisition/channel_table.h"
#include "qt_child.h"
#include "qt_print.h"
#include "recording_display_link.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;

// Collects the text of every descendant label and the title of every group box into one set, so a
// test can check that a text is shown somewhere on the form without knowing which widget holds it.
// Duplicate texts collapse into one entry.
QSet<QString> LabelTexts(QWidget* w) {
  QSet<QString> texts;
  for (QLabel* l : w->findChildren<QLabel*>()) texts.insert(l->text());
  for (QGroupBox* g : w->findChildren<QGroupBox*>()) texts.insert(g->title());
  return texts;
}

// The members are built in declaration order, and each later one takes references to the earlier
// ones, so the form sits on the logic, which sits on the state, expressions, UI service and
// display link.
class QguiMathForms : public testing::Test {
 protected:
  // Renames channels 3 and 7 (indices 2 and 6) under the acquisition lock, so the heading and the
  // Name3 label show these names while the other channels keep "Channel N".
  void SetUp() override {
    std::lock_guard lock(state.AcquisitionLock);
    acq::SetFieldText(state.Table[2].Name, "Flow Total");
    acq::SetFieldText(state.Table[6].Name, "Well Head");
  }

  // The field is looked up by object name on each call, and Child fails the test if it is missing.
  QLineEdit* Field() { return Child<QLineEdit>(&form, "Expression"); }
  // Clears the field, then sends real key clicks, so the field's own input handling (lowering the
  // case, the length limit) applies as it would for typing, which setText would bypass.
  void Retype(const QString& keys) {
    Field()->clear();
    QTest::keyClicks(Field(), keys);
  }

  acq::TAcquisitionState state;
  acq::TMathExpressions expressions{state};
  ScriptedUiService ui;
  TRecordingDisplayLink link;
  TMathEditorLogic logic{state, expressions, ui, link};
  TMathExpressionForm form{logic};
};

TEST_F(QguiMathForms, RefusedTextStaysOpenAcceptedTextIsStored) {
  expressions.SetExpression(6, "ch1");
  form.EditExpression(6);
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Math Setup");
  EXPECT_EQ(Child<QLabel>(&form, "Heading")->text(), "Enter the math expression for Well Head:");
  EXPECT_EQ(Child<QLabel>(&form, "Name3")->text(), "Flow Total");
  EXPECT_EQ(Child<QLabel>(&form, "Name24")->text(), "Channel 24");
  EXPECT_EQ(Field()->text(), "ch1");

  // The keys are typed in upper case and the field shows them lowered. Channel 25 lies past the 24
  // channels, so OK is refused.
  Retype("CH25 + 1");
  EXPECT_EQ(Field()->text(), "ch25 + 1");  // lower case as typed
  Child<QPushButton>(&form, "OkBtn")->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.EditorOpen());
  EXPECT_EQ(expressions.ExpressionText(6), "ch1");
  EXPECT_EQ(link.refreshes, 0);
  auto calls = ui.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "Math Expression Message");
  EXPECT_EQ(calls[0].text, "The expression contains an invalid channel or function reference.");
  EXPECT_EQ(Field()->text(), "ch25 + 1");  // left for correcting

  // The stored text has its spaces removed and its case lowered, and the mismatched ")" of the
  // examples is accepted.
  Retype("Tot[CH2) + tot[ch3] * TIME");
  Child<QPushButton>(&form, "OkBtn")->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.EditorOpen());
  EXPECT_EQ(expressions.ExpressionText(6), "tot[ch2)+tot[ch3]*time");
  EXPECT_EQ(link.refreshes, 1);
  // The count is still one: the accepted text brings up no message.
  EXPECT_EQ(ui.CallCount(), 1u);

  // Cancel closes without storing.
  form.EditExpression(2);
  // Channel 3 has no stored expression, so the field opens empty rather than with the last
  // channel's text.
  EXPECT_EQ(Field()->text(), "");
  Retype("ch1");
  Child<QPushButton>(&form, "CancelBtn")->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.EditorOpen());
  EXPECT_EQ(expressions.ExpressionText(2), "");

  // So does the window's close box.
  form.EditExpression(2);
  Retype("ch1");
  form.close();
  EXPECT_FALSE(form.EditorOpen());
  EXPECT_EQ(expressions.ExpressionText(2), "");
}

// A hundred typed characters stop at 79. insert() stands in for a paste, which bypasses key
// clicks, and it is still lowered.
TEST_F(QguiMathForms, FieldTakesAtMost79CharactersAndPastedTextIsLowered) {
  form.EditExpression(0);
  Retype(QString(100, '1'));
  EXPECT_EQ(Field()->text().size(), 79);
  Field()->clear();
  Field()->insert("GTOT[CH1]");  // as a paste arrives
  EXPECT_EQ(Field()->text(), "gtot[ch1]");
}

// Every text listed must be on the form; "Parantheses" is spelled as the form shows it.
TEST_F(QguiMathForms, EditorListsTheLanguage) {
  const QSet<QString> texts = LabelTexts(&form);
  for (const char* t :
       {"Real Numbers", "-2147483647.0", "to", "2147483647.0", "Channel Symbols", "ch1", "ch24",
        "Operators", "Addition", "Subtraction", "Multiplication", "Division", "Parantheses",
        "Functions", "time", "Time", "tot[chx]", "Total", "gtot[chx]", "Group Total"})
    EXPECT_TRUE(texts.contains(t)) << t;
}

TEST_F(QguiMathForms, HelpOpensTheExamples) {
  form.EditExpression(0);
  Child<QPushButton>(&form, "HelpBtn")->click();
  TMathExamplesForm* examples = form.ExamplesForm();
  ASSERT_NE(examples, nullptr);
  EXPECT_TRUE(examples->isVisible());
  EXPECT_EQ(examples->windowTitle(), "Math Channel Applications - Examples");
  EXPECT_EQ(Child<QLabel>(examples, "Heading")->text(), "Math Channel Calculation Examples");
  const char* rows[][2] = {
      {"Multivariable calculations", "ch17*ch23/40.8"},
      {"Totalizer", "ch1+ch2+ch3"},
      {"Averaging", "(ch6+ch7+ch8)/3"},
      {"Unit Conversion", "42*ch9"},
      {"Curve fitting", "5.2*ch17*ch17+2.4*ch17-548.0"},
      {"Absolute error", "ch17-ch23"},
      {"Relative error", "((ch17-ch23)/ch23)*100"},
      {"Functions", "tot[ch2)+tot[ch3]"},
  };
  // There are exactly eight example rows, and their widgets are named Label1..Label8 and
  // Example1..Example8, counted from 1. Each example field is read-only.
  EXPECT_EQ(examples->findChildren<QLineEdit*>().size(), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(Child<QLabel>(examples, QString("Label%1").arg(i + 1))->text(), rows[i][0]);
    auto* example = Child<QLineEdit>(examples, QString("Example%1").arg(i + 1));
    EXPECT_EQ(example->text(), rows[i][1]);
    EXPECT_TRUE(example->isReadOnly());
  }
}

}  // namespace
}  // namespace quirlo::presentation
