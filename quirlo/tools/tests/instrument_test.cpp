/*
 * Tests the instrument against a pseudo-terminal: the test opens the slave as a serial port and
 * plays the receiving program while the instrument writes on the master. Step is called directly,
 * so emulated time is exact and only ReadAll waits in real time.
 */
#include "quirlo/tools/instrument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "quirlo/platform/pty.h"
#include "quirlo/platform/serial_port.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::tools {
namespace {

using namespace std::chrono_literals;

// Polls 20 times 5 ms apart, about 100 ms in all, taking whatever has arrived each time; an empty
// read does not end it, since bytes may still be in transit.
std::string ReadAll(SerialPort& port) {
  std::string out;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(5ms);
    char buf[4096];
    std::size_t n;
    while ((n = port.GetBlock(buf, sizeof buf)) > 0) out.append(buf, n);
  }
  return out;
}

TEST(qplat_Instrument, WritesLinesAtItsRateAndRecordsWhatItHears) {
  testing::TempDir dir;
  PseudoTerminal pty;
  SerialPort port;
  port.SetDevicePath(pty.SlavePath());
  ASSERT_TRUE(port.Open());
  InstrumentConfig config;
  config.fields = {Waveform::Constant(1.5), Waveform{Waveform::Kind::Ramp, 10, 0, 1}};
  config.linesPerSecond = 20;
  config.delimiter = ";";
  config.terminator = "\n\r";
  config.decimals = 1;
  config.listenFile = (dir.path() / "heard.log").string();
  Instrument instrument(pty.MasterFd(), config);
  instrument.Step(500);  // 10 lines due
  EXPECT_EQ(instrument.Stats().linesSent, 10u);
  const std::string got = ReadAll(port);
  std::string expected;
  // Line k is stamped at k/20 s, so the expected text is built from LineAt itself rather than from
  // hand-written values.
  for (int k = 1; k <= 10; ++k) expected += instrument.LineAt(k / 20.0);
  EXPECT_EQ(got, expected);
  // The first line with its LF CR terminator is exactly 10 bytes.
  EXPECT_EQ(got.substr(0, 10), "1.5;-9.0\n\r");

  ASSERT_EQ(port.PutBlock("12.5,3\r\n", 8), 8u);
  // Gives the bytes time to cross the pseudo-terminal before Step reads them.
  std::this_thread::sleep_for(20ms);
  // 510 ms at 20 lines per second gives 10.2, so still 10 lines due: this step only reads.
  instrument.Step(10);
  std::ifstream heard(config.listenFile, std::ios::binary);
  std::stringstream text;
  text << heard.rdbuf();
  EXPECT_EQ(text.str(), "12.5,3\r\n");
  EXPECT_EQ(instrument.Stats().bytesReceived, 8u);
}

TEST(qplat_Instrument, SpoilsTheChosenShareOfLines) {
  PseudoTerminal pty;
  SerialPort port;
  port.SetDevicePath(pty.SlavePath());
  ASSERT_TRUE(port.Open());
  InstrumentConfig config;
  config.fields = {Waveform::Constant(7)};
  // Each 100 ms step queues 10 short lines, far below the buffer limit, and ReadAll drains the
  // line between steps, so all 200 lines count as sent.
  config.linesPerSecond = 100;
  config.badShare = 0.5;
  config.decimals = 0;
  Instrument instrument(pty.MasterFd(), config);
  std::string got;
  for (int k = 0; k < 20; ++k) {
    instrument.Step(100);
    got += ReadAll(port);
  }
  const auto& s = instrument.Stats();
  EXPECT_EQ(s.linesSent, 200u);
  // A share of 0.5 spoils about 100 of 200 lines; the 60 to 140 band leaves room for the seeded
  // draw.
  EXPECT_GT(s.badLines, 60u);
  EXPECT_LT(s.badLines, 140u);
  EXPECT_NE(got.find("#ERR#\r\n"), std::string::npos);
  // Cut lines lose their end, so fewer line ends than lines arrive.
  EXPECT_LT(static_cast<uint64_t>(std::count(got.begin(), got.end(), '\n')), s.linesSent);
}

TEST(qplat_Instrument, TerminatorNames) {
  // Case does not matter; an unknown name such as CRCR gives nothing.
  EXPECT_EQ(TerminatorFromName("crlf"), "\r\n");
  EXPECT_EQ(TerminatorFromName("LFCR"), "\n\r");
  EXPECT_EQ(TerminatorFromName("CR"), "\r");
  EXPECT_FALSE(TerminatorFromName("CRCR"));
}

}  // namespace
}  // namespace quirlo::tools
