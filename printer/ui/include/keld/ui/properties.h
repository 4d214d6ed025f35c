// The document and device property requests of the print system, the record conversion and
// the job attributes.
#pragma once

#include <win32/base.h>
#include <win32/winddiui.h>

namespace keld::ui {

inline constexpr WORD kDocumentSheetIcon = 13;      // of this module
inline constexpr WORD kDeviceSheetIcon = 64082;     // of the property-sheet host

// DrvDocumentPropertySheets without sheet information. Builds the printer's record (defaults,
// the printer's default record when current, with DM_IN_BUFFER the caller's record, the
// device options) and, with DM_COPY or DM_UPDATE, copies it into the caller's output.
// cbOut becomes 1772 (the size this driver needs). Returns 1772 without a mode or output,
// 1 when done; -1 with ERROR_INSUFFICIENT_BUFFER when the output (its cbOut on entry) cannot
// hold the record, nothing written; -1 with ERROR_INVALID_PRINTER_NAME for a printer that
// cannot be read.
LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* header);

// The sheet entry points: the simple form, and of the sheet requests only "get info header";
// building pages is refused (-1, ERROR_NOT_SUPPORTED) while this system has no property pages.
LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);

// DrvConvertDevMode: the common conversion with this driver's sizes; the driver default is
// built for the named printer.
BOOL ConvertDevMode(LPCWSTR printerName, DEVMODEW const* in, DEVMODEW* out, LONG* size, DWORD mode);

// DrvQueryJobAttributes, answered from the record merged for the printer: the driver lays out
// pages per sheet and copies itself.
BOOL QueryJobAttributes(HANDLE printer, DEVMODEW const* devmode, DWORD level, LPBYTE info);

}  // namespace keld::ui
