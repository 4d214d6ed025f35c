/*
 * Picks the folder that holds this user's feed sockets and checks it before it is used.
 * RuntimeSocketFolder takes QUIRLO_FEED_DIR first, then XDG_RUNTIME_DIR, and only when both are
 * unset or empty does it create quirlo-<euid> under TMPDIR or /tmp. Every candidate must be
 * absolute and then pass IsPrivateFolder, which refuses anything that is not a real folder owned
 * by the effective user with no group or other permission bits. A failure returns an empty path
 * and, when error is non-null, a message that names the folder.
 */
#include "quirlo/platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace quirlo {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string Octal(mode_t mode) {
  char text[8];
  // Only the permission bits, including set-id and sticky, are printed as four octal digits; for
  // example, 01777 gives "1777", which fits the eight-byte buffer with room for the terminator.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool IsPrivateFolder(const fs::path& folder, std::string* error) {
  const std::string name = "socket folder " + folder.string();
  struct stat st {};
  // lstat, not stat: a symbolic link is judged as itself, so a link even to a private folder fails
  // the S_ISDIR test below.
  if (::lstat(folder.c_str(), &st) != 0) {
    SetError(error, "cannot use " + name + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(error, "refusing " + name + ": it is not a folder");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    SetError(error, "refusing " + name + ": it belongs to user " + std::to_string(st.st_uid) +
                        ", not to this user (" + std::to_string(::geteuid()) + ")");
    return false;
  }
  // Mask 077 covers every group and other bit, so 0710 and 0755 are refused; the sticky and set-id
  // bits are not looked at here.
  if ((st.st_mode & 077) != 0) {
    SetError(error, "refusing " + name + ": group or others may use it (mode " +
                        Octal(st.st_mode) + "; it must be 0700)");
    return false;
  }
  return true;
}

fs::path RuntimeSocketFolder(std::string* error) {
  fs::path folder;
  if (const std::string d = Env("QUIRLO_FEED_DIR"); !d.empty()) {
    folder = d;
  } else if (const std::string x = Env("XDG_RUNTIME_DIR"); !x.empty()) {
    folder = x;
  } else {
    const std::string tmp = Env("TMPDIR");
    folder = fs::path(tmp.empty() ? "/tmp" : tmp) / ("quirlo-" + std::to_string(::geteuid()));
    // mkdir never follows a link at the last component and fails on anything that exists;
    // what exists is checked below like any other folder.
    if (::mkdir(folder.c_str(), 0700) == 0) {
      ::chmod(folder.c_str(), 0700);  // whatever the umask took away from the owner
    } else if (errno != EEXIST) {
      SetError(error, "cannot create socket folder " + folder.string() + ": " + std::strerror(errno));
      return {};
    }
  }
  if (!folder.is_absolute()) {
    SetError(error, "refusing socket folder " + folder.string() + ": not an absolute path");
    return {};
  }
  if (!IsPrivateFolder(folder, error)) return {};
  return folder;
}

}  // namespace quirlo
