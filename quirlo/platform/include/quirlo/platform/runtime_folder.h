// Where the program's local sockets live (the simulator feed, the live line feed).
//
// A socket in a folder that other users can write to could be replaced by theirs, so that
// they feed the program fake data or read its live values. The folder is therefore one only
// this user can enter:
//   1. $QUIRLO_FEED_DIR when set (tests and side-by-side runs choose their own),
//   2. else $XDG_RUNTIME_DIR, the session's private folder,
//   3. else "quirlo-<uid>" in $TMPDIR (or /tmp), made with mode 0700 when missing.
// Whichever it is, it must be a real folder (not a symbolic link), owned by this user, with
// no access for group or others; otherwise it is refused with a message that says why,
// and no socket is made.
#pragma once

#include <filesystem>
#include <string>

namespace quirlo {

// The checked folder, or an empty path with the reason in *error.
std::filesystem::path RuntimeSocketFolder(std::string* error);

// Whether `folder` is a real folder owned by this user that group and others cannot enter;
// false with the reason in *error.
bool IsPrivateFolder(const std::filesystem::path& folder, std::string* error);

}  // namespace quirlo
