// The engine's own drawing into 24- and 32-bit engine bitmaps: block transfers with ternary
// raster operations, stretching, paints, path fills and strokes (rasterised by cairo with
// antialiasing off, as GDI draws for printers) and 1-bit glyphs.
//
// Every call draws only inside the surface and the clip rectangles. Positions are device
// pixels of the surface; what is computed from a position (stretch source pixels, hatch
// phases) uses the call's own coordinates, so a page drawn band by band into a band-sized
// surface, with coordinates shifted by the band's origin, gives the same pixels as the page
// drawn whole.
#include "engine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace win32::gdi {
namespace {

// Ternary raster operation on one 8-bit channel: each result bit is the operation's bit
// picked by the pattern, source and destination bits.
inline BYTE rop3(BYTE rop, BYTE p, BYTE s, BYTE d) {
  // Frequent operations are computed directly; for example 0xB8 keeps D where S is clear and takes
  // P where S is set.
  switch (rop) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x00: return 0;
    case 0xFF: return 0xFF;
    case 0x33: return static_cast<BYTE>(~s);
    case 0x55: return static_cast<BYTE>(~d);
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
    case 0xA0: return p & d;
    case 0xFA: return p | d;
    case 0xB8: return static_cast<BYTE>((p & s) | (~s & d));  // copies P where S is set
    case 0xE2: return static_cast<BYTE>((d & ~s) | (p & s));
    default: break;
  }
  // General case: bit i of the operation is the result for the input combination whose P, S and D
  // bits are bit i of 0xF0, 0xCC and 0xAA. For each set bit, pt & st & dt marks the channel bits
  // that show that combination, and their union is the result.
  BYTE result = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    BYTE const pt = (0xF0 >> i) & 1 ? p : static_cast<BYTE>(~p);
    BYTE const st = (0xCC >> i) & 1 ? s : static_cast<BYTE>(~s);
    BYTE const dt = (0xAA >> i) & 1 ? d : static_cast<BYTE>(~d);
    result |= pt & st & dt;
  }
  return result;
}

// The operation is applied to each colour channel on its own.
inline Rgb rop3(BYTE rop, Rgb p, Rgb s, Rgb d) {
  return Rgb{rop3(rop, p.r, s.r, d.r), rop3(rop, p.g, s.g, d.g), rop3(rop, p.b, s.b, d.b)};
}

// The high nibble gives the results with P set and the low nibble those with P clear, so equal
// nibbles mean the pattern does not matter: 0xCC needs none, 0xF0 does.
bool uses_pattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

// The ternary operation that applies a binary mix (R2_*) of pen (pattern) and destination.
BYTE rop3_of_mix(MIX mix) {
  // Out-of-range mixes fall back to 0xF0, a plain pen copy.
  int const r2 = static_cast<int>(mix & 0xFF);
  if (r2 < 1 || r2 > 16) return 0xF0;
  // Example: R2_COPYPEN is 13, nibble 1100; bits 2 and 3 are the cases with P = 1, so the result
  // follows P and the operation is 0xF0. R2_BLACK, nibble 0, gives 0x00.
  int const nibble = r2 - 1;  // bit j: result for P = bit j of 1100, D = bit j of 1010
  BYTE rop = 0;
  for (int i = 0; i < 8; ++i) {
    int const p = (0xF0 >> i) & 1, d = (0xAA >> i) & 1;
    for (int j = 0; j < 4; ++j)
      if (((0xC >> j) & 1) == p && ((0xA >> j) & 1) == d && (nibble & (1 << j))) rop |= static_cast<BYTE>(1 << i);
  }
  return rop;
}

RECTL surface_rect(SURFOBJ const* so) { return RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }

RECTL ordered(RECTL r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Fills a span with one colour, the common case of paints, fills and erases.
void fill_span(SURFOBJ* so, LONG y, LONG x0, LONG x1, Rgb c) {
  // Writes blue, green, red in memory order; 32-bit pixels get a zero fourth byte. Callers keep y
  // and the span inside the surface.
  int const bpp = drawable_bpp(so);
  BYTE* p = static_cast<BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta + std::ptrdiff_t{x0} * bpp;
  for (LONG x = x0; x < x1; ++x, p += bpp) {
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
    if (bpp == 4) p[3] = 0;
  }
}

// Applies a brush through a ternary operation to the pixels of a span that `covered` admits.
template <class Covered>
void brush_span(SURFOBJ* so, Palette const* pal, Brush const* brush, BYTE rop, LONG y, LONG x0, LONG x1,
                Covered covered) {
  // A solid brush copied plainly needs no reads: covered runs are found and filled directly.
  bool const solid_copy = rop == 0xF0 && brush && brush->info.kind == BrushInfo::kSolid;
  if (solid_copy) {
    Rgb const c = rgb_of_device(pal, brush->bo.iSolidColor);
    LONG x = x0;
    while (x < x1) {
      while (x < x1 && !covered(x)) ++x;
      LONG const start = x;
      while (x < x1 && covered(x)) ++x;
      if (x > start) fill_span(so, y, start, x, c);
    }
    return;
  }
  // Otherwise each covered pixel is read and combined; a pattern operation skips pixels where the
  // brush gives no colour, leaving them as they were.
  bool const needs_pattern = uses_pattern(rop);
  for (LONG x = x0; x < x1; ++x) {
    if (!covered(x)) continue;
    Rgb p{};
    if (needs_pattern && !(brush && brush_pixel(brush, pal, x, y, &p))) continue;  // hatch gap
    Rgb const d = read_pixel(so, x, y, nullptr);
    write_pixel(so, x, y, rop3(rop, p, Rgb{}, d));
  }
}

// Coverage of a path within a rectangle of the surface, rasterised by cairo without
// antialiasing. Fill coordinates are pixel corners; stroke coordinates pixel centres.
class Mask {
 public:
  Mask(RECTL area) : area_(area) {
    // Width and height are at least 1 so cairo always gets a valid surface; the translation lets
    // paths use surface coordinates directly.
    LONG const w = std::max<LONG>(area.right - area.left, 1), h = std::max<LONG>(area.bottom - area.top, 1);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr_, -area.left, -area.top);
  }
  ~Mask() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Mask(Mask const&) = delete;
  Mask& operator=(Mask const&) = delete;

  // Creation failures surface here; callers must check ok() before drawing with the mask.
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && data(); }

  void path(std::vector<Subpath> const& subpaths, double offset) {
    cairo_new_path(cr_);
    // Path points are 28.4 fixed point, so dividing by 16 gives pixels; offset 0.5 moves cosmetic
    // strokes onto pixel centres.
    auto pt = [&](POINTFIX p) { return std::pair{p.x / 16.0 + offset, p.y / 16.0 + offset}; };
    for (Subpath const& s : subpaths) {
      bool first = true;
      for (PathRun const& r : s.runs) {
        std::size_t i = 0;
        // Only the first point of a subpath starts it with move_to; later runs continue from where
        // the previous one ended.
        if (first && !r.points.empty()) {
          auto [x, y] = pt(r.points[i++]);
          cairo_move_to(cr_, x, y);
          first = false;
        }
        if (r.bezier) {
          // Bezier runs are taken in triples of two control points and an end point; points left
          // over beyond a full triple are not drawn.
          for (; i + 3 <= r.points.size(); i += 3) {
            auto [x1, y1] = pt(r.points[i]);
            auto [x2, y2] = pt(r.points[i + 1]);
            auto [x3, y3] = pt(r.points[i + 2]);
            cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
          }
        } else {
          for (; i < r.points.size(); ++i) {
            auto [x, y] = pt(r.points[i]);
            cairo_line_to(cr_, x, y);
          }
        }
      }
      if (s.closed) cairo_close_path(cr_);
    }
  }
  void fill(bool winding) {
    cairo_set_fill_rule(cr_, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr_);
    // Flushing makes cairo's drawing visible through the raw data read by row().
    cairo_surface_flush(surface_);
  }
  void stroke(double width, ULONG join, ULONG cap, std::vector<double> const& dashes, double dash_offset) {
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, join == JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                             : join == JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                  : CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, cap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                            : cap == ENDCAP_BUTT ? CAIRO_LINE_CAP_BUTT
                                                 : CAIRO_LINE_CAP_ROUND);
    // Dashes are set only when the caller built a pattern; an empty list keeps the line solid.
    if (!dashes.empty()) cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), dash_offset);
    cairo_stroke(cr_);
    cairo_surface_flush(surface_);
  }
  // The coverage row of y, after fill or stroke; index it with x - area().left.
  BYTE const* row(LONG y) const { return data() + (y - area_.top) * stride(); }
  RECTL const& area() const { return area_; }

 private:
  BYTE const* data() const { return cairo_image_surface_get_data(surface_); }
  int stride() const { return cairo_image_surface_get_stride(surface_); }
  RECTL area_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Paints the mask's covered pixels inside the clip with the brush.
void paint_mask(SURFOBJ* so, CLIPOBJ* pco, Brush const* brush, MIX mix, Mask const& mask, RECTL area) {
  Palette const* pal = surface_palette(so);
  BYTE const rop = rop3_of_mix(mix);
  // Rows are limited to each clip rectangle within the mask's area, so row() is only ever indexed
  // inside the mask.
  for (RECTL const& clip : clip_rects(pco, surface_rect(so))) {
    RECTL const r = intersect(clip, area);
    for (LONG y = r.top; y < r.bottom; ++y) {
      BYTE const* row = mask.row(y);
      LONG const left = mask.area().left;
      brush_span(so, pal, brush, rop, y, r.left, r.right, [row, left](LONG x) { return row[x - left] != 0; });
    }
  }
}

// The part of the surface a path may touch, with a margin for wide lines.
RECTL path_area(SURFOBJ const* so, CLIPOBJ const* pco, Path const* path, LONG margin) {
  RECTL b = path_bounds(path->subpaths);
  // The margin covers pixels a stroke's width or rounding can reach beyond the path's bounds; the
  // result is then clipped to the surface and, for non-trivial clips, to the clip bounds.
  b = RECTL{b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
  RECTL area = intersect(b, surface_rect(so));
  if (pco && pco->iDComplexity != DC_TRIVIAL) area = intersect(area, pco->rclBounds);
  return area;
}

}  // namespace
}  // namespace win32::gdi

using namespace win32::gdi;

extern "C" {

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  // Only surfaces the engine can draw into are accepted; a missing target rectangle fails.
  if (!drawable_bpp(psoTrg) || !prclTrg) return FALSE;
  // The low byte is the operation for pixels where the mask is set, the next byte for pixels where
  // it is clear; equal bytes make the mask irrelevant.
  BYTE const fg = static_cast<BYTE>(rop4 & 0xFF), bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
  bool const masked = psoMask && fg != bg;
  // An operation that reads the source needs both a source surface and a source point.
  if ((uses_source(fg) || (masked && uses_source(bg))) && (!psoSrc || !pptlSrc)) return FALSE;
  RECTL const target = ordered(*prclTrg);
  Palette const* pal = surface_palette(psoTrg);
  auto const* brush = reinterpret_cast<Brush const*>(pbo);
  // A source that is the target itself is read from a copy, so overlapping moves work.
  std::vector<BYTE> copy;
  SURFOBJ source{};
  if (psoSrc) {
    source = *psoSrc;
    // The copy spans every row; with a negative lDelta the lowest address is the last row, and
    // pvScan0 is set to the same row inside the copy.
    if (psoSrc == psoTrg || psoSrc->pvScan0 == psoTrg->pvScan0) {
      std::size_t const rows = static_cast<std::size_t>(psoSrc->sizlBitmap.cy);
      std::size_t const stride = static_cast<std::size_t>(std::abs(psoSrc->lDelta));
      copy.resize(rows * stride);
      BYTE const* first = static_cast<BYTE const*>(psoSrc->pvScan0) + (psoSrc->lDelta < 0 ? psoSrc->lDelta * LONG(rows - 1) : 0);
      std::memcpy(copy.data(), first, copy.size());
      source.pvScan0 = copy.data() + (psoSrc->lDelta < 0 ? stride * (rows - 1) : 0);
    }
  }
  // The offset from target to source: target pixel (x, y) reads source pixel (x + dx, y + dy).
  LONG const dx = pptlSrc ? pptlSrc->x - target.left : 0, dy = pptlSrc ? pptlSrc->y - target.top : 0;
  for (RECTL const& clip : clip_rects(pco, surface_rect(psoTrg))) {
    RECTL r = intersect(clip, target);
    // The limit {-dx, -dy, cx - dx, cy - dy} keeps x + dx and y + dy inside the source for every
    // pixel written.
    if (psoSrc && pptlSrc) {
      // Stay inside the source.
      r = intersect(r, RECTL{-dx, -dy, psoSrc->sizlBitmap.cx - dx, psoSrc->sizlBitmap.cy - dy});
    }
    for (LONG y = r.top; y < r.bottom; ++y) {
      // Operations with neither source nor mask are brush-only and take the span routine.
      if (!masked && !uses_source(fg)) {
        brush_span(psoTrg, pal, brush, fg, y, r.left, r.right, [](LONG) { return true; });
        continue;
      }
      for (LONG x = r.left; x < r.right; ++x) {
        BYTE rop = fg;
        if (masked && pptlMask) {
          LONG const mx = pptlMask->x + (x - target.left), my = pptlMask->y + (y - target.top);
          bool const in = mx >= 0 && my >= 0 && mx < psoMask->sizlBitmap.cx && my < psoMask->sizlBitmap.cy;
          // A mask pixel outside the mask bitmap, or with a zero red channel, selects the
          // background operation.
          if (!in || read_pixel(psoMask, mx, my, nullptr).r == 0) rop = bg;
        }
        Rgb p{};
        if (uses_pattern(rop) && !(brush && brush_pixel(brush, pal, x, y, &p))) continue;
        Rgb const s = uses_source(rop) ? read_pixel(&source, x + dx, y + dy, pxlo) : Rgb{};
        Rgb const d = read_pixel(psoTrg, x, y, nullptr);
        write_pixel(psoTrg, x, y, rop3(rop, p, s, d));
      }
    }
  }
  return TRUE;
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*,
                      POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG, BRUSHOBJ* pbo, DWORD rop4) {
  // Both rectangles and a source are needed; only the low byte of the operation is used.
  if (!drawable_bpp(psoDest) || !psoSrc || !prclDest || !prclSrc) return FALSE;
  RECTL const d = *prclDest, s = *prclSrc;
  LONG const dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
  // A zero-sized rectangle draws nothing and counts as success.
  if (!dw || !dh || !sw || !sh) return TRUE;
  BYTE const rop = static_cast<BYTE>(rop4 & 0xFF);
  Palette const* pal = surface_palette(psoDest);
  auto const* brush = reinterpret_cast<Brush const*>(pbo);
  RECTL const target = ordered(d);
  // A destination pixel takes the source pixel under its centre; a reversed rectangle mirrors.
  auto source_x = [&](LONG x) {
    // Example: destination 0..4, source 0..2 gives source columns 0, 0, 1, 1. A reversed
    // destination such as left 4, right 0 gives negative numerator and divisor, so x = 0 reads
    // column 1 and x = 3 reads column 0.
    long long const num = (2LL * (x - d.left) + 1) * sw;
    return s.left + static_cast<LONG>(std::floor(static_cast<double>(num) / (2.0 * dw)));
  };
  auto source_y = [&](LONG y) {
    long long const num = (2LL * (y - d.top) + 1) * sh;
    return s.top + static_cast<LONG>(std::floor(static_cast<double>(num) / (2.0 * dh)));
  };
  int const bpp = drawable_bpp(psoDest);
  // Source pixels as colours, converted once per source row that a destination row uses.
  std::vector<Rgb> source_row(static_cast<std::size_t>(psoSrc->sizlBitmap.cx));
  // Index of the source row held in source_row; -1 until the first conversion.
  LONG converted = -1;
  std::vector<LONG> columns;
  for (RECTL const& clip : clip_rects(pco, surface_rect(psoDest))) {
    RECTL const r = intersect(clip, target);
    columns.resize(static_cast<std::size_t>(std::max<LONG>(r.right - r.left, 0)));
    // Source columns are computed once per clip rectangle and reused for every row.
    for (LONG x = r.left; x < r.right; ++x) columns[static_cast<std::size_t>(x - r.left)] = source_x(x);
    for (LONG y = r.top; y < r.bottom; ++y) {
      LONG const sy = source_y(y);
      // Rows and columns that map outside the source are left untouched.
      if (sy < 0 || sy >= psoSrc->sizlBitmap.cy) continue;
      if (sy != converted) {
        for (LONG sx = 0; sx < psoSrc->sizlBitmap.cx; ++sx) source_row[static_cast<std::size_t>(sx)] = read_pixel(psoSrc, sx, sy, pxlo);
        converted = sy;
      }
      BYTE* out = static_cast<BYTE*>(psoDest->pvScan0) + static_cast<std::ptrdiff_t>(y) * psoDest->lDelta;
      for (LONG x = r.left; x < r.right; ++x) {
        LONG const sx = columns[static_cast<std::size_t>(x - r.left)];
        if (sx < 0 || sx >= psoSrc->sizlBitmap.cx) continue;
        Rgb const src = source_row[static_cast<std::size_t>(sx)];
        // A plain source copy writes the converted colour directly without reading the
        // destination.
        if (rop == 0xCC) {
          BYTE* p = out + std::ptrdiff_t{x} * bpp;
          p[0] = src.b, p[1] = src.g, p[2] = src.r;
          if (bpp == 4) p[3] = 0;
          continue;
        }
        Rgb p{};
        if (uses_pattern(rop) && !(brush && brush_pixel(brush, pal, x, y, &p))) continue;
        write_pixel(psoDest, x, y, rop3(rop, p, src, read_pixel(psoDest, x, y, nullptr)));
      }
    }
  }
  return TRUE;
}

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                          nullptr, 0xCCCC);
}

BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
  if (!drawable_bpp(pso)) return FALSE;
  Palette const* pal = surface_palette(pso);
  auto const* brush = reinterpret_cast<Brush const*>(pbo);
  // The whole clip area is painted; the binary mix is turned into a ternary operation on the brush
  // and the destination.
  BYTE const rop = rop3_of_mix(mix);
  for (RECTL const& r : clip_rects(pco, surface_rect(pso)))
    for (LONG y = r.top; y < r.bottom; ++y) brush_span(pso, pal, brush, rop, y, r.left, r.right, [](LONG) { return true; });
  return TRUE;
}

BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG flOptions) {
  if (!drawable_bpp(pso) || !ppo) return FALSE;
  auto const* path = reinterpret_cast<Path const*>(ppo);
  // A 1-pixel margin keeps edges that round outward inside the mask.
  RECTL const area = path_area(pso, pco, path, 1);
  if (empty(area)) return TRUE;
  Mask mask(area);
  if (!mask.ok()) return FALSE;
  mask.path(path->subpaths, 0.0);
  // FP_WINDINGMODE selects the nonzero winding rule, else even-odd.
  mask.fill(flOptions & FP_WINDINGMODE);
  paint_mask(pso, pco, reinterpret_cast<Brush const*>(pbo), mix, mask, area);
  return TRUE;
}

BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*, LINEATTRS* pla,
                   MIX mix) {
  if (!drawable_bpp(pso) || !ppo) return FALSE;
  auto const* path = reinterpret_cast<Path const*>(ppo);
  LINEATTRS const la = pla ? *pla : LINEATTRS{};
  bool const geometric = la.fl & LA_GEOMETRIC;
  // Geometric lines have their own width, at least 1 pixel; cosmetic lines are always 1 pixel
  // wide.
  double const width = geometric ? std::max(1.0f, la.elWidth.e) : 1.0;
  std::vector<double> dashes;
  if ((la.fl & LA_STYLED) && la.cstyle && la.pstyle) {
    // Cosmetic styles count in style steps of the device; geometric ones in pixels.
    double unit = 1.0;
    Surface const* s = surface_of(pso);
    // For cosmetic lines one style unit is denStyleStep / xStyleStep pixels; geometric styles are
    // already in pixels.
    if (!geometric && s->device && s->device->gdiinfo.xStyleStep > 0)
      unit = double(s->device->gdiinfo.denStyleStep) / s->device->gdiinfo.xStyleStep;
    // At most 16 style entries are used, each at least half a pixel long.
    for (ULONG i = 0; i < la.cstyle && i < 16; ++i)
      dashes.push_back(std::max(0.5, (geometric ? la.pstyle[i].e : float(la.pstyle[i].l)) * unit));
    // A zero-length first dash makes the pattern begin with a gap.
    if (la.fl & LA_STARTGAP) dashes.insert(dashes.begin(), 0.0);
    // An odd count repeats its last entry so dashes and gaps alternate; a style {3} becomes {3,
    // 3}.
    if (dashes.size() % 2) dashes.push_back(dashes.back());
  }
  // The margin is the line width plus 2 pixels, covering caps and joins.
  RECTL const area = path_area(pso, pco, path, static_cast<LONG>(width) + 2);
  if (empty(area)) return TRUE;
  Mask mask(area);
  if (!mask.ok()) return FALSE;
  mask.path(path->subpaths, geometric ? 0.0 : 0.5);
  // Cosmetic lines always get bevel joins and butt caps; geometric lines use their own.
  mask.stroke(width, geometric ? la.iJoin : JOIN_BEVEL, geometric ? la.iEndCap : ENDCAP_BUTT, dashes, 0.0);
  paint_mask(pso, pco, reinterpret_cast<Brush const*>(pbo), mix, mask, area);
  return TRUE;
}

BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  // The fill is drawn first and the stroke over it with a copy mix; a failed fill skips the
  // stroke.
  if (!EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, MIX_COPYPEN);
}

BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ*, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
  if (!drawable_bpp(pso) || !pstro) return FALSE;
  Palette const* pal = surface_palette(pso);
  RECTL const whole = surface_rect(pso);
  std::vector<RECTL> const clips = clip_rects(pco, whole);
  // The opaque rectangle is painted first with a pattern copy, so glyphs land on top of it.
  if (prclOpaque && pboOpaque) {
    auto const* opaque = reinterpret_cast<Brush const*>(pboOpaque);
    for (RECTL const& c : clips) {
      RECTL const r = intersect(c, ordered(*prclOpaque));
      for (LONG y = r.top; y < r.bottom; ++y) brush_span(pso, pal, opaque, 0xF0, y, r.left, r.right, [](LONG) { return true; });
    }
  }
  auto const* fore = reinterpret_cast<Brush const*>(pboFore);
  BYTE const rop = rop3_of_mix(mix);
  auto draw = [&](GLYPHPOS const& gp) {
    if (!gp.pgdf || !gp.pgdf->pgb) return;
    GLYPHBITS const* gb = gp.pgdf->pgb;
    // Glyph bitmaps are placed relative to each glyph position by their origin.
    LONG const left = gp.ptl.x + gb->ptlOrigin.x, top = gp.ptl.y + gb->ptlOrigin.y;
    // Glyph rows are 1 bit per pixel, most significant bit first, padded to whole bytes: a
    // 10-pixel-wide glyph uses 2 bytes per row.
    LONG const w = gb->sizlBitmap.cx, h = gb->sizlBitmap.cy, row_bytes = (w + 7) / 8;
    RECTL const box{left, top, left + w, top + h};
    for (RECTL const& c : clips) {
      RECTL const r = intersect(c, box);
      for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE const* row = gb->aj + (y - top) * row_bytes;
        brush_span(pso, pal, fore, rop, y, r.left, r.right,
                   [row, left](LONG x) { return (row[(x - left) >> 3] >> (7 - ((x - left) & 7))) & 1; });
      }
    }
  };
  // Underlines and strike-outs: rectangles up to the first empty one.
  for (RECTL const* extra = prclExtra; extra && !empty(*extra); ++extra)
    for (RECTL const& c : clips) {
      RECTL const r = intersect(c, *extra);
      for (LONG y = r.top; y < r.bottom; ++y) brush_span(pso, pal, fore, rop, y, r.left, r.right, [](LONG) { return true; });
    }
  // Glyph positions given with the string are used directly; otherwise they are enumerated in
  // batches until STROBJ_bEnum reports no more.
  if (pstro->pgp) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) draw(pstro->pgp[i]);
  } else {
    STROBJ_vEnumStart(pstro);
    ULONG count = 0;
    GLYPHPOS* positions = nullptr;
    bool more = true;
    while (more) {
      more = STROBJ_bEnum(pstro, &count, &positions);
      for (ULONG i = 0; i < count; ++i) draw(positions[i]);
    }
  }
  return TRUE;
}

}  // extern "C"
