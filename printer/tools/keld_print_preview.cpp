// KELDPREVIEW: the driver of keld-print's page preview. An unbanded raster device of the size
// and resolution keld-print read from the KELD printer's device context: the engine draws
// every call into one page bitmap with its own drawing, exactly as it draws into the bands of
// KELD_UM, and each page sent is saved as a PNG file. To that end the preview hooks the same
// drawing calls as KELD_UM's raster mode and hands each straight back to the engine: a device
// that hooks path drawing gets its curves flattened by GDI first, so the hooks decide the
// pixels of every curve's edge.
//
// Printer data values (set by keld-print): "Width", "Height" (pixels), "Dpi", "File" (the
// PNG of page 1; page n goes to the same name with "-n" before the extension).
#include <win32/error.h>
#include <win32/registry.h>
#include <win32/text.h>
#include <win32/winddi.h>
#include <win32/winspool.h>

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <string>

// C linkage and default visibility let the loader find the entry points below by their plain
// names.
#define PREVIEW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Per-device state. EnablePDEV creates it and returns it as the DHPDEV, and the engine keeps that
// in each SURFOBJ's dhpdev, where Of finds it. EnableSurface fills surface and so, SendPage counts
// pages, and DisablePDEV deletes it.
struct Preview {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  HPALETTE palette = nullptr;
  LONG width = 0, height = 0, dpi = 300;
  std::u16string file;
  int page = 0;
};

// Any failure, including a missing value or one larger than four bytes, gives the fallback; the
// value's type is not checked.
DWORD Number(HANDLE printer, char16_t const* name, DWORD fallback) {
  DWORD value = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return fallback;
  return value;
}

// Page 1 keeps the name; page 3 of out/page.png goes to out/page-3.png.
std::filesystem::path PageFile(std::filesystem::path const& first, int page) {
  if (page == 1) return first;
  std::filesystem::path file = first;
  file.replace_filename(first.stem().string() + "-" + std::to_string(page) + first.extension().string());
  return file;
}

// Writes the 24-bit page as PNG.
bool SavePage(Preview const& p) {
  // RGB24 keeps each pixel in a 32-bit word with red in bits 16 to 23 and an unused top byte. A
  // surface that cannot be created reports it through its status.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return false;
  // Flushing before writing the data directly, and marking it dirty afterwards, makes cairo use
  // the bytes written here.
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int const stride = cairo_image_surface_get_stride(image);
  auto const* bits = static_cast<BYTE const*>(p.so->pvScan0);
  for (LONG y = 0; y < p.height; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    // lDelta is the byte distance between rows of the engine bitmap, so rows are found through it
    // rather than through width × 3.
    BYTE const* in = bits + std::ptrdiff_t(y) * p.so->lDelta;
    // The bitmap holds blue, green, red: blue 0x10, green 0x20, red 0x30 becomes the word
    // 0x302010.
    for (LONG x = 0; x < p.width; ++x) out[x] = (std::uint32_t(in[3 * x + 2]) << 16) | (in[3 * x + 1] << 8) | in[3 * x];
  }
  cairo_surface_mark_dirty(image);
  std::filesystem::path const file = PageFile(win32::to_utf8(p.file), p.page);
  bool const ok = cairo_surface_write_to_png(image, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

// A null surface gives null, so StartPage and SendPage return FALSE instead of dereferencing it.
Preview* Of(SURFOBJ* so) { return so ? reinterpret_cast<Preview*>(so->dhpdev) : nullptr; }

// KELD_UM's raster mode: bit-block, stretch, text, paint, stroke and copy-bits hooked, and its
// graphics capabilities.
constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH | HOOK_COPYBITS;
constexpr FLONG kGraphicsCaps = 0x200430;
// Pins the combined hook mask to its number, so any change to the set of hooks shows up here.
static_assert(kHooks == 0x43B);

BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* srcAt,
            POINTL* maskAt, BRUSHOBJ* brush, POINTL* brushAt, ROP4 rop) {
  return EngBitBlt(trg, src, mask, clip, xlate, rect, srcAt, maskAt, brush, brushAt, rop);
}
BOOL StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                POINTL* htOrg, RECTL* dstRect, RECTL* srcRect, POINTL* maskAt, ULONG mode) {
  return EngStretchBlt(dst, src, mask, clip, xlate, ca, htOrg, dstRect, srcRect, maskAt, mode);
}
BOOL CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* srcAt) {
  return EngCopyBits(dst, src, clip, xlate, rect, srcAt);
}
BOOL Paint(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushAt, MIX mix) {
  return EngPaint(so, clip, brush, brushAt, mix);
}
BOOL StrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushAt,
                LINEATTRS* attrs, MIX mix) {
  return EngStrokePath(so, path, clip, xform, brush, brushAt, attrs, mix);
}
BOOL TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
             BRUSHOBJ* back, POINTL* org, MIX mix) {
  return EngTextOut(so, str, font, clip, extra, opaque, fore, back, org, mix);
}

DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo,
                  HDEV, LPWSTR, HANDLE printer) {
  // Refuses a call without a printer handle, or with buffers too small for GDIINFO and DEVINFO,
  // before anything is allocated.
  if (!printer || !caps || !devInfo || capsSize < sizeof(GDIINFO) || devInfoSize < sizeof(DEVINFO)) return nullptr;
  auto* p = new Preview;
  // Missing values fall back to 2400 × 3300 pixels at 300 dpi.
  p->width = LONG(Number(printer, u"Width", 2400));
  p->height = LONG(Number(printer, u"Height", 3300));
  p->dpi = LONG(Number(printer, u"Dpi", 300));
  // Sizes out of range or a resolution of zero fail the device with ERROR_INVALID_PARAMETER.
  if (p->width <= 0 || p->height <= 0 || p->width > 20000 || p->height > 30000 || p->dpi <= 0) {
    delete p;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD needed = 0, type = 0;
  // The first call only learns the byte size of the string and the second reads it; a missing
  // value leaves the name empty.
  GetPrinterDataW(printer, u"File", &type, nullptr, 0, &needed);
  p->file.resize(needed / sizeof(char16_t));
  if (needed) GetPrinterDataW(printer, u"File", &type, reinterpret_cast<BYTE*>(p->file.data()), needed, &needed);
  while (!p->file.empty() && p->file.back() == 0) p->file.pop_back();
  GDIINFO info{};
  info.ulVersion = 0x500;
  info.ulTechnology = 2;
  // Millimetres from pixels in integers, multiplying before dividing: 2400 × 254 / 300 / 10 is
  // 203.
  info.ulHorzSize = ULONG(p->width * 254 / p->dpi / 10);
  info.ulVertSize = ULONG(p->height * 254 / p->dpi / 10);
  info.ulHorzRes = ULONG(p->width);
  info.ulVertRes = ULONG(p->height);
  info.cBitsPixel = 24;
  info.cPlanes = 1;
  info.ulLogPixelsX = info.ulLogPixelsY = ULONG(p->dpi);
  info.ulAspectX = info.ulAspectY = 500;
  info.ulAspectXY = 707;
  info.szlPhysSize = {p->width, p->height};
  info.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  info.ulHTOutputFormat = HT_FORMAT_24BPP;
  // Only sizeof(GDIINFO) bytes are written, which the size check above allows.
  std::memcpy(caps, &info, sizeof info);
  DEVINFO dev{};
  dev.iDitherFormat = BMF_24BPP;
  dev.flGraphicsCaps = kGraphicsCaps;
  // The palette is kept so DisablePDEV can delete it; if it cannot be created, the device is
  // refused.
  p->palette = dev.hpalDefault = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  if (!p->palette) {
    delete p;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *devInfo = dev;
  return reinterpret_cast<DHPDEV>(p);
}

// Stores the engine's device handle, which EnableSurface needs to associate the bitmap with this
// device.
void CompletePDEV(DHPDEV dhpdev, HDEV hdev) { reinterpret_cast<Preview*>(dhpdev)->hdev = hdev; }

// Clearing both pointers lets DisablePDEV call this again without deleting the surface twice.
void DisableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<Preview*>(dhpdev);
  if (p->surface) EngDeleteSurface(p->surface);
  p->surface = nullptr;
  p->so = nullptr;
}

// Frees the surface first, then the palette and the state; the DHPDEV must not be used after this.
void DisablePDEV(DHPDEV dhpdev) {
  DisableSurface(dhpdev);
  auto* p = reinterpret_cast<Preview*>(dhpdev);
  if (p->palette) EngDeletePalette(p->palette);
  delete p;
}

HSURF EnableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<Preview*>(dhpdev);
  // An engine-allocated 24-bit top-down bitmap the size of the page.
  HSURF surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{p->width, p->height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  if (!surface) return nullptr;
  // Associating with kHooks sends the hooked calls to this driver, and the locked SURFOBJ gives
  // SavePage pvScan0 and lDelta. If either step fails, the bitmap is deleted.
  if (!EngAssociateSurface(surface, p->hdev, kHooks) || !(p->so = EngLockSurface(surface))) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  p->surface = surface;
  return surface;
}

// Resets the count so the first page of each document is written to the name without a suffix.
BOOL StartDoc(SURFOBJ* so, LPWSTR, DWORD) {
  if (Preview* p = Of(so)) p->page = 0;
  return TRUE;
}

BOOL StartPage(SURFOBJ* so) {
  Preview* p = Of(so);
  if (!p) return FALSE;
  RECTL all{0, 0, p->width, p->height};
  // Fills the page white so nothing of the previous page carries over.
  return EngEraseSurface(p->so, &all, 0xFFFFFF);
}

BOOL SendPage(SURFOBJ* so) {
  Preview* p = Of(so);
  if (!p) return FALSE;
  // Counted before saving, so the first page is 1; a failed PNG write makes SendPage fail.
  ++p->page;
  return SavePage(*p);
}

BOOL EndDoc(SURFOBJ*, FLONG) { return TRUE; }

// Converts any entry point to PFN through void (*)(), so one helper serves every signature.
template <typename F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

// The engine finds each entry by its INDEX_ value, so the order here does not matter.
DRVFN const kFunctions[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},     {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},   {INDEX_DrvEnableSurface, Entry(&EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DisableSurface)}, {INDEX_DrvStartDoc, Entry(&StartDoc)},
    {INDEX_DrvStartPage, Entry(&StartPage)},       {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvEndDoc, Entry(&EndDoc)},             {INDEX_DrvBitBlt, Entry(&BitBlt)},
    {INDEX_DrvStretchBlt, Entry(&StretchBlt)},     {INDEX_DrvCopyBits, Entry(&CopyBits)},
    {INDEX_DrvPaint, Entry(&Paint)},               {INDEX_DrvStrokePath, Entry(&StrokePath)},
    {INDEX_DrvTextOut, Entry(&TextOut)},
};

}  // namespace

// needed is set before the buffer check so a caller can ask for the size first; the answer 1 to
// DRVQUERY_USERMODE marks a user-mode driver.
PREVIEW_EXPORT BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  if (query != DRVQUERY_USERMODE || !needed) return FALSE;
  *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) return FALSE;
  DWORD const one = 1;
  std::memcpy(buffer, &one, sizeof one);
  return TRUE;
}

PREVIEW_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  // Engines below the NT4 driver version are refused; c is the number of table entries.
  if (engineVersion < DDI_DRIVER_VERSION_NT4 || size < sizeof(DRVENABLEDATA) || !data) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  data->c = sizeof kFunctions / sizeof kFunctions[0];
  data->pdrvfn = const_cast<DRVFN*>(kFunctions);
  return TRUE;
}

// Nothing is held at driver level, so there is nothing to release.
PREVIEW_EXPORT void DrvDisableDriver() {}
