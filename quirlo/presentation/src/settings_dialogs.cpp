/*
 * Builds the file-dialog options for settings files, which use the cfg extension and start in the
 * settings manager's folder. It runs the save and restore commands through the UI service and the
 * manager. Cancelling a dialog returns false without touching the manager.
 */
#include "quirlo/presentation/settings_dialogs.h"

namespace quirlo::presentation {

namespace {

FileDialogOptions SettingsDialog(const recording::TSettingsManager& manager, const char* title) {
  FileDialogOptions o;
  o.title = title;
  o.filter = kSettingsFilter;
  o.defaultExt = "cfg";
  o.initialDir = manager.FolderPath().string();
  return o;
}

}  // namespace

TSettingsDialogs::TSettingsDialogs(UiService& ui, recording::TSettingsManager& manager)
    : ui_(ui), manager_(manager) {}

FileDialogOptions TSettingsDialogs::SaveDialog() const {
  FileDialogOptions o = SettingsDialog(manager_, kSaveSettingsTitle);
  // Only the save dialog asks before overwriting a file.
  o.overwritePrompt = true;
  return o;
}

FileDialogOptions TSettingsDialogs::RestoreDialog() const {
  return SettingsDialog(manager_, kRestoreSettingsTitle);
}

bool TSettingsDialogs::FileSaveSettingsExecute() {
  const auto path = ui_.SaveFileDialog(SaveDialog());
  if (!path) return false;
  // The cfg extension is applied to the chosen path before saving.
  return manager_.SaveAll(ApplyDefaultExtension(*path, "cfg"));
}

bool TSettingsDialogs::FileRestoreExecute() {
  const auto path = ui_.OpenFileDialog(RestoreDialog());
  if (!path) return false;
  // Restore reports success through the read field of RestoreAll's result.
  return manager_.RestoreAll(ApplyDefaultExtension(*path, "cfg")).read;
}

}  // namespace quirlo::presentation
