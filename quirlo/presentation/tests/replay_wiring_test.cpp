// Graph and replay inside the windowed program: the File commands, the replay bar's buttons,
// the steps on the replay's timer thread reaching the screen through the dispatcher, and
// Resume bringing back live data and the channel table's names.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <chrono>
#include <fstream>
#include <thread>

#include "../../platform/tests/temp_dir.h"
#include "qt_pump.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/qt_dispatcher.h"
#include "quirlo/presentation/qt/quirlo_app.h"

namespace quirlo::presentation {
namespace {

using namespace std::chrono_literals;

// Ten lines one second apart; line i carries i + k on channel k.
std::filesystem::path WriteFile(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / "Data");
  const auto path = home / "Data" / "run.csv";
  std::ofstream out(path, std::ios::binary);
  out << "Time";
  for (int k = 1; k <= 24; ++k) out << ",File " << k;
  out << ",Events\r\nHH:MM:SS";
  for (int k = 1; k <= 24; ++k) out << ",fu";
  out << "\r\n";
  for (int i = 0; i < 10; ++i) {
    out << "10:00:0" << i;
    for (int k = 0; k < 24; ++k) out << "," << i + k << ".000";
    out << (i == 2 ? ",pump on\r\n" : "\r\n");
  }
  return path;
}

TEST(QguiReplayWiring, ReplayBarFastForwardEndAndResume) {
  quirlo::testing::TempDir home;
  SetProgramFolder(home.path());
  const auto file = WriteFile(home.path());
  TQtDispatcher dispatcher;
  ScriptedUiService ui;
  recording::TRecorderLaunch launch;
  launch.tcpPort = 0;
  TQuirloApp app(dispatcher, ui, {0, launch});
  app.Start();
  TMainForm& main = *app.MainWindow();
  TDisplayBufferLogic& hub = app.DisplayHub()->Logic();
  const auto& flags = app.Core().State().RunFlags;
  const std::string tableName = hub.ChannelName(0);
  const int graphRate = hub.GraphRate();

  ui.PushPath(file.string());
  main.Action("FileReplay")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return main.ReplayBar()->isVisible(); }));
  EXPECT_TRUE(flags.ReplayActive.load());
  EXPECT_EQ(hub.ChannelName(0), "File 1");
  EXPECT_EQ(app.Core().State().ChannelValue.Get(0), 0.0);
  EXPECT_TRUE(main.ReplayBar()->findChild<QAction*>("Play")->isChecked());
  const auto temp = home.path() / "Saved Settings" / "temp.rcf";
  EXPECT_TRUE(std::filesystem::exists(temp));  // the user's settings, put aside

  main.ReplayBar()->findChild<QAction*>("FastFwd")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return flags.ReplayComplete.load(); }));
  EXPECT_EQ(app.Core().State().ChannelValue.Get(23), 9.0 + 23);
  ASSERT_TRUE(PumpUntil([&] { return main.ReplayBar()->findChild<QAction*>("Stop")->isChecked(); }));
  EXPECT_EQ(hub.GraphRate(), graphRate);  // back from 10 ms at the end
  EXPECT_FALSE(hub.Running());
  int endMessages = 0;
  for (const auto& call : ui.Calls()) {
    if (call.kind == UiCall::Kind::MessageBox) {
      EXPECT_EQ(call.caption, "End of File") << call.text;
      endMessages += call.text == "The end of the file has been reached.";
    }
  }
  EXPECT_EQ(endMessages, 1);

  main.Action("FileResume")->trigger();
  PumpUntil([] { return false; }, 100ms);
  EXPECT_FALSE(flags.ReplayActive.load());
  EXPECT_FALSE(main.ReplayBar()->isVisible());
  EXPECT_TRUE(hub.Running());
  EXPECT_EQ(hub.ChannelName(0), tableName);
  EXPECT_FALSE(std::filesystem::exists(temp));  // back, and gone

  // Graphing shows the file in the chart and halts the display; live values go on.
  ui.PushPath(file.string());
  main.Action("FileGraph")->trigger();
  EXPECT_TRUE(flags.ReplayComplete.load());
  EXPECT_FALSE(flags.ReplayActive.load());
  EXPECT_FALSE(hub.Running());
  EXPECT_TRUE(main.Action("FileResume")->isEnabled());
  app.Shutdown();
}

}  // namespace
}  // namespace quirlo::presentation
