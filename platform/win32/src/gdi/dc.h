// Device contexts on printers and the devices behind them.
//
// A device context (Dc) owns one enabled device (Pdev) of a loaded driver module. Drawing calls
// become operations (Op) that draw at a band origin: on a banded surface they are journaled
// for the page and replayed band by band at EndPage; on an unbanded one they run at once.
// Every public call takes the context's lock, so the calls on one device are serialised.
#pragma once

#include "doc_events.h"
#include "engine.h"
#include "objects_gdi.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win32::gdi {

// A loaded driver module and its function table.
struct DriverModule {
  HMODULE module = nullptr;
  std::u16string path;
  std::array<PFN, INDEX_LAST + 1> functions{};
  int devices = 0;
};

// One device of a driver: its engine record (HDEV), job settings and surface.
struct Pdev {
  std::shared_ptr<DriverModule> driver;
  Device device;
  std::vector<BYTE> devmode;       // what DrvEnablePDEV got (at least the public part long)
  HSURF hsurf = nullptr;
  Surface* surface = nullptr;
  template <class T>
  T fn(ULONG index) const {
    return fn_cast<T>(driver->functions[index]);
  }
};

// Loads (or shares) the driver module at the path and enables it; null with the last error.
std::shared_ptr<DriverModule> acquire_driver(std::u16string const& path);
// Gives a device back; the last one disables the driver and unloads its module.
void release_driver(std::shared_ptr<DriverModule> const& driver);
// DrvEnablePDEV and DrvCompletePDEV for the job settings (null: none); null on failure.
std::unique_ptr<Pdev> enable_pdev(std::shared_ptr<DriverModule> const& driver, BYTE const* devmode,
                                  std::u16string const& device_name, HANDLE printer);
// DrvEnableSurface; false when the driver gives no usable surface.
bool enable_surface(Pdev& pdev);
// DrvDisableSurface (when enabled) and DrvDisablePDEV.
void disable_pdev(Pdev& pdev);

// An operation drawing the call at a band origin (the page pixel at the surface's (0, 0)).
using Op = std::function<BOOL(POINTL origin)>;

struct DcState {
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int fill_mode = ALTERNATE;
  UINT text_align = TA_LEFT | TA_TOP;
  POINT position{};
};

struct Dc {
  std::recursive_mutex lock;
  HDC handle = nullptr;
  HANDLE printer = nullptr;
  std::u16string printer_name;
  std::unique_ptr<Pdev> pdev;
  DcState state;
  ABORTPROC abort_proc = nullptr;
  bool in_doc = false, in_page = false;
  bool failed = false;             // a spooler write failed: the job is lost
  DWORD job = 0;
  std::u16string doc_name;
  std::vector<Op> journal;
  std::unique_ptr<DocEvents> events;  // the printer's configuration module, when it has one

  // Sends a document event of this context (DOCUMENTEVENT_SUCCESS without a module).
  int event(int code, ULONG in_size = 0, void* in = nullptr, ULONG out_size = 0, void* out = nullptr) {
    return events ? events->send(printer, handle, code, in_size, in, out_size, out) : DOCUMENTEVENT_SUCCESS;
  }

  SURFOBJ* so() const { return &pdev->surface->so; }
  bool banded() const { return pdev->surface->banding; }
  // Notes a failed spooler write after a driver call.
  void check_spooler();
  // Runs the operation now, or journals it for the page's bands.
  BOOL draw(Op op);
};

std::shared_ptr<Dc> dc_of(HDC handle);

}  // namespace win32::gdi
