/*
 * Tests TSettingsDialogs' save and restore commands against a real TSettingsManager that writes
 * under a temporary home folder. Rig registers itself as owner of the Math part: one lambda copies
 * math into slot 0 on save, and the other reads slot 0 back into math on restore. The tests check
 * that only the chosen file name is used, so the file always lands in "Saved Settings". They also
 * check that a cancelled dialog writes nothing.
 */
#include "quirlo/presentation/settings_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {
namespace {

namespace fs = std::filesystem;
using quirlo::testing::TempDir;

struct Rig {
  TempDir home;
  TSaver saver{home.path()};
  std::recursive_mutex lock;
  ScriptedUiService ui;
  // Declared after saver, lock and ui, and before dialogs, so each is constructed from members
  // that already exist.
  recording::TSettingsManager manager{saver, lock, &ui};
  TSettingsDialogs dialogs{ui, manager};
  std::string math = "ch1*2";  // the one part these tests own

  Rig() {
    manager.SetOwner(recording::TSettingsPart::Math,
                     {[this](recording::TSettingsFile& f) {
                        // strcpy relies on math fitting in Slot[0]; the tests only use short
                        // strings.
                        std::strcpy(f.Math.Slot[0], math.c_str());
                      },
                      [this](const recording::TSettingsFile& f) {
                        math = f.Math.Slot[0];
                        return std::string();
                      },
                      {}});
  }
  fs::path Saved(const std::string& name) const { return home.path() / "Saved Settings" / name; }
};

TEST(qgui_SettingsDialogs, BothDialogsShowConfigurationFilesInSavedSettings) {
  Rig rig;
  for (const auto& o : {rig.dialogs.SaveDialog(), rig.dialogs.RestoreDialog()}) {
    EXPECT_EQ(o.filter, "Configuration files (*.cfg)|*.cfg");
    EXPECT_EQ(o.defaultExt, "cfg");
    EXPECT_EQ(o.initialDir, rig.Saved("").parent_path().string());
  }
  EXPECT_EQ(rig.dialogs.SaveDialog().title, "Save Settings As");
  EXPECT_TRUE(rig.dialogs.SaveDialog().overwritePrompt);
  EXPECT_EQ(rig.dialogs.RestoreDialog().title, "Restore Saved Settings");
}

TEST(qgui_SettingsDialogs, OnlyTheChosenNameIsUsedWhateverTheFolder) {
  Rig rig;
  // Typed in another folder and without an extension, the file is still saved as "job 7.cfg" in
  // Saved Settings, and "elsewhere" is never created.
  rig.ui.PushPath((rig.home.path() / "elsewhere" / "job 7").string());  // no extension typed
  EXPECT_TRUE(rig.dialogs.FileSaveSettingsExecute());
  EXPECT_TRUE(fs::exists(rig.Saved("job 7.cfg")));
  EXPECT_FALSE(fs::exists(rig.home.path() / "elsewhere"));

  // math is changed before restoring, so getting "ch1*2" back shows the Math slot came from the
  // saved file.
  rig.math = "ch2";
  rig.ui.PushPath("/some/other/place/job 7.cfg");
  EXPECT_TRUE(rig.dialogs.FileRestoreExecute());
  EXPECT_EQ(rig.math, "ch1*2");
}

TEST(qgui_SettingsDialogs, CancelChangesNothing) {
  Rig rig;
  EXPECT_FALSE(rig.dialogs.FileSaveSettingsExecute());
  EXPECT_FALSE(rig.dialogs.FileRestoreExecute());
  EXPECT_FALSE(fs::exists(rig.Saved("")));
  // No path was pushed, so both dialogs return cancelled; the two calls are those dialogs.
  EXPECT_EQ(rig.ui.CallCount(), 2u);  // the two dialogs, no message
}

}  // namespace
}  // namespace quirlo::presentation
