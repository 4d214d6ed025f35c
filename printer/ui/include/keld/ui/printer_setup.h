// Setting a printer up when it is installed, its cache is refreshed or its driver upgraded.
#pragma once

#include <win32/base.h>

namespace keld::ui {

// Printer-data values the set-up writes once ("PrinterData" marks a printer as set up).
inline constexpr char16_t kPrinterDataValue[] = u"PrinterData";
inline constexpr char16_t kFreeMemValue[] = u"FreeMem";
inline constexpr char16_t kDirectRasterValue[] = u"DirectRaster";
inline constexpr char16_t kDefaultFontValue[] = u"DefaultFont";
inline constexpr UINT kDefaultFontString = 3300;

// Makes the machine-wide store "KELD.INI" in the Windows folder writable for every user (it is
// created empty when missing). TRUE when its mode is 0666 afterwards.
BOOL TakeOwnership();

// SetDefalutRegValue: reloads the model data of the printer (building the caches), opens
// "KELD.INI" to everyone and, on a printer not yet set up, writes its printer-data values.
// Returns 1, or 0 with the last error.
int SetDefalutRegValue(HANDLE printer);

// DrvPrinterEvent: events 3 (initialise) and 5 (cache refresh) set the printer up; others do
// nothing. TRUE, or FALSE with the last error when the printer cannot be opened or set up, or
// when the spooler's identity calls are missing for event 5.
BOOL PrinterEvent(LPCWSTR printerName, int event, DWORD flags, LPARAM param);

// DrvUpgradePrinter: level 1 with a printer name sets the printer up. TRUE when it was;
// FALSE with the last error otherwise (ERROR_INVALID_PARAMETER for other requests).
BOOL UpgradePrinter(DWORD level, LPBYTE info);

}  // namespace keld::ui
