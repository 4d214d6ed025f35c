// KELD_UI, the configuration module: the entry points the print system looks up by name. The
// work is done in keld_ui_core; a version script keeps every other symbol of the module
// (its copy of the data layer above all) private, so that KELD_UI and KELD_UM never share
// tables when a process loads both.
#include "keld/ui/capabilities.h"
#include "keld/ui/document_events.h"
#include "keld/ui/module_state.h"
#include "keld/ui/printer_setup.h"
#include "keld/ui/properties.h"

#include <win32/module.h>
#include <win32/winddiui.h>

#define KELD_UI_EXPORT extern "C" __attribute__((visibility("default")))

KELD_UI_EXPORT BOOL DllInitialize(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) keld::ui::AttachModule(instance);
  if (reason == DLL_PROCESS_DETACH) keld::ui::DetachModule();
  return TRUE;
}

KELD_UI_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, void* output,
                                           PDEVMODEW devmode) {
  return keld::ui::DeviceCapabilities(printer, deviceName, capability, output, devmode);
}

KELD_UI_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
  return keld::ui::DocumentPropertySheets(info, param);
}

KELD_UI_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
  return keld::ui::DevicePropertySheets(info, param);
}

KELD_UI_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, LONG* size, DWORD mode) {
  return keld::ui::ConvertDevMode(printerName, in, out, size, mode);
}

KELD_UI_EXPORT BOOL DrvQueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE info) {
  return keld::ui::QueryJobAttributes(printer, devmode, level, info);
}

// Every job may print on this driver's printers.
KELD_UI_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO) { return TRUE; }

KELD_UI_EXPORT int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize,
                                    void* out) {
  return keld::ui::DocumentEvent(printer, dc, event, inSize, in, outSize, out);
}

KELD_UI_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM param) {
  return keld::ui::PrinterEvent(printerName, event, flags, param);
}

KELD_UI_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) { return keld::ui::UpgradePrinter(level, info); }
