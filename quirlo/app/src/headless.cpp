// The headless program: the acquisition core with a console instead of windows.
//
// SIGINT and SIGTERM are blocked in every thread (the mask is set before any timer thread
// starts and is inherited) and taken synchronously by the main loop with sigtimedwait, so
// the shut-down runs on the main thread exactly as when the main window closes.
#include "quirlo/app/headless.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quirlo/acquisition/app_settings.h"
#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/recording/recorder_station.h"
#include "quirlo/recording/replay.h"
#include "quirlo/recording/saved_file_digest.h"
#include "quirlo/recording/replay_settings.h"
#include "quirlo/recording/settings_owners.h"

namespace quirlo::app {

using namespace quirlo::acquisition;

namespace {

struct HeadlessOptions {
  long seconds = 0;  // 0: until a signal
  std::optional<int> port;
  bool simulator = false;
  bool demo = false;
  std::string replayFile;  // --replay FILE
  bool fast = false;       // --fast
  std::string graphFile;   // --graph FILE
};

const std::string kUsage = std::string("usage: quirlo-headless [--home DIR] [--seconds N] ") +
                           "[--port N] [--simulator] [--demo]\n       " +
                           "[--replay FILE [--fast]] [--graph FILE]\n       " +
                           recording::kRecorderUsage + "\n" +
                           "stdin commands: record FILE, append FILE, stop, tag TEXT, " +
                           "save NAME, restore NAME, replay FILE, play, fast, rewind, resume\n";

bool ParseNumber(const char* text, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0) return false;
  out = v;
  return true;
}

// Parses what InitProgramFolder left; false with a message on stderr for bad input.
bool ParseOptions(int argc, char** argv, HeadlessOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    long value = 0;
    auto next = [&](const char* name) {
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], value)) {
        std::cerr << "quirlo: " << name << " needs a non-negative number\n" << kUsage;
        return false;
      }
      ++i;
      return true;
    };
    if (arg == "--headless") continue;
    if (arg == "--seconds") {
      if (!next("--seconds")) return false;
      options.seconds = value;
    } else if (arg == "--port") {
      if (!next("--port")) return false;
      if (value > 255) {
        std::cerr << "quirlo: --port needs a port number from 0 to 255\n" << kUsage;
        return false;
      }
      options.port = static_cast<int>(value);
    } else if (arg == "--simulator") {
      options.simulator = true;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if ((arg == "--replay" || arg == "--graph") && i + 1 < argc) {
      (arg == "--replay" ? options.replayFile : options.graphFile) = argv[++i];
    } else if (arg == "--fast") {
      options.fast = true;
    } else {
      std::cerr << "quirlo: unknown option " << arg << "\n" << kUsage;
      return false;
    }
  }
  return true;
}

std::string ClockCaption() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%x %X", &local);
  return text;
}

std::string SixDigits(double v) {
  char number[32];
  std::snprintf(number, sizeof number, "%.6g", v);
  return number;
}

// The recorder's commands from stdin, one a line: "record FILE", "append FILE", "stop",
// "tag TEXT". A thread reads them and the main loop runs them. End of input, a read error, or
// a terminal of which the program is not the foreground job ends the commands, not the run.
class TConsoleCommands {
 public:
  TConsoleCommands() {
    // A background job reading its terminal would be stopped by SIGTTIN; ignored, the read
    // fails instead and the commands end.
    ::signal(SIGTTIN, SIG_IGN);
    if (::isatty(0) && ::tcgetpgrp(0) != ::getpgrp()) return;
    reader_ = std::thread([this] { Read(); });
  }
  ~TConsoleCommands() {
    quit_ = true;
    if (reader_.joinable()) reader_.join();
  }

  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines(lines_.begin(), lines_.end());
    lines_.clear();
    return lines;
  }

 private:
  void Read() {
    std::string pending;
    char buf[512];
    while (!quit_) {
      pollfd p{0, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return;
      if (ready == 0) continue;
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
      }
    }
    if (!pending.empty()) {
      std::lock_guard lock(mutex_);
      lines_.push_back(pending);
    }
  }

  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::deque<std::string> lines_;
  std::thread reader_;
};

// The recorder's header names and units come from the channel table.
void HandNamesToRecorder(QuirloCore& core, recording::TRecordBufferForm& recorder) {
  std::lock_guard lock(core.State().AcquisitionLock);
  const TChannelTable& table = core.State().Table;
  for (int i = 0; i < kChannelCount; ++i) {
    recorder.SetRecordedName(i, FieldText(table[i].Name));
    recorder.SetRecordedUnits(i, FieldText(table[i].Units));
  }
}

// A saved file played back into the channel values: "--replay FILE" and the commands
// "replay FILE", "play", "fast", "stop", "rewind", "resume". There is no chart here: the file's
// names go to the recorder, and the values to the status lines, the recorder and the serial
// output, as in the window.
class THeadlessReplay {
 public:
  THeadlessReplay(QuirloCore& core, Dispatcher& dispatcher, UiService& ui,
                  recording::TRecordBufferForm& recorder, recording::TReplaySettingsGuard& guard)
      : core_(core), recorder_(recorder), guard_(guard),
        replay_(core.State(), dispatcher, timer_, Hooks(core, ui, recorder)) {}

  bool Start(const std::string& file, bool fast) {
    auto reader = std::make_unique<recording::TCSVReader>();
    std::string error;
    if (!reader->Open(file, recording::DelimiterChar(core_.State().Delimiter.Get()), &error)) {
      std::cerr << "quirlo: " << error << "\n";
      return false;
    }
    // The file reads: now the user's settings go aside and the recording's come in.
    if (!guard_.SaveBeforeReplay()) return false;
    guard_.RestoreRecordingSettings(file);
    for (int i = 0; i < kChannelCount; ++i) {
      recorder_.SetRecordedName(i, reader->FileNames()[i]);
      recorder_.SetRecordedUnits(i, reader->FileUnits()[i]);
    }
    replay_.Begin(std::move(reader), fast);
    return true;
  }
  recording::TReplay& Replay() { return replay_; }
  bool Playing() const {
    const TRunFlags& f = core_.State().RunFlags;
    return f.ReplayActive && !f.ReplayHalted && !f.ReplayComplete;
  }
  // "resume": no further step, fast forward off, live values with the table's names again.
  void Resume() {
    replay_.End();
    guard_.RestoreAfterReplay();
    core_.ResumeAcquisition();
    HandNamesToRecorder(core_, recorder_);
  }

 private:
  static recording::TReplayHooks Hooks(QuirloCore& core, UiService& ui,
                                       recording::TRecordBufferForm& recorder) {
    recording::TReplayHooks h;
    h.setRecordInterval = [&recorder](int ms) { recorder.SetRecordInterval(ms); };
    h.restoreRecordInterval = [&recorder] { recorder.RestoreRecordInterval(); };
    h.setOutputInterval = [&core](int ms) {
      core.Serial().SetOutputInterval(std::chrono::milliseconds(ms));
    };
    h.restoreOutputInterval = [&core] { core.Serial().RestoreOutputInterval(); };
    h.message = [&ui](const std::string& text, const std::string& caption) {
      ui.MessageBox(text, caption, MsgIcon::Information, MsgButtons::Ok);
    };
    return h;
  }

  QuirloCore& core_;
  recording::TRecordBufferForm& recorder_;
  recording::TReplaySettingsGuard& guard_;
  recording::TOneShotReplayTimer timer_;
  recording::TReplay replay_;
};

void RunConsoleCommand(const std::string& line, recording::TRecorderStation& station,
                       THeadlessReplay& replay) {
  const auto space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  if (verb == "record" && !rest.empty()) {
    station.Record(rest);
  } else if (verb == "append" && !rest.empty()) {
    station.Append(rest);
  } else if (verb == "stop" && rest.empty()) {
    // A replay that is playing halts (the replay bar's Stop); otherwise the recorder stops.
    if (replay.Playing()) {
      replay.Replay().StopClick();
    } else {
      station.Stop();
    }
  } else if (verb == "tag" && !rest.empty()) {
    station.Tag(rest);
  } else if (verb == "replay" && !rest.empty()) {
    replay.Start(rest, false);
  } else if (verb == "play" && rest.empty()) {
    replay.Replay().PlayClick();
  } else if (verb == "fast" && rest.empty()) {
    replay.Replay().FastFwdClick();
  } else if (verb == "rewind" && rest.empty()) {
    replay.Replay().RewindClick();
  } else if (verb == "resume" && rest.empty()) {
    replay.Resume();
  } else if (!line.empty()) {
    std::cerr << "quirlo: unknown command \"" << line
              << "\" (record FILE, append FILE, stop, tag TEXT, save NAME, restore NAME, "
                 "replay FILE, play, fast, rewind, resume)\n";
  }
}

// Complete settings files without windows. There is no main chart and no display hub: their
// stored records are carried as they are, so a save holds them and a restore hands them on
// to the next windowed start.
class THeadlessSettings {
 public:
  THeadlessSettings(QuirloCore& core, recording::TRecordBufferForm& recorder, UiService& ui)
      : manager_(core.Saver(), core.State().AcquisitionLock, &ui),
        guard_(manager_),
        chart_(core.Saver(), recording::kMainChartFolder, recording::kMainChartFile,
               recording::kChartRecordSize),
        rates_(core.Saver(), recording::kDisplayRatesFolder, recording::kDisplayRatesFile,
               recording::kDisplayRatesSize) {
    try {
      manager_.EnsureFolder();
      chart_.Load();
      rates_.Load();
    } catch (const SettingsFolderError& e) {
      ui.MessageBox(e.what(), "QUIRLO", MsgIcon::Error, MsgButtons::Ok);
    }
    recording::TCoreSettingsRefresh refresh;
    refresh.channels = [&core, &recorder] { HandNamesToRecorder(core, recorder); };
    recording::WireCoreSettingsOwners(manager_, core, recorder, refresh);
    manager_.SetOwner(recording::TSettingsPart::Chart,
                      chart_.Owner(offsetof(recording::TSettingsFile, Chart)));
    manager_.SetOwner(recording::TSettingsPart::DisplayRates,
                      rates_.Owner(offsetof(recording::TSettingsFile, GraphIntervalMs)));
    // The user's settings put aside by a graph or replay of a run that ended without
    // Resume come back first.
    guard_.RecoverAtStartup();
  }

  recording::TSettingsManager& Manager() { return manager_; }
  recording::TReplaySettingsGuard& Guard() { return guard_; }

  // "save NAME" and "restore NAME"; false for any other line.
  bool RunCommand(const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string name = space == std::string::npos ? "" : line.substr(space + 1);
    if ((verb != "save" && verb != "restore") || name.empty()) return false;
    if (verb == "save") {
      if (manager_.SaveAll(name))
        std::cerr << "settings saved to " << manager_.PathOf(name).string() << "\n";
    } else if (manager_.RestoreAll(name).read) {
      std::cerr << "settings restored from " << manager_.PathOf(name).string() << "\n";
    }
    return true;
  }

  // Before the owners save their records at the end: the user's own settings come back
  // from "temp.rcf" if a graph or replay is still showing, then the kept records go home.
  void Shutdown() {
    guard_.RestoreAfterReplay();
    chart_.Save();
    rates_.Save();
  }

 private:
  recording::TSettingsManager manager_;
  recording::TReplaySettingsGuard guard_;
  recording::TStoredRecordOwner chart_;
  recording::TStoredRecordOwner rates_;
};

void PrintSecond(QuirloCore& core, const TValueFormatter& formatValue) {
  const auto texts = core.State().StatusText.GetAll();
  const auto values = core.State().ChannelValue.Snapshot();
  std::string line = "status:";
  for (std::size_t i = 0; i < texts.size(); ++i) line += (i ? " | " : " ") + texts[i];
  line += "\nvalues:";
  for (double v : values) line += " " + formatValue(v);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// What each serial input made of its lines, for inputs that were set up or saw text.
void PrintSerialCounters(QuirloCore& core) {
  for (int i = 0; i < kSerialInputs; ++i) {
    const TSerialInCounters c = core.Serial().InputCounters(i);
    if (core.Serial().InputCfg(i).Port == 0 && c.linesTaken + c.badLines + c.bytesDiscarded == 0) {
      continue;
    }
    std::cerr << "serial input " << i + 1 << ": " << c.linesTaken << " lines taken, "
              << c.badLines << " bad lines, " << c.bytesDiscarded << " bytes discarded\n";
  }
}

// "--graph FILE": reads the file as the graph does and prints what it kept, one line.
int PrintGraphSummary(const std::string& file) {
  recording::TCSVReader reader;
  std::string error;
  TiniSettings ini;
  const char delimiter = recording::DelimiterChar(ReadDelimiter(ini));
  if (!reader.Open(file, delimiter, &error)) {
    std::cerr << "quirlo: " << error << "\n";
    return 1;
  }
  const recording::TSavedFileDigest digest = recording::DigestSavedFile(reader);
  if (!reader.ReadError().empty()) {
    std::cerr << "quirlo: " << reader.ReadError() << "\n";
    return 1;
  }
  std::cout << "graph: " << recording::DigestSummary(digest) << std::endl;
  const std::string faults = recording::CsvFaultMessage(digest.faults, file);
  if (!faults.empty()) std::cerr << "quirlo: " << faults << "\n";
  return 0;
}

}  // namespace

int RunHeadless(int argc, char** argv, const TValueFormatter& formatValue) {
  const TValueFormatter format = formatValue ? formatValue : TValueFormatter(SixDigits);
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  int count = argc;
  InitProgramFolder(count, args.data());
  recording::TRecorderLaunch launch;
  std::string error;
  if (!recording::TakeRecorderOptions(count, args.data(), launch, &error)) {
    std::cerr << "quirlo: " << error << "\n" << kUsage;
    return 2;
  }
  HeadlessOptions options;
  if (!ParseOptions(count, args.data(), options)) return 2;
  if (!options.graphFile.empty()) return PrintGraphSummary(options.graphFile);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);

  int exitCode = 0;
  {
    QueuedDispatcher dispatcher;
    ConsoleUiService ui;
    TCoreOptions coreOptions;
    coreOptions.daqPort = options.port;
    QuirloCore core(dispatcher, ui, coreOptions);
    const auto splash = [](const std::string& text) { std::cerr << text << "\n"; };
    std::unique_ptr<recording::TRecorderStation> recorder;
    std::unique_ptr<THeadlessSettings> settings;
    try {
      recorder = std::make_unique<recording::TRecorderStation>(
          core.State(), core.Saver(), dispatcher, ui, launch, core.DataFolder());
      recorder->Startup(splash);
      core.Startup(splash);
      HandNamesToRecorder(core, *recorder->Recorder());
      core.TimerHooks().publishLiveLine = [r = recorder->Recorder()] { r->PublishLiveLine(); };
      settings = std::make_unique<THeadlessSettings>(core, *recorder->Recorder(), ui);
      // Each new recording keeps the settings it is made with ("<name>.rcf").
      recorder->SetSaveSettings(
          [&settings](const std::string& name) { settings->Manager().SaveAll(name); });
    } catch (const std::exception& e) {
      std::cerr << "QUIRLO: " << e.what() << "\n";
      exitCode = 1;
    }
    if (exitCode == 0) {
      core.StartMasterTimer();
      if (options.simulator) core.SetSimulator(true);
      if (options.demo) core.SetDemo(true);
      recorder->StartCommandLineRecording();
      auto replay = std::make_unique<THeadlessReplay>(core, dispatcher, ui, *recorder->Recorder(),
                                                      settings->Guard());
      bool run = true;
      if (!options.replayFile.empty() && !replay->Start(options.replayFile, options.fast)) {
        exitCode = 1;
        run = false;
      }
      TConsoleCommands commands;

      using Clock = std::chrono::steady_clock;
      const auto start = Clock::now();
      auto nextSecond = start + std::chrono::seconds(1);
      while (run) {
        for (const auto& line : commands.Take()) {
          if (!settings->RunCommand(line)) RunConsoleCommand(line, *recorder, *replay);
        }
        dispatcher.RunPending();
        const auto now = Clock::now();
        if (now >= nextSecond) {
          core.ClockTick(ClockCaption());
          PrintSecond(core, format);
          nextSecond += std::chrono::seconds(1);
          if (options.seconds > 0 && now - start >= std::chrono::seconds(options.seconds)) break;
        }
        timespec wait{0, 100'000'000};  // 100 ms: runs posted work promptly
        if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) break;
      }
      // The replay ends before the parts it drives: no step, and its intervals back; then
      // the user's settings come back from "temp.rcf" before the owners save.
      replay->Replay().End();
      dispatcher.RunPending();
      replay.reset();
      settings->Shutdown();
      recorder->Shutdown(splash);
      core.Shutdown();
      dispatcher.RunPending();
      PrintSerialCounters(core);
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return exitCode;
}

}  // namespace quirlo::app
