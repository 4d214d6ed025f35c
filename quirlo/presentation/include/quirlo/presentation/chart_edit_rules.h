// The chart editor ("Chart Editor") without its widgets: what its five pages hold, how a
// chart is read into them, the trace style being edited on the Styles page, and how the
// pages are applied back to the chart.
//
// The editor works on the look the chart shows (TChartLogic::Look) and gives it back whole
// (SetLook); the scroll window and "Show all data" go through the chart's own operations
// (SetScrollMinutes, SetShowAll), which keep the chart's record. How a look is drawn stays
// the chart's business, so the editor never maps a record onto a plot itself.
//
// Apply runs in a fixed order: the style being edited goes to its trace, then every
// trace's box, colour and axis, the scroll mode and window, the four vertical axes, the time
// axis, the legend, the title, the 3-D depth, and last the axis layout and one repaint.
// The hours and minutes are read before anything changes: a text that is not a number
// leaves the chart as it was. A manual limit that would leave an axis an empty or inverted
// range is not applied; that limit keeps its value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quirlo/presentation/chart_rules.h"
#include "quirlo/presentation/graph_cfg.h"

namespace quirlo::presentation {

inline constexpr int kEditAxisCount = 4;  // the vertical axes, by axis code
// The smallest scroll window: 10 seconds, as the editor writes it.
inline constexpr double kMinScrollMinutes = 0.1667;
inline constexpr double kMaxScrollHours = 24.0;
inline constexpr double kMaxScrollMinutes = 60.0;

// "Top", "Bottom", "Hide" and the record's alignment ordinals for the first two.
enum TLegendChoice : int { kLegendTop = 0, kLegendBottom = 1, kLegendHide = 2 };
inline constexpr uint8_t kLegendAlignTop = 2;
inline constexpr uint8_t kLegendAlignBottom = 3;

// Bar shapes the editor sets: a plain rectangle, or the gradient-filled one.
inline constexpr uint8_t kBarShapeRectangle = 0;
inline constexpr uint8_t kBarShapeGradient = 6;
inline constexpr uint8_t kBrushSolid = 0;
inline constexpr uint8_t kBrushClear = 1;

// The editor's names of the vertical axes; index = axis code.
inline constexpr std::array<const char*, kEditAxisCount> kAxisChoiceNames = {
    "1st Y-Axis", "2nd Y-Axis", "3rd Y-Axis", "4th Y-Axis"};

// The "Point Style" items in the order shown, and the marker style each one sets.
inline constexpr int kPointItemCount = 7;
inline constexpr std::array<const char*, kPointItemCount> kPointStyleNames = {
    "Rectangle", "Triangle", "Circle", "Star", "Cross", "Diamond", "None"};
inline constexpr std::array<uint8_t, kPointItemCount> kPointStyleOrdinals = {0, 2, 1, 6, 4, 7, 9};
inline constexpr int kPointItemRectangle = 0;
inline constexpr int kPointItemNone = 6;
// The item of a marker style; -1 for a style no item sets.
int PointStyleItem(uint8_t markerStyle);

// The scroll window as the X-Axis page shows it: whole hours and the minutes left, both
// with two decimals.
struct TScrollFields {
  std::string hours;
  std::string minutes;
};
TScrollFields SplitScrollWindow(double minutes);

// The window the fields ask for, in minutes: an empty field counts 0; above 24 hours counts
// 24 hours, above 60 minutes 60; less than 10 seconds becomes 10 seconds. A field that is not
// a number gives no window and the conversion's message naming its text.
struct TScrollWindow {
  bool ok = false;
  double minutes = 0.0;
  std::string error;
};
TScrollWindow ScrollWindowMinutes(std::string_view hours, std::string_view minutes);

// The colour a trace is shown in: a point series shows its markers' colour.
int32_t TraceColor(const TSeriesCfg& series);
// Gives a trace a new colour: the series colour and every fill, marker and pen colour that
// followed it (a point series' markers always).
void SetTraceColor(TSeriesCfg& series, int32_t color);

// The option boxes of the Styles page.
struct TStyleOptions {
  bool stairs = false;
  bool digital = false;   // the value mark on the newest point
  bool gradient = false;
  bool colors = false;    // colour each line and each point
  bool hollow = false;
  bool dotted = false;
  bool noBorder = false;
  bool threeD = false;
  int pointItem = kPointItemNone;  // -1: a marker style no item names
};
// What can be changed for the type being edited.
struct TStyleEnables {
  bool pointStyle = true;
  bool stairs = true;
};

TStyleOptions ReadStyleOptions(const TSeriesCfg& series);
TStyleEnables StyleEnables(uint8_t type);
// Writes every option into the fields the series' type uses (see the .cpp for each).
void ApplyStyleOptions(TSeriesCfg& series, const TStyleOptions& options);
// The point style item: the marker style, markers hidden exactly for "None". Bars have none.
void ApplyPointStyle(TSeriesCfg& series, int item);

struct TEditAxis {
  std::string title;
  bool autoMax = true;
  bool autoMin = true;
  double min = 0.0;
  double max = 100.0;
  int32_t color = 0;
  bool logarithmic = false;
};

struct TEditTrace {
  bool shown = false;
  int32_t color = 0;
  int axis = kAxisLeft;  // axis code 0..3
};

struct TChartEditPages {
  // "Chart"
  std::string title;
  int legend = kLegendBottom;
  int threeD = 0;  // the depth slider, 0 (off) .. 100
  // "X-Axis"
  std::string xLabel;
  int32_t xColor = 0;
  bool showAll = false;
  std::string hours;
  std::string minutes;
  // "Y-Axes", by axis code
  std::array<TEditAxis, kEditAxisCount> yAxes{};
  // "Traces"
  std::array<TEditTrace, kChartSeriesCount> traces{};
};

// The lowest and highest value of a trace's points.
struct TValueSpan {
  bool any = false;
  double lo = 0.0;
  double hi = 0.0;
  void Add(const TValueSpan& other);
};

// What the chart shows at the moment of applying, beyond its look: each trace's values and
// the range each vertical axis shows.
struct TChartNow {
  std::array<TValueSpan, kChartSeriesCount> traces{};
  std::array<double, kEditAxisCount> axisMin{};
  std::array<double, kEditAxisCount> axisMax{};
};

class TChartEditor {
 public:
  // Reads the chart into the pages; trace 1 is the one being styled.
  explicit TChartEditor(const TChartLogic& chart);

  TChartEditPages& Pages() { return pages_; }
  const TChartEditPages& Pages() const { return pages_; }

  // Styles page. The preview holds the style being edited; its type is the trace's type.
  int StyledTrace() const { return styled_; }
  const TSeriesCfg& Preview() const { return preview_; }
  const TStyleOptions& Options() const { return options_; }
  const TStyleEnables& Enables() const { return enables_; }
  // Another trace: its style as the chart has it (edits not applied are dropped), in the
  // colour its Traces row holds.
  void SelectTrace(int index);
  // Line, point, bar or area; the option boxes are then written into the new type.
  void SetStyleType(uint8_t type);
  void SetPointStyle(int item);
  // Any option box changed.
  void SetOptions(const TStyleOptions& options);
  // A Traces row's colour; the preview follows when it is the trace being styled.
  void SetRowColor(int row, int32_t color);
  // The Styles page's colour; the row of the trace being styled follows.
  void SetStyleColor(int32_t color);

  // OK or "Apply": empty when applied, else the message to show (nothing was changed).
  std::string Apply(TChartLogic& chart, const TChartNow& now);

 private:
  void Read(const TChartLogic& chart);

  GRAPH_CFG look_{};  // the chart's look when last read or applied
  TChartEditPages pages_;
  int styled_ = 0;
  TSeriesCfg preview_{};
  TStyleOptions options_;
  TStyleEnables enables_;
};

}  // namespace quirlo::presentation
