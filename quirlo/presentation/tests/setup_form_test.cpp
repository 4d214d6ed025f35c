// The setup diagram inside the whole windowed program (offscreen): "Setup" opens it, every
// shape and link opens its settings dialog and the diagram comes back when that closes,
// and a double-click on "Sensors" shows or hides the bad-packet count.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <map>

#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "quirlo/presentation/channel_setup.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/qt_dispatcher.h"
#include "quirlo/presentation/qt/quirlo_app.h"
#include "quirlo/presentation/qt/serial_forms.h"
#include "quirlo/presentation/qt/setup_form.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {
namespace {

// A mouse move over the canvas at `at`, without buttons.
void MoveTo(QWidget& canvas, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas.mapToGlobal(QPointF(at)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &move);
}

// The visible top-level windows other than the main window and the diagram.
std::vector<QWidget*> OpenDialogs(QWidget* main, QWidget* diagram) {
  std::vector<QWidget*> open;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w != main && w != diagram && w->isWindow()) open.push_back(w);
  }
  return open;
}

class QguiSetupForm : public ::testing::Test {
 protected:
  QguiSetupForm() {
    SetProgramFolder(home_.path());
    std::ofstream(home_.path() / "settings.ini") << "[PORTS]\nCOM3=" << pty_.SlavePath() << "\n";
    app_ = std::make_unique<TQuirloApp>(dispatcher_, ui_);
    app_->Start();
    main_ = app_->MainWindow();
    diagram_ = app_->SetupDiagram();
  }
  ~QguiSetupForm() override { app_.reset(); }

  quirlo::testing::TempDir home_;
  PseudoTerminal pty_;
  TQtDispatcher dispatcher_;
  ScriptedUiService ui_;
  std::unique_ptr<TQuirloApp> app_;
  TMainForm* main_ = nullptr;
  TSetupForm* diagram_ = nullptr;
};

TEST_F(QguiSetupForm, EveryShapeAndLinkOpensItsDialogAndReturns) {
  ASSERT_NE(diagram_, nullptr);
  main_->Action("EditSetup")->trigger();
  ASSERT_TRUE(diagram_->isVisible());
  EXPECT_EQ(diagram_->windowTitle(), "QUIRLO - Setup");
  EXPECT_TRUE(diagram_->isWindow());
  EXPECT_EQ(diagram_->parentWidget(), nullptr);  // its own task-bar entry
  EXPECT_EQ(ui_.CallCount(), 0u);

  const std::map<TSetupTarget, QString> titles = {
      {TSetupTarget::AssignChannels, "QUIRLO - Assign Data Channels"},
      {TSetupTarget::Recorder, "QUIRLO - Record Timer"},
      {TSetupTarget::SerialOutput, "QUIRLO - Serial Output Setup"},
      {TSetupTarget::SerialInput, "Serial Input Settings"},
  };
  TSetupCanvas& canvas = diagram_->Canvas();
  for (int i = 0; i < static_cast<int>(SetupItems().size()); ++i) {
    const TSetupItem& item = SetupItems()[static_cast<std::size_t>(i)];
    SCOPED_TRACE(item.text);
    if (item.target == TSetupTarget::Exit) continue;
    if (item.isShape) {
      MoveTo(canvas, canvas.ShapeRect(i).center());
      EXPECT_EQ(canvas.cursor().shape(), Qt::PointingHandCursor);
      QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.ShapeRect(i).center());
    } else {
      QPushButton* link = diagram_->Link(item.text);
      ASSERT_NE(link, nullptr);
      link->click();
    }
    EXPECT_FALSE(diagram_->isVisible());
    const auto open = OpenDialogs(main_, diagram_);
    ASSERT_EQ(open.size(), 1u);
    if (titles.count(item.target)) {
      EXPECT_EQ(open[0]->windowTitle(), titles.at(item.target));
    }
    EXPECT_FALSE(open[0]->windowTitle().isEmpty());
    open[0]->close();
    EXPECT_TRUE(diagram_->isVisible());
    EXPECT_TRUE(OpenDialogs(main_, diagram_).empty());
  }
  MoveTo(canvas, {5, 5});
  EXPECT_EQ(canvas.cursor().shape(), Qt::ArrowCursor);

  // Through the serial output to the port dialog and back along the same way.
  diagram_->Open(TSetupTarget::SerialOutput);
  TSerialFormSet* serial = app_->SerialForms();
  serial->SerOutForm().findChild<QPushButton*>("ChangePort")->click();
  ASSERT_TRUE(serial->PortForm().isVisible());
  EXPECT_EQ(serial->PortForm().windowTitle(), "Serial Port Hardware Settings");
  serial->PortForm().findChild<QPushButton*>("OK")->click();  // output Off: both close
  EXPECT_FALSE(serial->PortForm().isVisible());
  EXPECT_FALSE(serial->SerOutForm().isVisible());
  EXPECT_TRUE(diagram_->isVisible());
  EXPECT_EQ(ui_.CallCount(), 0u);

  QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.ShapeRect(7).center());  // Exit Setup
  EXPECT_FALSE(diagram_->isVisible());
  EXPECT_TRUE(main_->isVisible());
  main_->Action("EditSetup")->trigger();
  diagram_->Link("Close Window")->click();
  EXPECT_FALSE(diagram_->isVisible());
}

// A channel renamed in the channel assignment is renamed in "Available Data" too.
TEST_F(QguiSetupForm, TheOutputListsTheChannelNames) {
  TSerOutForm& out = app_->SerialForms()->SerOutForm();
  out.ShowSerialOutput(nullptr);
  auto* available = out.findChild<QListWidget*>("AvailableData");
  ASSERT_EQ(available->count(), 25);
  EXPECT_EQ(available->item(0)->text(), "Time");
  EXPECT_EQ(available->item(4)->text(), "Channel 4");
  app_->ChannelLogic().SelectChannel(3);
  app_->ChannelLogic().CommitName("Weight");
  EXPECT_EQ(available->item(4)->text(), "Weight");
  out.close();
}

// The serial input counters refresh only while the dialog is shown, however it closes.
TEST_F(QguiSetupForm, TheInputCountersStopWhenTheDialogCloses) {
  TSerInForm& in = app_->SerialForms()->SerInForm();
  auto* refresh = in.findChild<QTimer*>();
  ASSERT_NE(refresh, nullptr);
  in.ShowSerialInput(nullptr);
  EXPECT_TRUE(refresh->isActive());
  in.close();
  EXPECT_FALSE(refresh->isActive());
  in.ShowSerialInput(nullptr);
  in.reject();  // Escape
  EXPECT_FALSE(refresh->isActive());
}

TEST_F(QguiSetupForm, DoubleClickOnSensorsTogglesTheBadPacketCount) {
  diagram_->ShowSetup(main_);
  TSetupCanvas& canvas = diagram_->Canvas();
  EXPECT_FALSE(diagram_->DiagShown());
  QTest::mouseDClick(&canvas, Qt::LeftButton, {}, canvas.SensorsRect().center());
  EXPECT_TRUE(diagram_->DiagShown());
  diagram_->SetBadPacketCount("17");
  EXPECT_EQ(diagram_->DiagText(), "Diag: 17");
  QTest::mouseDClick(&canvas, Qt::LeftButton, {}, canvas.SensorsRect().center());
  EXPECT_FALSE(diagram_->DiagShown());
  QTest::mouseDClick(&canvas, Qt::LeftButton, {}, {5, 5});  // elsewhere: nothing
  EXPECT_FALSE(diagram_->DiagShown());
}

}  // namespace
}  // namespace quirlo::presentation
