/*
 * Sets up the emulated Windows machine that keld-print prints through, and turns command-line
 * choices into a job's device mode. Machine fixes the machine root when it is constructed. Prepare
 * installs the data set when needed and points the data layer at the driver folder. It then either
 * checks an existing printer or installs the KELD_UM driver and a printer for a model. JobSettings
 * stores banding as printer data and fills a QVDEVMODE from the choices. PreviewDC installs the
 * preview driver and printer, writes the printer data its EnablePDEV reads, and opens a device
 * context on it.
 */
#include "keld_print_setup.h"

#include <keld/data_layer.h>
#include <keld/data_role.h>
#include <keld/data_set.h>
#include <keld/devmode_defaults.h>
#include <keld/devmode_merge.h>
#include <keld/model_files.h>
#include <keld/model_layout.h>
#include <keld/paper_tables.h>
#include <keld/qvdevmode.h>

#include <win32/error.h>
#include <win32/registry.h>
#include <win32/root.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace keld::print {
namespace {

// One preview printer is shared; EnsurePrinter leaves an existing one of this name in place.
inline constexpr char16_t kPreviewPrinter[] = u"KELD preview";
inline constexpr char16_t kPreviewDriver[] = u"KELD preview driver";

// /proc/self/exe links to the running program. If it cannot be read, the folder is empty and
// PreviewDC looks for the library relative to the current directory.
std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto const self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

// Taken by value because DRIVER_INFO_2W needs writable pointers. A null environment means the
// local one, and both drivers get the same data and configuration files.
bool InstallDriver(std::u16string name, std::u16string module, std::string& error) {
  std::u16string data = u"KELDDATA.DLL", config = u"KELD_UI.DLL";
  DRIVER_INFO_2W info{3, name.data(), nullptr, module.data(), data.data(), config.data()};
  if (AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) return true;
  error = "cannot install the driver " + win32::to_utf8(module) + " (error " + std::to_string(GetLastError()) + ")";
  return false;
}

// Adds the printer when the machine has none of that name.
bool EnsurePrinter(std::u16string name, std::u16string driver, std::string& error) {
  // Names are taken by value for the same writable pointers; an existing printer of that name
  // counts as success.
  HANDLE handle = nullptr;
  if (OpenPrinterW(name.c_str(), &handle, nullptr)) {
    ClosePrinter(handle);
    return true;
  }
  std::u16string port = u"FILE:";
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!handle) {
    error = "cannot add the printer \"" + win32::to_utf8(name) + "\" (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  ClosePrinter(handle);
  return true;
}

}  // namespace

Machine::Machine(std::string const& root) {
  // Made absolute and set with overwrite before the root is created, so a relative --root names
  // the same folder even if the working directory changes. An empty root leaves the environment as
  // it is.
  if (!root.empty()) setenv("W32_MACHINE_ROOT", std::filesystem::absolute(root).c_str(), 1);
  win32::ensure_machine_root();
  root_ = win32::machine_root();
  driver_ = root_ / "spool" / "drivers" / "w32x86" / "3";
}

bool Machine::Prepare(std::string const& model, std::string const& printer, bool existing, std::string& error) {
  std::error_code ec;
  // The data set is installed only when either file is missing.
  if (!std::filesystem::exists(driver_ / "KELD.DAT") || !std::filesystem::exists(driver_ / "libKELD_UM.so")) {
    install_data_set(root_, ec);
    if (ec) {
      error = "cannot install the data set into " + driver_.string() + ": " + ec.message();
      return false;
    }
  }
  // From here the data layer reads model data from the driver folder, in the configuration role.
  SetDataDirectory(win32::to_utf16(driver_.string()));
  SetDataRole(DataRole::Configuration);
  if (existing) {
    HANDLE handle = nullptr;
    // An existing printer must already be on this machine; its caches are built for the model its
    // driver names.
    if (!OpenPrinterW(win32::to_utf16(printer).c_str(), &handle, nullptr)) {
      error = "no printer \"" + printer + "\" in " + root_.string();
      return false;
    }
    ClosePrinter(handle);
    GetBinaryFileDataEx(win32::to_utf16(ModelOf(win32::to_utf16(printer))).c_str(), nullptr, FALSE);
    return true;
  }
  std::u16string const name = win32::to_utf16(model);
  // A model the data set lists gets its caches built, as installing a printer does; any other
  // name is installed as asked and the driver refuses it when the job starts.
  if (!DataFileName(name, u"DefaultFile", false).empty()) GetBinaryFileDataEx(name.c_str(), nullptr, FALSE);
  // The printer is added only after its driver installs, and it uses the driver that takes the
  // model's name.
  return InstallDriver(name, u"KELD_UM.DLL", error) && EnsurePrinter(win32::to_utf16(printer), name, error);
}

std::string Machine::ModelOf(std::u16string const& printer) const {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) return "?";
  DWORD needed = 0;
  GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
  // The first call only reports the size. The buffer is at least one DRIVER_INFO_2W, so the cast
  // below stays inside it even when needed is 0.
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(DRIVER_INFO_2W)));
  std::string model = "?";
  if (GetPrinterDriverW(handle, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
    auto const* info = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
    // Stays "?" when the printer cannot be opened or its driver cannot be read.
    if (info->pName) model = win32::to_utf8(info->pName);
  }
  ClosePrinter(handle);
  return model;
}

bool Machine::JobSettings(std::u16string const& printer, JobChoices const& choices, std::vector<BYTE>& devmode,
                          std::string& error) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) {
    error = "no printer \"" + win32::to_utf8(printer) + "\"";
    return false;
  }
  if (choices.bands > 0) {
    // Stored as the band count less one, so --bands 4 stores 3; a count of 0 leaves the printer's
    // setting.
    DWORD const extra = DWORD(choices.bands - 1);
    // Banding is printer data the driver reads when it opens the device, so the choice stays
    // with the printer for later jobs too.
    if (SetPrinterDataW(handle, u"Banding", REG_DWORD, reinterpret_cast<BYTE const*>(&extra), sizeof extra) !=
        ERROR_SUCCESS) {
      ClosePrinter(handle);
      error = "cannot set the banding of printer \"" + win32::to_utf8(printer) + "\"";
      return false;
    }
  }
  QVDEVMODE dm{};
  // The defaults need the open handle, which is closed right after.
  SetDefaultQVDEVMODE(&dm, printer.c_str(), handle);
  ClosePrinter(handle);
  ModelRecord* model = GetPrinterInfo(dm.priv.szModelName);
  // Colour is switched on only when mono is not asked for and the model lacks the monochrome
  // capability; an unknown model keeps the default.
  if (!choices.mono && model && !(model->dwCapability & kCapMonochrome)) {
    dm.dm.dmColor = DMCOLOR_COLOR;
    dm.dm.dmFields |= DM_COLOR;
    dm.priv.wColorPrint = 1;
  }
  if (choices.dpi) {
    // The model's quality codes are -4 to -1; take the first plain one of the resolution.
    int chosen = 0;
    // Codes are tried from -1 down. A code is taken when the resolution lookup gives the asked dpi
    // without rewriting the code and the resolution option matches. An unknown model finds none,
    // and the job is refused.
    for (int code = -1; code >= -4 && !chosen; --code) {
      int probe = code;
      if (model && GetInternalDPI(model, &probe) == choices.dpi && probe == code &&
          GetInternalResOption(model, code, 0) == (choices.dpi == 300 ? 0x10 : 0))
        chosen = code;
    }
    if (!chosen) {
      error = "the model does not print at " + std::to_string(choices.dpi) + " dpi";
      return false;
    }
    dm.dm.dmPrintQuality = SHORT(chosen);
    dm.dm.dmFields |= DM_PRINTQUALITY;
  }
  if (choices.copies) {
    dm.dm.dmCopies = SHORT(choices.copies);
    dm.dm.dmFields |= DM_COPIES;
  }
  if (choices.duplex) {
    dm.dm.dmDuplex = SHORT(choices.duplex);
    dm.dm.dmFields |= DM_DUPLEX;
  }
  if (choices.landscape) {
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dm.dmFields |= DM_ORIENTATION;
  }
  if (choices.mono) {
    // Also clears any colour setting the defaults carry.
    dm.priv.wColorPrint = 0;
    dm.dm.dmColor = DMCOLOR_MONOCHROME;
  }
  if (choices.raster) dm.priv.wResFontSwitch = 1;
  if (!choices.paper.empty()) {
    ModelRecord* info = GetPrinterInfo(dm.priv.szModelName);
    std::u16string const wanted = win32::to_utf16(choices.paper);
    std::string known;
    int found = -1;
    for (int row = 0; info && row < int(info->paperList.dwCount); ++row) {
      WCHAR name[80] = {};
      int const id = GetInternlPaperNameAndID(info, row, name, 80, 0, 0);
      // "A5" names "A5 148 x 210 mm": the name, or the name before its size.
      std::u16string_view const full(name);
      // Case-insensitive: "a5" matches "A5 148 x 210 mm" because a space follows its two letters,
      // while "A" does not, since "5" follows.
      if (win32::equal_nocase(full, wanted) || (full.size() > wanted.size() && full[wanted.size()] == u' ' &&
                                                 win32::equal_nocase(full.substr(0, wanted.size()), wanted)))
        found = found > 0 ? found : id;
      // Every paper name is collected for the error message.
      known += (known.empty() ? "" : ", ") + win32::to_utf8(name);
    }
    if (found <= 0) {
      error = "the model has no paper \"" + choices.paper + "\" (papers: " + known + ")";
      return false;
    }
    dm.dm.dmPaperSize = SHORT(found);
    dm.dm.dmFields |= DM_PAPERSIZE;
  }
  MergeEnvironment(&dm, &dm);
  auto const* bytes = reinterpret_cast<BYTE const*>(&dm);
  // The caller gets the whole QVDEVMODE as bytes.
  devmode.assign(bytes, bytes + sizeof dm);
  return true;
}

HDC Machine::PreviewDC(int width, int height, int dpi, std::filesystem::path const& png, std::string& error) {
  std::error_code ec;
  // Copied on every call, replacing any older library in the driver folder.
  std::filesystem::copy_file(ProgramFolder() / "libKELDPREVIEW.so", driver_ / "libKELDPREVIEW.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot install the preview driver: " + ec.message();
    return nullptr;
  }
  if (!InstallDriver(kPreviewDriver, u"KELDPREVIEW.DLL", error) || !EnsurePrinter(kPreviewPrinter, kPreviewDriver, error))
    return nullptr;
  HANDLE handle = nullptr;
  if (!OpenPrinterW(kPreviewPrinter, &handle, nullptr)) {
    error = "cannot open the preview printer";
    return nullptr;
  }
  // Failures to set a number are ignored; the driver then falls back to its defaults.
  auto setNumber = [&](char16_t const* name, int value) {
    DWORD const v = DWORD(value);
    SetPrinterDataW(handle, name, REG_DWORD, reinterpret_cast<BYTE const*>(&v), sizeof v);
  };
  setNumber(u"Width", width);
  setNumber(u"Height", height);
  setNumber(u"Dpi", dpi);
  std::u16string const file = win32::to_utf16(png.string());
  // The size counts the terminating null, which the driver strips when reading.
  SetPrinterDataW(handle, u"File", REG_SZ, reinterpret_cast<BYTE const*>(file.c_str()),
                  DWORD((file.size() + 1) * sizeof(char16_t)));
  ClosePrinter(handle);
  // The printer data must be written before the device context is created, since the driver reads
  // it when the device is enabled. The caller owns the returned DC.
  HDC dc = CreateDCW(nullptr, kPreviewPrinter, nullptr, nullptr);
  if (!dc) error = "cannot open the preview printer (error " + std::to_string(GetLastError()) + ")";
  return dc;
}

}  // namespace keld::print
