// KELD_UM, the rendering module: the three exports GDI looks up by name and the entry point
// that tells the data layer it serves the renderer (cache files only, no user stores). The
// whole driver lives in keld_render; everything else is reached through the function table.
#include "enable.h"

#include <keld/data_layer.h>
#include <keld/data_role.h>

#include <win32/module.h>

#define KELD_UM_EXPORT extern "C" __attribute__((visibility("default")))

KELD_UM_EXPORT BOOL DllEntryPoint(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    keld::SetDataRole(keld::DataRole::Rendering);
  } else if (reason == DLL_PROCESS_DETACH) {
    keld::FreeSharedBlock();
  }
  return TRUE;
}

KELD_UM_EXPORT BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  return keld::render::QueryDriverInfo(query, buffer, size, needed);
}

KELD_UM_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  return keld::render::EnableDriver(engineVersion, size, data);
}

KELD_UM_EXPORT void DrvDisableDriver() { keld::render::DisableDriver(); }
