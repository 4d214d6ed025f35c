// The serial inputs and output inside the running core: an instrument on a
// pseudo-terminal feeds serial input 1, a channel reading one of its positions shows the
// value, and the serial output's lines arrive whole at the chosen rate on another
// pseudo-terminal. The records come from the settings files and go back at shut-down.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "quirlo/tools/instrument.h"
#include "../../platform/tests/temp_dir.h"

using quirlo::testing::TempDir;
namespace qa = quirlo::acquisition;
namespace qt = quirlo::tools;
using namespace std::chrono_literals;

namespace {

// Each test builds its own fixture. The fixture points COM3, COM5 and COM6 at pseudo-terminals in
// settings.ini, then saves through `saver` the records the core reads when it starts up.
struct E2eFixture {
  TempDir home;
  quirlo::PseudoTerminal instrumentPty;  // COM5
  quirlo::PseudoTerminal outputPty;      // COM6
  quirlo::PseudoTerminal boxPty;         // COM3
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  quirlo::TSaver saver{home.path()};

  E2eFixture() {
    // The program folder is set to the temporary home before settings.ini is written there, so the
    // port table and the saved records come from the same folder.
    quirlo::SetProgramFolder(home.path());
    std::ofstream(home.path() / "settings.ini")
        << "[PORTS]\nCOM3=" << boxPty.SlavePath() << "\nCOM5=" << instrumentPty.SlavePath()
        << "\nCOM6=" << outputPty.SlavePath() << "\n";
    qa::TPortSettings ports = qa::DefaultPortSettings();
    ports.DaqPort = 0;  // no box
    ports.OutPort = 6;
    qa::TSerialOutCfg out = qa::DefaultSerialOutCfg();
    // Item k of the selection is channel k-1, so items 1 and 2 put channels 0 and 1 on each output
    // line.
    out.Selection[0] = 1;
    out.Selection[1] = 2;
    out.RateIndex = 0;  // 50 ms
    qa::TSerialInSet inputs = qa::DefaultSerialInSet();
    inputs[0].Port = 5;
    inputs[1].Port = 5;  // clashes with input 1: disabled at start-up
    qa::TChannelTable table = qa::DefaultChannelTable();
    // Channel 0 reads position 2 (index 1) and channel 1 reads position 1 of serial input 1. With
    // the instrument's fields {3.25, 42.5}, channel 0 should show 42.5 and channel 1 should show
    // 3.25.
    table[0].SourceKind = static_cast<int32_t>(qa::TSourceKind::Serial1);
    table[0].SourceIndex = 1;  // "Serial Position 2"
    table[1].SourceKind = static_cast<int32_t>(qa::TSourceKind::Serial1);
    table[1].SourceIndex = 0;
    // The records must be on disk before QuirloCore is built, because Startup loads them.
    EXPECT_TRUE(qa::SavePortSettings(saver, ports));
    EXPECT_TRUE(qa::SaveSerialOutCfg(saver, out));
    EXPECT_TRUE(qa::SaveSerialInSet(saver, inputs));
    EXPECT_TRUE(qa::SaveChannelTable(saver, table));
  }
};

// Checks `pred` first, so a condition that already holds returns true without stepping the
// instrument. Otherwise it sleeps 20 ms and steps the instrument by 20 until `pred` holds, and
// returns false once `limit` has passed.
template <class Pred>
bool RunUntil(qt::Instrument& instrument, Pred pred, std::chrono::milliseconds limit = 3s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
    instrument.Step(20);
  }
  return true;
}

}  // namespace

TEST(qcore_SerialE2e, AnInstrumentReachesAChannelAndTheOutputSendsIt) {
  E2eFixture f;
  qt::InstrumentConfig config;
  config.fields = {qt::Waveform::Constant(3.25), qt::Waveform::Constant(42.5)};
  // Fifty lines a second gives the input several whole lines within each RunUntil wait.
  config.linesPerSecond = 50;
  qt::Instrument instrument(f.instrumentPty.MasterFd(), config);
  {
    qa::QuirloCore core(f.dispatcher, f.ui);
    core.Startup();
    EXPECT_FALSE(core.Mcb().PortOpen());  // DaqPort "Off"
    EXPECT_TRUE(core.Serial().OutputPortOpen());
    EXPECT_TRUE(core.Serial().InputPortOpen(0));
    EXPECT_FALSE(core.Serial().InputPortOpen(1));
    // Input 2's port clash is the only message at start-up; the box port set to Off raises none.
    ASSERT_EQ(f.ui.CallCount(), 1u);
    EXPECT_EQ(f.ui.Calls()[0].text,
              "The port you have chosen for serial input 2, COM port 5, is already in use. "
              "Serial input 2 will be disabled.");
    core.StartMasterTimer();

    // Exact equality is used: the constants travel through the instrument's text and the parser,
    // and the test expects them back unchanged.
    EXPECT_TRUE(RunUntil(instrument, [&] {
      return core.ChannelValueOf(0) == 42.5 && core.ChannelValueOf(1) == 3.25;
    }));
    EXPECT_GT(core.Serial().InputCounters(0).linesTaken, 0u);

    // The output's lines, read back whole.
    std::string got;
    // The instrument keeps being stepped while the far side of COM6 is drained, so the output goes
    // on sending fresh values for the whole 400 ms.
    const auto until = std::chrono::steady_clock::now() + 400ms;
    while (std::chrono::steady_clock::now() < until) {
      instrument.Step(20);
      pollfd p{f.outputPty.MasterFd(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(f.outputPty.MasterFd(), buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    // 42.5 is written with two decimals and 3.25 with three. Each is followed by the default comma
    // delimiter, and the line ends with CR LF.
    const std::string line = "42.50,3.250,\r\n";
    const auto tail = got.rfind(line);
    // The last copy of the line must end the capture exactly, so the reader never saw a torn line
    // at the end.
    ASSERT_NE(tail, std::string::npos) << got;
    EXPECT_EQ(tail + line.size(), got.size()) << got;
    EXPECT_GE(std::count(got.begin(), got.end(), '\n'), 4);  // 50 ms rate over 400 ms
    // Shutdown writes the records back to the saver; the checks below read them once the core is
    // gone.
    core.Shutdown();
  }
  qa::TSerialInSet saved{};
  qa::LoadSerialInSet(f.saver, saved);
  EXPECT_EQ(int{saved[0].Port}, 5);
  EXPECT_EQ(int{saved[1].Port}, 0);  // the disabled input stays disabled
}

TEST(qcore_SerialE2e, ThePortOptionOverridesTheSavedBoxPortForOneRun) {
  E2eFixture f;
  {
    // `daqPort = 3` opens the box on COM3, the pseudo-terminal, although the saved DaqPort is 0
    // (Off).
    qa::QuirloCore core(f.dispatcher, f.ui, {.daqPort = 3});
    core.Startup();
    EXPECT_TRUE(core.Mcb().PortOpen());
    EXPECT_EQ(core.Mcb().PortNumber(), 3);
  }
  qa::TPortSettings saved{};
  qa::LoadPortSettings(f.saver, saved);
  // The override lasts one run only: the record saved at shut-down still says Off.
  EXPECT_EQ(int{saved.DaqPort}, 0);
  EXPECT_EQ(int{saved.OutPort}, 6);
}
