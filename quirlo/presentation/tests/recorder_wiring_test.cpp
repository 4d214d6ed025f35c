// The recorder inside the windowed program: Record, Tag and Stop of the main window reach it,
// the header carries the channel names the hub hands on, the Record button follows the
// recording state, and the master timer's live line reaches a feed client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "../../platform/tests/temp_dir.h"
#include "qt_pump.h"
#include "quirlo/platform/feed.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/qt_dispatcher.h"
#include "quirlo/presentation/qt/quirlo_app.h"

namespace quirlo::presentation {
namespace {

using namespace std::chrono_literals;

TEST(QguiRecorderWiring, RecordTagStopAndTheLiveLine) {
  quirlo::testing::TempDir home;
  SetProgramFolder(home.path());
  const auto sockets = home.path() / "sockets";
  std::filesystem::create_directory(sockets);
  ::chmod(sockets.c_str(), 0700);
  const char* oldFeed = std::getenv("QUIRLO_FEED_DIR");
  const std::string savedFeed = oldFeed ? oldFeed : "";
  ::setenv("QUIRLO_FEED_DIR", sockets.c_str(), 1);
  TQtDispatcher dispatcher;
  ScriptedUiService ui;
  recording::TRecorderLaunch launch;
  launch.tcpPort = 0;
  {
    TQuirloApp app(dispatcher, ui, {0, launch});
    app.Start();
    TMainCommands& commands = app.MainWindow()->Commands();
    const auto file = home.path() / "Data" / "run.csv";
    ui.PushPath(file.string());
    commands.FileNewExecute();  // "Record" with the Record caption
    EXPECT_EQ(app.Core().State().StatusText.Get(0), "Recorder: RECORDING");
    EXPECT_TRUE(app.DisplayHub()->Logic().Recording());
    EXPECT_EQ(commands.Captions().buttonCaption, kStopCaption);

    ui.PushInput(true, "valve open");
    commands.TagBtnClick();
    FeedClient feed;
    ASSERT_TRUE(feed.SetLink(recording::kLiveService, recording::kLiveTopic));
    ASSERT_TRUE(feed.OpenLink());
    feed.SetItem(recording::kLiveItem);
    ASSERT_TRUE(feed.StartAdvise());
    ASSERT_TRUE(PumpUntil([&] { return feed.UpdateCount() >= 2; }));
    const std::string live = feed.Text();
    EXPECT_EQ(std::count(live.begin(), live.end(), ','), 24) << live;
    EXPECT_EQ(live[2], ':');
    PumpUntil([&] { return app.Recorder()->Recorder()->State().LastStamp.year > 1970; });

    commands.FileNewExecute();  // now the Stop button
    EXPECT_EQ(app.Core().State().StatusText.Get(0), "Recorder: STOPPED");
    EXPECT_FALSE(app.DisplayHub()->Logic().Recording());
    const std::string bytes = quirlo::testing::ReadFileBytes(file);
    EXPECT_EQ(bytes.rfind("Time,Channel 1,Channel 2,", 0), 0u) << bytes.substr(0, 80);
    EXPECT_NE(bytes.find("\r\nHH:MM:SS,Units,Units,"), std::string::npos);
    EXPECT_NE(bytes.find(",valve open\r\n"), std::string::npos) << bytes;
    app.Shutdown();
    for (const auto& call : ui.Calls()) {
      EXPECT_NE(call.kind, UiCall::Kind::MessageBox) << call.text;
    }
  }
  if (oldFeed) ::setenv("QUIRLO_FEED_DIR", savedFeed.c_str(), 1);
  else ::unsetenv("QUIRLO_FEED_DIR");
  // The interval record is kept at shut-down.
  EXPECT_EQ(quirlo::testing::ReadFileBytes(home.path() / "rbuffer" / "record_buffer.txt"),
            std::string("\xE8\x03\x00\x00", 4));
}

}  // namespace
}  // namespace quirlo::presentation
