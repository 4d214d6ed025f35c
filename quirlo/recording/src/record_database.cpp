/*
 * Makes an SQLite file next to a recording and inserts rows of timestamped channel values into one
 * table. DatabaseColumnNames turns the channel names into unique column names. Create quotes those
 * names into a CREATE TABLE statement and builds a matching INSERT, which it prepares once. Insert
 * reuses that statement for each row inside one transaction. Before opening, Create deletes any
 * old database of that name together with its -wal, -shm and -journal files, so each recording
 * starts from an empty database.
 */
#include "quirlo/recording/record_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace quirlo::recording {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compares lowercase forms, so names that differ only in letter case count as taken.
bool Taken(const std::vector<std::string>& lowered, const std::string& name) {
  return std::find(lowered.begin(), lowered.end(), Lower(name)) != lowered.end();
}

// Writes exactly digits characters, zero-padded, and keeps only the lowest digits: 7 with 2 digits
// gives "07", and 12345 with 4 digits gives "2345". digits must not exceed the 8-byte buffer.
void AppendDigits(std::string& out, int value, int digits) {
  char text[8];
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(digits));
}

void AppendDate(std::string& out, const TClockTime& t) {
  AppendDigits(out, t.year, 4);
  out.push_back('-');
  AppendDigits(out, t.month, 2);
  out.push_back('-');
  AppendDigits(out, t.day, 2);
}

}  // namespace

// "run.csv" becomes "run.db". A recording already named "run.db" gets "run.db.db", so the database
// never replaces the recording itself.
std::filesystem::path DatabasePathFor(const std::filesystem::path& recordedFile) {
  std::filesystem::path db = recordedFile;
  db.replace_extension(".db");
  if (db == recordedFile) db += ".db";
  return db;
}

std::array<std::string, kDatabaseColumns> DatabaseColumnNames(
    const std::array<std::string, kRecordedChannels>& channelNames) {
  // The three fixed columns come first, and channel i goes to column 3 + i.
  std::array<std::string, kDatabaseColumns> names{"ID", "Date", "Time"};
  std::vector<std::string> lowered{"id", "date", "time"};
  for (int i = 0; i < kRecordedChannels; ++i) {
    // An empty channel name becomes a single space.
    const std::string base = channelNames[i].empty() ? std::string(" ") : channelNames[i];
    std::string name = base;
    // The n-th occurrence of a name gets " n"; skip numbers that would meet a name in use.
    int n = 1;
    // For channels "Temp" and "temp", the second one finds "temp" once, so n is 2 and it is named
    // "temp 2". A channel called "Date" becomes "Date 2", because the fixed names are in lowered
    // too.
    for (const auto& used : lowered) {
      if (used == Lower(base)) ++n;
    }
    if (n > 1) {
      name = base + " " + std::to_string(n);
      while (Taken(lowered, name)) name = base + " " + std::to_string(++n);
    }
    lowered.push_back(Lower(name));
    names[3 + i] = name;
  }
  return names;
}

// Quotes an SQL identifier by doubling each embedded double quote: a"b becomes "a""b".
std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

std::unique_ptr<TRecordDatabase> TRecordDatabase::Create(
    const std::filesystem::path& file,
    const std::array<std::string, kRecordedChannels>& channelNames, std::string* error) {
  std::error_code ec;
  // A missing file is not an error; any other failure to remove a file aborts before the database
  // is opened.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::path p = file;
    p += suffix;
    std::filesystem::remove(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      if (error) *error = "cannot replace " + p.string() + ": " + ec.message();
      return nullptr;
    }
  }
  std::unique_ptr<TRecordDatabase> db(new TRecordDatabase);
  db->path_ = file;
  // With NOMUTEX the connection does no locking of its own, so two threads must not use it at the
  // same time.
  if (sqlite3_open_v2(file.c_str(), &db->db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even when it fails; when db goes out of scope, the
    // destructor closes that handle.
    if (error) {
      *error = "cannot create " + file.string() + ": " +
               (db->db_ ? sqlite3_errmsg(db->db_) : "out of memory");
    }
    return nullptr;
  }
  const auto names = DatabaseColumnNames(channelNames);
  std::string create = "CREATE TABLE \"logData\" (\"ID\" INTEGER PRIMARY KEY, \"Date\" DATE, "
                       "\"Time\" DATE";
  std::string insert = "INSERT INTO \"logData\" VALUES (NULL, ?, ?";
  // Each channel gets one DOUBLE column and one placeholder. ID is passed as NULL, so SQLite
  // assigns the row id.
  for (int i = 3; i < kDatabaseColumns; ++i) {
    create += ", " + QuoteName(names[i]) + " DOUBLE";
    insert += ", ?";
  }
  create += ")";
  insert += ")";
  // The journal mode is set before the table is created. Any failure from here on returns nullptr,
  // and the destructor releases the connection.
  if (!db->Exec("PRAGMA journal_mode=WAL", error) ||
      !db->Exec("PRAGMA synchronous=FULL", error) || !db->Exec(create.c_str(), error)) {
    return nullptr;
  }
  if (sqlite3_prepare_v2(db->db_, insert.c_str(), -1, &db->insert_, nullptr) != SQLITE_OK) {
    if (error) *error = file.string() + ": " + sqlite3_errmsg(db->db_);
    return nullptr;
  }
  return db;
}

TRecordDatabase::~TRecordDatabase() {
  sqlite3_finalize(insert_);
  sqlite3_close_v2(db_);
}

// Uses the message that sqlite3_exec allocated if there is one, otherwise the connection's
// message. The allocated text must be released with sqlite3_free.
bool TRecordDatabase::Exec(const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = path_.string() + ": " + (message ? message : sqlite3_errmsg(db_));
  sqlite3_free(message);
  return false;
}

bool TRecordDatabase::Insert(const std::vector<TDatabaseRow>& rows, std::string* error) {
  // All rows go into one transaction: either every row is committed, or after a failed step none
  // of them are.
  if (!Exec("BEGIN", error)) return false;
  std::string date, time;
  for (const auto& row : rows) {
    date.clear();
    AppendDate(date, row.time);
    time.clear();
    // The Time column has no milliseconds. Date is written as YYYY-MM-DD.
    AppendClockTime(time, row.time, false);
    // Resetting before binding lets the single prepared statement be reused for every row.
    sqlite3_reset(insert_);
    // Parameters are 1-based: date is 1, time is 2, and channel i is 3 + i. The NULL ID takes no
    // parameter.
    sqlite3_bind_text(insert_, 1, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, time.data(), static_cast<int>(time.size()), SQLITE_TRANSIENT);
    for (int i = 0; i < kRecordedChannels; ++i) sqlite3_bind_double(insert_, 3 + i, row.values[i]);
    if (sqlite3_step(insert_) != SQLITE_DONE) {
      if (error) *error = path_.string() + ": " + sqlite3_errmsg(db_);
      sqlite3_reset(insert_);
      Exec("ROLLBACK", nullptr);
      return false;
    }
  }
  sqlite3_reset(insert_);
  // If COMMIT fails, the transaction is rolled back; the comma expression then yields false.
  return Exec("COMMIT", error) || (Exec("ROLLBACK", nullptr), false);
}

}  // namespace quirlo::recording
