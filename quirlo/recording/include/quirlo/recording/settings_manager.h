// TSettingsManager: saves every settings record at once into a complete settings file in
// "Saved Settings" (SaveAll) and applies one back (RestoreAll).
//
// The records belong to their owners (calibration, filters, channel table, math, main
// chart, display rates, recorder, serial output and inputs). The manager does not know
// them: the program wires one TSettingsOwner per part, and the manager only moves bytes
// and keeps the order:
//
//   a analog calibration + analog filters    g graph and readout refresh intervals
//   b frequency inputs + rate filters        h recording interval
//   c digital inputs + digital filters       i serial output
//   d channel table                          j port settings (output port reopened)
//   e math expressions                       k serial inputs (ports reopened)
//   f main chart
//
// Parts a-e are records the acquisition thread reads on every cycle, so they are stored and
// applied in one hold of the acquisition lock: a cycle sees either the old set-up or the new
// one, never a mix. Their refreshes (dialogs, name broadcasts) and parts f-k, which reopen
// ports and may show messages, run after the lock is released.
//
// A short or damaged file (another build's, or cut off) is used as far as it goes: each
// part the file reaches is applied, a part it reaches only partly takes the bytes it has
// over the owner's present record, and the parts beyond its end stay as they are. Every
// part still passes its owner's checks; a part an owner refuses stays as it was and the
// user is told. An empty or missing file changes nothing, and the user is told.
//
// Runs on the thread that owns the forms (the GUI thread, or the headless runner's).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quirlo/recording/settings_file.h"
#include "quirlo/store/saver.h"

namespace quirlo {
class UiService;
}

namespace quirlo::recording {

inline constexpr const char* kSavedSettingsFolder = "Saved Settings";

// The parts in the order they are applied.
enum class TSettingsPart : char {
  Analog = 'a',
  Rate,
  Digital,
  Channels,
  Math,
  Chart,
  DisplayRates,
  RecordInterval,
  SerialOut,
  Ports,
  SerialIn,
};
inline constexpr int kSettingsPartCount = 11;

// The owner of one part. Missing functions do nothing (an owner without a refresh).
struct TSettingsOwner {
  // Copies the owner's present record(s) into their place in the file.
  std::function<void(TSettingsFile&)> store;
  // Checks and takes the record(s) from the file: "" when taken, else why they were
  // refused (the owner then keeps what it had).
  std::function<std::string(const TSettingsFile&)> apply;
  // Shows the new records (dialogs, broadcasts); after the acquisition lock is released.
  std::function<void()> refresh;
};

// Where a part's records lie in the file (one or two blocks).
std::vector<std::pair<std::size_t, std::size_t>> PartBlocks(TSettingsPart part);
// True when the part is stored and applied under the acquisition lock (a-e).
bool PartUnderAcquisitionLock(TSettingsPart part);

struct TRestoreResult {
  bool read = false;         // the file was found and held at least one byte
  std::size_t bytes = 0;     // bytes read (at most sizeof(TSettingsFile))
  std::vector<TSettingsPart> applied;   // in order
  std::vector<std::string> refused;     // "<part>: reason"
};

class TSettingsManager {
 public:
  // `lock` is the acquisition lock; `ui` (may be null) tells the user about failures.
  TSettingsManager(TSaver& saver, std::recursive_mutex& lock, UiService* ui);

  // Makes sure "Saved Settings" exists and returns its path. Throws SettingsFolderError.
  std::filesystem::path EnsureFolder() const;
  std::filesystem::path FolderPath() const;
  // The path `name` (file name only) has in "Saved Settings".
  std::filesystem::path PathOf(const std::string& name) const;

  void SetOwner(TSettingsPart part, TSettingsOwner owner);

  // Writes the complete settings file `name` into "Saved Settings"; only the file name of
  // `name` is used, whatever folder it names. False (and the user is told) on failure.
  bool SaveAll(const std::string& name);
  // Reads `name` from "Saved Settings" (".mfg" twin and backups as for every settings
  // file) and applies it part by part as described above.
  TRestoreResult RestoreAll(const std::string& name);

  // The file name part of a chosen path ("/any/where/mine.cfg" -> "mine.cfg").
  static std::string FileNameOnly(const std::string& chosen);

 private:
  void Tell(const std::string& text, const std::string& caption) const;
  TSettingsOwner& Owner(TSettingsPart part);

  TSaver& saver_;
  std::recursive_mutex& lock_;
  UiService* ui_;
  std::array<TSettingsOwner, kSettingsPartCount> owners_;
};

// The settings a recording was made with: "run1.csv" -> "run1.rcf" in "Saved Settings".
std::string RecordingSettingsName(const std::string& recordingPath);

}  // namespace quirlo::recording
