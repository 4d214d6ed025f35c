// The recorder's write buffer and the thread that empties it into the files.
//
// The record tick must never wait for a disk: it only appends its line here under a short
// lock. The writer thread writes when the buffer passes 4096 characters (a few times a minute
// at 50 ms), when its oldest line is a second old (so that even at one line an hour nothing
// waits long for the disk: after a crash or power cut every line older than about two seconds
// is in the file), and whenever asked (stop, shut-down).
//
// A write opens the existing file for appending (never creating it: a file deleted under a
// recording is not silently recreated without its header), writes the waiting lines in one
// call, syncs the data and closes the file, so the file is held open only while writing and
// holds whole lines only: a write that fails part-way is cut back to where it began.
//
// When a write fails the lines stay in the buffer (up to 16 MiB; lines beyond that are counted
// and dropped) and the writer tries again every second. The user hears once when writing stops
// working and once when it works again, with the number of lines lost if any.
//
// Database rows take the same road: they are queued by the once-a-second live line and
// inserted by this thread, one transaction per batch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quirlo/recording/record_database.h"

namespace quirlo::recording {

// "<what> <file>: <reason of err>", the text of a failed file call for the user.
std::string ErrnoText(const char* what, const std::filesystem::path& file, int err);

// Writes all of `text` to `fd` (again after an interrupted write) and syncs the data. 0, or
// the error number of the step that failed.
int WriteAllAndSync(int fd, std::string_view text);

// Appends `text` (whole lines) to the existing file: open for append without create, one
// write, fdatasync, close. On failure the file is left as it was and error says why.
bool AppendLinesToFile(const std::filesystem::path& file, std::string_view text,
                       std::string* error);

class TRecordWriter {
 public:
  using AppendFn =
      std::function<bool(const std::filesystem::path&, std::string_view, std::string*)>;
  using MessageFn = std::function<void(const std::string&)>;
  using RowsWrittenFn = std::function<void(const TClockTime& last)>;

  struct Options {
    AppendFn append;          // default: AppendLinesToFile
    MessageFn message;        // any thread; may be empty
    RowsWrittenFn rowsWritten;  // after each database batch, on the writer thread
    std::size_t flushChars = 4096;
    std::chrono::milliseconds maxAge{1000};
    std::chrono::milliseconds retry{1000};
    std::size_t maxKeptChars = 16u << 20;
  };

  explicit TRecordWriter(Options options);
  ~TRecordWriter();  // Stop
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;

  void Start();
  // Writes what is waiting (one attempt) and ends the thread; lines that still cannot be
  // written are reported as lost.
  void Stop();

  // Queues one line (without its CR LF) for `file`. False when the buffer is full and the
  // line was dropped.
  bool AddLine(const std::filesystem::path& file, std::string_view line);
  // Queues one database row for the current database (ignored without one).
  void AddRow(const TDatabaseRow& row);
  // The database that rows go to from now on (null: none). Rows still queued for the one
  // before are dropped: a recording is flushed before the next one makes its database.
  void SetDatabase(std::shared_ptr<TRecordDatabase> database);

  // Writes everything queued so far and returns once that attempt is over (at once when the
  // thread does not run: it then writes on the calling thread). True when nothing is left.
  bool Flush();

  // Drops the lines still waiting for `file` (waiting for a write in progress first) and
  // answers how many. A new recording that replaces a file calls this, so that lines an
  // earlier recording could not write never land below the new header.
  std::size_t DiscardLinesFor(const std::filesystem::path& file);

  std::size_t PendingChars() const;
  std::uint64_t DroppedLines() const;

 private:
  struct Batch {
    std::filesystem::path file;
    std::string text;
    std::size_t lines = 0;
    std::chrono::steady_clock::time_point oldest;
  };
  struct Work {
    std::deque<Batch> batches;
    std::vector<TDatabaseRow> rows;
    std::shared_ptr<TRecordDatabase> database;
  };

  void Loop();
  bool DueLocked(std::chrono::steady_clock::time_point now) const;
  std::chrono::steady_clock::time_point NextDueLocked() const;
  void WriteOnce(std::unique_lock<std::mutex>& lock);
  void WriteRows(Work& work);
  void Report(const std::string& text) const;

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Batch> batches_;
  std::size_t pendingChars_ = 0;
  std::vector<TDatabaseRow> rows_;
  std::shared_ptr<TRecordDatabase> database_;
  std::uint64_t requested_ = 0;  // flush requests made
  std::uint64_t served_ = 0;     // flush requests answered
  bool writing_ = false;
  bool failing_ = false;
  bool rowsFailing_ = false;
  std::uint64_t dropped_ = 0;
  std::uint64_t droppedReported_ = 0;
  std::chrono::steady_clock::time_point lastAttempt_{};
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace quirlo::recording
