// The optional recording database: an SQLite file beside the recorded file, with one table
// "logData" that gets a row of all 24 channels once a second while recording.
//
//   "ID"   INTEGER PRIMARY KEY   1, 2, 3, ... in the order of the rows
//   "Date" DATE                  "YYYY-MM-DD"
//   "Time" DATE                  "HH:MM:SS"
//   then one DOUBLE column per channel, named after the channel
//
// Column names are quoted, so any text is a name; as SQL compares names without case, a
// name equal to an earlier one (the three fixed ones included, case ignored) gets " 2",
// " 3", ... appended. The file is written with WAL and synchronous=FULL, one prepared insert
// and one transaction per batch, so a crash loses at most the batch being written.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quirlo/recording/record_format.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quirlo::recording {

inline constexpr int kDatabaseColumns = 3 + kRecordedChannels;

struct TDatabaseRow {
  TClockTime time;
  std::array<double, kRecordedChannels> values{};
};

// The recorded file's path with its extension changed to ".db"; a file already named
// "*.db" gets ".db" appended so that the database never replaces the recorded file.
std::filesystem::path DatabasePathFor(const std::filesystem::path& recordedFile);

// "ID", "Date", "Time" and the channel names made unique as described above. An empty name
// is one blank, as in the file's header.
std::array<std::string, kDatabaseColumns> DatabaseColumnNames(
    const std::array<std::string, kRecordedChannels>& channelNames);

// name in double quotes, inner quotes doubled.
std::string QuoteName(std::string_view name);

class TRecordDatabase {
 public:
  // Makes a new database at `file` (an existing file of that name and its WAL files are
  // deleted first). Null with error set on failure.
  static std::unique_ptr<TRecordDatabase> Create(
      const std::filesystem::path& file,
      const std::array<std::string, kRecordedChannels>& channelNames, std::string* error);
  ~TRecordDatabase();
  TRecordDatabase(const TRecordDatabase&) = delete;
  TRecordDatabase& operator=(const TRecordDatabase&) = delete;

  // Inserts the rows in one transaction; on failure none is kept and error says why.
  bool Insert(const std::vector<TDatabaseRow>& rows, std::string* error);
  const std::filesystem::path& Path() const { return path_; }

 private:
  TRecordDatabase() = default;
  bool Exec(const char* sql, std::string* error);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace quirlo::recording
