// The owners of the complete settings file's parts that every form of the program has,
// windowed or headless: the acquisition core's records (a-e, i-k) and the recorder's
// interval record (h). The main chart (f) and the display refresh intervals (g) belong to
// the windows; the headless program, which has neither, keeps their stored records as
// bytes (TStoredRecordOwner) so that its saves carry them and its restores hand them on
// to the next windowed start.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/recording/recorder.h"
#include "quirlo/recording/settings_manager.h"

namespace quirlo::recording {

// What is shown again once the lock is released. Each may stay unset.
struct TCoreSettingsRefresh {
  std::function<void()> analogDialog;
  std::function<void()> rateDialog;
  std::function<void()> digitalDialog;
  // The new channel table's names and units have gone out (ReloadTable).
  std::function<void()> channels;
  std::function<void()> math;  // new expressions in place
};

// The main chart record and the display refresh intervals as their owners file them.
inline constexpr const char* kMainChartFolder = "chart";
inline constexpr const char* kMainChartFile = "chartcfg.txt";
inline constexpr const char* kDisplayRatesFolder = "dbuffer";
inline constexpr const char* kDisplayRatesFile = "display_buffer.txt";
inline constexpr std::size_t kDisplayRatesSize = 2 * sizeof(std::int32_t);

void WireCoreSettingsOwners(TSettingsManager& manager, acquisition::QuirloCore& core,
                            TRecordBufferForm& recorder, TCoreSettingsRefresh refresh = {});

// A settings record this run keeps but does not use: loaded from folder/file at start-up
// (with the usual backup), handed to SaveAll as it is, replaced by RestoreAll, and written
// back by Save when a restore changed it.
class TStoredRecordOwner {
 public:
  TStoredRecordOwner(TSaver& saver, std::string folder, std::string file, std::size_t size);
  // Reads the record; a missing file leaves it zero. Throws SettingsFolderError.
  void Load();
  bool Save();  // true when there was nothing to write
  // An owner over the block at `offset` of the complete settings file.
  TSettingsOwner Owner(std::size_t offset);

 private:
  TSaver& saver_;
  std::string folder_;
  std::string file_;
  std::vector<unsigned char> bytes_;
  bool changed_ = false;
};

}  // namespace quirlo::recording
