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

void AttachModule(HINSTANCE instance) {
  ModuleGuard guard(ModuleLock());
  g_instance = instance;
  SetDataRole(DataRole::Configuration);
  // A second load by the module's own path keeps it mapped while the process runs: the
  // spooler frees configuration modules between calls, and the data layer's tables and the
  // handles given to the host must outlive that.
  WCHAR path[MAX_PATH] = {};
  if (instance && GetModuleFileNameW(instance, path, MAX_PATH) > 0) LoadLibraryW(path);
  InitInternlPaperName(instance);
  std::u16string const profile = kProfileFileName;
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, profile.c_str());
  if (GetUserPaperStore().papers.empty()) ReloadUDPInfo();
  if (GetUserLongPaperStore().papers.empty()) ReloadUDLInfo();
}

void DetachModule() {
  ModuleGuard guard(ModuleLock());
  FreePaperNames();
  FreeSharedBlock();
  g_instance = nullptr;
}

HINSTANCE ModuleInstance() { return g_instance; }

std::recursive_mutex& ModuleLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::u16string DriverDirectory() { return GetDataDirectory(); }

}  // namespace keld::ui
