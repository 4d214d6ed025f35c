// The whole windowed program on the offscreen platform, fed by the box emulator on a
// pseudo-terminal: a calibrated value travels from the box through the acquisition core and
// the display hub's digital tick to the main window's readout, and a readout's "Reset" and
// "Select Totals to Reset" lead to their dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <thread>

#include "quirlo/acquisition/app_settings.h"
#include "quirlo/acquisition/math_expressions.h"
#include "quirlo/presentation/channel_setup.h"
#include "quirlo/presentation/qt/channel_form.h"
#include "quirlo/presentation/qt/digital_frame.h"
#include "quirlo/presentation/qt/digital_set.h"
#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/input_dialog_set.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/readout_rules.h"
#include "live_program.h"
#include "qt_pump.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBoxReading = 30000;       // analog input 1, the box's 16-bit reading
constexpr int kCount = kBoxReading / 16;  // the 12-bit count it is calibrated from
constexpr double kGain = 0.01;           // counts -> engineering units: 18.75
constexpr int kDigitalRate = 100;   // ms

QLabel* Label(TDigitalSet* readout, const char* name) { return readout->findChild<QLabel*>(name); }

// Analog input 1 reads counts x kGain; channel 1 reads analog input 1 by default.
class QguiLiveReadouts : public LiveProgramTest {
 protected:
  QguiLiveReadouts() : LiveProgramTest(kGain, tools::Waveform::Constant(kBoxReading)) {}
};

TEST_F(QguiLiveReadouts, BoxValueReachesTheReadoutWithinADigitalTick) {
  StartProgram(TQuirloApp::Options{3});
  TMainForm* main = app_->MainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(main->isVisible());
  TDisplayBufferForm* hub = app_->DisplayHub();
  ASSERT_TRUE(hub->Logic().Running());
  hub->Logic().SetDigitalRate(kDigitalRate);
  ASSERT_EQ(hub->DigitalInterval(), kDigitalRate);

  // From the moment a calibrated value is published, the readout shows it at the next tick.
  acq::QuirloCore& core = app_->Core();
  QLabel* val = Label(main->ReadoutPanel()->Readout(0), "Val");
  ASSERT_NE(val, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return core.ChannelValueOf(0) != 0.0; }))
      << "no value from the box reached channel 1 (" << box_->Stats().analogSent
      << " frames sent)";
  const auto published = Clock::now();
  std::string expected;
  ASSERT_TRUE(PumpUntil([&] {
    expected = FormatReadoutValue(core.ChannelValueOf(0));
    return val->text().toStdString() == expected;
  })) << "readout shows " << val->text().toStdString() << ", channel 1 is " << expected;
  const auto followed = Clock::now() - published;
  EXPECT_NE(expected, "0.0");
  EXPECT_DOUBLE_EQ(core.ChannelValueOf(0), kCount * kGain);
  // One tick of 100 ms plus the scheduling of a busy machine; the default rate would take
  // up to a second.
  EXPECT_LT(followed, 600ms);
}

TEST_F(QguiLiveReadouts, NamesAndResetsReachTheirDialogs) {
  // A stored table names channel 4 and makes it a math channel over time; its expression is
  // restored only after the table has broadcast its names.
  {
    acq::TAcquisitionState state;
    TSaver saver(home_.path());
    acq::TChannelTable table = acq::DefaultChannelTable();
    acq::SetFieldText(table[3].Name, "Elapsed");
    acq::SetFieldText(table[3].Units, "s");
    table[3].SourceKind = static_cast<int32_t>(acq::TSourceKind::Math);
    table[3].IsMath = 1;
    ASSERT_TRUE(acq::SaveChannelTable(saver, table));
    acq::TMathExpressions math(state);
    math.SetExpression(3, "time");
    ASSERT_TRUE(math.Save(saver));
  }
  StartProgram(TQuirloApp::Options{0});
  TMainForm* main = app_->MainWindow();
  TChannelSetupLogic& channels = app_->ChannelLogic();
  TChannelForm* resetChannels = app_->ResetChannels();

  // After start-up the stored names and units are on the readouts and the Reset Channels
  // boxes, and the buttons follow the table and the expressions as restored.
  TDigitalSet* elapsed = main->ReadoutPanel()->Readout(3);
  EXPECT_EQ(Label(elapsed, "Name")->text(), "Elapsed");
  EXPECT_EQ(Label(elapsed, "Units")->text(), "s");
  EXPECT_EQ(resetChannels->Box(3)->text(), "Elapsed");
  EXPECT_TRUE(elapsed->findChild<QPushButton*>("ResetBtn")->isVisibleTo(elapsed));
  EXPECT_FALSE(elapsed->findChild<QPushButton*>("ZeroBtn")->isVisibleTo(elapsed));
  TDigitalSet* first = main->ReadoutPanel()->Readout(0);
  EXPECT_TRUE(first->findChild<QPushButton*>("ZeroBtn")->isVisibleTo(first));

  // Channel 2 becomes the total of frequency input 1 and is renamed: the readout offers
  // "Reset" and both the readout and the Reset Channels box carry the new name.
  channels.SelectChannel(1);
  channels.ChooseSource(TSourceTree::NodeOf(static_cast<int32_t>(acq::TSourceKind::Total), 0));
  channels.CommitName("Pump Strokes");
  TDigitalSet* readout = main->ReadoutPanel()->Readout(1);
  EXPECT_EQ(Label(readout, "Name")->text(), "Pump Strokes");
  EXPECT_EQ(resetChannels->Box(1)->text(), "Pump Strokes");
  QPushButton* resetButton = readout->findChild<QPushButton*>("ResetBtn");
  ASSERT_NE(resetButton, nullptr);
  EXPECT_TRUE(resetButton->isVisibleTo(readout));

  // "Reset" on the readout, confirmed: the Reset Value dialog for that channel.
  ui_.PushResult(MsgResult::Yes);
  resetButton->click();
  TResetValueForm* resetValue = app_->InputDialogs()->ResetValueForm();
  EXPECT_TRUE(resetValue->isVisible());
  EXPECT_EQ(resetValue->Logic().ResetTarget(), 1);
  resetValue->hide();

  // "Select Totals to Reset": only the total and the math channel over time can be ticked;
  // "Reset" there hands the ticked channels to the Reset Value dialog.
  main->Action("SelectTotals")->trigger();
  ASSERT_TRUE(resetChannels->isVisible());
  EXPECT_TRUE(resetChannels->Box(1)->isEnabled());
  EXPECT_TRUE(resetChannels->Box(3)->isEnabled());
  EXPECT_FALSE(resetChannels->Box(0)->isEnabled());
  resetChannels->Box(1)->click();
  resetChannels->findChild<QPushButton*>("ResetBtn")->click();
  EXPECT_TRUE(resetValue->isVisible());
  EXPECT_EQ(resetValue->Logic().ResetTarget(), kResetSelected);
  EXPECT_EQ(resetValue->Logic().ResetFlags()[1], 1);

  // Closing the window runs the hub's close query; shut-down saves the display rates. A
  // status-bar refresh the master timer posted just before finds the hub gone.
  const std::function<void()> lateRefresh = app_->Core().TimerHooks().refreshStatusBars;
  ASSERT_TRUE(lateRefresh);
  EXPECT_TRUE(main->close());
  app_->Shutdown();
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "dbuffer" / "display_buffer.txt"));
  lateRefresh();
}

}  // namespace
}  // namespace quirlo::presentation
