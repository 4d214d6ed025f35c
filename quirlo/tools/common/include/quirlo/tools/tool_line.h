// The line an emulator program talks on: a pseudo-terminal it makes (its far side's path
// printed on stdout, and written to a link file for scripts) or a real serial device.
#pragma once

#include <memory>
#include <string>

#include "quirlo/platform/pty.h"
#include "quirlo/platform/serial_port.h"

namespace quirlo::tools {

struct ToolLine {
  std::unique_ptr<PseudoTerminal> pty;
  SerialPort port;
  int fd = -1;  // what the emulator reads and writes
};

// Opens the pseudo-terminal (usePty) or `device` at `baud`. On failure, writes the reason
// after the program's name to stderr and answers false.
bool OpenToolLine(const char* program, bool usePty, const std::string& ptyLink,
                  const std::string& device, int baud, ToolLine& line);

}  // namespace quirlo::tools
