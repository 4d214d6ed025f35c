/*
 * Unit tests for TMainCommands, run against a fake main view that records what it is told and a
 * scripted UI service that answers dialogs in the order answers were queued. The fixture's hooks
 * append one line to `calls` for each recorder, settings and tag action, and they write panel text
 * into a four-entry status array. Each test can then compare a command's side effects as plain
 * string lists. Each test gets a temporary home with a Data folder, named after the test and
 * removed on tear-down. Recording state, queued answers and hook results are set before a command
 * runs.
 */
#include "quirlo/presentation/main_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <vector>

namespace quirlo::presentation {
namespace {

namespace fs = std::filesystem;

// Stands in for the main window. Calls that change what is shown push a short phrase onto `log`,
// so a test can check their order; the captions and the resume flag are kept for direct checks.
struct FakeView : TMainView {
  std::vector<std::string> log;
  // Starts from the not-recording captions, which is the state the commands begin in.
  RecordingCaptions captions = RecordingCaptionsFor(false);
  bool resumeEnabled = false;
  double lastX = 0;
  void ApplyRecordingCaptions(const RecordingCaptions& c) override { captions = c; }
  void SetResumeEnabled(bool e) override {
    resumeEnabled = e;
    log.push_back(e ? "resume on" : "resume off");
  }
  void ShowReplayBar(bool v) override { log.push_back(v ? "bar shown" : "bar hidden"); }
  void ClearChart() override { log.push_back("chart cleared"); }
  // Returns whatever the test set; the tag test sets 42 and expects the chart tag at that x.
  double LastChartX() override { return lastX; }
  void ShowAbout() override { log.push_back("about"); }
  void CloseWindow() override { log.push_back("close"); }
};

class QguiMainCommands : public testing::Test {
 protected:
  // The home is unique to the running test because the test's name is appended. Leftovers from an
  // earlier run are cleared before Data is created, and Data is the folder the record and append
  // dialogs must open in.
  static fs::path MakeHome() {
    const fs::path home = fs::path(testing::TempDir()) /
                          ("qgui_cmd_" + std::string(testing::UnitTest::GetInstance()
                                                         ->current_test_info()
                                                         ->name()));
    fs::remove_all(home);
    fs::create_directories(home / "Data");
    return home;
  }
  void SetUp() override {
    TMainHooks& h = commands.Hooks();
    // at() throws for a panel outside 0..3 instead of writing past the array.
    h.setStatus = [this](int panel, const std::string& t) { status.at(panel) = t; };
    // The comma expression logs the call first and then returns recorderWorks, so a test can make
    // opening fail and still see that it was tried.
    h.recordNew = [this](const std::string& p) { return Log("new " + p), recorderWorks; };
    h.recordAppend = [this](const std::string& p) { return Log("append " + p), recorderWorks; };
    h.recordStop = [this] { Log("stop"); };
    h.recordTag = [this](const std::string& t) { Log("tag " + t); };
    h.saveSettingsAs = [this](const std::string& n) { Log("settings " + n); };
    // The x is truncated to int for the log line, so 42.0 logs as "at 42".
    h.addEventTag = [this](const std::string& t, double x) {
      Log("hub tag " + t + " at " + std::to_string(int(x)));
    };
  }
  void TearDown() override { fs::remove_all(home); }
  void Log(const std::string& s) { calls.push_back(s); }
  std::string Path(const char* name) const { return (home / "Data" / name).string(); }

  // Members initialise in declaration order, so ui, view and home already exist when commands is
  // built from them.
  ScriptedUiService ui;
  FakeView view;
  fs::path home = MakeHome();
  TMainCommands commands{ui, view, home};
  // The four status panels in order: recorder state, file, CPU and clock.
  std::array<std::string, 4> status{kRecorderStopped, kUntitledFile, "CPU", "time"};
  std::vector<std::string> calls;
  // What recordNew and recordAppend report; row 3 of the caption test sets it false.
  bool recorderWorks = true;
};

TEST_F(QguiMainCommands, RecordAsksForANewFileAndSavesItsSettings) {
  ui.PushPath(Path("run1.csv"));
  commands.FileNewExecute();
  ASSERT_EQ(ui.CallCount(), 1u);
  const UiCall call = ui.Calls()[0];
  EXPECT_EQ(call.kind, UiCall::Kind::SaveFile);
  EXPECT_EQ(call.caption, "Record a new file");
  EXPECT_EQ(call.dialog.filter, "Comma separated values (*.csv)|*.csv");
  EXPECT_EQ(call.dialog.defaultExt, "csv");
  EXPECT_EQ(call.dialog.initialDir, (home / "Data").string());
  EXPECT_TRUE(call.dialog.overwritePrompt);
  // The settings file takes the recording's base name with an rcf extension, and it is saved
  // before the recorder opens the data file.
  EXPECT_EQ(calls, (std::vector<std::string>{"settings run1.rcf", "new " + Path("run1.csv")}));
  EXPECT_EQ(status[0], "Recorder: RECORDING");
  EXPECT_EQ(status[1], Path("run1.csv"));
}

// In row 1 no path is queued, so the dialog cancels and nothing changes. In row 2 the caption is
// "Stop", so the command only stops and asks nothing. In row 3 a path is given but the recorder
// fails, so the panels stay stopped and untitled.
TEST_F(QguiMainCommands, RecordFollowsTheButtonCaption) {
  struct Case {
    int row;
    bool recording;            // captions switched by SetRecordingState
    std::optional<std::string> dialogAnswer;
    bool recorderWorks;
    std::vector<std::string> calls;
    std::string status0, status1;
  };
  const std::string run = "/tmp/qgui_run.csv";
  const Case cases[] = {
      {1, false, std::nullopt, true, {}, kRecorderStopped, "untitled.csv"},
      {2, true, std::nullopt, true, {"stop"}, "Recorder: STOPPED", "untitled.csv"},
      {3, false, run, false, {"settings qgui_run.rcf", "new " + run}, kRecorderStopped,
       "untitled.csv"},
  };
  for (const auto& c : cases) {
    calls.clear();
    status = {"Recorder: RECORDING", "/x/y.csv", "CPU", "time"};
    // Rows that are not recording start from the stopped and untitled panels instead.
    if (!c.recording) status = {kRecorderStopped, kUntitledFile, "CPU", "time"};
    recorderWorks = c.recorderWorks;
    commands.SetRecordingState(c.recording);
    if (c.dialogAnswer) ui.PushPath(c.dialogAnswer);
    const size_t before = ui.CallCount();
    commands.FileNewExecute();
    // Only a row that is not recording opens the save dialog.
    EXPECT_EQ(ui.CallCount() - before, c.recording ? 0u : 1u) << "row " << c.row;
    EXPECT_EQ(calls, c.calls) << "row " << c.row;
    EXPECT_EQ(status[0], c.status0) << "row " << c.row;
    EXPECT_EQ(status[1], c.status1) << "row " << c.row;
  }
  // The last row leaves the state not recording, so the button caption ends as "Record".
  EXPECT_EQ(view.captions.buttonCaption, "Record");
}

TEST_F(QguiMainCommands, AppendToExistingOrMissingFile) {
  std::ofstream(Path("old.csv")) << "x\n";

  ui.PushPath(Path("old.csv"));
  commands.FileAppendExecute();
  EXPECT_EQ(ui.Calls().back().caption, "Append to an existing file");
  // Append opens the same kind of dialog but without an overwrite prompt.
  EXPECT_FALSE(ui.Calls().back().dialog.overwritePrompt);
  EXPECT_EQ(calls, (std::vector<std::string>{"append " + Path("old.csv")}));
  EXPECT_EQ(status[0], "Recorder: APPENDING");
  EXPECT_EQ(status[1], Path("old.csv"));

  // Missing file, Cancel: asked exactly, nothing else happens.
  calls.clear();
  status = {kRecorderStopped, kUntitledFile, "CPU", "time"};
  // The old calls are cleared so that the file dialog of this run is at index 0 and its message
  // box at index 1.
  ui.ClearCalls();
  ui.PushPath(Path("missing.csv"));
  ui.PushResult(MsgResult::Cancel);
  commands.FileAppendExecute();
  ASSERT_EQ(ui.CallCount(), 2u);
  const UiCall box = ui.Calls()[1];
  EXPECT_EQ(box.caption, "File does not exist");
  EXPECT_EQ(box.text, "Cannot append because " + Path("missing.csv") +
                          " does not exist.  Would you like to start a new recording?");
  EXPECT_EQ(box.buttons, MsgButtons::OkCancel);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(status[0], kRecorderStopped);

  // Missing file, OK: a new recording, no settings file.
  ui.PushPath(Path("missing.csv"));
  // OK turns the append into a new recording; only "new" is logged, so this path saves no settings
  // file.
  ui.PushResult(MsgResult::Ok);
  commands.FileAppendExecute();
  EXPECT_EQ(calls, (std::vector<std::string>{"new " + Path("missing.csv")}));
  EXPECT_EQ(status[0], "Recorder: RECORDING");
  EXPECT_EQ(status[1], Path("missing.csv"));
}

// Three answers are queued: a cancelled input, an accepted empty input, and an accepted text. Only
// the third leads to both the recorder tag and the hub tag at the view's last x.
TEST_F(QguiMainCommands, TagOnlyWithConfirmedNonEmptyText) {
  view.lastX = 42;
  ui.PushInput(false, "ignored");
  ui.PushInput(true, "");
  ui.PushInput(true, "valve opened");
  for (int i = 0; i < 3; ++i) commands.TagBtnClick();
  ASSERT_EQ(ui.CallCount(), 3u);
  EXPECT_EQ(ui.Calls()[0].caption, "Event Tag");
  EXPECT_EQ(ui.Calls()[0].text, "Enter a tag for this event.");
  EXPECT_EQ(calls, (std::vector<std::string>{"tag valve opened", "hub tag valve opened at 42"}));
}

TEST_F(QguiMainCommands, ResumeStopsTheReplayThenBringsTheSettingsBackThenTheNames) {
  bool replayEnded = false;
  commands.Hooks().restoreAfterReplay = [&] { Log("restore"); };
  commands.Hooks().endReplay = [&] { replayEnded = true; };
  // The replay stops before the settings come back; the table's names go out after.
  commands.Hooks().stopReplay = [&] { Log("stop replay"); };
  commands.Hooks().rebroadcastNames = [&] { Log("names"); };
  commands.FileResumeExecute();
  // The replay stops first, the settings are restored next, and the names are rebroadcast last.
  EXPECT_EQ(calls, (std::vector<std::string>{"stop replay", "restore", "names"}));
  EXPECT_TRUE(replayEnded);
  // On the view, the chart clears, the replay bar hides and Resume is disabled, in that order.
  EXPECT_EQ(view.log, (std::vector<std::string>{"chart cleared", "bar hidden", "resume off"}));
}

TEST_F(QguiMainCommands, AGraphHidesTheBarOfTheReplayItEnds) {
  bool graphed = false;
  commands.Hooks().graphSavedFile = [&] { return graphed; };
  commands.FileGraphExecute();  // cancelled or failed: nothing changes
  EXPECT_TRUE(view.log.empty());
  graphed = true;
  commands.FileGraphExecute();
  // A successful graph hides the replay bar and makes Resume available.
  EXPECT_EQ(view.log, (std::vector<std::string>{"bar hidden", "resume on"}));
}

TEST_F(QguiMainCommands, HelpContentsOpensTheHelpFileOrSaysWhy) {
  // The fresh home has no Help folder, so only a message box explains why.
  commands.HelpContentsExecute();
  ASSERT_EQ(ui.CallCount(), 1u);
  EXPECT_EQ(ui.Calls()[0].kind, UiCall::Kind::MessageBox);
  EXPECT_NE(ui.Calls()[0].text.find("QUIRLO Help.chm could not be found"), std::string::npos);

  fs::create_directories(home / "Help");
  std::ofstream(home / "Help" / "QUIRLO Help.chm") << "help";
  ui.ClearCalls();
  UiAnswer opened;
  opened.accepted = true;
  // This answer marks the desktop open as accepted.
  ui.Push(opened);
  commands.HelpContentsExecute();
  ASSERT_EQ(ui.CallCount(), 1u);
  EXPECT_EQ(ui.Calls()[0].kind, UiCall::Kind::OpenWithDesktop);
  EXPECT_EQ(ui.Calls()[0].text, (home / "Help" / "QUIRLO Help.chm").string());
}

// CloseQuery allows the close and calls its three hooks in a fixed order: delimiter, hub close
// query, chart stop.
TEST_F(QguiMainCommands, CloseQueryRunsShutDownStepsInOrderAndAllows) {
  commands.Hooks().writeDelimiter = [this] { Log("delimiter"); };
  commands.Hooks().displayCloseQuery = [this] { Log("hub close query"); };
  commands.Hooks().stopChartDrawing = [this] { Log("chart stop"); };
  EXPECT_TRUE(commands.CloseQuery());
  EXPECT_EQ(calls, (std::vector<std::string>{"delimiter", "hub close query", "chart stop"}));
  EXPECT_EQ(ui.CallCount(), 0u);  // it asks nothing itself
}

}  // namespace
}  // namespace quirlo::presentation
