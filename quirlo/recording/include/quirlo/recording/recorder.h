// TRecordBufferForm: the recorder. It never had widgets; the name is the one the rest of the
// program calls it by.
//
// It writes the 24 data channels to a delimited text file at the record interval (a new file
// with two header lines, or appended to an existing one), adds event tags to the next line,
// publishes a live text line for other programs, and optionally fills an SQLite database.
//
// Threads:
//  - The record tick (a PeriodicTimer of IntervalMs, running from Startup to Shutdown,
//    recording or not) builds the line, publishes it, and while recording hands it to the
//    writer under a short lock; it never waits for a disk.
//  - The writer thread (TRecordWriter) moves lines to the file and rows to the database.
//  - PublishLiveLine runs on the master timer once a second: it builds and publishes the live
//    line and queues a database row, nothing more.
//  - Commands, tags, names and dialog choices come from the user-interface thread. Nothing here
//    touches Qt; hooks that reach the screen (message, broadcastRecording) are the caller's
//    business (the program posts them to its user-interface thread).
//
// A recording keeps the delimiter it started with, so a delimiter changed in the meantime
// applies to the live line and the next recording, never half-way down a file. Appending takes
// the delimiter of the file's header, and first cuts off an unterminated last line that a
// crash left, so that the file holds whole lines only.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/periodic_timer.h"
#include "quirlo/recording/interval_record.h"
#include "quirlo/recording/record_database.h"
#include "quirlo/recording/record_format.h"
#include "quirlo/recording/record_writer.h"
#include "quirlo/store/saver.h"

namespace quirlo::recording {

// The recorder's part of the status bar (panel 0) and the file panel's text when idle.
inline constexpr const char* kRecorderStopped = "Recorder: STOPPED";
inline constexpr const char* kRecorderRecording = "Recorder: RECORDING";
inline constexpr const char* kRecorderAppending = "Recorder: APPENDING";
inline constexpr const char* kUntitledFile = "untitled.csv";

// Where the database's facts go in the per-user settings.
inline constexpr const char* kDatabaseSettingsSection =
    "Software\\VB and VBA Program Settings\\Brinmoor\\DBase";

enum TRecorderCommand { kRecordStop = 1, kRecordNew = 2, kRecordAppend = 4 };
enum TRecState { kStopped = 1, kRecording = 8 };

struct TRecorderState {
  int RecState = kStopped;
  std::filesystem::path FilePath;
  int IntervalMs = kDefaultIntervalMs;
  bool MakeDatabase = false;
  bool DatabaseReady = false;
  std::filesystem::path DatabasePath;
  std::string PendingTag;
  bool TagPending = false;
  TClockTime LastStamp{};
  char RecordDelimiter = ',';  // the delimiter of the file being recorded
  std::array<std::string, kRecordedChannels> Names;
  std::array<std::string, kRecordedChannels> Units;
};

struct TRecorderHooks {
  std::function<void()> showIntervalDialog;
  std::function<void(bool on)> broadcastRecording;  // on the commanding thread
  // The live item of the feed ("DDEServer"): every tick's line and the live line.
  std::function<void(std::string_view line)> publishItem;
  // TCP clients: the once-a-second live line.
  std::function<void(std::string_view line)> sendLiveLine;
  // Errors and notices for the user; any thread.
  std::function<void(const std::string& text)> message;
  // A value of the per-user settings, section kDatabaseSettingsSection; GUI or writer thread.
  std::function<void(const std::string& name, const std::string& value)> userSetting;
  // Decimal separator of numbers written with the given field delimiter (default '.').
  std::function<char(char delimiter)> decimalSeparator;
};

struct TRecorderOptions {
  std::function<TClockTime()> clock = LocalClockNow;
  TRecordWriter::AppendFn append;            // default: AppendLinesToFile
  std::chrono::milliseconds databaseDelay{5000};  // from creation to the first row
  bool runTick = true;  // false: no tick thread; tests call RecordTick themselves
};

using TSplashFn = std::function<void(const std::string&)>;

class TRecordBufferForm {
 public:
  TRecordBufferForm(acquisition::TAcquisitionState& state, TSaver& saver, TRecorderHooks hooks,
                    TRecorderOptions options = {});
  ~TRecordBufferForm();  // Shutdown
  TRecordBufferForm(const TRecordBufferForm&) = delete;
  TRecordBufferForm& operator=(const TRecordBufferForm&) = delete;

  // Loads and applies the interval record ("Restoring recorder settings..."), starts the
  // writer and the record tick.
  void Startup(const TSplashFn& splash = {});
  // Flushes what is recorded, stops the tick and the writer, saves the interval record
  // ("Backing up recorder settings..."). Safe to call twice.
  void Shutdown(const TSplashFn& splash = {});

  // 1 stop, 2 new file, 4 append. New and append answer false, with a message, when the file
  // cannot be created or opened for writing (or the database cannot be made); the recorder
  // then stays stopped. Stop returns once its lines have been written (or kept after a failed
  // write). A recording that runs is stopped before another starts.
  bool RecorderCommand(int cmd, const std::filesystem::path& path = {});

  // Restarts the record tick with a new period (10 ms .. 1 h, else 1000 ms).
  void SetRecordInterval(int ms);
  // Applies the interval record again, as at start-up.
  void RestoreRecordInterval();
  // Sets the database option; changing it ends the rows of a running recording.
  void SetMakeDatabase(bool on);
  // The interval dialog's choices: kept in the interval record and applied.
  void SetIntervalRecord(const TIntervalRecord& record);
  TIntervalRecord IntervalRecord() const;

  // The grid of names and units (index 0..23), fed by the display hub.
  void SetRecordedName(int index, const std::string& text);
  void SetRecordedUnits(int index, const std::string& text);

  // An event tag for the next recorded line; a second before that line joins with " / ".
  void AddTag(const std::string& text);

  // The once-a-second live line (master timer).
  void PublishLiveLine();
  void ShowIntervalDialog();

  // One tick's work (the timer calls it; tests may too).
  void RecordTick();

  TRecorderState State() const;
  bool IsRecording() const;
  const TRecordWriter& Writer() const { return writer_; }

 private:
  bool StartNew(const std::filesystem::path& path);
  bool StartAppend(const std::filesystem::path& path);
  void Stop(bool broadcast);
  void RestartTick(int ms);
  void SetDatabaseReadyLater();
  char DecimalFor(char delimiter) const;
  char CurrentDelimiter() const;
  void Message(const std::string& text) const;
  void UserSetting(const std::string& name, const std::string& value) const;

  acquisition::TAcquisitionState& acq_;
  TSaver& saver_;
  TRecorderHooks hooks_;
  TRecorderOptions options_;

  mutable std::mutex mutex_;  // guards st_, record_, recordingId_
  TRecorderState st_;
  TIntervalRecord record_;
  bool recordLoaded_ = false;
  unsigned recordingId_ = 0;

  std::mutex tickControl_;  // serialises restarts of the tick; never held by the tick
  PeriodicTimer tick_;
  bool started_ = false;
  bool shutDown_ = false;
  std::string tickLine_;  // the tick thread's reused line
  std::string liveLine_;  // the master timer's reused line

  TRecordWriter writer_;
  OneShotTimer databaseTimer_;
};

}  // namespace quirlo::recording
