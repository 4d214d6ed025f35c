/*
 * Opens a serial port and turns each failure into a message for the user. CheckAndOpen sorts the
 * outcome into not found, in use, opened or failed. OpenOrMessage pairs that outcome with its text
 * and caption, with no message on success. For any other failure, OpenFailedText states the role,
 * the COM number, the device path and the port's error. When access is denied, it adds advice that
 * names the group that owns the device, if that group can be looked up.
 */
#include "quirlo/acquisition/port_open.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>

namespace quirlo::acquisition {

namespace {

// The device's owning group, for the permission advice ("" when unknown).
std::string DeviceGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  group g{};
  group* found = nullptr;
  char buffer[4096];
  // A group that is unknown, or whose entry does not fit the 4096-byte buffer, gives "", and the
  // caller then falls back to general advice.
  if (::getgrgid_r(st.st_gid, &g, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    return {};
  }
  return found->gr_name;
}

}  // namespace

TPortOpen CheckAndOpen(SerialPort& port) {
  const std::string path = port.DevicePath();
  // Existence is checked before use, so a missing device is reported as not found rather than as a
  // failed open.
  if (!SerialPort::ExistsPath(path)) return TPortOpen::NotFound;
  if (SerialPort::InUsePath(path)) return TPortOpen::InUse;
  if (port.Open()) return TPortOpen::Opened;
  // Taken by someone between the check and the open: that is still "in use".
  return port.LastErrorCode() == EBUSY ? TPortOpen::InUse : TPortOpen::Failed;
}

std::optional<TPortOpenMessage> OpenOrMessage(SerialPort& port, const std::string& role,
                                              int comNumber, const char* notFoundText,
                                              const char* inUseText) {
  switch (CheckAndOpen(port)) {
    case TPortOpen::Opened: return std::nullopt;
    case TPortOpen::NotFound: return TPortOpenMessage{notFoundText, kPortNotFoundCaption};
    case TPortOpen::InUse: return TPortOpenMessage{inUseText, kPortInUseCaption};
    case TPortOpen::Failed: break;
  }
  return TPortOpenMessage{OpenFailedText(role, comNumber, port), kPortOpenFailedCaption};
}

std::string OpenFailedText(const std::string& role, int comNumber, const SerialPort& port) {
  const std::string path = port.DevicePath();
  // For role "data acquisition" and comNumber 3 this reads "The data acquisition COM port (COM3,
  // <path>) could not be opened: <error>.".
  std::string text = "The " + role + " COM port (COM" + std::to_string(comNumber) + ", " +
                     path + ") could not be opened: " + port.LastError() + ".";
  const int err = port.LastErrorCode();
  // Only a denied access (EACCES or EPERM) gets the group-membership advice; other errors end with
  // the port's own error text.
  if (err == EACCES || err == EPERM) {
    const std::string group = DeviceGroup(path);
    text += "\n\nYou have no permission to use " + path + ". ";
    if (!group.empty()) {
      text += "Add your user to the group \"" + group + "\" that owns it (sudo usermod -aG " +
              group + " $USER), then log out and in again.";
    } else {
      text += "Add your user to the group that owns it (\"dialout\" on Debian), then log "
              "out and in again.";
    }
  }
  return text;
}

}  // namespace quirlo::acquisition
