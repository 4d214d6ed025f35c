/*
 * Tests TSaver against real files in a temporary root. They cover reading with the factory-twin
 * fallback, numbered backups and their rotation, short and long files, folder errors, and saves
 * that keep a longer file's tail. Using SaverWriteFault, they also check that a failed write at
 * any step leaves the old file and no temporary, and that a saved file's mode follows the umask.
 */
#include "quirlo/store/saver.h"

#include "quirlo/store/saver_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "../../platform/tests/temp_dir.h"

namespace quirlo {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;

// The parent folders are created first, so a test can place a file anywhere under the root.
void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(qstore_TSaver, LoadsTheFileAndBacksItUp) {
  TempDir root;
  TSaver saver(root.path());
  Put(root.path() / "analog" / "analog.txt", "ABCDEFGH");
  std::array<char, 8> rec{};
  const auto r = saver.Load("analog", "analog.txt", rec);
  EXPECT_TRUE(r.found);
  EXPECT_FALSE(r.fromFactory);
  EXPECT_EQ(r.bytes, 8u);
  EXPECT_EQ(std::string(rec.data(), 8), "ABCDEFGH");
  // The first load of a file writes its contents to backup number 1.
  EXPECT_EQ(ReadFileBytes(root.path() / "analog" / "analog.001"), "ABCDEFGH");
}

TEST(qstore_TSaver, FallsBackToTheFactoryTwinAndTheFirstSaveWritesTheFile) {
  TempDir root;
  TSaver saver(root.path());
  Put(root.path() / "analog" / "analog.mfg", "factory!");
  std::array<char, 8> rec{};
  const auto r = saver.Load("analog", "analog.txt", rec);
  EXPECT_TRUE(r.found);
  EXPECT_TRUE(r.fromFactory);
  EXPECT_EQ(std::string(rec.data(), 8), "factory!");
  // The backup taken from the ".mfg" twin uses the name of the ".txt" file.
  EXPECT_EQ(ReadFileBytes(root.path() / "analog" / "analog.001"), "factory!");  // shared backup names
  rec[0] = 'F';
  ASSERT_TRUE(saver.Save("analog", "analog.txt", rec));
  EXPECT_EQ(ReadFileBytes(root.path() / "analog" / "analog.txt"), "Factory!");
  // Save writes the ".txt" file and leaves the factory twin untouched.
  EXPECT_EQ(ReadFileBytes(root.path() / "analog" / "analog.mfg"), "factory!");
}

TEST(qstore_TSaver, NothingFoundLeavesTheRecordAndCreatesTheFolder) {
  TempDir root;
  TSaver saver(root.path());
  std::array<unsigned char, 4> rec;
  rec.fill(0xcc);
  const auto r = saver.Load("rbuffer", "record_buffer.txt", rec);
  EXPECT_FALSE(r);
  EXPECT_EQ(rec, (std::array<unsigned char, 4>{0xcc, 0xcc, 0xcc, 0xcc}));
  EXPECT_TRUE(fs::is_directory(root.path() / "rbuffer"));
  // When nothing is found, the folder is created but no backup is written.
  EXPECT_TRUE(fs::is_empty(root.path() / "rbuffer"));  // no backup of nothing
}

TEST(qstore_TSaver, AnUnreadableFileCountsAsMissing) {
  TempDir root;
  TSaver saver(root.path());
  // A folder where the file should be is not a regular file, so it counts as missing and the
  // record keeps its bytes.
  fs::create_directories(root.path() / "math" / "math.txt");  // a folder where the file should be
  std::array<char, 4> rec{'k', 'e', 'e', 'p'};
  EXPECT_FALSE(saver.Load("math", "math.txt", rec));
  EXPECT_EQ(std::string(rec.data(), 4), "keep");
  Put(root.path() / "math" / "math.mfg", "mfg!");
  const auto r = saver.Load("math", "math.txt", rec);
  EXPECT_TRUE(r.fromFactory);
  EXPECT_EQ(std::string(rec.data(), 4), "mfg!");
}

TEST(qstore_TSaver, ShortAndLongFilesFillWhatTheyCan) {
  TempDir root;
  TSaver saver(root.path());
  struct Case {
    std::string file;
    std::size_t expected;
    std::string rec;
  } const cases[] = {
      {"", 0, "\xcc\xcc\xcc\xcc\xcc\xcc"},
      {"abc", 3, "abc\xcc\xcc\xcc"},          // short: the rest keeps its defaults
      {"abcdef", 6, "abcdef"},                // exact fit
      {"abcdefgh", 6, "abcdef"},              // long: the excess is ignored
  };
  for (const auto& c : cases) {
    Put(root.path() / "f" / "r.txt", c.file);
    std::array<char, 6> rec;
    rec.fill('\xcc');
    const auto r = saver.Load("f", "r.txt", rec);
    EXPECT_TRUE(r.found) << c.file;
    EXPECT_EQ(r.bytes, c.expected) << c.file;
    EXPECT_EQ(std::string(rec.data(), 6), c.rec) << c.file;
  }
}

TEST(qstore_TSaver, KeepsTheLastHundredLoadsNumbered) {
  TempDir root;
  TSaver saver(root.path());
  const fs::path dir = root.path() / "analog";
  std::array<char, 4> rec{};
  // 101 starts, each loading the file as the previous run saved it.
  for (int start = 1; start <= 101; ++start) {
    char text[5];
    std::snprintf(text, sizeof text, "%04d", start);
    Put(dir / "analog.txt", text);
    ASSERT_TRUE(saver.Load("analog", "analog.txt", rec));
  }
  EXPECT_FALSE(fs::exists(dir / "analog.101"));
  EXPECT_EQ(ReadFileBytes(dir / "analog.001"), "0002");
  EXPECT_EQ(ReadFileBytes(dir / "analog.050"), "0051");
  EXPECT_EQ(ReadFileBytes(dir / "analog.100"), "0101");
  // Strays beyond .100 (left by another build) are cleared at the next rotation.
  Put(dir / "analog.101", "x");
  Put(dir / "analog.102", "y");
  Put(dir / "analog.txt", "0102");
  // All hundred backups exist, so this load rotates again: .001 becomes "0003", .100 becomes
  // "0102", and the cleanup loop after the rotation removes .101 and .102.
  ASSERT_TRUE(saver.Load("analog", "analog.txt", rec));
  EXPECT_EQ(ReadFileBytes(dir / "analog.100"), "0102");
  EXPECT_EQ(ReadFileBytes(dir / "analog.001"), "0003");
  EXPECT_FALSE(fs::exists(dir / "analog.101"));
  EXPECT_FALSE(fs::exists(dir / "analog.102"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  // A hundred backups plus analog.txt make 101 entries.
  EXPECT_EQ(files, 101u);
}

TEST(qstore_TSaver, AFolderThatCannotBeCreatedRaisesCannotCreate) {
  TempDir root;
  // A plain file named "blocked" stops the folder from being created, so EnsureFolder throws.
  Put(root.path() / "blocked", "a file where the folder should be");
  TSaver saver(root.path());
  std::array<char, 4> rec{};
  try {
    saver.Load("blocked", "x.txt", rec);
    FAIL() << "no error raised";
  } catch (const SettingsFolderError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create " + (root.path() / "blocked").string());
  }
  // Save catches the folder error and returns false instead of throwing.
  EXPECT_FALSE(saver.Save("blocked", "x.txt", rec));  // reported by the result only
}

TEST(qstore_TSaver, SaveOverwritesFromTheStartWithoutShortening) {
  TempDir root;
  TSaver saver(root.path());
  const std::array<char, 4> rec{'n', 'e', 'w', '!'};
  struct Case {
    const char* what;
    std::string before;  // "" = no file yet
    std::string after;
  } const cases[] = {
      {"no file", "", "new!"},
      {"shorter file", "ol", "new!"},
      {"exact fit", "old.", "new!"},
      // A longer record's trailing section (another build's) survives the save.
      {"longer file", "old.TAIL", "new!TAIL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = root.path() / "bars" / "bars.txt";
    fs::remove(file);
    if (!c.before.empty()) Put(file, c.before);
    ASSERT_TRUE(saver.Save("bars", "bars.txt", rec));
    EXPECT_EQ(ReadFileBytes(file), c.after);
    // The only entry in the folder is bars.txt, which shows that the temporary file was renamed
    // away.
    for (const auto& e : fs::directory_iterator(root.path() / "bars"))
      EXPECT_EQ(e.path().filename(), "bars.txt");  // no temporary left behind
  }
}

// Folder contents, name -> bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = ReadFileBytes(e.path());
  return out;
}

TEST(qstore_TSaver, AFailedSaveLeavesTheOldFileWholeAndNoTemporary) {
  // For each failing step, the old file and its tail must be intact and no temporary may remain;
  // an Open fault happens before any file is created.
  for (const auto step : {SaverWriteStep::Open, SaverWriteStep::Write, SaverWriteStep::Sync,
                          SaverWriteStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    TempDir root;
    TSaver saver(root.path());
    Put(root.path() / "bars" / "bars.txt", "old.TAIL");
    const std::array<char, 4> rec{'n', 'e', 'w', '!'};
    {
      SaverWriteFault fault(step);
      EXPECT_FALSE(saver.Save("bars", "bars.txt", rec));
    }
    EXPECT_EQ(Contents(root.path() / "bars"),
              (std::map<std::string, std::string>{{"bars.txt", "old.TAIL"}}));
    // The guard has gone out of scope, so the same save now succeeds and keeps the tail.
    EXPECT_TRUE(saver.Save("bars", "bars.txt", rec));  // the fault is gone with its guard
    EXPECT_EQ(ReadFileBytes(root.path() / "bars" / "bars.txt"), "new!TAIL");
  }
}

TEST(qstore_TSaver, AFailedFolderFlushIsReportedButTheNewFileStands) {
  TempDir root;
  TSaver saver(root.path());
  const std::array<char, 4> rec{'n', 'e', 'w', '!'};
  SaverWriteFault fault(SaverWriteStep::SyncFolder);
  // The rename has already happened, so the new file stays in place even though the save reports
  // failure.
  EXPECT_FALSE(saver.Save("bars", "bars.txt", rec));
  EXPECT_EQ(Contents(root.path() / "bars"),
            (std::map<std::string, std::string>{{"bars.txt", "new!"}}));
}

TEST(qstore_TSaver, AFailedBackupLeavesTheOlderBackupsAndNoTemporary) {
  TempDir root;
  TSaver saver(root.path());
  const fs::path dir = root.path() / "rate";
  Put(dir / "rate.txt", "v1");
  std::array<char, 2> rec{};
  // The first load writes rate.001 holding "v1".
  ASSERT_TRUE(saver.Load("rate", "rate.txt", rec));
  Put(dir / "rate.txt", "v2");
  {
    SaverWriteFault fault(SaverWriteStep::Sync);
    // Load ignores the result of the backup write, so a failed flush still loads "v2" and reports
    // it found.
    EXPECT_TRUE(saver.Load("rate", "rate.txt", rec));  // the load itself still succeeds
  }
  EXPECT_EQ(std::string(rec.data(), 2), "v2");
  // No rate.002 and no temporary are left; only the earlier backup remains next to the file.
  EXPECT_EQ(Contents(dir),
            (std::map<std::string, std::string>{{"rate.txt", "v2"}, {"rate.001", "v1"}}));
}

TEST(qstore_TSaver, ASavedFileGetsTheModeTheUmaskAllows) {
  TempDir root;
  TSaver saver(root.path());
  // With a umask of 002, the 0666 used by the open becomes 0664.
  const mode_t old = ::umask(002);  // a folder shared with the user's group
  const std::array<char, 2> rec{'o', 'k'};
  const bool saved = saver.Save("bars", "bars.txt", rec);
  ::umask(old);
  ASSERT_TRUE(saved);
  struct stat st {};
  ASSERT_EQ(::stat((root.path() / "bars" / "bars.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

TEST(qstore_TSaver, BackupNames) {
  EXPECT_EQ(TSaver::BackupName("analog.txt", 1), "analog.001");
  // Only the extension is replaced; the space in the file name is kept, and 100 is written as
  // three digits.
  EXPECT_EQ(TSaver::BackupName("serial in.txt", 100), "serial in.100");
  EXPECT_EQ(TSaver::BackupName("display_buffer.txt", 42), "display_buffer.042");
}

}  // namespace
}  // namespace quirlo
