// A small printer graphics driver for the engine's tests. It records every DDI call it gets
// (one line each, appended to the file named by $W32_RECDRV_LOG) and prints each page as a
// binary PPM image through WritePrinter, so a test can check both the order of the calls and
// the pixels the engine drew.
//
// Its behaviour comes from the printer's data values (all REG_DWORD, all optional):
//   "Width", "Height"  page size in pixels (default 120 × 90)
//   "Bands"            0: one unbanded page bitmap; n: a banding surface of n bands
//   "Format"           24 or 32 bits per pixel (default 24)
//   "Hooks"            hook flags for the surface (default 0); hooked calls are recorded and
//                      passed on to the engine's own drawing
//   "Caps"             DEVINFO graphics capabilities (default 0)
//   "Device"           1: a device surface (everything must be hooked; nothing is drawn)
//   "Quiet"            1: pages are neither assembled nor printed (for timing the engine)
// Escapes are recorded with their input bytes in hex ("DrvEscape n in=s out=o data=..."); an
// escape asking for a 4-byte answer (a job-number query) gets the job number of DrvStartDoc.
// With $W32_RECDRV_NO_BAND_CALLS=1 when it is loaded, it leaves DrvStartBanding and DrvNextBand
// out of its function table (a broken banding driver).
#include "win32/winddi.h"
#include "win32/winspool.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every Pdev carries this mark. pdev_of rejects any handle without it, and DrvDisablePDEV clears
// it before deleting.
constexpr DWORD kSignature = 0x52454344;  // "RECD"

// Per-printer state. It is created by DrvEnablePDEV, handed to the engine as the DHPDEV itself,
// and deleted by DrvDisablePDEV.
struct Pdev {
  DWORD signature = kSignature;
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  // These defaults are overwritten with the printer's data values, falling back to the same
  // numbers when a value is absent.
  LONG width = 120, height = 90;
  DWORD bands = 0, format = 24, hooks = 0, caps = 0, device = 0, quiet = 0;
  // Rows per band surface, or the whole page height when the page is unbanded.
  LONG band_height = 0;
  HSURF surface = nullptr;
  // The surface stays locked from DrvEnableSurface to DrvDisableSurface. It is null for a device
  // surface, which DrvSendPage and DrvStartPage test.
  SURFOBJ* locked = nullptr;
  HPALETTE palette = nullptr;
  // The top-left of the current band in page coordinates. Only y ever advances.
  POINTL band{0, 0};
  // width × height × 3 bytes, reset to white for each page and left empty in quiet mode.
  std::vector<BYTE> page;  // RGB rows of the page being printed
  int pages = 0;
  // Set by DrvStartDoc and returned to any escape asking for a 4-byte answer.
  DWORD job = 0;
};

// The format attribute lets the compiler check each log call's arguments against its format
// string.
void log(char const* format, ...) __attribute__((format(printf, 1, 2)));
// The file is reopened in append mode for every line and closed after it, so once the fixture's
// calls() deletes the log, the next line starts a new file.
void log(char const* format, ...) {
  char const* path = std::getenv("W32_RECDRV_LOG");
  // An unset or empty variable turns logging off without failing the call.
  if (!path || !*path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

Pdev* pdev_of(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<Pdev*>(dhpdev);
  // The result is null for a null handle or for memory not marked as a Pdev, and every Drv entry
  // point checks for that.
  return p && p->signature == kSignature ? p : nullptr;
}
Pdev* pdev_of(SURFOBJ* so) { return so ? pdev_of(so->dhpdev) : nullptr; }

// Any failure to read (a missing value, or one larger than 4 bytes) yields the fallback. The
// value's type is not checked.
DWORD data_value(HANDLE printer, char16_t const* name, DWORD fallback) {
  DWORD value = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return fallback;
  return value;
}

bool write(Pdev* p, void const* data, std::size_t size) {
  DWORD written = 0;
  // A write counts only if WritePrinter succeeds and reports every byte written.
  return WritePrinter(p->printer, const_cast<void*>(data), static_cast<DWORD>(size), &written) && written == size;
}

// Copies rows of the surface (at the page row `top`) into the page image.
void take_rows(Pdev* p, SURFOBJ* so, LONG top) {
  // The bytes per pixel follow the surface's format: 4 for 32-bit, otherwise 3.
  if (p->quiet) return;
  int const bpp = so->iBitmapFormat == BMF_32BPP ? 4 : 3;
  // Rows beyond the page are skipped. With 90 rows in 8 bands of 12, the last band starts at 84
  // and only its first 6 rows are copied.
  for (LONG y = 0; y < so->sizlBitmap.cy && top + y < p->height; ++y) {
    if (top + y < 0) continue;
    // lDelta is the signed distance between rows, so the stride is computed in ptrdiff_t.
    BYTE const* row = static_cast<BYTE const*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta;
    for (LONG x = 0; x < p->width && x < so->sizlBitmap.cx; ++x) {
      BYTE* out = &p->page[(static_cast<std::size_t>(top + y) * p->width + x) * 3];
      // The surface holds blue, green, red; the page image and the PPM hold red, green, blue.
      out[0] = row[x * bpp + 2], out[1] = row[x * bpp + 1], out[2] = row[x * bpp];
    }
  }
}

bool erase(SURFOBJ* so) {
  RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  // 0xFFFFFF is white in the BGR palette this driver gives the engine.
  return EngEraseSurface(so, &all, 0xFFFFFF);
}

bool send_page(Pdev* p) {
  // A cancelled job gets a two-byte escape sequence in place of the page, and false stops the
  // page.
  if (EngCheckAbort(p->locked)) {
    log("cancelled");
    write(p, "\x1b" "E", 2);
    return false;
  }
  // Quiet pages count as sent without writing anything.
  if (p->quiet) return true;
  char header[64];
  // The P6 header is followed by the raw RGB rows. The fixture's pages() finds pages by searching
  // for "P6\n" and then for "255\n".
  int const n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", p->width, p->height);
  return write(p, header, static_cast<std::size_t>(n)) && write(p, p->page.data(), p->page.size());
}

// An iSolidColor of 0xFFFFFFFF marks a non-solid brush. A null brush is also logged as a pattern.
char const* brush_kind(BRUSHOBJ* pbo) { return pbo && pbo->iSolidColor != 0xFFFFFFFF ? "solid" : "pattern"; }

}  // namespace

extern "C" {

// Only the user-mode query is answered, with 1. The needed size is reported even when the buffer
// is too small.
BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  if (query != DRVQUERY_USERMODE) return FALSE;
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) return FALSE;
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG, HSURF*, ULONG capsSize, ULONG* caps, ULONG infoSize,
                     DEVINFO* info, HDEV, LPWSTR, HANDLE printer) {
  // The engine's buffers must hold the structures as this header defines them, and a printer
  // handle is needed to read the data values.
  if (capsSize < sizeof(GDIINFO) || infoSize < sizeof(DEVINFO) || !printer) return nullptr;
  auto* p = new Pdev;
  p->printer = printer;
  p->width = static_cast<LONG>(data_value(printer, u"Width", 120));
  p->height = static_cast<LONG>(data_value(printer, u"Height", 90));
  p->bands = data_value(printer, u"Bands", 0);
  p->format = data_value(printer, u"Format", 24);
  p->hooks = data_value(printer, u"Hooks", 0);
  p->caps = data_value(printer, u"Caps", 0);
  p->device = data_value(printer, u"Device", 0);
  p->quiet = data_value(printer, u"Quiet", 0);
  WORD dm_size = 0;
  // Two bytes at offset 68 of the devmode are copied with memcpy, so no alignment is assumed, and
  // logged as the size.
  if (devmode) std::memcpy(&dm_size, reinterpret_cast<BYTE*>(devmode) + 68, 2);
  log("DrvEnablePDEV devmode=%s size=%u", devmode ? "yes" : "no", dm_size);
  auto* gi = reinterpret_cast<GDIINFO*>(caps);
  // Fields not set below stay zero.
  std::memset(gi, 0, sizeof(GDIINFO));
  gi->ulVersion = 0x500;
  gi->ulTechnology = 2;
  // At 100 pixels per inch a pixel is 0.254 mm, so 120 pixels give 30480 / 1000 = 30 mm and 90
  // give 22 mm.
  gi->ulHorzSize = static_cast<ULONG>(p->width * 254 / 1000);
  gi->ulVertSize = static_cast<ULONG>(p->height * 254 / 1000);
  gi->ulHorzRes = static_cast<ULONG>(p->width);
  gi->ulVertRes = static_cast<ULONG>(p->height);
  // The page is always reported as 24 bits. "Format" only chooses the surface bitmap's depth.
  gi->cBitsPixel = 24;
  gi->cPlanes = 1;
  gi->ulNumColors = 8;
  gi->ulLogPixelsX = gi->ulLogPixelsY = 100;
  gi->ulAspectX = gi->ulAspectY = 500;
  // 707 is the diagonal of a 500 × 500 aspect.
  gi->ulAspectXY = 707;
  gi->xStyleStep = gi->yStyleStep = 1;
  gi->denStyleStep = 4;
  gi->szlPhysSize = SIZEL{p->width, p->height};
  gi->ulPrimaryOrder = PRIMARY_ORDER_CBA;
  gi->ulHTOutputFormat = HT_FORMAT_24BPP;
  std::memset(info, 0, sizeof(DEVINFO));
  info->flGraphicsCaps = p->caps;
  info->iDitherFormat = BMF_24BPP;
  // A BGR palette matches the surface's byte order. The engine gets it as the default, and
  // DrvDisablePDEV deletes it.
  p->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  info->hpalDefault = p->palette;
  return reinterpret_cast<DHPDEV>(p);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  // The stored hdev is needed by EngAssociateSurface, so this call must come before
  // DrvEnableSurface.
  if (Pdev* p = pdev_of(dhpdev)) p->hdev = hdev;
  log("DrvCompletePDEV");
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  log("DrvDisablePDEV");
  if (!p) return;
  EngDeletePalette(p->palette);
  // Clearing the mark makes pdev_of reject this handle from now on.
  p->signature = 0;
  delete p;
}

BOOL DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Pdev* o = pdev_of(old_pdev);
  Pdev* n = pdev_of(new_pdev);
  log("DrvResetPDEV");
  if (!o || !n) return FALSE;
  // Only the page count carries over to the new PDEV.
  n->pages = o->pages;
  return TRUE;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  if (!p) return nullptr;
  SIZEL const page{p->width, p->height};
  if (p->device) {
    // A device surface has no bits for the engine to draw on. Every hooked drawing call then
    // returns TRUE without drawing.
    p->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), page, BMF_24BPP);
    EngAssociateSurface(p->surface, p->hdev, p->hooks);
    log("DrvEnableSurface device");
    return p->surface;
  }
  // Rounds up: 90 rows in 8 bands gives (90 + 7) / 8 = 12 rows a band; 3 bands give 30.
  p->band_height = p->bands ? (p->height + static_cast<LONG>(p->bands) - 1) / static_cast<LONG>(p->bands) : p->height;
  ULONG const format = p->format == 32 ? BMF_32BPP : BMF_24BPP;
  // The bitmap is one band high and top-down, so row 0 is the band's top row in memory.
  HBITMAP bm = EngCreateBitmap(SIZEL{p->width, p->band_height}, 0, format, BMF_TOPDOWN, nullptr);
  if (!bm) return nullptr;
  p->surface = reinterpret_cast<HSURF>(bm);
  EngAssociateSurface(p->surface, p->hdev, p->hooks);
  // Marking the surface as banding makes the engine drive DrvStartBanding and DrvNextBand.
  if (p->bands) EngMarkBandingSurface(p->surface);
  // Locking once here lets take_rows and erase reach the bits without locking on every page or
  // band.
  p->locked = EngLockSurface(p->surface);
  erase(p->locked);
  if (!p->quiet) p->page.assign(static_cast<std::size_t>(p->width) * p->height * 3, 0xFF);
  log("DrvEnableSurface bands=%u", p->bands);
  return p->surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  log("DrvDisableSurface");
  if (!p) return;
  if (p->locked) EngUnlockSurface(p->locked);
  EngDeleteSurface(p->surface);
  p->surface = nullptr;
  p->locked = nullptr;
}

BOOL DrvStartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  Pdev* p = pdev_of(so);
  std::string doc;
  // At most 64 characters are kept, and non-ASCII characters become '?'. The name is logged even
  // when the surface is not recognised.
  for (int i = 0; name && name[i] && i < 64; ++i) doc += static_cast<char>(name[i] < 128 ? name[i] : '?');
  log("DrvStartDoc %s %u", doc.c_str(), job);
  if (!p) return FALSE;
  p->job = job;
  // This line opens every job's output, ahead of the first page.
  std::string const line = "DOC " + doc + "\n";
  return write(p, line.data(), line.size());
}

BOOL DrvStartPage(SURFOBJ* so) {
  Pdev* p = pdev_of(so);
  log("DrvStartPage");
  if (!p) return FALSE;
  // Each page clears both the surface and the page image, so nothing carries over from the
  // previous page.
  ++p->pages;
  if (p->locked) {
    erase(p->locked);
    std::fill(p->page.begin(), p->page.end(), 0xFF);
  }
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* so) {
  Pdev* p = pdev_of(so);
  log("DrvSendPage");
  if (!p) return FALSE;
  // A device surface has no image to send, so a marker line stands for the page.
  if (!p->locked) return write(p, "PAGE\n", 5);
  take_rows(p, p->locked, 0);
  // The surface is erased after sending, ready for the next page.
  return send_page(p) && erase(p->locked);
}

BOOL DrvEndDoc(SURFOBJ* so, FLONG flags) {
  Pdev* p = pdev_of(so);
  log("DrvEndDoc%s", flags & ED_ABORTDOC ? " abort" : "");
  if (!p) return FALSE;
  // An aborted document gets no "END" trailer, yet the call still succeeds.
  return (flags & ED_ABORTDOC) ? TRUE : write(p, "END\n", 4);
}

BOOL DrvStartBanding(SURFOBJ* so, POINTL* origin) {
  Pdev* p = pdev_of(so);
  log("DrvStartBanding");
  if (!p) return FALSE;
  // Banding always restarts at the page's top-left, and that origin is handed back to the engine.
  p->band = POINTL{0, 0};
  *origin = p->band;
  return TRUE;
}

BOOL DrvNextBand(SURFOBJ* so, POINTL* origin) {
  Pdev* p = pdev_of(so);
  if (!p) return FALSE;
  // The logged value is the top of the band just drawn, before it advances.
  log("DrvNextBand %d", p->band.y);
  // The band is copied at its own page row, then erased so the next band starts white.
  take_rows(p, p->locked, p->band.y);
  erase(p->locked);
  p->band.y += p->band_height;
  // Past the last band, for example at 90 after bands at 0, 30 and 60, the origin (−1, −1) ends
  // banding and the page is sent.
  if (p->band.y >= p->height) {
    *origin = POINTL{-1, -1};
    return send_page(p);
  }
  // Cancellation is checked between bands, so a cancelled page stops before its remaining bands
  // are drawn.
  if (EngCheckAbort(p->locked)) {
    log("cancelled");
    write(p, "\x1b" "E", 2);
    return FALSE;
  }
  *origin = p->band;
  return TRUE;
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  // The log shows the hatch style, the first byte of the pattern's first row, and the colour the
  // engine maps index 1 to.
  BYTE first_row = pattern ? *static_cast<BYTE*>(pattern->pvScan0) : 0;
  ULONG const line = xlate ? XLATEOBJ_iXlate(xlate, 1) : 0;
  log("DrvRealizeBrush hatch=%X row0=%02X line=%06X", hatch, first_row, line);
  // The realisation holds only the hatch number. DrvBitBlt reads it back through
  // BRUSHOBJ_pvGetRbrush.
  auto* realization = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
  if (!realization) return FALSE;
  *realization = hatch;
  return TRUE;
}

BOOL DrvBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* srcpt,
               POINTL* maskpt, BRUSHOBJ* brush, POINTL* brushorg, ROP4 rop4) {
  log("DrvBitBlt rop=%04X brush=%s rect=%d,%d,%d,%d", rop4, brush_kind(brush), rect->left, rect->top, rect->right,
      rect->bottom);
  // "realized" logs 0 when the brush has no realisation from this driver.
  if (brush) {
    auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush));
    log("realized=%X", r ? *r : 0u);
  }
  Pdev* p = pdev_of(trg);
  // Device surfaces take the call without drawing. All other surfaces pass it on to the engine's
  // own blit.
  if (p && p->device) return TRUE;
  return EngBitBlt(trg, src, mask, clip, xlate, rect, srcpt, maskpt, brush, brushorg, rop4);
}

BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                   POINTL* ht, RECTL* drect, RECTL* srect, POINTL* maskpt, ULONG mode) {
  log("DrvStretchBlt src=%dx%d format=%u", src->sizlBitmap.cx, src->sizlBitmap.cy, src->iBitmapFormat);
  Pdev* p = pdev_of(dst);
  if (p && p->device) return TRUE;
  return EngStretchBlt(dst, src, mask, clip, xlate, ca, ht, drect, srect, maskpt, mode);
}

BOOL DrvStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                      POINTL* ht, RECTL* drect, RECTL* srect, POINTL* maskpt, ULONG mode, BRUSHOBJ* brush, DWORD rop4) {
  log("DrvStretchBltROP rop=%04X", rop4);
  Pdev* p = pdev_of(dst);
  if (p && p->device) return TRUE;
  return EngStretchBltROP(dst, src, mask, clip, xlate, ca, ht, drect, srect, maskpt, mode, brush, rop4);
}

BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* pt) {
  log("DrvCopyBits");
  // CopyBits is always passed to the engine, whatever kind of surface it is.
  return EngCopyBits(dst, src, clip, xlate, rect, pt);
}

// Paths are recorded run by run, as PATHOBJ_bEnum gives them.
static void log_path(char const* name, PATHOBJ* ppo, CLIPOBJ* clip) {
  // Clip complexity is logged as 9 when no clip object is given. Each run appears as flag letters
  // plus its point count.
  std::string text = name;
  char item[64];
  std::snprintf(item, sizeof item, " clip=%u curves=%u%s", clip ? clip->iDComplexity : 9, ppo->cCurves,
                (ppo->fl & PO_BEZIERS) ? " beziers" : "");
  text += item;
  PATHDATA pd{};
  PATHOBJ_vEnumStart(ppo);
  bool more = true;
  while (more) {
    // PATHOBJ_bEnum returns FALSE with the final run already in pd, so logging after the call
    // records that run too.
    more = PATHOBJ_bEnum(ppo, &pd);
    std::snprintf(item, sizeof item, " [%s%s%s%s%u]", (pd.flags & PD_BEGINSUBPATH) ? "B" : "",
                  (pd.flags & PD_ENDSUBPATH) ? "E" : "", (pd.flags & PD_CLOSEFIGURE) ? "C" : "",
                  (pd.flags & PD_BEZIERS) ? "Z" : "", pd.count);
    text += item;
  }
  // Enumeration is restarted so the engine's own drawing reads the path from its first run.
  PATHOBJ_vEnumStart(ppo);
  log("%s", text.c_str());
}

BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ* ppo, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* brush, POINTL* org,
                   LINEATTRS* la, MIX mix) {
  log_path("DrvStrokePath", ppo, clip);
  Pdev* p = pdev_of(so);
  if (p && p->device) return TRUE;
  return EngStrokePath(so, ppo, clip, xo, brush, org, la, mix);
}

BOOL DrvFillPath(SURFOBJ* so, PATHOBJ* ppo, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix, FLONG options) {
  log_path("DrvFillPath", ppo, clip);
  Pdev* p = pdev_of(so);
  if (p && p->device) return TRUE;
  return EngFillPath(so, ppo, clip, brush, org, mix, options);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* ppo, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke, LINEATTRS* la,
                          BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options) {
  log_path("DrvStrokeAndFillPath", ppo, clip);
  Pdev* p = pdev_of(so);
  if (p && p->device) return TRUE;
  return EngStrokeAndFillPath(so, ppo, clip, xo, stroke, la, fill, org, mix, options);
}

BOOL DrvPaint(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix) {
  log("DrvPaint");
  return EngPaint(so, clip, brush, org, mix);
}

BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                BRUSHOBJ* back, POINTL* org, MIX mix) {
  std::string text;
  // Each character is cut down to its low byte for the log.
  for (ULONG i = 0; str->pwszOrg && i < str->cGlyphs; ++i) text += static_cast<char>(str->pwszOrg[i]);
  ULONG count = 0;
  GLYPHPOS* glyphs = nullptr;
  STROBJ_vEnumStart(str);
  // Only the first batch of glyphs is counted, which is the whole string when the engine supplies
  // all glyphs at once.
  STROBJ_bEnum(str, &count, &glyphs);
  log("DrvTextOut \"%s\" glyphs=%u color=%06X truetype=%d", text.c_str(), count, BRUSHOBJ_ulGetBrushColor(fore),
      (font->flFontType & FO_TYPE_TRUETYPE) ? 1 : 0);
  Pdev* p = pdev_of(so);
  if (p && p->device) return TRUE;
  return EngTextOut(so, str, font, clip, extra, opaque, fore, back, org, mix);
}

ULONG DrvEscape(SURFOBJ* so, ULONG escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  std::string hex;
  for (ULONG i = 0; in && i < in_size; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<BYTE*>(in)[i]);
    hex += digits;
  }
  if (hex.empty())
    log("DrvEscape %u in=%u out=%u", escape, in_size, out_size);
  else
    log("DrvEscape %u in=%u out=%u data=%s", escape, in_size, out_size, hex.c_str());
  Pdev* p = pdev_of(so);
  if (!p) return 0;
  // An escape with no input and a 4-byte output buffer gets the job number, whatever the escape
  // number is.
  if (out && out_size == 4 && !in_size) {
    std::memcpy(out, &p->job, 4);
    return 1;
  }
  // For escape 8 the result is 1 only when the input's first DWORD is 8 or 19.
  if (escape == 8) return in && in_size >= 4 && (*static_cast<DWORD*>(in) == 8 || *static_cast<DWORD*>(in) == 19);
  // Escape 19's input is a 2-byte count followed by that many bytes, written unchanged into the
  // job. With in_size 5, a count of 3 is written, while a count of 4 returns 0.
  if (escape == 19 && in && in_size >= 2) {
    WORD count = 0;
    std::memcpy(&count, in, 2);
    if (in_size < 2u + count) return 0;
    return write(p, static_cast<BYTE*>(in) + 2, count) ? 1 : 0;
  }
  (void)out;
  (void)out_size;
  return 0;
}

BOOL DrvEnableDriver(ULONG version, ULONG size, DRVENABLEDATA* data) {
  log("DrvEnableDriver %X", version);
  // Drivers are refused for engine versions older than NT4 and for short or missing buffers.
  if (version < DDI_DRIVER_VERSION_NT4 || size < sizeof(DRVENABLEDATA) || !data) return FALSE;
  static DRVFN const table[] = {
      {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvEnablePDEV))},
      {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvCompletePDEV))},
      {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvDisablePDEV))},
      {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvResetPDEV))},
      {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvEnableSurface))},
      {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvDisableSurface))},
      {INDEX_DrvStartDoc, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStartDoc))},
      {INDEX_DrvEndDoc, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvEndDoc))},
      {INDEX_DrvStartPage, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStartPage))},
      {INDEX_DrvSendPage, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvSendPage))},
      {INDEX_DrvStartBanding, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStartBanding))},
      {INDEX_DrvNextBand, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvNextBand))},
      {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvRealizeBrush))},
      {INDEX_DrvBitBlt, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvBitBlt))},
      {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStretchBlt))},
      {INDEX_DrvStretchBltROP, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStretchBltROP))},
      {INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvCopyBits))},
      {INDEX_DrvStrokePath, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStrokePath))},
      {INDEX_DrvFillPath, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvFillPath))},
      {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvStrokeAndFillPath))},
      {INDEX_DrvPaint, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvPaint))},
      {INDEX_DrvTextOut, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvTextOut))},
      {INDEX_DrvEscape, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvEscape))},
  };
  // The table must outlive this call, since the engine keeps pdrvfn. Clearing it first keeps
  // repeated enables from piling up duplicate entries.
  static std::vector<DRVFN> offered;
  char const* no_bands = std::getenv("W32_RECDRV_NO_BAND_CALLS");
  // Only the first character is checked, so any value beginning with '1' drops the two banding
  // entries.
  bool const drop = no_bands && no_bands[0] == '1';
  offered.clear();
  for (DRVFN const& f : table)
    if (!drop || (f.iFunc != INDEX_DrvStartBanding && f.iFunc != INDEX_DrvNextBand)) offered.push_back(f);
  data->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  data->c = static_cast<ULONG>(offered.size());
  data->pdrvfn = offered.data();
  return TRUE;
}

// Nothing is freed here, so the driver only records the call.
void DrvDisableDriver() { log("DrvDisableDriver"); }

}  // extern "C"
