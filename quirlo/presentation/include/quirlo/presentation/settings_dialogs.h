// "Sa&ve Settings As..." and "Res&tore Saved Settings...": the two file dialogs over the
// complete settings files.
//
// Both show configuration files (".cfg") and start in "Saved Settings"; saving asks before
// overwriting. Only the chosen file's name is used: the file is always written to and read
// from "Saved Settings", whatever folder the user went to, so every set-up stays where
// Restore finds it. Failures are told by the settings manager.
#pragma once

#include "quirlo/platform/ui_service.h"
#include "quirlo/recording/settings_manager.h"

namespace quirlo::presentation {

inline constexpr const char* kSettingsFilter = "Configuration files (*.cfg)|*.cfg";
inline constexpr const char* kSaveSettingsTitle = "Save Settings As";
inline constexpr const char* kRestoreSettingsTitle = "Restore Saved Settings";

class TSettingsDialogs {
 public:
  TSettingsDialogs(UiService& ui, recording::TSettingsManager& manager);

  FileDialogOptions SaveDialog() const;
  FileDialogOptions RestoreDialog() const;

  // Each returns true when a file was chosen and saved or read.
  bool FileSaveSettingsExecute();
  bool FileRestoreExecute();

 private:
  UiService& ui_;
  recording::TSettingsManager& manager_;
};

}  // namespace quirlo::presentation
