// The machine side of keld-print: the root, the data set and driver, the printer, and the job
// settings built from the model's defaults and the command line.
#pragma once

#include <win32/base.h>
#include <win32/wingdi.h>

#include <filesystem>
#include <string>
#include <vector>

namespace keld::print {

// What the command line changes in the model's default job settings.
struct JobChoices {
  int copies = 0;        // 0: the default
  int duplex = 0;        // 0 default, 2 long edge, 3 short edge
  std::string paper;     // a paper name of the model's list, "" for the default
  bool landscape = false;
  bool mono = false;      // otherwise colour, on models that print it
  bool raster = false;
  int dpi = 0;           // 0: the default; else 300, 600 or 1200 when the model has it
  int bands = 0;         // 0: the printer's setting; else bands per raster page (1-8)
};

class Machine {
 public:
  // `root`: the machine root (empty: the layer's choice). Sets W32_MACHINE_ROOT for the process.
  explicit Machine(std::string const& root);

  // Installs the data set, the driver and the printer when missing. `existing`: the printer
  // must already exist (--printer).
  bool Prepare(std::string const& model, std::string const& printer, bool existing, std::string& error);
  // The model's default job settings with the choices applied (a full job settings record).
  bool JobSettings(std::u16string const& printer, JobChoices const& choices, std::vector<BYTE>& devmode,
                   std::string& error);
  // A device context of the preview printer: pages of the given size and resolution, each
  // saved as PNG.
  HDC PreviewDC(int width, int height, int dpi, std::filesystem::path const& png, std::string& error);

  std::filesystem::path Root() const { return root_; }
  std::string DriverFolder() const { return driver_.string(); }
  std::string ModelOf(std::u16string const& printer) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path driver_;
};

}  // namespace keld::print
