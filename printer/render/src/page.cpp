#include "page.h"

#include "colormj.h"
#include "nup_sheet.h"
#include "output.h"
#include "seams.h"

#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace keld::render {

namespace {

// Set on a device that continues a job at the print resolution the old device had: the
// printer's set-up still holds, so the job goes on without a continuation header.
constexpr DWORD kFlagSameResolution = 0x80;
static_assert((kFlagSameResolution & (kFlagDocStarted | kFlagHeaderWritten | kFlagContinued | kFlagBanded |
                                      kFlagCancelled | kFlagPageOpen)) == 0);

template <typename T>
bool Allocate(T*& slot, DWORD size) {
  if (!slot) slot = static_cast<T*>(EngAllocMem(FL_ZERO_MEMORY, size, kTagBuffer));
  return slot != nullptr;
}

void StartJobCounters(PDEV* p, LPWSTR docName) {
  win32::copy_truncated(win32::wview(docName), p->docName, std::size(p->docName));
  p->pageCount = 0;
  p->sheetPages = 0;
  p->sheetsSent = 0;
  p->flags &= ~kFlagPageOpen;
}

BOOL StartDoc(PDEV* p, LPWSTR docName, DWORD jobId) {
  p->jobId = jobId;
  if (!(p->flags & kFlagContinued)) StartJobCounters(p, docName);
  DWORD const line = DWORD(std::max<LONG>(p->printWidth, p->pageWidth)) * 3 + 16;
  DWORD const commandSize = p->raster ? kRasterCommandSize : line + 15360;
  bool ok = Allocate(p->spool, kSpoolBufferSize) && Allocate(p->command, commandSize) &&
            Allocate(p->lineBuffer[0], line) && Allocate(p->lineBuffer[1], line);
  if (ok && !p->raster) ok = Allocate(p->lineBuffer[2], line);
  if (ok && p->raster && p->devmode.priv.wColorPrint != 1) ok = Allocate(p->greyRow, line);
  // Every raster job, grey ones too, goes through the colour module: no module, no job.
  if (ok && p->raster) ok = LoadZevColor(p) && MyInitDitherMode(p);
  if (!ok) {
    FreeDocBuffers(p);
    return FALSE;
  }
  p->commandSize = commandSize;
  p->flags |= kFlagDocStarted;
  if (!p->raster && (p->flags & kFlagContinued) && (p->flags & kFlagHeaderWritten) &&
      !(p->flags & kFlagSameResolution))
    return GetJobCommands().gl2DocHeader2(p);
  return TRUE;
}

BOOL GL2StartPage(PDEV* p) {
  JobCommands const& commands = GetJobCommands();
  if (!(p->flags & kFlagHeaderWritten)) {
    if (!commands.gl2DocHeader(p)) return FALSE;
    p->flags |= kFlagHeaderWritten;
  }
  return p->sheetPages == 0 ? commands.gl2OutputHeader(p) : commands.gl2OutputSimpleHeader(p);
}

// Pages an HP-GL/2 sheet collects before it ends: n-up cells, or the pages of a fold-form
// set (5 below 127 mm of paper length, 2 below 254 mm, else 1).
DWORD GL2SheetPages(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  if (q.dwNupColumns * q.dwNupRows > 1) return q.dwNupColumns * q.dwNupRows;
  if (p->foldForm) {
    SHORT const length = p->devmode.dm.dmPaperLength;
    return length < 1270 ? 5 : length < 2540 ? 2 : 1;
  }
  return 1;
}

BOOL GL2EndSheet(PDEV* p) {
  p->sheetPages = 0;
  return GetJobCommands().gl2PageEnd(p) && FlushBuffer(p);
}

BOOL EndDoc(PDEV* p, FLONG fl) {
  bool const stopped = Stopped(p);
  bool const aborted = stopped || (fl & ED_ABORTDOC);
  BOOL ok = !stopped;
  JobCommands const& commands = GetJobCommands();
  if (!aborted) {
    if (p->sheetPages > 0) ok = (p->raster ? RasFlushSheet(p) : GL2EndSheet(p)) && ok;
    p->sheetPages = 0;
    if (p->flags & kFlagHeaderWritten) ok = (p->raster ? commands.rasDocEnd(p) : commands.gl2DocEnd(p)) && ok;
    ok = FlushCommandBuffer(p) && FlushBuffer(p) && ok;
  }
  FreeDocBuffers(p);
  p->flags &= ~(kFlagDocStarted | kFlagContinued | kFlagSameResolution);
  return ok;
}

}  // namespace

}  // namespace keld::render

using namespace keld;
using namespace keld::render;

extern "C" BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
  PDEV* p = PdevOfSurface(pso);
  if (!p) return FALSE;
  if (!p->raster && !IsOwnSurface(p, pso)) return TRUE;
  return StartDoc(p, docName, jobId);
}

extern "C" BOOL DrvStartPage(SURFOBJ* pso) {
  PDEV* p = PdevOfSurface(pso);
  if (!p) return FALSE;
  if (!p->raster && !IsOwnSurface(p, pso)) return TRUE;
  if (Stopped(p) || !(p->flags & kFlagDocStarted)) return FALSE;
  ++p->pageCount;
  // A raster page starts on a white bitmap: it is erased when made and after each send.
  return p->raster ? TRUE : GL2StartPage(p);
}

extern "C" BOOL DrvSendPage(SURFOBJ* pso) {
  PDEV* p = PdevOfSurface(pso);
  if (!p) return FALSE;
  if (!p->raster && !IsOwnSurface(p, pso)) return TRUE;
  if (Stopped(p)) return FALSE;
  if (p->raster) return (p->flags & kFlagBanded) ? TRUE : RasSendWholePage(p, pso);
  if (EngCheckAbort(pso)) return CancelJob(p);
  if (++p->sheetPages < GL2SheetPages(p)) return TRUE;
  return GL2EndSheet(p);
}

extern "C" BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* p = PdevOfSurface(pso);
  if (!p) return FALSE;
  if (!p->raster && !IsOwnSurface(p, pso)) return TRUE;
  return EndDoc(p, fl);
}

extern "C" BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
  PDEV* p = PdevOfSurface(pso);
  if (!p) return FALSE;
  if (!p->raster) return TRUE;
  return RasStartBanding(p, origin);
}

extern "C" BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) {
  PDEV* p = PdevOfSurface(pso);
  if (!p) return FALSE;
  if (!p->raster) {
    // The HP-GL/2 device surface is never banded: one pass over the page.
    if (origin) *origin = POINTL{-1, -1};
    return TRUE;
  }
  return RasNextBand(p, pso, origin);
}

// A reset during a job: the new device continues the job where the old one stands, so that no
// second job header is written and the job information stays.
extern "C" BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  auto* from = reinterpret_cast<PDEV*>(oldPdev);
  auto* to = reinterpret_cast<PDEV*>(newPdev);
  if (!bValidatePDEV(from) || !bValidatePDEV(to)) return FALSE;
  TakeOverJobInfo(&to->job, &from->job);
  to->job.overprint = from->job.overprint;
  to->copies = from->copies;
  if (!(from->flags & kFlagDocStarted)) return TRUE;
  // What the old device still holds belongs to the job: out it goes before the old device is
  // gone. An HP-GL/2 sheet that the new paper or orientation cannot continue ends here.
  bool const sameSheet = to->paperId == from->paperId && to->landscapeSwap == from->landscapeSwap;
  if (!from->raster && !sameSheet && from->sheetPages > 0 && !Stopped(from)) GL2EndSheet(from);
  // A raster n-up sheet lives in the old device's bitmap: the new device takes it over when it
  // lays out the same sheet; otherwise the part sheet goes out now.
  bool const sameRasterSheet = from->raster && to->raster && sameSheet && to->dpi == from->dpi &&
                               to->devmode.priv.dwNupColumns == from->devmode.priv.dwNupColumns &&
                               to->devmode.priv.dwNupRows == from->devmode.priv.dwNupRows;
  if (from->raster && from->sheetPages > 0) {
    if (sameRasterSheet) {
      to->sheetSurface = std::exchange(from->sheetSurface, nullptr);
      to->sheetObj = std::exchange(from->sheetObj, nullptr);
    } else if (!Stopped(from)) {
      RasFlushSheet(from);
    }
  }
  if (!Stopped(from)) {
    FlushCommandBuffer(from);
    FlushBuffer(from);
  }
  to->pageCount = from->pageCount;
  to->sheetPages = from->sheetPages;
  to->sheetsSent = from->sheetsSent;
  to->jobId = from->jobId;
  std::memcpy(to->docName, from->docName, sizeof to->docName);
  CopyCGS(&to->cgs, &from->cgs);
  to->setup = from->setup;
  to->flags |= kFlagContinued | (from->flags & (kFlagHeaderWritten | kFlagCancelled));
  if (to->dpi == from->dpi) to->flags |= kFlagSameResolution;
  else to->flags &= ~kFlagSameResolution;
  to->errorFlags |= from->errorFlags;
  if (!to->raster && !sameSheet) to->sheetPages = 0;
  if (to->raster && !to->sheetObj) to->sheetPages = 0;
  return TRUE;
}
