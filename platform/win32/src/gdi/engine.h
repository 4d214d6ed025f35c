// The engine's own objects behind the public DDI records.
//
// Each public record (SURFOBJ, CLIPOBJ, PATHOBJ, BRUSHOBJ, XLATEOBJ, STROBJ, FONTOBJ) is the
// first member of an engine object, so the engine finds its object from the pointer a driver
// hands back. Objects other than surfaces and palettes live only for the one DDI call that
// carries them.
#pragma once

#include "win32/winddi.h"
#include "win32/wingdi.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace win32::gdi {

struct Device;

// A colour as three 8-bit components.
struct Rgb {
  BYTE r = 0, g = 0, b = 0;
  bool operator==(Rgb const&) const = default;
};

inline Rgb rgb_of(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// Whether a ternary raster operation reads the source (its result changes with the source bit).
inline bool uses_source(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }

// ---- Palettes -----------------------------------------------------------------------------

struct Palette {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;  // PAL_INDEXED: 0x00RRGGBB entries
  FLONG red = 0, green = 0, blue = 0;
};

// The palette behind a handle (null for an unknown one).
Palette const* palette_of(HPALETTE palette);
// Device colour <-> RGB under a palette (null: PAL_BGR, the layout of the engine's bitmaps).
ULONG device_color(Palette const* palette, Rgb rgb);
Rgb rgb_of_device(Palette const* palette, ULONG color);

// ---- Surfaces -----------------------------------------------------------------------------

struct Surface {
  SURFOBJ so{};
  std::unique_ptr<BYTE[]> owned;   // bits the engine allocated
  FLONG hooks = 0;
  bool banding = false;
  Device* device = nullptr;        // set by EngAssociateSurface
};
static_assert(offsetof(Surface, so) == 0);

Surface* surface_of(HSURF hsurf);
inline Surface* surface_of(SURFOBJ* so) { return reinterpret_cast<Surface*>(so); }
// Bytes per pixel of an engine bitmap the engine draws into: 3 or 4; 0 for other formats.
int drawable_bpp(SURFOBJ const* so);
// An RGB pixel of any engine bitmap format, read through the translation of `xlate` (null:
// the surface's own colours).
Rgb read_pixel(SURFOBJ const* so, LONG x, LONG y, XLATEOBJ* xlate);
void write_pixel(SURFOBJ* so, LONG x, LONG y, Rgb c);
// The palette of the device the surface belongs to (null when none).
Palette const* surface_palette(SURFOBJ const* so);

// ---- Clipping -----------------------------------------------------------------------------

struct Clip {
  CLIPOBJ co{};
  std::vector<RECTL> rects;        // the region as disjoint rectangles
  std::vector<RECTL> order;        // rectangles in the order of the current enumeration
  std::size_t next = 0;
};
static_assert(offsetof(Clip, co) == 0);

// A clip to one rectangle; DC_TRIVIAL when `bounds` (of the drawing) lies inside it.
void clip_to_rect(Clip& clip, RECTL const& rect, RECTL const& bounds);
// The rectangles a drawing call may touch: the clip's region (all of `whole` when trivial).
std::vector<RECTL> clip_rects(CLIPOBJ const* co, RECTL const& whole);
RECTL intersect(RECTL const& a, RECTL const& b);
inline bool empty(RECTL const& r) { return r.right <= r.left || r.bottom <= r.top; }

// ---- Paths --------------------------------------------------------------------------------

// One run of a subpath: lines through the points, or Béziers (points in threes after the
// current position). The first run of a subpath starts with the subpath's start point.
struct PathRun {
  bool bezier = false;
  std::vector<POINTFIX> points;
};
struct Subpath {
  std::vector<PathRun> runs;
  bool closed = false;
};

struct Path {
  PATHOBJ po{};
  std::vector<Subpath> subpaths;
  std::size_t sub = 0, run = 0;    // enumeration position
  void finish();                   // fills po (flags, curve count)
};
static_assert(offsetof(Path, po) == 0);

// Builds paths in device pixels.
class PathBuilder {
 public:
  void move_to(double x, double y);
  void line_to(double x, double y);
  void bezier_to(double x1, double y1, double x2, double y2, double x3, double y3);
  void close();
  std::vector<Subpath> take();

 private:
  std::vector<Subpath> subpaths_;
  bool open_ = false;
};

inline FIX to_fix(double v) { return static_cast<FIX>(v * 16.0 + (v < 0 ? -0.5 : 0.5)); }
// The same path with every Bézier replaced by line segments.
std::vector<Subpath> flatten(std::vector<Subpath> const& subpaths);
std::vector<Subpath> translate(std::vector<Subpath> const& subpaths, LONG dx, LONG dy);
RECTL path_bounds(std::vector<Subpath> const& subpaths);

// ---- Brushes ------------------------------------------------------------------------------

struct BrushInfo {
  enum Kind { kNull, kSolid, kHatch } kind = kSolid;
  COLORREF color = 0;
  int hatch = 0;
  COLORREF background = RGB(255, 255, 255);
  bool opaque_background = false;  // hatch gaps painted with the background colour
};

struct Brush {
  BRUSHOBJ bo{};
  BrushInfo info;
  Surface* target = nullptr;       // where the call draws (for DrvRealizeBrush)
  POINTL origin{};                 // brush origin in the target's pixels
  std::unique_ptr<BYTE[]> realization;
  bool realizing = false;
};
static_assert(offsetof(Brush, bo) == 0);

void make_brush(Brush& brush, BrushInfo const& info, Surface* target, POINTL origin);
// The brush's colour at a pixel of its target (hatches repeat every 8 pixels from the origin);
// false where a hatch leaves the pixel alone (transparent gaps).
bool brush_pixel(Brush const* brush, Palette const* palette, LONG x, LONG y, Rgb* out);
// The 8 rows of a hatch pattern, most significant bit = leftmost pixel; a set bit is a line.
BYTE hatch_row(int hatch, int row);

// ---- Colour translation -------------------------------------------------------------------

struct Xlate {
  XLATEOBJ xo{};
  std::vector<ULONG> table;        // indexed source: device colours
  Palette const* dest = nullptr;   // RGB source: converted into this palette
};
static_assert(offsetof(Xlate, xo) == 0);

// Translation from a DIB colour table (or none, for RGB bits) to the device palette.
void make_xlate(Xlate& xlate, RGBQUAD const* colors, std::size_t count, Palette const* dest);

// ---- Fonts and strings --------------------------------------------------------------------

struct Glyph {
  HGLYPH index = 0;
  std::vector<BYTE> bits;          // GLYPHBITS: origin, size, rows of (width + 7) / 8 bytes
  LONG advance = 0;                // pixels
  GLYPHBITS* gb() { return reinterpret_cast<GLYPHBITS*>(bits.data()); }
};

// A realised font: a FreeType face at one pixel size.
class Font {
 public:
  static std::shared_ptr<Font> create(LOGFONTW const& lf);
  ~Font();
  // The glyphs of the text with their pen positions relative to the first glyph's origin.
  std::vector<std::shared_ptr<Glyph>> glyphs(std::u16string_view text);
  LONG ascent() const { return ascent_; }
  LONG descent() const { return descent_; }
  LONG pixel_height() const { return pixel_height_; }
  // Underline: its top edge below the baseline and its thickness, in pixels.
  LONG underline_offset() const { return underline_offset_; }
  LONG line_thickness() const { return line_thickness_; }
  LOGFONTW const& logfont() const { return lf_; }

 private:
  Font() = default;
  std::shared_ptr<Glyph> glyph(char32_t c);
  std::mutex lock_;
  void* face_ = nullptr;           // FT_Face
  LOGFONTW lf_{};
  LONG ascent_ = 0, descent_ = 0, pixel_height_ = 0, underline_offset_ = 1, line_thickness_ = 1;
  std::unordered_map<char32_t, std::shared_ptr<Glyph>> cache_;
};

struct FontObj {
  FONTOBJ fo{};
  XFORMOBJ xo{};
  Font* font = nullptr;
};
static_assert(offsetof(FontObj, fo) == 0);

struct Str {
  STROBJ so{};
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHDEF> defs;
  std::u16string text;
  std::size_t next = 0;
  std::vector<std::shared_ptr<Glyph>> keep;
};
static_assert(offsetof(Str, so) == 0);

// ---- Devices ------------------------------------------------------------------------------

// What the engine knows of a device (HDEV): its driver-side handle, capabilities, hooks and
// whether its job was cancelled.
struct Device {
  DHPDEV dhpdev = nullptr;
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  PFN* functions = nullptr;        // the driver's table, indexed by INDEX_Drv*
  bool cancelled = false;
};

// An entry of a driver's function table as the entry point's own type.
template <class T>
T fn_cast(PFN f) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(f));
}

inline HDEV hdev_of(Device* d) { return reinterpret_cast<HDEV>(d); }
inline Device* device_of(HDEV h) { return reinterpret_cast<Device*>(h); }

// Logs a line to stderr when W32_GDI_TRACE=1.
bool tracing();
void trace(char const* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the calling thread's allocation guard refuses an engine allocation of this size.
bool alloc_refused(std::size_t size);

}  // namespace win32::gdi
