// The display hub without widgets: the adaptive graph interval, the two ticks and their
// running flag, the relays to the main window, the recorder and every custom window, and
// new or loaded custom windows.
#include "quirlo/presentation/display_hub.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quirlo/store/saver.h"
#include "../../platform/tests/temp_dir.h"
#include "display_hub_fakes.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;
using Log = testing::Log;
using LogWindow = testing::LogWindow;
using FakeTimer = testing::FakeTickTimer;

// Every call as one line of a log shared with the windows, so order across them shows.
struct LogMain final : TMainDisplay {
  explicit LogMain(Log& l) : log(l) {}
  void ShowValues(const acq::TChannelValueArray& v) override {
    log.push_back("main values " + std::to_string(v[0]) + " " + std::to_string(v[23]));
  }
  void ChartTick() override { log.push_back("main chart"); }
  void SetChartInterval(int ms) override { log.push_back("main interval " + std::to_string(ms)); }
  void ShowChannelName(int i, const std::string& t) override {
    log.push_back("main name " + std::to_string(i) + " " + t);
  }
  void ShowChannelUnits(int i, const std::string& t) override {
    log.push_back("main units " + std::to_string(i) + " " + t);
  }
  void RefreshChannelButtons() override { log.push_back("main buttons"); }
  void SetRecordingState(bool on) override { log.push_back("main recording " + std::to_string(on)); }
  void AddEventTag(const std::string& t, double time) override {
    log.push_back("main tag " + t + " " + std::to_string(time));
  }
  void ShowSavedGraph(const TSavedSeries& s) override {
    log.push_back("main saved " + std::to_string(s[2].size()));
  }
  Log& log;
};

struct Fixture {
  explicit Fixture(std::filesystem::path root = {})
      : saver(root.empty() ? home.path() : root) {
    hub.GetHooks().createWindow = [this]() -> TCustomWindow* {
      windows.push_back(std::make_unique<LogWindow>(log, "w" + std::to_string(windows.size())));
      return windows.back().get();
    };
    hub.GetHooks().recorderName = [this](int i, const std::string& t) {
      log.push_back("recorder name " + std::to_string(i) + " " + t);
    };
    hub.GetHooks().recorderUnits = [this](int i, const std::string& t) {
      log.push_back("recorder units " + std::to_string(i) + " " + t);
    };
  }
  // Two windows listed, the log cleared.
  void TwoWindows() {
    hub.NewWindow();
    hub.NewWindow();
    log.clear();
  }

  quirlo::testing::TempDir home;
  TSaver saver;
  acq::TAcquisitionState state;
  Log log;
  LogMain main{log};
  FakeTimer graph;
  FakeTimer digital;
  ScriptedUiService ui;
  std::vector<std::unique_ptr<LogWindow>> windows;
  TDisplayBufferLogic hub{state, main, graph, digital, ui, saver};
};

TEST(qgui_DisplayHub, AdaptedGraphInterval) {
  struct Row {
    int current, userRate, load, expected;
  };
  const Row rows[] = {
      {100, 100, 58, 100},   // on budget
      {100, 100, 75, 110},   // d = 20: half of it
      {200, 100, 0, 191},    // d = -55: a sixth, truncated (-9)
      {200, 100, 53, 200},   // lower bound of the budget
      {200, 100, 60, 200},   // upper bound
      {200, 100, 52, 200},   // d = -3: -3/6 truncates to 0
      {200, 100, 61, 203},   // d = 6
      {200, 100, 48, 199},   // d = -7: -1, not -2
      {200, 100, 56, 200},   // d = 1
      {105, 100, 0, 100},    // never below the user's rate
      {100, 100, 0, 100},    // already at it
      {60, 100, 58, 60},     // on budget leaves even an interval under the rate alone
      {100, 100, 100, 122},  // d = 45
      {2147483640, 100, 100, 2147483647},  // no overflow at the top of int
      {200, 100, -2147483647 - 1, 100},    // a hostile load cannot wrap around
  };
  for (const Row& r : rows)
    EXPECT_EQ(AdaptedGraphInterval(r.current, r.userRate, r.load), r.expected)
        << "current " << r.current << " rate " << r.userRate << " load " << r.load;
}

TEST(qgui_DisplayHub, AdaptGraphRateMovesOnlyTheGraphTimer) {
  Fixture f;
  f.hub.SetGraphRate(100);
  f.hub.SetDigitalRate(1000);
  f.log.clear();
  f.hub.AdaptGraphRate(75);
  EXPECT_EQ(f.graph.interval, 110);
  f.hub.AdaptGraphRate(75);
  EXPECT_EQ(f.graph.interval, 120);
  f.hub.AdaptGraphRate(0);
  EXPECT_EQ(f.graph.interval, 111);
  f.hub.AdaptGraphRate(0);
  f.hub.AdaptGraphRate(0);
  EXPECT_EQ(f.graph.interval, 100);  // the floor
  EXPECT_EQ(f.hub.GraphRate(), 100);
  EXPECT_EQ(f.digital.interval, 1000);
  EXPECT_TRUE(f.log.empty());  // the chart keeps the user's rate
}

TEST(qgui_DisplayHub, TicksDoNothingWhileNotRunning) {
  Fixture f;
  f.TwoWindows();
  acq::TChannelValueArray v{};
  v[0] = 1.5;
  v[23] = -2.0;
  f.state.ChannelValue.Publish(v);

  f.hub.GraphTimerTimer();
  f.hub.DigitalTimerTimer();
  EXPECT_TRUE(f.log.empty());

  f.hub.SetRunning(true);
  f.hub.GraphTimerTimer();
  f.hub.DigitalTimerTimer();
  const Log expected = {"main chart",
                        "w0 graph",
                        "w1 graph",
                        "main values 1.500000 -2.000000",
                        "w0 values 1.500000 -2.000000",
                        "w1 values 1.500000 -2.000000"};
  EXPECT_EQ(f.log, expected);

  // A saved file on the main chart stops both ticks.
  TSavedSeries series;
  series[2].push_back({1.0, 2.0});
  f.log.clear();
  f.hub.GraphSavedFile(series);
  EXPECT_FALSE(f.hub.Running());
  f.hub.GraphTimerTimer();
  f.hub.DigitalTimerTimer();
  EXPECT_EQ(f.log, Log{"main saved 1"});
}

TEST(qgui_DisplayHub, RatesReachTimersMainAndWindows) {
  Fixture f;
  f.TwoWindows();
  f.hub.SetGraphRate(250);
  f.hub.SetDigitalRate(500);
  EXPECT_EQ(f.graph.interval, 250);
  EXPECT_EQ(f.digital.interval, 500);
  EXPECT_EQ(f.log, (Log{"main interval 250", "w0 rate 250", "w1 rate 250"}));
  EXPECT_EQ(f.hub.GraphRate(), 250);
  EXPECT_EQ(f.hub.DigitalRate(), 500);

  // A timer at 0 ms or less would spin the event loop: such rates are refused.
  f.log.clear();
  for (int bad : {0, -1}) {
    f.hub.SetGraphRate(bad);
    f.hub.SetDigitalRate(bad);
  }
  EXPECT_EQ(f.graph.interval, 250);
  EXPECT_EQ(f.digital.interval, 500);
  EXPECT_TRUE(f.log.empty());

  int applied = 0;
  f.hub.RestoreRates();  // no dialog yet: nothing
  f.hub.GetHooks().applyRates = [&] { ++applied; };
  f.hub.RestoreRates();
  EXPECT_EQ(applied, 1);
}

TEST(qgui_DisplayHub, BroadcastsReachEveryoneInOrder) {
  Fixture f;
  f.TwoWindows();
  f.state.StatusText.Set(acq::TStatusTexts::Recorder, "Recording");
  f.state.StatusText.Set(acq::TStatusTexts::Clock, "12:00:00");

  f.hub.BroadcastChannelName("Pressure", 3);
  f.hub.BroadcastChannelUnits("psi", 3);
  f.hub.BroadcastChannelName("ignored", 24);
  f.hub.BroadcastChannelUnits("ignored", -1);
  f.hub.RefreshResetButtons();
  f.hub.AddEventTag("Start", 2.5);
  f.hub.RefreshStatusBars();
  f.hub.FormCloseQuery();
  const Log expected = {
      "main name 3 Pressure",  "recorder name 3 Pressure", "w0 name 3 Pressure",
      "w1 name 3 Pressure",    "main units 3 psi",         "recorder units 3 psi",
      "w0 units 3 psi",        "w1 units 3 psi",           "w0 buttons",
      "w1 buttons",            "main buttons",             "main tag Start 2.500000",
      "w0 tag Start",          "w1 tag Start",             "w0 status Recording|12:00:00",
      "w1 status Recording|12:00:00", "w0 close query",     "w1 close query"};
  EXPECT_EQ(f.log, expected);
}

TEST(qgui_DisplayHub, WindowsClosingDuringAWalk) {
  // A window that closes while the hub walks its list must not make the hub skip the next
  // one (which would then never offer to save), and a window closed by another is not
  // reached again.
  Fixture f;
  f.TwoWindows();
  f.hub.NewWindow();
  f.log.clear();
  f.windows[0]->onCloseQuery = [&] { f.hub.RemoveWindow(f.windows[0].get()); };
  f.windows[1]->onCloseQuery = [&] { f.hub.RemoveWindow(f.windows[2].get()); };
  f.hub.FormCloseQuery();
  EXPECT_EQ(f.log, (Log{"w0 close query", "w1 close query"}));
  ASSERT_EQ(f.hub.Windows().size(), 1u);
  EXPECT_EQ(f.hub.Windows()[0], f.windows[1].get());
}

TEST(qgui_DisplayHub, RecordingStateIsHandedToNewWindows) {
  Fixture f;
  f.hub.SetGraphRate(200);
  f.hub.NewWindow();
  f.hub.BroadcastRecording(true);
  EXPECT_TRUE(f.hub.Recording());
  f.log.clear();
  f.hub.NewWindow();
  const Log expected = {"w1 maximized", "w1 design", "w1 rate 200", "w1 recording 1"};
  EXPECT_EQ(f.log, expected);
  ASSERT_EQ(f.hub.Windows().size(), 2u);

  f.log.clear();
  f.hub.BroadcastRecording(false);
  EXPECT_EQ(f.log, (Log{"main recording 0", "w0 recording 0", "w1 recording 0"}));

  // A closed window leaves the list and hears nothing more.
  f.hub.RemoveWindow(f.windows[0].get());
  f.log.clear();
  f.hub.BroadcastRecording(true);
  EXPECT_EQ(f.log, (Log{"main recording 1", "w1 recording 1"}));
}

TEST(qgui_DisplayHub, NoWindowWithoutAFactory) {
  Fixture f;
  f.hub.GetHooks().createWindow = [] { return static_cast<TCustomWindow*>(nullptr); };
  f.hub.NewWindow();
  f.hub.GetHooks().createWindow = nullptr;
  f.hub.NewWindow();
  f.hub.LoadWindow();
  EXPECT_TRUE(f.hub.Windows().empty());
  EXPECT_EQ(f.ui.CallCount(), 0u);  // no dialog for a window that cannot exist
  EXPECT_TRUE(f.log.empty());
}

TEST(qgui_DisplayHub, ChannelNamesComeFromTheBorrowedLists) {
  Fixture f;
  EXPECT_EQ(f.hub.ChannelName(0), "");
  TTextList names(acq::kChannelCount), units(acq::kChannelCount);
  names[0] = "Depth";
  units[23] = "ft";
  f.hub.SetNameLists(&names, &units);
  EXPECT_EQ(f.hub.ChannelName(0), "Depth");
  EXPECT_EQ(f.hub.ChannelUnits(23), "ft");
  for (int bad : {-1, 24}) {
    EXPECT_EQ(f.hub.ChannelName(bad), "");
    EXPECT_EQ(f.hub.ChannelUnits(bad), "");
  }
  // The owner changes its list; the hub reads through it.
  names[0] = "Weight";
  EXPECT_EQ(f.hub.ChannelName(0), "Weight");
  TTextList shortList(2);
  f.hub.SetNameLists(&shortList, nullptr);
  EXPECT_EQ(f.hub.ChannelName(5), "");
  EXPECT_EQ(f.hub.ChannelUnits(0), "");
}

TEST(qgui_DisplayHub, LoadWindow) {
  Fixture f;
  f.hub.SetGraphRate(500);
  f.hub.BroadcastRecording(true);
  f.log.clear();

  f.ui.PushPath(std::nullopt);  // cancelled
  f.hub.LoadWindow();
  EXPECT_TRUE(f.hub.Windows().empty());
  ASSERT_EQ(f.ui.CallCount(), 1u);
  const UiCall call = f.ui.Calls()[0];
  EXPECT_EQ(call.kind, UiCall::Kind::OpenFile);
  EXPECT_EQ(call.dialog.title, "Load Window");
  EXPECT_EQ(call.dialog.defaultExt, "win");
  EXPECT_EQ(call.dialog.filter, "Custom window (*.win)|*.win||");
  EXPECT_EQ(call.dialog.initialDir, (f.home.path() / "Windows").string());
  EXPECT_TRUE(std::filesystem::is_directory(f.home.path() / "Windows"));

  f.ui.PushPath((f.home.path() / "Windows" / "rig.win").string());
  f.hub.LoadWindow();
  ASSERT_EQ(f.hub.Windows().size(), 1u);
  EXPECT_EQ(f.log, (Log{"w0 load rig.win", "w0 rate 500", "w0 recording 1"}));
}

TEST(qgui_DisplayHub, LoadWindowWithoutAWindowsFolder) {
  // The settings root is a file, so no folder can be made under it.
  quirlo::testing::TempDir dir;
  const std::filesystem::path root = dir.path() / "plain-file";
  std::ofstream(root) << "x";
  Fixture f(root);
  f.hub.LoadWindow();
  EXPECT_TRUE(f.hub.Windows().empty());
  ASSERT_EQ(f.ui.CallCount(), 1u);  // the message, no file dialog
  const UiCall call = f.ui.Calls()[0];
  EXPECT_EQ(call.kind, UiCall::Kind::MessageBox);
  EXPECT_EQ(call.text, "Cannot create " + (root / "Windows").string());
}

}  // namespace
}  // namespace quirlo::presentation
