// The main window on the offscreen platform, over a real acquisition core in a temporary
// program folder with a scripted user.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <qcustomplot.h>

#include "quirlo/acquisition/app_settings.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/main_menu_table.h"
#include "quirlo/presentation/qt/channel_form.h"
#include "quirlo/presentation/qt/digital_frame.h"
#include "quirlo/presentation/qt/digital_set.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/splash_form.h"
#include "quirlo/presentation/toolbar_layout.h"

namespace quirlo::presentation {
namespace {

namespace fs = std::filesystem;

// Builds the QString from the view's explicit length, so a view that is not null-terminated still
// converts exactly.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Each test gets a fresh program folder named after it, which is set in-process and through
// QUIRLO_HOME and deleted in the destructor. A real acquisition core runs on an immediate
// dispatcher with the scripted user. Forms are made on demand, so a test can build one, destroy it
// and build another to check what was saved.
class QguiMainForm : public testing::Test {
 protected:
  QguiMainForm() {
    home_ = fs::path(testing::TempDir()) /
            ("qgui_form_" + std::string(testing::UnitTest::GetInstance()
                                            ->current_test_info()
                                            ->name()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    SetProgramFolder(home_);
    qputenv("QUIRLO_HOME", QByteArray::fromStdString(home_.string()));
  }
  ~QguiMainForm() override { fs::remove_all(home_); }

  // Each call builds a new main window over the same core, user, channel services and splash; the
  // splash pointer is where start-up messages and About appear.
  std::unique_ptr<TMainForm> MakeForm() {
    return std::make_unique<TMainForm>(core_, ui_, services_, &splash_);
  }

  fs::path home_;
  ScriptedUiService ui_;
  ImmediateDispatcher dispatcher_;
  acquisition::QuirloCore core_{dispatcher_, ui_, acquisition::TCoreOptions{0}};
  TLiveChannelServices services_{core_};
  TSplashForm splash_;
};

// Each top-level menu and each of its items must match MainMenus in order, including which items
// are separators.
TEST_F(QguiMainForm, MenusToolBarsAndReplayBarMatchTheCommandTables) {
  auto form = MakeForm();
  EXPECT_EQ(form->windowTitle(), "QUIRLO");
  const auto menus = form->menuBar()->actions();
  ASSERT_EQ(menus.size(), qsizetype(MainMenus().size()));
  for (size_t m = 0; m < MainMenus().size(); ++m) {
    const MenuDef& def = MainMenus()[m];
    EXPECT_EQ(menus[m]->text(), Q(def.title));
    const auto items = menus[m]->menu()->actions();
    ASSERT_EQ(items.size(), qsizetype(def.items.size())) << def.title;
    for (size_t i = 0; i < def.items.size(); ++i) {
      EXPECT_EQ(items[i]->isSeparator(), def.items[i].IsSeparator()) << def.title << " " << i;
      EXPECT_EQ(items[i]->text(), Q(def.items[i].caption)) << def.title << " " << i;
    }
  }
  // Resume starts disabled; showing a replay or a saved graph enables it, as later tests show.
  EXPECT_FALSE(form->Action("FileResume")->isEnabled());
  EXPECT_EQ(form->Action("FileResume")->text(), "Res&ume Data Acquisition");
  EXPECT_TRUE(form->Action("EditSimulator")->isCheckable());
  EXPECT_TRUE(form->Action("EditCTDemo")->isCheckable());

  const auto bars = form->ToolBars();
  ASSERT_EQ(bars.size(), MainToolBars().size());
  QStringList seen;
  for (QToolBar* bar : bars) {
    EXPECT_EQ(form->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(bar->allowedAreas(), Qt::TopToolBarArea);
    EXPECT_FALSE(bar->isFloatable());
  }
  // Only each bar's own buttons are collected, and Qt's internal ones, whose names start with
  // "qt_", are skipped.
  for (QToolBar* bar : bars)
    for (QToolButton* b : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
      if (!b->objectName().startsWith("qt_")) seen << b->text() + "|" + b->toolTip();
  // Texts and tool tips are compared exactly, trailing spaces included, and the Exit button has an
  // empty tool tip.
  EXPECT_EQ(seen, QStringList({"Record|Begin a new recording",
                               "Append|Begin recording to an existing file ",
                               "Editor|Edit chart type", "Clear|Reset chart",
                               "Tag|Add an event tag to the chart",
                               "Edit|Open a file in a spreadsheet", "Print|Print this chart",
                               "Export|Export chart data or image to a file",
                               "Setup|Go to QUIRLO setup", "Exit|",
                               "Open Window |Open a saved window",
                               "New Window|Create a new window"}));

  QToolBar* replay = form->ReplayBar();
  EXPECT_EQ(replay->windowTitle(), "Replay Controls");
  EXPECT_FALSE(replay->isVisible());
  QStringList replayButtons;
  // A trailing asterisk marks a checked action, so Play is the only one that starts checked.
  for (QAction* a : replay->actions()) replayButtons << a->objectName() + (a->isChecked() ? "*" : "");
  EXPECT_EQ(replayButtons, QStringList({"Stop", "Rewind", "Play*", "FastFwd"}));
}

TEST_F(QguiMainForm, StatusBarPanelsAndClockTick) {
  auto form = MakeForm();
  // The width hints the four panels must report, in panel order.
  const int widths[] = {170, 635, 60, 50};
  const char* texts[] = {"Recorder: STOPPED", "untitled.csv", "CPU", "time"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(form->StatusPanel(i)->text(), texts[i]);
    EXPECT_EQ(form->StatusPanel(i)->sizeHint().width(), widths[i]);
  }
  EXPECT_TRUE(form->StatusPanel(2)->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(form->StatusPanel(3)->alignment() & Qt::AlignHCenter);

  // Other parts write StatusText at any time; the panels follow at the next tick.
  core_.State().StatusText.Set(0, "Recorder: RECORDING");
  // Writing StatusText alone changes nothing on screen; the next ClockTick copies it to the
  // panels.
  EXPECT_EQ(form->StatusPanel(0)->text(), "Recorder: STOPPED");
  int cpu = -1;
  form->SetCpuListener([&](int p) { cpu = p; });
  // One tick refreshes the recorder panel and writes "CPU n%", passing n to the listener. It also
  // replaces the clock placeholder.
  form->ClockTick();
  EXPECT_EQ(form->StatusPanel(0)->text(), "Recorder: RECORDING");
  EXPECT_TRUE(QRegularExpression("^CPU \\d+%$").match(form->StatusPanel(2)->text()).hasMatch())
      << form->StatusPanel(2)->text().toStdString();
  EXPECT_GE(cpu, 0);
  EXPECT_NE(form->StatusPanel(3)->text(), "time");
  EXPECT_FALSE(form->StatusPanel(3)->text().isEmpty());
  // The clock: short date and long time as a wall clock shows them, no time zone.
  const QDateTime at(QDate(2026, 12, 11), QTime(13, 5, 32));
  // The caption uses the locale's short date and long time with no zone, so the same moment reads
  // differently in the US and German locales.
  EXPECT_EQ(ClockCaption(at, QLocale("en_US")), "12/11/26 1:05:32 PM");
  EXPECT_EQ(ClockCaption(at, QLocale("de_DE")), "11.12.26 13:05:32");

  // The file panel follows the width of the status bar.
  form->resize(1000, 700);
  form->show();
  QApplication::processEvents();

  // Pointing at a tool button shows its hint as a tool tip; the panels stay in view.
  for (QToolBar* bar : form->ToolBars())
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
      // Entering each button must leave the status bar's temporary message empty, so no hint ever
      // covers the panels.
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QApplication::sendEvent(b, &enter);
      EXPECT_EQ(form->statusBar()->currentMessage(), "") << b->text().toStdString();
    }
  EXPECT_TRUE(form->StatusPanel(0)->isVisible());
  // The CPU and clock panels keep their widths but widen for a text that would not fit.
  form->ClockTick();
  QApplication::processEvents();
  for (int i : {2, 3}) {
    const QLabel* p = form->StatusPanel(i);
    EXPECT_GE(p->contentsRect().width(), p->fontMetrics().horizontalAdvance(p->text()))
        << p->text().toStdString();
    EXPECT_GE(p->width(), widths[i]);
  }
  // The file panel takes all of the bar's extra width: when the window grows by 300 px, its hint
  // grows exactly as much as the bar does.
  const int before = form->StatusPanel(1)->sizeHint().width();
  const int barBefore = form->statusBar()->width();
  form->resize(1300, 700);
  QApplication::processEvents();
  EXPECT_EQ(form->StatusPanel(1)->sizeHint().width() - before,
            form->statusBar()->width() - barBefore);
}

TEST_F(QguiMainForm, RecordButtonFollowsRecordingStateAndStops) {
  auto form = MakeForm();
  QToolButton* record = form->findChild<QToolButton*>("Record");
  QToolButton* append = form->findChild<QToolButton*>("Append");
  // Turning recording on switches the button text, the tool tip and the menu caption to stop, and
  // it disables both append entries.
  form->SetRecordingState(true);
  EXPECT_EQ(record->text(), "Stop");
  EXPECT_EQ(record->toolTip(), "Stop recording");
  EXPECT_EQ(form->Action("FileNew")->text(), "Stop Recording");
  EXPECT_FALSE(form->Action("FileAppend")->isEnabled());
  EXPECT_FALSE(append->isEnabled());

  core_.State().StatusText.Set(0, "Recorder: RECORDING");
  core_.State().StatusText.Set(1, "/x/run.csv");
  // The click only stops recording: both panels go back to stopped and untitled, and no dialog is
  // asked.
  record->click();  // caption "Stop": stops, no dialog
  EXPECT_EQ(ui_.CallCount(), 0u);
  EXPECT_EQ(core_.State().StatusText.Get(0), "Recorder: STOPPED");
  EXPECT_EQ(core_.State().StatusText.Get(1), "untitled.csv");

  form->SetRecordingState(false);
  EXPECT_EQ(record->text(), "Record");
  EXPECT_EQ(form->Action("FileNew")->text(), "Record...");
  EXPECT_TRUE(append->isEnabled());
  record->click();  // caption "Record": the save dialog (cancelled by the script)
  ASSERT_EQ(ui_.CallCount(), 1u);
  EXPECT_EQ(ui_.Calls()[0].caption, "Record a new file");
}

TEST_F(QguiMainForm, CommandsReachCoreAndHooks) {
  auto form = MakeForm();
  // Each trigger flips the core's demo flag.
  form->Action("EditCTDemo")->trigger();
  EXPECT_TRUE(core_.DemoOn());
  form->Action("EditCTDemo")->trigger();
  EXPECT_FALSE(core_.DemoOn());

  int exports = 0;
  // Hooks are keyed by command name. The export button runs the ExportChartData hook, while the
  // new-window button has no hook and does nothing.
  form->SetCommandHook("ExportChartData", [&] { ++exports; });
  form->findChild<QToolButton*>("ExportBtn")->click();
  form->findChild<QToolButton*>("NewWindowBtn")->click();  // no hook yet: nothing
  EXPECT_EQ(exports, 1);

  // "Reset All Totals" resets at once until the Reset Value dialog is hooked; then it only
  // opens that dialog, and the reset waits for the user's "Reset".
  auto pending = [&] {
    // The flag is read under the acquisition lock because the core's state is shared with
    // acquisition.
    std::lock_guard lock(core_.State().AcquisitionLock);
    return core_.State().State.ResetPending[0];
  };
  form->Action("ResetAll")->trigger();
  EXPECT_EQ(pending(), 1);
  {
    std::lock_guard lock(core_.State().AcquisitionLock);
    // All flags are cleared so the hooked trigger below is checked starting from zero.
    core_.State().State.ResetPending.fill(0);
  }
  int resetDialogs = 0;
  form->SetCommandHook("ResetAll", [&] { ++resetDialogs; });
  form->Action("ResetAll")->trigger();
  EXPECT_EQ(resetDialogs, 1);
  EXPECT_EQ(pending(), 0);

  // The fresh home has no help file, so Help Contents only shows a message box.
  form->Action("HelpContents")->trigger();
  ASSERT_EQ(ui_.CallCount(), 1u);
  EXPECT_EQ(ui_.Calls()[0].kind, UiCall::Kind::MessageBox);

  form->Action("HelpAbout")->trigger();
  // About shows the splash in a mode that can be dismissed, unlike during start-up.
  EXPECT_TRUE(splash_.isVisible());
  EXPECT_TRUE(splash_.Dismissable());

  form->ShowReplayBar(true);
  EXPECT_TRUE(form->ReplayBar()->isVisible());
  // Halting the replay display checks Stop on the replay bar.
  form->HaltReplayDisplay();
  EXPECT_TRUE(form->ReplayBar()->findChild<QAction*>("Stop")->isChecked());
  // Resume is enabled by hand here; triggering it hides the bar and disables Resume again.
  form->Action("FileResume")->setEnabled(true);
  form->Action("FileResume")->trigger();
  EXPECT_FALSE(form->ReplayBar()->isVisible());
  EXPECT_FALSE(form->Action("FileResume")->isEnabled());
}

TEST_F(QguiMainForm, DisplayCallsReachReadoutsResetChannelsAndHub) {
  auto form = MakeForm();
  TChannelForm resetChannels(services_, form.get());
  // The reset form must be registered for channel names to reach its boxes.
  form->SetResetChannelsForm(&resetChannels);
  TDigitalFrame* panel = form->ReadoutPanel();
  EXPECT_TRUE(panel->Locked());
  EXPECT_EQ(panel->minimumHeight(), kMainDigitalFrameMinHeight);

  // Channel 23 shows that a name and its units reach both the readout and the reset box.
  form->ShowChannelName(23, "Depth");
  form->ShowChannelUnits(23, "ft");
  EXPECT_EQ(panel->Readout(23)->findChild<QLabel*>("Name")->text(), "Depth");
  EXPECT_EQ(panel->Readout(23)->findChild<QLabel*>("Units")->text(), "ft");
  EXPECT_EQ(resetChannels.Box(23)->text(), "Depth");
  acquisition::TChannelValueArray values{};
  values[23] = 3.14159;
  form->ShowValues(values);
  // The readout formats 3.14159 as "3.142".
  EXPECT_EQ(panel->Readout(23)->findChild<QLabel*>("Val")->text(), "3.142");
  form->SetChartInterval(250);
  EXPECT_EQ(form->ChartInterval(), 250);

  // The readouts' buttons follow the table when the hub asks and when the window shows.
  auto resetShown = [&] {
    return panel->Readout(0)->findChild<QPushButton*>("ResetBtn")->isVisibleTo(panel->Readout(0));
  };
  {
    // The table is changed under the lock. Showing the window refreshes the buttons from the
    // table, so a Total source shows Reset.
    std::lock_guard lock(core_.State().AcquisitionLock);
    core_.State().Table[0].SourceKind = static_cast<int32_t>(acquisition::TSourceKind::Total);
  }
  form->show();
  EXPECT_TRUE(resetShown());
  {
    std::lock_guard lock(core_.State().AcquisitionLock);
    core_.State().Table[0].SourceKind = static_cast<int32_t>(acquisition::TSourceKind::Analog);
  }
  // After the source goes back to Analog, the buttons change only when RefreshChannelButtons is
  // called.
  form->RefreshChannelButtons();
  EXPECT_FALSE(resetShown());

  // "Select Totals to Reset" opens the Reset Channels dialog for totals.
  form->Action("SelectTotals")->trigger();
  EXPECT_TRUE(resetChannels.isVisible());
  EXPECT_EQ(resetChannels.Logic().Kind(), kSelectTotalsKind);

  // Halting a replay's display and resuming stop and start the hub's ticks.
  std::vector<bool> running;
  // This hook records the calls so the test can see that halting sends false and resuming sends
  // true.
  form->Commands().Hooks().setDisplayRunning = [&](bool on) { running.push_back(on); };
  form->HaltReplayDisplay();
  form->Action("FileResume")->setEnabled(true);
  form->Action("FileResume")->trigger();
  EXPECT_EQ(running, (std::vector<bool>{false, true}));
  resetChannels.hide();
}

TEST_F(QguiMainForm, LayoutPinsReadoutPanelRightAndChartFills) {
  auto form = MakeForm();
  form->resize(1280, 900);
  form->show();
  QApplication::processEvents();
  const QWidget* client = form->centralWidget();
  const QRect panel = form->ReadoutPanel()->geometry();
  const QRect chart = form->Chart()->geometry();
  // The panel is 192 px wide, with its left edge 193 px from the right of the client area. The
  // chart starts at (0,5) and stops one pixel short of the panel, so the chart width is the client
  // width minus 194. The panel is 9 px shorter than the chart.
  EXPECT_EQ(panel.width(), 192);
  EXPECT_EQ(panel.left(), client->width() - 192 - 1);
  EXPECT_EQ(panel.top(), 8);
  EXPECT_EQ(chart.topLeft(), QPoint(0, 5));
  EXPECT_EQ(chart.width(), panel.left() - 1);
  EXPECT_EQ(chart.height(), client->height() - 5);
  EXPECT_EQ(panel.height(), chart.height() - 9);

  // The replay bar floats over the chart's first quarter when a replay first shows it, with
  // Play checked; where the user then moves it, it stays for the next replay.
  QToolBar* replay = form->ReplayBar();
  // Stop is checked first, so Play being checked afterwards proves that ShowReplayBar checks it
  // again.
  replay->findChild<QAction*>("Stop")->setChecked(true);
  form->ShowReplayBar(true);
  QApplication::processEvents();
  // The toolbar height is taken as the gap between the bottom of the menu bar and the top of the
  // central widget.
  const int toolBarHeight = client->y() - form->menuBar()->height();
  // The bar floats, so the position it is expected at is mapped to global coordinates: 40 px past
  // a quarter of the chart's width, and 50 px below the toolbars.
  EXPECT_EQ(replay->pos(), form->mapToGlobal(QPoint(chart.width() / 4 + 40,
                                                    form->menuBar()->height() + toolBarHeight + 50)));
  EXPECT_TRUE(replay->findChild<QAction*>("Play")->isChecked());
  // A moved position must be kept when the bar is hidden and shown again.
  const QPoint moved = replay->pos() + QPoint(300, 200);
  replay->move(moved);
  form->ShowReplayBar(false);
  EXPECT_FALSE(replay->isVisible());
  form->ShowReplayBar(true);
  QApplication::processEvents();
  EXPECT_EQ(replay->pos(), moved);
}

TEST_F(QguiMainForm, ToolbarLayoutIsSavedAndRestored) {
  {
    // Destroying a form writes the toolbar record, which is expected to be 52 bytes.
    auto form = MakeForm();
  }
  const fs::path record = home_ / "bars" / "bars.txt";
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(fs::file_size(record), 52u);

  // A stored layout with the bands reversed, the last two on a row of their own.
  const auto layout = RecordFromBands({{4, 100, true}, {3, 100, false}, {2, 100, true},
                                       {1, 100, false}});
  // The raw record overwrites the one the first form wrote, so the next form has to restore from
  // it.
  std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(&layout), 52);
  auto form = MakeForm();
  form->resize(1280, 900);
  form->show();
  QApplication::processEvents();
  const auto bars = form->ToolBars();  // in band id order 1..4
  EXPECT_LT(bars[3]->x(), bars[2]->x());
  EXPECT_EQ(bars[3]->y(), bars[2]->y());
  EXPECT_LT(bars[1]->x(), bars[0]->x());
  EXPECT_LT(bars[2]->y(), bars[1]->y());
}

TEST_F(QguiMainForm, StartUpMessagesOnSplashAndCloseWritesDelimiter) {
  splash_.show();
  auto form = MakeForm();
  // Building the form already puts the chart-restore message on the splash.
  EXPECT_EQ(splash_.Status()->text(), "Restoring chart settings...");
  // Startup reports each step through the callback. The last message is the serial-input backup,
  // and the splash stays non-dismissable while start-up runs.
  core_.Startup([this](const std::string& text) { splash_.ShowStatus(Q(text)); });
  // The input setups restore theirs after the channel table; the serial inputs come last.
  EXPECT_EQ(splash_.Status()->text(), "Backing up serial input settings...");
  EXPECT_FALSE(splash_.Dismissable());
  // With a tab delimiter, closing the form must write it to settings.ini as "Delimiter=T".
  core_.SetDelimiter("\t");
  EXPECT_TRUE(form->close());
  std::ifstream ini(home_ / "settings.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), {});
  EXPECT_NE(text.find("Delimiter=T"), std::string::npos) << text;
  // The core is shut down only after the form has closed.
  core_.Shutdown();
}

}  // namespace
}  // namespace quirlo::presentation

namespace quirlo::presentation {
namespace {

// The main chart's record: 200 points without a file, written at shut-down and read at the
// next start; a damaged file still gives a working chart. Saved graphs bring their tags.
TEST_F(QguiMainForm, MainChartRecordSurvivesARestart) {
  const fs::path file = home_ / kChartFolder / kChartFile;
  {
    auto form = MakeForm();
    EXPECT_EQ(form->Chart()->objectName(), "MCF");
    // Unary plus gives a plain value, so EXPECT_EQ can take it even where Points is a bit-field or
    // a packed member.
    EXPECT_EQ(+form->ChartSettings().Points, kMainChartPoints);
    form->ChartSettings().Points = 777;
    form->ChartSettings().ShowAll = 1;
    form->ChartSettings().Series[4].Active = 1;
    // The settings are applied and the form is then destroyed, which writes the record.
    form->ApplyChartSettings();
  }
  ASSERT_TRUE(fs::exists(file));
  // The file holds exactly one GRAPH_CFG written as raw bytes.
  EXPECT_EQ(fs::file_size(file), sizeof(GRAPH_CFG));
  {
    auto form = MakeForm();
    EXPECT_EQ(+form->ChartSettings().Points, 777u);
    EXPECT_EQ(form->ChartSettings().ShowAll, 1);
    // After the restart, series 4 being active shows as a visible plottable.
    EXPECT_TRUE(form->Chart()->SeriesPlottable(4)->visible());

    // A saved file: its series are drawn and its labelled line becomes a tag.
    std::vector<std::pair<std::string, double>> tags;
    // The listener records each tag and also forwards it to the chart, so TagTextAt can find it.
    form->SetTagListener([&](const std::string& t, double x) {
      tags.emplace_back(t, x);
      form->AddEventTag(t, x);
    });
    TSavedSeries saved;
    // Every series gets two points and only the second has a label, so exactly one tag results, at
    // x 45000.001.
    for (auto& s : saved) s = {{45000.0, 1.0, ""}, {45000.001, 2.0, "start"}};
    form->ShowSavedGraph(saved);
    // Showing a saved graph marks the replay complete and enables Resume.
    EXPECT_TRUE(core_.State().RunFlags.ReplayComplete);
    EXPECT_TRUE(form->Action("FileResume")->isEnabled());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(form->Chart()->TagTextAt(45000.001), "start");
    EXPECT_DOUBLE_EQ(form->Chart()->LastX(), 45000.001);
    form->ClearChart();
    // After ClearChart no tag is left at that x, and TagTextAt reports "0".
    EXPECT_EQ(form->Chart()->TagTextAt(45000.001), "0");
  }
  // Damaged: a huge window, a batch beyond the buffers, an axis code out of range.
  GRAPH_CFG bad = DefaultGraphCfg();
  // On load, out-of-range values are clamped: Points to kChartMaxPoints and Batch to
  // kChartBufferSize.
  bad.Points = 0xFFFFFFFF;
  bad.Batch = 1 << 20;
  bad.Series[0].AxisCode = 99;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&bad), sizeof bad);
  }
  auto form = MakeForm();
  EXPECT_EQ(+form->ChartSettings().Points, kChartMaxPoints);
  EXPECT_EQ(+form->ChartSettings().Batch, kChartBufferSize);
  // A 100 ms interval brings the batch back to 1, so two ticks add exactly two points to series 0.
  form->SetChartInterval(100);  // batch 1 again
  form->ChartTick();
  form->ChartTick();
  EXPECT_EQ(form->Chart()->SeriesPlottable(0)->interface1D()->dataCount(), 2);
}

}  // namespace
}  // namespace quirlo::presentation
