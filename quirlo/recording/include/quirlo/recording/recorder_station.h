// What both programs put around the recorder: its command-line options, the live item on the
// local feed, the TCP live line, the per-user settings of the database, messages for the user,
// and the status bar texts of the record commands.
//
//   TRecorderStation station(state, saver, dispatcher, ui, launch, dataFolder, hooks);
//   station.Startup(splash);         // feed item, TCP port, interval record, record tick
//   ... core start-up (names and units reach the recorder) ...
//   station.StartCommandLineRecording();   // --record / --append
//   ...
//   station.Shutdown(splash);        // last lines written, interval record saved
//
// The live outputs belong to the run, not to a recording: port 9000 (all interfaces, as users
// of the original expect; --tcp-bind narrows it, --tcp-port 0 turns it off) and the feed item
// ("quirlo", topic "Data", item "DDEServer") serve from start-up to shut-down. A port or
// socket that is taken costs one message; the program runs on without it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quirlo/platform/dispatcher.h"
#include "quirlo/platform/feed.h"
#include "quirlo/platform/tcp_server.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/recording/recorder.h"

namespace quirlo::recording {

inline constexpr const char* kLiveService = "quirlo";
inline constexpr const char* kLiveTopic = "Data";
inline constexpr const char* kLiveItem = "DDEServer";
inline constexpr int kDefaultTcpPort = 9000;
inline constexpr const char* kRecorderUsage =
    "[--record FILE] [--append FILE] [--interval MS] [--database] [--tcp-port N] "
    "[--tcp-bind ADDR]";

struct TRecorderLaunch {
  std::optional<std::string> file;  // --record FILE or --append FILE
  bool append = false;
  std::optional<int> intervalMs;  // --interval MS (10 .. 3600000)
  bool database = false;          // --database
  int tcpPort = kDefaultTcpPort;  // --tcp-port N, 0 = off
  std::string tcpBind = "0.0.0.0";
};

// Takes the recorder's options out of argv, leaving the others in order (argc shrinks).
// False with error set for a bad value.
bool TakeRecorderOptions(int& argc, char** argv, TRecorderLaunch& launch, std::string* error);

// A bare file name goes to the "Data" folder; a name without an extension gets ".csv".
std::filesystem::path RecordingPath(const std::string& name,
                                    const std::filesystem::path& dataFolder);

class TRecorderStation {
 public:
  struct Hooks {
    std::function<void(bool on)> broadcastRecording;
    std::function<void()> showIntervalDialog;
  };

  TRecorderStation(acquisition::TAcquisitionState& state, TSaver& saver, Dispatcher& dispatcher,
                   UiService& ui, TRecorderLaunch launch, std::filesystem::path dataFolder,
                   Hooks hooks = {});
  ~TRecorderStation();  // Shutdown
  TRecorderStation(const TRecorderStation&) = delete;
  TRecorderStation& operator=(const TRecorderStation&) = delete;

  void Startup(const TSplashFn& splash = {});
  // --record or --append, once the channel names are known. False when it could not start.
  bool StartCommandLineRecording();
  void Shutdown(const TSplashFn& splash = {});

  // The record commands as a user gives them; each sets the status texts as the window's
  // commands do. Append to a missing file starts a new one.
  bool Record(const std::string& name);
  bool Append(const std::string& name);
  void Stop();
  void Tag(const std::string& text);
  // Called with the settings file name of each new recording ("run1.csv" -> "run1.rcf")
  // just before it starts, so the recording's set-up is kept beside it. The recording
  // starts whether or not that save worked.
  void SetSaveSettings(std::function<void(const std::string& fileName)> save) {
    saveSettings_ = std::move(save);
  }

  // Held by shared_ptr so that a hook of a timer thread keeps it alive while it runs.
  const std::shared_ptr<TRecordBufferForm>& Recorder() const { return recorder_; }
  const TcpServer& Tcp() const { return tcp_; }
  const FeedServer& Feed() const { return feed_; }

 private:
  void Message(const std::string& text);
  void SetStatus(const char* state, const std::string& file);

  acquisition::TAcquisitionState& state_;
  Dispatcher& dispatcher_;
  UiService& ui_;
  TRecorderLaunch launch_;
  std::filesystem::path dataFolder_;
  FeedServer feed_{kLiveService, kLiveTopic};
  TcpServer tcp_;
  std::shared_ptr<TRecordBufferForm> recorder_;
  std::function<void(const std::string&)> saveSettings_;
  bool shutDown_ = false;
};

}  // namespace quirlo::recording
