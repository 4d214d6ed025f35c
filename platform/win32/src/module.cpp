// Modules: Windows module names and handles over dlopen.
//
// The table below maps a module handle (the object's load address) to the dlopen handle the
// layer holds for it and the layer's own reference count. dlopen counts too, but it cannot call
// the Windows entry point exactly once per first load and last free, so the layer keeps one
// dlopen reference per module and counts LoadLibraryW/FreeLibrary itself.
#include "win32/module.h"

#include "win32/error.h"
#include "win32/root.h"
#include "win32/text.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One record per module handle in table(). dl is the single dlopen reference the layer holds. refs
// counts LoadLibraryW and counted GetModuleHandleExW calls against FreeLibrary. path is what
// GetModuleHandleW compares names against.
struct Loaded {
  void* dl = nullptr;
  long refs = 0;
  bool attached = false;  // entry point was called with DLL_PROCESS_ATTACH
  fs::path path;
};

// Recursive so that an entry point run under this lock by LoadLibraryW or FreeLibrary can call
// these functions again on the same thread without deadlocking. As a function-local static, it
// exists on first use.
std::recursive_mutex& table_lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::map<HMODULE, Loaded>& table() {
  static std::map<HMODULE, Loaded> modules;
  return modules;
}

// ASCII-only folding; bytes above 0x7F, including UTF-8 sequences, pass through unchanged.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

bool ends_with_ci(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && lower(text.substr(text.size() - suffix.size())) == suffix;
}

// The load address of the object containing `address`, or nullptr.
HMODULE base_of(const void* address) {
  Dl_info info{};
  // Returns nullptr both for a null address and for an address that lies in no loaded object.
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

// l_ld points at the object's dynamic section, which lies inside the object, so dladdr on it
// yields the object's load base.
HMODULE base_of_handle(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  return base_of(map->l_ld);
}

HMODULE program_base() {
  // Computed once; dlopen(nullptr) names the main program, and the handle is closed as soon as its
  // base is known.
  static HMODULE base = [] {
    void* self = dlopen(nullptr, RTLD_NOW);
    HMODULE b = self ? base_of_handle(self) : nullptr;
    if (self) dlclose(self);
    return b;
  }();
  return base;
}

fs::path program_path() {
  std::error_code ec;
  // Empty on failure. module_path and module_search_folders treat an empty path as unknown.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

// The entry of `folder` named `name` without regard to case (exact name first).
std::optional<fs::path> find_ci(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // The exact spelling is checked first to avoid a directory scan. The scan returns the first
  // entry in iteration order whose ASCII-lowercased name matches, and it stops quietly on an
  // iteration error.
  if (fs::exists(folder / name, ec)) return folder / name;
  const std::string want = lower(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == want) return it->path();
  }
  return std::nullopt;
}

// The built files that may stand for the Windows file name `name` in `folder`.
std::optional<fs::path> find_module_in(const fs::path& folder, std::string name) {
  // "foo" becomes "foo.DLL", and the candidates are then "foo.DLL", "libfoo.so" and "foo.so", each
  // matched without regard to case.
  if (name.find('.') == std::string::npos) name += ".DLL";
  std::vector<std::string> candidates{name};
  if (ends_with_ci(name, ".dll")) {
    const std::string stem = name.substr(0, name.size() - 4);
    candidates.push_back("lib" + stem + ".so");
    candidates.push_back(stem + ".so");
  }
  for (const auto& candidate : candidates) {
    if (auto found = find_ci(folder, candidate)) {
      std::error_code ec;
      // A matching directory or other non-regular entry is skipped and the next candidate is
      // tried.
      if (fs::is_regular_file(*found, ec)) return found;
    }
  }
  return std::nullopt;
}

// Maps a Windows module name onto a file (see the name search in module.h).
std::optional<fs::path> resolve_module(std::u16string_view wide) {
  // An empty name resolves to nothing, which LoadLibraryW reports as ERROR_MOD_NOT_FOUND.
  if (wide.empty()) return std::nullopt;
  // The spooler's own module is this layer: its calls (RevertToPrinterSelf and the like)
  // live here.
  if (win32::equal_nocase(wide, u"spoolss.dll") || win32::equal_nocase(wide, u"spoolss")) {
    // The file that contains LoadLibraryW itself, found through dladdr on its address.
    const fs::path self = win32::module_path(Win32ModuleFromAddress(reinterpret_cast<const void*>(&LoadLibraryW)));
    if (!self.empty()) return self;
  }
  // A bare name searches module_search_folders in order, and the first hit wins. A name with a
  // folder is converted by native_path and looked up only in that folder, with the same candidate
  // expansion.
  if (win32::is_bare_name(wide)) {
    const std::string name = win32::to_utf8(wide);
    for (const auto& folder : win32::module_search_folders()) {
      if (auto found = find_module_in(folder, name)) return found;
    }
    return std::nullopt;
  }
  const fs::path path = win32::native_path(wide);
  return find_module_in(path.parent_path(), path.filename().string());
}

DLLENTRYPROC entry_point(void* dl) {
  // The names are tried in this order; the first one defined in the module itself is used.
  for (const char* symbol : {"DllMain", "DllEntryPoint", "DllInitialize"}) {
    if (void* p = dlsym(dl, symbol)) {
      // Only the module's own entry point counts, not one of a library it links.
      if (base_of(p) == base_of_handle(dl)) return reinterpret_cast<DLLENTRYPROC>(p);
    }
  }
  return nullptr;
}

// Writes at most size-1 characters plus a NUL. On a fit, written is the length without the NUL and
// the result is true. Otherwise written is size and the result is false: a 10-character text with
// size 8 gives 7 characters and written 8.
bool copy_out(const std::u16string& text, LPWSTR buffer, DWORD size, DWORD* written) {
  if (size == 0) { *written = 0; return false; }
  if (text.size() < size) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    *written = static_cast<DWORD>(text.size());
    return true;
  }
  std::copy(text.begin(), text.begin() + (size - 1), buffer);
  buffer[size - 1] = 0;
  *written = size;
  return false;
}

}  // namespace

namespace win32 {

std::vector<fs::path> module_search_folders() {
  std::vector<fs::path> folders;
  // Colon-separated, with empty items skipped: "a::b:" yields a and b. These folders come first,
  // before the program's folder, the driver folder, system_dir and windows_dir.
  if (const char* list = std::getenv("W32_MODULE_PATH")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const auto item = rest.substr(0, colon);
      if (!item.empty()) folders.emplace_back(std::string(item));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (auto program = program_path(); !program.empty()) folders.push_back(program.parent_path());
  folders.push_back(win32::machine_root() / "spool" / "drivers" / "w32x86" / "3");
  folders.push_back(win32::system_dir());
  folders.push_back(win32::windows_dir());
  return folders;
}

fs::path module_path(HMODULE module) {
  if (module == nullptr || module == program_base()) return program_path();
  Dl_info info{};
  // Only an address equal to an object's load base counts; an address in the middle of an object
  // gives an empty path.
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path p = fs::absolute(info.dli_fname, ec);
  // Falls back to the name dladdr reported when it cannot be made absolute.
  return ec ? fs::path(info.dli_fname) : p;
}

// Returns the address of symbol only when it is defined in module itself, and not in a library it
// links, with its size from the ELF symbol entry (0 if there is none). A null module means the
// program.
const void* module_own_symbol(HMODULE module, const char* symbol, std::size_t* symbolSize) {
  if (module == nullptr) module = program_base();
  void* dl = nullptr;
  bool borrowed = false;
  {
    std::lock_guard lock(table_lock());
    auto it = table().find(module);
    // A module from the table lends its handle; borrowed keeps it from being closed below.
    if (it != table().end()) dl = it->second.dl, borrowed = true;
  }
  if (dl == nullptr) {
    // A module loaded outside the layer (the program itself, a plain dlopen).
    if (module == program_base()) {
      dl = dlopen(nullptr, RTLD_NOW);
    } else {
      const fs::path path = module_path(module);
      if (path.empty()) return nullptr;
      // RTLD_NOLOAD yields a handle only if the object is already loaded. That temporary reference
      // is dropped at the end.
      dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (dl == nullptr) return nullptr;
  }
  const void* result = nullptr;
  void* p = dlsym(dl, symbol);
  Dl_info info{};
  ElfW(Sym)* sym = nullptr;
  // dladdr1 with RTLD_DL_SYMENT also returns the ELF symbol entry. The base comparison rejects a
  // match that dlsym found in a dependency.
  if (p != nullptr && dladdr1(p, &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT) != 0 &&
      info.dli_fbase == module) {
    result = p;
    if (symbolSize != nullptr) *symbolSize = sym != nullptr ? sym->st_size : 0;
  }
  if (!borrowed) dlclose(dl);
  return result;
}

}  // namespace win32

extern "C" HMODULE LoadLibraryW(LPCWSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto file = resolve_module(name);
  if (!file) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // An absolute name, so that the file name the loader keeps stays right after a chdir.
  std::error_code ec;
  const fs::path absolute = fs::absolute(*file, ec).lexically_normal();
  // The lock covers dlopen, the table update and the entry call, so two threads loading one file
  // cannot both see it as fresh and both run DLL_PROCESS_ATTACH.
  std::lock_guard lock(table_lock());
  void* dl = dlopen((ec ? *file : absolute).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  const HMODULE base = base_of_handle(dl);
  // Keyed by load base: a second load of an object already in the table finds the existing entry
  // whatever name was used.
  auto [it, fresh] = table().try_emplace(base);
  if (!fresh) {
    dlclose(dl);  // the table already holds one dlopen reference for this file
    ++it->second.refs;
    return base;
  }
  it->second = Loaded{dl, 1, false, win32::module_path(base)};
  if (DLLENTRYPROC entry = entry_point(dl)) {
    // If the entry point fails, the record is removed and the object unloaded without any
    // DLL_PROCESS_DETACH.
    if (!entry(base, DLL_PROCESS_ATTACH, nullptr)) {
      table().erase(base);
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    // attached is set only when an entry point exists and accepted the attach, so FreeLibrary
    // sends a detach only in that case.
    table()[base].attached = true;
  }
  return base;
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  std::lock_guard lock(table_lock());
  auto it = table().find(module);
  if (module == nullptr || it == table().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // While other references remain, only the count drops.
  if (--it->second.refs > 0) return TRUE;
  // A copy, because the record is erased before dl is closed.
  Loaded gone = it->second;
  if (gone.attached) {
    // The detach runs before dlclose, since the entry point's code lives in the object being
    // unloaded.
    if (DLLENTRYPROC entry = entry_point(gone.dl)) entry(module, DLL_PROCESS_DETACH, nullptr);
  }
  table().erase(module);
  dlclose(gone.dl);
  return TRUE;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  // Any pointer value below 0x10000 is taken as an ordinal and refused.
  if (procName == nullptr || reinterpret_cast<ULONG_PTR>(procName) < 0x10000) {
    // Exports by ordinal do not exist for ELF objects.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* dl = nullptr;
  bool borrowed = false;
  {
    std::lock_guard lock(table_lock());
    auto it = table().find(module);
    if (it != table().end()) dl = it->second.dl, borrowed = true;
  }
  // Handles not in the table are the program or objects loaded elsewhere. They are reached through
  // a temporary handle that is closed right after dlsym. Unlike module_own_symbol, this lookup
  // accepts a symbol found in the module's dependencies.
  if (dl == nullptr) {
    if (module == nullptr || module == program_base()) {
      dl = dlopen(nullptr, RTLD_NOW);
    } else {
      const fs::path path = win32::module_path(module);
      dl = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (dl == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  void* p = dlsym(dl, procName);
  if (!borrowed) dlclose(dl);
  if (p == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(p);
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR name) {
  // No branch of this function changes a reference count.
  if (name == nullptr) return program_base();
  const auto file = resolve_module(name);
  std::lock_guard lock(table_lock());
  if (file) {
    std::error_code ec;
    for (const auto& [base, loaded] : table()) {
      // equivalent matches the same file under another spelling. An error from it counts as no
      // match.
      if (fs::equivalent(loaded.path, *file, ec)) return base;
    }
    // Loaded outside the layer (a host's plain dlopen): answer without loading it.
    if (void* dl = dlopen(file->c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      const HMODULE base = base_of_handle(dl);
      dlclose(dl);
      return base;
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

extern "C" BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  // With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, the name pointer is used as an address inside the
  // wanted module.
  HMODULE found = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
                      ? Win32ModuleFromAddress(name)
                      : GetModuleHandleW(name);
  if (found == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // The program is never counted. Both UNCHANGED_REFCOUNT and PIN skip the count.
  if (!(flags & (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN)) &&
      found != program_base()) {
    std::lock_guard lock(table_lock());
    auto it = table().find(found);
    if (it != table().end()) {
      ++it->second.refs;
    } else {
      const fs::path path = win32::module_path(found);
      void* dl = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
      if (dl == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
      }
      // Adopts a module loaded outside the layer with its own NOLOAD reference. Since attached is
      // false, the matching FreeLibrary closes it without calling DLL_PROCESS_DETACH.
      table()[found] = Loaded{dl, 1, false, path};
    }
  }
  *module = found;
  return TRUE;
}

extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  // Returns the characters written without the NUL. On truncation it returns size and sets
  // ERROR_INSUFFICIENT_BUFFER. A null module gives the program's path.
  if (fileName == nullptr && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const fs::path path = win32::module_path(module);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  DWORD written = 0;
  if (!copy_out(win32::to_utf16(path.string()), fileName, size, &written)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  return written;
}

extern "C" HMODULE Win32ModuleFromAddress(const void* address) { return base_of(address); }
