// The writer thread against real files: lines kept while the file is gone, a writer that
// blocks costs the tick nothing, the buffer's limit, and the one-second rule.
#include "quirlo/recording/record_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include "recorder_fixture.h"

namespace quirlo::recording {
namespace {

using namespace std::chrono_literals;
using testing::FileLines;
using testing::RecorderFixture;

// Drives the recorder's background writer against real files in a temporary folder. It covers
// lines held while the target file is missing, ticks that keep buffering while a write is blocked,
// the kept-character limit with its dropped-line count, failures at stop, writes from two threads,
// and the delay before a lone line is written. WaitFor polls a condition every 10 ms up to a
// limit, so that checks which depend on timing fail instead of hanging. Hooks set in
// options.append wrap AppendLinesToFile so that it blocks, fails or counts the threads inside it.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 4000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The time is checked only after done(), so a condition already met when the limit passes
    // still counts as met.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(qrec_RecordWriter, DeletedFileKeepsItsLinesUntilItIsBack) {
  RecorderFixture f;
  f.recorder->Startup();
  const auto file = f.File("gone.csv");
  // kRecordNew writes the two header lines at once. The file is then removed under the running
  // recording.
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  std::filesystem::remove(file);
  // Three ticks one second apart make lines for 14:03:08, 14:03:09 and 14:03:10, and none of them
  // has a file to go to.
  for (int i = 0; i < 3; ++i) f.TickAfter(1000);
  // The writer finds no file (and must not make a headerless one): one message, lines kept.
  ASSERT_TRUE(WaitFor([&] { return f.log.Get(f.log.messages).size() == 1; }));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(f.log.Get(f.log.messages)[0].find(file.string()), std::string::npos);
  // A fourth line, for 14:03:11, joins the three kept while the file is still missing.
  f.TickAfter(1000);
  { std::ofstream(file, std::ios::binary) << "restored\r\n"; }
  // Five lines means the restored text followed by all four kept lines in their order, which the
  // next checks confirm by their times.
  ASSERT_TRUE(WaitFor([&] { return FileLines(file).size() == 5; }));
  ASSERT_TRUE(WaitFor([&] { return f.log.Get(f.log.messages).size() == 2; }));
  EXPECT_NE(f.log.Get(f.log.messages)[1].find("no line was lost"), std::string::npos);
  const auto lines = FileLines(file);
  EXPECT_EQ(lines[1].substr(0, 9), "14:03:08,");
  EXPECT_EQ(lines[4].substr(0, 9), "14:03:11,");
  f.recorder->RecorderCommand(kRecordStop);
  // Stopping adds no message: the recovery notice stays the only one after the first failure.
  EXPECT_EQ(f.log.Get(f.log.messages).size(), 2u);
}

// Lines kept for a file that a new recording then replaces must not land below its header.
TEST(qrec_RecordWriter, ANewRecordingOfTheSameFileDropsTheLinesKeptForIt) {
  RecorderFixture f;
  f.recorder->Startup();
  const auto file = f.File("again.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  std::filesystem::remove(file);
  for (int i = 0; i < 3; ++i) f.TickAfter(1000);
  ASSERT_TRUE(WaitFor([&] { return f.log.Get(f.log.messages).size() == 1; }));
  // A second kRecordNew on the same path while three lines are kept discards them, writes a fresh
  // header, and reports the count in a second message.
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  ASSERT_EQ(f.log.Get(f.log.messages).size(), 2u);
  EXPECT_NE(f.log.Get(f.log.messages)[1].find("3 lines of the earlier recording"),
            std::string::npos)
      << f.log.Get(f.log.messages)[1];
  f.TickAfter(1000);
  f.recorder->RecorderCommand(kRecordStop);
  const auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 3u);  // the two header lines and the new recording's line
  // The only data line is the one from the tick after the new recording. The kept lines for
  // 14:03:08 to 14:03:10 are gone.
  EXPECT_EQ(lines[2].substr(0, 9), "14:03:11,");
}

TEST(qrec_RecordWriter, BlockedWriterCostsTheTickNothing) {
  std::mutex gate;
  std::condition_variable opened;
  bool blocked = false, release = false;
  TRecorderOptions options = testing::ManualTick();
  // Holds the writer inside its first write until the test sets release. It marks blocked first,
  // so the test knows the write has begun, and then writes for real.
  options.append = [&](const std::filesystem::path& p, std::string_view text, std::string* e) {
    {
      std::unique_lock lock(gate);
      blocked = true;
      opened.notify_all();
      opened.wait(lock, [&] { return release; });
    }
    return AppendLinesToFile(p, text, e);
  };
  RecorderFixture f(options);
  f.recorder->Startup();
  // A 10 ms interval lets each TickAfter(10) produce a line.
  f.recorder->SetRecordInterval(10);
  const auto file = f.File("slow.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  for (int i = 0; i < 60; ++i) f.TickAfter(10);  // > 4096 characters: the writer starts
  {
    std::unique_lock lock(gate);
    ASSERT_TRUE(opened.wait_for(lock, 4s, [&] { return blocked; }));
  }
  // The writer sits in its write; a thousand ticks still go straight into the buffer.
  for (int i = 0; i < 1000; ++i) f.TickAfter(10);
  // The published live items count every tick: 60 before the block plus 1000 during it.
  EXPECT_EQ(f.log.Get(f.log.published).size(), 1060u);
  {
    std::lock_guard lock(gate);
    release = true;
  }
  opened.notify_all();
  // Stop runs after the release, so every line buffered while the writer was blocked reaches the
  // file. The 1060 data lines and zero dropped lines show that the buffer held all of them.
  f.recorder->RecorderCommand(kRecordStop);
  EXPECT_EQ(FileLines(file).size(), 2u + 1060u);
  EXPECT_EQ(f.recorder->Writer().DroppedLines(), 0u);
}

TEST(qrec_RecordWriter, FullBufferDropsNewLinesAndCountsThemOnRecovery) {
  std::atomic<bool> failing{true};
  std::vector<std::string> messages;
  std::mutex messagesMutex;
  quirlo::testing::TempDir dir;
  const auto file = dir.path() / "f.csv";
  { std::ofstream(file) << ""; }
  TRecordWriter::Options options;
  options.append = [&](const std::filesystem::path& p, std::string_view text, std::string* e) {
    if (failing) {
      *e = "disk full";
      return false;
    }
    return AppendLinesToFile(p, text, e);
  };
  options.message = [&](const std::string& m) {
    std::lock_guard lock(messagesMutex);
    messages.push_back(m);
  };
  options.maxKeptChars = 100;
  // After a failed write the writer tries again 20 ms later.
  options.retry = 20ms;
  TRecordWriter writer(options);
  writer.Start();
  int added = 0;
  for (int i = 0; i < 20; ++i) added += writer.AddLine(file, "line " + std::to_string(i));
  EXPECT_EQ(added, 12);  // 12 lines of 8 characters fit in 100
  EXPECT_EQ(writer.DroppedLines(), 8u);
  // Flush reports false while the append keeps failing. The 12 lines stay kept.
  EXPECT_FALSE(writer.Flush());
  failing = false;
  // Once append succeeds, Flush writes the 12 kept lines in order and the recovery message reports
  // the 8 dropped.
  EXPECT_TRUE(writer.Flush());
  writer.Stop();
  const auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[11], "line 11");
  std::lock_guard lock(messagesMutex);
  // There is one message for the failure and one on recovery.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("disk full"), std::string::npos);
  EXPECT_NE(messages[1].find("8 lines were lost"), std::string::npos);
}

TEST(qrec_RecordWriter, LinesThatCannotBeWrittenAtTheEndAreReportedLost) {
  std::vector<std::string> messages;
  TRecordWriter::Options options;
  options.append = [](const std::filesystem::path&, std::string_view, std::string* e) {
    *e = "no space left on device";
    return false;
  };
  options.message = [&](const std::string& m) { messages.push_back(m); };
  TRecordWriter writer(options);
  writer.Start();
  // Append never touches the path, so the folder does not need to exist.
  for (int i = 0; i < 3; ++i) writer.AddLine("/x/run.csv", "line");
  // Stop gives up on lines it cannot write and reports their count together with the file's path.
  writer.Stop();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("no space left"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("3 recorded lines could not be written to /x/run.csv"),
            std::string::npos)
      << messages[1];
}

// A Flush on the caller's thread before the writer thread starts, and the thread's first write,
// must not run at once: the second write waits, and the lines stay in their order.
TEST(qrec_RecordWriter, WritesOfTwoThreadsNeverOverlap) {
  quirlo::testing::TempDir dir;
  const auto file = dir.path() / "order.csv";
  { std::ofstream(file) << ""; }
  std::mutex gate;
  std::condition_variable changed;
  int inside = 0, mostInside = 0;
  bool release = false;
  TRecordWriter::Options options;
  // Counts the threads inside the append and holds each one until release. mostInside records the
  // highest count seen at one time.
  options.append = [&](const std::filesystem::path& p, std::string_view text, std::string* e) {
    {
      std::unique_lock lock(gate);
      mostInside = std::max(mostInside, ++inside);
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    }
    const bool ok = AppendLinesToFile(p, text, e);
    std::lock_guard lock(gate);
    --inside;
    return ok;
  };
  // With maxAge at 10 ms, "second" is due for the writer thread almost at once after it is added.
  options.maxAge = 10ms;
  TRecordWriter writer(options);
  writer.AddLine(file, "first");
  std::thread early([&] { writer.Flush(); });  // no thread yet: writes on this one
  {
    std::unique_lock lock(gate);
    // Waits until the early Flush sits inside the append, holding the write that comes first.
    ASSERT_TRUE(changed.wait_for(lock, 4s, [&] { return inside == 1; }));
  }
  writer.Start();
  writer.AddLine(file, "second");  // due for the thread after 10 ms
  // 200 ms gives the writer thread time to try its own write. A mostInside of 1 shows that it
  // waited instead of entering beside the early Flush.
  std::this_thread::sleep_for(200ms);
  {
    std::lock_guard lock(gate);
    EXPECT_EQ(mostInside, 1);
    release = true;
  }
  changed.notify_all();
  early.join();
  // Writes whatever is still buffered once the early Flush has returned.
  EXPECT_TRUE(writer.Flush());
  writer.Stop();
  EXPECT_EQ(FileLines(file), (std::vector<std::string>{"first", "second"}));
}

TEST(qrec_RecordWriter, ALoneLineIsWrittenWithinASecondOrSo) {
  quirlo::testing::TempDir dir;
  const auto file = dir.path() / "hourly.csv";
  { std::ofstream(file) << ""; }
  // Default options: the test relies on a lone line being held close to a second before it is
  // written.
  TRecordWriter writer({});
  writer.Start();
  const auto start = std::chrono::steady_clock::now();
  writer.AddLine(file, "one line an hour");
  ASSERT_TRUE(WaitFor([&] { return FileLines(file).size() == 1; }, 3000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);  // not at once: lines batch up
}

}  // namespace
}  // namespace quirlo::recording
