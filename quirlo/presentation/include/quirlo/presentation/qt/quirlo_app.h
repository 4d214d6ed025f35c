// TQuirloApp: the windowed program put together, in its start-up and shut-down order.
//
// The program and its end-to-end tests build the same thing, so it is built here once:
//
//   splash, acquisition core, reset value and channel assignment logic   (constructor)
//   main window, Reset Channels dialog, display hub, recorder, core start-up   (Start)
//   the main window on screen, input dialogs, math editor, channel set-up, serial
//   dialogs, the setup diagram, export and the print preview (which starts the display ticks)
//   the complete settings manager over every owner ("temp.rcf" of a crashed replay back)
//   the master timer
//
// The channel assignment and the math editor are made before the display hub exists (the
// computation's hooks must be set before the core starts), so they talk to a display link
// that forwards to the hub once it is there and leads nowhere before and after it.
//
// Shut-down runs the other way: the user's settings come back from "temp.rcf" when a graph
// or replay is still showing (so the owners save the user's own records), the dialogs, the
// hub (which saves the display rates), the Reset Channels dialog, the main window (its tool
// bar layout), then the core (delimiter, channel table, math expressions, port, timers).
//
// Threads: the Qt thread only. What the master timer's thread produces for the screen is
// posted through the dispatcher, which must outlive the app.
#pragma once

#include <memory>
#include <optional>

#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/platform/dispatcher.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/channel_services.h"
#include "quirlo/recording/recorder_station.h"
#include "quirlo/recording/replay_settings.h"
#include "quirlo/recording/settings_manager.h"

namespace quirlo::recording {
class TReplay;
class TOneShotReplayTimer;
}  // namespace quirlo::recording

namespace quirlo::presentation {

class TChannelForm;
class TSavedFileLogic;
class TDelimiterFrm;
class TDelimiterLogic;
class TRecordTimerForm;
class TRecordTimerLogic;
class TChannelSetupForm;
class TChannelSetupLogic;
class TComputationResets;
class TDisplayBufferForm;
class TExporter;
class TPPreview;
class TInputDialogSet;
class TMainForm;
class TMathEditorLogic;
class TMathExpressionForm;
class TResetValueLogic;
class TSerialFormSet;
class TSettingsDialogs;
class TSetupForm;
class TSplashForm;

class TQuirloApp {
 public:
  struct Options {
    Options(std::optional<int> boxPort = {}, recording::TRecorderLaunch recorderLaunch = {})
        : port(boxPort), recorder(std::move(recorderLaunch)) {}
    std::optional<int> port;  // box port COMn for this run; unset: the saved DaqPort
    recording::TRecorderLaunch recorder;  // --record, --interval, --tcp-port, ...
  };

  // Shows the splash window and makes the acquisition core and the logic that must exist
  // before the core starts.
  TQuirloApp(Dispatcher& dispatcher, UiService& ui, Options options = {});
  ~TQuirloApp();  // runs Shutdown when it has not run
  TQuirloApp(const TQuirloApp&) = delete;
  TQuirloApp& operator=(const TQuirloApp&) = delete;

  // Builds every window and restores every setting behind the splash, shows the main window
  // maximised, starts the master timer and lets the displays run. Throws when the program
  // must not start (the "Data" folder cannot be made); the splash is hidden then.
  void Start();
  // Everything goes in order, each part saving its settings. Safe to call twice.
  void Shutdown();

  acquisition::QuirloCore& Core() { return core_; }
  TChannelSetupLogic& ChannelLogic() { return *channelLogic_; }
  // Null before Start and after Shutdown.
  TMainForm* MainWindow() const { return mainForm_.get(); }
  TChannelForm* ResetChannels() const { return resetChannels_.get(); }
  TDisplayBufferForm* DisplayHub() const { return hub_.get(); }
  TInputDialogSet* InputDialogs() const { return inputDialogs_.get(); }
  // The setup diagram ("Setup") and the serial dialogs it leads to.
  TSetupForm* SetupDiagram() const { return setupDiagram_.get(); }
  TSerialFormSet* SerialForms() const { return serialForms_.get(); }
  recording::TRecorderStation* Recorder() const { return recorder_.get(); }
  // "Export..." and "Print..." of the charts.
  TExporter* Exporter() const { return exporter_.get(); }
  TPPreview* Preview() const { return preview_.get(); }
  // "Graph Saved File", "Replay Saved File" and the replay they start.
  TSavedFileLogic* SavedFiles() const { return savedFiles_.get(); }
  recording::TReplay* Replay() const { return replay_.get(); }
  // Complete settings files, and "temp.rcf" around graphs and replays.
  recording::TSettingsManager* Settings() const { return settings_.get(); }
  recording::TReplaySettingsGuard* ReplaySettings() const { return replaySettings_.get(); }

 private:
  class TForwardingLink;

  void ConnectMainWindow();
  void MakeRecorder(const std::function<void(const std::string&)>& splash);
  void BuildDialogs();
  void BuildSetupDiagram();
  void BuildChartOutput();
  void MakeSavedFiles();
  void MakeSettingsManager();

  Dispatcher& dispatcher_;
  UiService& ui_;
  recording::TRecorderLaunch recorderLaunch_;  // used when the recorder is made in Start
  std::unique_ptr<TSplashForm> splash_;
  std::unique_ptr<TForwardingLink> link_;
  acquisition::QuirloCore core_;
  TLiveChannelServices services_{core_};
  std::unique_ptr<TComputationResets> resets_;
  // Shared with the computation's hooks, so a step that still runs while the app unwinds
  // never reads a value that is gone.
  std::shared_ptr<TResetValueLogic> resetLogic_;
  std::shared_ptr<TChannelSetupLogic> channelLogic_;
  std::unique_ptr<TMathEditorLogic> mathLogic_;

  std::unique_ptr<TMainForm> mainForm_;
  std::unique_ptr<TChannelForm> resetChannels_;
  std::unique_ptr<TDisplayBufferForm> hub_;
  std::unique_ptr<TInputDialogSet> inputDialogs_;
  std::unique_ptr<TMathExpressionForm> mathForm_;
  std::unique_ptr<TChannelSetupForm> setupForm_;
  std::unique_ptr<TSerialFormSet> serialForms_;
  std::unique_ptr<TSetupForm> setupDiagram_;
  std::unique_ptr<TExporter> exporter_;
  std::unique_ptr<TPPreview> preview_;
  // Made after the hub, before the core starts; it goes after the core has stopped its
  // timers, whose live-line hook holds the recorder.
  std::unique_ptr<recording::TRecorderStation> recorder_;
  std::unique_ptr<TRecordTimerLogic> recordTimerLogic_;
  std::unique_ptr<TRecordTimerForm> recordTimerForm_;
  std::unique_ptr<TiniSettings> delimiterIni_;
  std::unique_ptr<TDelimiterLogic> delimiterLogic_;
  std::unique_ptr<TDelimiterFrm> delimiterForm_;
  // The replay drives the windows above; it stops before they go.
  std::unique_ptr<recording::TOneShotReplayTimer> replayTimer_;
  std::unique_ptr<recording::TReplay> replay_;
  std::unique_ptr<TSavedFileLogic> savedFiles_;
  // Made once every owner of a settings part exists; goes before any of them.
  std::unique_ptr<recording::TSettingsManager> settings_;
  std::unique_ptr<recording::TReplaySettingsGuard> replaySettings_;
  std::unique_ptr<TSettingsDialogs> settingsDialogs_;
  bool shutDown_ = false;
};

}  // namespace quirlo::presentation
