// A print-system host for the KELD driver: it lays the data set into a machine root, installs
// drivers and printers, and talks to a printer's configuration module (KELD_UI) the way the
// spooler does, by loading the module that the driver's registration names and calling its
// entry points. keld-admin is its command line; tests use it directly.
#pragma once

#include <keld/qvdevmode.h>

#include <win32/base.h>
#include <win32/winddiui.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace keld::host {

// The configuration module of one printer's driver, loaded for as long as the object lives.
class Printer {
 public:
  ~Printer();
  Printer(Printer const&) = delete;
  Printer& operator=(Printer const&) = delete;

  std::u16string const& name() const { return name_; }
  HANDLE handle() const { return handle_; }
  HMODULE module() const { return module_; }
  std::string Model() const;

  // DrvDeviceCapabilities with the printer's own settings.
  DWORD Capability(WORD index, void* output) const;
  std::vector<WORD> Words(WORD index) const;                           // DC_PAPERS, DC_BINS
  std::vector<std::u16string> Names(WORD index, std::size_t chars) const;  // DC_PAPERNAMES, DC_BINNAMES

  // The merged record (DrvDocumentPropertySheets, simple form): the printer's defaults and
  // default record, then `input` when given. False with `error` set.
  bool Settings(std::vector<BYTE> const* input, QVDEVMODE& record, std::string& error) const;
  // DrvConvertDevMode of `input` into a record of public size `publicSize` (188, 212, 220).
  bool Convert(std::vector<BYTE> const& input, WORD publicSize, std::vector<BYTE>& output, std::string& error) const;
  // DrvPrinterEvent.
  bool Event(int event, std::string& error) const;
  // Installed options as printer data ("DeviceOption", "SourceOption").
  bool SetOptions(WORD options, WORD sources, std::string& error) const;
  void Options(WORD& options, WORD& sources) const;

 private:
  friend class Host;
  Printer() = default;
  std::u16string name_;
  HANDLE handle_ = nullptr;
  HMODULE module_ = nullptr;
  PFN_DrvDeviceCapabilities caps_ = nullptr;
  PFN_DrvDocumentPropertySheets documentProperties_ = nullptr;
  PFN_DrvConvertDevMode convert_ = nullptr;
  PFN_DrvPrinterEvent printerEvent_ = nullptr;
};

class Host {
 public:
  // Uses the machine root `root` (empty: the layer's choice) for this process.
  explicit Host(std::filesystem::path const& root);
  std::filesystem::path const& root() const { return root_; }
  std::filesystem::path DriverFolder() const;

  // Lays the data set into the driver folder (when missing), registers the model's driver
  // (rendering KELD_UM, configuration KELD_UI, data KELDDATA), adds the printer on "FILE:" and
  // sends it the initialise event, as installing a printer does.
  bool Install(std::string const& model, std::string const& printer, std::string& error);
  // Loads the configuration module of the printer's driver.
  std::unique_ptr<Printer> Open(std::string const& printer, std::string& error) const;

  // The installed printers, drivers, and the printer-data values of a printer as text.
  std::vector<std::string> PrinterNames() const;
  std::vector<std::string> DriverNames() const;
  std::vector<std::pair<std::string, std::string>> PrinterData(std::string const& printer) const;

  // The language the registry asks for ("LanguageID"); 0 when none.
  DWORD Language() const;
  bool SetLanguage(DWORD id, std::string& error) const;
  bool ClearLanguage(std::string& error) const;

 private:
  std::filesystem::path root_;
};

}  // namespace keld::host
