/*
 * Tests TMcb, the acquisition box driver, and its simulator. Commands are written as bytes to a
 * pseudo-terminal, failed opens are reported through a scripted UI service, and packets read back
 * by Poll are decoded into a recording handler. Simulator feed text becomes analog and rate
 * frames. PortFixture points the program folder at a temporary home and writes settings.ini before
 * it builds the TMcb, so the COM mapping exists when OpenPort looks it up. Bad-packet counts reach
 * the listener only when the queued dispatcher runs its pending work. The simulator tests set
 * QUIRLO_FEED_DIR to choose where the feed socket lives.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "quirlo/acquisition/mcb.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "../../platform/tests/temp_dir.h"

using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

namespace qa = quirlo::acquisition;
using Bytes = std::vector<uint8_t>;

namespace {

// Keeps every frame and digital byte the TMcb delivers, each under one mutex, because the
// simulator's timer delivers from its own thread while the test reads. Tests that read the vectors
// while a timer may still run take the mutex themselves.
struct RecordingHandler : qa::TFrameHandler {
  // Mutable so the const AnalogCount can lock it.
  mutable std::mutex mutex;
  std::vector<qa::TAnalogFrame> analog;
  std::vector<uint8_t> digital;
  std::vector<qa::TRateFrame> rate;
  void OnAnalogFrame(const qa::TAnalogFrame& f) override {
    std::lock_guard lock(mutex);
    analog.push_back(f);
  }
  void OnDigitalBits(uint8_t bits) override {
    std::lock_guard lock(mutex);
    digital.push_back(bits);
  }
  void OnRateFrame(const qa::TRateFrame& f) override {
    std::lock_guard lock(mutex);
    rate.push_back(f);
  }
  std::size_t AnalogCount() const {
    std::lock_guard lock(mutex);
    return analog.size();
  }
};

// A program's folder whose settings.ini maps COM3 to a pseudo-terminal and COM9 to a
// device that does not exist.
struct PortFixture {
  // Members are built in declaration order, so home and pty exist before the constructor body
  // writes settings.ini. They are destroyed in reverse order, so mcb goes before the handler it
  // reports to.
  TempDir home;
  quirlo::PseudoTerminal pty;
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  RecordingHandler handler;
  std::unique_ptr<qa::TMcb> mcb;

  PortFixture() {
    quirlo::SetProgramFolder(home.path());
    // COM9 points at a path inside the temporary home that is never created, which gives the
    // "could not be found" case.
    std::ofstream(home.path() / "settings.ini")
        << "[PORTS]\nCOM3=" << pty.SlavePath() << "\nCOM9=" << (home.path() / "no-tty").string()
        << "\n";
    // Built only after settings.ini is on disk.
    mcb = std::make_unique<qa::TMcb>(handler, dispatcher, ui);
  }

  // Collects bytes until `want` have arrived or 2 s have passed, polling in 50 ms slices. It
  // returns whatever arrived, so a silent line costs the full 2 s.
  Bytes ReadMaster(std::size_t want) {
    Bytes out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (out.size() < want && std::chrono::steady_clock::now() < until) {
      pollfd p{pty.MasterFd(), POLLIN, 0};
      // A timeout or poll error just retries until the deadline.
      if (::poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[64];
      const ssize_t n = ::read(pty.MasterFd(), buf, sizeof buf);
      if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

  // A fatal assertion in a helper returns only from the helper, and the calling test goes on.
  void WriteMaster(const Bytes& bytes) {
    ASSERT_EQ(::write(pty.MasterFd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  // Polls until `count` analog frames arrived (bytes need a moment through the pty).
  void PollUntil(std::size_t count) {
    // The final Poll after the loop passes on bytes that came in after the count was reached, or
    // when time ran out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (handler.AnalogCount() < count && std::chrono::steady_clock::now() < until) {
      mcb->Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mcb->Poll();
  }
};

// Only reading 0 and the digital bits are set. The packet comes back as a byte vector so tests can
// flip bits and join packets.
Bytes AnalogPacket(uint16_t reading0, uint8_t bits) {
  qa::TAnalogFrame f{};
  f.Reading[0] = reading0;
  f.DigitalBits = bits;
  const auto p = qa::EncodeAnalogPacket(f);
  return {p.begin(), p.end()};
}

}  // namespace

TEST(qcore_Mcb, CommandsGoOutOverTheSerialLine) {
  PortFixture f;
  f.mcb->OpenPort(3);
  ASSERT_TRUE(f.mcb->PortOpen());
  EXPECT_EQ(f.ui.CallCount(), 0u);

  f.mcb->ResetCount(3);
  // The expected frames are exact bytes, so any change to the command encoding shows up here.
  EXPECT_EQ(f.ReadMaster(5), (Bytes{0x16, 0x04, 0x1D, 0x00, 0x03}));
  f.mcb->SendQuadratureMask(0);
  EXPECT_EQ(f.ReadMaster(5), (Bytes{0x16, 0x03, 0x19, 0x00, 0x00}));
  // A stored channel's index outside the six inputs resets nothing (256 is not input 1).
  for (int index : {6, 256, -1}) f.mcb->ResetCount(index);
  f.mcb->ResetCount(5);
  EXPECT_EQ(f.ReadMaster(5), (Bytes{0x16, 0x04, 0x1F, 0x00, 0x05}));

  f.mcb->OpenPort(0);  // "Off": closed, nothing reported, nothing sent
  EXPECT_FALSE(f.mcb->PortOpen());
  f.mcb->ResetCount(1);
  // Proves that nothing was sent by waiting out ReadMaster's full 2 s deadline.
  EXPECT_TRUE(f.ReadMaster(1).empty());
  EXPECT_EQ(f.ui.CallCount(), 0u);
}

TEST(qcore_Mcb, MissingAndBusyPortsAreReportedOncePerOpen) {
  PortFixture f;
  f.mcb->OpenPort(9);
  EXPECT_FALSE(f.mcb->PortOpen());
  {
    // Opens the pty slave first, so TMcb finds it busy. Leaving the block closes it, which lets
    // the later OpenPort(3) succeed.
    quirlo::SerialPort other;  // another program holds COM3
    other.SetDevicePath(f.pty.SlavePath());
    ASSERT_TRUE(other.Open());
    f.mcb->OpenPort(3);
    EXPECT_FALSE(f.mcb->PortOpen());
  }
  // One box for the absent COM9 and one for the busy COM3, in that order.
  const auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "The data acquisition COM port could not be found.");
  EXPECT_EQ(calls[0].caption, "Error - Port Not Found");
  EXPECT_EQ(calls[0].icon, quirlo::MsgIcon::Error);
  EXPECT_EQ(calls[1].text, "The data acquisition COM port is in use by another application.");
  EXPECT_EQ(calls[1].caption, "Error - Port In Use");

  // Freed again: the next open succeeds, and opening the same number again does nothing.
  f.mcb->OpenPort(3);
  EXPECT_TRUE(f.mcb->PortOpen());
  // Opening the same number again shows no box, so the count stays at two.
  f.mcb->OpenPort(3);
  EXPECT_TRUE(f.mcb->PortOpen());
  EXPECT_EQ(f.ui.CallCount(), 2u);
}

// A port that exists and is free but does not open is no longer called "in use": the
// message names the device and why, and for a permission problem how to get access.
TEST(qcore_Mcb, AFailedOpenNamesTheDeviceAndTheReason) {
  PortFixture f;
  // [PORTS] is the last section in the file, so the appended line lands in it. /dev/null exists
  // and is free but is not a serial device.
  std::ofstream(f.home.path() / "settings.ini", std::ios::app) << "COM4=/dev/null\n";
  f.mcb->OpenPort(4);
  EXPECT_FALSE(f.mcb->PortOpen());
  auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "Error - Port Not Opened");
  EXPECT_NE(calls[0].text.find("(COM4, /dev/null)"), std::string::npos) << calls[0].text;
  EXPECT_NE(calls[0].text.find("not a serial device"), std::string::npos) << calls[0].text;

  // Permission: a user outside the device's group, in a child that gives up root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play a user without access";
  // 0660 leaves the slave open only to its owner and group.
  ASSERT_EQ(::chmod(f.pty.SlavePath().c_str(), 0660), 0);
  // Others need read and search access to the home folder to reach settings.ini after the child
  // gives up root.
  std::filesystem::permissions(f.home.path(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
  // The child's text comes back over a pipe, because gtest assertions made in a forked child never
  // reach the parent's results.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    std::string text = "setuid failed";
    // The group must change first: once the user id is no longer root, setgid is refused.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      quirlo::ScriptedUiService ui;
      RecordingHandler handler;
      qa::TMcb mcb(handler, f.dispatcher, ui);
      mcb.OpenPort(3);
      // Caption and text are joined by "|", and the parent splits the caption off at the first
      // '|'.
      text = ui.CallCount() == 1 ? ui.Calls()[0].caption + "|" + ui.Calls()[0].text : "no box";
    }
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[512];
  // End of file arrives only because the parent closed its own write end before reading and the
  // child's copy closes at _exit.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(text.substr(0, text.find('|')), "Error - Port Not Opened") << text;
  EXPECT_NE(text.find(f.pty.SlavePath()), std::string::npos) << text;
  EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
  EXPECT_NE(text.find("usermod -aG"), std::string::npos) << text;
}

TEST(qcore_Mcb, PollDecodesAndCountsBadPacketsOnTheUiThread) {
  PortFixture f;
  std::vector<std::string> shown;
  f.mcb->SetBadPacketListener([&](const std::string& text) { shown.push_back(text); });
  f.mcb->OpenPort(3);
  ASSERT_TRUE(f.mcb->PortOpen());

  Bytes bad = AnalogPacket(1, 0);
  // Flipping one bit of byte 10 turns a valid packet into one that Poll rejects and counts as bad.
  bad[10] ^= 0x01;
  // The stream is good(100), bad, good(200), bad: two frames and two bad packets, with the 200
  // frame second.
  Bytes stream = AnalogPacket(100, 0x81);
  for (const Bytes& part : {bad, AnalogPacket(200, 0x02), bad}) {
    stream.insert(stream.end(), part.begin(), part.end());
  }
  f.WriteMaster(stream);
  f.PollUntil(2);

  ASSERT_EQ(f.handler.analog.size(), 2u);
  EXPECT_EQ(+f.handler.analog[1].Reading[0], 200);
  EXPECT_EQ(f.handler.digital, (std::vector<uint8_t>{0x81, 0x02}));  // after each frame
  EXPECT_EQ(f.mcb->BadPacketCount(), 2u);
  EXPECT_TRUE(shown.empty());  // nothing touched the screen from the polling thread
  // Runs the listener calls that Poll queued. They carry the running count, "1" and then "2".
  f.dispatcher.RunPending();
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "2"}));
}

TEST(qcore_Simulator, FieldsOfTheFeedText) {
  struct Row {
    const char* text;
    const char* delimiters;
    int field;
    bool found;
    long value;
  };
  // "3.9" reads as 3 because digits stop at the point, "x9" reads as 0 because no digits lead, and
  // 99999999999 is capped at 2147483647.
  const Row rows[] = {
      {"12,345", ",", 0, true, 12},     {"12,345", ",", 1, true, 345},
      {"7", ",", 1, false, 0},          {"", ",", 0, false, 0},
      {",,12,,345", ",", 1, true, 345},  // runs of delimiters count as one
      {"12\t-8", "\t", 1, true, -8},    {"12;x9", ";", 1, true, 0},  // no digits: 0
      {"3.9,1e3", ",", 0, true, 3},     {"1,99999999999", ",", 1, true, 2147483647},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.text << " field " << r.field);
    // Preset so that a found field visibly overwrites it.
    long value = -1;
    EXPECT_EQ(qa::SimulatorField(r.text, r.delimiters, r.field, value), r.found);
    if (r.found) {
      EXPECT_EQ(value, r.value);
    }
  }
  // Only the first 511 characters count.
  long value = 0;
  // 510 ones plus "," plus "5" is 512 characters. The comma is the 511th, so the "5" falls beyond
  // the counted part and field 1 is not found.
  const std::string longText = std::string(510, '1') + ",5";
  EXPECT_FALSE(qa::SimulatorField(longText, ",", 1, value));
}

TEST(qcore_Simulator, StepsMakeAnalogAndEveryFifthRateFrame) {
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  RecordingHandler handler;
  qa::TMcb mcb(handler, dispatcher, ui);
  // Field 1 becomes reading 0 on every step. Every fifth step also sends a rate frame whose
  // frequency is field 0 and whose count grows by that frequency: 12, then 24.
  for (int step = 0; step < 10; ++step) mcb.SimulatorStep("12,345");
  ASSERT_EQ(handler.analog.size(), 10u);
  for (const auto& frame : handler.analog) EXPECT_EQ(+frame.Reading[0], 345);
  ASSERT_EQ(handler.rate.size(), 2u);
  EXPECT_EQ(+handler.rate[0].Frequency[0], 12);
  EXPECT_EQ(+handler.rate[0].Count[0], 12);
  EXPECT_EQ(+handler.rate[1].Count[0], 24);
  EXPECT_TRUE(handler.digital.empty());  // the simulator does not feed the digital stage

  // "7" has no field 1, so reading 0 is 0. The third rate frame carries frequency 7 and count
  // 24+7=31.
  for (int step = 0; step < 5; ++step) mcb.SimulatorStep("7");
  EXPECT_EQ(+handler.analog.back().Reading[0], 0);
  ASSERT_EQ(handler.rate.size(), 3u);
  EXPECT_EQ(+handler.rate[2].Frequency[0], 7);
  EXPECT_EQ(+handler.rate[2].Count[0], 31);

  qa::TSharedText semicolon(";");
  // The simulator follows the shared text, so later steps split on ";".
  mcb.SetDelimiter(&semicolon);
  mcb.SimulatorStep("5;6");
  EXPECT_EQ(+handler.analog.back().Reading[0], 6);
}

TEST(qcore_Simulator, FeedReplacesTheBox) {
  TempDir home;
  quirlo::SetProgramFolder(home.path());
  ::setenv("QUIRLO_FEED_DIR", home.path().c_str(), 1);
  quirlo::FeedServer server("QLSim", "Data");
  ASSERT_TRUE(server.Start()) << server.LastError();
  server.SetItem("QLSimServer", "12,345");

  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  RecordingHandler handler;
  qa::TMcb mcb(handler, dispatcher, ui);
  mcb.StartSimulator();
  EXPECT_TRUE(mcb.SimulatorOn());
  EXPECT_EQ(ui.CallCount(), 0u);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The simulator's timer thread appends to these vectors, so they are read under the handler's
    // mutex.
    std::lock_guard lock(handler.mutex);
    seen = !handler.rate.empty() && !handler.analog.empty() &&
           handler.analog.back().Reading[0] == 345;
  }
  // Stopped before the assertion, so the timer halts even when the frame never showed up.
  mcb.StopSimulator();
  EXPECT_FALSE(mcb.SimulatorOn());
  ASSERT_TRUE(seen);
  std::lock_guard lock(handler.mutex);
  EXPECT_EQ(+handler.rate.back().Frequency[0], 12);
}

TEST(qcore_Simulator, AnUnsafeSocketFolderIsReportedWithItsReason) {
  TempDir home;
  quirlo::SetProgramFolder(home.path());
  const auto open = home.path() / "open";
  std::filesystem::create_directory(open);
  // 0755 lets others read and search the folder. StartSimulator reports it with a box that names
  // the folder.
  std::filesystem::permissions(open, std::filesystem::perms(0755));
  ::setenv("QUIRLO_FEED_DIR", open.c_str(), 1);
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  RecordingHandler handler;
  qa::TMcb mcb(handler, dispatcher, ui);
  mcb.StartSimulator();
  mcb.StopSimulator();
  const auto calls = ui.Calls();
  ASSERT_FALSE(calls.empty());
  // rfind at position 0 tests that the text starts with this prefix.
  EXPECT_EQ(calls[0].text.rfind("Can't set link to data simulator\n", 0), 0u) << calls[0].text;
  EXPECT_NE(calls[0].text.find(open.string()), std::string::npos) << calls[0].text;
}

TEST(qcore_Simulator, FailuresAreReportedAndTheTimerRunsOnZeros) {
  TempDir home;  // no simulator program here, no server
  quirlo::SetProgramFolder(home.path());
  ::setenv("QUIRLO_FEED_DIR", home.path().c_str(), 1);
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  RecordingHandler handler;
  qa::TMcb mcb(handler, dispatcher, ui);
  // Both links fail, yet the timer keeps producing analog frames with zero readings, as the loop
  // below waits for.
  mcb.StartSimulator();
  const auto calls = ui.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "Can't open link to data simulator");
  EXPECT_EQ(calls[1].text, "Can't start advise link with data simulator");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (handler.AnalogCount() < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stopped before the assertions, so a failing assertion does not leave the timer running.
  mcb.StopSimulator();
  ASSERT_GE(handler.AnalogCount(), 2u);
  std::lock_guard lock(handler.mutex);
  EXPECT_EQ(+handler.analog.back().Reading[0], 0);
}
