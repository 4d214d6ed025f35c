// Surfaces and raster banding.
//
// Raster mode draws into a 24-bit top-down band bitmap of the engine. The printable area is
// cut into "Banding" + 1 bands; when the band buffer cannot be had, one more band is tried,
// up to 8, while a band stays wider than 32 and taller than 8 pixels, so a short memory
// prints smaller bands rather than nothing. n-up sheets and watermarked pages are drawn as
// one whole page (the sheet is assembled from whole pages), never in bands.
//
// HP-GL/2 mode has no bitmap: a device surface whose every drawing call comes to the module.
#include "page.h"

#include "nup_sheet.h"
#include "output.h"
#include "seams.h"

#include <algorithm>

namespace keld::render {

namespace {

inline constexpr FLONG kRasterHooks = 0x43B;  // bit-block, stretch, text, paint, stroke, copy-bits
inline constexpr FLONG kGL2Hooks = 0x24FB;    // and fill, stroke-and-fill, stretch with ROP
inline constexpr ULONG kWhite = 0xFFFFFF;

bool OnePage(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  return q.dwNupColumns * q.dwNupRows > 1 || q.dwNupPages > 1 || q.wWatermark != 0;
}

// Length of the page along the bands and the band length for a band count, in whole units of
// 8 rows (the last band takes what is left).
LONG PageLength(PDEV const* p) { return p->landscapeSwap ? p->printWidth : p->printHeight; }
LONG BandLength(LONG pageLength, int bands) {
  LONG const len = (pageLength + bands - 1) / bands;
  return std::min(pageLength, (len + 7) / 8 * 8);
}

HSURF RasEnableSurface(PDEV* p) {
  bool const single = OnePage(p);
  bool const across = p->landscapeSwap;
  int bands = single ? 1 : int(p->banding) + 1;
  LONG const total = PageLength(p);
  for (;;) {
    LONG const len = BandLength(total, bands);
    LONG const w = across ? len : p->printWidth;
    LONG const h = across ? p->printHeight : len;
    LONG const stride = (w * 3 + 3) & ~3;
    ULONGLONG const size = ULONGLONG(stride) * ULONGLONG(h);
    if (size <= 0xFFFFFFFFull) p->bandBuffer = static_cast<BYTE*>(EngAllocMem(0, ULONG(size), kTagBand));
    if (p->bandBuffer) {
      p->bandWidth = w;
      p->bandHeight = h;
      p->bandStride = stride;
      p->bandCount = int((total + len - 1) / len);
      break;
    }
    if (single || bands >= kMaxBands) return nullptr;
    ++bands;
    LONG const next = BandLength(total, bands);
    if ((across ? next : w) <= 32 || (across ? h : next) <= 8) return nullptr;
  }
  SIZEL const size{p->bandWidth, p->bandHeight};
  HSURF const surface =
      reinterpret_cast<HSURF>(EngCreateBitmap(size, p->bandStride, BMF_24BPP, BMF_TOPDOWN, p->bandBuffer));
  if (!surface || !EngAssociateSurface(surface, p->hdev, kRasterHooks) || !(p->bandObj = EngLockSurface(surface))) {
    if (surface) EngDeleteSurface(surface);
    EngFreeMem(p->bandBuffer);
    p->bandBuffer = nullptr;
    return nullptr;
  }
  p->surface = surface;
  EraseBand(p);
  if (!single && EngMarkBandingSurface(surface)) p->flags |= kFlagBanded;
  return surface;
}

HSURF GL2EnableSurface(PDEV* p) {
  LONG w = p->printWidth, h = p->printHeight;
  QVPRIVATE const& q = p->devmode.priv;
  if (q.dwNupColumns * q.dwNupRows > 1) {
    w = p->pageWidth / LONG(std::max<DWORD>(q.dwNupColumns, 1));
    h = p->pageHeight / LONG(std::max<DWORD>(q.dwNupRows, 1));
  }
  if (p->scaling > 0 && p->scaling != 1000) {
    w = LONG(LONGLONG(w) * 1000 / p->scaling + 1);
    h = LONG(LONGLONG(h) * 1000 / p->scaling + 1);
  }
  HSURF const surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), SIZEL{w, h}, BMF_24BPP);
  if (!surface) return nullptr;
  if (!EngAssociateSurface(surface, p->hdev, kGL2Hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  p->surface = surface;
  return surface;
}

// Where band `index` starts on the page.
POINTL BandOrigin(PDEV const* p, int index) {
  LONG const len = p->landscapeSwap ? p->bandWidth : p->bandHeight;
  return p->landscapeSwap ? POINTL{index * len, 0} : POINTL{0, index * len};
}

void SetBand(PDEV* p, int index) {
  p->bandIndex = index;
  LONG const len = p->landscapeSwap ? p->bandWidth : p->bandHeight;
  p->bandLength = std::min(len, PageLength(p) - index * len);
}

bool ReverseBands(PDEV const* p) {
  SHORT const flags = p->devmode.priv.wImageFlags;
  return p->bandCount > 1 && (p->landscapeSwap ? (flags & 2) : (flags & 1));
}

}  // namespace

void EraseBand(PDEV* p) {
  if (!p->bandObj) return;
  RECTL rect{0, 0, p->bandWidth, p->bandHeight};
  EngEraseSurface(p->bandObj, &rect, kWhite);
}

void FreeSurfaces(PDEV* p) {
  if (p->bandObj) EngUnlockSurface(p->bandObj);
  p->bandObj = nullptr;
  if (p->surface) EngDeleteSurface(p->surface);
  p->surface = nullptr;
  if (p->bandBuffer) EngFreeMem(p->bandBuffer);
  p->bandBuffer = nullptr;
  FreeSheet(p);
  p->flags &= ~kFlagBanded;
}

BOOL CancelJob(PDEV* p) {
  if (!(p->flags & kFlagCancelled)) {
    p->commandCount = 0;
    if (WriteBuffer(p, "\x1b" "E", 2)) FlushBuffer(p);
    p->flags |= kFlagCancelled;  // from here on WriteBuffer refuses every byte
  }
  return FALSE;
}

BOOL RasStartBanding(PDEV* p, POINTL* origin) {
  if (!origin || !p->bandObj || (p->errorFlags & kErrorWrite) || (p->flags & kFlagCancelled)) return FALSE;
  // The bitmap is white: erased when it was made and after every band sent.
  SetBand(p, ReverseBands(p) ? p->bandCount - 1 : 0);
  *origin = BandOrigin(p, p->bandIndex);
  return TRUE;
}

BOOL RasNextBand(PDEV* p, SURFOBJ* pso, POINTL* origin) {
  if (!origin || !p->bandObj || (p->errorFlags & kErrorWrite) || (p->flags & kFlagCancelled)) return FALSE;
  if (EngCheckAbort(pso)) return CancelJob(p);
  if (!GetBandSender()(p, p->bandObj, BandOrigin(p, p->bandIndex), p->bandLength)) return FALSE;
  int const next = ReverseBands(p) ? p->bandIndex - 1 : p->bandIndex + 1;
  if (next < 0 || next >= p->bandCount) {
    if (!GetJobCommands().rasPageEnd(p) || !FlushCommandBuffer(p) || !FlushBuffer(p)) return FALSE;
    EraseBand(p);
    *origin = POINTL{-1, -1};
    return TRUE;
  }
  SetBand(p, next);
  EraseBand(p);
  *origin = BandOrigin(p, next);
  return TRUE;
}

BOOL RasSendWholePage(PDEV* p, SURFOBJ* pso) {
  if (!p->bandObj || (p->errorFlags & kErrorWrite) || (p->flags & kFlagCancelled)) return FALSE;
  if (EngCheckAbort(pso)) return CancelJob(p);
  // n-up: each page goes to its cell of the sheet; the sheet goes out when it is full.
  QVPRIVATE const& q = p->devmode.priv;
  if (q.dwNupColumns * q.dwNupRows > 1) {
    BOOL const ok = RasPlacePage(p, p->bandObj);
    EraseBand(p);
    return ok;
  }
  p->bandLength = PageLength(p);
  if (!GetBandSender()(p, p->bandObj, POINTL{0, 0}, p->bandLength)) return FALSE;
  EraseBand(p);
  return GetJobCommands().rasPageEnd(p) && FlushCommandBuffer(p) && FlushBuffer(p);
}

}  // namespace keld::render

using namespace keld::render;

extern "C" HSURF DrvEnableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<PDEV*>(dhpdev);
  if (!bValidatePDEV(p) || p->surface) return nullptr;
  return p->raster ? RasEnableSurface(p) : GL2EnableSurface(p);
}

extern "C" void DrvDisableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<PDEV*>(dhpdev);
  if (bValidatePDEV(p)) FreeSurfaces(p);
}
