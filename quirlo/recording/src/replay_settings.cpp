#include "quirlo/recording/replay_settings.h"

namespace fs = std::filesystem;

namespace quirlo::recording {

TReplaySettingsGuard::TReplaySettingsGuard(TSettingsManager& manager) : manager_(manager) {}

bool TReplaySettingsGuard::Pending() const {
  std::error_code ec;
  return fs::exists(manager_.PathOf(kReplayTempName), ec);
}

bool TReplaySettingsGuard::SaveBeforeReplay() {
  // A copy already there holds the user's settings from before the first graph or replay;
  // the present ones may be a recording's.
  if (Pending()) return true;
  return manager_.SaveAll(kReplayTempName);
}

bool TReplaySettingsGuard::RestoreAfterReplay() {
  if (!Pending()) return false;
  manager_.RestoreAll(kReplayTempName);
  // Deleted even when it could not be applied (the user has been told): a stale copy
  // would otherwise stand in for the user's settings at every later graph.
  std::error_code ec;
  fs::remove(manager_.PathOf(kReplayTempName), ec);
  return true;
}

bool TReplaySettingsGuard::RecoverAtStartup() { return RestoreAfterReplay(); }

bool TReplaySettingsGuard::RestoreRecordingSettings(const std::string& recordingPath) {
  const std::string name = RecordingSettingsName(recordingPath);
  std::error_code ec;
  if (!fs::exists(manager_.PathOf(name), ec)) return false;
  return manager_.RestoreAll(name).read;
}

}  // namespace quirlo::recording
