/*
 * Queues recorded text lines and database rows and writes them on a background thread, so the
 * caller's tick never waits for the disk. AddLine groups consecutive lines for the same file into
 * batches and caps the memory they use. AddRow queues rows only while a database is set. Loop
 * writes when the text passes flushChars, when the oldest batch reaches maxAge, when Flush asks,
 * or when the retry time passes after a failure. WriteOnce swaps the queues out, writes without
 * holding the lock, and puts failed batches back at the front. Flush and Stop can also write on
 * their own thread; writing_ keeps writes from overlapping.
 */
#include "quirlo/recording/record_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quirlo::recording {

// Builds "what file: reason" from an errno value.
std::string ErrnoText(const char* what, const std::filesystem::path& file, int err) {
  return std::string(what) + " " + file.string() + ": " + std::strerror(err);
}

// Returns 0 on success and an errno value otherwise. fdatasync runs only after every byte has been
// written.
int WriteAllAndSync(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is reported as EIO, so the loop cannot spin forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return ::fdatasync(fd) != 0 ? errno : 0;
}

bool AppendLinesToFile(const std::filesystem::path& file, std::string_view text,
                       std::string* error) {
  // No O_CREAT: the file must already exist, because the recorder creates it when a recording
  // starts.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot open", file, errno);
    return false;
  }
  struct stat st {};
  // The size before writing is where a failed write is cut back to. If fstat fails, nothing is
  // cut.
  const bool sized = ::fstat(fd, &st) == 0;
  int err = WriteAllAndSync(fd, text);
  // Cut back a partial write: the file keeps whole lines, and the retry writes them all. (If
  // even that fails, the next Append of this file cuts the torn line.)
  if (err != 0 && sized) (void)::ftruncate(fd, st.st_size);
  // A close error counts only when the write succeeded, so the first error is the one reported.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    if (error) *error = ErrnoText("cannot write to", file, err);
    return false;
  }
  return true;
}

TRecordWriter::TRecordWriter(Options options) : options_(std::move(options)) {
  // Without a supplied append function, real file appends are used.
  if (!options_.append) options_.append = AppendLinesToFile;
}

TRecordWriter::~TRecordWriter() { Stop(); }

void TRecordWriter::Start() {
  std::lock_guard lock(mutex_);
  // A second Start while the thread runs does nothing.
  if (thread_.joinable()) return;
  quit_ = false;
  thread_ = std::thread([this] { Loop(); });
}

void TRecordWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    // With no running thread Stop returns at once, so a destructor that follows an earlier Stop
    // does nothing.
    if (!thread_.joinable()) return;
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::unique_lock lock(mutex_);
  WriteOnce(lock);  // the last word: whatever arrived while the thread ended
  // Whatever is left after this last attempt counts as lost. The report names only the file of the
  // first batch left.
  std::size_t lost = 0;
  for (const Batch& batch : batches_) lost += batch.lines;
  if (lost > 0) {
    const std::string file = batches_.front().file.string();
    lock.unlock();
    Report("Recorder: " + std::to_string(lost) + " recorded lines could not be written to " +
           file + " before the program ended.");
  }
}

bool TRecordWriter::AddLine(const std::filesystem::path& file, std::string_view line) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // Each line costs its length plus 2 for the CRLF appended to it.
    const std::size_t size = line.size() + 2;
    // When the queue is full the line is dropped and counted, and the caller is never blocked.
    if (pendingChars_ + size > options_.maxKeptChars) {
      ++dropped_;
      return false;
    }
    // A new batch starts each time the file changes, so lines for different files keep their order
    // of arrival.
    if (batches_.empty() || batches_.back().file != file) {
      batches_.push_back({file, {}, 0, std::chrono::steady_clock::now()});
      batches_.back().text.reserve(2 * options_.flushChars);
    }
    Batch& batch = batches_.back();
    batch.text.append(line);
    batch.text.append("\r\n");
    ++batch.lines;
    const bool wasFirst = pendingChars_ == 0;
    pendingChars_ += size;
    // Wakes the thread for the first pending line, which starts the age timer, or when the size
    // limit is passed. While writes are failing, the retry timer governs instead.
    wake = wasFirst || (pendingChars_ > options_.flushChars && !failing_);
  }
  if (wake) wake_.notify_one();
  return true;
}

void TRecordWriter::AddRow(const TDatabaseRow& row) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (!database_) return;
    // Only the first row wakes the thread; later rows wait for that write.
    wake = rows_.empty();
    rows_.push_back(row);
  }
  if (wake) wake_.notify_one();
}

void TRecordWriter::SetDatabase(std::shared_ptr<TRecordDatabase> database) {
  std::lock_guard lock(mutex_);
  database_ = std::move(database);
  // Rows queued for the previous database are dropped so that they never go into the new one.
  rows_.clear();
}

bool TRecordWriter::Flush() {
  std::unique_lock lock(mutex_);
  // With no thread, or one that is ending, the write happens on the caller's thread.
  if (!thread_.joinable() || quit_) {
    // No thread: write here.
    WriteOnce(lock);
    return batches_.empty();
  }
  // Each Flush takes a ticket number. Loop marks a ticket served only after a write that started
  // after that ticket was taken.
  const std::uint64_t ticket = ++requested_;
  wake_.notify_all();
  done_.wait(lock, [&] { return served_ >= ticket; });
  // True only if nothing is left queued, so false also covers failed batches and lines that
  // arrived meanwhile.
  return batches_.empty();
}

std::size_t TRecordWriter::DiscardLinesFor(const std::filesystem::path& file) {
  std::unique_lock lock(mutex_);
  // Waits out any write in progress, because its batches are outside batches_ and could not be
  // removed yet.
  done_.wait(lock, [this] { return !writing_; });
  std::size_t lines = 0;
  for (auto it = batches_.begin(); it != batches_.end();) {
    if (it->file != file) {
      ++it;
      continue;
    }
    lines += it->lines;
    // Keeps pendingChars_ equal to the text still queued in batches_.
    pendingChars_ -= it->text.size();
    it = batches_.erase(it);
  }
  // The caller tells the user about these; the recovery message does not count them again.
  dropped_ += lines;
  droppedReported_ += lines;
  return lines;
}

std::size_t TRecordWriter::PendingChars() const {
  std::lock_guard lock(mutex_);
  return pendingChars_;
}

std::uint64_t TRecordWriter::DroppedLines() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// Due at once for a pending Flush or quit. Otherwise due when the deadline passes, or, unless
// failing, when the size limit is exceeded.
bool TRecordWriter::DueLocked(std::chrono::steady_clock::time_point now) const {
  if (requested_ > served_ || quit_) return true;
  if (batches_.empty() && rows_.empty()) return false;
  return now >= NextDueLocked() || (!failing_ && pendingChars_ > options_.flushChars);
}

std::chrono::steady_clock::time_point TRecordWriter::NextDueLocked() const {
  // While failing, only the retry timer counts, measured from the last attempt.
  if (failing_) return lastAttempt_ + options_.retry;
  auto due = std::chrono::steady_clock::time_point::max();
  if (!batches_.empty()) due = batches_.front().oldest + options_.maxAge;
  // Database rows come once a second; they go in with the next batch of lines, or on their
  // own a second after they were queued.
  if (!rows_.empty()) due = std::min(due, lastAttempt_ + options_.maxAge);
  return due;
}

void TRecordWriter::Loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    const auto now = std::chrono::steady_clock::now();
    if (!DueLocked(now)) {
      if (batches_.empty() && rows_.empty()) {
        // With nothing queued it sleeps until AddLine, AddRow, Flush or Stop notifies it.
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, NextDueLocked());
      }
      continue;
    }
    // On quit the thread writes nothing more; Stop makes the last write after join.
    if (quit_) break;
    // Read before writing, so only Flush requests made up to now are marked served.
    const std::uint64_t ticket = requested_;
    WriteOnce(lock);
    served_ = std::max(served_, ticket);
    done_.notify_all();
  }
  // Releases any Flush still waiting when the thread ends.
  served_ = requested_;
  done_.notify_all();
}

// Takes everything waiting, writes it without the lock, and puts back what failed in front
// of what arrived meanwhile. Called with the lock held; returns with it held. A write in
// progress on another thread (a Flush while the writer thread starts or ends) is waited for,
// so that two writes never interleave their lines in a file.
void TRecordWriter::WriteOnce(std::unique_lock<std::mutex>& lock) {
  done_.wait(lock, [this] { return !writing_; });
  Work work;
  work.batches.swap(batches_);
  work.rows.swap(rows_);
  work.database = database_;
  // Lines added during the write add to pendingChars_. For example, 1000 taken, 200 arriving
  // meanwhile and 300 failing give 1000 + 200 - 1000 + 300 = 500.
  const std::size_t taken = pendingChars_;
  writing_ = true;
  lastAttempt_ = std::chrono::steady_clock::now();
  lock.unlock();

  std::string error;
  std::size_t failedAt = work.batches.size();
  // Batches are written in order, and the first failure stops the rest, so a file never gets later
  // lines before earlier ones.
  for (std::size_t i = 0; i < work.batches.size(); ++i) {
    const Batch& batch = work.batches[i];
    if (!options_.append(batch.file, batch.text, &error)) {
      failedAt = i;
      break;
    }
  }
  // Rows are written even if lines failed; WriteRows reports its own outcome.
  WriteRows(work);

  lock.lock();
  writing_ = false;
  std::size_t kept = 0;
  // Walking backwards while pushing to the front keeps the failed batches in their order, ahead of
  // newer ones.
  for (std::size_t i = work.batches.size(); i-- > failedAt;) {
    kept += work.batches[i].text.size();
    batches_.push_front(std::move(work.batches[i]));
  }
  pendingChars_ = pendingChars_ - taken + kept;
  const bool failed = failedAt < work.batches.size();
  std::string report;
  // Reports only on a change: when failing starts, and when it ends, with the number of lines
  // dropped since the last recovery message.
  if (failed && !failing_) {
    report = "Recorder: " + error +
             ". The recorded lines are kept and written as soon as the file can be written "
             "again (retrying every second).";
  } else if (!failed && failing_) {
    const std::uint64_t lost = dropped_ - droppedReported_;
    droppedReported_ = dropped_;
    report = "Recorder: writing works again; " +
             (lost == 0 ? std::string("no line was lost.")
                        : std::to_string(lost) + " lines were lost while it did not.");
  }
  failing_ = failed;
  done_.notify_all();
  if (!report.empty()) {
    // Report is called without the lock, so a message callback that uses the writer cannot
    // deadlock.
    lock.unlock();
    Report(report);
    lock.lock();
  }
}

void TRecordWriter::WriteRows(Work& work) {
  if (work.rows.empty() || !work.database) return;
  std::string error;
  const bool ok = work.database->Insert(work.rows, &error);
  bool report = false;
  {
    std::lock_guard lock(mutex_);
    // True exactly when the outcome changes: the first failure, or the first success after
    // failing.
    report = ok == rowsFailing_;
    rowsFailing_ = !ok;
  }
  // rowsWritten receives the time of the last row inserted.
  if (ok && options_.rowsWritten) options_.rowsWritten(work.rows.back().time);
  if (report) {
    Report(ok ? "Recorder: database rows are written again to " + work.database->Path().string()
              : "Recorder: cannot write database rows to " + work.database->Path().string() +
                    ": " + error + ". The text recording goes on.");
  }
}

void TRecordWriter::Report(const std::string& text) const {
  if (options_.message) options_.message(text);
}

}  // namespace quirlo::recording
