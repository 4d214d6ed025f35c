#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "quirlo/acquisition/serial_io.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "../../platform/tests/temp_dir.h"

using quirlo::testing::TempDir;
namespace qa = quirlo::acquisition;
using namespace std::chrono_literals;

namespace {

// COM5 and COM6 are pseudo-terminals, COM9 does not exist.
struct SerialFixture {
  TempDir home;
  std::unique_ptr<quirlo::PseudoTerminal> com5 = std::make_unique<quirlo::PseudoTerminal>();
  quirlo::PseudoTerminal com6;
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  qa::TAcquisitionState state;
  qa::TChannelComputation computation{state};
  std::unique_ptr<qa::TSerialIo> io;

  SerialFixture() {
    quirlo::SetProgramFolder(home.path());
    std::ofstream(home.path() / "settings.ini")
        << "[PORTS]\nCOM5=" << com5->SlavePath() << "\nCOM6=" << com6.SlavePath()
        << "\nCOM9=" << (home.path() / "no-tty").string() << "\n";
    io = std::make_unique<qa::TSerialIo>(state, computation, dispatcher, ui);
  }

  bool OpenInput(int i, int port, int terminator = 2, int delimiter = 0) {
    qa::TSerialInCfg cfg = qa::DefaultSerialInCfg();
    cfg.Port = port;
    cfg.TerminatorIndex = static_cast<uint8_t>(terminator);
    cfg.DelimiterIndex = static_cast<uint8_t>(delimiter);
    io->SetInputCfg(i, cfg);
    return io->OpenInputPort(i);
  }

  // Writes to the instrument side of COM5 and polls once the bytes are waiting.
  void Feed(const std::string& text) {
    ASSERT_EQ(::write(com5->MasterFd(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    std::this_thread::sleep_for(20ms);  // the pseudo-terminal hands bytes over later
    io->PollSerialInputs();
  }

  double Serial(int input, int position) {
    std::lock_guard lock(state.AcquisitionLock);
    return state.Inputs.SerialValue[input][position];
  }

  // What arrived on COM6's far side within `wait`, or until a pause after some text.
  std::string ReadCom6(std::chrono::milliseconds wait = 200ms, bool stopWhenQuiet = true) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{com6.MasterFd(), POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) {
        if (stopWhenQuiet && !out.empty()) break;
        continue;
      }
      char buf[4096];
      const ssize_t n = ::read(com6.MasterFd(), buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

  void SetOutput(std::initializer_list<int> items, int rate = 5) {
    qa::TSerialOutCfg cfg = qa::DefaultSerialOutCfg();
    int k = 0;
    for (int item : items) cfg.Selection[k++] = item;
    cfg.RateIndex = static_cast<uint8_t>(rate);
    io->SetOutputCfg(cfg);
    qa::TPortSettings ports = qa::DefaultPortSettings();
    ports.OutPort = 6;
    io->SetPortSettings(ports);
  }
};

}  // namespace

TEST(qcore_SerialIo, OpeningInputPorts) {
  SerialFixture f;
  EXPECT_TRUE(f.OpenInput(0, 0));  // "Off": nothing to open, nothing to say
  EXPECT_FALSE(f.io->InputPortOpen(0));
  EXPECT_EQ(f.ui.CallCount(), 0u);

  EXPECT_FALSE(f.OpenInput(0, 9));
  {
    quirlo::SerialPort other;  // another program holds COM6
    other.SetDevicePath(f.com6.SlavePath());
    ASSERT_TRUE(other.Open());
    EXPECT_FALSE(f.OpenInput(3, 6));
  }
  // Inputs 2 and 5 on one port: the higher one gives way, whatever order they open in.
  ASSERT_TRUE(f.OpenInput(1, 5));
  EXPECT_FALSE(f.OpenInput(4, 5));
  EXPECT_EQ(int{f.io->InputCfg(4).Port}, 0);
  EXPECT_EQ(int{f.io->InputCfg(1).Port}, 5);
  EXPECT_TRUE(f.io->InputPortOpen(1));
  EXPECT_FALSE(f.io->InputPortOpen(4));
  // A line setting the port refuses is no success and no "in use".
  qa::TSerialInCfg seven = qa::DefaultSerialInCfg();
  seven.Port = 6;
  seven.DataBitsIndex = 2;
  f.io->SetInputCfg(2, seven);
  EXPECT_FALSE(f.io->OpenInputPort(2));
  EXPECT_FALSE(f.io->InputPortOpen(2));

  const auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].text, "The serial input COM port could not be found.");
  EXPECT_EQ(calls[0].caption, "Error - Port Not Found");
  EXPECT_EQ(calls[1].text, "The serial input COM port is already in use.");
  EXPECT_EQ(calls[1].caption, "Error - Port In Use");
  EXPECT_EQ(calls[2].text,
            "The port you have chosen for serial input 5, COM port 5, is already in use. "
            "Serial input 5 will be disabled.");
  EXPECT_EQ(calls[2].caption, "Error - Port In Use");
  EXPECT_EQ(calls[3].caption, "Error - Port Not Opened");
  EXPECT_NE(calls[3].text.find("serial input 3 COM port (COM6, " + f.com6.SlavePath() + ")"),
            std::string::npos)
      << calls[3].text;
  for (const auto& c : calls) EXPECT_EQ(c.icon, quirlo::MsgIcon::Error);
}

TEST(qcore_SerialIo, PollTakesEveryWaitingLineInOrder) {
  SerialFixture f;
  ASSERT_TRUE(f.OpenInput(0, 5));
  f.Feed("9,9,9,9\r\n1,2,3\r\n4\r\n");  // a tail from before the open, then two lines
  EXPECT_EQ(f.Serial(0, 0), 4);
  EXPECT_EQ(f.Serial(0, 1), 2);  // the short line keeps the later positions
  EXPECT_EQ(f.Serial(0, 2), 3);
  EXPECT_EQ(f.Serial(0, 3), 0);  // the dropped tail never landed
  f.Feed("ERR\r\n");             // no number: changes nothing
  EXPECT_EQ(f.Serial(0, 0), 4);
  f.Feed("5,6");  // half a line waits for its end
  EXPECT_EQ(f.Serial(0, 0), 4);
  f.Feed("\r\n");
  EXPECT_EQ(f.Serial(0, 0), 5);
  EXPECT_EQ(f.Serial(0, 1), 6);
  EXPECT_EQ(f.Serial(1, 0), 0);  // other inputs untouched

  const qa::TSerialInCounters c = f.io->InputCounters(0);
  EXPECT_EQ(c.linesTaken, 3u);
  EXPECT_EQ(c.badLines, 1u);
  EXPECT_EQ(c.bytesDiscarded, 9u);
}

// A flooding instrument cannot hold the tick: one poll reads what was waiting when it
// began (a pseudo-terminal passes at most 4 KB at a time), the rest waits for the next.
TEST(qcore_SerialIo, APollReadsOnlyWhatWasWaitingWhenItBegan) {
  SerialFixture f;
  ASSERT_TRUE(f.OpenInput(0, 5));
  std::string flood = "\r\n";
  for (int k = 0; k < 3000; ++k) flood += std::to_string(k % 10) + "\r\n";
  f.Feed(flood);
  const uint64_t first = f.io->InputCounters(0).linesTaken;
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 3000u);
  for (int k = 0; k < 10 && f.io->InputCounters(0).linesTaken < 3000; ++k) f.Feed("");
  EXPECT_EQ(f.io->InputCounters(0).linesTaken, 3000u);
  EXPECT_EQ(f.Serial(0, 0), 9);
}

TEST(qcore_SerialIo, OverflowDropsTheTextAndResynchronises) {
  SerialFixture f;
  ASSERT_TRUE(f.OpenInput(0, 5, /*CR*/ 1));
  f.Feed("\r");
  const std::string noEnd(3000, '1');  // LF lines read by an input that waits for CR
  for (int k = 0; k < 3; ++k) f.Feed(noEnd + "\n");
  EXPECT_EQ(f.Serial(0, 0), 0);
  f.Feed("7,8\r");
  EXPECT_EQ(f.Serial(0, 0), 0);  // the rest of the overflowed text, up to the line end
  f.Feed("7,8\r");
  EXPECT_EQ(f.Serial(0, 0), 7);
  const qa::TSerialInCounters c = f.io->InputCounters(0);
  EXPECT_EQ(c.linesTaken, 1u);
  EXPECT_EQ(c.bytesDiscarded, 1u + 3 * 3001 + 4);
}

TEST(qcore_SerialIo, ALostInputIsClosedAndReportedOnce) {
  SerialFixture f;
  ASSERT_TRUE(f.OpenInput(0, 5));
  f.Feed("\r\n1\r\n");
  f.com5.reset();  // the instrument side goes away
  f.io->PollSerialInputs();
  f.io->PollSerialInputs();
  EXPECT_FALSE(f.io->InputPortOpen(0));
  EXPECT_EQ(f.ui.CallCount(), 0u);  // never from the timer thread
  EXPECT_EQ(f.dispatcher.RunPending(), 1u);
  const auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "Error - Port Lost");
  EXPECT_EQ(calls[0].text.rfind("Serial input 1 lost its port (COM5, ", 0), 0u) << calls[0].text;
  EXPECT_EQ(f.Serial(0, 0), 1);
}

TEST(qcore_SerialIo, OffClosesAnOpenInputAtOnce) {
  SerialFixture f;
  ASSERT_TRUE(f.OpenInput(0, 5));
  f.Feed("\r\n1\r\n");
  EXPECT_TRUE(f.OpenInput(0, 0));
  EXPECT_FALSE(f.io->InputPortOpen(0));
  f.Feed("2\r\n");
  EXPECT_EQ(f.Serial(0, 0), 1);
  // The port is free for another program again.
  EXPECT_FALSE(quirlo::SerialPort::InUsePath(f.com5->SlavePath()));
}

TEST(qcore_SerialIo, OutputLinesAndSilenceAfterAReplay) {
  SerialFixture f;
  f.SetOutput({3, 1});
  {
    std::lock_guard lock(f.state.AcquisitionLock);
    f.state.ChannelValue.Set(0, 1234.6);
    f.state.ChannelValue.Set(2, 0.5);
  }
  f.io->SendOutputLine();  // port not open yet: nothing, no error
  ASSERT_TRUE(f.io->OpenOutputPort());
  f.io->SendOutputLine();
  EXPECT_EQ(f.ReadCom6(), "0.5000,1235,\r\n");

  f.SetOutput({0, 3});
  f.state.RunFlags.ReplayActive = true;
  f.state.ReplayTime = 46000.25;  // 06:00:00 of some day
  f.io->SendOutputLine();
  std::string line = f.ReadCom6();
  EXPECT_EQ(line.substr(line.find(',')), ",0.5000,\r\n");
  EXPECT_NE(line.find("6"), std::string::npos) << line;
  f.state.RunFlags.ReplayComplete = true;
  f.io->SendOutputLine();
  EXPECT_EQ(f.ReadCom6(), "");
  f.state.RunFlags.ReplayActive = false;
  f.state.RunFlags.ReplayComplete = false;
  f.io->SendOutputLine();
  EXPECT_NE(f.ReadCom6(), "");
  EXPECT_EQ(f.ui.CallCount(), 0u);
}

TEST(qcore_SerialIo, OutputPortFailures) {
  SerialFixture f;
  qa::TPortSettings ports = qa::DefaultPortSettings();
  ports.OutPort = 0;
  f.io->SetPortSettings(ports);
  EXPECT_TRUE(f.io->OpenOutputPort());
  ports.OutPort = 9;
  f.io->SetPortSettings(ports);
  EXPECT_FALSE(f.io->OpenOutputPort());
  ports.OutPort = 6;
  {
    quirlo::SerialPort other;
    other.SetDevicePath(f.com6.SlavePath());
    ASSERT_TRUE(other.Open());
    f.io->SetPortSettings(ports);
    EXPECT_FALSE(f.io->OpenOutputPort());
  }
  ports.DataBitsIndex = 0;  // 5 data bits: a pseudo-terminal refuses
  f.io->SetPortSettings(ports);
  EXPECT_FALSE(f.io->OpenOutputPort());
  const auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, "The serial output COM port could not be found.");
  EXPECT_EQ(calls[1].text, "The serial output COM port is in use by another application.");
  EXPECT_EQ(calls[2].caption, "Error - Port Not Opened");
}

// A port that cannot take a line goes on with whole lines only: a line taken in part is
// finished before any other, and new lines are dropped whole meanwhile.
TEST(qcore_SerialIo, ASlowPortNeverGetsATornLine) {
  SerialFixture f;
  f.SetOutput({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  {
    std::lock_guard lock(f.state.AcquisitionLock);
    for (int i = 0; i < 24; ++i) f.state.ChannelValue.Set(i, 123456.7 + i);
  }
  ASSERT_TRUE(f.io->OpenOutputPort());
  // Nobody reads COM6: the line fills up until lines are dropped.
  for (int k = 0; k < 5000 && f.io->OutputCounters().linesDropped < 3; ++k) f.io->SendOutputLine();
  ASSERT_GE(f.io->OutputCounters().linesDropped, 3u);
  std::string got = f.ReadCom6(300ms);
  for (int k = 0; k < 3; ++k) {
    f.io->SendOutputLine();
    got += f.ReadCom6(50ms);
  }
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += std::to_string(123457 + i) + ",";
  expected += "\r\n";
  ASSERT_EQ(got.size() % expected.size(), 0u);
  for (std::size_t at = 0; at < got.size(); at += expected.size()) {
    ASSERT_EQ(got.compare(at, expected.size(), expected), 0) << "at " << at;
  }
  EXPECT_EQ(got.size() / expected.size(), f.io->OutputCounters().linesSent);
}

TEST(qcore_SerialIo, TheOutputTimerSendsAtTheChosenRate) {
  SerialFixture f;
  f.SetOutput({1}, /*50 ms*/ 0);
  ASSERT_TRUE(f.io->OpenOutputPort());
  EXPECT_EQ(f.io->CurrentOutputInterval(), 50ms);
  f.io->StartOutput();
  const std::string got = f.ReadCom6(520ms, false);
  f.io->StopOutput();
  const auto lines = std::count(got.begin(), got.end(), '\n');
  EXPECT_GE(lines, 7);
  EXPECT_LE(lines, 11);
  EXPECT_EQ(got.size(), static_cast<std::size_t>(lines) * 4);  // "0,\r\n" each, whole

  f.io->SetOutputInterval(10ms);
  EXPECT_EQ(f.io->CurrentOutputInterval(), 10ms);
  f.io->RestoreOutputInterval();
  EXPECT_EQ(f.io->CurrentOutputInterval(), 50ms);
}
