// TReplaySettingsGuard: keeps the user's own settings safe while a saved file is graphed or
// replayed with the settings it was recorded with.
//
// Before a graph or replay changes any setting, the user's settings go to "temp.rcf" in
// "Saved Settings", but only when no copy is there yet: a second graph during the first
// must not put the first recording's settings in place of the user's. Resume brings the
// copy back and deletes it. The copy is also brought back (then deleted) when the program
// ends during a graph or replay, before the owners save their records at shut-down, and
// at the next start when the program ended without that (a crash), so the user's settings
// are never replaced for good by a recording's.
#pragma once

#include <string>

#include "quirlo/recording/settings_manager.h"

namespace quirlo::recording {

inline constexpr const char* kReplayTempName = "temp.rcf";

class TReplaySettingsGuard {
 public:
  explicit TReplaySettingsGuard(TSettingsManager& manager);

  // Before a graph or replay: saves the present settings to "temp.rcf" unless a copy is
  // already there. True when the copy is there; false when it could not be written (the
  // user has been told): the caller then changes no setting.
  bool SaveBeforeReplay();
  // Resume, and the end of the program: restores "temp.rcf" and deletes it. False when
  // there was no copy (nothing changes).
  bool RestoreAfterReplay();
  // At start-up: a copy left by a run that ended without Resume is restored, then deleted.
  bool RecoverAtStartup();
  // True while "temp.rcf" exists.
  bool Pending() const;

  // Before a replay or graph of `recordingPath`: restores the settings it was recorded
  // with ("<name>.rcf") when "Saved Settings" holds them. False when there are none.
  bool RestoreRecordingSettings(const std::string& recordingPath);

 private:
  TSettingsManager& manager_;
};

}  // namespace quirlo::recording
