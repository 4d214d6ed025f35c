#include "quirlo/tools/pending_output.h"

#include <unistd.h>

#include <cerrno>

namespace quirlo::tools {

bool PendingOutput::Append(std::string_view bytes) {
  if (bytes_.size() + bytes.size() > kLimit) return false;
  bytes_ += bytes;
  return true;
}

void PendingOutput::Flush(int fd) {
  while (!bytes_.empty()) {
    const ssize_t w = ::write(fd, bytes_.data(), bytes_.size());
    if (w > 0) {
      bytes_.erase(0, static_cast<std::size_t>(w));
    } else if (!(w < 0 && errno == EINTR)) {
      break;  // the line is full (EAGAIN) or gone; try again next step
    }
  }
}

}  // namespace quirlo::tools
