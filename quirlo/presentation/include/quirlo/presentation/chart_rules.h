// The rules of a strip chart without its widgets: sampling on the graph tick, the batch
// buffers, scrolling and "Show all data" compression of the time axis, event tags and their
// palette, the vertical-axis layout, and the exchange with the GRAPH_CFG record.
//
// The chart draws through TChartPlot (series points, the bottom axis, x to pixel, repaint and
// the look), and takes the time from TChartClock; the widget TChartFrame puts a QCustomPlot
// behind the one and the wall clock with the replay state behind the other, tests put fakes.
//
// x is local date-time in days since 1899-12-30, the same doubles the recorder's lines, the
// replay and the exporter use, so tags and TagTextAt compare exact values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/presentation/display_hub.h"
#include "quirlo/presentation/graph_cfg.h"

namespace quirlo::presentation {

inline constexpr double kMsPerDay = 86400000.0;
inline constexpr std::size_t kTagTextLimit = 335;
inline constexpr int kCompressEvery = 200;   // compression works on every 201st tick
inline constexpr int kCompressKeepNewest = 50;
// While held the series grow; past this many samples (or the window, if larger) the oldest
// ones left of the visible range go.
inline constexpr int kHeldSampleLimit = 100000;
// Marker styles the rules themselves name (the rest are in chart_style.h).
inline constexpr uint8_t kMarkerRectangle = 0;
inline constexpr uint8_t kMarkerNone = 9;

// Copies the fields that a series of `type` uses (and those of every type) from one series
// block to another; the fields of other types keep their bytes.
void CopySeriesFields(TSeriesCfg& to, const TSeriesCfg& from, uint8_t type);

// Tag colours as 0x00BBGGRR: tag n is drawn in entry n % 10.
int32_t TagColor(int number);
// The tag list's item for tag `number` (1-based): "  3 Valve opened " / " 12 text ".
std::string TagItemText(int number, const std::string& text);

// The time of a chart: local date-time, or the replay's time while a replay runs.
class TChartClock {
 public:
  virtual ~TChartClock() = default;
  virtual double Now() const = 0;  // local date-time, days
  virtual bool ReplayActive() const = 0;
  virtual double ReplayTime() const = 0;
  // The stamp of a sample taken now.
  double Stamp() const { return ReplayActive() ? ReplayTime() : Now(); }
};

// The local date-time of this moment in days since 1899-12-30.
double LocalDateTimeNow();

// The program's chart time: the wall clock, or the replay's position while one runs.
class TLiveChartClock final : public TChartClock {
 public:
  explicit TLiveChartClock(const acquisition::TAcquisitionState& state) : state_(state) {}
  double Now() const override { return LocalDateTimeNow(); }
  bool ReplayActive() const override { return state_.RunFlags.ReplayActive.load(); }
  double ReplayTime() const override { return state_.ReplayTime.load(); }

 private:
  const acquisition::TAcquisitionState& state_;
};

// What all charts of the program share: the first graph tick re-fits whichever chart takes
// it, and one counter paces the compression of every chart in "Show all data".
struct TChartShared {
  bool firstTick = true;
  int compressCounter = 0;
};

// Which vertical axes show and how they sit. Indexed by axis code (0..3).
struct TAxisLayout {
  std::array<bool, 4> visible{};
  std::array<bool, 4> axisLine{};  // draws its axis line
  std::array<bool, 4> grid{};      // draws its grid
  std::array<int, 2> offset{};     // pixel offset of the extra axes (codes 0 and 1)
  int leftMargin = 35;
  int rightMargin = 30;
};
TAxisLayout ComputeAxisLayout(const GRAPH_CFG& look, bool millisecondFormat);

struct TChartTag {
  double x = 0.0;
  std::string text;  // at most 335 characters
  int number = 0;    // 1-based, in order of adding
};

// The drawing side of a chart.
class TChartPlot {
 public:
  virtual ~TChartPlot() = default;
  virtual int Count(int series) const = 0;
  virtual double KeyAt(int series, int index) const = 0;
  virtual double ValueAt(int series, int index) const = 0;
  // Every point of a series.
  virtual void GetPoints(int series, std::vector<double>& keys,
                         std::vector<double>& values) const = 0;
  // Adds n points at the end of a series (keys never below its last key).
  virtual void Append(int series, const double* keys, const double* values, int n) = 0;
  // Drops the oldest n points of a series.
  virtual void RemoveOldest(int series, int n) = 0;
  // Replaces every point of a series.
  virtual void SetPoints(int series, const std::vector<double>& keys,
                         const std::vector<double>& values) = 0;
  virtual void SetBottomRange(double lo, double hi) = 0;
  virtual double BottomMin() const = 0;
  virtual double BottomMax() const = 0;
  // Horizontal pixel of x under the current bottom range.
  virtual int KeyToPixel(double x) const = 0;
  virtual void SetTimeFormat(bool milliseconds) = 0;
  // The whole look (title, legend, axes, series styles) and the vertical-axis layout.
  virtual void ApplyLook(const GRAPH_CFG& look, const TAxisLayout& layout) = 0;
  virtual void SetValueMarksShown(bool shown) = 0;
  virtual void AddTag(const TChartTag& tag) = 0;
  virtual void ClearTags() = 0;
  virtual void Repaint() = 0;
};

class TChartLogic {
 public:
  // `cfg` is the owner's record; the chart writes its defaults into it (the owner then loads
  // a stored record over it and calls ApplySettings). The record, plot, clock and shared
  // state outlive the chart.
  TChartLogic(GRAPH_CFG& cfg, TChartPlot& plot, const TChartClock& clock, TChartShared& shared);

  // One graph tick with the channel values of this moment.
  void Tick(const acquisition::TChannelValueArray& values);
  void SetInterval(int ms);
  void SetScrollMinutes(double minutes);
  double WindowMinutes() const;
  void SetShowAll(bool on) { cfg_.ShowAll = on ? 1 : 0; }
  bool ShowAll() const { return cfg_.ShowAll != 0; }
  void Clear();
  void AddEventTag(const std::string& text, double x);
  std::string TagTextAt(double x) const;
  const std::vector<TChartTag>& Tags() const { return tags_; }
  // The newest point's time of series 1, or the time of a sample taken now when it is empty.
  double LastX() const;

  void StoreSettings(GRAPH_CFG& out) const;
  void StoreSettings() { StoreSettings(cfg_); }
  // Makes the owner's record sane and applies it.
  void ApplySettings();
  // A saved file's series; `addTag` receives every labelled point of series 1 (the hub's
  // AddEventTag, which comes back here and to every other chart).
  void LoadSeries(const TSavedSeries& series,
                  const std::function<void(const std::string&, double)>& addTag);

  // Hold, zoom and mouse scroll.
  bool Held() const { return hold_; }
  void SetHold(bool on);
  bool Zoomed() const { return zoomed_; }
  // A zoom rectangle was drawn: call before the axes take the zoomed ranges.
  void Zoom();
  void UndoZoom();  // drawn right to left
  // The user scrolls the axes with the mouse: call before they move.
  void MouseScroll();
  bool Scrolled() const { return scrolled_; }

  void ResetTimeAxis();  // [now, now + window]
  void FitTimeAxis();    // [first, first + window], or [first, last] in "Show all data"
  double WindowDays() const;

  GRAPH_CFG& Record() { return cfg_; }
  int Collected() const { return collected_; }
  // The look after an outside change (the chart editor): the layout is worked out again.
  void LookChanged();
  // The look the chart shows, and a new one put in its place as it stands (the chart editor
  // has checked it): series types, axis limits and all.
  const GRAPH_CFG& Look() const { return look_; }
  void SetLook(const GRAPH_CFG& look) {
    look_ = look;
    LookChanged();
  }

 private:
  void Scroll();
  void Compress();
  void CompressRuns();
  void LimitHeldSeries();
  void SetRange(double lo, double hi);
  void ClearSeries();
  void ApplyAxis(int index, const TAxisCfg& from);

  GRAPH_CFG& cfg_;
  TChartPlot& plot_;
  const TChartClock& clock_;
  TChartShared& shared_;
  GRAPH_CFG look_;  // what the chart shows
  std::array<std::array<double, kChartBufferSize>, kChartSeriesCount> buffers_{};
  std::array<double, kChartBufferSize> times_{};
  int collected_ = 0;
  std::vector<TChartTag> tags_;
  bool msFormat_ = false;
  bool hold_ = false;
  bool zoomed_ = false;
  bool scrolled_ = false;
  struct TMarkerSave {
    uint8_t visible, outline, style;
  };
  std::array<TMarkerSave, kChartSeriesCount> zoomSave_{};
  // The time axis before a zoom or a mouse scroll took it; back when the hold ends.
  double heldLo_ = 0.0;
  double heldHi_ = 0.0;
};

}  // namespace quirlo::presentation
