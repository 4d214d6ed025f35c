/*
 * Builds the default chart configuration, repairs one that came from elsewhere, and reads and
 * writes its fixed-size text fields. DefaultGraphCfg fills every axis and series and takes each
 * trace's colours from DefaultTraceColor. SanitizeGraphCfg clamps the counts, terminates each text
 * field and puts each axis range in order. CfgText and SetCfgText treat the char arrays as buffers
 * of a known size that may lack a terminator.
 */
#include "quirlo/presentation/graph_cfg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quirlo::presentation {

namespace {

// One title per axis, in axis order; the last entry is the X axis.
constexpr const char* kAxisTitles[kChartAxisCount] = {"Y-Axis 1", "Y-Axis 2", "Y-Axis",
                                                      "Y-Axis 4", "X-Axis"};

}  // namespace

int32_t DefaultTraceColor(int index) {
  switch (index) {
    case 0: return CfgRgb(255, 0, 0);    // red: no other trace uses it
    case 1: return CfgRgb(0, 0, 255);    // blue
    case 2: return CfgRgb(0, 128, 0);    // green: no other trace uses it
    case 3: return CfgRgb(128, 0, 128);  // purple
    case 4: return CfgRgb(128, 128, 0);  // olive
    case 5: return CfgRgb(255, 128, 0);  // orange
    // Every index from 6 upward shares this colour.
    default: return CfgRgb(128, 0, 0);   // maroon
  }
}

GRAPH_CFG DefaultGraphCfg() {
  GRAPH_CFG cfg{};
  cfg.Batch = 1;
  cfg.Points = kChartDefaultPoints;
  cfg.Interval = 100;
  SetCfgText(cfg.TimeFormat, kTimeFormat);
  SetCfgText(cfg.Title, "Title");
  cfg.ShowAll = 0;
  cfg.View3D = 1;
  cfg.Width = 436;
  cfg.Height = 285;
  cfg.LegendVisible = 1;
  cfg.LegendAlignment = 3;  // bottom
  for (int a = 0; a < kChartAxisCount; ++a) {
    TAxisCfg& axis = cfg.Axes[a];
    SetCfgText(axis.Title, kAxisTitles[a]);
    axis.AutoMax = 1;
    axis.AutoMin = 1;
    axis.Min = 0.0;
    axis.Max = 100.0;
    axis.LabelColor = 0;
  }
  for (int i = 0; i < kChartSeriesCount; ++i) {
    TSeriesCfg& s = cfg.Series[i];
    // Only the first series is active in the defaults.
    s.Active = i == 0 ? 1 : 0;
    s.Depth = -1;
    s.Type = kTypeLine;
    s.LineHeight = 1;
    s.Color = DefaultTraceColor(i);
    s.PenVisible = 1;
    s.MarkerStyle = 0;  // rectangle, hidden
    s.MarkerColor = s.Color;
    s.MarkerOutlineVisible = 1;
    s.MarksVisible = (i == 0 || i == 3) ? 0 : 1;
    s.MarkerFillColor = s.Color;
    s.BarOutlineVisible = 1;
    s.BarFillColor = s.Color;
    s.LinePenColor = s.Color;
    s.AreaOutlineVisible = 1;
    s.AreaFillColor = s.Color;
    // Series 1 and 2 go on kAxisExtra0, series 3 on kAxisExtra1, and every other series on
    // kAxisLeft.
    s.AxisCode = i == 1 || i == 2 ? kAxisExtra0 : i == 3 ? kAxisExtra1 : kAxisLeft;
  }
  cfg.Percent3D = kChartDefaultPercent;
  return cfg;
}

void SanitizeGraphCfg(GRAPH_CFG& cfg) {
  // The unary plus hands std::clamp a temporary copy of the value, not a reference to the field.
  cfg.Batch = std::clamp<int32_t>(+cfg.Batch, 1, kChartBufferSize);
  cfg.Points = std::clamp<uint32_t>(+cfg.Points, kChartMinPoints, kChartMaxPoints);
  // Only a zero or negative interval is reset; any large positive value is kept.
  if (cfg.Interval < 1) cfg.Interval = 100;
  // Forcing the last byte to NUL bounds every later read of the text, even when stored text filled
  // the whole array.
  cfg.TimeFormat[sizeof cfg.TimeFormat - 1] = '\0';
  cfg.Title[sizeof cfg.Title - 1] = '\0';
  for (TAxisCfg& axis : cfg.Axes) {
    axis.Title[sizeof axis.Title - 1] = '\0';
    double lo = axis.Min;
    double hi = axis.Max;
    if (!std::isfinite(lo)) lo = 0.0;
    // Worked cases: Min NaN and Max infinite gives 0 to 100; Min 50 and Max NaN gives 50 to 150;
    // Min 10 and Max 5 is swapped to 5 to 10.
    if (!std::isfinite(hi)) hi = lo + 100.0;
    if (lo > hi) std::swap(lo, hi);
    axis.Min = lo;
    axis.Max = hi;
  }
  for (TSeriesCfg& s : cfg.Series) {
    // Any code above kAxisRight falls back to the left axis.
    if (s.AxisCode > kAxisRight) s.AxisCode = kAxisLeft;
  }
  if (cfg.Percent3D < 1 || cfg.Percent3D > 100) cfg.Percent3D = kChartDefaultPercent;
}

std::string CfgText(const char* field, std::size_t size) {
  // strnlen stops at size, so an array with no terminator yields at most size characters.
  return std::string(field, ::strnlen(field, size));
}

void SetCfgText(char* field, std::size_t size, std::string_view text) {
  // size must be at least 1. At most size minus 1 characters are copied and the rest is zeroed, so
  // the field always ends in NUL. For example, size 8 and "Hello World" store "Hello W".
  const std::size_t n = std::min(text.size(), size - 1);
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), n);
}

}  // namespace quirlo::presentation
