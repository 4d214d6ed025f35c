/*
 * These tests check how the port, serial-output and serial-input records are saved to and loaded
 * from their files through TSaver. A load of a missing file returns false and fills the defaults.
 * A load of a file holding garbage maps every out-of-range index back to its default. An input
 * record cut short by the end of its file stays at its defaults. The byte sizes of the three files
 * fix the record layout: 24, 503 and 3280 bytes, the last being eight input records of 410 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "quirlo/acquisition/serial_records.h"
#include "../../platform/tests/temp_dir.h"

using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;
namespace qa = quirlo::acquisition;

TEST(qcore_SerialRecords, DefaultsWhenMissingAndRoundTrip) {
  TempDir home;
  quirlo::TSaver saver(home.path());
  qa::TPortSettings ports{};
  qa::TSerialOutCfg out{};
  qa::TSerialInSet inputs{};
  // A missing file is not an error: each load returns false and leaves the struct at its defaults,
  // which the checks below read.
  EXPECT_FALSE(qa::LoadPortSettings(saver, ports));
  EXPECT_FALSE(qa::LoadSerialOutCfg(saver, out));
  EXPECT_FALSE(qa::LoadSerialInSet(saver, inputs));
  EXPECT_EQ(int{ports.DaqPort}, 3);
  EXPECT_EQ(int{ports.BaudIndex}, 4);
  EXPECT_EQ(int{out.Selection[0]}, -1);
  EXPECT_EQ(out.TerminatorIndex, 2);
  EXPECT_EQ(out.RateIndex, 5);
  // RateIndex 5 is the default and maps to a 1000 ms output interval.
  EXPECT_EQ(qa::OutputInterval(out).count(), 1000);
  EXPECT_EQ(inputs[7].BaudIndex, 2);
  EXPECT_EQ(inputs[7].StopBitsIndex, 1);
  // InputLine turns the stored indexes into line settings; the default record gives 19200 baud, 8
  // data bits and 2 stop bits.
  const qa::TLineSettings line = qa::InputLine(inputs[0]);
  EXPECT_EQ(line.baud, 19200);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.stopBits, 2);

  ports.OutPort = 6;
  out.Selection[0] = 0;
  out.Selection[1] = 24;
  inputs[3].Port = 32;
  ASSERT_TRUE(qa::SavePortSettings(saver, ports));
  ASSERT_TRUE(qa::SaveSerialOutCfg(saver, out));
  ASSERT_TRUE(qa::SaveSerialInSet(saver, inputs));
  EXPECT_EQ(ReadFileBytes(home.path() / "port" / "ports.txt").size(), 24u);
  EXPECT_EQ(ReadFileBytes(home.path() / "serial" / "serial.txt").size(), 503u);
  // 3280 bytes is eight input records of 410 bytes each, which is why input 2 starts at offset 410
  // in the next test.
  EXPECT_EQ(ReadFileBytes(home.path() / "serial input" / "serial in.txt").size(), 3280u);
  qa::TPortSettings ports2{};
  qa::TSerialOutCfg out2{};
  qa::TSerialInSet inputs2{};
  ASSERT_TRUE(qa::LoadPortSettings(saver, ports2));
  ASSERT_TRUE(qa::LoadSerialOutCfg(saver, out2));
  ASSERT_TRUE(qa::LoadSerialInSet(saver, inputs2));
  // The whole structs are compared byte for byte, so every field written by a save must come back
  // unchanged on load.
  EXPECT_EQ(std::memcmp(&ports, &ports2, sizeof ports), 0);
  EXPECT_EQ(std::memcmp(&out, &out2, sizeof out), 0);
  EXPECT_EQ(std::memcmp(&inputs, &inputs2, sizeof inputs), 0);
  // Only the first two items are set; the others keep the default -1, so the selection is two
  // items long.
  EXPECT_EQ(qa::SelectionLength(out2), 2);
}

// Files hold anything: every index outside its table goes back to its default, and a file
// that ends inside an input record leaves that record at its defaults.
TEST(qcore_SerialRecords, ValuesOutsideTheTablesAreMadeHarmless) {
  TempDir home;
  quirlo::TSaver saver(home.path());
  // Every byte is 0xff, so each index field is out of its table unless a byte below sets it.
  std::string garbage(3280, '\xff');
  garbage[0] = 40;  // port 40 does not exist: Off
  garbage[1] = garbage[2] = garbage[3] = 0;
  // Input 2's head, in the part of it the file holds, would pass as valid on its own:
  // COM7 and 6 data bits.
  garbage[410] = 7;
  garbage[411] = garbage[412] = garbage[413] = 0;
  garbage[415] = 1;
  const auto write = [&](const char* folder, const char* file, std::size_t size) {
    std::filesystem::create_directories(home.path() / folder);
    std::ofstream(home.path() / folder / file, std::ios::binary).write(garbage.data(), size);
  };
  write("port", "ports.txt", 24);
  write("serial", "serial.txt", 503);
  // The file holds input 1 whole and only the first 100 bytes of input 2, so input 2 must be
  // dropped as a whole.
  write("serial input", "serial in.txt", 410 + 100);
  qa::TPortSettings ports{};
  qa::TSerialOutCfg out{};
  qa::TSerialInSet inputs{};
  qa::LoadPortSettings(saver, ports);
  qa::LoadSerialOutCfg(saver, out);
  qa::LoadSerialInSet(saver, inputs);
  EXPECT_EQ(int{ports.DaqPort}, 0);
  EXPECT_EQ(int{ports.OutPort}, 0);
  EXPECT_EQ(int{ports.ParityIndex}, 0);
  EXPECT_EQ(int{ports.BaudIndex}, 4);
  // Every selection item in the file is out of range, so none survives and the selection is empty.
  EXPECT_EQ(qa::SelectionLength(out), 0);
  EXPECT_EQ(out.DelimiterIndex, 0);
  EXPECT_EQ(out.RateIndex, 5);
  EXPECT_EQ(int{inputs[0].Port}, 0);
  EXPECT_EQ(inputs[0].BaudIndex, 2);
  EXPECT_EQ(inputs[0].TerminatorIndex, 2);
  EXPECT_EQ(int{inputs[1].Port}, 0);  // cut short: defaults, not half a record
  // The 100 bytes held COM7 and 6 data bits, yet input 2 keeps the default DataBitsIndex 3: a
  // partial record is not applied even where its fields look valid.
  EXPECT_EQ(inputs[1].DataBitsIndex, 3);
}
