// The Reset Channels dialog on the offscreen platform, over a real acquisition core: its
// controls, the boxes it enables when shown, and its buttons.
#include "quirlo/presentation/qt/channel_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "qt_child.h"
#include "quirlo/acquisition/quirlo_core.h"

namespace quirlo::presentation {
namespace {

using acquisition::TSourceKind;

struct RecordedReset {
  int target = 0;
  int mode = 0;
  TResetFlags flags{};
};

// Channel 3 is a total and channel 5 a math channel over time; the rest read analog inputs.
class QguiChannelForm : public testing::Test {
 protected:
  QguiChannelForm() {
    auto& table = core_.State().Table;
    for (auto& def : table) def.SourceKind = static_cast<int32_t>(TSourceKind::Analog);
    table[2].SourceKind = static_cast<int32_t>(TSourceKind::Total);
    table[4].SourceKind = static_cast<int32_t>(TSourceKind::Math);
    core_.Math().SetExpression(4, "time");
    auto& hooks = services_.GetHooks();
    hooks.openResetDialog = [this](int target) { reset_.target = target; };
    hooks.setResetMode = [this](const TResetFlags* flags, int mode) {
      reset_.mode = mode;
      reset_.flags = *flags;
    };
  }

  QPushButton* Button(const char* name) { return Child<QPushButton>(&form_, name); }

  ScriptedUiService ui_;
  ImmediateDispatcher dispatcher_;
  acquisition::QuirloCore core_{dispatcher_, ui_, acquisition::TCoreOptions{0}};
  TLiveChannelServices services_{core_};
  RecordedReset reset_;
  TChannelForm form_{services_};
};

TEST_F(QguiChannelForm, ControlsAndThreeColumnsOfEight) {
  EXPECT_EQ(form_.windowTitle(), "Reset Channels");
  EXPECT_EQ(Child<QLabel>(&form_, "Heading")->text(), "Select The Channels To Reset");
  EXPECT_EQ(Child<QLabel>(&form_, "Line")->text(),
            "Click the Reset button to reset the selected channels.");
  EXPECT_EQ(Button("SelectAllBtn")->text(), "Select All");
  EXPECT_EQ(Button("ResetBtn")->text(), "Reset");
  EXPECT_EQ(Button("OkBtn")->text(), "OK");
  form_.ShowChannelsToReset(kSelectTotalsKind);
  QApplication::processEvents();
  EXPECT_FALSE(Child<QSpinBox>(&form_, "Type")->isVisible());
  EXPECT_EQ(Child<QSpinBox>(&form_, "Type")->value(), kSelectTotalsKind);
  for (int i = 0; i < 24; ++i) {
    QCheckBox* box = Child<QCheckBox>(&form_, QString("ChanChkBox%1").arg(i + 1));
    ASSERT_EQ(box, form_.Box(i));
    EXPECT_EQ(box->text(), QString("Channel %1").arg(i + 1));
    const QCheckBox* top = form_.Box(i / 8 * 8);  // first box of its column
    EXPECT_EQ(box->x(), top->x()) << i;
    if (i % 8) {
      EXPECT_GT(box->y(), form_.Box(i - 1)->y()) << i;
    } else if (i) {
      EXPECT_GT(box->x(), form_.Box(i - 8)->x()) << i;
    }
  }
  form_.SetChannelName(2, "Flow Total");
  EXPECT_EQ(form_.Box(2)->text(), "Flow Total");
}

TEST_F(QguiChannelForm, ShowSelectAllResetAndClose) {
  form_.ShowChannelsToReset(kSelectTotalsKind);
  EXPECT_TRUE(form_.Logic().IsVisible());
  for (int i = 0; i < 24; ++i) EXPECT_EQ(form_.Box(i)->isEnabled(), i == 2 || i == 4) << i;

  // Reset with nothing ticked: the selected channels, all zero, the stored kind.
  Button("ResetBtn")->click();
  EXPECT_EQ(reset_.target, kResetSelected);
  EXPECT_EQ(reset_.mode, kSelectTotalsKind);
  EXPECT_EQ(reset_.flags, TResetFlags{});

  Button("SelectAllBtn")->click();
  EXPECT_EQ(Button("SelectAllBtn")->text(), "Deselect All");
  EXPECT_TRUE(form_.Box(2)->isChecked());
  EXPECT_FALSE(form_.Box(3)->isChecked());
  form_.Box(4)->click();  // the user clears one again
  EXPECT_FALSE(form_.Logic().ChannelTicked(4));
  Button("ResetBtn")->click();
  TResetFlags only3{};
  only3[2] = 1;
  EXPECT_EQ(reset_.flags, only3);
  EXPECT_TRUE(form_.isVisible());  // stays open for the Reset Value dialog's own "Reset"

  // Opening it again while shown keeps the boxes; once closed, the next showing clears them.
  form_.ShowChannelsToReset(kSelectTotalsKind);
  EXPECT_TRUE(form_.Box(2)->isChecked());
  Button("OkBtn")->click();
  EXPECT_FALSE(form_.isVisible());
  EXPECT_FALSE(form_.Logic().IsVisible());
  form_.ShowChannelsToReset(kSelectTotalsKind);
  EXPECT_FALSE(form_.Box(2)->isChecked());
  EXPECT_EQ(Button("SelectAllBtn")->text(), "Select All");
}

}  // namespace
}  // namespace quirlo::presentation
