#include "quirlo/presentation/chart_edit_rules.h"

#include <algorithm>
#include <cmath>

#include "quirlo/presentation/numedit_value.h"

namespace quirlo::presentation {

namespace {

constexpr int32_t kWhite = CfgRgb(255, 255, 255);
constexpr int32_t kBlack = CfgRgb(0, 0, 0);

// Half way from white to `color`, channel by channel.
int32_t MiddleColor(int32_t color) {
  const auto half = [color](int shift) { return (255 + ((color >> shift) & 0xFF)) / 2; };
  return CfgRgb(half(0), half(8), half(16));
}

std::string WithoutLineBreak(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The gradient of the type's fill: bars and areas fill with it, lines and points their
// markers. It runs from white through the middle colour to the trace's colour.
void ApplyGradient(TSeriesCfg& s, bool on) {
  const int32_t color = TraceColor(s);
  if (s.Type == kTypeBar || s.Type == kTypeArea) {
    s.GradientVisible = on;
    if (!on) return;
    s.GradientStart = kWhite;
    s.GradientMiddle = MiddleColor(color);
    s.GradientEnd = color;
  } else {
    s.MarkerGradientVisible = on;
    if (!on) return;
    s.MarkerGradientStart = kWhite;
    s.MarkerGradientMiddle = MiddleColor(color);
    s.MarkerGradientEnd = color;
  }
}

}  // namespace

int PointStyleItem(uint8_t markerStyle) {
  for (int i = 0; i < kPointItemCount; ++i) {
    if (kPointStyleOrdinals[std::size_t(i)] == markerStyle) return i;
  }
  return -1;
}

TScrollFields SplitScrollWindow(double minutes) {
  if (!std::isfinite(minutes) || minutes < 0) minutes = 0;
  const double hours = std::floor(minutes / 60.0);
  return {FormatFixed(hours, 2), FormatFixed(minutes - hours * 60.0, 2)};
}

TScrollWindow ScrollWindowMinutes(std::string_view hours, std::string_view minutes) {
  TScrollWindow w;
  double total = 0.0;
  // Both fields are read before either counts, so a bad one changes nothing.
  const auto read = [&w](std::string_view text, double limit, double scale, double& sum) {
    if (text.empty()) return true;
    const std::optional<double> v = ParseNumber(text);
    if (!v) {
      w.error = "'" + std::string(text) + "' is not a valid floating point value";
      return false;
    }
    sum += std::min(*v, limit) * scale;
    return true;
  };
  if (!read(hours, kMaxScrollHours, 60.0, total)) return w;
  if (!read(minutes, kMaxScrollMinutes, 1.0, total)) return w;
  w.ok = true;
  w.minutes = std::max(total, kMinScrollMinutes);
  return w;
}

int32_t TraceColor(const TSeriesCfg& series) {
  return series.Type == kTypePoint ? series.MarkerColor : series.Color;
}

void SetTraceColor(TSeriesCfg& s, int32_t color) {
  // Packed fields: no references to them, each one by name.
  const int32_t old = s.Color;
  if (s.MarkerColor == old || s.Type == kTypePoint) s.MarkerColor = color;
  if (s.MarkerFillColor == old) s.MarkerFillColor = color;
  if (s.BarFillColor == old) s.BarFillColor = color;
  if (s.AreaFillColor == old) s.AreaFillColor = color;
  if (s.LinePenColor == old) s.LinePenColor = color;
  s.Color = color;
}

TStyleEnables StyleEnables(uint8_t type) {
  TStyleEnables e;
  e.pointStyle = type != kTypeBar;
  e.stairs = type == kTypeLine || type == kTypeArea;
  return e;
}

TStyleOptions ReadStyleOptions(const TSeriesCfg& s) {
  const bool bar = s.Type == kTypeBar;
  const bool point = s.Type == kTypePoint;
  const bool area = s.Type == kTypeArea;
  TStyleOptions o;
  o.stairs = StyleEnables(s.Type).stairs && s.Stairs;
  o.digital = s.MarksVisible != 0;
  o.colors = s.ColorEachPoint || (s.Type == kTypeLine && s.ColorEachLine);
  o.dotted = bar ? s.BarOutlineDotted : point ? s.MarkerOutlineDotted : s.PenDotted;
  o.noBorder = !(bar ? s.BarOutlineVisible : point ? s.MarkerOutlineVisible : s.PenVisible);
  o.hollow = (bar ? s.BarFillStyle : area ? s.AreaBrushStyle : s.BrushStyle) == kBrushClear;
  o.gradient = (bar || area) ? s.GradientVisible : s.MarkerGradientVisible;
  o.threeD = s.Depth != 0;
  if (bar) o.pointItem = kPointItemNone;
  else if (point || s.MarkersVisible) o.pointItem = PointStyleItem(s.MarkerStyle);
  else o.pointItem = kPointItemNone;
  return o;
}

void ApplyStyleOptions(TSeriesCfg& s, const TStyleOptions& o) {
  const bool bar = s.Type == kTypeBar;
  const bool point = s.Type == kTypePoint;
  const bool area = s.Type == kTypeArea;
  const int32_t color = TraceColor(s);
  s.Stairs = o.stairs && StyleEnables(s.Type).stairs;
  // "Digital": the value mark on the newest point.
  s.MarksVisible = o.digital;
  // "Colors": each point (and for lines each line) in its own colour.
  s.ColorEachPoint = o.colors;
  if (s.Type == kTypeLine) s.ColorEachLine = o.colors;
  // "Dotted" and "No Border": a bar's pen is its outline; the others draw their line pen
  // (not points), their markers' outline, and areas their area outline too.
  if (bar) {
    s.BarOutlineDotted = o.dotted;
    s.BarOutlineVisible = !o.noBorder;
  } else {
    s.MarkerOutlineDotted = o.dotted;
    s.MarkerOutlineVisible = !o.noBorder;
    if (!point) {
      s.PenDotted = o.dotted;
      s.PenVisible = !o.noBorder;
    }
    if (area) {
      s.AreaOutlineDotted = o.dotted;
      s.AreaOutlineVisible = !o.noBorder;
    }
  }
  // "Hollow": clear fills in place of solid ones.
  const uint8_t fill = o.hollow ? kBrushClear : kBrushSolid;
  s.BrushStyle = fill;
  if (bar) {
    s.BarFillStyle = fill;
    s.BarShape = o.gradient && !o.hollow ? kBarShapeGradient : kBarShapeRectangle;
  } else {
    s.MarkerFillStyle = fill;
  }
  if (area) {
    s.AreaFillStyle = fill;
    s.AreaBrushStyle = fill;
    if (!o.hollow) s.AreaFillColor = color;
  }
  ApplyGradient(s, o.gradient);
  // "3-D": automatic depth, and a black line pen on what has one.
  s.Depth = o.threeD ? -1 : 0;
  if (!bar) s.LinePenColor = o.threeD ? kBlack : color;
}

void ApplyPointStyle(TSeriesCfg& s, int item) {
  if (s.Type == kTypeBar || item < 0 || item >= kPointItemCount) return;
  s.MarkerStyle = kPointStyleOrdinals[std::size_t(item)];
  s.MarkersVisible = item != kPointItemNone;
}

void TValueSpan::Add(const TValueSpan& other) {
  if (!other.any) return;
  lo = any ? std::min(lo, other.lo) : other.lo;
  hi = any ? std::max(hi, other.hi) : other.hi;
  any = true;
}

TChartEditor::TChartEditor(const TChartLogic& chart) { Read(chart); }

void TChartEditor::Read(const TChartLogic& chart) {
  look_ = chart.Look();
  TChartEditPages& p = pages_;
  p.title = WithoutLineBreak(CfgText(look_.Title));
  p.legend = !look_.LegendVisible                       ? kLegendHide
             : look_.LegendAlignment == kLegendAlignTop ? kLegendTop
                                                        : kLegendBottom;
  p.threeD = look_.View3D ? std::clamp<int32_t>(+look_.Percent3D, 0, 100) : 0;
  const TAxisCfg& bottom = look_.Axes[kAxisBottom];
  p.xLabel = CfgText(bottom.Title);
  p.xColor = bottom.LabelColor;
  p.showAll = chart.ShowAll();
  const TScrollFields window = SplitScrollWindow(chart.WindowMinutes());
  p.hours = window.hours;
  p.minutes = window.minutes;
  for (int a = 0; a < kEditAxisCount; ++a) {
    const TAxisCfg& from = look_.Axes[a];
    TEditAxis& to = p.yAxes[std::size_t(a)];
    to.title = CfgText(from.Title);
    to.autoMax = from.AutoMax != 0;
    to.autoMin = from.AutoMin != 0;
    to.min = from.Min;
    to.max = from.Max;
    to.color = from.LabelColor;
    to.logarithmic = from.Logarithmic != 0;
  }
  for (int s = 0; s < kChartSeriesCount; ++s) {
    const TSeriesCfg& from = look_.Series[s];
    TEditTrace& to = p.traces[std::size_t(s)];
    to.shown = from.Active != 0;
    to.color = TraceColor(from);
    to.axis = std::min<int>(from.AxisCode, kAxisRight);
  }
  SelectTrace(0);
}

void TChartEditor::SelectTrace(int index) {
  if (index < 0 || index >= kChartSeriesCount) return;
  styled_ = index;
  preview_ = look_.Series[index];
  SetTraceColor(preview_, pages_.traces[std::size_t(index)].color);
  options_ = ReadStyleOptions(preview_);
  enables_ = StyleEnables(preview_.Type);
}

void TChartEditor::SetStyleType(uint8_t type) {
  if (type != kTypeLine && type != kTypePoint && type != kTypeBar && type != kTypeArea) return;
  preview_.Type = type;
  enables_ = StyleEnables(type);
  if (type == kTypeBar) options_.pointItem = kPointItemNone;
  if (type == kTypePoint && (options_.pointItem == kPointItemNone || options_.pointItem < 0)) {
    options_.pointItem = kPointItemRectangle;
  }
  if (!enables_.stairs) options_.stairs = false;
  ApplyStyleOptions(preview_, options_);
  ApplyPointStyle(preview_, options_.pointItem);
}

void TChartEditor::SetPointStyle(int item) {
  if (!enables_.pointStyle || item < 0 || item >= kPointItemCount) return;
  options_.pointItem = item;
  ApplyPointStyle(preview_, item);
}

void TChartEditor::SetOptions(const TStyleOptions& options) {
  const int item = options_.pointItem;
  options_ = options;
  options_.pointItem = item;  // changed through SetPointStyle only
  if (!enables_.stairs) options_.stairs = false;
  ApplyStyleOptions(preview_, options_);
}

void TChartEditor::SetRowColor(int row, int32_t color) {
  if (row < 0 || row >= kChartSeriesCount) return;
  pages_.traces[std::size_t(row)].color = color;
  if (row != styled_) return;
  SetTraceColor(preview_, color);
  ApplyGradient(preview_, options_.gradient);
}

void TChartEditor::SetStyleColor(int32_t color) { SetRowColor(styled_, color); }

std::string TChartEditor::Apply(TChartLogic& chart, const TChartNow& now) {
  const TScrollWindow window = ScrollWindowMinutes(pages_.hours, pages_.minutes);
  if (!window.ok) return window.error;
  GRAPH_CFG look = chart.Look();

  // 1. The style being edited goes to its trace, type and all.
  TSeriesCfg& styled = look.Series[styled_];
  CopySeriesFields(styled, preview_, preview_.Type);
  styled.Type = preview_.Type;

  // 2. Every trace's box, colour and axis; each axis learns its traces' values.
  std::array<TValueSpan, kEditAxisCount> spans{};
  for (int s = 0; s < kChartSeriesCount; ++s) {
    const TEditTrace& row = pages_.traces[std::size_t(s)];
    TSeriesCfg& to = look.Series[s];
    to.Active = row.shown;
    SetTraceColor(to, row.color);
    to.AxisCode = uint8_t(std::clamp(row.axis, 0, kEditAxisCount - 1));
    spans[to.AxisCode].Add(now.traces[std::size_t(s)]);
  }

  // 3, 4. Scroll mode and window (the chart re-fits its time axis).
  chart.SetShowAll(pages_.showAll);
  chart.SetScrollMinutes(window.minutes);

  // 5, 6. The vertical axes.
  for (int a = 0; a < kEditAxisCount; ++a) {
    const TEditAxis& from = pages_.yAxes[std::size_t(a)];
    TAxisCfg& to = look.Axes[a];
    SetCfgText(to.Title, from.title);
    to.AutoMax = from.autoMax;
    to.AutoMin = from.autoMin;
    const double shownMin = now.axisMin[std::size_t(a)];
    const double shownMax = now.axisMax[std::size_t(a)];
    const TValueSpan& span = spans[std::size_t(a)];
    if (!from.autoMax && !from.autoMin) {
      // Both ends at once, and only as a range.
      if (std::isfinite(from.min) && std::isfinite(from.max) && from.min < from.max) {
        to.Min = from.min;
        to.Max = from.max;
      }
    } else if (!from.autoMax) {
      // Below every value of the axis's traces (0 without any) the maximum falls back to
      // the shown minimum; an end that would not lie above the shown minimum stays.
      const double lowest = span.any ? span.lo : 0.0;
      const double max = from.max < lowest ? shownMin : from.max;
      if (std::isfinite(max) && max > shownMin) to.Max = max;
    } else if (!from.autoMin) {
      const double highest = span.any ? span.hi : 0.0;
      const double min = highest < from.min ? shownMax : from.min;
      if (std::isfinite(min) && min < shownMax) to.Min = min;
    }
    to.LabelColor = from.color;
    to.Logarithmic = from.logarithmic;
  }

  // 7. The time axis.
  SetCfgText(look.Axes[kAxisBottom].Title, pages_.xLabel);
  look.Axes[kAxisBottom].LabelColor = pages_.xColor;

  // 8, 9, 10. Legend, title, depth.
  look.LegendVisible = pages_.legend != kLegendHide;
  look.LegendAlignment = pages_.legend == kLegendTop ? kLegendAlignTop : kLegendAlignBottom;
  SetCfgText(look.Title, pages_.title);
  if (pages_.threeD >= 1) {
    look.Percent3D = std::min(pages_.threeD, 100);
    look.View3D = 1;
  } else {
    look.View3D = 0;
  }

  // 11. The axis layout and one repaint.
  chart.SetLook(look);
  look_ = chart.Look();
  SelectTrace(styled_);
  return {};
}

}  // namespace quirlo::presentation
