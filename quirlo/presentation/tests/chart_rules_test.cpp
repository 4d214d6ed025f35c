#include "quirlo/presentation/chart_rules.h"

#include <gtest/gtest.h>

#include <memory>

#include "chart_fakes.h"

namespace quirlo::presentation {
namespace {

using testing::FakeChartClock;
using testing::FakeChartPlot;

// One chart on a fake plot and clock; the first tick of the program has passed unless a test
// says otherwise.
struct ChartFixture {
  GRAPH_CFG cfg{};
  FakeChartPlot plot;
  FakeChartClock clock;
  TChartShared shared;
  std::unique_ptr<TChartLogic> chart;

  explicit ChartFixture(uint32_t points = 100, int interval = 100) {
    chart = std::make_unique<TChartLogic>(cfg, plot, clock, shared);
    cfg.Points = points;
    chart->SetInterval(interval);
    chart->ApplySettings();
    chart->ResetTimeAxis();
  }
  acquisition::TChannelValueArray Values(double base) {
    acquisition::TChannelValueArray v{};
    for (int i = 0; i < kChartSeriesCount; ++i) v[i] = base + i;
    return v;
  }
  // `n` ticks `ms` apart, values base, base + 1, ...
  void Ticks(int n, double ms, double base = 0.0) {
    for (int k = 0; k < n; ++k) {
      chart->Tick(Values(base + k));
      clock.Advance(ms);
    }
  }
  double Seconds(double days) const { return days * 86400.0; }
};

TEST(ChartRulesTest, ScrollWindowAtOneSecond) {
  ChartFixture f(100, 1000);
  const double start = f.clock.now;
  EXPECT_NEAR(f.Seconds(f.plot.hi - f.plot.lo), 98.0, 1e-6);
  f.Ticks(100, 1000);
  // The trace grows across a window that stays put.
  EXPECT_EQ(f.plot.Count(0), 100);
  EXPECT_DOUBLE_EQ(f.plot.lo, start);
  f.Ticks(1, 1000, 100);
  EXPECT_EQ(f.plot.Count(0), 100);
  EXPECT_EQ(f.plot.Count(23), 100);
  EXPECT_DOUBLE_EQ(f.plot.lo, f.plot.KeyAt(0, 0));
  EXPECT_DOUBLE_EQ(f.plot.hi, f.plot.KeyAt(0, 99));
  EXPECT_DOUBLE_EQ(f.plot.ValueAt(0, 0), 1.0);  // the first sample went
  EXPECT_EQ(f.plot.repaints, 101 + 1);           // one per batch (and one for the settings)
}

TEST(ChartRulesTest, FiftyMillisecondsBatchesTwoAndShowsMilliseconds) {
  ChartFixture f;
  f.chart->SetInterval(50);
  EXPECT_TRUE(f.plot.ms);
  EXPECT_EQ(+f.cfg.Batch, 2);
  const int repaints = f.plot.repaints;
  f.Ticks(1, 50);
  EXPECT_EQ(f.plot.Count(0), 0);
  EXPECT_EQ(f.chart->Collected(), 1);
  f.Ticks(1, 50);
  EXPECT_EQ(f.plot.Count(0), 2);
  EXPECT_EQ(f.plot.repaints, repaints + 1);
  f.chart->SetInterval(100);
  EXPECT_FALSE(f.plot.ms);
  EXPECT_EQ(+f.cfg.Batch, 1);
}

TEST(ChartRulesTest, StoredBatchAboveTheBuffersIsClamped) {
  ChartFixture f(5000);
  f.cfg.Batch = 100000;  // as a damaged record would give
  f.Ticks(kChartBufferSize - 1, 100);
  EXPECT_EQ(f.plot.Count(0), 0);
  f.Ticks(1, 100);
  EXPECT_EQ(f.plot.Count(0), kChartBufferSize);
}

TEST(ChartRulesTest, WindowMinutesAndPointsBelowThree) {
  ChartFixture f(100, 1000);
  f.chart->SetScrollMinutes(2.0);
  EXPECT_EQ(+f.cfg.Points, 121u);
  EXPECT_DOUBLE_EQ(f.chart->WindowMinutes(), 119.0 / 60.0);
  // A window of no samples would delete every sample on each tick.
  f.chart->SetScrollMinutes(0.0);
  EXPECT_EQ(+f.cfg.Points, 3u);
  f.Ticks(10, 1000);
  EXPECT_EQ(f.plot.Count(0), 3);
  EXPECT_LT(f.plot.lo, f.plot.hi);
}

TEST(ChartRulesTest, SlowTicksKeepTheNewestSampleInView) {
  // The hub slowed the timer to 400 ms while the chart's window is for 100 ms samples.
  ChartFixture f(100, 100);
  f.Ticks(60, 400);
  EXPECT_EQ(f.plot.Count(0), 60);
  const double last = f.plot.KeyAt(0, 59);
  EXPECT_DOUBLE_EQ(f.plot.hi, last);
  EXPECT_NEAR(f.plot.hi - f.plot.lo, f.chart->WindowDays(), 1e-9);
}

TEST(ChartRulesTest, ClockSteppingBackRestartsTheTrace) {
  ChartFixture f;
  f.Ticks(20, 100);
  f.chart->AddEventTag("before", f.plot.KeyAt(0, 5));
  f.clock.Advance(-3600000.0);  // summer time ends
  f.Ticks(1, 100, 50);
  EXPECT_EQ(f.plot.Count(0), 1);
  EXPECT_EQ(f.plot.ValueAt(0, 0), 50.0);
  EXPECT_LE(f.plot.lo, f.plot.KeyAt(0, 0));
  EXPECT_GT(f.plot.hi, f.plot.KeyAt(0, 0));
  EXPECT_EQ(f.chart->Tags().size(), 1u);
}

TEST(ChartRulesTest, ReplayWindowFollowsTheReplayTime) {
  ChartFixture f(100, 1000);
  f.clock.replay = true;
  f.clock.replayTime = 45000.25;
  for (int k = 0; k < 3; ++k) {
    f.chart->Tick(f.Values(k));
    f.clock.replayTime += 1000 / kMsPerDay;
  }
  EXPECT_DOUBLE_EQ(f.plot.KeyAt(0, 0), 45000.25);
  EXPECT_DOUBLE_EQ(f.plot.lo, 45000.25);
  EXPECT_NEAR(f.Seconds(f.plot.hi - f.plot.lo), 98.0, 1e-6);
  // A tag on an empty chart takes the replay's time, not 0.
  f.chart->Clear();
  EXPECT_DOUBLE_EQ(f.chart->LastX(), f.clock.replayTime);
  f.clock.replay = false;
  EXPECT_DOUBLE_EQ(f.chart->LastX(), f.clock.now);
}

TEST(ChartRulesTest, FirstTickOfTheProgramRefitsOnce) {
  ChartFixture f;
  f.shared.firstTick = true;
  f.clock.Advance(60000);
  f.Ticks(1, 100);
  EXPECT_FALSE(f.shared.firstTick);
  EXPECT_DOUBLE_EQ(f.plot.lo, f.plot.KeyAt(0, 0));
}

TEST(ChartRulesTest, ShowAllThinsAPixelColumnToTwoSamples) {
  ChartFixture f;
  f.chart->SetShowAll(true);
  f.shared.compressCounter = -100000;  // no run until the samples are in
  const double start = f.clock.now;
  // 300 samples 1 ms apart: one pixel column once the axis spans two days.
  // Values of series 0 dip to -5 twice and peak at 9 twice.
  for (int k = 0; k < 300; ++k) {
    acquisition::TChannelValueArray v = f.Values(k % 7);
    if (k == 10 || k == 200) v[0] = -5;
    if (k == 50 || k == 120) v[0] = 9;
    f.chart->Tick(v);
    f.clock.Advance(1);
  }
  // Then 51 samples an hour apart: each on a pixel of its own.
  for (int k = 0; k < 51; ++k) {
    f.clock.Advance(3600000.0);
    if (k == 50) f.shared.compressCounter = kCompressEvery;  // the compression's tick
    f.chart->Tick(f.Values(0));
  }
  for (int s = 0; s < kChartSeriesCount; ++s) EXPECT_EQ(f.plot.Count(s), 2 + 51) << s;
  EXPECT_EQ(f.plot.ValueAt(0, 0), 9.0);   // earliest of the highest, k = 50
  EXPECT_EQ(f.plot.ValueAt(0, 1), -5.0);  // latest of the lowest, k = 200
  // Series 2 keeps its own extremes: the earliest 7 (k = 6) and the latest 1 (k = 294).
  EXPECT_EQ(f.plot.ValueAt(1, 0), 7.0);
  EXPECT_EQ(f.plot.ValueAt(1, 1), 1.0);
  EXPECT_NEAR(f.plot.KeyAt(1, 0), start + 6 / kMsPerDay, 1e-9);
  EXPECT_NEAR(f.plot.KeyAt(0, 0), start + 50 / kMsPerDay, 1e-9);
  EXPECT_NEAR(f.plot.KeyAt(0, 1), start + 200 / kMsPerDay, 1e-9);
  EXPECT_EQ(f.shared.compressCounter, 0);
  EXPECT_DOUBLE_EQ(f.plot.lo, f.plot.KeyAt(0, 0));
  EXPECT_DOUBLE_EQ(f.plot.hi, f.plot.KeyAt(0, 52));
}

TEST(ChartRulesTest, HoldKeepsTheAxisAndHidesValueMarksButBoundsGrowth) {
  ChartFixture f(100, 100);
  f.Ticks(100, 100);
  f.chart->SetHold(true);
  const double lo = f.plot.lo, hi = f.plot.hi;
  f.Ticks(50, 100);
  EXPECT_EQ(f.plot.Count(0), 150);
  EXPECT_EQ(f.plot.lo, lo);
  EXPECT_EQ(f.plot.hi, hi);
  EXPECT_FALSE(f.plot.marksShown);
  f.chart->SetHold(false);
  EXPECT_TRUE(f.plot.marksShown);
  f.Ticks(1, 100);
  EXPECT_EQ(f.plot.Count(0), 100);

  // Held over a long time, the samples the user looks at and the newest ones stay; those
  // in between and before go.
  f.chart->SetHold(true);
  const double viewLo = f.plot.KeyAt(0, 50), viewHi = f.plot.KeyAt(0, 60);
  f.plot.lo = viewLo;
  f.plot.hi = viewHi;
  f.Ticks(2 * kHeldSampleLimit, 1, 1000);
  EXPECT_LE(f.plot.Count(0), kHeldSampleLimit + kHeldSampleLimit / 10 + 11);
  EXPECT_EQ(f.plot.Count(23), f.plot.Count(0));
  EXPECT_DOUBLE_EQ(f.plot.KeyAt(0, 0), viewLo);
  EXPECT_DOUBLE_EQ(f.plot.KeyAt(0, 10), viewHi);
  EXPECT_EQ(f.plot.ValueAt(0, f.plot.Count(0) - 1), 1000.0 + 2 * kHeldSampleLimit - 1);
}

TEST(ChartRulesTest, TagsPaletteListItemsAndLookup) {
  ChartFixture f;
  for (int n = 1; n <= 11; ++n) f.chart->AddEventTag("tag " + std::to_string(n), 46000.0 + n);
  EXPECT_EQ(TagColor(1), 0x000080);   // maroon
  EXPECT_EQ(TagColor(10), 0xFF0000);  // blue
  EXPECT_EQ(TagColor(11), TagColor(1));
  EXPECT_EQ(f.plot.tags[10].number, 11);
  EXPECT_EQ(TagItemText(3, "Valve opened"), "  3 Valve opened ");
  EXPECT_EQ(TagItemText(12, "x"), " 12 x ");
  EXPECT_EQ(f.chart->TagTextAt(46000.0 + 4), "tag 4");
  EXPECT_EQ(f.chart->TagTextAt(46000.0 + 4.5), "0");
  f.chart->AddEventTag(std::string(400, 'a'), 1.0);
  EXPECT_EQ(f.chart->Tags().back().text.size(), kTagTextLimit);
  f.chart->Clear();
  EXPECT_TRUE(f.plot.tags.empty());
  EXPECT_EQ(f.chart->TagTextAt(46000.0 + 4), "0");
}

TEST(ChartRulesTest, VerticalAxisLayoutRows) {
  struct Row {
    std::vector<int> codes;  // axis codes of the active series
    bool extra1, extra0, left;
    int offset1, offset0, margin;
    int lined;  // code of the axis that draws line and grid, -1 none
  };
  const Row rows[] = {
      {{}, false, false, false, 0, 0, 35, -1},
      {{0}, true, false, false, 0, 0, 90, 0},
      {{1}, false, true, false, 0, 0, 90, 1},
      {{0, 1}, true, true, false, -84, 0, 170, 1},
      {{2}, false, false, true, 0, 0, 25, 2},
      {{2, 0}, true, false, true, -84, 0, 90, 2},
      {{2, 1}, false, true, true, 0, -84, 90, 2},
      {{0, 1, 2}, true, true, true, -169, -84, 175, 2},
  };
  for (const Row& row : rows) {
    GRAPH_CFG look = DefaultGraphCfg();
    for (TSeriesCfg& s : look.Series) s.Active = 0;
    for (std::size_t k = 0; k < row.codes.size(); ++k) {
      look.Series[k].Active = 1;
      look.Series[k].AxisCode = uint8_t(row.codes[k]);
    }
    look.Series[20].AxisCode = 0;  // inactive series do not count
    const TAxisLayout l = ComputeAxisLayout(look, false);
    SCOPED_TRACE(row.margin);
    EXPECT_EQ(l.visible[0], row.extra1);
    EXPECT_EQ(l.visible[1], row.extra0);
    EXPECT_EQ(l.visible[2], row.left);
    if (row.extra1) {
      EXPECT_EQ(l.offset[0], row.offset1);
    }
    if (row.extra0) {
      EXPECT_EQ(l.offset[1], row.offset0);
    }
    EXPECT_EQ(l.leftMargin, row.margin);
    for (int code = 0; code < 4; ++code) {
      EXPECT_EQ(l.axisLine[code], code == row.lined) << code;
      EXPECT_EQ(l.grid[code], code == row.lined) << code;
    }
  }
  // The right axis draws line and grid only with nothing on the left.
  GRAPH_CFG look = DefaultGraphCfg();
  look.Series[0].AxisCode = 3;
  EXPECT_TRUE(ComputeAxisLayout(look, false).axisLine[3]);
  look.Series[1].Active = 1;
  EXPECT_FALSE(ComputeAxisLayout(look, false).axisLine[3]);
}

TEST(ChartRulesTest, UnknownSeriesTypeLeavesTheSeries) {
  ChartFixture f;
  f.cfg.Series[4].Type = kTypeBar;
  f.cfg.Series[5].Type = 2;
  f.chart->ApplySettings();
  EXPECT_EQ(f.plot.look.Series[4].Type, kTypeBar);
  EXPECT_EQ(f.plot.look.Series[5].Type, kTypeLine);
  f.cfg.Series[4].Type = 2;
  f.chart->ApplySettings();
  EXPECT_EQ(f.plot.look.Series[4].Type, kTypeBar);
}

TEST(ChartRulesTest, ManualLimitsOnlyWhereTheyKeepTheAxisInOrder) {
  ChartFixture f;  // left axis 0..100
  f.cfg.Axes[kAxisLeft].Min = 150;
  f.cfg.Axes[kAxisLeft].Max = 200;
  f.cfg.Axes[kAxisBottom].Min = 1;
  f.cfg.Axes[kAxisBottom].Max = 2;
  f.chart->ApplySettings();
  EXPECT_EQ(+f.plot.look.Axes[kAxisLeft].Max, 200.0);
  EXPECT_EQ(+f.plot.look.Axes[kAxisLeft].Min, 150.0);
  f.cfg.Axes[kAxisLeft].Min = -20;
  f.cfg.Axes[kAxisLeft].Max = -10;  // below the current minimum: the maximum waits
  f.chart->ApplySettings();
  EXPECT_EQ(+f.plot.look.Axes[kAxisLeft].Min, -20.0);
  EXPECT_EQ(+f.plot.look.Axes[kAxisLeft].Max, 200.0);
  EXPECT_NE(f.plot.lo, 1.0);
}

TEST(ChartRulesTest, ZoomShowsMarkersAndUndoRestoresThem) {
  ChartFixture f;
  f.cfg.Series[0].MarkerStyle = kMarkerNone;
  f.cfg.Series[1].Type = kTypeArea;
  f.cfg.Series[1].MarkerStyle = 6;
  f.cfg.Series[2].Type = kTypeBar;
  f.chart->ApplySettings();
  const double lo = f.plot.lo, hi = f.plot.hi;
  f.chart->Zoom();
  f.plot.SetBottomRange(lo + 0.00001, lo + 0.00002);  // what the zoom rectangle sets
  EXPECT_TRUE(f.chart->Held());
  EXPECT_EQ(f.plot.look.Series[0].MarkersVisible, 1);
  EXPECT_EQ(f.plot.look.Series[0].MarkerStyle, kMarkerRectangle);
  EXPECT_EQ(f.plot.look.Series[1].MarkerStyle, 6);
  EXPECT_EQ(f.plot.look.Series[2].MarkersVisible, 0);  // bars untouched
  f.chart->Zoom();                                     // a zoom within the zoom
  f.chart->SetHold(false);                             // un-hold undoes the zoom
  EXPECT_FALSE(f.chart->Zoomed());
  EXPECT_EQ(f.plot.lo, lo);  // the time axis as before the zoom
  EXPECT_EQ(f.plot.hi, hi);
  EXPECT_EQ(f.plot.look.Series[0].MarkersVisible, 0);
  EXPECT_EQ(f.plot.look.Series[0].MarkerStyle, kMarkerNone);
}

TEST(ChartRulesTest, LoadSeriesGraphsTheFileAndItsTags) {
  ChartFixture f;
  f.chart->AddEventTag("old", 1.0);
  TSavedSeries saved;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    for (int k = 0; k < 5; ++k) saved[s].push_back({45000.0 + k / 24.0, double(s * k), ""});
  }
  saved[0][3].label = "pump on";
  std::vector<std::pair<std::string, double>> tags;
  f.chart->LoadSeries(saved, [&](const std::string& t, double x) { tags.emplace_back(t, x); });
  EXPECT_TRUE(f.chart->Tags().empty());  // cleared first
  EXPECT_EQ(f.plot.Count(23), 5);
  EXPECT_DOUBLE_EQ(f.plot.lo, 45000.0);
  EXPECT_DOUBLE_EQ(f.plot.hi, 45000.0 + 4 / 24.0);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].first, "pump on");
  EXPECT_DOUBLE_EQ(tags[0].second, 45000.0 + 3 / 24.0);
  // An empty file re-fits to now instead of to nothing.
  f.chart->LoadSeries(TSavedSeries{}, {});
  EXPECT_DOUBLE_EQ(f.plot.lo, f.clock.now);
  EXPECT_GT(f.plot.hi, f.plot.lo);
}

}  // namespace
}  // namespace quirlo::presentation
