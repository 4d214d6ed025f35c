// Message boxes and file dialogs without a user interface: logged, or cancelled.
#include "win32/userui.h"

#include "win32/error.h"
#include "win32/text.h"

#include <cstdio>
#include <mutex>

namespace {

// The log keeps the latest messages only, so a long-running process that nobody reads the
// log of does not grow without bound.
constexpr std::size_t kLogLimit = 256;

std::mutex log_lock;
std::vector<std::string>& message_log() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace

extern "C" {

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
  std::string const line = (caption ? win32::to_utf8(win32::wview(caption)) : std::string("Error")) + ": " +
                           (text ? win32::to_utf8(win32::wview(text)) : std::string());
  std::fprintf(stderr, "%s\n", line.c_str());
  {
    std::lock_guard guard(log_lock);
    auto& log = message_log();
    if (log.size() >= kLogLimit) log.erase(log.begin());
    log.push_back(line);
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW) { return FALSE; }

DWORD CommDlgExtendedError() { return 0; }

}  // extern "C"

namespace win32 {

std::vector<std::string> take_message_log() {
  std::lock_guard guard(log_lock);
  std::vector<std::string> taken;
  taken.swap(message_log());
  return taken;
}

}  // namespace win32
