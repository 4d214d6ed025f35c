// The line an emulator program talks on: a pseudo-terminal it makes (its far side's path
// printed on stdout, and written to a link file for scripts) or a real serial device; and
// the options that choose it and how long the program runs.
#pragma once

#include <memory>
#include <string>

#include "quirlo/platform/pty.h"
#include "quirlo/platform/serial_port.h"
#include "quirlo/tools/command_line.h"

namespace quirlo::tools {

struct ToolLine {
  std::unique_ptr<PseudoTerminal> pty;
  SerialPort port;
  int fd = -1;  // what the emulator reads and writes
};

// --device PATH, --pty, --pty-link FILE and --seconds N, the options every emulator
// program takes.
struct ToolLineOptions {
  std::string device;
  std::string ptyLink;
  bool usePty = false;
  double seconds = 0;  // 0: run until SIGINT/SIGTERM

  // Takes option argv[i] (and its value, advancing i past it) when it is one of these;
  // false for any other option.
  bool Take(const CommandLine& args, int argc, char** argv, int& i);
  // Ends the program through `args` unless exactly one of --device and --pty is given and
  // --pty-link comes only with --pty.
  void Check(const CommandLine& args) const;
};

// Opens the pseudo-terminal (--pty) or the device at `baud`. On failure, writes the reason
// after the program's name to stderr and answers false.
bool OpenToolLine(const char* program, const ToolLineOptions& options, int baud, ToolLine& line);

}  // namespace quirlo::tools
