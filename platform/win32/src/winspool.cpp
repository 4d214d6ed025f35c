// The spooler's printer calls over the registry of the machine (see winspool.h for the keys).
//
// Printers and drivers are few and their calls rare (a handful per job or dialog), so every
// call goes to the registry afresh: no cache to keep in step with other processes, and the
// registry's own lock and atomic file replacement make each single write safe. A printer
// handle names the printer; the printer's key is looked up at each call, so a printer deleted
// by another handle makes later calls fail cleanly (ERROR_INVALID_PRINTER_NAME).
//
// Structure-returning calls measure first and write second, with one packing routine run
// twice: the structure at the start of the caller's buffer, then the default settings (if
// any), then the strings, each NUL-terminated; the structure's pointers point into the buffer.
#include "win32/winspool.h"

#include "spool_jobs.h"

#include "win32/error.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/root.h"
#include "win32/text.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::u16string_view kEnvironment = u"Windows NT x86";
constexpr std::u16string_view kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr std::u16string_view kDriversKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\";
// Limit on a printer or driver name in UTF-16 code units, checked by valid_name before the name
// becomes part of a key path.
constexpr char16_t const* kDataKey = u"PrinterDriverData";
constexpr char16_t const* kDevModeValue = u"Default DevMode";
constexpr std::size_t kMaxName = 220;
// Offsets of dmSize and dmDriverExtra in the public job-settings record.
constexpr std::size_t kDmSizeOffset = 68;
constexpr std::size_t kDmDriverExtraOffset = 70;

// Holds the printer's name only, so every call through the handle re-reads the printer's key under
// that name and sees the registry as it is now.
class PrinterHandle : public win32::KernelObject {
 public:
  explicit PrinterHandle(std::u16string name) : name(std::move(name)) {}
  std::u16string const name;
};

// Sets the thread's last error and returns FALSE, so a failing BOOL call can end in one return.
BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// A name usable as one registry key component.
bool valid_name(LPCWSTR name) {
  // Null and empty names are refused; a backslash would make the name span more than one key level
  // under the Printers or Drivers key.
  if (!name || !*name) return false;
  std::u16string_view const view = win32::wview(name);
  return view.size() <= kMaxName && view.find(u'\\') == std::u16string_view::npos;
}

bool valid_environment(LPCWSTR environment) {
  // A null environment means the default one; otherwise only this layer's single environment
  // matches, compared without regard to case.
  return !environment || win32::equal_nocase(win32::wview(environment), kEnvironment);
}

std::u16string printer_path(std::u16string_view name) { return std::u16string(kPrintersKey) + std::u16string(name); }
std::u16string driver_path(std::u16string_view name) { return std::u16string(kDriversKey) + std::u16string(name); }

// An open registry key, closed on scope exit.
class Key {
 public:
  Key() = default;
  Key(Key const&) = delete;
  Key& operator=(Key const&) = delete;
  // Only a key that was actually opened or created is closed; a failed open leaves key_ null.
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  LSTATUS open(HKEY parent, std::u16string const& path, REGSAM access) {
    return RegOpenKeyExW(parent, path.c_str(), 0, access, &key_);
  }
  LSTATUS create(HKEY parent, std::u16string const& path) {
    return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                           nullptr);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Two queries: the first asks only for the size, the second reads into a buffer of that size. The
// result is shrunk to the size the second query reports. Any failure, a missing value included,
// gives nullopt.
std::optional<std::vector<BYTE>> read_value(HKEY key, LPCWSTR name, DWORD* type = nullptr) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> data(size);
  if (RegQueryValueExW(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  data.resize(size);
  return data;
}

// A REG_SZ value without its terminator; empty when missing.
std::u16string read_sz(HKEY key, LPCWSTR name) {
  auto const data = read_value(key, name);
  if (!data) return {};
  // Any odd trailing byte is dropped by the division. Cutting at the first NUL removes the stored
  // terminator and anything after it, so "HP\0" (6 bytes) gives "HP".
  std::u16string text(data->size() / sizeof(WCHAR), u'\0');
  std::memcpy(text.data(), data->data(), text.size() * sizeof(WCHAR));
  text.resize(std::u16string_view(text.c_str()).size());
  return text;
}

// The names of a REG_MULTI_SZ value.
std::vector<std::u16string> read_multi_sz(HKEY key, LPCWSTR name) {
  std::vector<std::u16string> names;
  auto const data = read_value(key, name);
  if (!data) return names;
  std::u16string text(data->size() / sizeof(WCHAR), u'\0');
  std::memcpy(text.data(), data->data(), text.size() * sizeof(WCHAR));
  // The loop stops at the end of the data or at an empty name, which is the double NUL ending a
  // multi-string. For "a\0bc\0\0" the names are "a" and "bc". Data without a final NUL still
  // yields its last name.
  for (std::size_t at = 0; at < text.size() && text[at];) {
    std::size_t end = text.find(u'\0', at);
    if (end == std::u16string::npos) end = text.size();
    names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

LSTATUS write_bytes(HKEY key, LPCWSTR name, DWORD type, void const* data, std::size_t size) {
  return RegSetValueExW(key, name, 0, type, static_cast<BYTE const*>(data), static_cast<DWORD>(size));
}

LSTATUS write_sz(HKEY key, LPCWSTR name, std::u16string_view text) {
  // The copy guarantees a terminator, and the stored size counts it: "Port" is written as 10
  // bytes.
  std::u16string const copy(text);
  return write_bytes(key, name, REG_SZ, copy.c_str(), (copy.size() + 1) * sizeof(WCHAR));
}

LSTATUS write_dword(HKEY key, LPCWSTR name, DWORD value) { return write_bytes(key, name, REG_DWORD, &value, 4); }

// Driver files are registered by name; a path given at installation keeps its last component.
std::u16string file_name(LPCWSTR path) {
  std::u16string_view const text = win32::wview(path);
  // Both separators count, so "C:\\drv\\x.dll" and "drv/x.dll" both give "x.dll". A path ending in
  // a separator gives an empty name.
  std::size_t const slash = text.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
}

std::u16string driver_directory() {
  // The driver folder of the machine root, turned from a native path back into UTF-16 text;
  // GetPrinterDriverDirectoryW and GetPrinterDriverW both build on it.
  return win32::to_utf16(win32::native_path(std::u16string_view(u"\\spool\\drivers\\w32x86\\3")).string());
}

// A 16-bit size field of a public job-settings record, read as bytes at its offset.
WORD devmode_word(void const* devmode, std::size_t offset) {
  WORD value = 0;
  // Copied byte by byte, so the record need not be aligned for a WORD.
  std::memcpy(&value, static_cast<BYTE const*>(devmode) + offset, sizeof value);
  return value;
}

// dmSize + dmDriverExtra of a public job-settings record.
std::size_t devmode_bytes(void const* devmode) {
  // The number of bytes stored as the printer's default settings: the public part plus the
  // driver's private part that follows it.
  return std::size_t{devmode_word(devmode, kDmSizeOffset)} + devmode_word(devmode, kDmDriverExtraOffset);
}

// A record given as a printer's default settings must at least hold its own size fields: the
// stored copy is dmSize + dmDriverExtra bytes long, and whoever reads it back starts with them.
bool valid_devmode(void const* devmode) {
  // A null record passes, since the settings are optional. dmSize must reach past the end of
  // dmDriverExtra, 72 bytes here, so a reader of the stored copy finds both size fields inside it.
  return !devmode || devmode_word(devmode, kDmSizeOffset) >= kDmDriverExtraOffset + sizeof(WORD);
}

// Null when the handle is not a printer handle, including a closed or foreign one.
std::shared_ptr<PrinterHandle> printer_of(HANDLE handle) { return win32::handle_get_as<PrinterHandle>(handle); }

// Opens the printer's key; the error code as the spooler reports it.
DWORD open_printer_key(HANDLE handle, Key& key, REGSAM access) {
  auto const printer = printer_of(handle);
  if (!printer) return ERROR_INVALID_HANDLE;
  // Any failure to open the key, a printer deleted through another handle included, is reported as
  // an unknown printer name.
  if (key.open(HKEY_LOCAL_MACHINE, printer_path(printer->name), access) != ERROR_SUCCESS)
    return ERROR_INVALID_PRINTER_NAME;
  return ERROR_SUCCESS;
}

// Lays out a returned structure: measures when the buffer is null, writes otherwise.
class Packer {
 public:
  // Writing starts after the fixed structure, whose size is passed as head, so strings and
  // settings never overlap it.
  Packer(BYTE* buffer, std::size_t head) : buffer_(buffer), used_(head) {}
  std::size_t used() const { return used_; }

  void* bytes(void const* data, std::size_t size) {
    // Binary data starts on an 8-byte boundary: used 138 becomes 144, 144 stays. In measuring mode
    // the padding is counted the same way, so both passes agree on every offset.
    used_ = (used_ + 7) & ~std::size_t{7};
    BYTE* const at = buffer_ ? buffer_ + used_ : nullptr;
    if (at && size) std::memcpy(at, data, size);
    used_ += size;
    return at;
  }
  LPWSTR text(std::u16string_view s) {
    // Strings are aligned to 2 bytes for WCHAR access. Each takes its length plus a terminator:
    // "RAW" takes 8 bytes.
    used_ = (used_ + 1) & ~std::size_t{1};
    LPWSTR const at = buffer_ ? reinterpret_cast<LPWSTR>(buffer_ + used_) : nullptr;
    if (at) {
      std::memcpy(at, s.data(), s.size() * sizeof(WCHAR));
      at[s.size()] = 0;
    }
    used_ += (s.size() + 1) * sizeof(WCHAR);
    return at;
  }
  // Names separated by NULs, ended by an empty name; null for no names.
  LPWSTR list(std::vector<std::u16string> const& names) {
    // Every name, the closing empty one too, goes through text, so the measure and write passes
    // count the same bytes. For "a" and "bc" that is 4 + 6 + 2 = 12 bytes plus alignment.
    if (names.empty()) return nullptr;
    LPWSTR const first = text(names.front());
    for (std::size_t i = 1; i < names.size(); ++i) text(names[i]);
    text(u"");
    return first;
  }

 private:
  BYTE* buffer_;
  std::size_t used_;
};

// Runs fill(packer, out) once to measure and once to write. fill sets out's members.
template <class Info, class Fill>
BOOL pack(Fill fill, LPBYTE buffer, DWORD size, LPDWORD needed) {
  // The measuring pass runs fill with a null buffer, so every pointer it sets is null; only the
  // total size counts.
  Info info{};
  Packer measure(nullptr, sizeof(Info));
  fill(measure, info);
  // The required size is reported through a DWORD, so a layout larger than that cannot be
  // described.
  if (measure.used() > 0xFFFFFFFFu) return fail(ERROR_NOT_ENOUGH_MEMORY);
  *needed = static_cast<DWORD>(measure.used());
  // needed is set before this check, so a caller with a null or short buffer learns the size to
  // allocate and calls again.
  if (!buffer || size < measure.used()) return fail(ERROR_INSUFFICIENT_BUFFER);
  Packer write(buffer, sizeof(Info));
  // The structure is reset and filled again so its pointers now point into the caller's buffer. It
  // is copied to the start of the buffer last, after the strings were written behind it.
  info = Info{};
  fill(write, info);
  std::memcpy(buffer, &info, sizeof(Info));
  return TRUE;
}

// The optional members of PRINTER_INFO_2W that both AddPrinterW and SetPrinterW store.
LSTATUS store_printer_details(HKEY key, PRINTER_INFO_2W const& info) {
  LSTATUS rc = ERROR_SUCCESS;
  // Null members are left as they are in the registry. The first failing write stops the rest and
  // its status is returned.
  auto put = [&](LPCWSTR name, LPCWSTR text) {
    if (text && rc == ERROR_SUCCESS) rc = write_sz(key, name, win32::wview(text));
  };
  put(u"Port", info.pPortName);
  put(u"Description", info.pComment);
  put(u"Location", info.pLocation);
  put(u"Share Name", info.pShareName);
  put(u"Print Processor", info.pPrintProcessor);
  put(u"Datatype", info.pDatatype);
  put(u"Printer Driver", info.pDriverName);
  // Only dmSize + dmDriverExtra bytes are stored, however large the caller's buffer is.
  if (info.pDevMode && rc == ERROR_SUCCESS)
    rc = write_bytes(key, kDevModeValue, REG_BINARY, info.pDevMode, devmode_bytes(info.pDevMode));
  return rc;
}

bool driver_installed(LPCWSTR name) {
  Key key;
  // Installed means the driver's key exists under the Drivers key; the name check comes first so a
  // bad name never becomes a key path.
  return valid_name(name) && key.open(HKEY_LOCAL_MACHINE, driver_path(win32::wview(name)), KEY_READ) == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL OpenPrinterW(LPCWSTR printer_name, HANDLE* printer, LPPRINTER_DEFAULTSW) {
  // The out handle is cleared before any other check, so it is null on every failure after this
  // one.
  if (!printer) return fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (!valid_name(printer_name)) return fail(ERROR_INVALID_PRINTER_NAME);
  Key key;
  if (key.open(HKEY_LOCAL_MACHINE, printer_path(win32::wview(printer_name)), KEY_READ) != ERROR_SUCCESS)
    return fail(ERROR_INVALID_PRINTER_NAME);
  // The handle takes the name as stored in the printer's key, falling back to the given name when
  // no Name value exists.
  std::u16string name = read_sz(key.get(), u"Name");
  if (name.empty()) name = win32::wview(printer_name);
  *printer = win32::handle_new(std::make_shared<PrinterHandle>(std::move(name)));
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  if (!printer_of(printer)) return fail(ERROR_INVALID_HANDLE);
  // The open job is removed first, so its spool file is deleted before the handle goes away.
  win32::spool::drop_job(printer);  // a job still open is not delivered
  return CloseHandle(printer);
}

BOOL AddPrinterDriverW(LPCWSTR, DWORD level, LPBYTE driver_info) {
  if (level != 2 && level != 3) return fail(ERROR_INVALID_LEVEL);
  if (!driver_info) return fail(ERROR_INVALID_PARAMETER);
  DRIVER_INFO_3W info{};
  // DRIVER_INFO_2W's members come first in DRIVER_INFO_3W, so one record serves both levels; at
  // level 2 the level-3 members stay zero from the initialiser.
  std::memcpy(&info, driver_info, level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W));
  if (!valid_environment(info.pEnvironment)) return fail(ERROR_INVALID_ENVIRONMENT);
  if (!valid_name(info.pName) || file_name(info.pDriverPath).empty()) return fail(ERROR_INVALID_PARAMETER);

  std::u16string dependents;
  // pDependentFiles is a list of NUL-ended paths closed by an empty one. Each keeps only its file
  // name, empty names are skipped, and one more NUL closes the multi-string: "d\\a.dll\0b.dll\0\0"
  // becomes "a.dll\0b.dll\0\0".
  for (LPCWSTR at = info.pDependentFiles; at && *at; at += win32::wview(at).size() + 1) {
    std::u16string const name = file_name(at);
    if (!name.empty()) dependents += name + u'\0';
  }
  dependents += u'\0';

  Key key;
  LSTATUS rc = key.create(HKEY_LOCAL_MACHINE, driver_path(win32::wview(info.pName)));
  // Once a write fails, later steps do nothing and the first failing status is reported. Values
  // already written stay in place.
  auto step = [&](LSTATUS next) {
    if (rc == ERROR_SUCCESS) rc = next;
  };
  if (rc == ERROR_SUCCESS) {
    step(write_dword(key.get(), u"Version", 3));
    step(write_sz(key.get(), u"Driver", file_name(info.pDriverPath)));
    step(write_sz(key.get(), u"Data File", file_name(info.pDataFile)));
    step(write_sz(key.get(), u"Configuration File", file_name(info.pConfigFile)));
    step(write_sz(key.get(), u"Help File", file_name(info.pHelpFile)));
    step(write_bytes(key.get(), u"Dependent Files", REG_MULTI_SZ, dependents.data(),
                     dependents.size() * sizeof(WCHAR)));
    step(write_sz(key.get(), u"Monitor", win32::wview(info.pMonitorName)));
    step(write_sz(key.get(), u"Datatype", win32::wview(info.pDefaultDataType)));
  }
  return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

BOOL GetPrinterDriverDirectoryW(LPCWSTR, LPCWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed) {
  if (!needed) return fail(ERROR_INVALID_PARAMETER);
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  if (!valid_environment(environment)) return fail(ERROR_INVALID_ENVIRONMENT);
  std::u16string const dir = driver_directory();
  std::error_code ec;
  // Errors are ignored here: the directory is named to the caller whether or not it could be
  // created.
  std::filesystem::create_directories(win32::native_path(std::u16string_view(dir)), ec);
  *needed = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  if (!buffer || size < *needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, dir.c_str(), *needed);
  return TRUE;
}

HANDLE AddPrinterW(LPCWSTR, DWORD level, LPBYTE printer_info) {
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  PRINTER_INFO_2W info{};
  if (printer_info) std::memcpy(&info, printer_info, sizeof info);
  DWORD error = ERROR_SUCCESS;
  // The checks run in this order, so an input with several faults reports the first one:
  // parameters, then name, then driver.
  if (!printer_info || !info.pDriverName || !valid_devmode(info.pDevMode)) error = ERROR_INVALID_PARAMETER;
  else if (!valid_name(info.pPrinterName)) error = ERROR_INVALID_PRINTER_NAME;
  else if (!driver_installed(info.pDriverName)) error = ERROR_UNKNOWN_PRINTER_DRIVER;
  std::u16string const name = error ? std::u16string() : std::u16string(win32::wview(info.pPrinterName));
  if (!error) {
    Key existing;
    // An existing key under this name makes the call fail; nothing of that printer is touched.
    if (existing.open(HKEY_LOCAL_MACHINE, printer_path(name), KEY_READ) == ERROR_SUCCESS)
      error = ERROR_PRINTER_ALREADY_EXISTS;
  }
  if (error) {
    SetLastError(error);
    return nullptr;
  }

  LSTATUS rc = ERROR_SUCCESS;
  {
    Key key;
    rc = key.create(HKEY_LOCAL_MACHINE, printer_path(name));
    if (rc == ERROR_SUCCESS) rc = write_sz(key.get(), u"Name", name);
    // A printer given no print processor or datatype still gets one; a given one is written later
    // by store_printer_details.
    if (rc == ERROR_SUCCESS && !info.pPrintProcessor) rc = write_sz(key.get(), u"Print Processor", u"WinPrint");
    if (rc == ERROR_SUCCESS && !info.pDatatype) rc = write_sz(key.get(), u"Datatype", u"RAW");
    if (rc == ERROR_SUCCESS) rc = store_printer_details(key.get(), info);
    if (rc == ERROR_SUCCESS) rc = write_dword(key.get(), u"Attributes", info.Attributes);
    if (rc == ERROR_SUCCESS) rc = write_dword(key.get(), u"Priority", info.Priority);
    Key data;
    // The empty PrinterDriverData subkey is created with the printer, so GetPrinterDataW finds it
    // for a printer that has no data yet.
    if (rc == ERROR_SUCCESS) rc = data.create(key.get(), kDataKey);
  }
  if (rc != ERROR_SUCCESS) {
    // Leave no half-installed printer behind.
    Key printers;
    if (printers.open(HKEY_LOCAL_MACHINE, printer_path(name), KEY_ALL_ACCESS) == ERROR_SUCCESS)
      RegDeleteKeyW(printers.get(), kDataKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, printer_path(name).c_str());
    SetLastError(static_cast<DWORD>(rc));
    return nullptr;
  }
  // The new handle carries the given name, the same text just stored as Name.
  return win32::handle_new(std::make_shared<PrinterHandle>(name));
}

BOOL DeletePrinter(HANDLE printer) {
  auto const handle = printer_of(printer);
  if (!handle) return fail(ERROR_INVALID_HANDLE);
  Key key;
  if (key.open(HKEY_LOCAL_MACHINE, printer_path(handle->name), KEY_ALL_ACCESS) != ERROR_SUCCESS)
    return fail(ERROR_INVALID_PRINTER_NAME);
  // The data subkey must go before the printer's key can be deleted; its own result is not
  // checked, since the second deletion reports any failure.
  RegDeleteKeyW(key.get(), kDataKey);
  LSTATUS const rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, printer_path(handle->name).c_str());
  return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (!needed) return fail(ERROR_INVALID_PARAMETER);
  Key key;
  // The handle and the printer's key are checked before the level, so a deleted printer reports an
  // unknown name for any level.
  if (DWORD const error = open_printer_key(printer, key, KEY_READ)) return fail(error);
  if (level != 2) return fail(ERROR_INVALID_LEVEL);
  HKEY const k = key.get();
  // The settings are read once, outside fill, so both packing passes see the same bytes and
  // measure and write agree.
  std::optional<std::vector<BYTE>> const devmode = read_value(k, kDevModeValue);
  auto fill = [&](Packer& p, PRINTER_INFO_2W& info) {
    // The settings are packed first, right after the structure and 8-byte aligned; an absent or
    // empty value leaves pDevMode null.
    if (devmode && !devmode->empty()) info.pDevMode = static_cast<LPDEVMODEW>(p.bytes(devmode->data(), devmode->size()));
    // Missing text values are packed as empty strings, so every text pointer of the written record
    // is non-null.
    info.pPrinterName = p.text(printer_of(printer)->name);
    info.pShareName = p.text(read_sz(k, u"Share Name"));
    info.pPortName = p.text(read_sz(k, u"Port"));
    info.pDriverName = p.text(read_sz(k, u"Printer Driver"));
    info.pComment = p.text(read_sz(k, u"Description"));
    info.pLocation = p.text(read_sz(k, u"Location"));
    info.pPrintProcessor = p.text(read_sz(k, u"Print Processor"));
    info.pDatatype = p.text(read_sz(k, u"Datatype"));
    auto dword = [&](LPCWSTR name) {
      auto const v = read_value(k, name);
      DWORD value = 0;
      // A value that is missing or not 4 bytes long reads as 0.
      if (v && v->size() == 4) std::memcpy(&value, v->data(), 4);
      return value;
    };
    info.Attributes = dword(u"Attributes");
    info.Priority = dword(u"Priority");
  };
  return pack<PRINTER_INFO_2W>(fill, buffer, size, needed);
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE printer_info, DWORD command) {
  Key key;
  if (DWORD const error = open_printer_key(printer, key, KEY_ALL_ACCESS)) return fail(error);
  // Only command 0 is accepted; no pause, resume or purge is carried out.
  if (command != 0) return fail(ERROR_INVALID_PARAMETER);
  if (level == 7) {
    if (!printer_info) return fail(ERROR_INVALID_PARAMETER);
    PRINTER_INFO_7W info{};
    std::memcpy(&info, printer_info, sizeof info);
    // The pending flag is masked off before the action is checked. A known action succeeds without
    // writing anything.
    DWORD const action = info.dwAction & ~DSPRINT_PENDING;
    bool const known = action == DSPRINT_PUBLISH || action == DSPRINT_UPDATE || action == DSPRINT_UNPUBLISH ||
                       action == DSPRINT_REPUBLISH;
    return known ? TRUE : fail(ERROR_INVALID_PARAMETER);
  }
  if (level != 2) return fail(ERROR_INVALID_LEVEL);
  if (!printer_info) return fail(ERROR_INVALID_PARAMETER);
  PRINTER_INFO_2W info{};
  std::memcpy(&info, printer_info, sizeof info);
  if (!valid_devmode(info.pDevMode)) return fail(ERROR_INVALID_PARAMETER);
  // The driver is checked only when a new driver name is given; members left null keep their
  // stored values.
  if (info.pDriverName && !driver_installed(info.pDriverName)) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  LSTATUS rc = store_printer_details(key.get(), info);
  if (rc == ERROR_SUCCESS) rc = write_dword(key.get(), u"Attributes", info.Attributes);
  if (rc == ERROR_SUCCESS) rc = write_dword(key.get(), u"Priority", info.Priority);
  return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

BOOL GetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE driver_info, DWORD size,
                       LPDWORD needed) {
  if (!needed) return fail(ERROR_INVALID_PARAMETER);
  Key key;
  if (DWORD const error = open_printer_key(printer, key, KEY_READ)) return fail(error);
  if (level != 2 && level != 3) return fail(ERROR_INVALID_LEVEL);
  if (!valid_environment(environment)) return fail(ERROR_INVALID_ENVIRONMENT);
  std::u16string const name = read_sz(key.get(), u"Printer Driver");
  Key driver;
  // A printer with no driver value, or whose driver key has since been deleted, reports an unknown
  // driver.
  if (name.empty() || driver.open(HKEY_LOCAL_MACHINE, driver_path(name), KEY_READ) != ERROR_SUCCESS)
    return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  HKEY const d = driver.get();
  std::u16string const dir = driver_directory() + u"/";
  auto path = [&](LPCWSTR value) {
    std::u16string const file = read_sz(d, value);
    // A stored file name becomes a full path in the driver folder; a missing one stays empty
    // rather than becoming the folder itself.
    return file.empty() ? file : dir + file;
  };
  // Generic over the record, so the same lambda fills the shared leading members of DRIVER_INFO_2W
  // and DRIVER_INFO_3W.
  auto fill2 = [&](Packer& p, auto& info) {
    info.cVersion = 3;
    info.pName = p.text(name);
    info.pEnvironment = p.text(kEnvironment);
    info.pDriverPath = p.text(path(u"Driver"));
    info.pDataFile = p.text(path(u"Data File"));
    info.pConfigFile = p.text(path(u"Configuration File"));
  };
  if (level == 2) return pack<DRIVER_INFO_2W>(fill2, driver_info, size, needed);
  auto fill3 = [&](Packer& p, DRIVER_INFO_3W& info) {
    fill2(p, info);
    info.pHelpFile = p.text(path(u"Help File"));
    std::vector<std::u16string> dependents = read_multi_sz(d, u"Dependent Files");
    for (auto& file : dependents) file = dir + file;
    // Each dependent file gets the driver folder in front; an empty list leaves pDependentFiles
    // null.
    info.pDependentFiles = p.list(dependents);
    info.pMonitorName = p.text(read_sz(d, u"Monitor"));
    info.pDefaultDataType = p.text(read_sz(d, u"Datatype"));
  };
  return pack<DRIVER_INFO_3W>(fill3, driver_info, size, needed);
}

DWORD GetPrinterDataW(HANDLE printer, LPCWSTR value_name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  // Unlike the BOOL calls, the printer data calls return the error code itself and leave the last
  // error alone.
  if (!needed || !value_name) return ERROR_INVALID_PARAMETER;
  Key key;
  if (DWORD const error = open_printer_key(printer, key, KEY_READ)) return error;
  Key values;
  if (values.open(key.get(), kDataKey, KEY_READ) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
  DWORD stored_type = REG_NONE, stored_size = 0;
  LSTATUS rc = RegQueryValueExW(values.get(), value_name, nullptr, &stored_type, nullptr, &stored_size);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  *needed = stored_size;
  if (type) *type = stored_type;
  if (!data || size < stored_size) return ERROR_MORE_DATA;
  rc = RegQueryValueExW(values.get(), value_name, nullptr, nullptr, data, &stored_size);
  *needed = stored_size;
  return static_cast<DWORD>(rc);
}

DWORD SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type, const BYTE* data, DWORD size) {
  if (!value_name || (!data && size)) return ERROR_INVALID_PARAMETER;
  Key key;
  if (DWORD const error = open_printer_key(printer, key, KEY_ALL_ACCESS)) return error;
  Key values;
  // The data subkey is created when missing, so data can be stored on a printer whose subkey was
  // lost.
  LSTATUS rc = values.create(key.get(), kDataKey);
  if (rc == ERROR_SUCCESS) rc = RegSetValueExW(values.get(), value_name, 0, type, data, size);
  return static_cast<DWORD>(rc);
}

DWORD DeletePrinterDataW(HANDLE printer, LPCWSTR value_name) {
  if (!value_name) return ERROR_INVALID_PARAMETER;
  Key key;
  if (DWORD const error = open_printer_key(printer, key, KEY_ALL_ACCESS)) return error;
  Key values;
  // A missing data subkey reports the value as not found, as GetPrinterDataW does.
  if (values.open(key.get(), kDataKey, KEY_ALL_ACCESS) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
  return static_cast<DWORD>(RegDeleteValueW(values.get(), value_name));
}

}  // extern "C"

extern "C" HANDLE RevertToPrinterSelf() {
  // The token is the address of a static, so it is non-null and the same on every call.
  static int token;
  return &token;
}

extern "C" BOOL ImpersonatePrinterClient(HANDLE token) {
  // Only a null token is refused; any other value is accepted as it is.
  if (token == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
