/*
 * Opens a saved CSV recording, either to graph it whole or to replay it. Both paths choose a file
 * in the data folder, open a reader and apply the file's recording settings through hooks, then
 * broadcast the file's channel names and units. Graphing reads the whole file into a digest,
 * optionally under a progress hook that can cancel it, ends any replay and hands the series to the
 * chart hook. Replaying passes the open reader to TReplay.
 */
#include "quirlo/presentation/saved_file_logic.h"

#include "quirlo/presentation/main_commands.h"
#include "quirlo/recording/record_format.h"

namespace quirlo::presentation {

namespace fs = std::filesystem;

namespace {
constexpr const char* kGraphCaption = "Graph Saved File";
constexpr const char* kReplayCaption = "Replay Saved File";

// The digest as the chart takes it (channel 1's points carry the tags); the labels move.
TSavedSeries TakeSeries(recording::TSavedFileDigest& digest) {
  TSavedSeries series;
  for (int k = 0; k < recording::kRecordedChannels; ++k) {
    series[k].reserve(digest.Series[k].size());
    for (auto& p : digest.Series[k]) series[k].emplace_back(p.x, p.y, std::move(p.label));
  }
  return series;
}
}  // namespace

TSavedFileLogic::TSavedFileLogic(acquisition::TAcquisitionState& state, UiService& ui,
                                 TDisplayLink& link, recording::TReplay& replay,
                                 fs::path dataFolder, TSavedFileHooks hooks)
    : state_(state),
      ui_(ui),
      link_(link),
      replay_(replay),
      dataFolder_(std::move(dataFolder)),
      hooks_(std::move(hooks)),
      names_(recording::kRecordedChannels),
      units_(recording::kRecordedChannels) {}

std::optional<std::string> TSavedFileLogic::ChooseFile() {
  std::error_code ec;
  // A creation error is ignored here; the directory check that follows decides.
  fs::create_directories(dataFolder_, ec);
  if (!fs::is_directory(dataFolder_, ec)) {
    ui_.MessageBox("Cannot create " + dataFolder_.string(), "", MsgIcon::Error, MsgButtons::Ok);
    return std::nullopt;
  }
  FileDialogOptions o;
  o.title = kGraphFileTitle;
  o.filter = kCsvFilter;
  o.defaultExt = "csv";
  o.initialDir = dataFolder_.string();
  o.mustExist = true;
  return ui_.OpenFileDialog(o);
}

bool TSavedFileLogic::GraphFile() {
  const auto path = ChooseFile();
  return path && GraphPath(*path);
}

bool TSavedFileLogic::ReplayFile() {
  const auto path = ChooseFile();
  return path && ReplayPath(*path);
}

std::unique_ptr<recording::TCSVReader> TSavedFileLogic::OpenFile(const fs::path& file,
                                                                 const char* caption) {
  auto reader = std::make_unique<recording::TCSVReader>();
  std::string error;
  // The current delimiter setting is passed to Open as its fallback delimiter.
  const char fallback = recording::DelimiterChar(state_.Delimiter.Get());
  if (!reader->Open(file, fallback, &error)) {
    ui_.MessageBox(error, caption, MsgIcon::Error, MsgButtons::Ok);
    return nullptr;
  }
  return reader;
}

bool TSavedFileLogic::TakeSettings(const fs::path& file) {
  // The save hook can veto. A false result stops before the file's settings are restored.
  if (hooks_.saveBeforeReplay && !hooks_.saveBeforeReplay()) return false;
  if (hooks_.restoreRecordingSettings) hooks_.restoreRecordingSettings(file.string());
  return true;
}

void TSavedFileLogic::BroadcastFileNames(
    const std::array<std::string, recording::kRecordedChannels>& names,
    const std::array<std::string, recording::kRecordedChannels>& units) {
  names_.assign(names.begin(), names.end());
  units_.assign(units.begin(), units.end());
  // The link receives the addresses of the names_ and units_ members, not the arrays passed in.
  link_.SetNameLists(&names_, &units_);
  for (int k = 0; k < recording::kRecordedChannels; ++k) {
    link_.BroadcastChannelUnits(units_[k], k);
    link_.BroadcastChannelName(names_[k], k);
  }
}

bool TSavedFileLogic::GraphPath(const fs::path& file) {
  auto reader = OpenFile(file, kGraphCaption);
  if (!reader) return false;
  recording::TSavedFileDigest digest;
  // The work captures the reader and digest by reference and runs before this function continues,
  // either inside the hook or directly.
  const TProgressWork work = [&](const TProgressFn& progress, const std::atomic<bool>& cancel) {
    digest = recording::DigestSavedFile(*reader, progress, &cancel);
  };
  if (hooks_.withProgress) {
    hooks_.withProgress(kGraphProgressTitle, work);
  } else {
    const std::atomic<bool> never{false};
    // Without a progress hook, the work runs here with an empty progress function and a flag that
    // never cancels.
    work({}, never);
  }
  if (digest.cancelled) return false;  // nothing has changed yet
  // Read errors are checked before TakeSettings, so a bad file leaves settings, replay and names
  // untouched.
  if (!reader->ReadError().empty()) {
    ui_.MessageBox(reader->ReadError(), kGraphCaption, MsgIcon::Error, MsgButtons::Ok);
    return false;
  }
  if (!TakeSettings(file)) return false;
  // A replay in progress ends: one saved file is shown at a time.
  replay_.End();
  state_.RunFlags.ReplayActive = false;
  BroadcastFileNames(digest.FileNames, digest.FileUnits);
  const std::string faults = recording::CsvFaultMessage(digest.faults, file);
  if (!faults.empty()) ui_.MessageBox(faults, kGraphCaption, MsgIcon::Warning, MsgButtons::Ok);
  if (hooks_.graphSavedFile) hooks_.graphSavedFile(TakeSeries(digest));
  return true;
}

bool TSavedFileLogic::ReplayPath(const fs::path& file, bool fast) {
  auto reader = OpenFile(file, kReplayCaption);
  if (!reader) return false;
  if (!TakeSettings(file)) return false;
  // Names and units are read before the reader is moved into the replay.
  BroadcastFileNames(reader->FileNames(), reader->FileUnits());
  replay_.Begin(std::move(reader), fast);
  return true;
}

}  // namespace quirlo::presentation
