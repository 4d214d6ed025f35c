#include "quirlo/tools/tool_line.h"

#include <exception>
#include <fstream>
#include <iostream>

namespace quirlo::tools {

bool OpenToolLine(const char* program, bool usePty, const std::string& ptyLink,
                  const std::string& device, int baud, ToolLine& line) {
  if (usePty) {
    try {
      line.pty = std::make_unique<PseudoTerminal>();
    } catch (const std::exception& e) {
      std::cerr << program << ": cannot create a pseudo-terminal: " << e.what() << "\n";
      return false;
    }
    line.fd = line.pty->MasterFd();
    std::cout << line.pty->SlavePath() << std::endl;
    if (!ptyLink.empty()) {
      std::ofstream link(ptyLink, std::ios::trunc);
      link << line.pty->SlavePath() << "\n";
      if (!link.flush()) {
        std::cerr << program << ": cannot write " << ptyLink << "\n";
        return false;
      }
    }
    return true;
  }
  line.port.SetDevicePath(device);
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
