// Complete settings files inside the windowed program: "Save Settings As" and "Restore Saved
// Settings" reach every owner (the main chart and the display rates included), the Record
// command keeps the recording's settings beside it even when that save fails, and
// "temp.rcf" brings the user's settings back at shut-down and after a crash.
#include <gtest/gtest.h>

#include <QAction>
#include <cstring>
#include <fstream>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/display_form.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/qt_dispatcher.h"
#include "quirlo/presentation/qt/quirlo_app.h"
#include "quirlo/recording/settings_file.h"
#include "quirlo/store/saver_io.h"

namespace quirlo::presentation {
namespace {

namespace fs = std::filesystem;
using quirlo::testing::ReadFileBytes;

constexpr std::size_t kChartAt = offsetof(recording::TSettingsFile, Chart);
constexpr std::size_t kRatesAt = offsetof(recording::TSettingsFile, GraphIntervalMs);

std::string ChartTitle(TQuirloApp& app) { return app.MainWindow()->ChartSettings().Title; }

void SetChartTitle(TQuirloApp& app, const char* title) {
  std::strcpy(app.MainWindow()->ChartSettings().Title, title);
  app.MainWindow()->ApplyChartSettings();
}

TDisplayRates& Rates(TQuirloApp& app) { return app.DisplayHub()->TimersDialog().Logic().Record(); }

std::string RatesBytes(int graph, int readout) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &graph, 4);
  std::memcpy(bytes.data() + 4, &readout, 4);
  return bytes;
}

struct AppRig {
  quirlo::testing::TempDir home;
  TQtDispatcher dispatcher;
  ScriptedUiService ui;
  std::unique_ptr<TQuirloApp> app;
  AppRig() { SetProgramFolder(home.path()); }
  void Start() {
    recording::TRecorderLaunch launch;
    launch.tcpPort = 0;
    app = std::make_unique<TQuirloApp>(dispatcher, ui, TQuirloApp::Options{0, launch});
    app->Start();
  }
  fs::path Saved(const std::string& name) const { return home.path() / "Saved Settings" / name; }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& c : ui.Calls())
      if (c.kind == UiCall::Kind::MessageBox) texts.push_back(c.text);
    return texts;
  }
};

TEST(QguiSettingsWiring, SaveAndRestoreReachTheChartAndTheDisplayRates) {
  AppRig rig;
  rig.Start();
  TQuirloApp& app = *rig.app;
  EXPECT_TRUE(fs::is_directory(rig.Saved("")));
  SetChartTitle(app, "Pump job");
  rig.ui.PushPath((rig.home.path() / "elsewhere" / "mine.cfg").string());
  app.MainWindow()->Action("FileSaveSettings")->trigger();
  const std::string mine = ReadFileBytes(rig.Saved("mine.cfg"));
  ASSERT_EQ(mine.size(), sizeof(recording::TSettingsFile));
  EXPECT_EQ(std::string(mine.data() + kChartAt + offsetof(GRAPH_CFG, Title)), "Pump job");
  EXPECT_EQ(mine.substr(kRatesAt, 8), RatesBytes(100, 1000));

  SetChartTitle(app, "Other");
  Rates(app) = {500, 2000};
  rig.ui.PushPath("/anywhere/mine.cfg");
  app.MainWindow()->Action("FileRestore")->trigger();
  EXPECT_EQ(ChartTitle(app), "Pump job");
  EXPECT_EQ(Rates(app).GraphInterval, 100);
  EXPECT_EQ(Rates(app).DigitalInterval, 1000);
  EXPECT_TRUE(rig.Messages().empty());

  // The Record command keeps run.rcf beside the recording; a failed save is told and the
  // recording still starts.
  TMainCommands& commands = app.MainWindow()->Commands();
  rig.ui.PushPath((rig.home.path() / "Data" / "run.csv").string());
  commands.FileNewExecute();
  EXPECT_EQ(ReadFileBytes(rig.Saved("run.rcf")), ReadFileBytes(rig.Saved("mine.cfg")));
  commands.FileNewExecute();  // Stop
  {
    SaverWriteFault fault(SaverWriteStep::Write);
    rig.ui.PushPath((rig.home.path() / "Data" / "run2.csv").string());
    commands.FileNewExecute();
  }
  EXPECT_FALSE(fs::exists(rig.Saved("run2.rcf")));
  EXPECT_EQ(app.Core().State().StatusText.Get(0), "Recorder: RECORDING");
  EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"The settings could not be saved to " +
                                                      rig.Saved("run2.rcf").string() + "."}));
  app.Shutdown();
}

TEST(QguiSettingsWiring, TheUsersSettingsComeBackAfterACrashAndAtExitDuringAReplay) {
  AppRig rig;
  // A crash during a replay left the user's settings (readouts every 2 s) in "temp.rcf".
  {
    rig.Start();
    ASSERT_TRUE(rig.app->Settings()->SaveAll("base.cfg"));
    rig.app->Shutdown();
    rig.app.reset();
    std::string user = ReadFileBytes(rig.Saved("base.cfg"));
    user.replace(kRatesAt, 8, RatesBytes(250, 2000));
    std::ofstream(rig.Saved("temp.rcf"), std::ios::binary) << user;
  }
  rig.Start();
  TQuirloApp& app = *rig.app;
  EXPECT_FALSE(fs::exists(rig.Saved("temp.rcf")));
  EXPECT_EQ(Rates(app).GraphInterval, 250);
  EXPECT_EQ(Rates(app).DigitalInterval, 2000);

  // A replay puts the user's settings aside and shows the recording's; the program ends
  // before Resume.
  ASSERT_TRUE(app.ReplaySettings()->SaveBeforeReplay());
  Rates(app) = {500, 5000};
  app.Shutdown();
  EXPECT_FALSE(fs::exists(rig.Saved("temp.rcf")));
  EXPECT_EQ(ReadFileBytes(rig.home.path() / "dbuffer" / "display_buffer.txt"),
            RatesBytes(250, 2000));
  EXPECT_TRUE(rig.Messages().empty());
}

}  // namespace
}  // namespace quirlo::presentation
