// End to end: the box emulator on a pseudo-terminal feeds the acquisition core, the recorder
// writes a file of it, and the replay plays that file back fast into the channel values while
// live frames keep arriving; the serial output, on a second pseudo-terminal, stamps each
// line with the replayed time.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/acquisition/serial_records.h"
#include "quirlo/acquisition/serial_text.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "quirlo/recording/recorder.h"
#include "quirlo/recording/replay.h"
#include "quirlo/tools/box_emulator.h"

namespace quirlo::recording {
namespace {

namespace qa = quirlo::acquisition;
using namespace std::chrono_literals;

class StepTimer final : public TReplayTimer {
 public:
  void Start(std::chrono::microseconds delay, std::function<void()> fire) override {
    delay_ = delay;
    fire_ = std::move(fire);
  }
  void Cancel() override { fire_ = nullptr; }
  bool Fire() {
    auto fire = std::exchange(fire_, nullptr);
    if (fire) fire();
    return static_cast<bool>(fire);
  }
  std::chrono::microseconds delay_{};

 private:
  std::function<void()> fire_;
};

std::string ReadAvailable(int fd) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + 500ms;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) {
      if (!out.empty() && out.back() == '\n') break;
      continue;
    }
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(ReplayEndToEnd, ABoxRecordingReplaysFastLineForLineAndStampsTheSerialOutput) {
  testing::TempDir home;
  PseudoTerminal boxPort, outPort;
  SetProgramFolder(home.path());
  std::ofstream(home.path() / "settings.ini")
      << "[PORTS]\nCOM3=" << boxPort.SlavePath() << "\nCOM6=" << outPort.SlavePath() << "\n";
  tools::BoxConfig config = tools::BoxConfig::Defaults();
  config.seed = 11;
  tools::BoxEmulator box(boxPort.MasterFd(), config);
  QueuedDispatcher dispatcher;
  ScriptedUiService ui;
  qa::QuirloCore core(dispatcher, ui, {.daqPort = 3});
  core.Startup();
  {
    std::lock_guard lock(core.State().AcquisitionLock);
    for (int ch = 0; ch < 8; ++ch) {
      core.State().Table[ch].SourceKind = static_cast<int32_t>(qa::TSourceKind::Analog);
      core.State().Table[ch].SourceIndex = ch;
    }
  }
  for (int ch = 0; ch < 8; ++ch) {
    ASSERT_EQ(core.Calibration().CalibrateGainOffset(ch, "V", 0, 0.001),
              qa::TCalibrateStatus::Ok);
  }
  // Live frames: the box speaks for 20 ms, the link reads and computes.
  auto live = [&] {
    box.Step(20);
    std::this_thread::sleep_for(2ms);
    core.Mcb().Poll();
  };

  // Record 12 lines, one a second of the recorder's clock.
  TClockTime now{2026, 12, 13, 23, 59, 55, 0};
  TRecorderOptions options;
  options.runTick = false;
  options.clock = [&] { return now; };
  const auto file = home.path() / "Data" / "box.csv";
  {
    TRecordBufferForm recorder(core.State(), core.Saver(), {}, options);
    recorder.Startup();
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(recorder.RecorderCommand(kRecordNew, file));
    for (int i = 0; i < 12; ++i) {
      for (int k = 0; k < 5; ++k) live();
      if (i == 4) recorder.AddTag("valve open");
      recorder.RecordTick();
      now.second += 1;
      if (now.second == 60) now = {2026, 12, 14, 0, 0, 0, 0};  // past midnight
    }
    recorder.RecorderCommand(kRecordStop);
    recorder.Shutdown();
  }

  // What the file says, read on its own.
  std::vector<TCsvRow> rows;
  {
    TCSVReader reader;
    ASSERT_TRUE(reader.Open(file, ',', nullptr));
    TCsvRow row;
    while (reader.Next(row)) rows.push_back(row);
    ASSERT_EQ(reader.Faults().badLines, 0u);
  }
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[4].label, "valve open");
  EXPECT_NE(rows[3].values[0], rows[8].values[0]);  // the box's waveform moved

  // The serial output sends the time and channel 1.
  qa::TSerialOutCfg out = qa::DefaultSerialOutCfg();
  out.Selection[0] = qa::kTimeItem;
  out.Selection[1] = 1;
  out.Selection[2] = -1;
  core.Serial().SetOutputCfg(out);
  qa::TPortSettings ports = qa::DefaultPortSettings();
  ports.OutPort = 6;
  core.Serial().SetPortSettings(ports);
  ASSERT_TRUE(core.Serial().OpenOutputPort());

  StepTimer timer;
  TReplay replay(core.State(), dispatcher, timer, {});
  auto reader = std::make_unique<TCSVReader>();
  ASSERT_TRUE(reader->Open(file, ',', nullptr));
  replay.Begin(std::move(reader), /*fast=*/true);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      EXPECT_EQ(timer.delay_, 10ms);
      ASSERT_TRUE(timer.Fire());
    }
    for (int k = 0; k < 3; ++k) live();  // live steps must not overwrite the replayed line
    EXPECT_EQ(core.State().ChannelValue.Snapshot(), rows[i].values);
    EXPECT_EQ(core.State().ReplayTime.load(), rows[i].x);
    if (i + 1 < rows.size()) {
      core.Serial().SendOutputLine();
      const std::string line = ReadAvailable(outPort.MasterFd());
      EXPECT_EQ(line.substr(0, line.find(',')), qa::TimeOfDayText(rows[i].x)) << line;
    }
  }
  EXPECT_FALSE(timer.Fire());
  EXPECT_TRUE(core.State().RunFlags.ReplayComplete.load());
  EXPECT_GT(rows.back().x, 1.0);  // after midnight x goes on past one day
  core.Shutdown();
}

}  // namespace
}  // namespace quirlo::recording
