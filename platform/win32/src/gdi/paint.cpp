// Drawing calls of applications: lines, polygons, rectangles, ellipses, pattern blocks, text
// and device-independent bitmaps. Each call is turned into an operation on the context's
// surface that draws at a band origin; hooked calls go to the driver, the others to the
// engine's own drawing. Paths hold Béziers only for devices that take them (GCAPS_BEZIERS);
// for the others they are flattened before the driver sees them.
#include "dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace win32::gdi {
namespace {

// The value is 4(√2 − 1)/3, which puts a quarter-circle cubic's midpoint exactly on the circle.
constexpr double kKappa = 0.5522847498;  // control distance of a quarter circle's cubic

// Device coordinates are kept within ±2^27 pixels, as GDI keeps them, so that sums of
// coordinates and sizes and their 28.4 fixed-point form never overflow.
constexpr long long kCoordLimit = (1LL << 27) - 1;
// Values are clamped before narrowing: 2^30 becomes 2^27 − 1 = 134217727. In 28.4, that is 2^31 −
// 16, which still fits in a LONG.
int clamp_coord(long long v) { return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit)); }
POINT clamp_point(POINT p) { return POINT{clamp_coord(p.x), clamp_coord(p.y)}; }

struct PenInfo {
  bool null = false;
  LONG width = 0;
  UINT style = PS_SOLID;
  COLORREF color = 0;
};

// Operations point at their context without owning it: they run only under its lock, and
// the journal that holds them is cleared before the context goes.
struct Drawing {
  Dc* dc = nullptr;
  PenInfo pen;
  BrushInfo brush;
  MIX mix = MIX_COPYPEN;
  int fill_mode = ALTERNATE;
};

// The context's pen, brush and mix as they are now (operations keep their own copies, as
// the application may change or delete the objects before the page's bands are drawn).
Drawing snapshot(std::shared_ptr<Dc> const& dc) {
  Drawing d;
  d.dc = dc.get();
  // A pen handle that no longer resolves leaves the defaults: a solid black line of width 0.
  if (auto pen = gdi_object(dc->state.pen)) {
    d.pen.null = pen->pen.lopnStyle == PS_NULL;
    d.pen.width = clamp_coord(pen->pen.lopnWidth.x);
    d.pen.style = pen->pen.lopnStyle;
    d.pen.color = pen->pen.lopnColor;
  }
  if (auto brush = gdi_object(dc->state.brush)) {
    LOGBRUSH const& lb = brush->brush;
    // Any brush style other than solid or hatched is drawn as a null brush.
    d.brush.kind = lb.lbStyle == BS_SOLID ? BrushInfo::kSolid : lb.lbStyle == BS_HATCHED ? BrushInfo::kHatch : BrushInfo::kNull;
    d.brush.color = lb.lbColor;
    d.brush.hatch = static_cast<int>(lb.lbHatch);
  }
  d.brush.background = dc->state.bk_color;
  d.brush.opaque_background = dc->state.bk_mode == OPAQUE;
  // The ROP2 code goes in both bytes, for foreground and background alike, so 13 becomes 0x0D0D.
  d.mix = static_cast<MIX>((dc->state.rop2 << 8) | dc->state.rop2);
  d.fill_mode = dc->state.fill_mode;
  return d;
}

// Dash patterns of the pen styles: style steps for thin (cosmetic) pens, pen widths for wide ones.
std::vector<FLOAT_LONG> style_of(PenInfo const& pen, bool geometric) {
  std::vector<int> units;
  switch (pen.style) {
    case PS_DASH: units = {3, 1}; break;
    case PS_DOT: units = {1, 1}; break;
    case PS_DASHDOT: units = {3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: units = {3, 1, 1, 1, 1, 1}; break;
    default: break;
  }
  std::vector<FLOAT_LONG> out;
  for (int u : units) {
    FLOAT_LONG v{};
    if (geometric) v.e = static_cast<FLOATL>(u * pen.width);
    else v.l = u;
    out.push_back(v);
  }
  return out;
}

// A page rectangle in the pixels of the band at `origin`.
RECTL in_band(RECTL const& r, POINTL origin) {
  // With origin (0, 450), the page rectangle {100,500,200,600} becomes {100,50,200,150} in the
  // band.
  return RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// Clips to the whole band surface. The clip is trivial when the drawing bounds lie inside the
// surface.
Clip clip_for(Surface const* s, RECTL const& bounds) {
  Clip clip;
  clip_to_rect(clip, RECTL{0, 0, s->so.sizlBitmap.cx, s->so.sizlBitmap.cy}, bounds);
  return clip;
}

// Strokes and/or fills a path given in page pixels.
BOOL draw_path(Drawing const& d, std::vector<Subpath> const& page_path, bool fill, bool stroke, POINTL origin) {
  Pdev& pdev = *d.dc->pdev;
  Surface* s = pdev.surface;
  // The path is moved from page pixels into this band's pixels.
  std::vector<Subpath> sub = translate(page_path, -origin.x, -origin.y);
  fill = fill && d.brush.kind != BrushInfo::kNull;
  stroke = stroke && !d.pen.null;
  // When neither filling nor stroking leaves anything visible, nothing is drawn and the call still
  // succeeds.
  if (!fill && !stroke) return TRUE;
  Path path;
  path.subpaths = std::move(sub);
  // Sets the Bézier and integer flags and rewinds enumeration before any driver sees the path.
  path.finish();
  // Widening the bounds by the pen width (at least 1) lets the clip test cover the stroke's full
  // extent.
  LONG const margin = std::max<LONG>(d.pen.width, 1);
  RECTL b = path_bounds(path.subpaths);
  b = RECTL{b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
  Clip clip = clip_for(s, b);
  // The brush origin is the page origin seen from this band, so patterns line up across band
  // seams.
  POINTL brush_origin{-origin.x, -origin.y};
  Brush fill_brush, pen_brush;
  make_brush(fill_brush, d.brush, s, brush_origin);
  make_brush(pen_brush, BrushInfo{BrushInfo::kSolid, d.pen.color}, s, brush_origin);
  // Widths 0 and 1 are cosmetic one-pixel lines; only wider pens are geometric.
  bool const geometric = d.pen.width > 1;
  std::vector<FLOAT_LONG> style = style_of(d.pen, geometric);
  LINEATTRS la{};
  la.fl = (geometric ? LA_GEOMETRIC : 0) | (style.empty() ? 0 : LA_STYLED);
  la.iJoin = JOIN_ROUND;
  la.iEndCap = ENDCAP_ROUND;
  if (geometric) la.elWidth.e = static_cast<FLOATL>(d.pen.width);
  else la.elWidth.l = 1;
  la.eMiterLimit = 10.0f;
  la.cstyle = static_cast<ULONG>(style.size());
  la.pstyle = style.empty() ? nullptr : style.data();
  // A zeroed transform object, which XFORMOBJ_iGetXform reports as identity.
  XFORMOBJ xo{};
  FLONG const options = d.fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  SURFOBJ* so = &s->so;
  // One combined call is made only when both parts are wanted and the driver hooks it; otherwise
  // the fill comes first and the stroke is drawn over it.
  if (fill && stroke && (s->hooks & HOOK_STROKEANDFILLPATH)) {
    BOOL const ok = pdev.fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
        so, &path.po, &clip.co, &xo, &pen_brush.bo, &la, &fill_brush.bo, &brush_origin, d.mix, options);
    trace("DrvStrokeAndFillPath(%u curves) = %d", path.po.cCurves, ok);
    return ok;
  }
  BOOL ok = TRUE;
  if (fill) {
    // Each pass enumerates from the start, since the fill pass leaves the cursor at the end.
    PATHOBJ_vEnumStart(&path.po);
    if (s->hooks & HOOK_FILLPATH) {
      ok = pdev.fn<PFN_DrvFillPath>(INDEX_DrvFillPath)(so, &path.po, &clip.co, &fill_brush.bo, &brush_origin, d.mix,
                                                      options);
      trace("DrvFillPath(%u curves) = %d", path.po.cCurves, ok);
    } else {
      ok = EngFillPath(so, &path.po, &clip.co, &fill_brush.bo, &brush_origin, d.mix, options);
    }
  }
  if (stroke) {
    PATHOBJ_vEnumStart(&path.po);
    BOOL stroked;
    if (s->hooks & HOOK_STROKEPATH) {
      stroked = pdev.fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(so, &path.po, &clip.co, &xo, &pen_brush.bo,
                                                               &brush_origin, &la, d.mix);
      trace("DrvStrokePath(%u curves) = %d", path.po.cCurves, stroked);
    } else {
      stroked = EngStrokePath(so, &path.po, &clip.co, &xo, &pen_brush.bo, &brush_origin, &la, d.mix);
    }
    // A failed fill does not stop the stroke; either failure makes the result FALSE.
    ok = ok && stroked;
  }
  return ok;
}

// Snapshots the context's state under its lock, flattens the path if needed, and queues one
// drawing operation. The operation runs for each band and returns the result of dc->draw.
BOOL path_call(HDC handle, std::vector<Subpath> path, bool fill, bool stroke) {
  auto dc = dc_of(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  Drawing d = snapshot(dc);
  // Flattened once for the call, not in every band: the device and its hooks stay the same
  // for the page (ResetDC is refused inside one).
  Pdev const& pdev = *dc->pdev;
  bool const hooked_any = pdev.surface->hooks & (HOOK_FILLPATH | HOOK_STROKEPATH | HOOK_STROKEANDFILLPATH);
  if (hooked_any && !(pdev.device.devinfo.flGraphicsCaps & GCAPS_BEZIERS)) path = flatten(path);
  // Copies of the closure share this single path rather than each holding its own.
  auto shared = std::make_shared<std::vector<Subpath>>(std::move(path));
  return dc->draw([d, shared, fill, stroke](POINTL origin) { return draw_path(d, *shared, fill, stroke, origin); });
}

// Four cubics around the ellipse inscribed in the box.
void add_ellipse(PathBuilder& b, double l, double t, double r, double bm) {
  // The box (0,0,99,49) gives centre (49.5, 24.5) and radii 49.5 and 24.5.
  double const cx = (l + r) / 2, cy = (t + bm) / 2, rx = (r - l) / 2, ry = (bm - t) / 2;
  double const kx = rx * kKappa, ky = ry * kKappa;
  // Starts at the rightmost point and, with y growing downwards, passes through the bottom, left
  // and top points before closing.
  b.move_to(cx + rx, cy);
  b.bezier_to(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  b.bezier_to(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  b.bezier_to(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  b.bezier_to(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  b.close();
}

// The largest DIB a call takes (its bits are copied for the page's bands).
constexpr std::size_t kMaxDibBytes = std::size_t{1} << 28;
// 124 bytes is the size of BITMAPV5HEADER.
constexpr DWORD kMaxDibHeader = 124;

// A surface over a copy of a DIB's bits, deleted with the last operation that uses it.
struct DibSource {
  // The surface is built over this buffer. The destructor body deletes the surface before the
  // members are destroyed, so the bits outlive it.
  std::vector<BYTE> bits;
  HSURF hsurf = nullptr;
  std::vector<RGBQUAD> colors;
  ~DibSource() {
    if (hsurf) EngDeleteSurface(hsurf);
  }
};

// Returns 0 for any depth without a BMF format, and such a DIB is rejected.
ULONG dib_format(WORD bits) {
  switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

// The open path through `count` (at least 1) points, each held within the device's range.
PathBuilder open_polyline(const POINT* points, int count) {
  // Reads points[0] unchecked; both callers first require count of at least 2.
  PathBuilder b;
  POINT const first = clamp_point(points[0]);
  b.move_to(first.x, first.y);
  for (int i = 1; i < count; ++i) {
    POINT const p = clamp_point(points[i]);
    b.line_to(p.x, p.y);
  }
  return b;
}

}  // namespace
}  // namespace win32::gdi

using namespace win32::gdi;

extern "C" {

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
  // Coordinates are clamped first, so the stored position is always within the device range. An
  // invalid handle returns FALSE without setting the last error.
  x = clamp_coord(x), y = clamp_coord(y);
  auto dc = dc_of(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  if (previous) *previous = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  x = clamp_coord(x), y = clamp_coord(y);
  auto dc = dc_of(handle);
  if (!dc) return FALSE;
  POINT from;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->lock);
    // The position moves before drawing, so it advances even when the line fails. The lock is
    // released first, and path_call takes it again.
    from = dc->state.position;
    dc->state.position = POINT{x, y};
  }
  PathBuilder b;
  b.move_to(from.x, from.y);
  b.line_to(x, y);
  return path_call(handle, b.take(), false, true);
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  PathBuilder b = open_polyline(points, count);
  return path_call(handle, b.take(), false, true);
}

BOOL PolyBezier(HDC handle, const POINT* points, DWORD count) {
  // Accepts 1 + 3n points, so 7 give two curves while 6 are refused.
  if (!points || count < 4 || (count - 1) % 3) return FALSE;
  PathBuilder b;
  POINT const first = clamp_point(points[0]);
  b.move_to(first.x, first.y);
  for (DWORD i = 1; i + 2 < count; i += 3) {
    POINT const p1 = clamp_point(points[i]), p2 = clamp_point(points[i + 1]), p3 = clamp_point(points[i + 2]);
    b.bezier_to(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
  }
  return path_call(handle, b.take(), false, true);
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  PathBuilder b = open_polyline(points, count);
  // Closing the outline adds the edge back to the first point, and the fill follows the context's
  // fill mode.
  b.close();
  return path_call(handle, b.take(), true, true);
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  left = clamp_coord(left), top = clamp_coord(top), right = clamp_coord(right), bottom = clamp_coord(bottom);
  // Swapping makes reversed corners draw the same box.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return TRUE;  // nothing inside the frame
  // The frame runs through the outermost pixels; right and bottom are excluded.
  PathBuilder b;
  b.move_to(left, top);
  // Rectangle(10,10,20,15) gives corners (10,10), (19,10), (19,14) and (10,14).
  b.line_to(right - 1, top);
  b.line_to(right - 1, bottom - 1);
  b.line_to(left, bottom - 1);
  b.close();
  return path_call(handle, b.take(), true, true);
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  left = clamp_coord(left), top = clamp_coord(top), right = clamp_coord(right), bottom = clamp_coord(bottom);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return TRUE;
  PathBuilder b;
  // Passing right - 1 and bottom - 1 inscribes the ellipse in the pixels inside the box, matching
  // Rectangle.
  add_ellipse(b, left, top, right - 1, bottom - 1);
  return path_call(handle, b.take(), true, true);
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  auto dc = dc_of(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  // The ROP3 is bits 16–23 of the raster operation: PATCOPY, 0x00F00021, gives 0xF0.
  BYTE const rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  // A pattern block uses no source.
  if (uses_source(rop3)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Drawing d = snapshot(dc);
  int const x0 = clamp_coord(x), y0 = clamp_coord(y);
  // Adding in long long keeps x0 + width from overflowing int before the clamp. The min and max
  // below let a negative width or height draw toward smaller coordinates.
  int const x1 = clamp_coord(static_cast<long long>(x0) + width), y1 = clamp_coord(static_cast<long long>(y0) + height);
  RECTL const page{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  return dc->draw([d, page, rop3](POINTL origin) {
    Surface* s = d.dc->pdev->surface;
    RECTL r = in_band(page, origin);
    Clip clip = clip_for(s, r);
    POINTL brush_origin{-origin.x, -origin.y};
    Brush brush;
    make_brush(brush, d.brush, s, brush_origin);
    // The same ROP3 goes in both bytes, so 0xF0 becomes 0xF0F0.
    ROP4 const rop4 = (ROP4{rop3} << 8) | rop3;
    if (s->hooks & HOOK_BITBLT) {
      BOOL const ok = d.dc->pdev->fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&s->so, nullptr, nullptr, &clip.co, nullptr, &r,
                                                                    nullptr, nullptr, &brush.bo, &brush_origin, rop4);
      trace("DrvBitBlt(rop 0x%X) = %d", rop4, ok);
      return ok;
    }
    return EngBitBlt(&s->so, nullptr, nullptr, &clip.co, nullptr, &r, nullptr, nullptr, &brush.bo, &brush_origin, rop4);
  });
}

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int count) {
  x = clamp_coord(x), y = clamp_coord(y);
  auto dc = dc_of(handle);
  // A null text is accepted only with a count of 0.
  if (!dc || (!text && count) || count < 0) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  auto object = gdi_object(dc->state.font);
  std::shared_ptr<Font> font = object ? realize_font(*object) : nullptr;
  if (!font) {
    // Without a usable face, the call fails with ERROR_FILE_NOT_FOUND.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::u16string const chars(text, static_cast<std::size_t>(count));
  auto glyphs = font->glyphs(chars);
  LONG width = 0;
  ULONG widest = 0;
  for (auto const& g : glyphs) {
    width += g->advance;
    // The widest advance becomes the font object's cxMax.
    widest = std::max<ULONG>(widest, static_cast<ULONG>(g->advance));
  }
  UINT const align = dc->state.text_align;
  POINT start = (align & TA_UPDATECP) ? dc->state.position : POINT{x, y};
  LONG pen_x = start.x;
  // TA_CENTER includes the TA_RIGHT bit, so it must be tested as a whole first. For a 100-pixel
  // string at x = 50, centring puts pen_x at 0.
  if ((align & TA_CENTER) == TA_CENTER) pen_x -= width / 2;
  else if (align & TA_RIGHT) pen_x -= width;
  LONG baseline = start.y + font->ascent();
  // TA_BASELINE includes the TA_BOTTOM bit, so it too is tested as a whole first. Top alignment,
  // the default, puts the baseline one ascent below y.
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = start.y;
  else if (align & TA_BOTTOM) baseline = start.y - font->descent();
  // After right-aligned text the current position is its left end; otherwise it is the right end.
  if (align & TA_UPDATECP) dc->state.position.x = (align & TA_RIGHT) ? pen_x : pen_x + width;

  // The string in page pixels.
  auto str = std::make_shared<Str>();
  str->text = chars;
  // Holding the glyphs keeps their bitmaps alive for the bands drawn later.
  str->keep = glyphs;
  LONG pos = pen_x;
  for (auto const& g : glyphs) {
    str->positions.push_back(GLYPHPOS{g->index, nullptr, POINTL{pos, baseline}});
    pos += g->advance;
  }
  // The background box spans from one ascent above the baseline to one descent below it.
  RECTL const background{pen_x, baseline - font->ascent(), pen_x + width, baseline + font->descent()};
  // Underline and strike-out as extra rectangles, ended by an empty one.
  std::vector<RECTL> extra;
  LOGFONTW const& lf = font->logfont();
  LONG const thick = font->line_thickness();
  if (lf.lfUnderline) {
    LONG const top = baseline + font->underline_offset();
    extra.push_back(RECTL{pen_x, top, pen_x + width, top + thick});
  }
  if (lf.lfStrikeOut) {
    // The line sits a third of the ascent above the baseline, centred on its thickness. With an
    // ascent of 12 and a thickness of 2, the top is at baseline − 5.
    LONG const top = baseline - font->ascent() / 3 - thick / 2;
    extra.push_back(RECTL{pen_x, top, pen_x + width, top + thick});
  }
  if (!extra.empty()) extra.push_back(RECTL{0, 0, 0, 0});
  COLORREF const color = dc->state.text_color, bk = dc->state.bk_color;
  bool const opaque = dc->state.bk_mode == OPAQUE;
  // A raw pointer, like Drawing's, valid while the context's journal holds this operation.
  Dc* owner = dc.get();
  GDIINFO const& gi = dc->pdev->device.gdiinfo;
  SIZE const ppi{static_cast<LONG>(gi.ulLogPixelsX), static_cast<LONG>(gi.ulLogPixelsY)};
  return dc->draw([owner, str, font, background, extra, color, bk, opaque, ppi, widest](POINTL origin) {
    Surface* s = owner->pdev->surface;
    // This band's copy of the string, its positions moved by the band's origin.
    Str band;
    band.text = str->text;
    band.keep = str->keep;
    band.positions = str->positions;
    // Each position points at this band's own glyph definition, which stays valid for the whole
    // driver call.
    band.defs.resize(band.keep.size());
    for (std::size_t i = 0; i < band.positions.size(); ++i) {
      band.defs[i].pgb = band.keep[i]->gb();
      band.positions[i].pgdf = &band.defs[i];
      band.positions[i].ptl.x -= origin.x;
      band.positions[i].ptl.y -= origin.y;
    }
    band.so.cGlyphs = static_cast<ULONG>(band.positions.size());
    band.so.flAccel = SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT;
    band.so.rclBkGround = in_band(background, origin);
    band.so.pgp = band.positions.empty() ? nullptr : band.positions.data();
    band.so.pwszOrg = band.text.data();
    FontObj fo;
    fo.font = font.get();
    fo.fo.iUniq = 1;
    fo.fo.flFontType = FO_TYPE_TRUETYPE;
    fo.fo.sizLogResPpi = ppi;
    fo.fo.ulStyleSize = static_cast<ULONG>(font->pixel_height());
    fo.fo.pvProducer = font.get();
    fo.fo.cxMax = widest;
    Clip clip = clip_for(s, band.so.rclBkGround);
    POINTL brush_origin{-origin.x, -origin.y};
    Brush fore, back;
    make_brush(fore, BrushInfo{BrushInfo::kSolid, color}, s, brush_origin);
    make_brush(back, BrushInfo{BrushInfo::kSolid, bk}, s, brush_origin);
    RECTL opaque_rect = band.so.rclBkGround;
    std::vector<RECTL> lines = extra;
    // The loop stops before the last entry, so the terminating empty rectangle is not moved into
    // the band.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      lines[i] = in_band(lines[i], origin);
    RECTL* prclExtra = lines.empty() ? nullptr : lines.data();
    if (s->hooks & HOOK_TEXTOUT) {
      BOOL const ok = owner->pdev->fn<PFN_DrvTextOut>(INDEX_DrvTextOut)(
          &s->so, &band.so, &fo.fo, &clip.co, prclExtra, opaque ? &opaque_rect : nullptr, &fore.bo,
          opaque ? &back.bo : nullptr, &brush_origin, MIX_COPYPEN);
      trace("DrvTextOut(%u glyphs) = %d", band.so.cGlyphs, ok);
      return ok;
    }
    return EngTextOut(&s->so, &band.so, &fo.fo, &clip.co, prclExtra, opaque ? &opaque_rect : nullptr, &fore.bo,
                      opaque ? &back.bo : nullptr, &brush_origin, MIX_COPYPEN);
  });
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, LPSIZE size) {
  auto dc = dc_of(handle);
  // A null text with a count of 0 measures the empty string.
  if (!dc || !size || count < 0 || (!text && count)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  auto object = gdi_object(dc->state.font);
  std::shared_ptr<Font> font = object ? realize_font(*object) : nullptr;
  if (!font) return FALSE;
  LONG width = 0;
  for (auto const& g : font->glyphs(std::u16string_view(text ? text : u"", static_cast<std::size_t>(count))))
    width += g->advance;
  *size = SIZE{width, font->ascent() + font->descent()};
  return TRUE;
}

int StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = dc_of(handle);
  if (!dc) return 0;
  auto invalid = [] {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  };
  // Only colour tables of RGB values are taken.
  if (!bits || !info || usage != DIB_RGB_COLORS) return invalid();
  BITMAPINFOHEADER const& h = info->bmiHeader;
  ULONG const format = dib_format(h.biBitCount);
  // The colour table follows the header, so a header longer than the largest kind (124 bytes)
  // would send the table read anywhere.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > kMaxDibHeader || h.biPlanes != 1 || !format ||
      h.biCompression != BI_RGB)
    return invalid();
  // Widths go up to 65536. A negative height means rows are stored top-down, with up to 65536 rows
  // either way.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 0x10000 || h.biHeight > 0x10000 || h.biHeight < -0x10000)
    return invalid();
  LONG const width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool const topdown = h.biHeight < 0;
  // Rows are padded to 32 bits: 3 pixels at 24 bpp are 72 bits, rounded up to 96, which is 12
  // bytes.
  std::size_t const stride = ((static_cast<std::size_t>(width) * h.biBitCount + 31) / 32) * 4;
  // The widest and tallest DIB would need 2^34 bytes, so this cap of 2^28 is what bounds the copy.
  if (stride * static_cast<std::size_t>(height) > kMaxDibBytes) return invalid();
  auto source = std::make_shared<DibSource>();
  try {
    // The caller's buffer must hold stride × height bytes.
    source->bits.assign(static_cast<BYTE const*>(bits), static_cast<BYTE const*>(bits) + stride * height);
  } catch (std::bad_alloc const&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (h.biBitCount <= 8) {
    std::size_t const max = std::size_t{1} << h.biBitCount;
    // A biClrUsed of 0 means the full 2^bits table; other values are capped there. A 4-bpp DIB
    // with biClrUsed 3 reads 3 entries.
    std::size_t const count = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, max) : max;
    // The table starts biSize bytes after the header's start.
    auto const* table = reinterpret_cast<RGBQUAD const*>(reinterpret_cast<BYTE const*>(info) + h.biSize);
    source->colors.assign(table, table + count);
  }
  HBITMAP const bm = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(stride), format, topdown ? BMF_TOPDOWN : 0,
                                     source->bits.data());
  if (!bm) return 0;
  source->hsurf = reinterpret_cast<HSURF>(bm);
  // The source rectangle in rows from the top (a bottom-up DIB counts ySrc from the bottom).
  auto c = [](long long v) { return clamp_coord(v); };
  long long const sx = xSrc, sy = ySrc, sw = srcWidth, sh = srcHeight;
  // A bottom-up source is converted to rows from the top. With height 100, ySrc 10 and srcHeight
  // 20, the rows run from 70 to 90.
  RECTL src{c(sx), c(topdown ? sy : height - (sy + sh)), c(sx + sw), c(topdown ? sy + sh : height - sy)};
  RECTL page{c(xDest), c(yDest), c(static_cast<long long>(c(xDest)) + destWidth),
             c(static_cast<long long>(c(yDest)) + destHeight)};
  // A negative source width swaps both rectangles' edges. The source becomes ordered and the
  // destination carries the mirror: srcWidth −20 at x 30 gives the source 10..30.
  if (src.left > src.right) std::swap(src.left, src.right), std::swap(page.left, page.right);
  if (src.top > src.bottom) std::swap(src.top, src.bottom), std::swap(page.top, page.bottom);
  BYTE const rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  std::lock_guard<std::recursive_mutex> guard(dc->lock);
  Drawing d = snapshot(dc);
  // The colour translation is made once for the call: the device's palette stays for the page.
  auto xlate = std::make_shared<Xlate>();
  make_xlate(*xlate, source->colors.empty() ? nullptr : source->colors.data(), source->colors.size(),
             surface_palette(&dc->pdev->surface->so));
  BOOL const ok = dc->draw([d, source, xlate, src, page, rop3](POINTL origin) {
    Surface* s = d.dc->pdev->surface;
    SURFOBJ* so_src = EngLockSurface(source->hsurf);
    RECTL dst = in_band(page, origin);
    RECTL src_rect = src;
    // The destination may be inverted to mirror the image, but the clip test needs an ordered box.
    RECTL const bounds{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom), std::max(dst.left, dst.right),
                       std::max(dst.top, dst.bottom)};
    Clip clip = clip_for(s, bounds);
    // Gammas and reference white are 10000 (1.0), reference black is 0, and there are no contrast,
    // brightness, colourfulness or tint changes.
    COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    POINTL ht_origin{-origin.x, -origin.y};
    Brush brush;
    make_brush(brush, d.brush, s, ht_origin);
    BOOL ok;
    // 0xCC is SRCCOPY's ROP3, so a plain stretch is used. Every other ROP goes through the ROP
    // variant with the context's brush.
    if (rop3 == 0xCC) {
      if (s->hooks & HOOK_STRETCHBLT) {
        ok = d.dc->pdev->fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(&s->so, so_src, nullptr, &clip.co, &xlate->xo, &ca,
                                                                   &ht_origin, &dst, &src_rect, nullptr, COLORONCOLOR);
        trace("DrvStretchBlt = %d", ok);
      } else {
        ok = EngStretchBlt(&s->so, so_src, nullptr, &clip.co, &xlate->xo, &ca, &ht_origin, &dst, &src_rect, nullptr,
                           COLORONCOLOR);
      }
    } else {
      DWORD const rop4 = (DWORD{rop3} << 8) | rop3;
      if (s->hooks & HOOK_STRETCHBLTROP) {
        ok = d.dc->pdev->fn<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(&s->so, so_src, nullptr, &clip.co, &xlate->xo,
                                                                         &ca, &ht_origin, &dst, &src_rect, nullptr,
                                                                         COLORONCOLOR, &brush.bo, rop4);
        trace("DrvStretchBltROP(rop 0x%X) = %d", rop4, ok);
      } else {
        ok = EngStretchBltROP(&s->so, so_src, nullptr, &clip.co, &xlate->xo, &ca, &ht_origin, &dst, &src_rect, nullptr,
                              COLORONCOLOR, &brush.bo, rop4);
      }
    }
    // Each band locks and unlocks the source for its own call.
    EngUnlockSurface(so_src);
    return ok;
  });
  // Success reports the number of source rows, |srcHeight|, capped at the coordinate limit.
  return ok ? static_cast<int>(std::min<long long>(std::llabs(srcHeight), kCoordLimit)) : 0;
}

}  // extern "C"
