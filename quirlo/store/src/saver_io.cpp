/*
 * Writes a whole file durably by writing a temporary sibling, flushing it, renaming it over the
 * target and then flushing the folder. A test hook made of two process-wide atomics can make any
 * one of these steps fail, with a chosen errno, for as long as a SaverWriteFault object is alive.
 */
#include "quirlo/store/saver_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;

namespace quirlo {
namespace {

// The armed fault: step + 1 (0 = none) and the errno it gives.
std::atomic<int> gFaultStep{0};
std::atomic<int> gFaultError{0};

// Each step asks Fails before its real system call; an armed step sets errno exactly as a real
// failure would and then reports failure.
bool Fails(SaverWriteStep step) {
  if (gFaultStep.load() != static_cast<int>(step) + 1) return false;
  errno = gFaultError.load();
  return true;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    // The fault is checked on every pass, so a write that completes in several parts can also be
    // made to fail.
    if (Fails(SaverWriteStep::Write)) return false;
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // A write interrupted by a signal is retried. A short count simply advances the pointer, and
      // the loop carries on until every byte is written.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncFolder(const fs::path& folder) {
  if (Fails(SaverWriteStep::SyncFolder)) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

fs::path TempName(const fs::path& target) {
  static std::atomic<unsigned> serial{0};
  fs::path tmp = target;
  // The process id plus a counter that rises with each call keep concurrent writers apart;
  // together with O_EXCL, an existing file of the same name makes the open fail instead of being
  // overwritten.
  tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  return tmp;
}

}  // namespace

bool WriteFileDurably(const fs::path& target, const void* data, std::size_t size) {
  const fs::path tmp = TempName(target);
  if (Fails(SaverWriteStep::Open)) return false;
  // 0666 less the umask, as any other new file of the user's gets.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size);
  ok = ok && !Fails(SaverWriteStep::Sync) && ::fsync(fd) == 0;
  // The descriptor is closed whatever happened before, and a failed close also makes the whole
  // write fail.
  ok = (::close(fd) == 0) && ok;
  ok = ok && !Fails(SaverWriteStep::Rename) && ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // A bare file name has no parent path, so the current folder "." is the one that gets flushed.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return SyncFolder(folder);
}

SaverWriteFault::SaverWriteFault(SaverWriteStep step, int error) {
  // The errno is stored before the step is armed, so Fails never sees the step armed together with
  // a stale error.
  gFaultError = error;
  gFaultStep = static_cast<int>(step) + 1;
}

SaverWriteFault::~SaverWriteFault() { gFaultStep = 0; }

}  // namespace quirlo
