/*
 * Tests QuirloCore against a pseudo-terminal acquisition port: the start-up splash order, settings
 * files created in a temporary program folder, frames fed through the master timer into channel
 * values, replay and resume, status texts, and what Shutdown saves. CoreFixture writes
 * settings.ini, with a [MAIN] delimiter line and COM3 mapped to the pty, before any core exists.
 * WaitFor polls a predicate every 5 ms up to a limit because the work happens on timer threads.
 * The last test checks that channel value snapshots never mix two published steps.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "../../platform/tests/temp_dir.h"

using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

namespace qa = quirlo::acquisition;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The predicate runs at least once. WaitFor returns false only after the deadline has passed and
// the predicate is still false.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 3s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct CoreFixture {
  TempDir home;
  quirlo::PseudoTerminal pty;
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;

  // The stored letter T reads back from Delimiter() as a tab, as StartupAndShutdownInOrder checks.
  explicit CoreFixture(const std::string& delimiterLine = "Delimiter=T") {
    quirlo::SetProgramFolder(home.path());
    std::ofstream(home.path() / "settings.ini")
        << "[MAIN]\n" << delimiterLine << "\n[PORTS]\nCOM3=" << pty.SlavePath() << "\n";
  }

  void SendAnalog(uint16_t reading0) {
    qa::TAnalogFrame f{};
    f.Reading[0] = reading0;
    const auto p = qa::EncodeAnalogPacket(f);
    ASSERT_EQ(::write(pty.MasterFd(), p.data(), p.size()), static_cast<ssize_t>(p.size()));
  }
};

}  // namespace

TEST(qcore_Core, StartupAndShutdownInOrder) {
  CoreFixture f;
  std::vector<std::string> splash;
  {
    qa::QuirloCore core(f.dispatcher, f.ui, {.daqPort = 3});
    core.Startup([&](const std::string& text) { splash.push_back(text); });
    // Each settings group is restored and then backed up, and the groups follow this exact order.
    EXPECT_EQ(splash, (std::vector<std::string>{"Restoring serial output settings...",
                                                 "Backing up serial output settings...",
                                                 "Restoring channel settings...",
                                                 "Backing up channel settings...",
                                                 "Restoring math settings...",
                                                 "Backing up math settings...",
                                                 "Restoring digital input settings...",
                                                 "Backing up digital input settings...",
                                                 "Restoring frequency input settings...",
                                                 "Backing up frequency input settings...",
                                                 "Restoring analog input settings...",
                                                 "Backing up analog input settings...",
                                                 "Restoring serial input settings...",
                                                 "Backing up serial input settings..."}));
    EXPECT_EQ(core.Delimiter(), "\t");
    EXPECT_TRUE(fs::is_directory(core.DataFolder()));
    EXPECT_EQ(core.DataFolder(), f.home.path() / "Data");
    // The channel table file holds the table's raw bytes, so its size must equal
    // sizeof(TChannelTable).
    EXPECT_EQ(ReadFileBytes(f.home.path() / "channels" / "chan.txt").size(), 2232u);
    EXPECT_TRUE(core.Mcb().PortOpen());
    EXPECT_EQ(f.ui.CallCount(), 0u);

    // No box yet: the idle computation advances the time by 0.05 s per 50 ms tick.
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard lock(core.State().AcquisitionLock);
      return core.State().State.ElapsedTime >= 0.1;
    }));

    // Demo mode and the new delimiter are set before Shutdown, which saves them.
    core.SetDemo(true);
    core.SetDelimiter(";");
    core.Shutdown();
    EXPECT_FALSE(core.Mcb().PortOpen());
  }
  // Read after the core is destroyed, from the settings Shutdown wrote.
  EXPECT_EQ(quirlo::TiniSettings().ReadString("MAIN", "Delimiter", "?"), ";");
  // The demonstration names were put back before the table was saved.
  qa::TChannelTable saved{};
  const std::string bytes = ReadFileBytes(f.home.path() / "channels" / "chan.txt");
  ASSERT_EQ(bytes.size(), sizeof saved);
  // The file is the table's memory image, so it is copied straight into the struct.
  std::memcpy(&saved, bytes.data(), sizeof saved);
  EXPECT_EQ(qa::FieldText(saved[0].Name), "Channel 1");
  EXPECT_EQ(qa::FieldText(saved[1].Units), "Units");
}

TEST(qcore_Core, DataFolderThatCannotBeCreatedStopsStartup) {
  CoreFixture f;
  // A plain file named Data keeps the folder from being created.
  std::ofstream(f.home.path() / "Data") << "a file where the folder should be";
  qa::QuirloCore core(f.dispatcher, f.ui, {.daqPort = 0});
  try {
    core.Startup();
    FAIL() << "start-up went on without a Data folder";
  } catch (const quirlo::SettingsFolderError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create " + (f.home.path() / "Data").string());
  }
  // Shutdown after a failed Startup must not write the channel files.
  core.Shutdown();
  EXPECT_FALSE(fs::exists(f.home.path() / "channels"));  // nothing saved over the user's
}

TEST(qcore_Core, FramesThroughTheMasterTimerEndTheIdlePeriod) {
  CoreFixture f;
  qa::QuirloCore core(f.dispatcher, f.ui, {.daqPort = 3});
  std::atomic<int> liveLines{0};
  // The hook is set before Startup so that the timer sees it.
  core.TimerHooks().publishLiveLine = [&] { ++liveLines; };
  core.Startup();
  // Analog input 1 reads its 12-bit count (a reading is 16 times the count).
  ASSERT_EQ(core.Calibration().CalibrateGainOffset(0, "", 0, 1), qa::TCalibrateStatus::Ok);
  core.StartMasterTimer();
  // 1234*16 is read back as 1234 with gain 1 and offset 0.
  f.SendAnalog(1234 * 16);
  ASSERT_TRUE(WaitFor([&] { return core.State().ChannelValue.Get(0) == 1234.0; }));
  EXPECT_TRUE(core.Computation().IdlePeriodOver());

  // A replay keeps live frames off the channel values.
  core.State().RunFlags.ReplayActive = true;
  f.SendAnalog(99 * 16);
  // A fixed sleep, because there is no change to wait for.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(core.State().ChannelValue.Get(0), 1234.0);
  // Clears the replay state, so the next frame reaches the channel values again.
  core.ResumeAcquisition();
  f.SendAnalog(77 * 16);
  ASSERT_TRUE(WaitFor([&] { return core.State().ChannelValue.Get(0) == 77.0; }));

  // Returns the CPU percentage and fills status texts 0 to 3.
  const int percent = core.ClockTick("11.12.2026 10:00:00");
  EXPECT_GE(percent, 0);
  EXPECT_EQ(core.State().StatusText.Get(2), "CPU " + std::to_string(percent) + "%");
  EXPECT_EQ(core.State().StatusText.Get(3), "11.12.2026 10:00:00");
  EXPECT_EQ(core.State().StatusText.Get(0), "Recorder: STOPPED");
  EXPECT_EQ(core.State().StatusText.Get(1), "untitled.csv");
  core.Shutdown();
  EXPECT_FALSE(core.MasterTimer()->IsRunning());
}

TEST(qcore_Core, ChannelValuesNeverTearUnderConcurrentSteps) {
  qa::TAcquisitionState state;
  std::atomic<bool> stop{false};
  // Each published array holds one value in every slot, written under AcquisitionLock.
  std::thread writer([&] {
    qa::TChannelValueArray values{};
    for (double v = 0; !stop.load(); v += 1) {
      values.fill(v);
      std::lock_guard lock(state.AcquisitionLock);
      state.ChannelValue.Publish(values);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    // Snapshots are taken without the lock, so unequal entries would mean a half-written step.
    const auto snap = state.ChannelValue.Snapshot();
    for (double v : snap) ASSERT_EQ(v, snap[0]) << "a snapshot mixed two steps";
  }
  stop = true;
  writer.join();
}
