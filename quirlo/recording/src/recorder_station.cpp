/*
 * Takes the recorder's options out of the command line and wires a TRecordBufferForm to the local
 * feed, the TCP sender, warning messages and user settings through a set of hooks. The station is
 * built first. Startup then starts the feed, starts TCP when a port was given, and starts the
 * recorder, then lays the command-line interval and database choices over the recorder's interval
 * record. StartCommandLineRecording begins the file named with --record or --append. Record,
 * Append and Stop send commands to the recorder and mirror the outcome in the Recorder and File
 * status texts. Shutdown runs only once, and the destructor calls it too.
 */
#include "quirlo/recording/recorder_station.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "quirlo/acquisition/number_text.h"
#include "quirlo/platform/user_settings.h"
#include "quirlo/recording/settings_manager.h"

namespace quirlo::recording {

namespace fs = std::filesystem;

namespace {

// Accepts only a whole base-10 number inside [min, max]. Empty text, trailing characters (such as
// "15ms", where end stops at 'm') and overflow (errno set) all fail, and out is left untouched on
// failure.
bool ParseInt(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

// Compacts argv in place: kept starts at 1 so argv[0] stays, and every other argument keeps its
// order. For example, "prog --record a x" leaves argc 2 and argv {prog, x, nullptr}. On an error
// it returns false with *error set, and argc is not updated.
bool TakeRecorderOptions(int& argc, char** argv, TRecorderLaunch& launch, std::string* error) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--record" || arg == "--append" || arg == "--interval" ||
                            arg == "--tcp-port" || arg == "--tcp-bind";
    // --database is a flag without a value. Any argument that is not a recorder option is kept for
    // the caller.
    if (!takesValue && arg != "--database") {
      argv[kept++] = argv[i];
      continue;
    }
    if (arg == "--database") {
      launch.database = true;
      continue;
    }
    // A missing or empty following argument is an error. The next argument is taken as is, so
    // "--record --tcp-port" records to a file named "--tcp-port".
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      *error = arg + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    long number = 0;
    if (arg == "--record" || arg == "--append") {
      launch.file = value;
      // --record and --append write the same fields, so the last one given wins.
      launch.append = arg == "--append";
    } else if (arg == "--interval") {
      if (!ParseInt(value, kMinIntervalMs, kMaxIntervalMs, number)) {
        *error = "--interval needs milliseconds from 10 to 3600000";
        return false;
      }
      launch.intervalMs = static_cast<int>(number);
    } else if (arg == "--tcp-port") {
      // Port 0 means off: Startup then does not start TCP.
      if (!ParseInt(value, 0, 65535, number)) {
        *error = "--tcp-port needs a port number from 0 (off) to 65535";
        return false;
      }
      launch.tcpPort = static_cast<int>(number);
    } else {
      launch.tcpBind = value;
    }
  }
  argc = kept;
  // argc only ever shrinks, so this terminator lands inside the original argv array.
  argv[argc] = nullptr;
  return true;
}

// A bare name goes into the data folder, and a name with a folder is used as given. ".csv" is
// added only when there is no extension, so "run1" becomes dataFolder/run1.csv while
// "logs/run1.txt" stays as it is.
fs::path RecordingPath(const std::string& name, const fs::path& dataFolder) {
  fs::path path = name;
  if (!path.has_parent_path()) path = dataFolder / path;
  if (!path.has_extension()) path += ".csv";
  return path;
}

TRecorderStation::TRecorderStation(acquisition::TAcquisitionState& state, TSaver& saver,
                                   Dispatcher& dispatcher, UiService& ui,
                                   TRecorderLaunch launch, fs::path dataFolder, Hooks hooks)
    : state_(state),
      dispatcher_(dispatcher),
      ui_(ui),
      launch_(std::move(launch)),
      dataFolder_(std::move(dataFolder)) {
  TRecorderHooks h;
  h.showIntervalDialog = std::move(hooks.showIntervalDialog);
  h.broadcastRecording = std::move(hooks.broadcastRecording);
  // These hooks capture this, so they are only valid while the station lives.
  h.publishItem = [this](std::string_view line) { feed_.SetItem(kLiveItem, std::string(line)); };
  h.sendLiveLine = [this](std::string_view line) { tcp_.Send(line); };
  h.message = [this](const std::string& text) { Message(text); };
  h.decimalSeparator = [](char delimiter) { return acquisition::DecimalSeparatorFor(delimiter); };
  h.userSetting = [this](const std::string& name, const std::string& value) {
    // A failed write is only reported as a message. The hook returns nothing.
    if (!UserSettings().WriteString(kDatabaseSettingsSection, name, value)) {
      Message("Cannot write " + name + " to " + UserSettingsPath().string());
    }
  };
  recorder_ = std::make_shared<TRecordBufferForm>(state, saver, std::move(h));
}

TRecorderStation::~TRecorderStation() { Shutdown(); }

void TRecorderStation::Startup(const TSplashFn& splash) {
  // A feed that does not start is reported, and startup goes on without it.
  if (!feed_.Start()) Message("The live line is not served on the local feed: " + feed_.LastError());
  if (launch_.tcpPort != 0) {
    std::string error;
    if (!tcp_.Start({launch_.tcpBind, launch_.tcpPort}, &error)) {
      Message("The live line is not served on TCP: " + error);
    }
  }
  recorder_->Startup(splash);
  // The command-line values are set after the recorder's own Startup, so they replace what the
  // recorder holds at that point.
  if (launch_.intervalMs || launch_.database) {
    // Saved like the dialog's choices.
    TIntervalRecord record = recorder_->IntervalRecord();
    if (launch_.intervalMs) record.IntervalMs = *launch_.intervalMs;
    if (launch_.database) record.MakeDatabase = true;
    recorder_->SetIntervalRecord(record);
  }
}

bool TRecorderStation::StartCommandLineRecording() {
  // When no file was requested, there is nothing to start, and that counts as success.
  if (!launch_.file) return true;
  return launch_.append ? Append(*launch_.file) : Record(*launch_.file);
}

void TRecorderStation::Shutdown(const TSplashFn& splash) {
  // The guard makes repeated calls harmless; the destructor calls this with the default splash.
  if (shutDown_) return;
  shutDown_ = true;
  recorder_->Shutdown(splash);
  tcp_.Stop();
  feed_.Stop();
}

bool TRecorderStation::Record(const std::string& name) {
  const fs::path path = RecordingPath(name, dataFolder_);
  // The settings are saved under the recording's .rcf name before the command is sent, so they are
  // written even when the recording fails to start.
  if (saveSettings_) saveSettings_(RecordingSettingsName(path.string()));
  if (!recorder_->RecorderCommand(kRecordNew, path)) return false;
  SetStatus(kRecorderRecording, path.string());
  return true;
}

bool TRecorderStation::Append(const std::string& name) {
  const fs::path path = RecordingPath(name, dataFolder_);
  std::error_code ec;
  // An append to a missing path, or to one that cannot be checked, becomes a new recording. Record
  // rebuilds the same path from the name.
  if (!fs::is_regular_file(path, ec)) return Record(name);
  if (!recorder_->RecorderCommand(kRecordAppend, path)) return false;
  SetStatus(kRecorderAppending, path.string());
  return true;
}

void TRecorderStation::Stop() {
  // The command's result is ignored, and the status shows stopped in every case.
  recorder_->RecorderCommand(kRecordStop);
  SetStatus(kRecorderStopped, kUntitledFile);
}

void TRecorderStation::Tag(const std::string& text) { recorder_->AddTag(text); }

void TRecorderStation::Message(const std::string& text) {
  // The posted work holds the UiService reference and its own copy of the text, not this station.
  UiService& ui = ui_;
  dispatcher_.Post(
      [&ui, text] { ui.MessageBox(text, "QUIRLO", MsgIcon::Warning, MsgButtons::Ok); });
}

void TRecorderStation::SetStatus(const char* state, const std::string& file) {
  state_.StatusText.Set(acquisition::TStatusTexts::Recorder, state);
  state_.StatusText.Set(acquisition::TStatusTexts::File, file);
}

}  // namespace quirlo::recording
