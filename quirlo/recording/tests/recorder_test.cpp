// The recorder with a hand-driven clock: header and line formats, tags, stop, append, the
// same-millisecond rule, the live line and the failures of new and append.
#include "quirlo/recording/recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "recorder_fixture.h"

namespace quirlo::recording {
namespace {

using testing::FileLines;
using testing::RecorderFixture;

// Drives TRecordBufferForm through RecorderFixture's hand-set clock and manual ticks. It checks
// the two header lines and the line format by interval and delimiter, when tags appear, that stop
// writes every buffered line, and that append keeps a file's rows and delimiter. It also checks
// that a delimiter chosen at start holds for the whole recording, that new and append fail at once
// on paths that cannot be written, and the live line's format. Each case reads the file back with
// FileLines.
TEST(qrec_Recorder, HeaderAndLinesByIntervalAndDelimiter) {
  struct Case {
    int row;
    int intervalMs;
    const char* delimiter;
    const char* header1Start;
    const char* header2Start;
    const char* lineStart;
  } cases[] = {
      {1, 500, ",", "Time,Ch1,Ch2", "HH:MM:SS.sss,u1,u2", "14:03:07.250,1.000,2.000"},
      {2, 1000, ";", "Time;Ch1;Ch2", "HH:MM:SS;u1;u2", "14:03:07;1.000;2.000"},
      {3, 50, "\t", "Time\tCh1\tCh2", "HH:MM:SS.sss\tu1\tu2", "14:03:07.250\t1.000\t2.000"},
  };
  for (const auto& c : cases) {
    RecorderFixture f;
    f.recorder->Startup();
    // In these rows, intervals of 500 and 50 ms give times with milliseconds, and 1000 ms gives
    // whole seconds.
    f.recorder->SetRecordInterval(c.intervalMs);
    f.acq.Delimiter.Set(c.delimiter);
    // Ch1 is 1 and Ch2 is 2, which print as 1.000 and 2.000.
    f.SetValues(1);
    const auto file = f.File("run.csv");
    ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file)) << "row " << c.row;
    // The clock is set after the start, so the one data line is stamped 14:03:07.250.
    f.SetTime(14, 3, 7, 250);
    f.recorder->RecordTick();
    ASSERT_TRUE(f.recorder->RecorderCommand(kRecordStop));
    const auto lines = FileLines(file);
    ASSERT_EQ(lines.size(), 3u) << "row " << c.row;
    EXPECT_EQ(lines[0].rfind(c.header1Start, 0), 0u) << "row " << c.row << ": " << lines[0];
    // Twelve characters: the delimiter, Ch24, the delimiter and Events.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 12),
              std::string(c.delimiter) + "Ch24" + c.delimiter + "Events")
        << "row " << c.row;
    EXPECT_EQ(lines[1].rfind(c.header2Start, 0), 0u) << "row " << c.row << ": " << lines[1];
    EXPECT_EQ(lines[2].rfind(c.lineStart, 0), 0u) << "row " << c.row << ": " << lines[2];
    // Broadcasts go out once at start and once at stop.
    EXPECT_EQ(f.log.Get(f.log.broadcasts), (std::vector<std::string>{"on", "off"}));
  }
}

TEST(qrec_Recorder, TagsGoOnceOnTheNextRecordedLine) {
  RecorderFixture f;
  f.recorder->Startup();
  f.recorder->AddTag("made while stopped");
  // The tag made while stopped waits for the first line of the next recording.
  f.TickAfter(1000);  // not recording: the tag waits
  const auto file = f.File("tags.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  f.TickAfter(1000);
  f.TickAfter(1000);
  f.recorder->AddTag("valve open");
  f.recorder->AddTag("pump,on\r\n");  // a second before the line joins the first
  f.TickAfter(1000);
  f.TickAfter(1000);
  f.recorder->RecorderCommand(kRecordStop);
  const auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 6u);
  auto fields = [](const std::string& line) { return std::count(line.begin(), line.end(), ','); };
  EXPECT_EQ(lines[2].substr(lines[2].rfind(',')), ",made while stopped");
  // A line without tags has no events field, so its commas equal the channel count.
  EXPECT_EQ(fields(lines[3]), kRecordedChannels);
  // Two tags on one line are joined with " / ". The comma and the CR LF in the second tag each
  // became a space, giving "pump on" followed by three spaces.
  EXPECT_EQ(lines[4].substr(lines[4].rfind(',') - 0), ",valve open / pump on  ");
  EXPECT_EQ(fields(lines[4]), kRecordedChannels + 1);
  EXPECT_EQ(fields(lines[5]), kRecordedChannels);
}

TEST(qrec_Recorder, StopEndsTheFileWithTheLastLineAndSameMillisecondIsSkipped) {
  RecorderFixture f;
  f.recorder->Startup();
  f.recorder->SetRecordInterval(50);
  const auto file = f.File("stop.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  for (int i = 0; i < 5; ++i) {
    f.SetValues(i);
    f.TickAfter(50);
    f.recorder->RecordTick();  // same millisecond again: skipped
  }
  // Each iteration calls RecordTick twice, but the second call falls in the same millisecond, so
  // only five items are published.
  EXPECT_EQ(f.log.Get(f.log.published).size(), 5u);
  f.recorder->RecorderCommand(kRecordStop);  // well before any 4096 characters or a second
  const auto lines = FileLines(file);
  // Two header lines and five data lines: Stop wrote them all.
  ASSERT_EQ(lines.size(), 7u);
  // After five steps of 50 ms the time is 14:03:07.250, and SetValues(4) gave Ch1 4 and Ch2 5.
  EXPECT_EQ(lines.back().rfind("14:03:07.250,4.000,5.000,", 0), 0u) << lines.back();
  EXPECT_EQ(quirlo::testing::ReadFileBytes(file).substr(
                quirlo::testing::ReadFileBytes(file).size() - 2),
            "\r\n");
  f.TickAfter(50);  // stopped: nothing more
  EXPECT_EQ(FileLines(file).size(), 7u);
}

TEST(qrec_Recorder, AppendAddsLinesOnlyCutsATornTailAndKeepsTheFilesDelimiter) {
  RecorderFixture f;
  f.recorder->Startup();
  const auto file = f.File("append.csv");
  {
    std::ofstream out(file, std::ios::binary);
    // The last row ends without a line end.
    out << "Time;A;B\r\nHH:MM:SS;x;y\r\n10:00:00;1;2\r\n10:00:01;1;";  // torn by a crash
  }
  f.acq.Delimiter.Set(",");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordAppend, file));
  f.SetValues(0.5);
  f.TickAfter(1000);
  f.acq.Delimiter.Set("|");  // changed mid-recording: the file keeps its own
  f.TickAfter(1000);
  f.recorder->RecorderCommand(kRecordStop);
  const auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 5u);
  // The complete rows stay, and the torn row is gone.
  EXPECT_EQ(lines[2], "10:00:00;1;2");
  // The file's ';' is used, not the ',' set before the append. 0.5 prints as 0.5000 and 1.5 as
  // 1.500, and the default interval gives whole seconds.
  EXPECT_EQ(lines[3].rfind("14:03:08;0.5000;1.500;", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("14:03:09;0.5000;", 0), 0u) << lines[4];
  // The delimiter changed to '|' during the recording, but the file keeps using ';'.
  EXPECT_EQ(std::count(lines[4].begin(), lines[4].end(), ';'), kRecordedChannels);
  // The live item follows the delimiter of the moment.
  EXPECT_EQ(f.log.Get(f.log.published).back().rfind("14:03:09|0.5000|", 0), 0u);
}

TEST(qrec_Recorder, NewRecordingKeepsItsDelimiterThroughAChange) {
  RecorderFixture f;
  f.recorder->Startup();
  const auto file = f.File("keep.csv");
  ASSERT_TRUE(f.recorder->RecorderCommand(kRecordNew, file));
  // The delimiter changes after the start, so the file keeps ','.
  f.acq.Delimiter.Set(";");
  f.TickAfter(1000);
  f.recorder->RecorderCommand(kRecordStop);
  const auto lines = FileLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), kRecordedChannels);
}

TEST(qrec_Recorder, NewAndAppendThatCannotWriteFailAtOnce) {
  RecorderFixture f;
  f.recorder->Startup();
  const auto readOnly = f.File("ro.csv");
  { std::ofstream(readOnly) << "Time\r\n"; }
  ::chmod(readOnly.c_str(), 0444);
  // Root ignores the read-only mode bits, so the cases that use the read-only file cannot fail for
  // root.
  const bool root = ::geteuid() == 0;
  struct Case {
    int row;
    int cmd;
    std::filesystem::path path;
  } cases[] = {
      {1, kRecordNew, f.File("no-such-folder") / "x.csv"},
      {2, kRecordAppend, f.File("missing.csv")},
      {3, kRecordAppend, readOnly},
      {4, kRecordNew, readOnly},
  };
  for (const auto& c : cases) {
    if (root && c.path == readOnly) continue;  // root writes anyway
    f.log.messages.clear();
    EXPECT_FALSE(f.recorder->RecorderCommand(c.cmd, c.path)) << "row " << c.row;
    // A failed start leaves the recorder stopped, with exactly one message naming the path.
    EXPECT_FALSE(f.recorder->IsRecording()) << "row " << c.row;
    ASSERT_EQ(f.log.Get(f.log.messages).size(), 1u) << "row " << c.row;
    EXPECT_NE(f.log.Get(f.log.messages)[0].find(c.path.string()), std::string::npos);
  }
  // No failed start broadcasts that recording is on.
  EXPECT_TRUE(f.log.Get(f.log.broadcasts).empty());
}

TEST(qrec_Recorder, LiveLineGoesToFeedAndTcpWithSecondsOnly) {
  RecorderFixture f;
  f.recorder->Startup();
  f.recorder->SetRecordInterval(50);
  // Even with a 50 ms interval, the live line shows 09:08:07 and drops the 654 milliseconds.
  f.SetTime(9, 8, 7, 654);
  f.SetValues(-1);
  f.recorder->PublishLiveLine();
  ASSERT_EQ(f.log.Get(f.log.sent).size(), 1u);
  const std::string line = f.log.Get(f.log.sent)[0];
  // The values are -1, 0 and 1, and the zero prints as a bare 0.
  EXPECT_EQ(line.rfind("09:08:07,-1.000,0,1.000,", 0), 0u) << line;
  // The feed item and the TCP line carry the same text.
  EXPECT_EQ(f.log.Get(f.log.published), f.log.Get(f.log.sent));
}

}  // namespace
}  // namespace quirlo::recording
