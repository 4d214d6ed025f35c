// The printer driver's configuration interface: what the print system passes to a
// configuration module's entry points (DrvDeviceCapabilities, DrvDocumentPropertySheets,
// DrvDevicePropertySheets, DrvConvertDevMode, DrvDocumentEvent, DrvPrinterEvent,
// DrvUpgradePrinter, DrvQueryJobAttributes, DevQueryPrintEx) and the codes it uses.
//
// The layer itself calls these entry points: the GDI engine sends the document events of a
// printer's device context to the printer's configuration module (wingdi.h), and hosts load
// the module by the driver's registration (winspool.h) and call the others.
//
// Records are the print system's; the job-settings record DEVMODEW is passed as bytes
// (dmSize + dmDriverExtra long) and its layout belongs to the printer code.
#pragma once

#include "win32/base.h"

struct DEVMODEW;
using PDEVMODEW = DEVMODEW*;
struct HDC__;
using HDC = HDC__*;
struct HICON__;
using HICON = HICON__*;

// ---- Capability indexes (DrvDeviceCapabilities) ---------------------------------------------

inline constexpr WORD DC_FIELDS = 1;
inline constexpr WORD DC_PAPERS = 2;            // WORD per paper
inline constexpr WORD DC_PAPERSIZE = 3;         // POINT (0.1 mm) per paper
inline constexpr WORD DC_MINEXTENT = 4;
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;              // WORD per bin
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;         // WCHAR[24] per bin
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;
inline constexpr WORD DC_FILEDEPENDENCIES = 14; // WCHAR[64] per file
inline constexpr WORD DC_TRUETYPE = 15;
inline constexpr WORD DC_PAPERNAMES = 16;       // WCHAR[64] per paper
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;
inline constexpr WORD DC_BINADJUST = 19;
inline constexpr WORD DC_EMF_COMPLIANT = 20;
inline constexpr WORD DC_DATATYPE_PRODUCED = 21;
inline constexpr WORD DC_COLLATE = 22;
inline constexpr WORD DC_MANUFACTURER = 23;
inline constexpr WORD DC_MODEL = 24;
inline constexpr WORD DC_PERSONALITY = 25;
inline constexpr WORD DC_PRINTRATE = 26;
inline constexpr WORD DC_PRINTRATEUNIT = 27;
inline constexpr WORD DC_PRINTERMEM = 28;
inline constexpr WORD DC_MEDIAREADY = 29;
inline constexpr WORD DC_STAPLE = 30;
inline constexpr WORD DC_PRINTRATEPPM = 31;
inline constexpr WORD DC_COLORDEVICE = 32;
inline constexpr WORD DC_NUP = 33;

// Field widths of the list answers, in characters.
inline constexpr int CCHBINNAME = 24;
inline constexpr int CCHPAPERNAME = 64;
inline constexpr int CCHFILEDEPENDENCY = 64;

// ---- Property requests ----------------------------------------------------------------------

// fMode of DOCUMENTPROPERTYHEADER (the DocumentProperties modes).
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
inline constexpr DWORD DM_NOPERMISSION = 0x80000000;

struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;   // the output record, cbOut bytes
  DWORD cbOut;        // on return: the bytes the output needs
  DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;

// Flags of DEVICEPROPERTYHEADER.
inline constexpr WORD DPS_NOPERMISSION = 0x0001;

struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;

// The property-sheet host's request to a sheet entry point.
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;

using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE sheet, UINT function, LPARAM param1, LPARAM param2);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;   // the property header of the request
  ULONG_PTR UserData;  // the entry point's own context between requests
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

// Flags of PROPSHEETUI_INFO_HEADER.
inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;
inline constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  ULONG_PTR IconID;    // a resource number of hInst (or an icon handle)
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;

// ---- Job attributes (DrvQueryJobAttributes) -------------------------------------------------

struct ATTRIBUTE_INFO_1 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
};
struct ATTRIBUTE_INFO_2 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
};
struct ATTRIBUTE_INFO_3 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  SHORT dmPrintQuality;
  SHORT dmYResolution;
};

inline constexpr DWORD BORDER_PRINT = 0x00000000;
inline constexpr DWORD NO_BORDER_PRINT = 0x00000001;
inline constexpr DWORD NORMAL_PRINT = 0x00000000;
inline constexpr DWORD COLOR_OPTIMIZATION = 0x00000001;

// ---- Job check (DevQueryPrintEx) ------------------------------------------------------------

struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  PDEVMODEW pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// ---- Document events (DrvDocumentEvent) -----------------------------------------------------
//
// What travels with each event (input size and input, output size and output):
//   CREATEDCPRE  in: DOCEVENT_CREATEDCPRE   out: PDEVMODEW*: the record the DC is created
//                with (the module's own; it stays valid until the next event of the thread)
//   CREATEDCPOST in: PDEVMODEW* (the record CREATEDCPRE handed out, or null)
//   RESETDCPRE   in: PDEVMODEW* (the caller's record)   out: PDEVMODEW* as for CREATEDCPRE
//   RESETDCPOST  in: PDEVMODEW* (the record RESETDCPRE handed out, or null)
//   STARTDOC     in: the DOCINFOW of StartDoc     STARTDOCPOST in: the DWORD job id
//   the others carry nothing. A failure answer to STARTDOC, STARTDOCPOST or STARTPAGE ends
//   the document (the call fails and the job is aborted).
inline constexpr int DOCUMENTEVENT_FIRST = 1;
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
inline constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
inline constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
inline constexpr int DOCUMENTEVENT_STARTDOC = 5;
inline constexpr int DOCUMENTEVENT_STARTDOCPRE = 5;
inline constexpr int DOCUMENTEVENT_STARTPAGE = 6;
inline constexpr int DOCUMENTEVENT_ENDPAGE = 7;
inline constexpr int DOCUMENTEVENT_ENDDOC = 8;
inline constexpr int DOCUMENTEVENT_ENDDOCPRE = 8;
inline constexpr int DOCUMENTEVENT_ABORTDOC = 9;
inline constexpr int DOCUMENTEVENT_DELETEDC = 10;
inline constexpr int DOCUMENTEVENT_ESCAPE = 11;
inline constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
inline constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
inline constexpr int DOCUMENTEVENT_LAST = 14;

// Results of DrvDocumentEvent.
inline constexpr int DOCUMENTEVENT_SUCCESS = 1;
inline constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
inline constexpr int DOCUMENTEVENT_FAILURE = -1;

struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
};

// ---- Printer events (DrvPrinterEvent) -------------------------------------------------------

inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
inline constexpr INT PRINTER_EVENT_INITIALIZE = 3;
inline constexpr INT PRINTER_EVENT_DELETE = 4;
inline constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
inline constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
inline constexpr INT PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;
inline constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 8;

inline constexpr DWORD PRINTER_EVENT_FLAG_NO_UI = 0x00000001;

// ---- The entry points, as hosts look them up by name -----------------------------------------

using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE printer, LPWSTR deviceName, WORD capability, void* output,
                                            PDEVMODEW devmode);
using PFN_DrvDocumentPropertySheets = LONG (*)(PPROPSHEETUI_INFO info, LPARAM param);
using PFN_DrvDevicePropertySheets = LONG (*)(PPROPSHEETUI_INFO info, LPARAM param);
using PFN_DrvConvertDevMode = BOOL (*)(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, LONG* size, DWORD mode);
using PFN_DrvDocumentEvent = int (*)(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize,
                                     void* out);
using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR printerName, int event, DWORD flags, LPARAM param);
using PFN_DrvUpgradePrinter = BOOL (*)(DWORD level, LPBYTE info);
using PFN_DrvQueryJobAttributes = BOOL (*)(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE info);
using PFN_DevQueryPrintEx = BOOL (*)(PDEVQUERYPRINT_INFO info);
