// The document events a printing device context sends to its printer's configuration module,
// as the spooler does: the module named "Configuration File" in the driver's registration is
// loaded for the context and its DrvDocumentEvent hears of the context's creation and reset,
// documents, pages and deletion.
#pragma once

#include "win32/base.h"
#include "win32/winddiui.h"

#include <memory>
#include <string>

namespace win32::gdi {

class DocEvents {
 public:
  // The printer's configuration module (`config_file`, the registration's "Configuration
  // File") with its DrvDocumentEvent; null when the driver names none, it does not load, or it
  // has no such entry point (the context then prints without).
  static std::unique_ptr<DocEvents> open(std::u16string const& config_file);
  ~DocEvents();
  DocEvents(DocEvents const&) = delete;
  DocEvents& operator=(DocEvents const&) = delete;

  int send(HANDLE printer, HDC dc, int event, ULONG in_size, void* in, ULONG out_size, void* out) const;

 private:
  DocEvents(HMODULE module, PFN_DrvDocumentEvent event) : module_(module), event_(event) {}
  HMODULE module_;
  PFN_DrvDocumentEvent event_;
};

}  // namespace win32::gdi
