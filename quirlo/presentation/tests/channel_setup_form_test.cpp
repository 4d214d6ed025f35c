// The data-channel assignment dialog on the offscreen platform: the tree holds every node
// at its absolute index, clicks assign sources through the widgets, names commit on Enter,
// the Calibrate link hands over to the input dialog and back, Done saves, and a channel
// leaving math closes the math editor open for it.
#include "quirlo/presentation/qt/channel_setup_form.h"
#include "quirlo/presentation/qt/math_forms.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "quirlo/acquisition/app_settings.h"
#include "quirlo/presentation/input_text.h"
#include "qt_child.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;

// The input dialogs as a list of what was asked of them.
class FakeInputDialogs final : public TInputDialogs {
 public:
  void ShowCalibration(TInputKind kind, QWidget* caller) override {
    shown.push_back({"calibration", kind, caller});
  }
  void ShowFilter(TInputKind kind, QWidget* caller) override {
    shown.push_back({"filter", kind, caller});
  }
  struct Shown {
    std::string what;
    TInputKind kind;
    QWidget* caller;
  };
  std::vector<Shown> shown;
};

class QguiChannelSetupForm : public ::testing::Test {
 protected:
  quirlo::testing::TempDir home;
  TSaver saver{home.path()};
  acq::TAcquisitionState state;
  acq::TChannelComputation computation{state};
  acq::TMathExpressions math{state};
  TNullDisplayLink link;
  ScriptedUiService ui;
  TChannelSetupLogic logic{state, computation, math, saver, link, ui};
  FakeInputDialogs dialogs;
  TChannelSetupForm form{logic, dialogs};
  QWidget setup;  // the window the dialog is opened from

  void Click(int node) {
    QTreeWidgetItem* item = form.NodeItem(node);
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = Child<QTreeWidget>(&form, "SourceTree");
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }
};

TEST_F(QguiChannelSetupForm, TreeListAndSourceClicks) {
  EXPECT_EQ(form.windowTitle(), "QUIRLO - Assign Data Channels");
  auto* tree = Child<QTreeWidget>(&form, "SourceTree");
  ASSERT_EQ(tree->topLevelItemCount(), 13);
  const struct {
    int node;
    const char* text;
  } nodes[] = {{0, "Analog Inputs"}, {31, "Digital Input 8"}, {32, "Math Channel"},
               {291, "Serial Input 3"}, {1064, "Serial Position 128"}};
  for (const auto& n : nodes) EXPECT_EQ(form.NodeItem(n.node)->text(0), n.text) << n.node;
  EXPECT_EQ(tree->topLevelItem(12)->childCount(), 128);
  EXPECT_EQ(form.NodeItem(1065), nullptr);

  form.ShowChannel(2, &setup);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* list = Child<QListWidget>(&form, "ChannelList");
  EXPECT_EQ(list->count(), 24);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(form.SelectedNode(), 1);  // Analog Input 1

  // A group click selects its first child; math enables Math Setup and shows the hint
  // a moment later.
  auto* mathSetup = Child<QPushButton>(&form, "MathSetupBtn");
  EXPECT_FALSE(mathSetup->isEnabled());
  Click(291);
  EXPECT_EQ(form.SelectedNode(), 292);
  EXPECT_EQ(+state.Table[2].SourceKind, 8);
  Click(32);
  EXPECT_TRUE(mathSetup->isEnabled());
  EXPECT_EQ(+state.Table[2].IsMath, 1);
  EXPECT_FALSE(form.MathHintVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.MathHintVisible(); }, 2000));

  // Another channel shows its own source.
  list->setCurrentRow(5);
  EXPECT_EQ(logic.SelectedChannel(), 5);
  EXPECT_FALSE(mathSetup->isEnabled());
  EXPECT_EQ(form.SelectedNode(), 1);
}

TEST_F(QguiChannelSetupForm, NamesCommitOnEnterAndDoneSaves) {
  logic.BroadcastNames();
  form.ShowChannel(0, &setup);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* name = Child<QLineEdit>(&form, "Name");
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "Hookload");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(acq::FieldText(state.Table[0].Name), "Hookload");
  EXPECT_EQ(Child<QListWidget>(&form, "ChannelList")->item(0)->text(), "1  Hookload");

  {
    std::lock_guard lock(state.AcquisitionLock);
    state.ChannelValue.Set(0, 3.25);
  }
  form.RefreshCurrentValue();
  EXPECT_EQ(Child<QLabel>(&form, "CurrentValue")->text().toStdString(), NumberText(3.25));

  setup.hide();
  Child<QPushButton>(&form, "DoneBtn")->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(setup.isVisible());  // the window it came from shows again
  acq::TChannelTable stored = acq::DefaultChannelTable();
  ASSERT_TRUE(acq::LoadChannelTable(saver, stored));
  EXPECT_EQ(acq::FieldText(stored[0].Name), "Hookload");
}

TEST_F(QguiChannelSetupForm, CalibrateHandsOverOrRefuses) {
  form.ShowChannel(1, &setup);
  Click(20);  // Total 4
  setup.hide();
  Child<QPushButton>(&form, "CalibrateBtn")->click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].what, "calibration");
  EXPECT_EQ(dialogs.shown[0].kind, TInputKind::Rate);
  EXPECT_EQ(dialogs.shown[0].caller, &form);  // the input dialog comes back here
  EXPECT_EQ(state.SelectedRate.load(), 3);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(setup.isVisible());

  form.ShowChannel(1, &setup);
  Click(32);
  Child<QPushButton>(&form, "FilterBtn")->click();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  ASSERT_EQ(ui.CallCount(), 1u);
  EXPECT_EQ(ui.Calls()[0].caption, "Can Not Filter");
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(setup.isVisible());
}

TEST_F(QguiChannelSetupForm, LeavingMathClosesTheOpenEditorOfThatChannel) {
  // The editor stays usable beside this dialog. Giving its channel another source closes
  // it, so a later "OK" cannot put an expression into a channel that is no longer math.
  TMathEditorLogic mathLogic{state, math, ui, link};
  TMathExpressionForm editor{mathLogic};
  logic.SetMathEditor([&](int ch) { editor.EditExpression(ch); },
                      [&] { return editor.EditorOpen(); }, [&](int ch) { editor.CloseFor(ch); });
  form.ShowChannel(3, &setup);
  Click(32);
  Child<QPushButton>(&form, "MathSetupBtn")->click();
  ASSERT_TRUE(editor.isVisible());
  auto* field = Child<QLineEdit>(&editor, "Expression");
  field->setText("time");

  // Another channel leaving math leaves the editor open.
  auto* list = Child<QListWidget>(&form, "ChannelList");
  list->setCurrentRow(5);
  Click(32);
  Click(1);
  EXPECT_TRUE(editor.isVisible());

  list->setCurrentRow(3);
  Click(20);  // Total 4
  EXPECT_FALSE(editor.isVisible());
  EXPECT_FALSE(editor.EditorOpen());
  Child<QPushButton>(&editor, "OkBtn")->click();
  EXPECT_EQ(math.ExpressionText(3), "");
  EXPECT_EQ(+state.Table[3].SourceKind, 3);
  EXPECT_EQ(ui.CallCount(), 0u);
  logic.SetMathEditor({}, {}, {});
}

}  // namespace
}  // namespace quirlo::presentation
