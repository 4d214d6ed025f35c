// A plot and a clock for the chart rules: the series as plain vectors, the bottom axis as two
// doubles mapped onto a plot `width` pixels wide, and a clock the test sets.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "quirlo/presentation/chart_rules.h"

namespace quirlo::presentation::testing {

// Time is in days; Advance converts milliseconds with kMsPerDay, and the replay fields come back
// exactly as the test sets them.
class FakeChartClock final : public TChartClock {
 public:
  double now = 46000.5;  // a day in 2025 at noon
  bool replay = false;
  double replayTime = 0.0;
  double Now() const override { return now; }
  bool ReplayActive() const override { return replay; }
  double ReplayTime() const override { return replayTime; }
  void Advance(double ms) { now += ms / kMsPerDay; }
};

// Each series keeps keys and values as parallel vectors that every mutator changes together;
// repaints and rangeSets count calls so tests can check how often the chart redrew or moved the
// bottom axis.
class FakeChartPlot final : public TChartPlot {
 public:
  struct Series {
    std::vector<double> keys, values;
  };
  std::array<Series, kChartSeriesCount> series;
  double lo = 0.0, hi = 1.0;
  int width = 800;
  int repaints = 0;
  int rangeSets = 0;
  bool ms = false;
  bool marksShown = true;
  GRAPH_CFG look{};
  TAxisLayout layout;
  std::vector<TChartTag> tags;

  int Count(int s) const override { return int(series[s].keys.size()); }
  double KeyAt(int s, int i) const override { return series[s].keys[i]; }
  double ValueAt(int s, int i) const override { return series[s].values[i]; }
  void GetPoints(int s, std::vector<double>& k, std::vector<double>& v) const override {
    k = series[s].keys;
    v = series[s].values;
  }
  void Append(int s, const double* k, const double* v, int n) override {
    series[s].keys.insert(series[s].keys.end(), k, k + n);
    series[s].values.insert(series[s].values.end(), v, v + n);
  }
  // Erases the first n points of both vectors; n must not exceed the series size.
  void RemoveOldest(int s, int n) override {
    series[s].keys.erase(series[s].keys.begin(), series[s].keys.begin() + n);
    series[s].values.erase(series[s].values.begin(), series[s].values.begin() + n);
  }
  void SetPoints(int s, const std::vector<double>& k, const std::vector<double>& v) override {
    series[s].keys = k;
    series[s].values = v;
  }
  void SetBottomRange(double l, double h) override {
    lo = l;
    hi = h;
    ++rangeSets;
  }
  double BottomMin() const override { return lo; }
  double BottomMax() const override { return hi; }
  int KeyToPixel(double x) const override {
    // The negated test also catches a NaN end, giving pixel 0 for an empty, reversed or undefined
    // range.
    if (!(hi > lo)) return 0;
    // With lo 0, hi 1 and width 800, key 0.5 maps to 400 and key -0.001 floors to -1; the clamp
    // keeps far keys inside int range before the conversion.
    return int(std::clamp(std::floor((x - lo) / (hi - lo) * width), -1e9, 1e9));
  }
  void SetTimeFormat(bool m) override { ms = m; }
  void ApplyLook(const GRAPH_CFG& l, const TAxisLayout& a) override {
    look = l;
    layout = a;
  }
  void SetValueMarksShown(bool shown) override { marksShown = shown; }
  void AddTag(const TChartTag& tag) override { tags.push_back(tag); }
  void ClearTags() override { tags.clear(); }
  void Repaint() override { ++repaints; }
};

}  // namespace quirlo::presentation::testing
