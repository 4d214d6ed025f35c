/*
 * Tests TSettingsManager's save and restore of one TSettingsFile, which is split into parts a to
 * k. The fake owners mirror a settings file in the bytes of "present": store copies a part's
 * blocks out of it, and apply copies them back, logging whether another thread could take the
 * lock. Rig builds a TSaver in a temp folder, wires the fake owners and records UI messages. The
 * tests cover a round trip and its order, short and long files, missing and empty files, a refused
 * part, name-only paths and a failed write. They then follow TReplaySettingsGuard's "temp.rcf"
 * through replay, Resume and a start after a crash.
 */
#include "quirlo/recording/settings_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/recording/replay_settings.h"
#include "quirlo/store/saver_io.h"

namespace quirlo::recording {
namespace {

namespace fs = std::filesystem;
using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

// A saved file is exactly this many bytes, as the first test checks.
constexpr std::size_t kFileSize = sizeof(TSettingsFile);

// Owners whose records are the bytes of one TSettingsFile ("present"): each part stores and
// takes exactly its blocks, logs what it does and whether the acquisition lock was held.
struct FakeOwners {
  // This mutex is handed to the manager as its acquisition lock.
  std::recursive_mutex lock;
  std::vector<unsigned char> present = std::vector<unsigned char>(kFileSize);
  std::vector<std::string> log;
  // Part ids start at 'a', so the value 0 means that no part refuses.
  char refuse = 0;  // this part refuses what it is given

  bool LockHeldElsewhere() {
    // Asked from another thread: a recursive mutex would let this one in again.
    return std::async(std::launch::async,
                      [this] {
                        // The attempt fails only while some thread holds the lock, and the unlock
                        // follows at once so that the probe leaves the lock as it was.
                        if (!lock.try_lock()) return true;
                        lock.unlock();
                        return false;
                      })
        .get();
  }

  void Wire(TSettingsManager& manager) {
    // Each part is taken as the enum value 'a' + i, so the log names parts by that letter.
    for (int i = 0; i < kSettingsPartCount; ++i) {
      const auto part = static_cast<TSettingsPart>('a' + i);
      const char id = static_cast<char>(part);
      TSettingsOwner owner;
      // Only this part's blocks are copied, so a saved file carries present's bytes exactly where
      // some part owns them.
      owner.store = [this, part](TSettingsFile& file) {
        for (const auto& [offset, size] : PartBlocks(part))
          std::memcpy(reinterpret_cast<unsigned char*>(&file) + offset, &present[offset], size);
      };
      owner.apply = [this, part, id](const TSettingsFile& file) -> std::string {
        // The log entry is written before the refusal check, so a refused part still shows an
        // apply but never a refresh.
        log.push_back(std::string("apply ") + id + (LockHeldElsewhere() ? " locked" : ""));
        // Returning text refuses the part and leaves present untouched, while an empty string
        // accepts it.
        if (id == refuse) return "out of range";
        for (const auto& [offset, size] : PartBlocks(part))
          std::memcpy(&present[offset], reinterpret_cast<const unsigned char*>(&file) + offset,
                      size);
        return {};
      };
      owner.refresh = [this, id] {
        log.push_back(std::string("refresh ") + id + (LockHeldElsewhere() ? " locked" : ""));
      };
      manager.SetOwner(part, std::move(owner));
    }
  }
};

// Byte i is seed + 7i mod 256, so seed 1 gives 1, 8, 15 and so on. Two seeds less than 256 apart
// differ in every byte, so any byte that is restored or left alone shows up in a comparison.
std::vector<unsigned char> Pattern(unsigned char seed) {
  std::vector<unsigned char> bytes(kFileSize);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(seed + i * 7);
  return bytes;
}

void PutFile(const fs::path& p, const std::vector<unsigned char>& bytes) {
  // The parent folder is created so a file can be placed in "Saved Settings" before the manager
  // has written anything there.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Members are built in declaration order, so the saver, owners and ui exist before the manager
// that refers to them, and wiring happens once the manager is built.
struct Rig {
  TempDir root;
  TSaver saver{root.path()};
  FakeOwners owners;
  ScriptedUiService ui;
  TSettingsManager manager{saver, owners.lock, &ui};
  Rig() { owners.Wire(manager); }
  fs::path Saved(const std::string& name) const { return root.path() / "Saved Settings" / name; }
};

TEST(qrec_TSettingsManager, SavesEveryPartAndRestoresItInOrder) {
  Rig rig;
  rig.owners.present = Pattern(1);  // a non-default value in every byte of every part
  // SaveAll takes a bare name, and the file lands under "Saved Settings" in the saver's root.
  ASSERT_TRUE(rig.manager.SaveAll("mine.cfg"));
  const std::string saved = ReadFileBytes(rig.Saved("mine.cfg"));
  ASSERT_EQ(saved.size(), kFileSize);
  EXPECT_EQ(0, std::memcmp(saved.data(), Pattern(1).data(), kFileSize));

  rig.owners.present = Pattern(99);
  const auto result = rig.manager.RestoreAll("mine.cfg");
  EXPECT_TRUE(result.read);
  // All 11 parts are applied, and present returns to the saved pattern.
  EXPECT_EQ(result.applied.size(), 11u);
  EXPECT_EQ(rig.owners.present, Pattern(1));
  // a-e taken in one hold of the acquisition lock; their refreshes and f-k after it.
  EXPECT_EQ(
      rig.owners.log,
      (std::vector<std::string>{
          "apply a locked", "apply b locked", "apply c locked", "apply d locked", "apply e locked",
          "refresh a",      "refresh b",      "refresh c",      "refresh d",      "refresh e",
          "apply f",        "refresh f",      "apply g",        "refresh g",      "apply h",
          "refresh h",      "apply i",        "refresh i",      "apply j",        "refresh j",
          "apply k",        "refresh k"}));
  // A restore in which every part succeeds shows the user nothing.
  EXPECT_EQ(rig.ui.CallCount(), 0u);
}

TEST(qrec_TSettingsManager, AShortOrLongFileIsUsedAsFarAsItGoes) {
  struct Case {
    const char* what;
    std::size_t length;   // of the file on disk
    std::string applied;  // parts applied, in order
  } const cases[] = {
      {"cut inside the analog calibration", 100, "a"},
      {"cut inside the frequency records", 4000, "ab"},
      {"cut inside the analog filters", 5000, "abc"},
      {"cut inside the channel table", offsetof(TSettingsFile, Channels) + 10, "abcd"},
      {"ends where the chart begins", offsetof(TSettingsFile, Chart), "abcde"},
      {"cut inside the serial inputs", kFileSize - 1, "abcdefghijk"},
      {"longer, from another build", kFileSize + 50, "abcdefghijk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    auto file = Pattern(1);
    // Padding is added only past the full size, so the 0x55 bytes never reach any part's records.
    file.resize(c.length, 0x55);
    PutFile(rig.Saved("other.cfg"), file);
    rig.owners.present = Pattern(99);
    // A part is applied once the file reaches into it: 100 bytes apply part a, while a file ending
    // exactly at offsetof(Chart) applies a to e and not f.
    const auto result = rig.manager.RestoreAll("other.cfg");
    std::string applied;
    for (auto p : result.applied) applied += static_cast<char>(p);
    EXPECT_EQ(applied, c.applied);
    // The bytes the file has, over the present records of the parts it reaches; every
    // other byte as it was.
    auto expected = Pattern(99);
    // Applied parts take only the bytes the file has, so at length 100 bytes 0 to 99 of part a
    // come from the file and the rest of it keeps Pattern(99).
    for (char id : c.applied)
      for (const auto& [offset, size] : PartBlocks(static_cast<TSettingsPart>(id)))
        for (std::size_t i = offset; i < offset + size && i < c.length; ++i) expected[i] = file[i];
    EXPECT_EQ(rig.owners.present, expected);
    EXPECT_EQ(rig.ui.CallCount(), 0u);
  }
}

TEST(qrec_TSettingsManager, AnEmptyOrMissingFileChangesNothingAndTellsTheUser) {
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "missing");
    Rig rig;
    // A zero-byte file must be treated the same as no file.
    if (empty) PutFile(rig.Saved("none.cfg"), {});
    rig.owners.present = Pattern(99);
    const auto result = rig.manager.RestoreAll("none.cfg");
    EXPECT_FALSE(result.read);
    EXPECT_TRUE(result.applied.empty());
    // Nothing is applied or refreshed, and exactly one message names the full path.
    EXPECT_TRUE(rig.owners.log.empty());
    EXPECT_EQ(rig.owners.present, Pattern(99));
    ASSERT_EQ(rig.ui.CallCount(), 1u);
    EXPECT_EQ(rig.ui.Calls()[0].text, "The settings file " + rig.Saved("none.cfg").string() +
                                          " is missing or empty. No setting was changed.");
  }
}

TEST(qrec_TSettingsManager, APartItsOwnerRefusesStaysAndTheUserIsTold) {
  Rig rig;
  PutFile(rig.Saved("bad.cfg"), Pattern(1));
  rig.owners.present = Pattern(99);
  // Part d refuses, and the other ten parts are still applied.
  rig.owners.refuse = 'd';
  const auto result = rig.manager.RestoreAll("bad.cfg");
  EXPECT_EQ(result.applied.size(), 10u);
  // A refusal is reported as the part's letter, a colon and the owner's text.
  EXPECT_EQ(result.refused, (std::vector<std::string>{"d: out of range"}));
  // Only the first channel-table block is compared, and it must still hold the values from before
  // the restore.
  const auto [offset, size] = PartBlocks(TSettingsPart::Channels)[0];
  EXPECT_EQ(0, std::memcmp(&rig.owners.present[offset], &Pattern(99)[offset], size));
  EXPECT_EQ(0, std::memcmp(&rig.owners.present[0], &Pattern(1)[0], offset));  // a-c taken
  // No refresh for a part that was not taken.
  EXPECT_EQ(std::count(rig.owners.log.begin(), rig.owners.log.end(), "refresh d"), 0);
  ASSERT_EQ(rig.ui.CallCount(), 1u);
  // The user's single message includes the refusal text.
  EXPECT_NE(rig.ui.Calls()[0].text.find("d: out of range"), std::string::npos);
}

TEST(qrec_TSettingsManager, OnlyTheFileNameIsUsed) {
  Rig rig;
  rig.owners.present = Pattern(3);
  // The folder in the given path is dropped: the file goes to "Saved Settings" under its own name,
  // and the other folder is never created.
  ASSERT_TRUE(rig.manager.SaveAll((rig.root.path() / "elsewhere" / "mine.cfg").string()));
  EXPECT_TRUE(fs::exists(rig.Saved("mine.cfg")));
  EXPECT_FALSE(fs::exists(rig.root.path() / "elsewhere"));
  rig.owners.present = Pattern(4);
  EXPECT_TRUE(rig.manager.RestoreAll("/some/other/folder/mine.cfg").read);
  EXPECT_EQ(rig.owners.present, Pattern(3));
  // The recording's folder is dropped and its extension becomes .rcf.
  EXPECT_EQ(RecordingSettingsName("/home/u/Data/run1.csv"), "run1.rcf");
}

TEST(qrec_TSettingsManager, AFailedSaveIsReportedAndKeepsTheOldFile) {
  Rig rig;
  rig.owners.present = Pattern(1);
  ASSERT_TRUE(rig.manager.SaveAll("mine.cfg"));
  rig.owners.present = Pattern(2);
  {
    // The write fault lasts only inside this block, and the save made before it must survive
    // untouched.
    SaverWriteFault fault(SaverWriteStep::Write);
    EXPECT_FALSE(rig.manager.SaveAll("mine.cfg"));
  }
  const std::string kept = ReadFileBytes(rig.Saved("mine.cfg"));
  ASSERT_EQ(kept.size(), kFileSize);
  EXPECT_EQ(0, std::memcmp(kept.data(), Pattern(1).data(), kFileSize));
  ASSERT_EQ(rig.ui.CallCount(), 1u);
  // The message names the full path the save was aimed at.
  EXPECT_EQ(rig.ui.Calls()[0].text,
            "The settings could not be saved to " + rig.Saved("mine.cfg").string() + ".");
}

// ---- "temp.rcf" while a saved file is graphed or replayed ----

TEST(qrec_TReplaySettingsGuard, ASecondGraphKeepsTheFirstCopyAndResumeRestoresAndDeletesIt) {
  Rig rig;
  TReplaySettingsGuard guard(rig.manager);
  const auto user = Pattern(1);
  rig.owners.present = user;
  // The first save copies the user's own settings to temp.rcf and leaves the guard pending.
  ASSERT_TRUE(guard.SaveBeforeReplay());
  EXPECT_TRUE(guard.Pending());
  rig.owners.present = Pattern(2);        // the first recording's settings
  // A save made while the guard is pending keeps the first copy, so Resume brings back Pattern(1)
  // rather than the first recording's Pattern(2).
  ASSERT_TRUE(guard.SaveBeforeReplay());  // a second graph
  rig.owners.present = Pattern(3);
  EXPECT_TRUE(guard.RestoreAfterReplay());  // Resume
  EXPECT_EQ(rig.owners.present, user);
  EXPECT_FALSE(guard.Pending());
  // After a restore the copy is gone, so a second Resume returns false and changes nothing.
  EXPECT_FALSE(guard.RestoreAfterReplay());  // a second Resume changes nothing
  EXPECT_EQ(rig.owners.present, user);
}

TEST(qrec_TReplaySettingsGuard, ACopyLeftByACrashIsRestoredAtStartThenDeleted) {
  TempDir root;
  {
    TSaver saver(root.path());
    std::recursive_mutex lock;
    TSettingsManager manager(saver, lock, nullptr);
    std::vector<unsigned char> present = Pattern(1);
    // Only the Math part stores anything, with no apply or refresh, so only its block in the copy
    // is known and compared later.
    manager.SetOwner(TSettingsPart::Math, {[&](TSettingsFile& f) {
                                             std::memcpy(&f.Math,
                                                         &present[offsetof(TSettingsFile, Math)],
                                                         sizeof f.Math);
                                           },
                                           {},
                                           {}});
    ASSERT_TRUE(TReplaySettingsGuard(manager).SaveBeforeReplay());
  }         // the program ends without Resume
  Rig rig;  // next start, same folder
  fs::create_directories(rig.Saved(""));
  // The copy left behind is moved into a fresh Rig's folder so that it can be recovered there.
  fs::copy_file(root.path() / "Saved Settings" / "temp.rcf", rig.Saved("temp.rcf"));
  TReplaySettingsGuard guard(rig.manager);
  rig.owners.present = Pattern(9);
  // Recovery applies the copy and deletes it, so a second call finds nothing and returns false.
  EXPECT_TRUE(guard.RecoverAtStartup());
  EXPECT_FALSE(fs::exists(rig.Saved("temp.rcf")));
  const std::size_t math = offsetof(TSettingsFile, Math);
  EXPECT_EQ(0,
            std::memcmp(&rig.owners.present[math], &Pattern(1)[math], sizeof(TSettingsFile::Math)));
  EXPECT_FALSE(guard.RecoverAtStartup());  // nothing left for the start after
}

TEST(qrec_TReplaySettingsGuard, ACopyThatCannotBeWrittenChangesNothingAndTellsTheUser) {
  Rig rig;
  TReplaySettingsGuard guard(rig.manager);
  {
    // Failing the sync step makes the copy fail after its write.
    SaverWriteFault fault(SaverWriteStep::Sync);
    EXPECT_FALSE(guard.SaveBeforeReplay());
  }
  EXPECT_FALSE(guard.Pending());
  EXPECT_EQ(rig.ui.CallCount(), 1u);
  // The folder exists but holds no file, so nothing half-written is left for RecoverAtStartup, and
  // one message tells the user.
  EXPECT_TRUE(fs::is_empty(rig.root.path() / "Saved Settings"));
}

TEST(qrec_TReplaySettingsGuard, RestoresTheRecordingsSettingsWhenThereAreAny) {
  Rig rig;
  TReplaySettingsGuard guard(rig.manager);
  rig.owners.present = Pattern(5);
  // When the recording has no .rcf beside the name RecordingSettingsName gives, the call returns
  // false without a message.
  EXPECT_FALSE(guard.RestoreRecordingSettings("/data/run1.csv"));
  EXPECT_EQ(rig.ui.CallCount(), 0u);  // no recording settings is no error
  // Saving under that name creates the recording's settings, which the next call then restores.
  ASSERT_TRUE(rig.manager.SaveAll(RecordingSettingsName("/data/run1.csv")));
  rig.owners.present = Pattern(6);
  EXPECT_TRUE(guard.RestoreRecordingSettings("/data/run1.csv"));
  EXPECT_EQ(rig.owners.present, Pattern(5));
}

}  // namespace
}  // namespace quirlo::recording
