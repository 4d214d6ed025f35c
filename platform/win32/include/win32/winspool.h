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
#include "win32/sysinfo.h"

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

// ---- Print jobs ---------------------------------------------------------------------------
// A job collects the bytes given to WritePrinter in its spool file
// <root>/spool/printers/<job id, 5 digits>.SPL and delivers them when it ends: to the job's
// output file when it names one, else to the printer's port when the port is a path (it has
// a folder part: "/dev/lp0", "C:\OUT\JOB.PRN"). Other ports ("LPT1:", "FILE:") have nowhere
// to deliver to, and the spool file stays. Job ids count up per machine root from 1 (the
// counter is kept in the spool folder, so separate processes on one root get separate ids).
// One job at a time per printer handle; ClosePrinter drops a job still open.
//
// A failed write fails the job: the call returns FALSE with the reason in the last error,
// and every later write on the job fails at once with ERROR_PRINT_CANCELLED, so a stream
// with a hole never reaches the printer: EndDocPrinter then returns FALSE, delivers nothing
// and removes the spool file. AbortPrinter removes the spool file and delivers nothing.
}

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;  // deliver to this file in place of the port; null for the port
  LPWSTR pDatatype;    // "RAW" or null
};
using LPDOC_INFO_1W = DOC_INFO_1W*;

inline constexpr LONG ERROR_PRINT_CANCELLED = 63;
inline constexpr LONG ERROR_SPL_NO_STARTDOC = 3004;

extern "C" {
// Level 1 (DOC_INFO_1W). Returns the job id, or 0 with the last error (a job already open on
// the handle: ERROR_INVALID_PARAMETER; the spool file cannot be created: its file error).
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE doc_info);
// Pages are the driver's business; these only check that a job is open.
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
// Appends count bytes to the job's spool file; *written gets the count (0 on failure).
BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD count, LPDWORD written);
// Closes the spool file and delivers the job (see above). FALSE when a write had failed or
// the delivery failed.
BOOL EndDocPrinter(HANDLE printer);
// Ends the job without delivering it and removes its spool file.
BOOL AbortPrinter(HANDLE printer);
}

// A job as GetJobW describes it (level 1). Jobs are known while they are open, in the process
// that started them.
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;  // the computer name
  LPWSTR pUserName;     // the account that started the job
  LPWSTR pDocument;     // DOC_INFO_1W pDocName
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;  // UTC
};

extern "C" {
// Level 1 of an open job of the printer (any handle of it); FALSE with ERROR_INVALID_PARAMETER
// for a job that is not open, ERROR_INVALID_LEVEL for other levels, and the size contract of
// the other structure calls.
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

// The spooler's identity switch around work done on its behalf. The machine has one user, so
// both do nothing: RevertToPrinterSelf returns a token (never null) that
// ImpersonatePrinterClient accepts. Modules reach them through LoadLibraryW("spoolss.dll"),
// which gives this layer.
HANDLE RevertToPrinterSelf();
BOOL ImpersonatePrinterClient(HANDLE token);
}

namespace win32 {

// Fault injection for the calling thread: while the guard lives, the n-th (1-based) spool
// file write from now fails (WritePrinter returns FALSE with ERROR_DISK_FULL) and the writes
// before it succeed; n = 1 fails the very next one.
class SpoolWriteFailure {
 public:
  explicit SpoolWriteFailure(long nth);
  ~SpoolWriteFailure();
  SpoolWriteFailure(const SpoolWriteFailure&) = delete;
  SpoolWriteFailure& operator=(const SpoolWriteFailure&) = delete;
  // Writes that were refused while the guard was active.
  long refused() const;
};

// True while the printer handle has an open job on which a write failed.
bool spool_job_failed(HANDLE printer);

}  // namespace win32
