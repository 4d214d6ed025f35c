// Opening a serial port the way every port of the program is opened: the port must exist
// (a port held by another program still exists), must be free, and must then really
// open. The first two failures have the fixed texts of each caller; the third used to
// read as "in use" although on Linux its usual cause is permission (the user is not in
// the group that owns the device, "dialout" on Debian) or a line that refuses the
// settings. Its message names the device and the reason and, for permission, how to get
// access.
#pragma once

#include <optional>
#include <string>

#include "quirlo/platform/serial_port.h"

namespace quirlo::acquisition {

enum class TPortOpen { Opened, NotFound, InUse, Failed };

// Checks and opens `port` on its DevicePath(); its line settings must already be set.
TPortOpen CheckAndOpen(SerialPort& port);

inline constexpr const char* kPortNotFoundCaption = "Error - Port Not Found";
inline constexpr const char* kPortInUseCaption = "Error - Port In Use";
inline constexpr const char* kPortOpenFailedCaption = "Error - Port Not Opened";
inline constexpr const char* kPortLostCaption = "Error - Port Lost";

// "The <role> COM port (COM5, /dev/ttyUSB0) could not be opened: <reason>." and, for a
// permission problem, the way to get access. `role` is e.g. "data acquisition".
std::string OpenFailedText(const std::string& role, int comNumber, const SerialPort& port);

// A failed open as every caller reports it: its own fixed texts for a missing and for a
// busy port, OpenFailedText for any other failure.
struct TPortOpenMessage {
  std::string text;
  std::string caption;
};
// CheckAndOpen; nothing when the port opened, else the message to show.
std::optional<TPortOpenMessage> OpenOrMessage(SerialPort& port, const std::string& role,
                                              int comNumber, const char* notFoundText,
                                              const char* inUseText);

}  // namespace quirlo::acquisition
