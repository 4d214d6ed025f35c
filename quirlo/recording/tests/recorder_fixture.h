// A recorder on a fresh folder with a hand-driven clock, no tick thread, and hooks that log
// what reaches the user, the display hub and the live outputs.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/recorder.h"

namespace quirlo::recording::testing {

// Builds recorders for tests. ManualTick turns off the recorder's own tick thread, so ticks run
// only through RecordTick. RecorderFixture gives the recorder a clock that the test sets, logs
// every hook call into Logged, and names the channels Ch1, Ch2 and so on with units u1, u2 and so
// on. TickAfter moves that clock forward and runs one tick. FileLines splits a recorded file at CR
// LF.
inline TRecorderOptions ManualTick() {
  TRecorderOptions o;
  o.runTick = false;
  return o;
}

// The lists are filled from hook callbacks, some of which arrive from the writer thread, so Add
// and Get take the mutex. Get returns a copy of the list.
struct Logged {
  std::mutex mutex;
  std::vector<std::string> messages, published, sent, broadcasts, settings;
  void Add(std::vector<std::string>& list, std::string text) {
    std::lock_guard lock(mutex);
    list.push_back(std::move(text));
  }
  std::vector<std::string> Get(const std::vector<std::string>& list) {
    std::lock_guard lock(mutex);
    return list;
  }
};

class RecorderFixture {
 public:
  // dir_ is declared before saver_, so the folder exists before saver_ is built from its path.
  explicit RecorderFixture(TRecorderOptions options = ManualTick()) : saver_(dir_.path()) {
    // The recorder's time changes only through SetTime and TickAfter.
    options.clock = [this] { return Now(); };
    TRecorderHooks hooks;
    hooks.message = [this](const std::string& t) { log.Add(log.messages, t); };
    hooks.publishItem = [this](std::string_view t) { log.Add(log.published, std::string(t)); };
    hooks.sendLiveLine = [this](std::string_view t) { log.Add(log.sent, std::string(t)); };
    hooks.broadcastRecording = [this](bool on) { log.Add(log.broadcasts, on ? "on" : "off"); };
    hooks.userSetting = [this](const std::string& n, const std::string& v) {
      log.Add(log.settings, n + "=" + v);
    };
    recorder = std::make_unique<TRecordBufferForm>(acq, saver_, std::move(hooks), options);
    for (int i = 0; i < kRecordedChannels; ++i) {
      recorder->SetRecordedName(i, "Ch" + std::to_string(i + 1));
      recorder->SetRecordedUnits(i, "u" + std::to_string(i + 1));
    }
  }
  // recorder is declared before dir_ and saver_, so without this reset it would outlive them.
  // Resetting it first stops it while the folder and saver it uses still exist.
  ~RecorderFixture() { recorder.reset(); }

  const std::filesystem::path& Dir() const { return dir_.path(); }
  std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }
  TClockTime Now() {
    std::lock_guard lock(clockMutex_);
    return now_;
  }
  void SetTime(int h, int m, int s, int ms) {
    std::lock_guard lock(clockMutex_);
    now_ = TClockTime{2026, 12, 13, h, m, s, ms};
  }
  // Moves the clock on by ms and runs one tick.
  void TickAfter(int ms) {
    TClockTime t = Now();
    // Converts the time to milliseconds since midnight and adds ms. For example, 14:03:07.000 plus
    // 1000 gives 50588000, which splits back into 14:03:08.000. The hour wraps at 24 while the
    // date stays the same.
    long total = ((t.hour * 60L + t.minute) * 60 + t.second) * 1000 + t.millisecond + ms;
    t.millisecond = static_cast<int>(total % 1000);
    t.second = static_cast<int>(total / 1000 % 60);
    t.minute = static_cast<int>(total / 60000 % 60);
    t.hour = static_cast<int>(total / 3600000 % 24);
    {
      std::lock_guard lock(clockMutex_);
      now_ = t;
    }
    recorder->RecordTick();
  }
  void SetValues(double first) {
    // Channel i gets first + i, so SetValues(1) gives 1, 2, 3 and so on. The values are published
    // under AcquisitionLock.
    std::lock_guard lock(acq.AcquisitionLock);
    acquisition::TChannelValueArray v{};
    for (int i = 0; i < kRecordedChannels; ++i) v[i] = first + i;
    acq.ChannelValue.Publish(v);
  }

  Logged log;
  acquisition::TAcquisitionState acq;
  std::unique_ptr<TRecordBufferForm> recorder;

 private:
  quirlo::testing::TempDir dir_;
  TSaver saver_;
  std::mutex clockMutex_;
  // Every fixture starts at 14:03:07.000.
  TClockTime now_{2026, 12, 13, 14, 3, 7, 0};
};

// The file's lines without their CR LF; a last piece without a line end is kept as is.
inline std::vector<std::string> FileLines(const std::filesystem::path& file) {
  const std::string bytes = quirlo::testing::ReadFileBytes(file);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // An empty file gives no lines. Text after the last CR LF is kept as a final line.
  while (start < bytes.size()) {
    const auto end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace quirlo::recording::testing
