// The interval record: its four bytes, its defaults, and its trip through the recorder's
// start-up and shut-down.
#include "quirlo/recording/interval_record.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/recorder.h"
#include "recorder_fixture.h"

namespace quirlo::recording {
namespace {

// The low bits hold the interval in ms, and the top bit 0x80000000 holds the database option. Row
// 2 is 0x80000000 | 1000. Intervals from 10 to 3600000 ms are kept; anything else becomes 1000 ms,
// with the bit kept as it was.
TEST(qrec_IntervalRecord, EncodingTable) {
  struct Case {
    int row;
    std::uint32_t stored;
    TIntervalRecord record;
  } cases[] = {
      {1, 1000, {1000, false}},
      {2, 0x800003E8u, {1000, true}},
      {3, 50, {50, false}},
      {4, 10, {10, false}},
      {5, 3600000, {3600000, false}},
      {6, 9, {1000, false}},                // out of range
      {7, 3600001, {1000, false}},
      {8, 0, {1000, false}},
      {9, 0x80000000u, {1000, true}},      // the option bit stands on its own
      {10, 0xFFFFFFFFu, {1000, true}},
  };
  for (const auto& c : cases) {
    // Stored values are signed 32-bit, so values with the top bit set are cast rather than written
    // as negatives.
    EXPECT_EQ(DecodeIntervalRecord(static_cast<std::int32_t>(c.stored)), c.record)
        << "row " << c.row;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(EncodeIntervalRecord({1000, true})), 0x800003E8u);
  EXPECT_EQ(static_cast<std::uint32_t>(EncodeIntervalRecord({50, false})), 50u);
}

TEST(qrec_IntervalRecord, ChoicesAreTheDialogsNineteen) {
  EXPECT_EQ(kIntervalChoices.front().caption, "50 ms");
  EXPECT_EQ(kIntervalChoices[5].ms, 1000);
  EXPECT_EQ(kIntervalChoices.back().caption, "1 Hour");
  // 10 ms lies below the first choice and maps to 50 ms; 1100 ms maps to the nearer 1000 ms.
  EXPECT_EQ(kIntervalChoices[NearestIntervalChoice(10)].ms, 50);
  EXPECT_EQ(kIntervalChoices[NearestIntervalChoice(1100)].ms, 1000);
  EXPECT_EQ(kIntervalChoices[NearestIntervalChoice(3600000)].ms, 3600000);
}

TEST(qrec_IntervalRecord, MissingFileStoredFileAndSaveAtShutDown) {
  quirlo::testing::TempDir dir;
  TSaver saver(dir.path());
  acquisition::TAcquisitionState acq;
  std::vector<std::string> splash;
  auto onSplash = [&](const std::string& s) { splash.push_back(s); };
  {
    TRecordBufferForm recorder(acq, saver, {}, testing::ManualTick());
    recorder.Startup(onSplash);
    // With no stored file, start-up falls back to 1000 ms with the option off.
    EXPECT_EQ(recorder.IntervalRecord(), (TIntervalRecord{1000, false}));
    EXPECT_EQ(recorder.State().IntervalMs, 1000);
    recorder.SetIntervalRecord({1000, true});
    recorder.Shutdown(onSplash);
  }
  EXPECT_EQ(splash, (std::vector<std::string>{"Restoring recorder settings...",
                                              "Backing up recorder settings..."}));
  // The four bytes are 0x800003E8 in little-endian order: 1000 ms with the option bit set.
  EXPECT_EQ(quirlo::testing::ReadFileBytes(dir.path() / "rbuffer" / "record_buffer.txt"),
            std::string("\xE8\x03\x00\x80", 4));

  {  // a stored 5 ms is out of range: 1000 ms, the option bit kept
    // 5 ms is below the 10 ms minimum.
    std::ofstream(dir.path() / "rbuffer" / "record_buffer.txt", std::ios::binary)
        .write("\x05\x00\x00\x80", 4);
  }
  TRecordBufferForm recorder(acq, saver, {}, testing::ManualTick());
  recorder.Startup();
  EXPECT_EQ(recorder.State().IntervalMs, 1000);
  EXPECT_TRUE(recorder.State().MakeDatabase);
}

}  // namespace
}  // namespace quirlo::recording
