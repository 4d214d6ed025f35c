// TMainForm: Quirlo's main window.
//
// Menus, the four tool bars, the floating replay bar and the status bar are built from the
// command tables; what a command does is decided by TMainCommands or by the acquisition core,
// and commands that belong to parts not yet present run a hook (SetCommandHook) or nothing.
//
// The display hub drives the window through TMainDisplay: the values, names and units go to
// the readout panel (locked at the right edge for the window's whole life), names also to
// the Reset Channels dialog. The main chart (TChartFrame "MCF") takes the graph ticks, the
// interval, names, event tags and a saved file's series; its settings record lives in
// "chart"/"chartcfg.txt", read at start-up and written when the window goes.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/presentation/chart_rules.h"
#include "quirlo/presentation/display_hub.h"
#include "quirlo/presentation/main_commands.h"
#include "quirlo/presentation/main_layout.h"
#include "quirlo/presentation/qt/chart_frame.h"
#include "quirlo/presentation/toolbar_layout.h"

class QFrame;
class QLabel;
class QToolBar;
class QToolButton;

namespace quirlo::presentation {

class TChannelForm;
class TChannelServices;
class TDigitalFrame;
class TSplashForm;

// The clock label's caption: the locale's short date and long time, without a time zone.
QString ClockCaption(const QDateTime& now, const QLocale& locale);

class TMainForm : public QMainWindow, public TMainDisplay, private TMainView {
  Q_OBJECT
 public:
  // Builds the window; restores the tool bar layout and reports its steps on the splash.
  // `services` answers the readouts' questions about channels and takes their clicks; it
  // outlives the window.
  TMainForm(acquisition::QuirloCore& core, UiService& ui, TChannelServices& services,
            TSplashForm* splash, QWidget* parent = nullptr);
  // Saves the tool bar layout record.
  ~TMainForm() override;

  TMainCommands& Commands() { return *commands_; }
  // Runs `fn` for a command whose part is not built into the window (an action name such as
  // "FilePrint", or a handler such as "ExportChartData", "NewWindowClick", "StopClick").
  void SetCommandHook(const std::string& command, std::function<void()> fn);
  // Receives the CPU percentage of every clock tick (the display hub adapts its rate to it).
  void SetCpuListener(std::function<void(int percent)> fn) { cpuListener_ = std::move(fn); }

  // The Reset Channels dialog, created after the window: "&Select Totals to Reset" opens it
  // and channel names reach its boxes.
  void SetResetChannelsForm(TChannelForm* form);
  // "&Select Totals to Reset": the Reset Channels dialog for totals.
  void ShowChannelsToReset();

  // TMainDisplay: what the display hub sends.
  void ShowValues(const acquisition::TChannelValueArray& values) override;
  void ChartTick() override;
  void SetChartInterval(int ms) override;
  void ShowChannelName(int index, const std::string& text) override;
  void ShowChannelUnits(int index, const std::string& text) override;
  void RefreshChannelButtons() override;
  void SetRecordingState(bool on) override { commands_->SetRecordingState(on); }
  void AddEventTag(const std::string& text, double time) override;
  void ShowSavedGraph(const TSavedSeries& series) override;
  // Where the tags of a saved file go (the hub's AddEventTag, so every chart gets them);
  // unset, to the main chart alone.
  void SetTagListener(std::function<void(const std::string&, double)> fn) {
    tagListener_ = std::move(fn);
  }
  // The sampling interval the hub last gave the main chart, in ms.
  int ChartInterval() const { return chartInterval_; }

  // Operations for other parts of the program.
  void ResumeAcquisition() { commands_->FileResumeExecute(); }
  void ShowReplayBar(bool visible) override;
  void HaltReplayDisplay();
  void ClearChart() override;
  // The settings manager's hand-overs of the main chart's record.
  void StoreChartSettings();
  void ApplyChartSettings();
  GRAPH_CFG& ChartSettings() { return chartCfg_; }
  // What every chart of the program shares (custom windows' charts too).
  TChartShared& ChartShared() { return chartShared_; }

  // The clock's once-a-second tick: CPU and clock texts, then all four panels from StatusText.
  void ClockTick();

  QAction* Action(const QString& name) const;
  QToolBar* ReplayBar() const { return replayBar_; }
  QLabel* StatusPanel(int index) const;
  TChartFrame* Chart() const { return chart_; }
  TDigitalFrame* ReadoutPanel() const { return panel_; }
  std::vector<QToolBar*> ToolBars() const { return toolBars_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void BuildToolBars();
  void BuildReplayBar();
  void BuildStatusBar();
  void BuildClient();
  void RestoreToolbarLayout();
  void SaveToolbarLayout();
  std::vector<TBandPlacement> CurrentBands() const;
  void PlaceToolBars(const std::vector<TBandPlacement>& bands);
  void ApplyLayout();
  void ShowStatusTexts();
  int ToolBarAreaHeight() const;

  void RunCommand(const std::string& command, bool checked = false);
  void RunHook(const std::string& command);

  // TMainView
  void ApplyRecordingCaptions(const RecordingCaptions& captions) override;
  void SetResumeEnabled(bool enabled) override;
  double LastChartX() override;
  void ShowAbout() override;
  void CloseWindow() override { close(); }

  acquisition::QuirloCore& core_;
  UiService& ui_;
  TChannelServices& services_;
  TSplashForm* splash_;
  std::unique_ptr<TMainCommands> commands_;
  std::map<std::string, std::function<void()>> hooks_;
  std::function<void(int)> cpuListener_;
  std::map<QString, QAction*> actions_;
  std::vector<QToolBar*> toolBars_;
  QToolButton* recordButton_ = nullptr;
  QToolBar* replayBar_ = nullptr;
  bool replayBarPlaced_ = false;  // placed at its first showing, as the window is on screen
  QLabel* panels_[TStatusPanels::kCount] = {};
  TStatusPanels panelWidths_;
  QWidget* client_ = nullptr;
  GRAPH_CFG chartCfg_{};
  TChartShared chartShared_;
  TChartFrame* chart_ = nullptr;
  std::function<void(const std::string&, double)> tagListener_;
  TDigitalFrame* panel_ = nullptr;
  QPointer<TChannelForm> resetChannels_;
  int chartInterval_ = kDefaultGraphRate;
  QTimer clock_;
};

}  // namespace quirlo::presentation
