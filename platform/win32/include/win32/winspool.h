// The spooler's printer calls: installed printers, their drivers and their named data values.
//
// Printers and drivers are machine state, kept in the registry of the machine (registry.h), so
// they persist on disk under the machine root and every process sees the same set:
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer name>
//       "Name", "Printer Driver", "Port", "Print Processor", "Datatype", "Share Name",
//       "Location", "Description" (REG_SZ), "Attributes", "Priority" (REG_DWORD),
//       "Default DevMode" (REG_BINARY, the printer's default job settings, when it has any)
//     \PrinterDriverData   the printer's named data values (GetPrinterDataW / SetPrinterDataW)
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\<driver>
//       "Driver", "Data File", "Configuration File", "Help File", "Monitor", "Datatype" (REG_SZ),
//       "Dependent Files" (REG_MULTI_SZ), "Version" (REG_DWORD)
// Driver files are named without a folder in the registry and live in the driver directory,
// <root>/spool/drivers/w32x86/3 (GetPrinterDriverDirectoryW). Driver queries return them as
// native absolute paths in that folder, as the other folder queries of the layer do.
//
// Only the environment "Windows NT x86" exists; a null environment means it. Printer and driver
// names compare without ASCII case. Calls returning BOOL leave the reason of a failure in the
// last error; the printer-data calls return their result code and leave the last error alone.
// Name arguments are const (callers pass literals); otherwise the signatures are the spooler's.
// Sizes of the structure-returning calls follow the spooler's contract: with a buffer too small
// (or none) the call fails with ERROR_INSUFFICIENT_BUFFER and *needed holds the full size, the
// structure followed by its strings; the strings point into the caller's buffer.
#pragma once

#include "win32/base.h"
#include "win32/error.h"

// The public job-settings record. The layer only passes it through (as bytes: dmSize plus
// dmDriverExtra long, both read from their offsets 68 and 70); its layout belongs to the
// printer code that defines it.
struct DEVMODEW;
using LPDEVMODEW = DEVMODEW*;

// Access rights of OpenPrinterW (accepted; the machine has one user).
inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
inline constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;

// Actions of PRINTER_INFO_7W (directory publication).
inline constexpr DWORD DSPRINT_PUBLISH = 0x00000001;
inline constexpr DWORD DSPRINT_UPDATE = 0x00000002;
inline constexpr DWORD DSPRINT_UNPUBLISH = 0x00000004;
inline constexpr DWORD DSPRINT_REPUBLISH = 0x00000008;
inline constexpr DWORD DSPRINT_PENDING = 0x80000000;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

// The subset of the printer's description the layer keeps; the other members read back null
// or 0 and are ignored when given.
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
using LPPRINTER_INFO_2W = PRINTER_INFO_2W*;

struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;          // the driver name (the printer model)
  LPWSTR pEnvironment;   // "Windows NT x86"
  LPWSTR pDriverPath;    // the rendering module
  LPWSTR pDataFile;      // the driver's data file
  LPWSTR pConfigFile;    // the configuration module
};
using LPDRIVER_INFO_2W = DRIVER_INFO_2W*;

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // names separated by NULs, the list ended by an empty name
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
using LPDRIVER_INFO_3W = DRIVER_INFO_3W*;

extern "C" {
// Opens an installed printer by name; FALSE with ERROR_INVALID_PRINTER_NAME when there is none.
// The defaults are accepted and ignored.
BOOL OpenPrinterW(LPCWSTR printer_name, HANDLE* printer, LPPRINTER_DEFAULTSW defaults);
BOOL ClosePrinter(HANDLE printer);

// Installs a driver (level 2 or 3; DRIVER_INFO_2W/3W). The files are given by name or path;
// only their last component is kept, and they are expected in the driver directory. pName and
// pDriverPath are required. Installing a driver again replaces its registration.
BOOL AddPrinterDriverW(LPCWSTR server, DWORD level, LPBYTE driver_info);

// Copies the driver directory (native absolute path) into the buffer; size in bytes.
BOOL GetPrinterDriverDirectoryW(LPCWSTR server, LPCWSTR environment, DWORD level, LPBYTE buffer,
                                DWORD size, LPDWORD needed);

// Installs a printer (level 2): pPrinterName and pDriverName are required, the driver must be
// installed (ERROR_UNKNOWN_PRINTER_DRIVER), the name must be new (ERROR_PRINTER_ALREADY_EXISTS).
// pDevMode, when given, is stored as the printer's default settings (dmSize + dmDriverExtra
// bytes); a record whose dmSize does not cover its own size fields (72 bytes) is refused with
// ERROR_INVALID_PARAMETER, here and in SetPrinterW. Returns an open handle of the new printer,
// or null.
HANDLE AddPrinterW(LPCWSTR server, DWORD level, LPBYTE printer_info);
// Removes the printer and its data values; the handle must still be closed.
BOOL DeletePrinter(HANDLE printer);

// Level 2: PRINTER_INFO_2W (pDevMode points to a copy of the default settings in the buffer,
// or is null when the printer has none).
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Level 2 replaces the default settings (pDevMode, when given), the print processor, the
// port, the comment and the location (each when given); level 7 asks for a directory
// publication, which this machine has none of: the action is checked and accepted.
// command must be 0.
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE printer_info, DWORD command);

// Level 2 (DRIVER_INFO_2W) or 3 (DRIVER_INFO_3W) of the printer's driver.
BOOL GetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE driver_info,
                       DWORD size, LPDWORD needed);

// A named data value of the printer. Returns ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when the value
// does not exist, ERROR_MORE_DATA when size is too small (*needed holds the size; nothing
// copied), ERROR_INVALID_HANDLE for a printer that is not open. type may be null.
DWORD GetPrinterDataW(HANDLE printer, LPCWSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed);
// Writes a named data value with its registry type (REG_DWORD, REG_SZ, REG_BINARY …).
DWORD SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type, const BYTE* data, DWORD size);
DWORD DeletePrinterDataW(HANDLE printer, LPCWSTR value_name);
}
