// The complete settings file over the program's real owners: the acquisition core's records
// and the recorder's interval record.
#include "quirlo/recording/settings_owners.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/ui_service.h"

namespace quirlo::recording {
namespace {

namespace fs = std::filesystem;
using namespace quirlo::acquisition;
using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

// Builds the real acquisition core, a recorder and a settings manager over one temporary program
// folder, and hands the manager to WireCoreSettingsOwners so that each owned part of the settings
// file is read from and written back to these live objects.
struct CoreRig {
  TempDir home;
  QueuedDispatcher dispatcher;
  ScriptedUiService ui;
  std::unique_ptr<QuirloCore> core;
  std::unique_ptr<TRecordBufferForm> recorder;
  std::unique_ptr<TSettingsManager> manager;

  CoreRig() {
    // Done before anything is built, so the saved-settings folder that Saved reads lies under the
    // temporary home rather than the real program folder.
    SetProgramFolder(home.path());
    core = std::make_unique<QuirloCore>(dispatcher, ui);
    TRecorderOptions options;
    // The recorder is built with runTick off, so its timer does not run while the test compares
    // bytes.
    options.runTick = false;
    recorder = std::make_unique<TRecordBufferForm>(core->State(), core->Saver(), TRecorderHooks{},
                                                   options);
    // The manager gets the same lock that guards the acquisition table, which is also the lock the
    // tests take when they edit channel names.
    manager = std::make_unique<TSettingsManager>(core->Saver(), core->State().AcquisitionLock, &ui);
    WireCoreSettingsOwners(*manager, *core, *recorder);
  }
  // The raw bytes of a file the manager saved, so that whole settings images can be compared byte
  // for byte.
  std::string Saved(const std::string& name) {
    return ReadFileBytes(home.path() / kSavedSettingsFolder / name);
  }

  // A value other than the default in every part the core and the recorder own.
  void ChangeEverything() {
    TAnalogCalSet analog = core->Calibration().AnalogRecords();
    analog[2].C1 = 3.5;
    std::strcpy(analog[2].Description, "pump pressure");
    core->Calibration().SetAnalogRecords(analog);
    TRateCalSet rate = core->Calibration().RateRecords();
    rate[0].KFactor = 12.5;
    rate[1].Quadrature = 1;
    core->Calibration().SetRateRecords(rate);
    TDigitalCalSet digital = core->Calibration().DigitalRecords();
    digital[7].ActiveLow = 1;
    core->Calibration().SetDigitalRecords(digital);
    TAnalogFilterFile af = core->Filters().AnalogRecords();
    TRateFilterFile rf = core->Filters().RateRecords();
    TDigitalFilterFile df = core->Filters().DigitalRecords();
    std::strcpy(af[1].Description, "analog filter");
    std::strcpy(rf[1].Description, "rate filter");
    std::strcpy(df[1].Description, "digital filter");
    core->Filters().SetRecords(af, rf, df);
    {
      std::lock_guard lock(core->State().AcquisitionLock);
      // Channel names live in the shared acquisition table, so they are changed only while
      // AcquisitionLock is held.
      SetFieldText(core->State().Table[5].Name, "Depth");
    }
    core->Math().SetExpression(4, "ch1*2");
    recorder->SetIntervalRecord({500, true});
    TSerialOutCfg out = core->Serial().OutputCfg();
    out.RateIndex = 2;
    core->Serial().SetOutputCfg(out);
    TPortSettings ports = core->Serial().PortSettings();
    ports.BaudIndex = 3;
    core->Serial().SetPortSettings(ports);
    TSerialInCfg in = core->Serial().InputCfg(2);
    // Flips between 1 and 2, so the value differs from whatever the default is: a default of 1
    // becomes 2, and any other default becomes 1.
    in.BaudIndex = in.BaudIndex == 1 ? 2 : 1;
    core->Serial().SetInputCfg(2, in);
  }
};

TEST(qrec_SettingsOwners, EveryPartOfTheCoreAndRecorderComesBack) {
  CoreRig rig;
  // The untouched state is saved first, to serve as the reference that every part is compared
  // against.
  ASSERT_TRUE(rig.manager->SaveAll("defaults.cfg"));
  rig.ChangeEverything();
  ASSERT_TRUE(rig.manager->SaveAll("mine.cfg"));
  const std::string mine = rig.Saved("mine.cfg");
  const std::string defaults = rig.Saved("defaults.cfg");
  // A saved file is exactly one TSettingsFile image, so the part offsets below index straight into
  // it.
  ASSERT_EQ(mine.size(), sizeof(TSettingsFile));
  // Every part the core and the recorder own differs from the defaults.
  for (auto part : {TSettingsPart::Analog, TSettingsPart::Rate, TSettingsPart::Digital,
                    TSettingsPart::Channels, TSettingsPart::Math, TSettingsPart::RecordInterval,
                    TSettingsPart::SerialOut, TSettingsPart::Ports, TSettingsPart::SerialIn}) {
    bool differs = false;
    // A part may span several (offset, size) blocks; it counts as changed when any one of its
    // blocks differs.
    for (const auto& [offset, size] : PartBlocks(part))
      differs |= mine.compare(offset, size, defaults, offset, size) != 0;
    // On failure the part is printed as a character, which identifies which part failed.
    EXPECT_TRUE(differs) << static_cast<char>(part);
  }

  // Nine owners, one for each part listed above, each report that they applied their block.
  EXPECT_EQ(rig.manager->RestoreAll("defaults.cfg").applied.size(), 9u);
  ASSERT_TRUE(rig.manager->SaveAll("again.cfg"));
  // Saving again right after the restore reproduces the defaults file byte for byte, so no owner
  // kept any of the changed values.
  EXPECT_EQ(rig.Saved("again.cfg"), defaults);

  EXPECT_EQ(rig.manager->RestoreAll("mine.cfg").applied.size(), 9u);
  ASSERT_TRUE(rig.manager->SaveAll("again.cfg"));
  EXPECT_EQ(rig.Saved("again.cfg"), mine);
  // The owners took them, not only the bytes.
  EXPECT_EQ(rig.core->Math().ExpressionText(4), "ch1*2");
  EXPECT_EQ(rig.core->ChannelName(5), "Depth");
  EXPECT_EQ(rig.recorder->IntervalRecord(), (TIntervalRecord{500, true}));
  EXPECT_EQ(rig.core->Calibration().RateRecords()[0].KFactor, 12.5);
  // No dialog was raised at any point during the saves or the restores.
  EXPECT_EQ(rig.ui.CallCount(), 0u);
}

TEST(qrec_SettingsOwners, ARestoreDuringTheDemonstrationKeepsTheRestoredNames) {
  CoreRig rig;
  {
    std::lock_guard lock(rig.core->State().AcquisitionLock);
    SetFieldText(rig.core->State().Table[1].Name, "Restored");
  }
  ASSERT_TRUE(rig.manager->SaveAll("mine.cfg"));
  {
    std::lock_guard lock(rig.core->State().AcquisitionLock);
    SetFieldText(rig.core->State().Table[1].Name, "Before");
  }
  // While the demonstration runs, ChannelName reports the demonstration's names instead of the
  // table's.
  rig.core->SetDemo(true);
  const std::string demoName = rig.core->ChannelName(1);
  ASSERT_NE(demoName, "Before");
  EXPECT_TRUE(rig.manager->RestoreAll("mine.cfg").read);
  EXPECT_EQ(rig.core->ChannelName(1), demoName);  // the demonstration goes on
  // The restore put "Restored" into the table that will be saved, leaving the names shown during
  // the demonstration unchanged.
  EXPECT_EQ(acquisition::FieldText(rig.core->Computation().TableToSave()[1].Name), "Restored");
  rig.core->SetDemo(false);
  // Once the demonstration ends, the restored name becomes the live one.
  EXPECT_EQ(rig.core->ChannelName(1), "Restored");
}

TEST(qrec_SettingsOwners, AStoredRecordIsKeptAndWrittenBackOnlyWhenRestored) {
  TempDir home;
  TSaver saver(home.path());
  std::recursive_mutex lock;
  TSettingsManager manager(saver, lock, nullptr);
  // The chart record is written as kChartRecordSize bytes of 'c', so it is easy to find inside the
  // settings image.
  const std::string chart(kChartRecordSize, 'c');
  fs::create_directories(home.path() / "chart");
  std::ofstream(home.path() / "chart" / "chartcfg.txt", std::ios::binary) << chart;
  TStoredRecordOwner stored(saver, "chart", "chartcfg.txt", kChartRecordSize);
  stored.Load();
  // Only the chart part has an owner here; it is placed at the Chart field's offset within
  // TSettingsFile.
  manager.SetOwner(TSettingsPart::Chart, stored.Owner(offsetof(TSettingsFile, Chart)));
  ASSERT_TRUE(manager.SaveAll("mine.cfg"));
  std::string file = ReadFileBytes(home.path() / kSavedSettingsFolder / "mine.cfg");
  // SaveAll copies the bytes the owner loaded into the Chart block of the settings image.
  EXPECT_EQ(file.substr(offsetof(TSettingsFile, Chart), kChartRecordSize), chart);

  fs::remove(home.path() / "chart" / "chartcfg.txt");
  // With no restore since the load, Save reports success but writes nothing, so the removed file
  // stays absent.
  ASSERT_TRUE(stored.Save());  // nothing restored: nothing written
  EXPECT_FALSE(fs::exists(home.path() / "chart" / "chartcfg.txt"));

  // A second settings file is made whose chart block is all 'n'; restoring it must be what the
  // owner then writes back.
  file.replace(offsetof(TSettingsFile, Chart), kChartRecordSize, kChartRecordSize, 'n');
  std::ofstream(home.path() / kSavedSettingsFolder / "other.cfg", std::ios::binary) << file;
  EXPECT_TRUE(manager.RestoreAll("other.cfg").read);
  ASSERT_TRUE(stored.Save());
  EXPECT_EQ(ReadFileBytes(home.path() / "chart" / "chartcfg.txt"),
            std::string(kChartRecordSize, 'n'));
}

}  // namespace
}  // namespace quirlo::recording
