/*
 * Runs a recording. A tick timer samples the channel values, builds a data line and publishes it.
 * While recording, the tick also queues the line for the chosen file, with any pending tag added.
 * StartNew creates the file with its header and, if asked, a database. StartAppend trims a torn
 * last line of an existing file and takes over its delimiter. Stop flushes the writer. Startup
 * loads the saved interval setting, starts the writer, then the tick. Shutdown stops the tick, the
 * database timer and the writer, then saves the setting. Recorder state lives in st_ under mutex_;
 * tickControl_ guards the tick.
 */
#include "quirlo/recording/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quirlo::recording {

namespace fs = std::filesystem;

namespace {

// "13-Dec-2026 14:03:07", the form of the database's times in the user settings.
std::string SettingTime(const TClockTime& t) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string out;
  // The day is always two digits: 3 gives "03".
  out.push_back(static_cast<char>('0' + t.day / 10 % 10));
  out.push_back(static_cast<char>('0' + t.day % 10));
  out += '-';
  // Month 1 maps to "Jan" and 12 to "Dec". A month of 0 wraps to "Dec" instead of indexing outside
  // the table.
  out += kMonths[(t.month + 11) % 12];
  out += '-' + std::to_string(t.year) + ' ';
  AppendClockTime(out, t, false);
  return out;
}

// Writes the header to a new (or emptied) file and syncs it.
bool CreateWithHeader(const fs::path& file, const std::string& header, std::string* error) {
  // O_TRUNC empties an existing file. error must not be null.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = ErrnoText("Cannot create", file, errno);
    return false;
  }
  int err = WriteAllAndSync(fd, header);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) *error = ErrnoText("Cannot write to", file, err);
  return err == 0;
}

// Opens an existing file for appending, cuts off an unterminated last line, and answers the
// delimiter its header uses (0 when the header says nothing).
bool PrepareAppend(const fs::path& file, char* delimiter, std::string* error) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText("Cannot open", file, errno);
    return false;
  }
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  char head[5] = {};
  *delimiter = 0;
  // The delimiter is adopted only when the file starts with "Time" followed by a comma, semicolon,
  // tab or bar.
  if (err == 0 && ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
      std::memcmp(head, "Time", 4) == 0 && std::strchr(",;\t|", head[4]) != nullptr) {
    *delimiter = head[4];
  }
  // Walk back from the end to the last line end; everything after it is a torn line.
  off_t keep = st.st_size;
  char chunk[4096];
  // Reads backwards in 4096-byte chunks. A 10000-byte file whose last newline is at offset 9000
  // keeps 9001 bytes. A file with no newline at all is cut to zero.
  while (err == 0 && keep > 0) {
    const off_t from = keep > static_cast<off_t>(sizeof chunk) ? keep - sizeof chunk : 0;
    const ssize_t n = ::pread(fd, chunk, static_cast<std::size_t>(keep - from), from);
    if (n != keep - from) {
      err = n < 0 ? errno : EIO;
      break;
    }
    const void* nl = memrchr(chunk, '\n', static_cast<std::size_t>(n));
    if (nl != nullptr) {
      keep = from + (static_cast<const char*>(nl) - chunk) + 1;
      break;
    }
    keep = from;
  }
  // Truncates and syncs only when something was cut off.
  if (err == 0 && keep != st.st_size && (::ftruncate(fd, keep) != 0 || ::fdatasync(fd) != 0)) {
    err = errno;
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) *error = ErrnoText("Cannot append to", file, err);
  return err == 0;
}

}  // namespace

// The writer's messages go through Message, and each successful row write stores LastUpdated as a
// user setting.
TRecordBufferForm::TRecordBufferForm(acquisition::TAcquisitionState& state, TSaver& saver,
                                     TRecorderHooks hooks, TRecorderOptions options)
    : acq_(state),
      saver_(saver),
      hooks_(std::move(hooks)),
      options_(std::move(options)),
      writer_(TRecordWriter::Options{
          options_.append, [this](const std::string& text) { Message(text); },
          [this](const TClockTime& last) { UserSetting("LastUpdated", SettingTime(last)); }}) {
  if (!options_.clock) options_.clock = LocalClockNow;
  // Reserved once, so building a line on each tick does not normally reallocate.
  tickLine_.reserve(4096);
  liveLine_.reserve(4096);
}

TRecordBufferForm::~TRecordBufferForm() { Shutdown(); }

void TRecordBufferForm::Startup(const TSplashFn& splash) {
  if (splash) splash("Restoring recorder settings...");
  // The default record is used when nothing was saved or the load returned fewer bytes.
  std::int32_t stored = EncodeIntervalRecord({});
  try {
    const LoadResult loaded = saver_.Load(kIntervalFolder, kIntervalFile, &stored, sizeof stored);
    if (loaded.bytes < sizeof stored) stored = EncodeIntervalRecord({});
    std::lock_guard lock(mutex_);
    // Set only when Load did not throw; Shutdown saves the setting only in that case.
    recordLoaded_ = true;
  } catch (const SettingsFolderError& e) {
    Message(e.what());
  }
  {
    std::lock_guard lock(mutex_);
    record_ = DecodeIntervalRecord(stored);
  }
  // The writer runs before started_ is set. RestoreRecordInterval then starts the tick.
  writer_.Start();
  {
    std::lock_guard control(tickControl_);
    started_ = true;
  }
  RestoreRecordInterval();
}

void TRecordBufferForm::Shutdown(const TSplashFn& splash) {
  {
    std::lock_guard control(tickControl_);
    // A second Shutdown, such as the destructor's after an explicit call, does nothing.
    if (shutDown_) return;
    shutDown_ = true;
    started_ = false;
    // The tick stops under tickControl_, so RestartTick cannot start it again. Stopping the writer
    // then writes whatever is still queued.
    tick_.Stop();
  }
  databaseTimer_.Cancel();
  writer_.Stop();
  bool save = false;
  TIntervalRecord record;
  {
    std::lock_guard lock(mutex_);
    save = recordLoaded_;
    record = record_;
  }
  if (!save) return;
  if (splash) splash("Backing up recorder settings...");
  const std::int32_t stored = EncodeIntervalRecord(record);
  try {
    if (!saver_.Save(kIntervalFolder, kIntervalFile, &stored, sizeof stored)) {
      Message("Cannot save the recorder settings in " +
              saver_.FolderPath(kIntervalFolder).string());
    }
  } catch (const SettingsFolderError& e) {
    Message(e.what());
  }
}

bool TRecordBufferForm::RecorderCommand(int cmd, const fs::path& path) {
  switch (cmd) {
    case kRecordStop:
      Stop(true);
      return true;
    case kRecordNew:
      return StartNew(path);
    case kRecordAppend:
      return StartAppend(path);
    default:
      return false;
  }
}

void TRecordBufferForm::Stop(bool broadcast) {
  bool was = false;
  {
    std::lock_guard lock(mutex_);
    was = st_.RecState == kRecording;
    st_.RecState = kStopped;
    st_.DatabaseReady = false;
    // The new id makes a pending database-ready timer of this recording do nothing.
    ++recordingId_;
  }
  databaseTimer_.Cancel();
  if (was) writer_.Flush();
  if (broadcast && hooks_.broadcastRecording) hooks_.broadcastRecording(false);
}

bool TRecordBufferForm::StartNew(const fs::path& path) {
  // The previous recording stops without a stopped broadcast.
  if (IsRecording()) Stop(false);
  std::array<std::string, kRecordedChannels> names, units;
  bool milliseconds = false;
  bool makeDatabase = false;
  {
    std::lock_guard lock(mutex_);
    names = st_.Names;
    units = st_.Units;
    // Lines carry milliseconds when the interval is below one second; RecordTick uses the same
    // rule, so the header matches the lines.
    milliseconds = st_.IntervalMs < 1000;
    makeDatabase = st_.MakeDatabase;
  }
  const char delimiter = CurrentDelimiter();
  std::string error;
  // Lines still queued for this path are dropped before the file is truncated, so they cannot land
  // in the new recording.
  if (const std::size_t lost = writer_.DiscardLinesFor(path); lost != 0) {
    Message("Recorder: " + std::to_string(lost) + " lines of the earlier recording of " +
            path.string() + " could not be written and are lost: the new recording replaces "
            "that file.");
  }
  if (!CreateWithHeader(path, BuildHeader(names, units, milliseconds, delimiter), &error)) {
    Message(error);
    return false;
  }
  std::shared_ptr<TRecordDatabase> database;
  fs::path databasePath;
  if (makeDatabase) {
    databasePath = DatabasePathFor(path);
    database = TRecordDatabase::Create(databasePath, names, &error);
    // If the database fails, the header file stays but the recording does not start.
    if (!database) {
      Message("Cannot make the recording database: " + error);
      return false;
    }
  }
  writer_.SetDatabase(database);
  {
    std::lock_guard lock(mutex_);
    st_.FilePath = path;
    st_.DatabasePath = databasePath;
    st_.RecordDelimiter = delimiter;
    st_.DatabaseReady = false;
    st_.RecState = kRecording;
    ++recordingId_;
  }
  if (database) {
    const std::string now = SettingTime(options_.clock());
    UserSetting("TheFileName", databasePath.string());
    UserSetting("StartedAt", now);
    UserSetting("LastUpdated", now);
    UserSetting("NumberOfParameters", std::to_string(kRecordedChannels));
    // Database rows start only after databaseDelay, when the timer sets DatabaseReady.
    SetDatabaseReadyLater();
  }
  if (hooks_.broadcastRecording) hooks_.broadcastRecording(true);
  return true;
}

bool TRecordBufferForm::StartAppend(const fs::path& path) {
  if (IsRecording()) Stop(false);
  char fileDelimiter = 0;
  std::string error;
  if (!PrepareAppend(path, &fileDelimiter, &error)) {
    Message(error);
    return false;
  }
  // Appending never has a database, and rows queued for an earlier one are dropped.
  writer_.SetDatabase(nullptr);
  {
    std::lock_guard lock(mutex_);
    st_.FilePath = path;
    st_.DatabasePath.clear();
    // The header's delimiter wins, so appended lines match the existing ones.
    st_.RecordDelimiter = fileDelimiter != 0 ? fileDelimiter : CurrentDelimiter();
    st_.DatabaseReady = false;
    st_.RecState = kRecording;
    ++recordingId_;
  }
  if (hooks_.broadcastRecording) hooks_.broadcastRecording(true);
  return true;
}

void TRecordBufferForm::SetDatabaseReadyLater() {
  unsigned id = 0;
  {
    std::lock_guard lock(mutex_);
    id = recordingId_;
  }
  // The timer takes effect only if no later Stop or start has changed the id and the database
  // option is still on.
  databaseTimer_.Start(options_.databaseDelay, [this, id] {
    std::lock_guard lock(mutex_);
    if (recordingId_ == id && st_.RecState == kRecording && st_.MakeDatabase) {
      st_.DatabaseReady = true;
    }
  });
}

void TRecordBufferForm::SetRecordInterval(int ms) {
  ms = ValidIntervalMs(ms);
  {
    std::lock_guard lock(mutex_);
    st_.IntervalMs = ms;
  }
  RestartTick(ms);
}

void TRecordBufferForm::RestartTick(int ms) {
  // Outside the recorder's lock: Stop waits for a tick in progress, which takes that lock.
  std::lock_guard control(tickControl_);
  // There is no tick before Startup, after Shutdown, or when runTick is not set.
  if (!started_ || !options_.runTick) return;
  tick_.Stop();
  tick_.Start(std::chrono::milliseconds(ms), [this] { RecordTick(); });
}

void TRecordBufferForm::RestoreRecordInterval() {
  const TIntervalRecord record = IntervalRecord();
  SetRecordInterval(record.IntervalMs);
  SetMakeDatabase(record.MakeDatabase);
}

void TRecordBufferForm::SetMakeDatabase(bool on) {
  std::lock_guard lock(mutex_);
  if (st_.MakeDatabase == on) return;  // an unchanged option keeps the rows coming
  st_.MakeDatabase = on;
  // Clearing DatabaseReady stops PublishLiveLine from queuing rows.
  st_.DatabaseReady = false;
}

void TRecordBufferForm::SetIntervalRecord(const TIntervalRecord& record) {
  {
    std::lock_guard lock(mutex_);
    // Stores the validated interval; RestoreRecordInterval then applies it to the state and the
    // tick.
    record_ = {ValidIntervalMs(record.IntervalMs), record.MakeDatabase};
  }
  RestoreRecordInterval();
}

TIntervalRecord TRecordBufferForm::IntervalRecord() const {
  std::lock_guard lock(mutex_);
  return record_;
}

void TRecordBufferForm::SetRecordedName(int index, const std::string& text) {
  // An index out of range is ignored.
  if (index < 0 || index >= kRecordedChannels) return;
  std::lock_guard lock(mutex_);
  st_.Names[index] = text;
}

void TRecordBufferForm::SetRecordedUnits(int index, const std::string& text) {
  if (index < 0 || index >= kRecordedChannels) return;
  std::lock_guard lock(mutex_);
  st_.Units[index] = text;
}

void TRecordBufferForm::AddTag(const std::string& text) {
  std::lock_guard lock(mutex_);
  // Tags added before the next recorded line are joined: "a" then "b" give "a / b".
  if (st_.TagPending && !st_.PendingTag.empty()) {
    st_.PendingTag += " / " + text;
  } else {
    st_.PendingTag = text;
  }
  st_.TagPending = true;
}

void TRecordBufferForm::RecordTick() {
  const TClockTime t = options_.clock();
  const auto values = acq_.ChannelValue.Snapshot();
  const char delimiter = CurrentDelimiter();
  bool milliseconds = false;
  {
    std::lock_guard lock(mutex_);
    if (t == st_.LastStamp) return;  // a second tick in the same millisecond
    st_.LastStamp = t;
    milliseconds = st_.IntervalMs < 1000;
  }
  // The line is first built with the current delimiter for publishing, and rebuilt only if the
  // file uses a different one. The decimal separator follows the delimiter.
  BuildDataLine(tickLine_, t, milliseconds, values, delimiter, DecimalFor(delimiter));
  if (hooks_.publishItem) hooks_.publishItem(tickLine_);

  std::lock_guard lock(mutex_);
  // When not recording, a pending tag stays queued for a later recorded line.
  if (st_.RecState != kRecording) return;
  const char fileDelimiter = st_.RecordDelimiter;
  if (fileDelimiter != delimiter) {
    BuildDataLine(tickLine_, t, milliseconds, values, fileDelimiter, DecimalFor(fileDelimiter));
  }
  // The tag becomes an extra field under the Events column, with delimiters and line breaks
  // replaced.
  if (st_.TagPending) {
    tickLine_ += fileDelimiter;
    tickLine_ += FieldText(st_.PendingTag, fileDelimiter);
    st_.PendingTag.clear();
    st_.TagPending = false;
  }
  // A line dropped by a full queue is counted by the writer.
  writer_.AddLine(st_.FilePath, tickLine_);
}

void TRecordBufferForm::PublishLiveLine() {
  const TClockTime t = options_.clock();
  const auto values = acq_.ChannelValue.Snapshot();
  const char delimiter = CurrentDelimiter();
  // Live lines never carry milliseconds.
  BuildDataLine(liveLine_, t, false, values, delimiter, DecimalFor(delimiter));
  if (hooks_.publishItem) hooks_.publishItem(liveLine_);
  if (hooks_.sendLiveLine) hooks_.sendLiveLine(liveLine_);
  bool row = false;
  {
    std::lock_guard lock(mutex_);
    // Rows are queued only while recording with the database option on and the delay passed.
    row = st_.RecState == kRecording && st_.MakeDatabase && st_.DatabaseReady;
  }
  if (row) writer_.AddRow({t, values});
}

void TRecordBufferForm::ShowIntervalDialog() {
  if (hooks_.showIntervalDialog) hooks_.showIntervalDialog();
}

TRecorderState TRecordBufferForm::State() const {
  std::lock_guard lock(mutex_);
  return st_;
}

bool TRecordBufferForm::IsRecording() const {
  std::lock_guard lock(mutex_);
  return st_.RecState == kRecording;
}

char TRecordBufferForm::DecimalFor(char delimiter) const {
  // Without a hook the separator is always a dot.
  return hooks_.decimalSeparator ? hooks_.decimalSeparator(delimiter) : '.';
}

// The delimiter setting is read again on each call.
char TRecordBufferForm::CurrentDelimiter() const { return DelimiterChar(acq_.Delimiter.Get()); }

void TRecordBufferForm::Message(const std::string& text) const {
  if (hooks_.message) hooks_.message(text);
}

void TRecordBufferForm::UserSetting(const std::string& name, const std::string& value) const {
  if (hooks_.userSetting) hooks_.userSetting(name, value);
}

}  // namespace quirlo::recording
