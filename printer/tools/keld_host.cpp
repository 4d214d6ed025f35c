/*
 * Implements Host and Printer, the admin tool's access to a machine root's print system. Host
 * points the process at a root and installs a driver and printer for a model, installing the data
 * set first when it is missing. It also reads printer, driver and language entries from the
 * registry. Open builds a Printer by opening the printer, loading the configuration module named
 * in its driver info and taking four of its entry points. The Printer holds the handle and module
 * until it is destroyed, and its methods call those entry points or read and write the printer's
 * option values.
 */
#include "keld_host.h"

#include <keld/data_set.h>
#include <keld/device_option.h>
#include <keld/devmode_convert.h>
#include <keld/model_files.h>

#include <win32/error.h>
#include <win32/module.h>
#include <win32/registry.h>
#include <win32/root.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <cstdlib>
#include <cstring>

namespace keld::host {
namespace {

inline constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";
inline constexpr char16_t kLanguageKey[] = u"SOFTWARE\\Zozarad\\VOTRAN\\0.0";
inline constexpr char16_t kLanguageValue[] = u"LanguageID";

// Appends the thread's last error, so it has to be called straight after the failing call.
std::string Failed(char const* what) { return std::string(what) + " (error " + std::to_string(GetLastError()) + ")"; }

std::vector<std::string> SubKeys(char16_t const* path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    DWORD size = 256;
    // A name longer than the 256-character buffer ends the listing, just as the end of the keys
    // does.
    if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(win32::to_utf8(name));
  }
  RegCloseKey(key);
  return names;
}

// The printer's DRIVER_INFO_2W at the start of a buffer that also holds its texts (empty when
// the driver cannot be read).
std::vector<BYTE> DriverInfo2(HANDLE printer) {
  DWORD needed = 0;
  // The first call passes no buffer and only asks for the size needed.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

template <class F>
F Entry(HMODULE module, char const* name) {
  // A missing export yields null, and Open checks each of the four.
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

}  // namespace

// ---- Printer --------------------------------------------------------------------------------

Printer::~Printer() {
  // When Open fails partway, the destructor releases whatever had already been acquired.
  if (module_) FreeLibrary(module_);
  if (handle_) ClosePrinter(handle_);
}

std::string Printer::Model() const {
  std::vector<BYTE> const buffer = DriverInfo2(handle_);
  if (buffer.empty()) return {};
  auto const* info = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  return info->pName ? win32::to_utf8(info->pName) : std::string();
}

DWORD Printer::Capability(WORD index, void* output) const {
  // The entry point takes a mutable name, so it gets a copy; the other methods copy the name for
  // the same reason.
  std::u16string device = name_;
  return caps_(handle_, device.data(), index, output, nullptr);
}

std::vector<WORD> Printer::Words(WORD index) const {
  DWORD const count = Capability(index, nullptr);
  // Both 0 and 0xFFFFFFFF, the error value, give an empty list.
  if (count == 0 || count == 0xFFFFFFFFu) return {};
  std::vector<WORD> words(count);
  // The second answer may differ from the first, so the vector is cut to the smaller of the two
  // counts.
  words.resize(std::min<DWORD>(Capability(index, words.data()), count));
  return words;
}

std::vector<std::u16string> Printer::Names(WORD index, std::size_t chars) const {
  DWORD const count = Capability(index, nullptr);
  if (count == 0 || count == 0xFFFFFFFFu) return {};
  // Each name has a fixed slot of chars characters, and at most that many are read from each slot.
  std::vector<WCHAR> buffer(count * chars);
  DWORD const got = std::min<DWORD>(Capability(index, buffer.data()), count);
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < got; ++i) names.emplace_back(win32::wview_bounded(buffer.data() + i * chars, chars));
  return names;
}

bool Printer::Settings(std::vector<BYTE> const* input, QVDEVMODE& record, std::string& error) const {
  std::u16string name = name_;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = handle_;
  header.pszPrinterName = name.data();
  std::vector<BYTE> in;
  if (input) {
    // A record shorter than its size fields say is padded: the module reads what they say.
    in = *input;
    if (in.size() >= kDevmodeHeaderBytes) {
      auto const* dm = reinterpret_cast<DEVMODEW const*>(in.data());
      // If the input is long enough for the header, a 220-byte file whose fields give dmSize 220
      // and dmDriverExtra 100 grows to 320 bytes, zero-filled.
      in.resize(std::max<std::size_t>(in.size(), std::size_t(dm->dmSize) + dm->dmDriverExtra));
    } else {
      error = "the input is no job settings record (" + std::to_string(in.size()) + " bytes)";
      return false;
    }
    header.pdmIn = reinterpret_cast<DEVMODEW*>(in.data());
    header.fMode |= DM_IN_BUFFER;
  }
  QVDEVMODE out{};
  header.pdmOut = &out.dm;
  header.cbOut = sizeof out;
  // DM_COPY has the module write the resulting record into pdmOut, with cbOut as its room.
  header.fMode |= DM_COPY;
  // Only a result of 1 counts as success.
  if (documentProperties_(nullptr, reinterpret_cast<LPARAM>(&header)) != 1) {
    error = Failed("the configuration module refused the settings");
    return false;
  }
  if (out.dm.dmSize != kDevmodeSize) {
    // An older input layout comes back in its own layout: widen it for the caller.
    QVDEVMODE wide{};
    wide.dm.dmSize = kDevmodeSize;
    wide.dm.dmDriverExtra = kDriverExtra;
    LONG size = sizeof wide;
    // CDM_CONVERT converts into the layout set by wide's preset size fields.
    if (!convert_(name.data(), &out.dm, &wide.dm, &size, CDM_CONVERT)) {
      error = Failed("cannot widen the record");
      return false;
    }
    out = wide;
  }
  record = out;
  return true;
}

bool Printer::Convert(std::vector<BYTE> const& input, WORD publicSize, std::vector<BYTE>& output,
                      std::string& error) const {
  std::u16string name = name_;
  std::vector<BYTE> in = input;
  // A short input is read as if it were zero-filled to the full record size.
  in.resize(std::max<std::size_t>(in.size(), kQVDevmodeSize));
  // The output holds the public part asked for plus the private part, for example 212 +
  // kDriverExtra bytes.
  output.assign(std::size_t(publicSize) + kDriverExtra, 0);
  LONG size = LONG(output.size());
  DWORD mode = CDM_CONVERT;
  // One layout is chosen by the mode alone. The two others get a preset header naming their size
  // and version, which the conversion follows.
  if (publicSize == kDevmodeSize320) {
    mode = CDM_CONVERT351;
  } else if (publicSize == kDevmodeSize || publicSize == kDevmodeSize400) {
    DEVMODEW header{};
    header.dmSpecVersion = publicSize == kDevmodeSize ? kSpecVersion : kSpecVersion400;
    header.dmDriverVersion = kDriverVersion;
    header.dmSize = publicSize;
    header.dmDriverExtra = kDriverExtra;
    // Copies the header up to and including dmFields, and the rest stays zero.
    std::memcpy(output.data(), &header, kDevmodeHeaderBytes + sizeof header.dmFields);
  } else {
    error = "no record layout of " + std::to_string(publicSize) + " public bytes (188, 212 or 220)";
    return false;
  }
  if (!convert_(name.data(), reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(output.data()),
                &size, mode)) {
    error = Failed("the conversion failed");
    return false;
  }
  // Trimmed to the size the module reports.
  output.resize(std::size_t(size));
  return true;
}

bool Printer::Event(int event, std::string& error) const {
  std::u16string name = name_;
  if (printerEvent_(name.data(), event, 0, 0)) return true;
  error = Failed("the printer event failed");
  return false;
}

bool Printer::SetOptions(WORD options, WORD sources, std::string& error) const {
  DWORD const values[2] = {options, sources};
  char16_t const* names[2] = {kDeviceOptionValue, kSourceOptionValue};
  for (int i = 0; i < 2; ++i) {
    // Both values are written as 4-byte DWORDs. If the first write fails the second is not tried,
    // and if the second fails the first stays written.
    if (SetPrinterDataW(handle_, names[i], REG_DWORD, reinterpret_cast<BYTE const*>(&values[i]), 4) != ERROR_SUCCESS) {
      error = "cannot write the printer's options";
      return false;
    }
  }
  return true;
}

void Printer::Options(WORD& options, WORD& sources) const {
  auto read = [&](char16_t const* name) {
    DWORD value = 0, type = 0, needed = 0;
    // The result is not checked: a missing value leaves 0, and only the low 16 bits are kept.
    GetPrinterDataW(handle_, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
    return WORD(value);
  };
  options = read(kDeviceOptionValue);
  sources = read(kSourceOptionValue);
}

// ---- Host -----------------------------------------------------------------------------------

Host::Host(std::filesystem::path const& root) {
  // The root is made absolute before it is stored, and an empty root leaves W32_MACHINE_ROOT as
  // the environment has it.
  if (!root.empty()) setenv("W32_MACHINE_ROOT", std::filesystem::absolute(root).c_str(), 1);
  win32::ensure_machine_root();
  root_ = win32::machine_root();
}

std::filesystem::path Host::DriverFolder() const { return root_ / "spool" / "drivers" / "w32x86" / "3"; }

bool Host::Install(std::string const& model, std::string const& printer, std::string& error) {
  std::error_code ec;
  // The data set is installed only when KELD.DAT or the configuration library is missing from the
  // driver folder.
  if (!std::filesystem::exists(DriverFolder() / "KELD.DAT") || !std::filesystem::exists(DriverFolder() / "libKELD_UI.so")) {
    install_data_set(root_, ec);
    if (ec) {
      error = "cannot install the data set into " + DriverFolder().string() + ": " + ec.message();
      return false;
    }
  }
  std::u16string name = win32::to_utf16(model);
  std::u16string const index = win32::to_utf16((DriverFolder() / "KELD.DAT").string());
  // A model counts as known when KELD.DAT gives it a nonempty DefaultFile, and this is checked
  // before any driver is added.
  if (auto const file = ReadProfileValue(index, name, u"DefaultFile"); !file || file->empty()) {
    error = "the data set has no model \"" + model + "\"";
    return false;
  }
  std::u16string renderer = u"KELD_UM.DLL", data = u"KELDDATA.DLL", config = u"KELD_UI.DLL";
  // The driver takes the model's name, so each model gets a driver entry of its own.
  DRIVER_INFO_2W driver{3, name.data(), nullptr, renderer.data(), data.data(), config.data()};
  if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) {
    error = Failed("cannot install the driver");
    return false;
  }
  std::u16string printerName = win32::to_utf16(printer), port = u"FILE:";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName.data();
  info.pDriverName = name.data();
  info.pPortName = port.data();
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!handle) {
    error = Failed(("cannot add the printer \"" + printer + "\"").c_str());
    return false;
  }
  // The new handle is closed, and the printer is opened again through Open, which loads the
  // configuration module for the initialise event.
  ClosePrinter(handle);
  auto opened = Open(printer, error);
  // If Open or the event fails, the printer stays installed and the error says why.
  return opened && opened->Event(PRINTER_EVENT_INITIALIZE, error);
}

std::unique_ptr<Printer> Host::Open(std::string const& printer, std::string& error) const {
  std::unique_ptr<Printer> p(new Printer);
  p->name_ = win32::to_utf16(printer);
  if (!OpenPrinterW(p->name_.c_str(), &p->handle_, nullptr)) {
    // Cleared so that the destructor does not close a handle that was never opened.
    p->handle_ = nullptr;
    error = "no printer \"" + printer + "\" in " + root_.string();
    return nullptr;
  }
  std::vector<BYTE> const buffer = DriverInfo2(p->handle_);
  if (buffer.empty()) {
    error = Failed("cannot read the printer's driver");
    return nullptr;
  }
  auto const* info = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  if (!info->pConfigFile || !(p->module_ = LoadLibraryW(info->pConfigFile))) {
    error = Failed("cannot load the configuration module");
    return nullptr;
  }
  p->caps_ = Entry<PFN_DrvDeviceCapabilities>(p->module_, "DrvDeviceCapabilities");
  p->documentProperties_ = Entry<PFN_DrvDocumentPropertySheets>(p->module_, "DrvDocumentPropertySheets");
  p->convert_ = Entry<PFN_DrvConvertDevMode>(p->module_, "DrvConvertDevMode");
  p->printerEvent_ = Entry<PFN_DrvPrinterEvent>(p->module_, "DrvPrinterEvent");
  if (!p->caps_ || !p->documentProperties_ || !p->convert_ || !p->printerEvent_) {
    error = "the configuration module lacks entry points";
    return nullptr;
  }
  return p;
}

std::vector<std::string> Host::PrinterNames() const { return SubKeys(kPrintersKey); }

std::vector<std::string> Host::DriverNames() const { return SubKeys(kDriversKey); }

std::vector<std::pair<std::string, std::string>> Host::PrinterData(std::string const& printer) const {
  std::vector<std::pair<std::string, std::string>> values;
  // Values are read from the printer's PrinterDriverData subkey.
  std::u16string const path = std::u16string(kPrintersKey) + u"\\" + win32::to_utf16(printer) + u"\\PrinterDriverData";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    DWORD nameSize = 256, type = 0;
    BYTE data[1024] = {};
    DWORD dataSize = sizeof data;
    // A name over 256 characters or data over 1024 bytes ends the listing, as the end of the
    // values does.
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    std::string text;
    if (type == REG_DWORD && dataSize == 4) {
      DWORD v = 0;
      std::memcpy(&v, data, 4);
      text = std::to_string(v);
    } else if (type == REG_SZ) {
      // At most dataSize / 2 characters are read, so a string stored without a terminator still
      // ends inside the buffer.
      text = win32::to_utf8(win32::wview_bounded(reinterpret_cast<WCHAR const*>(data), dataSize / 2));
    } else {
      text = "(" + std::to_string(dataSize) + " bytes)";
    }
    values.emplace_back(win32::to_utf8(name), text);
  }
  RegCloseKey(key);
  return values;
}

DWORD Host::Language() const {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kLanguageKey, kLanguageValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return 0;
  return value;
}

bool Host::SetLanguage(DWORD id, std::string& error) const {
  HKEY key = nullptr;
  // Creates the key when it is missing.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS ||
      RegSetValueExW(key, kLanguageValue, 0, REG_DWORD, reinterpret_cast<BYTE const*>(&id), 4) != ERROR_SUCCESS) {
    if (key) RegCloseKey(key);
    error = "cannot write the language setting";
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool Host::ClearLanguage(std::string& error) const {
  HKEY key = nullptr;
  // No key means there is nothing to clear, which counts as success.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return true;
  LSTATUS const status = RegDeleteValueW(key, kLanguageValue);
  RegCloseKey(key);
  // An absent value is not an error.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    error = "cannot clear the language setting";
    return false;
  }
  return true;
}

}  // namespace keld::host
