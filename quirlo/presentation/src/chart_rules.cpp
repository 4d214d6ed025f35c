/*
 * Drives a live time chart and its settings. Tick buffers one value per series and appends them to
 * plot_ in batches, then scrolls the time axis, thins the history in "Show all" mode, or trims
 * held data. Hold, zoom and mouse scrolling freeze the axis and keep its former range in heldLo_
 * and heldHi_ so it can be restored. Settings move between the stored cfg_ and the displayed look_
 * through ApplySettings and StoreSettings, and CopySeriesFields copies only the bytes of a series
 * block that its type uses. Times are counted in days since 1899-12-30, with the time of day as
 * the fraction.
 */
#include "quirlo/presentation/chart_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

namespace quirlo::presentation {

namespace {

// Tag colours are taken in turn by tag number, see TagColor.
constexpr int32_t kTagPalette[10] = {
    CfgRgb(0, 0, 255),   CfgRgb(128, 0, 0),   CfgRgb(0, 128, 0), CfgRgb(0, 0, 128),
    CfgRgb(128, 128, 0), CfgRgb(128, 0, 128), CfgRgb(0, 128, 128), CfgRgb(255, 0, 0),
    CfgRgb(0, 255, 0),   CfgRgb(255, 0, 255),
};

// Which series types use a field of the series block.
enum : uint8_t { L = 1, P = 2, B = 4, A = 8, All = L | P | B | A };

// A byte range of TSeriesCfg, given as offset and width, and a bitmask of the series types that
// use it.
struct TFieldUse {
  uint16_t offset;
  uint8_t width;
  uint8_t types;
};

// Every field of the series block but the reserved ones, with the types it belongs to.
constexpr TFieldUse kSeriesFields[] = {
    {0, 1, All},      {1, 4, All},      {5, 1, All},     {6, 1, All},     {7, 1, L | P},
    {8, 4, L},        {12, 4, L | B | A}, {16, 1, L | A}, {17, 1, B | A},  {18, 4, B | A},
    {22, 4, B},       {26, 4, B | A},   {30, 1, L | A},  {31, 1, All},    {32, 1, L},
    {33, 1, All},     {34, 1, L | A},   {35, 1, L | A},  {36, 1, L | P | A}, {37, 4, L | P | A},
    {41, 1, L | A},   {42, 1, L | P | A}, {43, 1, All},  {44, 4, L | P | A}, {48, 1, L | P | A},
    {49, 1, L | P | A}, {50, 4, L | P | A}, {54, 4, L | P | A}, {58, 4, L | P | A},
    {62, 1, L | P},   {63, 1, B},       {64, 4, B},      {68, 1, B},      {69, 1, B},
    {70, 1, B},       {71, 4, B},       {75, 1, B},      {76, 1, A},      {77, 4, A},
    {81, 4, A},       {85, 1, A},       {86, 1, A},      {87, 1, A},      {88, 1, A},
    {89, 4, A},       {93, 1, A},       {98, 1, All},
};

// An unknown type yields an empty mask, so CopySeriesFields copies nothing for it.
uint8_t TypeMask(uint8_t type) {
  switch (type) {
    case kTypeLine: return L;
    case kTypePoint: return P;
    case kTypeBar: return B;
    case kTypeArea: return A;
    default: return 0;
  }
}

bool KnownType(uint8_t type) { return TypeMask(type) != 0; }

}  // namespace

// Copies raw byte ranges, so the offsets in kSeriesFields must match the packed layout of
// TSeriesCfg. Bytes not in the table, and fields of other types, keep their values in `to`.
void CopySeriesFields(TSeriesCfg& to, const TSeriesCfg& from, uint8_t type) {
  const uint8_t mask = TypeMask(type);
  auto* dst = reinterpret_cast<unsigned char*>(&to);
  const auto* src = reinterpret_cast<const unsigned char*>(&from);
  for (const TFieldUse& f : kSeriesFields) {
    if (f.types & mask) std::memcpy(dst + f.offset, src + f.offset, f.width);
  }
}

namespace {

std::string WithoutLineBreak(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// Adding tm_gmtoff to the UTC seconds gives local wall-clock time: tv_sec 0 at offset 0 gives
// exactly 25569.0, and an offset of +3600 adds 1/24 of a day.
double LocalDateTimeNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  // Days of the Unix epoch after 1899-12-30: 25569.
  const double seconds = double(ts.tv_sec + local.tm_gmtoff) + ts.tv_nsec / 1e9;
  return 25569.0 + seconds / 86400.0;
}

// The double modulo keeps negative numbers in range: -3 gives ((-3 % 10) + 10) % 10 = 7.
int32_t TagColor(int number) { return kTagPalette[((number % 10) + 10) % 10]; }

std::string TagItemText(int number, const std::string& text) {
  const std::string n = std::to_string(number);
  // One-digit numbers get an extra leading space so they line up with two-digit ones: 5 and "run"
  // give "  5 run ".
  return (n.size() == 1 ? "  " : " ") + n + " " + text + " ";
}

// An axis counts as visible only when an active series uses it; axis codes above kAxisRight are
// ignored.
TAxisLayout ComputeAxisLayout(const GRAPH_CFG& look, bool millisecondFormat) {
  TAxisLayout l;
  for (const TSeriesCfg& s : look.Series) {
    if (s.Active && s.AxisCode <= kAxisRight) l.visible[s.AxisCode] = true;
  }
  const bool first = l.visible[kAxisExtra1];
  const bool second = l.visible[kAxisExtra0];
  const bool left = l.visible[kAxisLeft];
  // Left-side axes stack outward: the left axis, the second extra axis, the first extra axis.
  int next = 0;
  int innermost = -1;
  // The left axis keeps its own position and is never given an offset. With all three visible,
  // next moves 0 → -84 → -169, so the second extra axis gets -84 and the first -169; without the
  // left axis, the second extra axis gets 0.
  for (int code : {int(kAxisLeft), int(kAxisExtra0), int(kAxisExtra1)}) {
    if (!l.visible[code]) continue;
    if (innermost < 0) innermost = code;
    if (code != kAxisLeft) l.offset[code] = next;
    next -= next == 0 ? 84 : 85;
  }
  // Only the innermost left-side axis draws the axis line and grid; the right axis draws them only
  // when no left-side axis is visible.
  if (innermost >= 0) {
    l.axisLine[innermost] = true;
    l.grid[innermost] = true;
  } else if (l.visible[kAxisRight]) {
    l.axisLine[kAxisRight] = true;
    l.grid[kAxisRight] = true;
  }
  const int sides = int(first) + int(second);
  // The left margin grows with the number of visible extra axes, and a chart without the left axis
  // starts from a wider base margin.
  if (left) l.leftMargin = sides == 0 ? 25 : sides == 1 ? 90 : 175;
  else l.leftMargin = sides == 0 ? 35 : sides == 1 ? 90 : 170;
  const bool right = l.visible[kAxisRight];
  if (millisecondFormat) l.rightMargin = right ? 30 : 25;
  else l.rightMargin = (right || look.View3D) ? 25 : 30;
  return l;
}

TChartLogic::TChartLogic(GRAPH_CFG& cfg, TChartPlot& plot, const TChartClock& clock,
                         TChartShared& shared)
    : cfg_(cfg), plot_(plot), clock_(clock), shared_(shared), look_(DefaultGraphCfg()) {
  // The shared configuration is overwritten with the defaults; stored settings arrive later
  // through ApplySettings.
  cfg_ = look_;
  plot_.SetTimeFormat(false);
  ResetTimeAxis();
  plot_.ApplyLook(look_, ComputeAxisLayout(look_, msFormat_));
  plot_.SetValueMarksShown(true);
}

// Two points are left out of the span: 602 points at 1000 ms give 600 s, or 600000 / kMsPerDay
// days.
double TChartLogic::WindowDays() const {
  const uint32_t points = std::max(+cfg_.Points, kChartMinPoints);
  const uint32_t interval = std::max<uint32_t>(+cfg_.Interval, 1);
  return double(points - 2) * double(interval) / kMsPerDay;
}

void TChartLogic::SetRange(double lo, double hi) {
  // An axis never gets an empty or inverted range (one sample in "Show all data").
  if (!(hi > lo)) hi = lo + std::max(WindowDays(), 1.0 / kMsPerDay);
  plot_.SetBottomRange(lo, hi);
}

void TChartLogic::ResetTimeAxis() {
  const double now = clock_.Stamp();
  SetRange(now, now + WindowDays());
}

void TChartLogic::FitTimeAxis() {
  if (plot_.Count(0) == 0) {
    ResetTimeAxis();
    return;
  }
  const double first = plot_.KeyAt(0, 0);
  // "Show all" spans the first to the last sample; otherwise the window opens at the first sample.
  const double last = cfg_.ShowAll ? plot_.KeyAt(0, plot_.Count(0) - 1) : first + WindowDays();
  SetRange(first, last);
}

void TChartLogic::ClearSeries() {
  for (int s = 0; s < kChartSeriesCount; ++s) plot_.SetPoints(s, {}, {});
  // Samples buffered but not yet appended are dropped along with the plotted ones.
  collected_ = 0;
}

void TChartLogic::Tick(const acquisition::TChannelValueArray& values) {
  // firstTick lives in the shared state, so it is cleared by whichever chart ticks first.
  if (shared_.firstTick) {
    shared_.firstTick = false;
    ResetTimeAxis();
  }
  const double stamp = clock_.Stamp();
  // The clock went back (summer time ends, a replay restarted): the series would sort the new
  // samples in before the old ones and scroll them away. The trace starts again instead.
  const double previous = collected_ > 0      ? times_[collected_ - 1]
                          : plot_.Count(0) > 0 ? plot_.KeyAt(0, plot_.Count(0) - 1)
                                               : stamp;
  if (stamp < previous) {
    ClearSeries();
    SetRange(stamp, stamp + WindowDays());
  }
  // The batch is clamped to kChartBufferSize, so collected_ never indexes past the buffers before
  // they are flushed.
  for (int i = 0; i < kChartSeriesCount; ++i) buffers_[i][collected_] = values[i];
  times_[collected_] = stamp;
  ++collected_;
  const int batch = std::clamp<int32_t>(+cfg_.Batch, 1, kChartBufferSize);
  if (collected_ < batch) return;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    plot_.Append(s, times_.data(), buffers_[s].data(), collected_);
  }
  collected_ = 0;
  // Held data is only limited, "Show all" compresses, and otherwise the window scrolls.
  if (hold_) LimitHeldSeries();
  else if (cfg_.ShowAll) Compress();
  else Scroll();
  plot_.Repaint();
}

void TChartLogic::Scroll() {
  const int count = plot_.Count(0);
  if (count == 0) return;
  const uint32_t points = std::max(+cfg_.Points, kChartMinPoints);
  const double last = plot_.KeyAt(0, count - 1);
  // Only the oldest samples beyond `points` are removed, and the axis then runs from the new first
  // sample to the newest.
  if (uint32_t(count) > points) {
    const int excess = count - int(points);
    for (int s = 0; s < kChartSeriesCount; ++s) {
      plot_.RemoveOldest(s, std::min(excess, plot_.Count(s)));
    }
    SetRange(plot_.KeyAt(0, 0), last);
    return;
  }
  const double first = plot_.KeyAt(0, 0);
  // During a replay the axis shows at least one full window from the first sample, or up to the
  // last sample if that is further.
  if (clock_.ReplayActive()) {
    const double end = first + WindowDays();
    if (end > last) SetRange(first, end);
    else SetRange(first, last);
  } else if (last > plot_.BottomMax() + 2.0 * cfg_.Interval / kMsPerDay) {
    // Ticks slower than the interval (the hub slows the timer under load) fill the window
    // before the series holds `points` samples: the newest sample is brought into view.
    SetRange(last - WindowDays(), last);
  }
}

void TChartLogic::Compress() {
  // The counter is shared, so runs are thinned on every (kCompressEvery + 1)-th call, while the
  // axis is refitted on every call.
  if (++shared_.compressCounter > kCompressEvery) {
    shared_.compressCounter = 0;
    CompressRuns();
  }
  const int count = plot_.Count(0);
  if (count > 0) SetRange(plot_.KeyAt(0, 0), plot_.KeyAt(0, count - 1));
}

// Each run of more than two samples on one pixel column is cut to two, its lowest and highest,
// kept in time order. For values 5, 2, 9, 2, 9 at indices 10 to 14, lo ends at 13 and hi at 12, so
// indices 12 and 13 stay.
void TChartLogic::CompressRuns() {
  // Runs are found on series 1; the others are thinned at the same indices, so they must
  // hold the same samples (they always do: every tick adds to all 24).
  const int n = plot_.Count(0);
  for (int s = 1; s < kChartSeriesCount; ++s) {
    // Series of unequal length cannot share the run indices, so nothing is thinned.
    if (plot_.Count(s) != n) return;
  }
  std::vector<double> keys;
  std::vector<double> vals;
  plot_.GetPoints(0, keys, vals);
  // (start, length) of every run of more than two samples on one pixel column, in order.
  std::vector<std::pair<int, int>> runs;
  int i = 0;
  // The newest kCompressKeepNewest samples never start a run, though a run starting earlier may
  // reach into them.
  while (i < n - kCompressKeepNewest) {
    const int pixel = plot_.KeyToPixel(keys[std::size_t(i)]);
    int r = 1;
    while (i + r < n && plot_.KeyToPixel(keys[std::size_t(i + r)]) == pixel) ++r;
    if (r > 2) runs.emplace_back(i, r);
    i += r;
  }
  if (runs.empty()) return;
  std::vector<double> outKeys;
  std::vector<double> outVals;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    // Series 0 was already read to find the runs.
    if (s > 0) plot_.GetPoints(s, keys, vals);
    outKeys.clear();
    outVals.clear();
    const auto put = [&](int k) {
      outKeys.push_back(keys[std::size_t(k)]);
      outVals.push_back(vals[std::size_t(k)]);
    };
    int next = 0;
    for (const auto& [start, r] : runs) {
      while (next < start) put(next++);
      // Lowest: the latest of equal lowest values; highest: the earliest of equal highest.
      int lo = start;
      int hi = start;
      for (int k = start + 1; k < start + r; ++k) {
        const double v = vals[std::size_t(k)];
        if (v <= vals[std::size_t(lo)]) lo = k;
        if (v > vals[std::size_t(hi)]) hi = k;
      }
      // Each series picks its own lowest and highest within the shared runs, so series can keep
      // different indices while their counts stay equal.
      put(std::min(lo, hi));
      put(std::max(lo, hi));
      next = start + r;
    }
    while (next < n) put(next++);
    plot_.SetPoints(s, outKeys, outVals);
  }
}

void TChartLogic::LimitHeldSeries() {
  // Held, the axis stands still while samples keep coming. Past the limit (and a tenth more,
  // so the work is done now and then, not on every tick) the series go back to the newest
  // `limit` samples plus whatever older ones the user is looking at.
  const int limit = std::max<int>(int(std::min<uint32_t>(+cfg_.Points, kChartMaxPoints)),
                                  kHeldSampleLimit);
  const int count = plot_.Count(0);
  // With limit 1000, trimming waits until there are more than 1100 samples.
  if (count <= limit + limit / 10) return;
  const int excess = count - limit;
  const double lo = plot_.BottomMin();
  const double hi = plot_.BottomMax();
  // Among the `excess` oldest samples, [a, b) are the ones inside the visible axis range; those
  // before a and those from b up to excess are dropped.
  int a = 0;
  while (a < excess && plot_.KeyAt(0, a) < lo) ++a;
  int b = a;
  while (b < excess && plot_.KeyAt(0, b) <= hi) ++b;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    // A series whose count differs from series 0 is left as it is.
    if (plot_.Count(s) != count) continue;
    // When every excess sample from a onward is visible, removing the first a keeps the rest in
    // place.
    if (b == excess) {
      plot_.RemoveOldest(s, a);
      continue;
    }
    std::vector<double> keys;
    std::vector<double> vals;
    keys.reserve(std::size_t(b - a + limit));
    vals.reserve(keys.capacity());
    for (int k = a; k < b; ++k) {
      keys.push_back(plot_.KeyAt(s, k));
      vals.push_back(plot_.ValueAt(s, k));
    }
    for (int k = excess; k < count; ++k) {
      keys.push_back(plot_.KeyAt(s, k));
      vals.push_back(plot_.ValueAt(s, k));
    }
    plot_.SetPoints(s, keys, vals);
  }
}

void TChartLogic::SetInterval(int ms) {
  if (ms < 1) return;
  cfg_.Interval = uint32_t(ms);
  // Intervals of 50 ms or less switch to the millisecond time format and appending in pairs.
  msFormat_ = ms <= 50;
  cfg_.Batch = msFormat_ ? 2 : 1;
  plot_.SetTimeFormat(msFormat_);
  plot_.ApplyLook(look_, ComputeAxisLayout(look_, msFormat_));
}

void TChartLogic::SetScrollMinutes(double minutes) {
  const double interval = std::max<uint32_t>(+cfg_.Interval, 1);
  // Ten minutes at 1000 ms gives trunc(600 + 1) = 601 points before clamping.
  double points = std::trunc(minutes * 60000.0 / interval + 1.0);
  // Infinite or NaN minutes fall back to the minimum point count.
  if (!std::isfinite(points)) points = kChartMinPoints;
  cfg_.Points = uint32_t(std::clamp(points, double(kChartMinPoints), double(kChartMaxPoints)));
  FitTimeAxis();
}

double TChartLogic::WindowMinutes() const {
  return double(std::max(+cfg_.Points, kChartMinPoints) - 2) * double(cfg_.Interval) / 60000.0;
}

void TChartLogic::Clear() {
  ClearSeries();
  ResetTimeAxis();
  tags_.clear();
  plot_.ClearTags();
  plot_.Repaint();
}

void TChartLogic::AddEventTag(const std::string& text, double x) {
  TChartTag tag;
  tag.x = x;
  tag.text = text.substr(0, kTagTextLimit);
  // Tags are numbered from 1 by position, and text longer than kTagTextLimit is cut.
  tag.number = int(tags_.size()) + 1;
  tags_.push_back(tag);
  plot_.AddTag(tags_.back());
}

// Looks for a tag at exactly this time; "0" stands for no tag, which the text export leaves out.
std::string TChartLogic::TagTextAt(double x) const {
  for (const TChartTag& tag : tags_) {
    if (tag.x == x) return tag.text;
  }
  return "0";
}

double TChartLogic::LastX() const {
  const int n = plot_.Count(0);
  return n > 0 ? plot_.KeyAt(0, n - 1) : clock_.Stamp();
}

void TChartLogic::StoreSettings(GRAPH_CFG& out) const {
  // The title is stored without trailing line breaks; the other look fields are copied as they
  // are.
  SetCfgText(out.Title, WithoutLineBreak(CfgText(look_.Title)));
  out.View3D = look_.View3D;
  out.Percent3D = look_.Percent3D;
  out.Width = look_.Width;
  out.Height = look_.Height;
  out.Top = look_.Top;
  out.Left = look_.Left;
  out.LegendVisible = look_.LegendVisible;
  out.LegendAlignment = look_.LegendAlignment;
  for (int a = 0; a < kChartAxisCount; ++a) {
    TAxisCfg& to = out.Axes[a];
    const TAxisCfg& from = look_.Axes[a];
    std::memcpy(to.Title, from.Title, sizeof to.Title);
    to.AutoMax = from.AutoMax;
    to.AutoMin = from.AutoMin;
    to.Min = from.Min;
    to.Max = from.Max;
    to.LabelColor = from.LabelColor;
    to.Logarithmic = from.Logarithmic;
  }
  for (int s = 0; s < kChartSeriesCount; ++s) {
    CopySeriesFields(out.Series[s], look_.Series[s], look_.Series[s].Type);
  }
}

// Title, auto flags, colour and scale always follow; min and max only for the vertical axes.
void TChartLogic::ApplyAxis(int index, const TAxisCfg& from) {
  TAxisCfg& to = look_.Axes[index];
  std::memcpy(to.Title, from.Title, sizeof to.Title);
  to.AutoMax = from.AutoMax;
  to.AutoMin = from.AutoMin;
  to.LabelColor = from.LabelColor;
  to.Logarithmic = from.Logarithmic;
  if (index == kAxisBottom) return;  // the time axis follows the samples
  // Either end only where it keeps the axis in order.
  if (from.Max > to.Min) to.Max = from.Max;
  if (from.Min < to.Max) to.Min = from.Min;
}

void TChartLogic::ApplySettings() {
  // Out-of-range stored values are corrected before they reach the display.
  SanitizeGraphCfg(cfg_);
  std::memcpy(look_.Title, cfg_.Title, sizeof look_.Title);
  look_.View3D = cfg_.View3D;
  look_.Percent3D = cfg_.Percent3D;
  look_.Width = cfg_.Width;
  look_.Height = cfg_.Height;
  look_.Top = cfg_.Top;
  look_.Left = cfg_.Left;
  look_.LegendVisible = cfg_.LegendVisible;
  look_.LegendAlignment = cfg_.LegendAlignment;
  for (int a = 0; a < kChartAxisCount; ++a) ApplyAxis(a, cfg_.Axes[a]);
  for (int s = 0; s < kChartSeriesCount; ++s) {
    TSeriesCfg& to = look_.Series[s];
    const TSeriesCfg& from = cfg_.Series[s];
    // A type the chart does not know leaves the series' type as it is.
    const uint8_t type = KnownType(from.Type) ? from.Type : to.Type;
    CopySeriesFields(to, from, type);
    to.Type = type;
  }
  // Re-lays out the axes and repaints, because series types and axis use may have changed.
  LookChanged();
}

void TChartLogic::LookChanged() {
  plot_.ApplyLook(look_, ComputeAxisLayout(look_, msFormat_));
  plot_.Repaint();
}

void TChartLogic::LoadSeries(const TSavedSeries& series,
                             const std::function<void(const std::string&, double)>& addTag) {
  // Clearing also removes all tags, so tags come only from the loaded labels.
  Clear();
  for (int s = 0; s < kChartSeriesCount; ++s) {
    std::vector<double> keys;
    std::vector<double> vals;
    keys.reserve(series[s].size());
    vals.reserve(series[s].size());
    for (const TSeriesPoint& p : series[s]) {
      keys.push_back(p.x);
      vals.push_back(p.y);
    }
    plot_.SetPoints(s, keys, vals);
  }
  const std::vector<TSeriesPoint>& first = series[0];
  // The time axis spans the first series; tags come from the labels on that series alone.
  if (first.empty()) ResetTimeAxis();
  else SetRange(first.front().x, first.back().x);
  if (addTag) {
    for (const TSeriesPoint& p : first) {
      if (!p.label.empty()) addTag(p.label, p.x);
    }
  }
  plot_.Repaint();
}

void TChartLogic::SetHold(bool on) {
  if (on == hold_) return;
  hold_ = on;
  if (!on) {
    // heldLo_ and heldHi_ were saved when zoom or mouse scrolling first froze the axis.
    if (zoomed_ || scrolled_) SetRange(heldLo_, heldHi_);
    if (zoomed_) UndoZoom();
    if (scrolled_) {
      // Back to the stored vertical axes (the time axis follows the samples again).
      for (int a = 0; a < kAxisBottom; ++a) ApplyAxis(a, cfg_.Axes[a]);
      plot_.ApplyLook(look_, ComputeAxisLayout(look_, msFormat_));
    }
    scrolled_ = false;
  }
  plot_.SetValueMarksShown(!hold_);
}

void TChartLogic::Zoom() {
  // The range is saved only when nothing is frozen yet, so repeated zooms return to the range from
  // before the first one.
  if (!zoomed_ && !scrolled_) {
    heldLo_ = plot_.BottomMin();
    heldHi_ = plot_.BottomMax();
  }
  // Line and area series get visible, outlined markers while zoomed, and a series without a marker
  // style gets rectangles. Every series' marker state is saved, but only line and area series are
  // changed and later restored.
  if (!zoomed_) {
    for (int s = 0; s < kChartSeriesCount; ++s) {
      TSeriesCfg& series = look_.Series[s];
      zoomSave_[s] = {series.MarkersVisible, series.MarkerOutlineVisible, series.MarkerStyle};
      if (series.Type != kTypeLine && series.Type != kTypeArea) continue;
      series.MarkersVisible = 1;
      series.MarkerOutlineVisible = 1;
      if (series.MarkerStyle == kMarkerNone) series.MarkerStyle = kMarkerRectangle;
    }
    plot_.ApplyLook(look_, ComputeAxisLayout(look_, msFormat_));
  }
  zoomed_ = true;
  SetHold(true);
}

void TChartLogic::UndoZoom() {
  // The range is put back only while hold is still on.
  if (zoomed_ && hold_) SetRange(heldLo_, heldHi_);
  if (zoomed_) {
    for (int s = 0; s < kChartSeriesCount; ++s) {
      TSeriesCfg& series = look_.Series[s];
      if (series.Type != kTypeLine && series.Type != kTypeArea) continue;
      series.MarkersVisible = zoomSave_[s].visible;
      series.MarkerOutlineVisible = zoomSave_[s].outline;
      series.MarkerStyle = zoomSave_[s].style;
    }
    plot_.ApplyLook(look_, ComputeAxisLayout(look_, msFormat_));
  }
  // zoomed_ is cleared before SetHold(false), so SetHold does not call UndoZoom a second time.
  zoomed_ = false;
  SetHold(false);
}

void TChartLogic::MouseScroll() {
  // Like Zoom, the range is saved only when the axis was not already frozen.
  if (!zoomed_ && !scrolled_) {
    heldLo_ = plot_.BottomMin();
    heldHi_ = plot_.BottomMax();
  }
  SetHold(true);
  scrolled_ = true;
}

}  // namespace quirlo::presentation
