// Engine surfaces and palettes: EngCreateBitmap, EngCreateDeviceSurface, EngAssociateSurface,
// EngMarkBandingSurface, EngLockSurface, EngDeleteSurface, EngEraseSurface, EngCreatePalette,
// EngCheckAbort, and pixel access for the engine's drawing.
//
// Handles are numbers in process-wide tables (never addresses), so a stale or foreign handle
// is refused rather than followed.
#include "engine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace win32::gdi {


namespace {

// Guards the surface table, the palette table and next_handle together, so that handing out a
// number and storing the object under it happen as one step.
std::mutex tables_lock;
std::map<std::uintptr_t, std::unique_ptr<Surface>> surfaces;
std::map<std::uintptr_t, std::unique_ptr<Palette>> palettes;
// Shared by surfaces and palettes and stepped by 4 before each use, so the first handle is 0x1004
// and a surface number and a palette number never coincide.
std::uintptr_t next_handle = 0x1000;

// Returns bits per pixel, or 0 for any other format, which callers treat as unsupported.
int format_bits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

std::uintptr_t add_surface(std::unique_ptr<Surface> surface) {
  std::lock_guard<std::mutex> guard(tables_lock);
  // Numbers are only ever increased, so a deleted surface's number is not handed out again within
  // the process.
  std::uintptr_t const handle = next_handle += 4;
  surface->so.hsurf = reinterpret_cast<HSURF>(handle);
  surfaces[handle] = std::move(surface);
  return handle;
}

// For sub-byte formats the x term rounds down to the containing byte: at 1 bpp, x = 10 gives byte
// 1, and the caller picks the bit inside it. A negative lDelta walks upward from a bottom-row
// scan0.
BYTE* pixel_address(SURFOBJ const* so, LONG x, LONG y, int bits) {
  return static_cast<BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta +
         (static_cast<std::ptrdiff_t>(x) * bits) / 8;
}

}  // namespace

Surface* surface_of(HSURF hsurf) {
  std::lock_guard<std::mutex> guard(tables_lock);
  auto const it = surfaces.find(reinterpret_cast<std::uintptr_t>(hsurf));
  return it == surfaces.end() ? nullptr : it->second.get();
}

Palette const* palette_of(HPALETTE palette) {
  std::lock_guard<std::mutex> guard(tables_lock);
  auto const it = palettes.find(reinterpret_cast<std::uintptr_t>(palette));
  return it == palettes.end() ? nullptr : it->second.get();
}

// Gets the Surface by reinterpreting the SURFOBJ pointer, so it expects the SURFOBJ handed out by
// EngLockSurface. Surfaces not associated with a device get no palette, and colours then fall back
// to the plain layout.
Palette const* surface_palette(SURFOBJ const* so) {
  Surface const* s = reinterpret_cast<Surface const*>(so);
  return s->device ? palette_of(s->device->devinfo.hpalDefault) : nullptr;
}

namespace {

// Position of the mask's lowest set bit; an empty mask counts as 0.
int shift_of(FLONG mask) { return mask ? __builtin_ctz(mask) : 0; }
// Scales an 8-bit channel to the mask's width and moves it into place; for a 5-bit mask at 0xF800,
// v = 255 becomes 31 and then 0xF800.
ULONG to_mask(BYTE v, FLONG mask) {
  if (!mask) return 0;
  int const width = __builtin_popcount(mask);
  ULONG const scaled = width >= 8 ? ULONG{v} << (width - 8) : ULONG{v} >> (8 - width);
  return (scaled << shift_of(mask)) & mask;
}
// Extracts and widens a field back to 8 bits; narrow fields are stretched so their top value maps
// to 255, so 31 in a 5-bit field gives 255.
BYTE from_mask(ULONG color, FLONG mask) {
  if (!mask) return 0;
  int const width = __builtin_popcount(mask);
  ULONG const v = (color & mask) >> shift_of(mask);
  return static_cast<BYTE>(width >= 8 ? v >> (width - 8) : (v * 255) / ((1u << width) - 1));
}

}  // namespace

// With no palette, or in a mode not listed below, the result keeps blue in the low byte and red in
// bits 16-23.
ULONG device_color(Palette const* palette, Rgb c) {
  ULONG const bgr = ULONG{c.b} | (ULONG{c.g} << 8) | (ULONG{c.r} << 16);
  if (!palette) return bgr;
  switch (palette->mode) {
    case PAL_RGB: return ULONG{c.r} | (ULONG{c.g} << 8) | (ULONG{c.b} << 16);
    case PAL_BITFIELDS:
      return to_mask(c.r, palette->red) | to_mask(c.g, palette->green) | to_mask(c.b, palette->blue);
    // Picks the entry nearest by squared RGB distance; the strict comparison keeps the lowest
    // index on ties, and an empty table yields 0.
    case PAL_INDEXED: {
      ULONG best = 0, best_distance = ~0u;
      for (std::size_t i = 0; i < palette->colors.size(); ++i) {
        ULONG const e = palette->colors[i];
        int const dr = int((e >> 16) & 0xFF) - c.r, dg = int((e >> 8) & 0xFF) - c.g, db = int(e & 0xFF) - c.b;
        ULONG const d = ULONG(dr * dr + dg * dg + db * db);
        if (d < best_distance) best_distance = d, best = static_cast<ULONG>(i);
      }
      return best;
    }
    default: return bgr;
  }
}

Rgb rgb_of_device(Palette const* palette, ULONG color) {
  auto bgr = [](ULONG v) { return Rgb{BYTE(v >> 16), BYTE(v >> 8), BYTE(v)}; };
  if (!palette) return bgr(color);
  switch (palette->mode) {
    case PAL_RGB: return Rgb{BYTE(color), BYTE(color >> 8), BYTE(color >> 16)};
    case PAL_BITFIELDS:
      return Rgb{from_mask(color, palette->red), from_mask(color, palette->green), from_mask(color, palette->blue)};
    case PAL_INDEXED:
      // Indices past the end of the table give black instead of reading outside it.
      return color < palette->colors.size() ? bgr(palette->colors[color]) : Rgb{};
    default: return bgr(color);
  }
}

// Only memory-backed 24 and 32 bpp bitmaps count as drawable here; the result is bytes per pixel,
// and 0 means the caller must not write.
int drawable_bpp(SURFOBJ const* so) {
  if (!so || so->iType != STYPE_BITMAP || !so->pvScan0) return 0;
  return so->iBitmapFormat == BMF_24BPP ? 3 : so->iBitmapFormat == BMF_32BPP ? 4 : 0;
}

Rgb read_pixel(SURFOBJ const* so, LONG x, LONG y, XLATEOBJ* xlate) {
  int const bits = format_bits(so->iBitmapFormat);
  BYTE const* p = pixel_address(so, x, y, bits);
  ULONG index = 0;
  switch (bits) {
    // Pixels are packed most significant bit first, so x = 3 reads bit 4.
    case 1: index = (*p >> (7 - (x & 7))) & 1; break;
    // Even x is the high nibble, odd x the low one.
    case 4: index = (x & 1) ? (*p & 0x0F) : (*p >> 4); break;
    case 8: index = *p; break;
    case 16: {
      // Little-endian 5-5-5 layout with the top bit ignored; 0x7C00 reads as pure red, 255.
      WORD const v = static_cast<WORD>(p[0] | (p[1] << 8));
      return Rgb{BYTE(((v >> 10) & 31) * 255 / 31), BYTE(((v >> 5) & 31) * 255 / 31), BYTE((v & 31) * 255 / 31)};
    }
    case 24:
    case 32: return Rgb{p[2], p[1], p[0]};
    default: return Rgb{};
  }
  auto* x_ = reinterpret_cast<Xlate*>(xlate);
  if (x_ && (xlate->flXlate & XO_TABLE) && !x_->table.empty())
    return rgb_of_device(x_->dest, x_->table[index % x_->table.size()]);
  // Without a table, indices become gray spread over the full range: a 4 bpp index of 15 gives 15
  // * 17 = 255.
  BYTE const gray = static_cast<BYTE>(bits == 1 ? index * 255 : bits == 4 ? index * 17 : index);
  return Rgb{gray, gray, gray};
}

// Stores blue, green, red in memory order to match read_pixel; in 32 bpp the fourth byte is set to
// zero.
void write_pixel(SURFOBJ* so, LONG x, LONG y, Rgb c) {
  int const bpp = drawable_bpp(so);
  BYTE* p = pixel_address(so, x, y, bpp * 8);
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
  if (bpp == 4) p[3] = 0;
}

bool tracing() {
  // Read on every call, so tracing can be switched on while the process runs; only a value
  // starting with '1' enables it.
  char const* v = std::getenv("W32_GDI_TRACE");
  return v && v[0] == '1';
}

void trace(char const* format, ...) {
  if (!tracing()) return;
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 511 characters.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "gdi: %s\n", line);
}

}  // namespace win32::gdi

using namespace win32::gdi;

extern "C" {

HBITMAP EngCreateBitmap(SIZEL size, LONG widthBytes, ULONG format, FLONG flags, PVOID bits) {
  int const bpp = format_bits(format);
  // Each side is capped at 0x100000 pixels before any size arithmetic.
  if (size.cx <= 0 || size.cy <= 0 || !bpp || size.cx > 0x100000 || size.cy > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The minimum is the bytes one row needs, while the default stride rounds up to 4 bytes: 3
  // pixels at 24 bpp need 9 bytes and get a stride of 12.
  std::size_t const minimum = (static_cast<std::size_t>(size.cx) * bpp + 7) / 8;
  std::size_t stride = ((static_cast<std::size_t>(size.cx) * bpp + 31) / 32) * 4;
  // A caller's width is used only with caller memory, and only its magnitude counts; orientation
  // comes from BMF_TOPDOWN.
  if (bits && widthBytes) stride = static_cast<std::size_t>(widthBytes < 0 ? -widthBytes : widthBytes);
  if (stride < minimum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  std::size_t const total = stride * static_cast<std::size_t>(size.cy);
  if (!bits) {
    if (alloc_refused(total)) return nullptr;
    // Only memory allocated here is owned by the surface; caller-supplied bits stay the caller's.
    surface->owned.reset(new (std::nothrow) BYTE[total]);
    if (!surface->owned) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (!(flags & BMF_NOZEROINIT)) std::memset(surface->owned.get(), 0, total);
    bits = surface->owned.get();
  }
  SURFOBJ& so = surface->so;
  so.sizlBitmap = size;
  so.cjBits = static_cast<ULONG>(total);
  so.pvBits = bits;
  bool const topdown = flags & BMF_TOPDOWN;
  so.lDelta = topdown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
  // Bottom-up bitmaps start scan0 at the last row in memory and step back by the stride, so row 0
  // is the bottom row.
  so.pvScan0 = topdown ? bits : static_cast<BYTE*>(bits) + stride * (size.cy - 1);
  so.iUniq = 1;
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(flags & BMF_TOPDOWN);
  HBITMAP const handle = reinterpret_cast<HBITMAP>(add_surface(std::move(surface)));
  trace("EngCreateBitmap(%dx%d, format %u) = %p", size.cx, size.cy, format, static_cast<void*>(handle));
  return handle;
}

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG formatCompat) {
  if (size.cx <= 0 || size.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  surface->so.dhsurf = dhsurf;
  surface->so.sizlBitmap = size;
  surface->so.iBitmapFormat = formatCompat;
  surface->so.iType = STYPE_DEVICE;
  surface->so.iUniq = 1;
  // Device surfaces get no pixel memory, so drawable_bpp refuses them and pixel writes go
  // elsewhere.
  HSURF const handle = reinterpret_cast<HSURF>(add_surface(std::move(surface)));
  trace("EngCreateDeviceSurface(%dx%d) = %p", size.cx, size.cy, static_cast<void*>(handle));
  return handle;
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG hooks) {
  Surface* s = surface_of(hsurf);
  if (!s || !hdev) return FALSE;
  s->device = device_of(hdev);
  s->so.hdev = hdev;
  s->so.dhpdev = s->device->dhpdev;
  // Bits outside HOOK_FLAGS are dropped.
  s->hooks = hooks & HOOK_FLAGS;
  trace("EngAssociateSurface(%p, hooks 0x%X)", static_cast<void*>(hsurf), hooks);
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
  Surface* s = surface_of(hsurf);
  if (!s) return FALSE;
  s->banding = true;
  trace("EngMarkBandingSurface(%p)", static_cast<void*>(hsurf));
  return TRUE;
}

// The returned pointer lives inside the table entry and stays usable until EngDeleteSurface;
// unlocking does nothing.
SURFOBJ* EngLockSurface(HSURF hsurf) {
  Surface* s = surface_of(hsurf);
  return s ? &s->so : nullptr;
}

void EngUnlockSurface(SURFOBJ*) {}

BOOL EngDeleteSurface(HSURF hsurf) {
  std::unique_ptr<Surface> gone;
  {
    std::lock_guard<std::mutex> guard(tables_lock);
    auto const it = surfaces.find(reinterpret_cast<std::uintptr_t>(hsurf));
    if (it == surfaces.end()) return FALSE;
    // The surface is moved out so that it is destroyed after the lock is released, when gone
    // leaves scope.
    gone = std::move(it->second);
    surfaces.erase(it);
  }
  return TRUE;
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  int const bpp = drawable_bpp(pso);
  if (!bpp || !prcl) return FALSE;
  // The rectangle is clipped to the bitmap, so a rectangle from -5 to 10 on a 4-pixel-wide bitmap
  // erases columns 0 to 3.
  RECTL const r = intersect(*prcl, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
  if (empty(r)) return TRUE;
  // The device colour is converted through the associated device's default palette.
  Rgb const c = rgb_of_device(surface_palette(pso), iColor);
  // The first row pixel by pixel, the others as copies of it.
  std::size_t const bytes = static_cast<std::size_t>(r.right - r.left) * bpp;
  BYTE* first = static_cast<BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(r.top) * pso->lDelta + r.left * bpp;
  for (LONG x = r.left; x < r.right; ++x) write_pixel(pso, x, r.top, c);
  for (LONG y = r.top + 1; y < r.bottom; ++y)
    std::memcpy(static_cast<BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta + r.left * bpp, first,
                bytes);
  return TRUE;
}

HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green, FLONG blue) {
  auto palette = std::make_unique<Palette>();
  palette->mode = mode;
  if (mode == PAL_INDEXED) {
    // Indexed palettes need between 1 and 65536 entries, which are copied; the caller's array is
    // not kept.
    if (!count || !colors || count > 65536) return nullptr;
    palette->colors.assign(colors, colors + count);
  } else if (mode == PAL_BITFIELDS) {
    palette->red = red, palette->green = green, palette->blue = blue;
  } else if (mode != PAL_RGB && mode != PAL_BGR && mode != PAL_CMYK) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(tables_lock);
  std::uintptr_t const handle = next_handle += 4;
  palettes[handle] = std::move(palette);
  return reinterpret_cast<HPALETTE>(handle);
}

BOOL EngDeletePalette(HPALETTE palette) {
  std::lock_guard<std::mutex> guard(tables_lock);
  return palettes.erase(reinterpret_cast<std::uintptr_t>(palette)) ? TRUE : FALSE;
}

BOOL EngCheckAbort(SURFOBJ* pso) {
  Surface const* s = pso ? surface_of(pso) : nullptr;
  // Reports the cancelled flag of the surface's associated device; a surface with no device never
  // reports an abort.
  BOOL const cancelled = s && s->device && s->device->cancelled;
  trace("EngCheckAbort = %d", cancelled);
  return cancelled;
}

}  // extern "C"
