// "&Graph Saved File..." and "Replay &Saved File..." without widgets.
//
// Both open a recorded file from the "Data" folder and show it in place of live data with
// the file's channel names and units. The file is opened and its header read first, so a
// file that cannot be read changes nothing; only then are the user's settings put aside in
// "temp.rcf" (Resume brings them back) and the settings the file was recorded with
// applied. Graphing reads the whole file into a bounded digest off the user-interface thread
// (with progress and Cancel) before any of that; the replay reads its lines as it plays.
//
// The file's names and units become the display hub's name lists (the hub borrows these
// lists until Resume hands it the channel table's again) and are broadcast channel by channel
// to readouts, charts, the recorder and custom windows.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/display_hub.h"
#include "quirlo/presentation/display_link.h"
#include "quirlo/recording/replay.h"
#include "quirlo/recording/saved_file_digest.h"

namespace quirlo::presentation {

inline constexpr const char* kGraphFileTitle = "Graph a file";
inline constexpr const char* kGraphProgressTitle = "Reading the saved file";

using TProgressFn = std::function<void(double fraction)>;
// Work that runs off the screen's thread; `cancel` turns true when the user cancels.
using TProgressWork = std::function<void(const TProgressFn& progress, const std::atomic<bool>& cancel)>;

struct TSavedFileHooks {
  // Before a graph or replay changes a setting: the user's settings to "temp.rcf" unless a
  // copy is there. False: nothing may change (the user has been told).
  std::function<bool()> saveBeforeReplay;
  // The settings the recording was made with ("<name>.rcf"), when there are any.
  std::function<void(const std::string& recordingPath)> restoreRecordingSettings;
  // Runs `work` off the screen's thread while showing its progress with a Cancel button and
  // returns when it is over. Unset: the work runs at once on the calling thread.
  std::function<void(const std::string& title, const TProgressWork& work)> withProgress;
  // The hub's GraphSavedFile.
  std::function<void(const TSavedSeries& series)> graphSavedFile;
};

class TSavedFileLogic {
 public:
  TSavedFileLogic(acquisition::TAcquisitionState& state, UiService& ui, TDisplayLink& link,
                  recording::TReplay& replay, std::filesystem::path dataFolder,
                  TSavedFileHooks hooks = {});

  TSavedFileHooks& Hooks() { return hooks_; }

  // The commands: a file dialog, then GraphPath / ReplayPath. True when a file is shown.
  bool GraphFile();
  bool ReplayFile();

  // Without the dialog (headless, tests).
  bool GraphPath(const std::filesystem::path& file);
  bool ReplayPath(const std::filesystem::path& file, bool fast = false);

 private:
  std::optional<std::string> ChooseFile();
  std::unique_ptr<recording::TCSVReader> OpenFile(const std::filesystem::path& file,
                                                  const char* caption);
  bool TakeSettings(const std::filesystem::path& file);
  void BroadcastFileNames(const std::array<std::string, recording::kRecordedChannels>& names,
                          const std::array<std::string, recording::kRecordedChannels>& units);

  acquisition::TAcquisitionState& state_;
  UiService& ui_;
  TDisplayLink& link_;
  recording::TReplay& replay_;
  std::filesystem::path dataFolder_;
  TSavedFileHooks hooks_;
  TTextList names_, units_;  // borrowed by the hub while a file is shown
};

}  // namespace quirlo::presentation
