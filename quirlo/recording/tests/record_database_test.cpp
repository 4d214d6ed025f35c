// The optional database on real SQLite files: schema and names, rows through a recording,
// the per-user settings it writes, and a creation that fails.
#include "quirlo/recording/record_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "recorder_fixture.h"

namespace quirlo::recording {
namespace {

using namespace std::chrono_literals;
using testing::RecorderFixture;

// The rows of a query as texts joined by '|', NULL as "NULL".
std::vector<std::string> Query(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  // Opened read-only, so the query cannot change the recorder's file. A failed prepare is returned
  // as an "error: " row instead of an empty result.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          const auto* text = sqlite3_column_text(st, i);
          // The separator goes before every column but the first.
          row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
      }
    } else {
      rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

TEST(qrec_RecordDatabase, PathNamesAndQuoting) {
  // The extension is replaced by .db, added when there is none, and a name already ending in .db
  // gains a second one.
  EXPECT_EQ(DatabasePathFor("/d/run.csv"), "/d/run.db");
  EXPECT_EQ(DatabasePathFor("/d/run"), "/d/run.db");
  EXPECT_EQ(DatabasePathFor("/d/run.db"), "/d/run.db.db");
  // A double quote inside a name is doubled, and the whole name is wrapped in quotes.
  EXPECT_EQ(QuoteName("a\"b"), "\"a\"\"b\"");

  std::array<std::string, kRecordedChannels> names;
  for (int i = 0; i < kRecordedChannels; ++i) names[i] = "C" + std::to_string(i);
  names[0] = "Flow";
  names[1] = "flow";      // case only: the same column to SQL
  names[2] = "Flow";
  names[3] = "time";      // meets a fixed column
  names[4] = "Flow 2";    // already taken by the second Flow
  names[5] = "";
  names[6] = "say \"hi\"";
  // Columns 0 to 2 are fixed, so channel i is column i + 3. Names are compared without regard to
  // case. Each clash takes the next free " n" suffix; for example, the second Flow becomes "Flow
  // 3" because "flow 2" is already taken.
  const auto columns = DatabaseColumnNames(names);
  EXPECT_EQ(columns[0], "ID");
  EXPECT_EQ(columns[3], "Flow");
  EXPECT_EQ(columns[4], "flow 2");
  EXPECT_EQ(columns[5], "Flow 3");
  EXPECT_EQ(columns[6], "time 2");
  EXPECT_EQ(columns[7], "Flow 2 2");
  EXPECT_EQ(columns[8], " ");
  EXPECT_EQ(columns[9], "say \"hi\"");
}

TEST(qrec_RecordDatabase, RecordingFillsTheTableOnceReady) {
  auto options = testing::ManualTick();
  // A zero delay lets the database become ready within the polling loop below.
  options.databaseDelay = 0ms;
  RecorderFixture f(options);
  f.recorder->Startup();
  f.recorder->SetRecordedName(0, "Flow");
  f.recorder->SetRecordedName(1, "FLOW");
  f.recorder->SetRecordedName(2, "a\"b");
  f.recorder->SetIntervalRecord({1000, true});
  const auto file = f.File("db.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  const auto dbFile = f.File("db.db");
  EXPECT_EQ(f.recorder->State().DatabasePath, dbFile);
  ASSERT_TRUE(f.recorder->State().MakeDatabase);
  // Polls for at most 50 × 10 ms = 500 ms.
  for (int i = 0; i < 50 && !f.recorder->State().DatabaseReady; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(f.recorder->State().DatabaseReady);
  // Unchanged options applied again (end of a fast forward) keep the rows coming.
  f.recorder->RestoreRecordInterval();
  EXPECT_TRUE(f.recorder->State().DatabaseReady);
  for (int i = 0; i < 3; ++i) {
    // The rows show channel 0 at i + 0.5 and channel 1 one higher.
    f.SetValues(i + 0.5);
    f.SetTime(14, 3, 10 + i, 500);
    f.recorder->PublishLiveLine();
  }
  // A changed option ends the rows of this recording, even when changed back.
  f.recorder->SetMakeDatabase(false);
  f.recorder->SetMakeDatabase(true);
  // After the toggle the next published line adds no fourth row.
  EXPECT_FALSE(f.recorder->State().DatabaseReady);
  f.recorder->PublishLiveLine();
  f.recorder->RecorderCommand(kRecordStop);

  EXPECT_EQ(Query(dbFile, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  const auto columns = Query(dbFile, "SELECT name, type FROM pragma_table_info('logData')");
  // 3 fixed columns plus 24 channels.
  ASSERT_EQ(columns.size(), 27u);
  EXPECT_EQ(columns[0], "ID|INTEGER");
  EXPECT_EQ(columns[1], "Date|DATE");
  EXPECT_EQ(columns[2], "Time|DATE");
  EXPECT_EQ(columns[3], "Flow|DOUBLE");
  // "FLOW" clashes with "Flow" regardless of case, so it takes the " 2" suffix.
  EXPECT_EQ(columns[4], "FLOW 2|DOUBLE");
  EXPECT_EQ(columns[5], "a\"b|DOUBLE");
  EXPECT_EQ(Query(dbFile, "SELECT ID, Date, Time, \"Flow\", \"FLOW 2\" FROM logData"),
            (std::vector<std::string>{"1|2026-12-13|14:03:10|0.5|1.5",
                                      "2|2026-12-13|14:03:11|1.5|2.5",
                                      "3|2026-12-13|14:03:12|2.5|3.5"}));
  const auto settings = f.log.Get(f.log.settings);
  ASSERT_GE(settings.size(), 5u);
  EXPECT_EQ(settings[0], "TheFileName=" + dbFile.string());
  EXPECT_EQ(settings[1], "StartedAt=13-Dec-2026 14:03:07");
  EXPECT_EQ(settings[3], "NumberOfParameters=24");
  // LastUpdated matches the time of the last row written.
  EXPECT_EQ(settings.back(), "LastUpdated=13-Dec-2026 14:03:12");
}

TEST(qrec_RecordDatabase, NoRowsBeforeTheDatabaseIsReady) {
  RecorderFixture f;  // the real 5 s delay: not ready during this test
  f.recorder->Startup();
  f.recorder->SetIntervalRecord({1000, true});
  const auto file = f.File("late.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  f.recorder->PublishLiveLine();
  f.recorder->RecorderCommand(kRecordStop);
  // The table exists but holds no rows.
  EXPECT_EQ(Query(f.File("late.db"), "SELECT count(*) FROM logData"),
            std::vector<std::string>{"0"});
}

TEST(qrec_RecordDatabase, CreationFailureIsReportedAndLeavesTheRecorderStopped) {
  RecorderFixture f;
  f.recorder->Startup();
  f.recorder->SetIntervalRecord({1000, true});
  const auto file = f.File("blocked.csv");
  // A non-empty folder at the database path cannot be replaced by a file, so creating the database
  // fails.
  std::filesystem::create_directory(f.File("blocked.db"));  // a folder where the file would go
  std::filesystem::create_directory(f.File("blocked.db") / "x");
  EXPECT_FALSE(f.recorder->RecorderCommand(kRecordNew, file));
  EXPECT_FALSE(f.recorder->IsRecording());
  const auto messages = f.log.Get(f.log.messages);
  // The failure gives exactly one message naming the database path and no broadcast.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("blocked.db"), std::string::npos) << messages[0];
  EXPECT_TRUE(f.log.Get(f.log.broadcasts).empty());
}

}  // namespace
}  // namespace quirlo::recording
