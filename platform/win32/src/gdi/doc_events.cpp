#include "doc_events.h"

#include "engine.h"

#include "win32/module.h"
#include "win32/text.h"
#include "win32/winspool.h"

#include <vector>

namespace win32::gdi {

std::unique_ptr<DocEvents> DocEvents::open(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return nullptr;
  auto const* info = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  if (!info->pConfigFile || !*info->pConfigFile) return nullptr;
  DWORD const error = GetLastError();
  HMODULE module = LoadLibraryW(info->pConfigFile);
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
