// Driving a printer graphics driver: loading its module, enabling the driver once per load,
// and enabling, completing and disabling its devices.
#include "dc.h"
#include "win32/module.h"
#include "win32/text.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace win32::gdi {
namespace {

// Serialises every read and change of the driver registry and of each registered module's device
// count.
std::mutex drivers_lock;
// One entry per driver path while at least one acquisition is unreleased; release_driver erases it
// when the count drops to zero.
std::map<std::u16string, std::shared_ptr<DriverModule>> drivers;

// The offsets of the record's size and driver-extra fields, and the size of its public part.
constexpr std::size_t kDmSizeOffset = 68, kDmExtraOffset = 70, kPublicDevmode = 220;

WORD word_at(BYTE const* p, std::size_t offset) {
  WORD v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

}  // namespace

// A second acquisition of the same path only raises the device count and returns the registered
// module. Each acquisition must be paired with one release_driver.
std::shared_ptr<DriverModule> acquire_driver(std::u16string const& path) {
  std::lock_guard<std::mutex> guard(drivers_lock);
  if (auto it = drivers.find(path); it != drivers.end()) {
    ++it->second->devices;
    return it->second;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  trace("LoadLibraryW(%s) = %p", to_utf8(path).c_str(), static_cast<void*>(module));
  if (!module) return nullptr;
  // Sets the error only after FreeLibrary, so freeing cannot overwrite the error the caller sees.
  auto fail = [&](DWORD error) -> std::shared_ptr<DriverModule> {
    FreeLibrary(module);
    SetLastError(error);
    return nullptr;
  };
  // Only a driver that says it runs in user mode is loaded into the application.
  auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(module, "DrvQueryDriverInfo"));
  DWORD mode = 0, needed = 0;
  BOOL const user_mode = query && query(DRVQUERY_USERMODE, &mode, sizeof mode, &needed) && mode == 1;
  trace("DrvQueryDriverInfo(DRVQUERY_USERMODE) = %d, mode %u, needed %u", user_mode, mode, needed);
  if (!user_mode) return fail(ERROR_BAD_FORMAT);
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  if (!enable) return fail(ERROR_PROC_NOT_FOUND);
  DRVENABLEDATA data{};
  BOOL const ok = enable(ENGINE_VERSION, sizeof data, &data);
  trace("DrvEnableDriver(0x%X) = %d, version 0x%X, %u functions", ENGINE_VERSION, ok, data.iDriverVersion, data.c);
  // Rejects a failed enable, a version below NT4, or a nonzero count with no table. A driver that
  // did enable is disabled before its module is freed.
  if (!ok || data.iDriverVersion < DDI_DRIVER_VERSION_NT4 || (data.c && !data.pdrvfn)) {
    if (ok) {
      if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"))) disable();
    }
    return fail(ERROR_BAD_FORMAT);
  }
  auto driver = std::make_shared<DriverModule>();
  driver->module = module;
  driver->path = path;
  for (ULONG i = 0; i < data.c; ++i)
    if (data.pdrvfn[i].iFunc <= INDEX_LAST) driver->functions[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  // Counts the caller's own acquisition.
  driver->devices = 1;
  drivers[path] = driver;
  return driver;
}

void release_driver(std::shared_ptr<DriverModule> const& driver) {
  if (!driver) return;
  std::lock_guard<std::mutex> guard(drivers_lock);
  // DrvDisableDriver is found and run before FreeLibrary, because the entry point lives in the
  // module being freed.
  if (--driver->devices > 0) return;
  drivers.erase(driver->path);
  if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(driver->module, "DrvDisableDriver"))) {
    disable();
    trace("DrvDisableDriver()");
  }
  FreeLibrary(driver->module);
}

// Fails with ERROR_PROC_NOT_FOUND unless the table has the enable, complete and enable-surface
// entries.
std::unique_ptr<Pdev> enable_pdev(std::shared_ptr<DriverModule> const& driver, BYTE const* devmode,
                                  std::u16string const& device_name, HANDLE printer) {
  auto pdev = std::make_unique<Pdev>();
  pdev->driver = driver;
  pdev->device.functions = driver->functions.data();
  auto enable = pdev->fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto complete = pdev->fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
  if (!enable || !complete || !pdev->driver->functions[INDEX_DrvEnableSurface]) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (devmode) {
    // The record as long as its own size fields say, and never shorter than the public part,
    // so a driver reading any public field of a short record reads zeros, not past the end.
    std::size_t const declared = std::size_t{word_at(devmode, kDmSizeOffset)} + word_at(devmode, kDmExtraOffset);
    // Example: size 220 and extra 100 copy 320 bytes. Both fields 0 give max(0, 72) = 72 bytes,
    // which are then zero-padded to 220.
    std::size_t const size = std::max(declared, kDmExtraOffset + 2);
    pdev->devmode.assign(devmode, devmode + size);
    if (pdev->devmode.size() < kPublicDevmode) pdev->devmode.resize(kPublicDevmode, 0);
  }
  // A writable copy, since the driver receives a non-const name pointer.
  std::u16string name = device_name;
  HSURF patterns[HS_DDI_MAX] = {};
  // Null when the caller gave no record.
  auto* dm = pdev->devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(pdev->devmode.data());
  DHPDEV const dhpdev = enable(dm, nullptr, HS_DDI_MAX, patterns, sizeof(GDIINFO),
                               reinterpret_cast<ULONG*>(&pdev->device.gdiinfo), sizeof(DEVINFO), &pdev->device.devinfo,
                               hdev_of(&pdev->device), name.data(), printer);
  trace("DrvEnablePDEV(%s) = %p", to_utf8(device_name).c_str(), static_cast<void*>(dhpdev));
  if (!dhpdev) {
    // A driver that fails without setting an error still leaves a nonzero one for the caller.
    if (!GetLastError()) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pdev->device.dhpdev = dhpdev;
  // Called only after dhpdev is stored, so the HDEV handed over refers to a complete device
  // record.
  complete(dhpdev, hdev_of(&pdev->device));
  trace("DrvCompletePDEV(%p)", static_cast<void*>(dhpdev));
  return pdev;
}

// Needs a device that enable_pdev returned. Returns false when the driver gives no handle or a
// handle surface_of does not resolve.
bool enable_surface(Pdev& pdev) {
  HSURF const hsurf = pdev.fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev.device.dhpdev);
  Surface* surface = hsurf ? surface_of(hsurf) : nullptr;
  trace("DrvEnableSurface(%p) = %p", static_cast<void*>(pdev.device.dhpdev), static_cast<void*>(hsurf));
  if (!surface) return false;
  // Associates the surface only when the driver has not already done so.
  if (!surface->device) EngAssociateSurface(hsurf, hdev_of(&pdev.device), 0);
  pdev.hsurf = hsurf;
  pdev.surface = surface;
  return true;
}

// Disables the surface before the device. Clearing hsurf keeps a second call from disabling the
// surface again.
void disable_pdev(Pdev& pdev) {
  if (pdev.hsurf) {
    if (auto disable = pdev.fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) disable(pdev.device.dhpdev);
    trace("DrvDisableSurface(%p)", static_cast<void*>(pdev.device.dhpdev));
    pdev.hsurf = nullptr;
    pdev.surface = nullptr;
  }
  if (auto disable = pdev.fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(pdev.device.dhpdev);
  trace("DrvDisablePDEV(%p)", static_cast<void*>(pdev.device.dhpdev));
}

}  // namespace win32::gdi
