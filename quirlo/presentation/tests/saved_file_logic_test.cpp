/*
 * Tests the replay and graph paths of TSavedFileLogic on a small recorder file written into a
 * temporary "Data" folder. The fixture replaces three hooks with lambdas that append to log_.
 * LoggingLink also appends to log_, so each test can check the exact order of steps: the user's
 * settings are put aside, the recording's settings are restored, the name and unit lists are sent,
 * then each channel broadcast arrives, and finally the series is graphed. NoTimer never runs its
 * callback, so a started replay stays on its first row.
 */
#include "quirlo/presentation/saved_file_logic.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/record_format.h"

namespace quirlo::presentation {
namespace {

class LoggingLink final : public TDisplayLink {
 public:
  explicit LoggingLink(std::vector<std::string>& log) : log_(log) {}
  // Keeps the names pointer and logs only the first name and unit, e.g. "lists Depth/m". Both
  // lists must hold at least one entry, since at() throws otherwise.
  void SetNameLists(const TTextList* names, const TTextList* units) override {
    names_ = names;
    log_.push_back("lists " + names->at(0) + "/" + units->at(0));
  }
  // Only channel 0 is logged, so the expected logs stay short however many channels are broadcast.
  void BroadcastChannelName(const std::string& name, int channel) override {
    if (channel == 0) log_.push_back("name " + name);
  }
  void BroadcastChannelUnits(const std::string& units, int channel) override {
    if (channel == 0) log_.push_back("units " + units);
  }
  void RefreshResetButtons() override {}
  const TTextList* names_ = nullptr;

 private:
  std::vector<std::string>& log_;
};

class NoTimer final : public recording::TReplayTimer {
 public:
  // The callback is dropped, so the replay never advances past the row it starts on.
  void Start(std::chrono::microseconds, std::function<void()>) override {}
  void Cancel() override {}
};

class SavedFileTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_, log_, state_, dispatcher_, timer_ and ui_
  // already exist when link_, replay_ and logic_ take references to them or to dir_.path().
  SavedFileTest()
      : link_(log_),
        replay_(state_, dispatcher_, timer_, {}),
        logic_(state_, ui_, link_, replay_, dir_.path() / "Data") {
    TSavedFileHooks& h = logic_.Hooks();
    // saveWorks_ lets a test make the temporary save of the user's settings fail. The entry is
    // logged either way.
    h.saveBeforeReplay = [this] {
      log_.push_back("save temp");
      return saveWorks_;
    };
    h.restoreRecordingSettings = [this](const std::string& path) {
      log_.push_back("restore " + std::filesystem::path(path).filename().string());
    };
    // Logs the point count of the first series and the label of its second point. With MakeFile's
    // three lines this gives "graph 3 tag".
    h.graphSavedFile = [this](const TSavedSeries& s) {
      graphed_ = s;
      log_.push_back("graph " + std::to_string(s[0].size()) + " " + s[0][1].label);
    };
  }

  // Writes a header and three data lines using ';' as the delimiter and a decimal comma. Channel 0
  // holds 10, 11 and 12 at seconds 0, 1 and 2. Only the middle line gets ";tag" before its CRLF,
  // so the tag belongs to the second point.
  std::string MakeFile() {
    std::filesystem::create_directories(dir_.path() / "Data");
    const auto path = dir_.path() / "Data" / "run1.csv";
    std::array<std::string, recording::kRecordedChannels> names, units;
    names[0] = "Depth";
    units[0] = "m";
    std::ofstream out(path, std::ios::binary);
    out << recording::BuildHeader(names, units, false, ';');
    std::string line;
    for (int i = 0; i < 3; ++i) {
      std::array<double, recording::kRecordedChannels> v{};
      v[0] = 10.0 + i;
      recording::BuildDataLine(line, {2026, 1, 1, 8, 0, i, 0}, false, v, ';', ',');
      out << line << (i == 1 ? ";tag" : "") << "\r\n";
    }
    return path.string();
  }

  testing::TempDir dir_;
  std::vector<std::string> log_;
  acquisition::TAcquisitionState state_;
  QueuedDispatcher dispatcher_;
  NoTimer timer_;
  ScriptedUiService ui_;
  LoggingLink link_;
  recording::TReplay replay_;
  TSavedFileLogic logic_;
  bool saveWorks_ = true;
  TSavedSeries graphed_;  // what the hub was handed
};

TEST_F(SavedFileTest, GraphReadsTheFileThenPutsTheSettingsAsideThenShowsIt) {
  ui_.PushPath(MakeFile());
  ASSERT_TRUE(logic_.GraphFile());
  // The first UI call is the open dialog, answered with the path pushed above.
  const UiCall dialog = ui_.Calls().at(0);
  EXPECT_EQ(dialog.caption, "Graph a file");
  EXPECT_EQ(dialog.dialog.initialDir, (dir_.path() / "Data").string());
  EXPECT_TRUE(dialog.dialog.mustExist);
  // The file's delimiter (";") and decimal comma, whatever the present delimiter.
  EXPECT_EQ(log_, (std::vector<std::string>{"save temp", "restore run1.csv", "lists Depth/m",
                                            "units m", "name Depth", "graph 3 tag"}));
  // Point 2 is the third line, whose channel 0 value is 10 + 2 = 12.
  EXPECT_EQ(graphed_[0][2].y, 12.0);
  // Graphing restores the recording's settings and names but does not start a replay.
  EXPECT_FALSE(state_.RunFlags.ReplayActive.load());
}

TEST_F(SavedFileTest, NothingChangesWhenTheFileOrTheSettingsCopyFails) {
  // A file that cannot be read: told, no setting touched.
  EXPECT_FALSE(logic_.ReplayPath(dir_.path() / "missing.csv"));
  EXPECT_FALSE(logic_.GraphPath(dir_.path() / "missing.csv"));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(ui_.Calls().size(), 2u);
  // "temp.rcf" could not be written: no recording settings, names or replay.
  saveWorks_ = false;
  // When the temporary save fails, the log stops after "save temp", with no restore, lists or
  // names.
  EXPECT_FALSE(logic_.ReplayPath(MakeFile()));
  EXPECT_EQ(log_, (std::vector<std::string>{"save temp"}));
  EXPECT_FALSE(state_.RunFlags.ReplayActive.load());
  // Cancel in the dialog.
  EXPECT_FALSE(logic_.GraphFile());
}

TEST_F(SavedFileTest, ReplayStartsAfterTheSettingsWithTheFilesNames) {
  ASSERT_TRUE(logic_.ReplayPath(MakeFile()));
  EXPECT_EQ(log_, (std::vector<std::string>{"save temp", "restore run1.csv", "lists Depth/m",
                                            "units m", "name Depth"}));
  // Because the timer never fires, channel 0 still holds the first row's value of 10.
  EXPECT_TRUE(state_.RunFlags.ReplayActive.load());
  EXPECT_EQ(state_.ChannelValue.Get(0), 10.0);
}

}  // namespace
}  // namespace quirlo::presentation
