/*
 * Answers the spooler's document and device property requests without building any property pages.
 * When called without sheet info, DocumentPropertySheets falls through to
 * SimpleDocumentProperties, which sizes, builds and optionally hands out the private record. Both
 * sheet entry points answer only the info-header and destroy requests, through AnswerSheetRequest.
 * ConvertDevMode serves driver defaults itself when the common converter leaves the request to the
 * driver. QueryJobAttributes reports the record's layout and copy settings at level 1 to 3.
 */
#include "keld/ui/properties.h"

#include "keld/ui/job_record.h"
#include "keld/ui/module_state.h"

#include <keld/devmode_convert.h>

#include <win32/error.h>
#include <win32/winspool.h>

#include <cstring>

namespace keld::ui {
namespace {

LONG Refuse(DWORD error) {
  SetLastError(error);
  return -1;
}

// A sheet request while this system has no property pages: the info header (titled with the
// printer's name, `icon` of `instance`), nothing to free at destroy, every other request refused.
// `Request` is the property header the sheet was started with.
template <class Request>
LONG AnswerSheetRequest(PROPSHEETUI_INFO const& info, LPARAM param, HINSTANCE instance, WORD icon) {
  // lParamInit can be null, which is checked only for the info-header request.
  auto const* request = reinterpret_cast<Request const*>(info.lParamInit);
  switch (info.Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
      if (!header || !request) return Refuse(ERROR_INVALID_PARAMETER);
      // The title is the printer name taken from the original request header.
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = request->pszPrinterName;
      header->hInst = instance;
      header->IconID = icon;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: return 1;  // no pages were built, nothing to free
    default: return Refuse(ERROR_NOT_SUPPORTED);
  }
}

}  // namespace

LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* header) {
  if (!header) return Refuse(ERROR_INVALID_PARAMETER);
  // The caller's output holds cbOut bytes; cbOut reports back what this driver needs.
  DWORD const room = header->cbOut;
  DWORD const mode = header->fMode;
  // A zero mode or a missing output buffer is a size query: both cbOut and the return value are
  // the record size.
  if (mode == 0 || !header->pdmOut) {
    header->cbOut = kQVDevmodeSize;
    return kQVDevmodeSize;
  }
  QVDEVMODE record{};
  // The caller's input is used only when DM_IN_BUFFER is set; otherwise the record is built from
  // the printer's defaults alone.
  DEVMODEW const* input = (mode & DM_IN_BUFFER) ? header->pdmIn : nullptr;
  if (!BuildPrinterRecord(header->hPrinter, header->pszPrinterName, input, PrinterDefault::Always, &record))
    return -1;
  // cbOut reports the record size even when nothing is copied.
  header->cbOut = kQVDevmodeSize;
  // Without DM_UPDATE or DM_COPY the record is built and checked but not written out.
  if (mode & (DM_UPDATE | DM_COPY)) {
    // Handed out in the caller's own layout (its input as reference), only when it fits.
    std::size_t const refBytes = CallerRecordBytes(header->pdmIn);
    if (!ConvertDevmodeOut(&record, sizeof record, refBytes ? header->pdmIn : nullptr, refBytes, header->pdmOut,
                           room))
      return Refuse(ERROR_INSUFFICIENT_BUFFER);
  }
  return 1;
}

LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  if (!info) return SimpleDocumentProperties(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param));
  return AnswerSheetRequest<DOCUMENTPROPERTYHEADER>(*info, param, ModuleInstance(), kDocumentSheetIcon);
}

LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
  if (!info) return Refuse(ERROR_INVALID_PARAMETER);
  // Device sheets pass a null instance for the icon.
  return AnswerSheetRequest<DEVICEPROPERTYHEADER>(*info, param, nullptr, kDeviceSheetIcon);
}

BOOL ConvertDevMode(LPCWSTR printerName, DEVMODEW const* in, DEVMODEW* out, LONG* size, DWORD mode) {
  DriverVersions const versions{kDevmodeSize, kDriverExtra, kDriverVersion};
  int const result = CommonDrvConvertDevmode(printerName, in, CallerRecordBytes(in), out, size, mode, &versions);
  // Any result other than 2 is returned as it stands. On 2, only a driver-default request with an
  // output buffer is served here.
  if (result != 2) return result;
  if (mode != CDM_DRIVER_DEFAULT || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(printerName, &printer, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  QVDEVMODE record{};
  int const built = BuildDefaultRecord(printer, printerName, &record);
  ClosePrinter(printer);
  if (!built) return FALSE;
  // out must hold at least sizeof record bytes.
  std::memcpy(out, &record, sizeof record);
  return TRUE;
}

BOOL QueryJobAttributes(HANDLE printer, DEVMODEW const* devmode, DWORD level, LPBYTE info) {
  // Only levels 1 to 3 are served, and both the devmode and the output are required.
  if (!info || !devmode || level < 1 || level > 3) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QVDEVMODE record{};
  if (!BuildPrinterRecord(printer, nullptr, devmode, PrinterDefault::WithoutCaller, &record)) return FALSE;
  ATTRIBUTE_INFO_3 answer{};
  answer.dwJobNumberOfPagesPerSide = record.priv.dwNupPages;
  answer.dwDrvNumberOfPagesPerSide = record.priv.dwNupPages;
  answer.dwNupBorderFlags = NO_BORDER_PRINT;
  answer.dwJobPageOrderFlags = NORMAL_PRINT;
  answer.dwDrvPageOrderFlags = NORMAL_PRINT;
  answer.dwJobNumberOfCopies = DWORD(record.dm.dmCopies);
  answer.dwDrvNumberOfCopies = 999;
  answer.dwColorOptimization = 0;
  answer.dmPrintQuality = record.dm.dmPrintQuality;
  answer.dmYResolution = record.dm.dmYResolution;
  // Each lower ATTRIBUTE_INFO level is a leading part of level 3, so only the first bytes of the
  // answer are copied.
  std::size_t const bytes = level == 1 ? sizeof(ATTRIBUTE_INFO_1) : level == 2 ? sizeof(ATTRIBUTE_INFO_2)
                                                                               : sizeof(ATTRIBUTE_INFO_3);
  std::memcpy(info, &answer, bytes);
  return TRUE;
}

}  // namespace keld::ui
