// The call objects a driver enumerates: clip regions, paths, brushes, colour translations,
// strings and transforms, with their DDI enumerators.
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace win32::gdi {

// ---- Clipping -----------------------------------------------------------------------------

RECTL intersect(RECTL const& a, RECTL const& b) {
  // Each edge takes the inner of the two, so {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Disjoint inputs give an inverted box: {0,0,4,4} and {6,6,9,9} yield {6,6,4,4}. Such a box, and
  // any other that empty() reports, is replaced by all zeros, so callers see only one form of
  // nothing.
  if (empty(r)) r = RECTL{0, 0, 0, 0};
  return r;
}

// Makes the clip a single rectangle. Its complexity depends on whether the drawing bounds fit
// inside that rectangle, so a driver can skip clipping when the call cannot reach past it.
void clip_to_rect(Clip& clip, RECTL const& rect, RECTL const& bounds) {
  clip.rects.assign(1, rect);
  clip.co.iUniq = 1;
  clip.co.rclBounds = rect;
  // With rect {0,0,100,50}, bounds {10,10,20,20} are inside and the clip is DC_TRIVIAL. Bounds
  // {-5,10,20,20} are not inside, so the clip stays DC_RECT.
  bool const inside = bounds.left >= rect.left && bounds.top >= rect.top && bounds.right <= rect.right &&
                      bounds.bottom <= rect.bottom;
  clip.co.iDComplexity = inside ? DC_TRIVIAL : DC_RECT;
  clip.co.iFComplexity = FC_RECT;
  clip.co.iMode = TC_RECTANGLES;
  clip.co.fjOptions = 0;
}

// The CLIPOBJ is read as the start of a Clip, so only the co of a Clip may be passed in. A trivial
// or absent clip yields the whole area. Otherwise each stored rectangle is cut to it and empty
// pieces are dropped, so an empty vector means nothing is visible.
std::vector<RECTL> clip_rects(CLIPOBJ const* co, RECTL const& whole) {
  if (!co || co->iDComplexity == DC_TRIVIAL) return {whole};
  auto const* clip = reinterpret_cast<Clip const*>(co);
  std::vector<RECTL> out;
  for (RECTL const& r : clip->rects) {
    RECTL const part = intersect(r, whole);
    if (!empty(part)) out.push_back(part);
  }
  return out;
}

// ---- Paths --------------------------------------------------------------------------------

void Path::finish() {
  // Recomputes the flags and the curve count from scratch. A Bézier run counts as one curve per
  // three points, and a line run counts one per point. A four-point line run gives 4; a six-point
  // Bézier run gives 2.
  po.fl = 0;
  po.cCurves = 0;
  for (Subpath const& s : subpaths)
    for (PathRun const& r : s.runs) {
      if (r.bezier) po.fl |= PO_BEZIERS;
      po.cCurves += static_cast<ULONG>(r.bezier ? r.points.size() / 3 : r.points.size());
    }
  // In 28.4 fixed point, the low four bits are the fraction. So 0x50 (5.0) keeps the flag set,
  // while 0x58 (5.5) clears it for the whole path.
  bool integers = true;
  for (Subpath const& s : subpaths)
    for (PathRun const& r : s.runs)
      for (POINTFIX const& p : r.points) integers = integers && !(p.x & 15) && !(p.y & 15);
  if (integers) po.fl |= PO_ALL_INTEGERS;
  // Rewinds the cursor that PATHOBJ_bEnum advances, so enumeration starts at the first run of the
  // first subpath.
  sub = run = 0;
}

// A new subpath starts as one line run holding just the start point. While open_ is set, line_to
// and bezier_to append to the last subpath.
void PathBuilder::move_to(double x, double y) {
  subpaths_.push_back(Subpath{{PathRun{false, {POINTFIX{to_fix(x), to_fix(y)}}}}, false});
  open_ = true;
}

void PathBuilder::line_to(double x, double y) {
  // With no open subpath, the point becomes a start point, so a path may begin with line_to.
  if (!open_) return move_to(x, y);
  auto& runs = subpaths_.back().runs;
  // A run holds only lines or only curves, so a line after a curve opens a new line run.
  if (runs.back().bezier) runs.push_back(PathRun{false, {}});
  runs.back().points.push_back(POINTFIX{to_fix(x), to_fix(y)});
}

void PathBuilder::bezier_to(double x1, double y1, double x2, double y2, double x3, double y3) {
  // With no open subpath, the first control point also serves as the start point.
  if (!open_) move_to(x1, y1);
  auto& runs = subpaths_.back().runs;
  // A begin run that holds only the start point takes the curve itself.
  if (!runs.back().bezier && !(runs.size() == 1 && runs.back().points.size() == 1)) runs.push_back(PathRun{true, {}});
  // After move_to(0,0) then bezier_to, the one-point begin run is flipped to a Bézier run and ends
  // up with four points: the start and three control points. A Bézier run that is already last
  // simply receives three more points.
  runs.back().bezier = true;
  for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}, std::pair{x3, y3}})
    runs.back().points.push_back(POINTFIX{to_fix(x), to_fix(y)});
}

// Does nothing without an open subpath. After closing, the next line_to or bezier_to starts a new
// subpath at its own point.
void PathBuilder::close() {
  if (!open_) return;
  subpaths_.back().closed = true;
  open_ = false;
}

// Hands the subpaths to the caller. Clearing open_ keeps a later drawing call from appending to
// the moved-from list.
std::vector<Subpath> PathBuilder::take() {
  open_ = false;
  return std::move(subpaths_);
}

namespace {

// Points of a cubic from p0 to p3, without p0, in straight segments short enough (about
// half a pixel of deviation) that the flattened curve looks like the curve.
void flatten_cubic(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>& out) {
  // The length of the control polygon, in 28.4 units, bounds the curve's length from above.
  double const len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                     std::hypot(p3.x - p2.x, p3.y - p2.y);
  // len/16 is the length in pixels, and the step count is twice its square root, held to 1..256. A
  // 64-pixel polygon (1024 units) gets sqrt(64)*2 = 16 segments; a 1-pixel one gets 2.
  int const steps = std::clamp(static_cast<int>(std::sqrt(len / 16.0) * 2.0), 1, 256);
  for (int i = 1; i <= steps; ++i) {
    // Each point is evaluated with the Bernstein weights. At t = 1, d is 1 and the others are 0,
    // so the last point lands exactly on p3.
    double const t = double(i) / steps, u = 1 - t;
    double const a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    // Rounded to the nearest 28.4 unit, that is, to a sixteenth of a pixel.
    out.push_back(POINTFIX{static_cast<FIX>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                           static_cast<FIX>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
  }
}

}  // namespace

// Each subpath becomes a single line run with the same closed flag. Line points are copied and
// each cubic is replaced by its segments, so the result has no Bézier runs.
std::vector<Subpath> flatten(std::vector<Subpath> const& subpaths) {
  std::vector<Subpath> out;
  for (Subpath const& s : subpaths) {
    // All of the flattened subpath's points go into this one run.
    Subpath flat{{PathRun{false, {}}}, s.closed};
    auto& pts = flat.runs.back().points;
    for (PathRun const& r : s.runs) {
      if (!r.bezier) {
        pts.insert(pts.end(), r.points.begin(), r.points.end());
        continue;
      }
      std::size_t i = 0;
      // When a Bézier run comes first (move_to followed by bezier_to), its first point is the
      // start point and is copied unchanged before the cubics.
      if (pts.empty() && !r.points.empty()) pts.push_back(r.points[i++]);
      // Each cubic starts at the last point emitted. A trailing group of fewer than three points
      // adds nothing.
      for (; i + 3 <= r.points.size(); i += 3) flatten_cubic(pts.back(), r.points[i], r.points[i + 1], r.points[i + 2], pts);
    }
    out.push_back(std::move(flat));
  }
  return out;
}

// dx and dy are whole pixels, scaled by 16 for 28.4. A shift of -100 moves each x by -1600.
std::vector<Subpath> translate(std::vector<Subpath> const& subpaths, LONG dx, LONG dy) {
  std::vector<Subpath> out = subpaths;
  for (Subpath& s : out)
    for (PathRun& r : s.runs)
      for (POINTFIX& p : r.points) p.x += dx * 16, p.y += dy * 16;
  return out;
}

namespace {

// The smallest rectangle holding every point of the path, in 28.4; false for a path without points.
bool fix_bounds(std::vector<Subpath> const& subpaths, RECTFX* out) {
  // The first point seeds all four edges, so the box never starts from an arbitrary value.
  bool any = false;
  for (Subpath const& s : subpaths)
    for (PathRun const& run : s.runs)
      for (POINTFIX const& p : run.points) {
        if (!any) *out = RECTFX{p.x, p.y, p.x, p.y}, any = true;
        out->xLeft = std::min(out->xLeft, p.x), out->xRight = std::max(out->xRight, p.x);
        out->yTop = std::min(out->yTop, p.y), out->yBottom = std::max(out->yBottom, p.y);
      }
  // False when no run holds a point, including a path with no subpaths.
  return any;
}

}  // namespace

// Left and top are rounded down to whole pixels. Right and bottom are rounded up and then
// increased by one, giving an exclusive edge past the last touched pixel. With xLeft 0x58 (5.5)
// and xRight 0x98 (9.5), left is 5 and right is (152+15)/16 + 1 = 11.
RECTL path_bounds(std::vector<Subpath> const& subpaths) {
  RECTFX b{};
  if (!fix_bounds(subpaths, &b)) return RECTL{0, 0, 0, 0};
  return RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) / 16 + 1, (b.yBottom + 15) / 16 + 1};
}

// ---- Brushes ------------------------------------------------------------------------------

BYTE hatch_row(int hatch, int row) {
  // Each byte is one row of an 8 × 8 cell, and bit 0x80 is the leftmost column (brush_pixel tests
  // 0x80 >> px). A horizontal hatch fills row 7, and a vertical hatch sets the rightmost column in
  // every row. An unknown hatch sets nothing.
  switch (hatch) {
    case HS_HORIZONTAL: return row == 7 ? 0xFF : 0x00;
    case HS_VERTICAL: return 0x01;
    case HS_FDIAGONAL: return static_cast<BYTE>(0x80 >> row);
    case HS_BDIAGONAL: return static_cast<BYTE>(0x01 << row);
    case HS_CROSS: return row == 7 ? 0xFF : 0x01;
    // For row 2, the result is 0x20 | 0x04 = 0x24: one pixel from each diagonal.
    case HS_DIAGCROSS: return static_cast<BYTE>((0x80 >> row) | (0x01 << row));
    default: return 0;
  }
}

// A solid brush gets its device colour here, through the target's palette (none without a target).
// Every other kind is marked BRUSHOBJ_NOT_SOLID. pvRbrush starts null, so the first
// BRUSHOBJ_pvGetRbrush triggers a realisation.
void make_brush(Brush& brush, BrushInfo const& info, Surface* target, POINTL origin) {
  brush.info = info;
  brush.target = target;
  brush.origin = origin;
  Palette const* palette = target ? surface_palette(&target->so) : nullptr;
  brush.bo.iSolidColor = info.kind == BrushInfo::kSolid ? device_color(palette, rgb_of(info.color)) : BRUSHOBJ_NOT_SOLID;
  brush.bo.pvRbrush = nullptr;
  brush.bo.flColorType = 0;
}

// Gives the colour this brush puts at pixel (x, y). It returns false where the pixel is left
// unchanged: for a null brush, and for the gaps of a hatch over a transparent background.
bool brush_pixel(Brush const* brush, Palette const* palette, LONG x, LONG y, Rgb* out) {
  BrushInfo const& b = brush->info;
  switch (b.kind) {
    case BrushInfo::kNull: return false;
    case BrushInfo::kSolid:
      *out = rgb_of_device(palette, brush->bo.iSolidColor);
      return true;
    case BrushInfo::kHatch: {
      // The double modulo keeps the cell column in 0..7 for pixels left of the origin. x - origin
      // = -3 gives -3 % 8 = -3, then (-3 + 8) % 8 = 5.
      int const px = static_cast<int>(((x - brush->origin.x) % 8 + 8) % 8);
      int const py = static_cast<int>(((y - brush->origin.y) % 8 + 8) % 8);
      // The cell row picks the byte, and the cell column picks its bit.
      if (hatch_row(b.hatch, py) & (0x80 >> px)) {
        *out = rgb_of(b.color);
        return true;
      }
      if (!b.opaque_background) return false;
      *out = rgb_of(b.background);
      return true;
    }
  }
  // Reached only for a kind outside the three handled.
  return false;
}

// ---- Colour translation -------------------------------------------------------------------

void make_xlate(Xlate& xlate, RGBQUAD const* colors, std::size_t count, Palette const* dest) {
  // With a colour table, each entry is mapped to the destination's device colour, giving an
  // indexed source. Without one, the source is RGB, and the translation is trivial when there is
  // no destination palette or it is already BGR.
  xlate.dest = dest;
  xlate.table.clear();
  xlate.xo.iUniq = 1;
  if (colors && count) {
    for (std::size_t i = 0; i < count; ++i)
      xlate.table.push_back(device_color(dest, Rgb{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue}));
    xlate.xo.flXlate = XO_TABLE;
    xlate.xo.iSrcType = PAL_INDEXED;
  } else {
    bool const same = !dest || dest->mode == PAL_BGR;
    xlate.xo.flXlate = same ? XO_TRIVIAL : 0;
    xlate.xo.iSrcType = PAL_BGR;
  }
  xlate.xo.iDstType = static_cast<USHORT>(dest ? dest->mode : PAL_BGR);
  xlate.xo.cEntries = static_cast<ULONG>(xlate.table.size());
  // pulXlate points into the table, so it stays valid only while this Xlate lives and its table is
  // unchanged.
  xlate.xo.pulXlate = xlate.table.empty() ? nullptr : xlate.table.data();
}

}  // namespace win32::gdi

using namespace win32::gdi;

namespace {

// The brush's DrvRealizeBrush, reached through the device of its target surface.
BOOL realize(Brush* brush) {
  // A target without a device, a function table or a DrvRealizeBrush entry cannot realise
  // anything, and FALSE is returned.
  Surface* target = brush->target;
  if (!target || !target->device || !target->device->functions) return FALSE;
  auto const fn = fn_cast<PFN_DrvRealizeBrush>(target->device->functions[INDEX_DrvRealizeBrush]);
  if (!fn) return FALSE;
  // The pattern as an 8 × 8 1-bit bitmap; index 1 (a set bit) is the hatch line, index 0 the
  // background. The translation gives both as device colours.
  SIZEL const size{8, 8};
  // 8 one-bit pixels fit in one byte, and the stride of 4 keeps each row DWORD-aligned. Null bits
  // leave the buffer to the engine.
  HBITMAP const pattern = EngCreateBitmap(size, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!pattern) return FALSE;
  SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(pattern));
  ULONG iHatch = HS_DDI_MAX;
  for (int row = 0; row < 8; ++row) {
    // A brush that is not hatched is all ones, so every pixel takes index 1, the brush colour.
    BYTE const bits = brush->info.kind == BrushInfo::kHatch ? hatch_row(brush->info.hatch, row) : BYTE{0xFF};
    // Only the first byte of each row is written, at the surface's own row pitch.
    static_cast<BYTE*>(pso->pvScan0)[row * pso->lDelta] = bits;
  }
  // Non-hatched brushes keep HS_DDI_MAX, and hatched ones pass their hatch style.
  if (brush->info.kind == BrushInfo::kHatch) iHatch = static_cast<ULONG>(brush->info.hatch);
  // A solid colour is the driver's to dither when it asked to do that on realisation.
  if (brush->info.kind == BrushInfo::kSolid && (target->device->devinfo.flGraphicsCaps & GCAPS_DITHERONREALIZE))
    iHatch = RB_DITHERCOLOR | (brush->info.color & 0x00FFFFFF);
  Xlate xlate;
  // Index 0 is the background and index 1 is the brush colour. RGBQUAD stores blue, green, red,
  // which is why the blue part comes first.
  RGBQUAD const colors[2] = {
      {GetBValue(brush->info.background), GetGValue(brush->info.background), GetRValue(brush->info.background), 0},
      {GetBValue(brush->info.color), GetGValue(brush->info.color), GetRValue(brush->info.color), 0}};
  make_xlate(xlate, colors, 2, surface_palette(&target->so));
  // While the driver runs, a nested BRUSHOBJ_pvGetRbrush returns the current pvRbrush instead of
  // realising again.
  brush->realizing = true;
  // The driver is expected to allocate through BRUSHOBJ_pvAllocRbrush, which sets pvRbrush; ok is
  // the driver's own verdict.
  BOOL const ok = fn(&brush->bo, &target->so, pso, nullptr, &xlate.xo, iHatch);
  brush->realizing = false;
  trace("DrvRealizeBrush(hatch %u) = %d", iHatch, ok);
  // The pattern surface is gone once the driver returns, so anything the driver needs from it must
  // already be in the realisation.
  EngUnlockSurface(pso);
  EngDeleteSurface(reinterpret_cast<HSURF>(pattern));
  return ok;
}

}  // namespace

extern "C" {

// Rewinds to the first run; a null path is ignored.
void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (!ppo) return;
  auto* path = reinterpret_cast<Path*>(ppo);
  path->sub = path->run = 0;
}

// Hands out one run per call, pointing into the path's own points.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (!ppo || !ppd) return FALSE;
  auto* path = reinterpret_cast<Path*>(ppo);
  // Skip past subpaths without runs.
  while (path->sub < path->subpaths.size() && path->run >= path->subpaths[path->sub].runs.size()) {
    ++path->sub;
    path->run = 0;
  }
  // Past the last run, the output is zeroed and FALSE is returned.
  if (path->sub >= path->subpaths.size()) {
    ppd->flags = 0;
    ppd->count = 0;
    ppd->pptfx = nullptr;
    return FALSE;
  }
  Subpath& s = path->subpaths[path->sub];
  PathRun& r = s.runs[path->run];
  ppd->flags = 0;
  // The first run of a subpath starts it and resets styling. The last run ends it, and closes it
  // when the subpath is closed. A single-run subpath gets both sets of flags.
  if (path->run == 0) ppd->flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
  if (path->run + 1 == s.runs.size()) ppd->flags |= PD_ENDSUBPATH | (s.closed ? PD_CLOSEFIGURE : 0);
  if (r.bezier) ppd->flags |= PD_BEZIERS;
  ppd->count = static_cast<ULONG>(r.points.size());
  ppd->pptfx = r.points.data();
  // Moves the cursor to the next run, or to the next subpath after the last run.
  if (++path->run >= s.runs.size()) {
    ++path->sub;
    path->run = 0;
  }
  // More to come while a later subpath has a run.
  for (std::size_t i = path->sub; i < path->subpaths.size(); ++i)
    if (i > path->sub || path->run < path->subpaths[i].runs.size())
      if (!path->subpaths[i].runs.empty()) return TRUE;
  // The return value tells whether another run follows. For two subpaths of one run each, the
  // first call returns TRUE and the second returns FALSE.
  return FALSE;
}

// An empty path reports an all-zero box.
void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (!ppo || !prectfx) return;
  if (!fix_bounds(reinterpret_cast<Path*>(ppo)->subpaths, prectfx)) *prectfx = RECTFX{0, 0, 0, 0};
}

// Only rectangle lists are served. Any other request gets 0xFFFFFFFF, the same answer as a count
// above cLimit. The order is a copy of the rectangles; the stable sort keeps region order among
// ties, and any other direction keeps region order throughout.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  if (!pco || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  auto* clip = reinterpret_cast<Clip*>(pco);
  (void)bAll;  // the region is never larger than what the call may touch
  clip->order = clip->rects;
  auto by = [&](auto key) { std::stable_sort(clip->order.begin(), clip->order.end(), key); };
  switch (iDirection) {
    // With rectangles at (left 50, top 0) and (left 10, top 0), CD_RIGHTDOWN yields left 10 first,
    // while CD_LEFTDOWN yields left 50 first.
    case CD_RIGHTDOWN: by([](RECTL a, RECTL b) { return a.top != b.top ? a.top < b.top : a.left < b.left; }); break;
    case CD_LEFTDOWN: by([](RECTL a, RECTL b) { return a.top != b.top ? a.top < b.top : a.left > b.left; }); break;
    case CD_RIGHTUP: by([](RECTL a, RECTL b) { return a.top != b.top ? a.top > b.top : a.left < b.left; }); break;
    case CD_LEFTUP: by([](RECTL a, RECTL b) { return a.top != b.top ? a.top > b.top : a.left > b.left; }); break;
    default: break;
  }
  // CLIPOBJ_bEnum resumes from next, so each enumeration start rewinds it.
  clip->next = 0;
  ULONG const count = static_cast<ULONG>(clip->order.size());
  // Three rectangles with cLimit 2 report 0xFFFFFFFF instead of 3.
  return count <= cLimit ? count : 0xFFFFFFFF;
}

// Copies as many rectangles as fit in the cj bytes after the count field, continuing from where
// the previous call stopped.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  if (!pco || !pv || cj < sizeof(ULONG)) return FALSE;
  auto* clip = reinterpret_cast<Clip*>(pco);
  auto* out = reinterpret_cast<ENUMRECTS*>(pv);
  std::size_t const room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  ULONG n = 0;
  while (n < room && clip->next < clip->order.size()) out->arcl[n++] = clip->order[clip->next++];
  out->c = n;
  // The last batch returns FALSE together with its rectangles, so callers must use out->c before
  // checking the result.
  return clip->next < clip->order.size();
}

// Rewinds so the next STROBJ_bEnum hands out the glyphs again.
void STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro) reinterpret_cast<Str*>(pstro)->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  if (!pstro || !pc || !ppgpos) return FALSE;
  auto* str = reinterpret_cast<Str*>(pstro);
  // All glyphs come in one run; a second call answers an empty run.
  if (str->next == 0 && !str->positions.empty()) {
    *pc = static_cast<ULONG>(str->positions.size());
    *ppgpos = str->positions.data();
    // Marking every glyph as handed out makes the next call return an empty batch.
    str->next = str->positions.size();
  } else {
    *pc = 0;
    *ppgpos = nullptr;
  }
  // FALSE in every case: a driver that loops while TRUE handles the single batch and stops.
  return FALSE;
}

// Honours the calling thread's allocation guard and returns null when it refuses. The buffer is
// zero-filled, a size of 0 still gets one byte, and any earlier realisation of this brush is
// freed.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (!pbo) return nullptr;
  auto* brush = reinterpret_cast<Brush*>(pbo);
  if (alloc_refused(cj)) return nullptr;
  // With the nothrow form, a failed allocation leaves a null pointer, so pvRbrush becomes null
  // too.
  brush->realization.reset(new (std::nothrow) BYTE[cj ? cj : 1]());
  // The realisation becomes the brush's once the driver's DrvRealizeBrush returns.
  pbo->pvRbrush = brush->realization.get();
  return brush->realization.get();
}

// An existing realisation is returned as is. Otherwise the brush is realised, unless a realisation
// is already under way. When realisation fails, any buffer the driver allocated is dropped. A
// driver that succeeds without allocating leaves pvRbrush null, so the next call realises again.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  auto* brush = reinterpret_cast<Brush*>(pbo);
  if (!pbo->pvRbrush && !brush->realizing && !realize(brush)) {
    pbo->pvRbrush = nullptr;
    brush->realization.reset();
  }
  return pbo->pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  if (!pbo) return 0xFFFFFFFF;
  auto* brush = reinterpret_cast<Brush*>(pbo);
  // Gives the COLORREF colour (0x00BBGGRR) rather than the device colour, and 0xFFFFFFFF for any
  // brush that is not solid.
  return brush->info.kind == BrushInfo::kSolid ? (brush->info.color & 0x00FFFFFF) : 0xFFFFFFFF;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  // A null or trivial translation returns the colour unchanged.
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  auto* xlate = reinterpret_cast<Xlate*>(pxlo);
  // Indices wrap around the table: index 5 on a two-entry table gives entry 1. An empty table
  // gives 0.
  if (pxlo->flXlate & XO_TABLE) return xlate->table.empty() ? 0 : xlate->table[iColor % xlate->table.size()];
  // An RGB source (0x00RRGGBB, the layout of 24- and 32-bit DIBs) into the destination palette.
  return device_color(xlate->dest, Rgb{BYTE(iColor >> 16), BYTE(iColor >> 8), BYTE(iColor)});
}

// Only the source palette is reported. A null pPal returns the entry count so a caller can size
// its buffer; otherwise at most cPal entries are copied.
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (!pxlo || iPal != XO_SRCPALETTE) return 0;
  auto* xlate = reinterpret_cast<Xlate*>(pxlo);
  if (!pPal) return static_cast<ULONG>(xlate->table.size());
  ULONG const n = std::min<ULONG>(cPal, static_cast<ULONG>(xlate->table.size()));
  for (ULONG i = 0; i < n; ++i) pPal[i] = xlate->table[i];
  return n;
}

// Always reports identity, writing the identity matrix when asked.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (!pxo) return GX_IDENTITY;
  if (pxform) *pxform = XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  return GX_IDENTITY;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  // The transform is the xo member of the FontObj that the FONTOBJ starts.
  return pfo ? &reinterpret_cast<FontObj*>(pfo)->xo : nullptr;
}

}  // extern "C"
