/*
 * Loads the configuration module a printer's driver names and forwards the context's document
 * events to its DrvDocumentEvent, tracing each result. A DocEvents object owns the loaded module
 * and frees it when destroyed.
 */
#include "doc_events.h"

#include "engine.h"

#include "win32/module.h"

namespace win32::gdi {

std::unique_ptr<DocEvents> DocEvents::open(std::u16string const& config_file) {
  if (config_file.empty()) return nullptr;
  // The last error is saved and restored around loading, so a module that is missing or lacks the
  // entry point leaves the caller's error unchanged.
  DWORD const error = GetLastError();
  HMODULE module = LoadLibraryW(config_file.c_str());
  SetLastError(error);
  if (!module) return nullptr;
  auto event = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(module, "DrvDocumentEvent"));
  if (!event) {
    FreeLibrary(module);
    SetLastError(error);
    return nullptr;
  }
  return std::unique_ptr<DocEvents>(new DocEvents(module, event));
}

DocEvents::~DocEvents() { FreeLibrary(module_); }

int DocEvents::send(HANDLE printer, HDC dc, int event, ULONG in_size, void* in, ULONG out_size, void* out) const {
  int const result = event_(printer, dc, event, in_size, in, out_size, out);
  trace("DrvDocumentEvent(%d) = %d", event, result);
  return result;
}

}  // namespace win32::gdi
