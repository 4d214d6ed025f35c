#include "keld/ui/module_state.h"

#include <keld/data_layer.h>
#include <keld/data_role.h>
#include <keld/model_files.h>
#include <keld/paper_tables.h>
#include <keld/user_paper_store.h>

#include <win32/module.h>
#include <win32/profile.h>

#include <atomic>

namespace keld::ui {
namespace {

std::atomic<HINSTANCE> g_instance{nullptr};

}  // namespace

// Attach and detach run under the loader's lock, when no other thread can be inside this
// module; they take no module lock, since entry points take that lock before they load
// modules themselves (the two locks are always taken in that order).
void AttachModule(HINSTANCE instance) {
  g_instance = instance;
  SetDataRole(DataRole::Configuration);
  // A second load by the module's own path keeps it mapped while the process runs: the
  // spooler frees configuration modules between calls, and the data layer's tables and the
  // handles given to the host must outlive that.
  WCHAR path[MAX_PATH] = {};
  if (instance && GetModuleFileNameW(instance, path, MAX_PATH) > 0) LoadLibraryW(path);
  std::u16string const profile = kProfileFileName;
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, profile.c_str());
  if (GetUserPaperStore().papers.empty()) ReloadUDPInfo();
  if (GetUserLongPaperStore().papers.empty()) ReloadUDLInfo();
}

void DetachModule() {
  FreePaperNames();
  FreeSharedBlock();
  g_instance = nullptr;
}

HINSTANCE ModuleInstance() { return g_instance; }

void EnsureOwnPaperNames() {
  // The names are read from resources, which takes the loader's lock: not at attach, which
  // runs under that lock while the data layer's name table has its own.
  static bool done = false;
  if (done || !g_instance) return;
  InitInternlPaperName(g_instance);
  done = true;
}

std::recursive_mutex& ModuleLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::u16string DriverDirectory() { return GetDataDirectory(); }

}  // namespace keld::ui
