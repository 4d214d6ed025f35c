#include "quirlo/presentation/qt/quirlo_app.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QPointer>
#include <cstring>
#include <functional>

#include "quirlo/presentation/channel_setup.h"
#include "quirlo/presentation/display_link.h"
#include "quirlo/presentation/math_editor.h"
#include "quirlo/presentation/qt/channel_form.h"
#include "quirlo/presentation/qt/channel_setup_form.h"
#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/display_form.h"
#include "quirlo/presentation/qt/exporter.h"
#include "quirlo/presentation/qt/input_dialog_set.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/math_forms.h"
#include "quirlo/presentation/qt/print_preview.h"
#include "quirlo/presentation/qt/serial_forms.h"
#include "quirlo/presentation/qt/setup_form.h"
#include "quirlo/presentation/qt/progress_runner.h"
#include "quirlo/presentation/qt/recorder_forms.h"
#include "quirlo/presentation/qt/splash_form.h"
#include "quirlo/presentation/graph_cfg.h"
#include "quirlo/presentation/reset_value.h"
#include "quirlo/acquisition/number_text.h"
#include "quirlo/presentation/saved_file_logic.h"
#include "quirlo/recording/replay.h"
#include "quirlo/presentation/settings_dialogs.h"
#include "quirlo/recording/settings_owners.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::presentation {

// Passes everything on to the display hub while one is attached. The name lists given
// before the hub exists are handed to it when it is attached.
class TQuirloApp::TForwardingLink final : public TDisplayLink {
 public:
  void Attach(TDisplayLink* target) {
    target_ = target;
    if (target_ && names_) target_->SetNameLists(names_, units_);
  }
  void SetNameLists(const TTextList* names, const TTextList* units) override {
    names_ = names;
    units_ = units;
    if (target_) target_->SetNameLists(names, units);
  }
  void BroadcastChannelName(const std::string& name, int channel) override {
    if (target_) target_->BroadcastChannelName(name, channel);
    if (nameListener_) nameListener_(name, channel);
  }
  // Also told every channel name (the serial output's "Available Data").
  void SetNameListener(std::function<void(const std::string&, int)> listener) {
    nameListener_ = std::move(listener);
  }
  void BroadcastChannelUnits(const std::string& units, int channel) override {
    if (target_) target_->BroadcastChannelUnits(units, channel);
  }
  void RefreshResetButtons() override {
    if (target_) target_->RefreshResetButtons();
  }

 private:
  TDisplayLink* target_ = nullptr;
  const TTextList* names_ = nullptr;
  const TTextList* units_ = nullptr;
  std::function<void(const std::string&, int)> nameListener_;
};

namespace {

std::unique_ptr<TSplashForm> ShowSplash() {
  auto splash = std::make_unique<TSplashForm>();
  splash->show();
  splash->ShowStatus("Starting...");
  QApplication::processEvents();
  return splash;
}

acquisition::TCoreOptions CoreOptions(const TQuirloApp::Options& options) {
  acquisition::TCoreOptions core;
  core.daqPort = options.port;
  return core;
}

}  // namespace

TQuirloApp::TQuirloApp(Dispatcher& dispatcher, UiService& ui, Options options)
    : dispatcher_(dispatcher),
      ui_(ui),
      recorderLaunch_(options.recorder),
      splash_(ShowSplash()),
      link_(std::make_unique<TForwardingLink>()),
      core_(dispatcher, ui, CoreOptions(options)) {
  // The splash window puts the delimiter to its default before the stored one is read.
  core_.SetDelimiter(",");
  // The reset value chosen in the Reset Value dialog is what the computation restarts
  // totals and time-based math channels from; the computation asks for it on the timer
  // thread, so it is hooked in before anything runs. A reset of flagged channels restarts
  // the time when one of them computes with it.
  resets_ = std::make_unique<TComputationResets>(
      core_.State(), core_.Computation(),
      TComputationResets::Hooks{[this](int index) { core_.Calibration().ResetTotal(index); },
                                [this](int channel) { return core_.Math().UsesTime(channel); }});
  resetLogic_ = std::make_shared<TResetValueLogic>(ui_, *resets_, ChannelInfoOf(core_.State()));
  // The data channel assignment hands names and units on whenever the table is (re)loaded
  // or renamed.
  channelLogic_ = std::make_shared<TChannelSetupLogic>(core_.State(), core_.Computation(),
                                                       core_.Math(), core_.Saver(), *link_, ui_);
  acquisition::TComputationHooks computationHooks;
  computationHooks.resetValue = [logic = resetLogic_] { return logic->GetResetValue(); };
  computationHooks.namesChanged = [logic = channelLogic_] { logic->BroadcastNames(); };
  core_.SetComputationHooks(std::move(computationHooks));
  mathLogic_ = std::make_unique<TMathEditorLogic>(core_.State(), core_.Math(), ui_, *link_);
}

TQuirloApp::~TQuirloApp() { Shutdown(); }

void TQuirloApp::Start() {
  const auto showStatus = [this](const std::string& text) {
    splash_->ShowStatus(QString::fromStdString(text));
  };
  try {
    // Without its "Data" folder the program does not start; this is known before the main
    // window restores anything of its own.
    core_.Saver().EnsureFolder(acquisition::kDataFolder);
    mainForm_ = std::make_unique<TMainForm>(core_, ui_, services_, splash_.get());
    resetChannels_ = std::make_unique<TChannelForm>(services_, mainForm_.get());
    mainForm_->SetResetChannelsForm(resetChannels_.get());
    resetLogic_->SetResetChannelsView(&resetChannels_->Logic());
    // The hub restores the display rates; its ticks wait for SetRunning(true).
    hub_ = std::make_unique<TDisplayBufferForm>(core_.State(), *mainForm_, ui_, core_.Saver(),
                                                splash_.get());
    link_->Attach(&hub_->Logic());
    MakeRecorder(showStatus);
    ConnectMainWindow();
    MakeSavedFiles();
    // Loading the channel table broadcasts the names and units: they reach the readouts
    // and the Reset Channels dialog through the hub.
    core_.Startup(showStatus);
  } catch (...) {
    splash_->hide();
    throw;
  }
  splash_->hide();
  // Showing the window also lets the readouts check their Reset and Zero buttons against
  // the table and expressions just loaded.
  mainForm_->showMaximized();
  mainForm_->repaint();
  // Among the dialogs, the print preview switches the display ticks on: from there on the
  // displays follow the channel values, with or without a box. The master timer is the
  // last to start.
  BuildDialogs();
  // The user's settings of a run that ended during a replay come back before the
  // master timer starts.
  MakeSettingsManager();
  core_.StartMasterTimer();
  recorder_->StartCommandLineRecording();
}

void TQuirloApp::MakeRecorder(const std::function<void(const std::string&)>& splash) {
  TDisplayBufferLogic& hub = hub_->Logic();
  recording::TRecorderStation::Hooks hooks;
  hooks.broadcastRecording = [&hub](bool on) { hub.BroadcastRecording(on); };
  hooks.showIntervalDialog = [this] {
    if (recordTimerForm_) recordTimerForm_->ShowIntervalDialog();
  };
  recorder_ = std::make_unique<recording::TRecorderStation>(
      core_.State(), core_.Saver(), dispatcher_, ui_, recorderLaunch_, core_.DataFolder(),
      std::move(hooks));
  const std::shared_ptr<recording::TRecordBufferForm>& recorder = recorder_->Recorder();
  // Names and units broadcast while the core loads the table reach the file header.
  hub.GetHooks().recorderName = [recorder](int i, const std::string& t) {
    recorder->SetRecordedName(i, t);
  };
  hub.GetHooks().recorderUnits = [recorder](int i, const std::string& t) {
    recorder->SetRecordedUnits(i, t);
  };
  core_.TimerHooks().publishLiveLine = [recorder] { recorder->PublishLiveLine(); };
  recorder_->Startup(splash);
  TMainHooks& commands = mainForm_->Commands().Hooks();
  commands.recordNew = [recorder](const std::string& path) {
    return recorder->RecorderCommand(recording::kRecordNew, path);
  };
  commands.recordAppend = [recorder](const std::string& path) {
    return recorder->RecorderCommand(recording::kRecordAppend, path);
  };
  commands.recordStop = [recorder] { recorder->RecorderCommand(recording::kRecordStop); };
  commands.recordTag = [recorder](const std::string& text) { recorder->AddTag(text); };
  // The interval dialog and "&Delimiters...".
  recordTimerLogic_ = std::make_unique<TRecordTimerLogic>(*recorder);
  recordTimerForm_ = std::make_unique<TRecordTimerForm>(*recordTimerLogic_, mainForm_.get());
  delimiterIni_ = std::make_unique<TiniSettings>();
  delimiterLogic_ = std::make_unique<TDelimiterLogic>(core_.State().Delimiter, *delimiterIni_,
                                                      ui_, [] { return LocaleDecimalSeparator(); });
  delimiterForm_ = std::make_unique<TDelimiterFrm>(*delimiterLogic_, mainForm_.get());
  mainForm_->SetCommandHook("EditDelimiters", [this] {
    if (delimiterForm_) delimiterForm_->ShowDelimiterDialog();
  });
}

void TQuirloApp::ConnectMainWindow() {
  TDisplayBufferLogic& hub = hub_->Logic();
  TMainHooks& hooks = mainForm_->Commands().Hooks();
  hooks.setDisplayRunning = [&hub](bool running) { hub.SetRunning(running); };
  hooks.displayCloseQuery = [&hub] { hub.FormCloseQuery(); };
  // "Tag" and a saved file's tags go to every chart through the hub; at shut-down the
  // charts stop drawing before anything they show goes away.
  hooks.addEventTag = [&hub](const std::string& text, double x) { hub.AddEventTag(text, x); };
  hooks.stopChartDrawing = [&hub] { hub.SetRunning(false); };
  mainForm_->SetTagListener(
      [&hub](const std::string& text, double x) { hub.AddEventTag(text, x); });
  mainForm_->SetCpuListener([&hub](int percent) { hub.AdaptGraphRate(percent); });
  // Posted to the Qt thread by the master timer once a second; one that arrives after the
  // hub has gone finds nothing to do.
  core_.TimerHooks().refreshStatusBars = [form = QPointer<TDisplayBufferForm>(hub_.get())] {
    if (form) form->Logic().RefreshStatusBars();
  };
}

void TQuirloApp::MakeSavedFiles() {
  TDisplayBufferLogic& hub = hub_->Logic();
  TMainForm* main = mainForm_.get();
  const std::shared_ptr<recording::TRecordBufferForm>& recorder = recorder_->Recorder();
  acquisition::TSerialIo& serial = core_.Serial();
  // The replay's steps run on its timer's thread; every hook below is posted to this thread
  // and finds nothing to do once the window has gone.
  recording::TReplayHooks h;
  h.showReplayBar = [this](bool fast) {
    if (!mainForm_) return;
    mainForm_->ShowReplayBar(true);
    if (QAction* button = mainForm_->ReplayBar()->findChild<QAction*>(fast ? "FastFwd" : "Play"))
      button->setChecked(true);
  };
  h.setDisplayRunning = [this](bool on) {
    if (hub_) hub_->Logic().SetRunning(on);
  };
  h.haltDisplay = [this] {
    if (mainForm_) mainForm_->HaltReplayDisplay();
  };
  h.clearChart = [this] {
    if (mainForm_) mainForm_->ClearChart();
  };
  h.addEventTag = [this](const std::string& text, double x) {
    if (hub_) hub_->Logic().AddEventTag(text, x);
  };
  h.setGraphRate = [this](int ms) {
    if (hub_) hub_->Logic().SetGraphRate(ms);
  };
  h.restoreRates = [this] {
    if (hub_) hub_->Logic().RestoreRates();
  };
  h.setRecordInterval = [recorder](int ms) { recorder->SetRecordInterval(ms); };
  h.restoreRecordInterval = [recorder] { recorder->RestoreRecordInterval(); };
  h.setOutputInterval = [&serial](int ms) { serial.SetOutputInterval(std::chrono::milliseconds(ms)); };
  h.restoreOutputInterval = [&serial] { serial.RestoreOutputInterval(); };
  h.message = [this](const std::string& text, const std::string& caption) {
    ui_.MessageBox(text, caption, MsgIcon::Information, MsgButtons::Ok);
  };
  replayTimer_ = std::make_unique<recording::TOneShotReplayTimer>();
  replay_ = std::make_unique<recording::TReplay>(core_.State(), dispatcher_, *replayTimer_,
                                                 std::move(h));
  savedFiles_ = std::make_unique<TSavedFileLogic>(core_.State(), ui_, *link_, *replay_,
                                                  core_.DataFolder());
  TSavedFileHooks& files = savedFiles_->Hooks();
  files.withProgress = [main](const std::string& title, const TProgressWork& work) {
    RunWithProgress(main, title, work);
  };
  files.graphSavedFile = [&hub](const TSavedSeries& series) { hub.GraphSavedFile(series); };
  // The user's settings go to "temp.rcf" (unless a copy is there) and the recording's own
  // come in; the guard is made with the settings manager, later in Start.
  files.saveBeforeReplay = [this] { return !replaySettings_ || replaySettings_->SaveBeforeReplay(); };
  files.restoreRecordingSettings = [this](const std::string& path) {
    if (replaySettings_) replaySettings_->RestoreRecordingSettings(path);
  };
  TMainHooks& commands = main->Commands().Hooks();
  commands.graphSavedFile = [this] { return savedFiles_ && savedFiles_->GraphFile(); };
  commands.replaySavedFile = [this] { return savedFiles_ && savedFiles_->ReplayFile(); };
  commands.stopReplay = [this] {
    if (replay_) replay_->End();
  };
  commands.rebroadcastNames = [this] { channelLogic_->BroadcastNames(); };
  main->SetCommandHook("StopClick", [this] { replay_->StopClick(); });
  main->SetCommandHook("RewindClick", [this] { replay_->RewindClick(); });
  main->SetCommandHook("PlayClick", [this] { replay_->PlayClick(); });
  main->SetCommandHook("FastFwdClick", [this] { replay_->FastFwdClick(); });
}

void TQuirloApp::BuildDialogs() {
  TMainForm* main = mainForm_.get();
  // The input setups (calibration and filter dialogs) and the Reset Value dialog, over the
  // records the core has just loaded; their live values follow the master timer.
  inputDialogs_ = std::make_unique<TInputDialogSet>(core_.State(), core_.Calibration(),
                                                    core_.Filters(), ui_, *resetLogic_, main);
  inputDialogs_->AttachTimer(core_.TimerHooks(), dispatcher_);
  main->SetCommandHook("ResetAll", [this] {
    if (inputDialogs_) inputDialogs_->ResetAllTotals();
  });
  // The math editor, opened by "Math Setup" of the channel assignment, and the channel
  // assignment itself, whose Calibrate and Filter links lead to the input dialogs. Its
  // current value follows the master timer.
  mathForm_ = std::make_unique<TMathExpressionForm>(*mathLogic_, main);
  setupForm_ = std::make_unique<TChannelSetupForm>(*channelLogic_, *inputDialogs_, main);
  setupForm_->AttachTimer(core_.TimerHooks(), dispatcher_);
  channelLogic_->SetMathEditor(
      [this](int channel) {
        if (mathForm_) mathForm_->EditExpression(channel);
      },
      [this] { return mathForm_ && mathForm_->EditorOpen(); },
      [this](int channel) {
        if (mathForm_) mathForm_->CloseFor(channel);
      });
  BuildSetupDiagram();
  BuildChartOutput();
  // The readouts' clicks: the channel set-up with that channel, the Reset Value dialog.
  TLiveChannelServices::Hooks& services = services_.GetHooks();
  services.showChannel = [this](int channel) {
    if (setupForm_) setupForm_->ShowChannel(channel, mainForm_.get());
  };
  services.openResetDialog = [this](int target) {
    if (inputDialogs_) inputDialogs_->OpenResetDialog(target);
  };
  services.setResetMode = [this](const TResetFlags* flags, int mode) {
    if (inputDialogs_) inputDialogs_->SetResetMode(flags, mode);
  };
}

void TQuirloApp::BuildSetupDiagram() {
  TMainForm* main = mainForm_.get();
  // The port, serial output and serial input dialogs over the core's serial ports; OK in
  // the port dialog reopens the box port as well.
  serialForms_ = std::make_unique<TSerialFormSet>(
      core_.Serial(), [this](int port) { core_.Mcb().OpenPort(port); },
      [this](int channel) { return core_.ChannelName(channel); }, main);
  link_->SetNameListener([this](const std::string& name, int channel) {
    if (serialForms_) serialForms_->SerOutForm().SetOutputItemName(channel + 1, name);
  });
  // "Setup" opens the setup diagram, from which every settings dialog is reached; each
  // shows the diagram again when it closes.
  setupDiagram_ = std::make_unique<TSetupForm>();
  TSetupForm& diagram = *setupDiagram_;
  diagram.SetOpener(TSetupTarget::Calibrate, [this](QWidget* caller) {
    if (inputDialogs_) inputDialogs_->ShowAnalogCal(caller);
  });
  diagram.SetOpener(TSetupTarget::Filter, [this](QWidget* caller) {
    if (inputDialogs_) inputDialogs_->ShowFilter(TInputKind::Analog, caller);
  });
  diagram.SetOpener(TSetupTarget::AssignChannels, [this](QWidget* caller) {
    if (setupForm_) setupForm_->ShowChannelSetup(caller);
  });
  diagram.SetOpener(TSetupTarget::Display, [this](QWidget* caller) {
    if (!hub_) return;
    QObject::connect(
        &hub_->TimersDialog(), &QDialog::finished, caller,
        [caller] { caller->show(); }, Qt::SingleShotConnection);
    hub_->Logic().ShowTimers();
  });
  diagram.SetOpener(TSetupTarget::Recorder, [this](QWidget* caller) {
    if (!recordTimerForm_) return;
    QObject::connect(
        recordTimerForm_.get(), &QDialog::finished, caller, [caller] { caller->show(); },
        Qt::SingleShotConnection);
    recordTimerForm_->ShowIntervalDialog();
  });
  diagram.SetOpener(TSetupTarget::SerialOutput, [this](QWidget* caller) {
    serialForms_->SerOutForm().ShowSerialOutput(caller);
  });
  diagram.SetOpener(TSetupTarget::SerialInput, [this](QWidget* caller) {
    serialForms_->SerInForm().ShowSerialInput(caller);
  });
  mainForm_->SetCommandHook("EditSetup", [this] {
    if (setupDiagram_) setupDiagram_->ShowSetup(mainForm_.get());
  });
  // The box link's bad-packet count, posted to this thread; one that arrives after the
  // diagram has gone finds nothing to do.
  core_.Mcb().SetBadPacketListener([form = QPointer<TSetupForm>(setupDiagram_.get())](
                                       const std::string& text) {
    if (form) form->SetBadPacketCount(text);
  });
}

void TQuirloApp::BuildChartOutput() {
  TMainForm* main = mainForm_.get();
  const auto dataFolder = [this] { return core_.Saver().EnsureFolder(acquisition::kDataFolder); };
  // Names and units are the hub's; the tags that mark exported lines are the main chart's.
  TExporter::Hooks exportHooks;
  exportHooks.channelName = [this](int i) { return hub_ ? hub_->Logic().ChannelName(i) : ""; };
  exportHooks.channelUnits = [this](int i) { return hub_ ? hub_->Logic().ChannelUnits(i) : ""; };
  exportHooks.eventTagAt = [this](double x) {
    return mainForm_ ? mainForm_->Chart()->TagTextAt(x) : std::string("0");
  };
  exportHooks.delimiter = [this] { return core_.State().Delimiter.Get(); };
  exportHooks.decimalSeparator = [] { return acquisition::ScreenDecimalSeparator(); };
  exportHooks.dataFolder = dataFolder;
  exporter_ = std::make_unique<TExporter>(ui_, std::move(exportHooks), main);
  main->SetCommandHook("ExportChartData", [this] {
    if (exporter_) exporter_->ExportChart(mainForm_->Chart());
  });
  // The preview is made once, hidden; making it starts the display ticks. Its page count
  // follows the master timer once a second.
  preview_ = std::make_unique<TPPreview>(
      ui_,
      TPPreview::Hooks{[this](bool on) {
                         if (hub_) hub_->Logic().SetRunning(on);
                       },
                       dataFolder},
      main);
  preview_->AttachTimer(core_.TimerHooks(), dispatcher_);
  main->SetCommandHook("FilePrint", [this] {
    if (preview_) preview_->ShowPreview(mainForm_->Chart());
  });
}

void TQuirloApp::MakeSettingsManager() {
  static_assert(sizeof(GRAPH_CFG) == recording::kChartRecordSize);
  static_assert(sizeof(TDisplayRates) == recording::kDisplayRatesSize);
  settings_ = std::make_unique<recording::TSettingsManager>(
      core_.Saver(), core_.State().AcquisitionLock, &ui_);
  try {
    settings_->EnsureFolder();
  } catch (const SettingsFolderError& e) {
    ui_.MessageBox(e.what(), "QUIRLO", MsgIcon::Error, MsgButtons::Ok);
  }
  recording::TCoreSettingsRefresh refresh;
  refresh.analogDialog = [this] {
    if (inputDialogs_) inputDialogs_->RefreshAnalogDialog();
  };
  refresh.rateDialog = [this] {
    if (inputDialogs_) inputDialogs_->RefreshRateDialog();
  };
  refresh.digitalDialog = [this] {
    if (inputDialogs_) inputDialogs_->RefreshDigitalDialog();
  };
  refresh.channels = refresh.math = [this] { link_->RefreshResetButtons(); };
  recording::WireCoreSettingsOwners(*settings_, core_, *recorder_->Recorder(), refresh);
  // f: the main chart stores what it shows into its record before a save.
  settings_->SetOwner(recording::TSettingsPart::Chart,
                      {[this](recording::TSettingsFile& f) {
                         mainForm_->StoreChartSettings();
                         std::memcpy(f.Chart.data(), &mainForm_->ChartSettings(), f.Chart.size());
                       },
                       [this](const recording::TSettingsFile& f) {
                         std::memcpy(&mainForm_->ChartSettings(), f.Chart.data(), f.Chart.size());
                         mainForm_->ApplyChartSettings();
                         return std::string();
                       },
                       {}});
  // g: the timers dialog keeps the record; the hub applies it (and the dialog follows).
  TDisplayRatesLogic& rates = hub_->TimersDialog().Logic();
  settings_->SetOwner(recording::TSettingsPart::DisplayRates,
                      {[&rates](recording::TSettingsFile& f) {
                         f.GraphIntervalMs = rates.Record().GraphInterval;
                         f.ReadoutIntervalMs = rates.Record().DigitalInterval;
                       },
                       [this, &rates](const recording::TSettingsFile& f) {
                         rates.Record() = SaneRates({f.GraphIntervalMs, f.ReadoutIntervalMs});
                         hub_->Logic().RestoreRates();
                         return std::string();
                       },
                       {}});
  replaySettings_ = std::make_unique<recording::TReplaySettingsGuard>(*settings_);
  settingsDialogs_ = std::make_unique<TSettingsDialogs>(ui_, *settings_);
  TMainHooks& hooks = mainForm_->Commands().Hooks();
  // The Record command keeps the recording's settings beside it; the recording starts
  // whether or not that worked (a failed save has been reported).
  hooks.saveSettingsAs = [this](const std::string& name) { settings_->SaveAll(name); };
  // Resume: the guard reads "temp.rcf", then deletes it, applied or not (the user has been
  // told why not), so an old copy never stands in for the user's settings later.
  hooks.restoreAfterReplay = [this] { replaySettings_->RestoreAfterReplay(); };
  recorder_->SetSaveSettings([this](const std::string& name) { settings_->SaveAll(name); });
  mainForm_->SetCommandHook("FileSaveSettings", [this] {
    if (settingsDialogs_) settingsDialogs_->FileSaveSettingsExecute();
  });
  mainForm_->SetCommandHook("FileRestore", [this] {
    if (settingsDialogs_) settingsDialogs_->FileRestoreExecute();
  });
  // The user's settings, put aside by a graph or replay of a run that ended without
  // Resume, come back before anything runs.
  replaySettings_->RecoverAtStartup();
}

void TQuirloApp::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // No replay step runs from here on; what it posted finds the windows gone.
  if (mainForm_) {
    TMainHooks& commands = mainForm_->Commands().Hooks();
    commands.graphSavedFile = commands.replaySavedFile = {};
    commands.stopReplay = commands.rebroadcastNames = {};
    for (const char* click : {"StopClick", "RewindClick", "PlayClick", "FastFwdClick"})
      mainForm_->SetCommandHook(click, {});
  }
  if (replay_) replay_->End();
  // A graph or replay still showing: the user's own settings come back before any owner
  // saves its record, so the recording's settings never replace them for good.
  if (replaySettings_) replaySettings_->RestoreAfterReplay();
  if (mainForm_) {
    mainForm_->SetCommandHook("FileSaveSettings", {});
    mainForm_->SetCommandHook("FileRestore", {});
    mainForm_->Commands().Hooks().saveSettingsAs = {};
    mainForm_->Commands().Hooks().restoreAfterReplay = {};
  }
  if (recorder_) recorder_->SetSaveSettings({});
  settingsDialogs_.reset();
  replaySettings_.reset();
  settings_.reset();
  // The dialogs go before the main window that owns them (the channel assignment before
  // the input dialogs it links to); a refresh the master timer posts after that finds them
  // gone and does nothing.
  channelLogic_->SetMathEditor({}, {}, {});
  services_.GetHooks() = {};
  core_.Mcb().SetBadPacketListener({});
  link_->SetNameListener({});
  setupDiagram_.reset();
  // The preview gives the main chart its axis back before it goes.
  preview_.reset();
  exporter_.reset();
  serialForms_.reset();
  setupForm_.reset();
  mathForm_.reset();
  inputDialogs_.reset();
  // The recorder writes its last lines and keeps its interval record; it no longer reports
  // to the hub, which goes next.
  if (recorder_) recorder_->Shutdown();
  // The dialogs go with their logic; the interval logic holds the recorder by reference.
  delimiterForm_.reset();
  delimiterLogic_.reset();
  delimiterIni_.reset();
  recordTimerForm_.reset();
  recordTimerLogic_.reset();
  if (hub_) {
    hub_->Logic().GetHooks().recorderName = {};
    hub_->Logic().GetHooks().recorderUnits = {};
  }
  if (mainForm_) {
    TMainHooks& commands = mainForm_->Commands().Hooks();
    commands.recordNew = commands.recordAppend = {};
    commands.recordStop = {};
    commands.recordTag = {};
  }
  // Names broadcast from here on (the core puts demonstration names back as it saves the
  // table) lead nowhere.
  link_->Attach(nullptr);
  if (mainForm_) {
    mainForm_->SetCpuListener({});
    mainForm_->Commands().Hooks().setDisplayRunning = {};
    mainForm_->Commands().Hooks().displayCloseQuery = {};
    mainForm_->Commands().Hooks().addEventTag = {};
    mainForm_->Commands().Hooks().stopChartDrawing = {};
    mainForm_->SetTagListener({});
    mainForm_->SetResetChannelsForm(nullptr);
  }
  hub_.reset();  // saves the display rates
  // The hub may have borrowed a saved file's name lists: they go after it.
  savedFiles_.reset();
  replay_.reset();
  replayTimer_.reset();
  resetLogic_->SetResetChannelsView(nullptr);
  resetChannels_.reset();
  mainForm_.reset();
  core_.Shutdown();
  recorder_.reset();
  splash_->hide();
}

}  // namespace quirlo::presentation
