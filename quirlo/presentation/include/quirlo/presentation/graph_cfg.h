// GRAPH_CFG: the settings record of one strip chart (its look, time window and scroll mode).
//
// The main window keeps it in "chart"/"chartcfg.txt", custom windows inside their window
// files; both store its memory image, so the record and its axis and series blocks are packed
// little-endian layouts with fixed offsets. Colours are 0x00BBGGRR; pen, brush, marker, bar
// and legend ordinals are the chart's own (see chart_style.h) and are kept as stored.
//
// A record read from disk may be short, foreign or damaged. SanitizeGraphCfg makes any one
// usable without touching the bytes the chart does not own (reserved fields, fields of other
// series types), so those come back unchanged when the chart stores it again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quirlo::presentation {

inline constexpr int kChartSeriesCount = 24;
inline constexpr int kChartAxisCount = 5;
inline constexpr int kChartBufferSize = 1023;       // samples collected before a batch is added
inline constexpr uint32_t kChartMaxPoints = 9000001;
inline constexpr uint32_t kChartMinPoints = 3;      // the chart editor's smallest window
inline constexpr uint32_t kChartDefaultPoints = 100;
inline constexpr uint32_t kMainChartPoints = 200;  // main chart without a stored record
inline constexpr int32_t kChartDefaultPercent = 15;

inline constexpr const char* kChartFolder = "chart";
inline constexpr const char* kChartFile = "chartcfg.txt";
inline constexpr const char* kTimeFormat = "h:nn:ss";
inline constexpr const char* kTimeFormatMs = "h:nn:ss.zzz";

// A colour as the record keeps it: 0x00BBGGRR.
constexpr int32_t CfgRgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Indices of the axis blocks in the record.
enum TAxisIndex : int {
  kAxisExtra1 = 0,  // "1st Y-Axis", series axis code 0
  kAxisExtra0 = 1,  // "2nd Y-Axis", code 1
  kAxisLeft = 2,    // "3rd Y-Axis", code 2
  kAxisRight = 3,   // "4th Y-Axis", code 3
  kAxisBottom = 4,
};

// Series types as stored; other values leave the series' type as it is.
enum TSeriesType : uint8_t { kTypeLine = 0, kTypePoint = 1, kTypeBar = 3, kTypeArea = 4 };

#pragma pack(push, 1)
struct TAxisCfg {
  char Title[64];
  uint8_t AutoMax;
  uint8_t AutoMin;
  double Min;
  double Max;
  int32_t LabelColor;
  uint8_t Logarithmic;
  uint8_t Reserved[255];
};

struct TSeriesCfg {
  uint8_t Active;
  int32_t Depth;  // -1 automatic, 0 flat
  uint8_t Type;
  uint8_t Dark3D;
  uint8_t Stacked;
  int32_t LineHeight;
  int32_t Color;
  uint8_t Stairs;
  uint8_t GradientVisible;
  int32_t GradientStart;
  int32_t GradientMiddle;
  int32_t GradientEnd;
  uint8_t PenVisible;
  uint8_t BrushStyle;
  uint8_t ColorEachLine;
  uint8_t ColorEachPoint;
  uint8_t PenDotted;
  uint8_t MarkersVisible;
  uint8_t MarkerStyle;
  int32_t MarkerColor;
  uint8_t MarkerOutlineDotted;
  uint8_t MarkerOutlineVisible;
  uint8_t MarksVisible;  // the value mark on the newest point
  int32_t MarkerFillColor;
  uint8_t MarkerFillStyle;
  uint8_t MarkerGradientVisible;
  int32_t MarkerGradientStart;
  int32_t MarkerGradientMiddle;
  int32_t MarkerGradientEnd;
  uint8_t Markers3D;
  uint8_t BarOutlineVisible;
  int32_t BarOutlineColor;
  uint8_t BarOutlineStyle;
  uint8_t BarOutlineDotted;
  uint8_t BarFillStyle;
  int32_t BarFillColor;
  uint8_t BarShape;
  uint8_t AreaOutlineVisible;
  int32_t LinePenColor;
  int32_t AreaOutlineColor;
  uint8_t LinePenStyle;
  uint8_t AreaOutlineStyle;
  uint8_t AreaOutlineDotted;
  uint8_t AreaFillStyle;
  int32_t AreaFillColor;
  uint8_t AreaBrushStyle;
  uint8_t Reserved1[4];
  uint8_t AxisCode;  // 0..3, see TAxisIndex
  uint8_t Reserved2[255];
};

struct GRAPH_CFG {
  int32_t Batch;
  uint32_t Points;
  uint32_t Interval;  // ms
  char TimeFormat[32];
  char Title[80];
  uint8_t ShowAll;
  uint8_t View3D;
  int32_t Width;
  int32_t Height;
  int32_t Top;
  int32_t Left;
  uint8_t LegendVisible;
  uint8_t LegendAlignment;
  // Five blocks of 342 bytes end at 1854; the int16 kept at 1852 is the last two reserved
  // bytes of the bottom axis's block.
  TAxisCfg Axes[kChartAxisCount];
  TSeriesCfg Series[kChartSeriesCount];
  int32_t Percent3D;
  uint8_t Reserved2[776];
  int16_t Reserved3;
};
#pragma pack(pop)

static_assert(sizeof(TAxisCfg) == 342);
static_assert(offsetof(TAxisCfg, Title) == 0);
static_assert(offsetof(TAxisCfg, AutoMax) == 64);
static_assert(offsetof(TAxisCfg, AutoMin) == 65);
static_assert(offsetof(TAxisCfg, Min) == 66);
static_assert(offsetof(TAxisCfg, Max) == 74);
static_assert(offsetof(TAxisCfg, LabelColor) == 82);
static_assert(offsetof(TAxisCfg, Logarithmic) == 86);
static_assert(offsetof(TAxisCfg, Reserved) == 87);

static_assert(sizeof(TSeriesCfg) == 354);
static_assert(offsetof(TSeriesCfg, Active) == 0);
static_assert(offsetof(TSeriesCfg, Depth) == 1);
static_assert(offsetof(TSeriesCfg, Type) == 5);
static_assert(offsetof(TSeriesCfg, Dark3D) == 6);
static_assert(offsetof(TSeriesCfg, Stacked) == 7);
static_assert(offsetof(TSeriesCfg, LineHeight) == 8);
static_assert(offsetof(TSeriesCfg, Color) == 12);
static_assert(offsetof(TSeriesCfg, Stairs) == 16);
static_assert(offsetof(TSeriesCfg, GradientVisible) == 17);
static_assert(offsetof(TSeriesCfg, GradientStart) == 18);
static_assert(offsetof(TSeriesCfg, GradientMiddle) == 22);
static_assert(offsetof(TSeriesCfg, GradientEnd) == 26);
static_assert(offsetof(TSeriesCfg, PenVisible) == 30);
static_assert(offsetof(TSeriesCfg, BrushStyle) == 31);
static_assert(offsetof(TSeriesCfg, ColorEachLine) == 32);
static_assert(offsetof(TSeriesCfg, ColorEachPoint) == 33);
static_assert(offsetof(TSeriesCfg, PenDotted) == 34);
static_assert(offsetof(TSeriesCfg, MarkersVisible) == 35);
static_assert(offsetof(TSeriesCfg, MarkerStyle) == 36);
static_assert(offsetof(TSeriesCfg, MarkerColor) == 37);
static_assert(offsetof(TSeriesCfg, MarkerOutlineDotted) == 41);
static_assert(offsetof(TSeriesCfg, MarkerOutlineVisible) == 42);
static_assert(offsetof(TSeriesCfg, MarksVisible) == 43);
static_assert(offsetof(TSeriesCfg, MarkerFillColor) == 44);
static_assert(offsetof(TSeriesCfg, MarkerFillStyle) == 48);
static_assert(offsetof(TSeriesCfg, MarkerGradientVisible) == 49);
static_assert(offsetof(TSeriesCfg, MarkerGradientStart) == 50);
static_assert(offsetof(TSeriesCfg, MarkerGradientMiddle) == 54);
static_assert(offsetof(TSeriesCfg, MarkerGradientEnd) == 58);
static_assert(offsetof(TSeriesCfg, Markers3D) == 62);
static_assert(offsetof(TSeriesCfg, BarOutlineVisible) == 63);
static_assert(offsetof(TSeriesCfg, BarOutlineColor) == 64);
static_assert(offsetof(TSeriesCfg, BarOutlineStyle) == 68);
static_assert(offsetof(TSeriesCfg, BarOutlineDotted) == 69);
static_assert(offsetof(TSeriesCfg, BarFillStyle) == 70);
static_assert(offsetof(TSeriesCfg, BarFillColor) == 71);
static_assert(offsetof(TSeriesCfg, BarShape) == 75);
static_assert(offsetof(TSeriesCfg, AreaOutlineVisible) == 76);
static_assert(offsetof(TSeriesCfg, LinePenColor) == 77);
static_assert(offsetof(TSeriesCfg, AreaOutlineColor) == 81);
static_assert(offsetof(TSeriesCfg, LinePenStyle) == 85);
static_assert(offsetof(TSeriesCfg, AreaOutlineStyle) == 86);
static_assert(offsetof(TSeriesCfg, AreaOutlineDotted) == 87);
static_assert(offsetof(TSeriesCfg, AreaFillStyle) == 88);
static_assert(offsetof(TSeriesCfg, AreaFillColor) == 89);
static_assert(offsetof(TSeriesCfg, AreaBrushStyle) == 93);
static_assert(offsetof(TSeriesCfg, Reserved1) == 94);
static_assert(offsetof(TSeriesCfg, AxisCode) == 98);
static_assert(offsetof(TSeriesCfg, Reserved2) == 99);

static_assert(sizeof(GRAPH_CFG) == 11132);
static_assert(offsetof(GRAPH_CFG, Batch) == 0);
static_assert(offsetof(GRAPH_CFG, Points) == 4);
static_assert(offsetof(GRAPH_CFG, Interval) == 8);
static_assert(offsetof(GRAPH_CFG, TimeFormat) == 12);
static_assert(offsetof(GRAPH_CFG, Title) == 44);
static_assert(offsetof(GRAPH_CFG, ShowAll) == 124);
static_assert(offsetof(GRAPH_CFG, View3D) == 125);
static_assert(offsetof(GRAPH_CFG, Width) == 126);
static_assert(offsetof(GRAPH_CFG, Height) == 130);
static_assert(offsetof(GRAPH_CFG, Top) == 134);
static_assert(offsetof(GRAPH_CFG, Left) == 138);
static_assert(offsetof(GRAPH_CFG, LegendVisible) == 142);
static_assert(offsetof(GRAPH_CFG, LegendAlignment) == 143);
static_assert(offsetof(GRAPH_CFG, Axes) == 144);
static_assert(offsetof(GRAPH_CFG, Axes[kAxisBottom].Reserved) + 253 == 1852);
static_assert(offsetof(GRAPH_CFG, Series) == 1854);
static_assert(offsetof(GRAPH_CFG, Percent3D) == 10350);
static_assert(offsetof(GRAPH_CFG, Reserved2) == 10354);
static_assert(offsetof(GRAPH_CFG, Reserved3) == 11130);

// The look of a new chart (points 100, interval 100, batch 1, only trace 1 shown, traces 2
// and 3 on the "2nd Y-Axis", trace 4 on the "1st Y-Axis", the rest on the left axis).
GRAPH_CFG DefaultGraphCfg();
// Default colour of trace `index` (0-based), 0x00BBGGRR.
int32_t DefaultTraceColor(int index);

// Makes any record usable: batch 1..1023, points 3..9 000 001, interval at least 1, finite
// axis limits in order, axis codes 0..3 (others mean the left axis), 3-D percent 1..100,
// every text NUL-terminated within its field. Leaves reserved bytes and ordinals alone.
void SanitizeGraphCfg(GRAPH_CFG& cfg);

// Text of a NUL-terminated field (stops at the field's end when a record has no NUL), and
// the reverse: `text` cut to fit with its NUL, the rest of the field zeroed.
std::string CfgText(const char* field, std::size_t size);
void SetCfgText(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
std::string CfgText(const char (&field)[N]) {
  return CfgText(field, N);
}
template <std::size_t N>
void SetCfgText(char (&field)[N], std::string_view text) {
  SetCfgText(field, N, text);
}

}  // namespace quirlo::presentation
