// Device contexts on printers: creation and reset, capabilities, documents, pages and bands,
// escapes and the context's state.
#include "dc.h"
#include "win32/text.h"
#include "win32/winspool.h"

#include <cstring>
#include <map>
#include <utility>

namespace win32::gdi {
namespace {

// Registry of live contexts keyed by handle value; every lookup, insertion and removal takes
// dcs_lock.
std::mutex dcs_lock;
std::map<std::uintptr_t, std::shared_ptr<Dc>> dcs;
// Handles are made by adding 4 before use, so the first context gets 0x20004, the next 0x20008,
// and so on; a value is not handed out again while the counter runs.
std::uintptr_t next_dc = 0x20000;

// A band loop that never reaches (-1, -1) is cut off here.
constexpr int kMaxBands = 65536;

// Takes the next handle, stores it in the context itself (document events and abort procedures
// receive dc.handle) and publishes the context in the registry.
HDC add_dc(std::shared_ptr<Dc> dc) {
  std::lock_guard<std::mutex> guard(dcs_lock);
  std::uintptr_t const handle = next_dc += 4;
  dc->handle = reinterpret_cast<HDC>(handle);
  dcs[handle] = std::move(dc);
  return reinterpret_cast<HDC>(handle);
}

// Unlike dc_of, removes the entry, so later lookups of this handle fail; callers already holding
// the shared pointer keep the context alive until they return.
std::shared_ptr<Dc> take_dc(HDC handle) {
  std::lock_guard<std::mutex> guard(dcs_lock);
  auto const it = dcs.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == dcs.end()) return nullptr;
  auto dc = it->second;
  dcs.erase(it);
  return dc;
}

// The printer's default job settings (empty when it has none).
std::vector<BYTE> default_devmode(HANDLE printer) {
  // Two-call pattern: the first GetPrinterW only reports the size needed for level 2; zero means
  // nothing can be read.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  auto const* info = reinterpret_cast<PRINTER_INFO_2W const*>(buffer.data());
  // The record lives inside the returned buffer, so its offset from the buffer start is used to
  // copy it out before the buffer is freed.
  if (!info->pDevMode) return {};
  auto const* dm = reinterpret_cast<BYTE const*>(info->pDevMode);
  std::size_t const offset = static_cast<std::size_t>(dm - buffer.data());
  return std::vector<BYTE>(buffer.begin() + static_cast<std::ptrdiff_t>(offset), buffer.end());
}

// The modules of the printer's driver registration: the rendering module and the
// configuration module (empty texts when the driver cannot be read or names none).
struct DriverModules {
  std::u16string driver, config;
};
DriverModules driver_modules(HANDLE printer) {
  // The size check keeps the cast below from reading a DRIVER_INFO_2W out of a buffer too short to
  // hold one.
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return {};
  auto const* info = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  auto text = [](LPCWSTR t) { return t ? std::u16string(wview(t)) : std::u16string(); };
  return {text(info->pDriverPath), text(info->pConfigFile)};
}

// Create-before or reset-before: the configuration module may answer with the record the
// device is to use. A copy of it (dmSize + dmDriverExtra bytes), or empty for none.
std::vector<BYTE> ask_for_record(Dc& dc, int event, LPCWSTR device, const DEVMODEW* init) {
  // The module writes a pointer to its own record here; it stays null when there is no module or
  // it offers none.
  PDEVMODEW answer = nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) {
    // Before creation the context has no handle yet, so the event goes straight to the module with
    // a null HDC and a private copy of the device name.
    std::u16string name = device ? std::u16string(wview(device)) : std::u16string();
    DOCEVENT_CREATEDCPRE create{nullptr, name.data(), const_cast<PDEVMODEW>(init), FALSE};
    if (dc.events) dc.events->send(dc.printer, nullptr, event, sizeof create, &create, sizeof answer, &answer);
  } else {
    // On reset the input is a pointer to the caller's record, as the event expects.
    auto caller = const_cast<PDEVMODEW>(init);
    dc.event(event, sizeof caller, &caller, sizeof answer, &answer);
  }
  if (!answer) return {};
  // The record's size fields sit at bytes 68 and 70.
  auto const* bytes = reinterpret_cast<BYTE const*>(answer);
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes + 68, 2);
  std::memcpy(&extra, bytes + 70, 2);
  // The answer belongs to the module, so it is copied at once. For example, dmSize 220 and
  // dmDriverExtra 1000 give a 1220-byte copy.
  return std::vector<BYTE>(bytes, bytes + size + extra);
}

// Sets the thread's last error and returns the given result, SP_ERROR unless stated, so error
// paths take one line.
int fail(DWORD error, int result = SP_ERROR) {
  SetLastError(error);
  return result;
}

// The application's abort procedure, asked between bands and before a page is sent; FALSE
// cancels the job (EngCheckAbort then answers TRUE).
void ask_abort_proc(Dc& dc) {
  // Without a procedure, or once the job is already cancelled, the procedure is not asked again.
  if (!dc.abort_proc || dc.pdev->device.cancelled) return;
  if (!dc.abort_proc(dc.handle, 0)) {
    dc.pdev->device.cancelled = true;
    trace("abort procedure: job cancelled");
  }
}

// Ends the document in the driver and the spooler. `deliver`: EndDocPrinter (what was
// spooled goes to the printer), else AbortPrinter (the job is dropped).
bool finish_doc(Dc& dc, FLONG flags, bool deliver) {
  // A driver without DrvEndDoc counts as having ended the document successfully.
  auto end = dc.pdev->fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  BOOL ok = end ? end(dc.so(), flags) : TRUE;
  trace("DrvEndDoc(%s) = %d", flags & ED_ABORTDOC ? "ED_ABORTDOC" : "0", ok);
  // Checked after DrvEndDoc so that a failed write of the job's last data keeps the job from being
  // delivered.
  dc.check_spooler();
  BOOL spooled = deliver && !dc.failed ? EndDocPrinter(dc.printer) : (AbortPrinter(dc.printer), FALSE);
  // Resetting the document state, the journal and the cancel flag lets the next StartDocW begin
  // clean; the result is true only when both the driver and EndDocPrinter succeeded, so the abort
  // path always yields false.
  dc.in_doc = dc.in_page = false;
  dc.journal.clear();
  dc.pdev->device.cancelled = false;
  return ok && spooled;
}

}  // namespace

std::shared_ptr<Dc> dc_of(HDC handle) {
  std::lock_guard<std::mutex> guard(dcs_lock);
  auto const it = dcs.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == dcs.end() ? nullptr : it->second;
}

void Dc::check_spooler() {
  // Only checked inside a document; once set, the flag stays until StartDocW clears it for a new
  // job.
  if (!failed && in_doc && win32::spool_job_failed(printer)) {
    failed = true;
    trace("spooler write failed: the job's page and drawing calls fail from now on");
  }
}

BOOL Dc::draw(Op op) {
  // A failed or cancelled job makes every later drawing call fail without touching the driver.
  if (failed || pdev->device.cancelled) return FALSE;
  // Inside a page on a banded surface the call is only recorded and reports success; its real
  // result is known only when EndPage replays it per band.
  if (in_page && banded()) {
    journal.push_back(std::move(op));
    return TRUE;
  }
  // Unbanded surfaces cover the whole page, so the operation runs once at origin (0, 0).
  BOOL const ok = op(POINTL{0, 0});
  check_spooler();
  return ok && !failed;
}

}  // namespace win32::gdi

using namespace win32::gdi;
using win32::wview;

extern "C" {

HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* init) {
  auto dc = std::make_shared<Dc>();
  // A null device name fails the same way as a printer that cannot be opened.
  if (!device || !OpenPrinterW(device, &dc->printer, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  dc->printer_name = wview(device);
  // Common exit once the printer is open: closes it again and reports the given error.
  auto close = [&](DWORD error) -> HDC {
    ClosePrinter(dc->printer);
    SetLastError(error);
    return nullptr;
  };
  DriverModules const modules = driver_modules(dc->printer);
  if (modules.driver.empty()) return close(ERROR_UNKNOWN_PRINTER_DRIVER);
  auto driver = acquire_driver(modules.driver);
  // acquire_driver reports through the last error; ERROR_MOD_NOT_FOUND is used only when it left
  // none.
  if (!driver) return close(GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND);
  // Caller settings take precedence; only without them are the printer's defaults read, and with
  // neither the device is enabled with a null record.
  std::vector<BYTE> const defaults = init ? std::vector<BYTE>{} : default_devmode(dc->printer);
  BYTE const* devmode = init ? reinterpret_cast<BYTE const*>(init) : defaults.empty() ? nullptr : defaults.data();
  // The configuration module hears of the context first; the record it answers with is the
  // one the device is created with.
  dc->events = DocEvents::open(modules.config);
  std::vector<BYTE> const chosen = ask_for_record(*dc, DOCUMENTEVENT_CREATEDCPRE, device, init);
  if (!chosen.empty()) devmode = chosen.data();
  // Cleared so that a nonzero last error after enable_pdev can only come from enabling the device.
  SetLastError(0);
  dc->pdev = enable_pdev(driver, devmode, dc->printer_name, dc->printer);
  if (!dc->pdev) {
    DWORD const error = GetLastError();
    release_driver(driver);
    return close(error ? error : ERROR_INVALID_PARAMETER);
  }
  // A device without a usable surface is undone in reverse order: device, then driver, then
  // printer.
  if (!enable_surface(*dc->pdev)) {
    disable_pdev(*dc->pdev);
    release_driver(driver);
    return close(ERROR_INVALID_PARAMETER);
  }
  // A new context starts with the stock black pen, white brush and device default font, each given
  // one extra selection count that DeleteDC gives back.
  dc->state.pen = stock_object(BLACK_PEN);
  dc->state.brush = stock_object(WHITE_BRUSH);
  dc->state.font = stock_object(DEVICE_DEFAULT_FONT);
  for (HGDIOBJ o : {dc->state.pen, dc->state.brush, dc->state.font}) select_object(o, 1);
  // The context is registered before DOCUMENTEVENT_CREATEDCPOST so the module hears the real
  // handle; the event reports the record the device was actually enabled with, or null.
  HDC const handle = add_dc(dc);
  auto used = reinterpret_cast<PDEVMODEW>(const_cast<BYTE*>(dc->pdev->devmode.empty() ? nullptr : dc->pdev->devmode.data()));
  dc->event(DOCUMENTEVENT_CREATEDCPOST, sizeof used, &used);
  return handle;
}

BOOL DeleteDC(HDC handle) {
  // Removed from the registry first, so no other call can find the context while it is torn down.
  auto dc = take_dc(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // An open document is dropped: the module hears the abort and the spooler job is discarded, not
  // delivered.
  if (dc->in_doc) {
    dc->event(DOCUMENTEVENT_ABORTDOC);
    finish_doc(*dc, ED_ABORTDOC, false);
  }
  dc->event(DOCUMENTEVENT_DELETEDC);
  // The configuration module is freed only after it has heard DOCUMENTEVENT_DELETEDC.
  dc->events.reset();
  dc->journal.clear();
  disable_pdev(*dc->pdev);
  release_driver(dc->pdev->driver);
  for (HGDIOBJ o : {dc->state.pen, dc->state.brush, dc->state.font}) select_object(o, -1);
  ClosePrinter(dc->printer);
  return TRUE;
}

HDC ResetDCW(HDC handle, const DEVMODEW* init) {
  auto dc = dc_of(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Resetting is refused inside a page; between pages, or in no document at all, it proceeds.
  if (dc->in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only between pages
    return nullptr;
  }
  std::vector<BYTE> const chosen = ask_for_record(*dc, DOCUMENTEVENT_RESETDCPRE, nullptr, init);
  // The record from the module wins; otherwise the caller's, which may be null.
  BYTE const* devmode = chosen.empty() ? reinterpret_cast<BYTE const*>(init) : chosen.data();
  // The new device counts as another device of the same driver while both exist.
  auto again = acquire_driver(dc->pdev->driver->path);
  // Every failure from here leaves the old device in place, so the context stays usable.
  if (!again) return nullptr;
  auto fresh = enable_pdev(again, devmode, dc->printer_name, dc->printer);
  if (!fresh) {
    release_driver(again);
    return nullptr;
  }
  auto reset = dc->pdev->fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  // DrvResetPDEV gets the old and the new device so the driver can carry its state over; a driver
  // without it counts as success.
  BOOL const ok = reset ? reset(dc->pdev->device.dhpdev, fresh->device.dhpdev) : TRUE;
  trace("DrvResetPDEV(%p, %p) = %d", static_cast<void*>(dc->pdev->device.dhpdev),
        static_cast<void*>(fresh->device.dhpdev), ok);
  if (!ok || !enable_surface(*fresh)) {
    disable_pdev(*fresh);
    release_driver(again);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A cancellation carries over to the new device, then the old device is disabled and its driver
  // reference given back; the extra reference taken above keeps the module loaded.
  fresh->device.cancelled = dc->pdev->device.cancelled;
  disable_pdev(*dc->pdev);
  release_driver(dc->pdev->driver);
  dc->pdev = std::move(fresh);
  if (dc->in_doc) {
    // The job goes on with the new device.
    auto start = dc->pdev->fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    // Inside a document the new device is started on the same job under the saved document name.
    BOOL const started = start ? start(dc->so(), dc->doc_name.data(), dc->job) : TRUE;
    trace("DrvStartDoc(job %u) = %d", dc->job, started);
    dc->check_spooler();
  }
  auto used = reinterpret_cast<PDEVMODEW>(dc->pdev->devmode.empty() ? nullptr : dc->pdev->devmode.data());
  dc->event(DOCUMENTEVENT_RESETDCPOST, sizeof used, &used);
  // The handle is unchanged; only the device behind it was replaced.
  return handle;
}

int GetDeviceCaps(HDC handle, int index) {
  auto dc = dc_of(handle);
  // An unknown handle yields 0, the same as an unknown index.
  if (!dc) return 0;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Most answers come straight from the GDIINFO the driver filled; the others are fixed by this
  // engine.
  GDIINFO const& g = dc->pdev->device.gdiinfo;
  auto const as_int = [](ULONG v) { return static_cast<int>(v); };
  switch (index) {
    case DRIVERVERSION: return as_int(g.ulVersion);
    case TECHNOLOGY: return as_int(g.ulTechnology);
    case HORZSIZE: return as_int(g.ulHorzSize);
    case VERTSIZE: return as_int(g.ulVertSize);
    case HORZRES: return as_int(g.ulHorzRes);
    case VERTRES: return as_int(g.ulVertRes);
    case BITSPIXEL: return as_int(g.cBitsPixel);
    case PLANES: return as_int(g.cPlanes);
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return as_int(dc->pdev->device.devinfo.cFonts);
    case NUMCOLORS: return as_int(g.ulNumColors);
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return as_int(g.flTextCaps);
    case CLIPCAPS: return 1;
    case RASTERCAPS:
      // RC_BANDING is reported only while the current device's surface is banded, so the answer
      // can change after ResetDCW.
      return RC_BITBLT | RC_SCALING | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (dc->banded() ? RC_BANDING : 0);
    case ASPECTX: return as_int(g.ulAspectX);
    case ASPECTY: return as_int(g.ulAspectY);
    case ASPECTXY: return as_int(g.ulAspectXY);
    case LOGPIXELSX: return as_int(g.ulLogPixelsX);
    case LOGPIXELSY: return as_int(g.ulLogPixelsY);
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return g.szlPhysSize.cx;
    case PHYSICALHEIGHT: return g.szlPhysSize.cy;
    case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
    default: return 0;
  }
}

int StartDocW(HDC handle, const DOCINFOW* info) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Documents do not nest: a second StartDocW before EndDoc or AbortDoc fails.
  if (dc->in_doc) return fail(ERROR_INVALID_PARAMETER);
  // The module can veto the document before any spooler job exists.
  if (dc->event(DOCUMENTEVENT_STARTDOC, info ? sizeof *info : 0, const_cast<DOCINFOW*>(info)) ==
      DOCUMENTEVENT_FAILURE)
    return fail(ERROR_PRINT_CANCELLED);
  // The name is kept in the context because ResetDCW hands it to DrvStartDoc again; an empty
  // output text becomes null so the spooler uses the printer's port.
  dc->doc_name = info && info->lpszDocName ? std::u16string(wview(info->lpszDocName)) : std::u16string();
  std::u16string output = info && info->lpszOutput ? std::u16string(wview(info->lpszOutput)) : std::u16string();
  DOC_INFO_1W doc{dc->doc_name.data(), output.empty() ? nullptr : output.data(), nullptr};
  DWORD const job = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&doc));
  trace("StartDocPrinterW = job %u", job);
  // A job id of 0 is the spooler's failure; its last error is left as it is.
  if (!job) return SP_ERROR;
  dc->job = job;
  dc->in_doc = true;
  // A new job starts with no recorded spooler failure and no cancellation from an earlier job.
  dc->failed = false;
  dc->pdev->device.cancelled = false;
  auto start = dc->pdev->fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  BOOL const ok = start ? start(dc->so(), dc->doc_name.data(), job) : TRUE;
  trace("DrvStartDoc(job %u) = %d", job, ok);
  dc->check_spooler();
  // If the driver cannot start the document, or its first writes failed, the spooler job is
  // dropped and the context is left outside any document.
  if (!ok || dc->failed) {
    AbortPrinter(dc->printer);
    dc->in_doc = false;
    return SP_ERROR;
  }
  // A veto after the start goes through AbortDoc, which needs in_doc still set, so the driver,
  // module and spooler all hear the abort.
  if (dc->event(DOCUMENTEVENT_STARTDOCPOST, sizeof job, const_cast<DWORD*>(&job)) == DOCUMENTEVENT_FAILURE) {
    AbortDoc(handle);
    return fail(ERROR_PRINT_CANCELLED);
  }
  // Success returns the spooler's job id, always positive here.
  return static_cast<int>(job);
}

int StartPage(HDC handle) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Pages need an open document and do not nest.
  if (!dc->in_doc || dc->in_page) return fail(ERROR_INVALID_PARAMETER);
  if (dc->failed) return fail(ERROR_PRINT_CANCELLED);
  // A job cancelled by the abort procedure or AbortDoc answers SP_APPABORT instead of SP_ERROR.
  if (dc->pdev->device.cancelled) return fail(ERROR_PRINT_CANCELLED, SP_APPABORT);
  // A configuration module that refuses the page (no output file chosen) ends the document.
  if (dc->event(DOCUMENTEVENT_STARTPAGE) == DOCUMENTEVENT_FAILURE) {
    AbortDoc(handle);
    return fail(ERROR_PRINT_CANCELLED, SP_APPABORT);
  }
  auto start = dc->pdev->fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
  BOOL const ok = start ? start(dc->so()) : TRUE;
  trace("DrvStartPage = %d", ok);
  dc->check_spooler();
  // On failure in_page stays false, so EndPage for this page fails as well.
  if (!ok || dc->failed) return fail(ERROR_PRINT_CANCELLED);
  dc->in_page = true;
  // Each page starts with an empty journal.
  dc->journal.clear();
  return 1;
}

int EndPage(HDC handle) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (!dc->in_page) return fail(ERROR_INVALID_PARAMETER);
  // The module hears the page's end even when the job has already failed.
  dc->event(DOCUMENTEVENT_ENDPAGE);
  dc->in_page = false;
  // in_page is cleared before the replay so Dc::draw runs calls directly instead of journaling
  // them, and the moved-out journal leaves the context's own empty.
  std::vector<Op> journal = std::move(dc->journal);
  dc->journal.clear();
  if (dc->failed) return fail(ERROR_PRINT_CANCELLED);
  BOOL ok = TRUE;
  SURFOBJ* so = dc->so();
  if (dc->banded()) {
    // A driver that marks its surface for banding but lacks the band calls cannot print it.
    auto start_banding = dc->pdev->fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next_band = dc->pdev->fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
    POINTL origin{0, 0};
    // The driver sets origin to the page position of the first band; (-1, -1) means there are no
    // more bands.
    ok = start_banding && next_band ? start_banding(so, &origin) : FALSE;
    trace("DrvStartBanding = %d, band (%d, %d)", ok, origin.x, origin.y);
    // Each band: ask the abort procedure, replay every journaled call at the band's origin unless
    // cancelled, then ask for the next band. Failed calls are only traced; a failed band call, a
    // spooler failure or kMaxBands bands ends the loop.
    for (int band = 0; ok && !(origin.x == -1 && origin.y == -1); ++band) {
      if (band >= kMaxBands) {
        ok = FALSE;
        break;
      }
      ask_abort_proc(*dc);
      if (!dc->pdev->device.cancelled)
        for (Op const& op : journal)
          if (!op(origin)) trace("a journaled call failed in band (%d, %d)", origin.x, origin.y);
      ok = next_band(so, &origin);
      trace("DrvNextBand = %d, band (%d, %d)", ok, origin.x, origin.y);
      dc->check_spooler();
      if (dc->failed) ok = FALSE;
    }
  } else {
    // The abort procedure is asked once before an unbanded page is sent; a driver without
    // DrvSendPage counts as success.
    ask_abort_proc(*dc);
    auto send = dc->pdev->fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    ok = send ? send(so) : TRUE;
    trace("DrvSendPage = %d", ok);
  }
  dc->check_spooler();
  // Cancellation wins over other failures of the page.
  if (dc->pdev->device.cancelled) {
    // The job ends here: the driver closes it (a printer reset, no trailer), and what was
    // spooled goes to the printer as a printer that was already printing it would have got.
    finish_doc(*dc, ED_ABORTDOC, true);
    return fail(ERROR_PRINT_CANCELLED, SP_APPABORT);
  }
  if (!ok || dc->failed) return fail(ERROR_PRINT_CANCELLED);
  return 1;
}

int EndDoc(HDC handle) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (!dc->in_doc) return fail(ERROR_INVALID_PARAMETER);
  // An open page is ended first; its result is ignored, but if it cancelled the job the document
  // is already finished, as the next check shows.
  if (dc->in_page) EndPage(handle);
  if (!dc->in_doc) return fail(ERROR_PRINT_CANCELLED);  // cancelled by the page's end
  dc->event(DOCUMENTEVENT_ENDDOC);
  // A job whose spooler writes failed is ended as an abort and not delivered, and EndDoc reports
  // failure.
  bool const failed = dc->failed;
  bool const ok = finish_doc(*dc, failed ? ED_ABORTDOC : 0, !failed);
  if (!ok || failed) return fail(ERROR_PRINT_CANCELLED);
  return 1;
}

int AbortDoc(HDC handle) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (!dc->in_doc) return fail(ERROR_INVALID_PARAMETER);
  dc->event(DOCUMENTEVENT_ABORTDOC);
  // Set before finish_doc so the driver's end-of-document call sees the job as cancelled;
  // finish_doc clears the flag again. The result of finishing is ignored: an abort inside a
  // document always reports 1.
  dc->pdev->device.cancelled = true;
  finish_doc(*dc, ED_ABORTDOC, false);
  return 1;
}

int SetAbortProc(HDC handle, ABORTPROC proc) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // A null procedure removes the current one; the procedure is asked only from EndPage.
  dc->abort_proc = proc;
  return 1;
}

int ExtEscape(HDC handle, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  auto dc = dc_of(handle);
  if (!dc) return fail(ERROR_INVALID_HANDLE, 0);
  // Negative sizes are rejected with -1 before the lock is taken, distinct from 0 for an unknown
  // handle or a driver without DrvEscape.
  if (inputSize < 0 || outputSize < 0) return fail(ERROR_INVALID_PARAMETER, -1);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  auto esc = dc->pdev->fn<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!esc) return 0;
  ULONG const result = esc(dc->so(), static_cast<ULONG>(escape), static_cast<ULONG>(inputSize),
                           const_cast<char*>(input), static_cast<ULONG>(outputSize), output);
  trace("DrvEscape(%d, in %d, out %d) = %u", escape, inputSize, outputSize, result);
  dc->check_spooler();
  // The driver's ULONG result is returned as an int, so large values come back negative.
  return static_cast<int>(result);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  auto dc = dc_of(handle);
  auto o = gdi_object(object);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // Pens and brushes have their own slots; every other kind of object is taken as a font.
  HGDIOBJ* slot = o->kind == GdiObject::kPen     ? &dc->state.pen
                  : o->kind == GdiObject::kBrush ? &dc->state.brush
                                                 : &dc->state.font;
  HGDIOBJ const previous = *slot;
  // The new object's count is raised before the old one's is lowered, so selecting the object
  // already selected never drops its count to zero between the two steps.
  select_object(object, 1);
  select_object(previous, -1);
  *slot = object;
  return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  auto dc = dc_of(handle);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // The top byte is masked off, so only the RGB part is stored; the previous colour is returned.
  return std::exchange(dc->state.text_color, color & 0x00FFFFFF);
}

COLORREF GetTextColor(HDC handle) {
  auto dc = dc_of(handle);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  return dc->state.text_color;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  auto dc = dc_of(handle);
  if (!dc) return CLR_INVALID;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  return std::exchange(dc->state.bk_color, color & 0x00FFFFFF);
}

int SetBkMode(HDC handle, int mode) {
  auto dc = dc_of(handle);
  // Modes other than TRANSPARENT and OPAQUE are rejected with 0 and the state is kept.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  return std::exchange(dc->state.bk_mode, mode);
}

int SetROP2(HDC handle, int rop2) {
  auto dc = dc_of(handle);
  // Only the binary mixes from R2_BLACK to R2_WHITE are accepted; others return 0 and change
  // nothing.
  if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  return std::exchange(dc->state.rop2, rop2);
}

int SetPolyFillMode(HDC handle, int mode) {
  auto dc = dc_of(handle);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  return std::exchange(dc->state.fill_mode, mode);
}

UINT SetTextAlign(HDC handle, UINT align) {
  auto dc = dc_of(handle);
  if (!dc) return GDI_ERROR;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // The alignment is stored without checking its flags; the previous value is returned.
  return std::exchange(dc->state.text_align, align);
}

}  // extern "C"
