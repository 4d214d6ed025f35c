/*
 * Saves and restores the program's settings as a single fixed-layout TSettingsFile image, divided
 * into lettered parts from 'a', each given as byte blocks of that struct. Each part has an owner
 * with store, apply and refresh callbacks. Parts up to Math are handled while holding the shared
 * recursive lock, and the others outside it. Restoring applies only the parts a file reaches, so a
 * shorter file still restores its leading parts. Files live in the saver's saved-settings folder
 * under their bare file name, and failures are reported through the UiService when one was given.
 */
#include "quirlo/recording/settings_manager.h"

#include <algorithm>
#include <cstring>

#include "quirlo/platform/ui_service.h"

namespace fs = std::filesystem;

namespace quirlo::recording {
namespace {

using Blocks = std::vector<std::pair<std::size_t, std::size_t>>;

// Yields the offset and size of one TSettingsFile member.
#define BLOCK(field)                                             \
  std::pair<std::size_t, std::size_t> {                          \
    offsetof(TSettingsFile, field), sizeof(TSettingsFile::field) \
  }

// Part values are letters, so 'c' has index 2.
int Index(TSettingsPart part) { return static_cast<char>(part) - 'a'; }

TSettingsPart PartAt(int index) { return static_cast<TSettingsPart>('a' + index); }

// The part reaches into the first `bytes` bytes of the file.
bool Covered(TSettingsPart part, std::size_t bytes) {
  // A block that only starts before the end of the file counts, so a part the file reaches in part
  // is covered.
  for (const auto& [offset, size] : PartBlocks(part))
    if (offset < bytes) return true;
  return false;
}

}  // namespace

Blocks PartBlocks(TSettingsPart part) {
  switch (part) {
    case TSettingsPart::Analog:
      return {BLOCK(AnalogCal), BLOCK(AnalogFilters)};
    case TSettingsPart::Rate:
      return {BLOCK(RateCal), BLOCK(RateFilters)};
    case TSettingsPart::Digital:
      return {BLOCK(DigitalCal), BLOCK(DigitalFilters)};
    case TSettingsPart::Channels:
      return {BLOCK(Channels)};
    case TSettingsPart::Math:
      return {BLOCK(Math)};
    case TSettingsPart::Chart:
      return {BLOCK(Chart)};
    case TSettingsPart::DisplayRates:
      // One block of two int32 widths starting at GraphIntervalMs, so it takes in whatever follows
      // that field up to that length.
      return {{offsetof(TSettingsFile, GraphIntervalMs), 2 * sizeof(std::int32_t)}};
    case TSettingsPart::RecordInterval:
      return {BLOCK(RecordInterval)};
    case TSettingsPart::SerialOut:
      return {BLOCK(SerialOut)};
    case TSettingsPart::Ports:
      return {BLOCK(Ports)};
    case TSettingsPart::SerialIn:
      return {BLOCK(SerialIn)};
  }
  return {};
}
#undef BLOCK

// Relies on the enum's order: every part declared up to Math is under the lock.
bool PartUnderAcquisitionLock(TSettingsPart part) { return part <= TSettingsPart::Math; }

TSettingsManager::TSettingsManager(TSaver& saver, std::recursive_mutex& lock, UiService* ui)
    : saver_(saver), lock_(lock), ui_(ui) {}

fs::path TSettingsManager::EnsureFolder() const {
  return saver_.EnsureFolder(kSavedSettingsFolder);
}

fs::path TSettingsManager::FolderPath() const { return saver_.FolderPath(kSavedSettingsFolder); }

// Any folder in the name is dropped, so "x/y.rcf" becomes FolderPath()/y.rcf.
fs::path TSettingsManager::PathOf(const std::string& name) const {
  return FolderPath() / FileNameOnly(name);
}

void TSettingsManager::SetOwner(TSettingsPart part, TSettingsOwner owner) {
  Owner(part) = std::move(owner);
}

// at() throws std::out_of_range for a part whose index is outside owners_.
TSettingsOwner& TSettingsManager::Owner(TSettingsPart part) { return owners_.at(Index(part)); }

std::string TSettingsManager::FileNameOnly(const std::string& chosen) {
  return fs::path(chosen).filename().string();
}

void TSettingsManager::Tell(const std::string& text, const std::string& caption) const {
  if (ui_ != nullptr) ui_->MessageBox(text, caption, MsgIcon::Error, MsgButtons::Ok);
}

// Parts under the lock are stored while holding it, and the rest are stored after it is released.
// An empty file name, or a failed save, is reported and gives false.
bool TSettingsManager::SaveAll(const std::string& name) {
  const std::string file = FileNameOnly(name);
  // Zero-filled, so a part nobody owns is written as zeros rather than stray memory.
  auto image = std::make_unique<TSettingsFile>();
  std::memset(image.get(), 0, sizeof *image);
  {
    std::lock_guard hold(lock_);
    for (int i = 0; i < kSettingsPartCount; ++i)
      if (PartUnderAcquisitionLock(PartAt(i)) && owners_[i].store) owners_[i].store(*image);
  }
  // The main chart stores its present settings into its record here (part f).
  for (int i = 0; i < kSettingsPartCount; ++i)
    if (!PartUnderAcquisitionLock(PartAt(i)) && owners_[i].store) owners_[i].store(*image);
  if (!file.empty() && saver_.Save(kSavedSettingsFolder, file, image.get(), sizeof *image))
    return true;
  Tell("The settings could not be saved to " + PathOf(file).string() + ".", "Save Settings");
  return false;
}

// An empty name skips the load, and the default LoadResult is then treated as a missing file. A
// SettingsFolderError is reported, and the result stays unread.
TRestoreResult TSettingsManager::RestoreAll(const std::string& name) {
  const std::string file = FileNameOnly(name);
  TRestoreResult result;
  auto loaded = std::make_unique<TSettingsFile>();
  LoadResult read;
  if (!file.empty()) {
    try {
      read = saver_.Load(kSavedSettingsFolder, file, loaded.get(), sizeof *loaded);
    } catch (const SettingsFolderError& e) {
      Tell(e.what(), "Restore Saved Settings");
      return result;
    }
  }
  if (!read.found || read.bytes == 0) {
    Tell("The settings file " + PathOf(file).string() +
             " is missing or empty. No setting was changed.",
         "Restore Saved Settings");
    return result;
  }
  result.read = true;
  result.bytes = read.bytes;

  // The file's bytes laid over the present records: a part the file reaches only partly
  // keeps its present values beyond the file's end.
  auto image = std::make_unique<TSettingsFile>();
  std::memset(image.get(), 0, sizeof *image);
  // Copies only the bytes the file holds. For example, a block at offset 100 of size 50 in a
  // 120-byte file copies 20 bytes and keeps the stored values for the other 30.
  const auto overlay = [&](int i) {
    for (const auto& [offset, size] : PartBlocks(PartAt(i))) {
      if (offset >= read.bytes) continue;
      const std::size_t n = std::min(size, read.bytes - offset);
      std::memcpy(reinterpret_cast<unsigned char*>(image.get()) + offset,
                  reinterpret_cast<const unsigned char*>(loaded.get()) + offset, n);
    }
  };
  // store first fills the image with the present values, then overlay puts the file's bytes over
  // them, and then apply returns an empty text on success or a reason. Parts without apply, or not
  // reached by the file, are skipped.
  const auto applyPart = [&](int i) {
    TSettingsOwner& owner = owners_[i];
    if (!Covered(PartAt(i), read.bytes) || !owner.apply) return;
    if (owner.store) owner.store(*image);
    overlay(i);
    const std::string refused = owner.apply(*image);
    if (refused.empty())
      result.applied.push_back(PartAt(i));
    else
      result.refused.push_back(std::string(1, static_cast<char>(PartAt(i))) + ": " + refused);
  };
  // Only parts that were applied are refreshed.
  const auto refreshPart = [&](int i) {
    const auto& applied = result.applied;
    if (owners_[i].refresh && std::find(applied.begin(), applied.end(), PartAt(i)) != applied.end())
      owners_[i].refresh();
  };

  {
    std::lock_guard hold(lock_);
    for (int i = 0; i < kSettingsPartCount; ++i)
      if (PartUnderAcquisitionLock(PartAt(i))) applyPart(i);
  }
  // Refreshes run in index order outside the lock. A part is refreshed after every part under the
  // lock has been applied and after its own apply.
  for (int i = 0; i < kSettingsPartCount; ++i) {
    if (!PartUnderAcquisitionLock(PartAt(i))) applyPart(i);
    refreshPart(i);
  }
  if (!result.refused.empty()) {
    std::string text = "Some saved settings in " + PathOf(file).string() + " were not applied:";
    for (const auto& r : result.refused) text += "\n" + r;
    Tell(text, "Restore Saved Settings");
  }
  return result;
}

// "data/run1.csv" gives "run1.rcf": the folder is dropped and the extension is replaced.
std::string RecordingSettingsName(const std::string& recordingPath) {
  return fs::path(recordingPath).filename().replace_extension(".rcf").string();
}

}  // namespace quirlo::recording
