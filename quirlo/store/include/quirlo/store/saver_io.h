// Durable whole-file writes for the settings store.
//
// A settings file is replaced, never edited in place: the bytes go to a temporary file in
// the same folder, which is flushed to the disk (fsync) before it is renamed over the
// target, and the folder is flushed after the rename so the new name survives a power
// cut. A crash at any moment leaves either the old file or the new one, whole, and a
// failed write removes its temporary file.
//
// Every system call of a write goes through one seam so a test can make any step fail
// (SaverWriteFault).
#pragma once

#include <cstddef>
#include <filesystem>

namespace quirlo {

enum class SaverWriteStep { Open, Write, Sync, Rename, SyncFolder };

// Writes `size` bytes as the whole new content of `target`. False on any failure; then
// `target` is as it was before (a failure of the final folder flush leaves the new file
// in place but still reports false, since it may not survive a power cut).
bool WriteFileDurably(const std::filesystem::path& target, const void* data,
                      std::size_t size);

// While alive, the chosen step of every durable write fails with `error` (errno value).
// Tests only; one at a time.
class SaverWriteFault {
 public:
  explicit SaverWriteFault(SaverWriteStep step, int error = 5 /* EIO */);
  ~SaverWriteFault();
  SaverWriteFault(const SaverWriteFault&) = delete;
  SaverWriteFault& operator=(const SaverWriteFault&) = delete;
};

}  // namespace quirlo
