// What an emulator has to send that its (non-blocking) line has not yet taken. It holds at
// most kLimit bytes, so that a reader that stops reading costs dropped output, not memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quirlo::tools {

class PendingOutput {
 public:
  static constexpr std::size_t kLimit = 4096;

  // Adds `bytes` whole, or nothing (false) when they would pass the limit.
  bool Append(std::string_view bytes);
  // Writes what the line takes now; the rest waits for the next call.
  void Flush(int fd);

 private:
  std::string bytes_;
};

}  // namespace quirlo::tools
