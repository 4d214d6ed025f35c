// The chart editor on the main window's chart, offscreen, over a real acquisition core in a
// temporary program folder with a scripted user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qcustomplot.h>

#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/channel_services.h"
#include "quirlo/presentation/qt/chart_edit.h"
#include "quirlo/presentation/qt/chart_frame.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/numedit.h"
#include "quirlo/presentation/qt/splash_form.h"
#include "qt_print.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {
namespace {

// Looks up a descendant widget by object name and type; when none matches it records a non-fatal
// failure carrying the name and still returns the null pointer to the caller.
template <class T>
T* Child(QWidget* parent, const char* name) {
  T* w = parent->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Each test gets a main window built over a real acquisition core whose program folder is a fresh
// temporary directory, with the scripted user answering every prompt.
class QguiChartEdit : public ::testing::Test {
 protected:
  QguiChartEdit() {
    // Both the program folder and QUIRLO_HOME point at the temporary directory, and both are set
    // before the form is constructed.
    SetProgramFolder(home_.path());
    qputenv("QUIRLO_HOME", QByteArray::fromStdString(home_.path().string()));
    form_ = std::make_unique<TMainForm>(core_, ui_, services_, &splash_);
    form_->show();
    // Lets the shown window handle its pending events, then drops the scripted user's record of
    // calls made while starting, so a test's call counts hold only its own prompts.
    QApplication::processEvents();
    ui_.ClearCalls();
  }
  TChartFrame& Chart() { return *form_->Chart(); }
  std::string Title() { return CfgText(Chart().Logic().Look().Title); }

  // Members are built in declaration order: the core takes the dispatcher and the user service,
  // the services take the core and the form takes all of them, so this order must stay; form_ is
  // destroyed first.
  quirlo::testing::TempDir home_;
  ScriptedUiService ui_;
  ImmediateDispatcher dispatcher_;
  acquisition::QuirloCore core_{dispatcher_, ui_, acquisition::TCoreOptions{0}};
  TLiveChannelServices services_{core_};
  TSplashForm splash_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(QguiChartEdit, EditorButtonOpensTheEditorAndOkApplies) {
  ASSERT_EQ(+Chart().Logic().Record().Points, kMainChartPoints);
  // Clears the changed flag so the final TakeChanged sees only the change that OK applied.
  Chart().TakeChanged();
  Chart().SetHold(true);
  bool seen = false;
  // A zero-delay timer fires inside the editor's modal event loop, because the click below does
  // not return until the editor closes; the lambda finds the editor as the active modal widget and
  // drives it.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TChartEdit*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->windowTitle(), "Chart Editor");
    EXPECT_FALSE(Chart().Logic().Held());  // opening un-holds the chart
    Child<QLineEdit>(dlg, "ChartTitle")->setText("Pump pressure");
    Child<QCheckBox>(dlg, "Box5")->setChecked(true);
    Child<QComboBox>(dlg, "Axis5")->setCurrentIndex(kAxisRight);
    Child<QSlider>(dlg, "ThreeDBar")->setValue(40);
    Child<QPushButton>(dlg, "OKBtn")->click();
  });
  form_->findChild<QToolButton*>("EditBtn")->click();
  ASSERT_TRUE(seen);
  EXPECT_EQ(Title(), "Pump pressure");
  EXPECT_TRUE(Chart().Axis(kAxisRight)->visible());
  // Box5 and Axis5 belong to the fifth trace, which is series index 4 on the chart.
  EXPECT_TRUE(Chart().SeriesPlottable(4)->visible());
  EXPECT_EQ(+Chart().Logic().Look().Percent3D, 40);
  // 200 points at 100 ms pass through "0.33" minutes.
  EXPECT_EQ(+Chart().Logic().Record().Points, 199u);
  EXPECT_TRUE(Chart().TakeChanged());
}

TEST_F(QguiChartEdit, ApplyStaysOpenAndCancelKeepsOnlyWhatWasApplied) {
  TChartEdit dlg(Chart(), ui_, form_.get());
  dlg.show();
  QApplication::processEvents();
  auto* title = Child<QLineEdit>(&dlg, "ChartTitle");
  title->setText("First");
  // Enter in a field goes to OK without closing.
  title->setFocus();
  QTest::keyClick(title, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Title(), "Title");
  // Apply writes the edits to the chart and leaves the editor open.
  Child<QPushButton>(&dlg, "ApplyBtn")->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Title(), "First");
  // The timer shows the ends an automatic axis has now; a manual end keeps what was typed.
  Chart().Axis(kAxisLeft)->setRange(-3, 7);
  Child<QCheckBox>(&dlg, "YAutoMin3")->setChecked(false);
  EXPECT_TRUE(Child<TNumEdit>(&dlg, "YMin3")->isEnabled());
  Child<TNumEdit>(&dlg, "YMin3")->SetValue(-1);
  // The tick is called directly instead of waiting for the timer; the automatic maximum takes the
  // axis's 7 and stays disabled, while the manual minimum keeps -1.
  dlg.Timer1Timer();
  EXPECT_EQ(Child<TNumEdit>(&dlg, "YMax3")->Value(), 7.0);
  EXPECT_EQ(Child<TNumEdit>(&dlg, "YMin3")->Value(), -1.0);
  EXPECT_FALSE(Child<TNumEdit>(&dlg, "YMax3")->isEnabled());
  title->setText("Second");
  // Cancel drops the unapplied "Second" but not the "First" that Apply already wrote.
  Child<QPushButton>(&dlg, "CancelBtn")->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(Title(), "First");
}

TEST_F(QguiChartEdit, HoursThatAreNotANumberChangeNothing) {
  TChartEdit dlg(Chart(), ui_, form_.get());
  dlg.show();
  Child<QLineEdit>(&dlg, "ChartTitle")->setText("Changed");
  Child<QLineEdit>(&dlg, "Hours")->setText("two");
  // OK with an hours field that does not parse shows one message, keeps the editor open and
  // applies nothing, not even the valid title change.
  Child<QPushButton>(&dlg, "OKBtn")->click();
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(ui_.CallCount(), 1u);
  EXPECT_EQ(ui_.Calls()[0].text, "'two' is not a valid floating point value");
  EXPECT_EQ(Title(), "Title");
  EXPECT_EQ(+Chart().Logic().Record().Points, kMainChartPoints);
}

TEST_F(QguiChartEdit, StylesPreviewDrawsTheStyleBeingEdited) {
  TChartEdit dlg(Chart(), ui_, form_.get());
  dlg.show();
  // Trace box index 2 is the chart's series 2; a bar style greys out the point style and stairs
  // controls.
  Child<QComboBox>(&dlg, "TraceBox")->setCurrentIndex(2);
  Child<QPushButton>(&dlg, "BarBtn")->click();
  EXPECT_NE(qobject_cast<QCPBars*>(dlg.Preview()->SeriesPlottable(0)), nullptr);
  EXPECT_FALSE(Child<QWidget>(&dlg, "PointStyle")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(&dlg, "Stairs")->isEnabled());
  // A hollow point draws its markers unfilled.
  Child<QPushButton>(&dlg, "PointBtn")->click();
  Child<QCheckBox>(&dlg, "Hollow")->click();
  auto* points = qobject_cast<QCPGraph*>(dlg.Preview()->SeriesPlottable(0));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->scatterStyle().shape(), QCPScatterStyle::ssSquare);
  EXPECT_EQ(points->scatterStyle().brush().style(), Qt::NoBrush);
  // Another trace drops the edit; the chart's trace 3 stays a line after OK.
  Child<QComboBox>(&dlg, "TraceBox")->setCurrentIndex(4);
  EXPECT_NE(qobject_cast<QCPGraph*>(dlg.Preview()->SeriesPlottable(0)), nullptr);
  Child<QPushButton>(&dlg, "OKBtn")->click();
  EXPECT_NE(qobject_cast<QCPGraph*>(Chart().SeriesPlottable(2)), nullptr);
}

TEST_F(QguiChartEdit, ItsOwnColourDialogKeepsItOpenAnotherWindowClosesIt) {
  TChartEdit dlg(Chart(), ui_, form_.get());
  dlg.show();
  dlg.activateWindow();
  // A platform that never activates a window makes the test skip instead of failing.
  if (!QTest::qWaitForWindowActive(&dlg, 2000)) GTEST_SKIP() << "no window activation here";
  bool picked = false;
  // The colour dialog runs modally, so this timer fires inside its loop, picks a colour and
  // accepts it.
  QTimer::singleShot(0, [&] {
    auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(colours, nullptr);
    picked = true;
    colours->setCurrentColor(QColor(0, 0, 254));
    colours->accept();
  });
  Child<QPushButton>(&dlg, "XColor")->click();
  QTest::qWait(400);  // longer than the dialog waits for the focus to come back
  ASSERT_TRUE(picked);
  EXPECT_TRUE(dlg.isVisible());

  // Activating another window of the same application closes the editor as rejected.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));
  QTest::qWait(20);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  // What was picked was never applied.
  EXPECT_EQ(+Chart().Logic().Look().Axes[kAxisBottom].LabelColor, 0);
}

TEST_F(QguiChartEdit, AnotherProgramTakingTheFocusClosesIt) {
  TChartEdit dlg(Chart(), ui_, form_.get());
  dlg.show();
  dlg.activateWindow();
  if (!QTest::qWaitForWindowActive(&dlg, 2000)) GTEST_SKIP() << "no window activation here";
  // A window that is no widget stands for another program's: the focus leaves every
  // widget of this one, and stays away longer than the dialog waits for it.
  QWindow elsewhere;
  elsewhere.show();
  elsewhere.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, 2000));
  // The null active window shows that no widget of this application holds the activation.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QTest::qWait(700);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace quirlo::presentation
