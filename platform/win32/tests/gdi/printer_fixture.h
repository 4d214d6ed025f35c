// A machine root with the recording test driver installed and one printer on it, whose port
// is a file (so every job is delivered there), plus readers for the driver's call log and
// the pages it printed.
#pragma once

#include "support/machine_root.h"
#include "win32/error.h"
#include "win32/registry.h"
#include "win32/text.h"
#include "win32/wingdi.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace win32::test {

// One page of a printed job: the PPM image the recording driver wrote.
struct Page {
  int width = 0, height = 0;
  std::string rgb;  // width × height × 3 bytes
  std::string pixel(int x, int y) const { return rgb.substr((static_cast<std::size_t>(y) * width + x) * 3, 3); }
};

class RecordingPrinter : public MachineRootTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    log_ = root().path() / "recdrv.log";
    setenv("W32_RECDRV_LOG", log_.c_str(), 1);
    fs::path const dir = root().path() / "spool" / "drivers" / "w32x86" / "3";
    fs::create_directories(dir);
    fs::copy_file(W32_RECDRV_FILE, dir / "libRECDRV.so", fs::copy_options::overwrite_existing);
    DRIVER_INFO_2W driver{};
    driver.pName = const_cast<LPWSTR>(u"Recorder");
    driver.pDriverPath = const_cast<LPWSTR>(u"RECDRV.DLL");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    add_printer(u"Rec");
  }
  void TearDown() override { unsetenv("W32_RECDRV_LOG"); }

  // A printer of the recording driver whose port is the file <root>/<name>.out.
  void add_printer(std::u16string const& name) {
    std::u16string const port = to_utf16(output_path(name).string());
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pDriverName = const_cast<LPWSTR>(u"Recorder");
    info.pPortName = const_cast<LPWSTR>(port.c_str());
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
  }
  std::filesystem::path output_path(std::u16string const& printer) const {
    return root().path() / (to_utf8(printer) + ".out");
  }
  // Sets the recording driver's behaviour (see recdrv.cpp) for a printer.
  void set(char16_t const* value, DWORD data, char16_t const* printer = u"Rec") {
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(printer, &h, nullptr));
    ASSERT_EQ(SetPrinterDataW(h, value, REG_DWORD, reinterpret_cast<BYTE const*>(&data), 4), DWORD{ERROR_SUCCESS});
    ClosePrinter(h);
  }

  // The driver's calls so far, one line each; the log starts afresh.
  std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::istringstream in(MachineRoot::read_file(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(log_);
    return lines;
  }
  // Just the entry point names of the calls.
  std::vector<std::string> call_names() {
    std::vector<std::string> names;
    for (std::string const& line : calls()) names.push_back(line.substr(0, line.find(' ')));
    return names;
  }

  std::string output(std::u16string const& printer = u"Rec") const {
    return MachineRoot::read_file(output_path(printer));
  }
  // The pages of a delivered job: "DOC name\n", then PPM images, then "END\n".
  static std::vector<Page> pages(std::string const& job) {
    std::vector<Page> out;
    std::size_t at = 0;
    while ((at = job.find("P6\n", at)) != std::string::npos) {
      Page page;
      std::istringstream header(job.substr(at + 3, 32));
      int max = 0;
      header >> page.width >> page.height >> max;
      std::size_t const data = job.find("255\n", at) + 4;
      page.rgb = job.substr(data, static_cast<std::size_t>(page.width) * page.height * 3);
      out.push_back(page);
      at = data + page.rgb.size();
    }
    return out;
  }

 private:
  std::filesystem::path log_;
};

inline std::string rgb(BYTE r, BYTE g, BYTE b) { return std::string{char(r), char(g), char(b)}; }

}  // namespace win32::test
