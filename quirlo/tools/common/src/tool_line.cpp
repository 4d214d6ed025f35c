/*
 * Reads the line options every emulator program shares, checks how they combine, and opens either
 * a new pseudo-terminal or the named serial device, leaving the descriptor to use in ToolLine::fd.
 * The instrument's main calls Take on each argument, Check once all arguments are read, and
 * OpenToolLine last.
 */
#include "quirlo/tools/tool_line.h"

#include <exception>
#include <fstream>
#include <iostream>

namespace quirlo::tools {

bool ToolLineOptions::Take(const CommandLine& args, int argc, char** argv, int& i) {
  const std::string arg = argv[i];
  if (arg == "--device") {
    device = args.Next(argc, argv, i);
  } else if (arg == "--pty") {
    usePty = true;
  } else if (arg == "--pty-link") {
    ptyLink = args.Next(argc, argv, i);
  } else if (arg == "--seconds") {
    seconds = args.Real(args.Next(argc, argv, i), "--seconds", 0, 1e9);
  } else {
    return false;
  }
  return true;
}

void ToolLineOptions::Check(const CommandLine& args) const {
  // usePty equal to having a device means both or neither were given, e.g. --pty with --device
  // gives true == true and fails.
  if (usePty == !device.empty()) args.Fail("give either --device PATH or --pty");
  if (!ptyLink.empty() && !usePty) args.Fail("--pty-link needs --pty");
}

bool OpenToolLine(const char* program, const ToolLineOptions& options, int baud, ToolLine& line) {
  const std::string& ptyLink = options.ptyLink;
  if (options.usePty) {
    try {
      line.pty = std::make_unique<PseudoTerminal>();
    } catch (const std::exception& e) {
      std::cerr << program << ": cannot create a pseudo-terminal: " << e.what() << "\n";
      return false;
    }
    // The emulator works on the master side; the printed slave path is what the other program
    // opens.
    line.fd = line.pty->MasterFd();
    // std::endl flushes, so a reader on a pipe gets the path at once, before the run starts.
    std::cout << line.pty->SlavePath() << std::endl;
    if (!ptyLink.empty()) {
      // trunc replaces the path of any earlier run, so the file holds only this run's path.
      std::ofstream link(ptyLink, std::ios::trunc);
      link << line.pty->SlavePath() << "\n";
      if (!link.flush()) {
        std::cerr << program << ": cannot write " << ptyLink << "\n";
        return false;
      }
    }
    return true;
  }
  line.port.SetDevicePath(options.device);
  if (!line.port.SetBaud(baud)) {
    std::cerr << program << ": unsupported baud rate " << baud << "\n";
    return false;
  }
  if (!line.port.Open()) {
    std::cerr << program << ": " << line.port.LastError() << "\n";
    return false;
  }
  line.fd = line.port.NativeHandle();
  return true;
}

}  // namespace quirlo::tools
