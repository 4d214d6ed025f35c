#include "quirlo/presentation/graph_cfg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "chart_fakes.h"
#include "quirlo/presentation/chart_rules.h"

namespace quirlo::presentation {
namespace {

using testing::FakeChartClock;
using testing::FakeChartPlot;

TEST(GraphCfgTest, DefaultLook) {
  const GRAPH_CFG cfg = DefaultGraphCfg();
  EXPECT_EQ(+cfg.Batch, 1);
  EXPECT_EQ(+cfg.Points, 100u);
  EXPECT_EQ(+cfg.Interval, 100u);
  EXPECT_EQ(CfgText(cfg.TimeFormat), "h:nn:ss");
  EXPECT_EQ(CfgText(cfg.Title), "Title");
  EXPECT_EQ(+cfg.Percent3D, 15);
  EXPECT_EQ(CfgText(cfg.Axes[kAxisExtra1].Title), "Y-Axis 1");
  EXPECT_EQ(CfgText(cfg.Axes[kAxisLeft].Title), "Y-Axis");
  for (int i = 0; i < kChartSeriesCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cfg.Series[i].Active, i == 0);
    EXPECT_EQ(cfg.Series[i].MarksVisible, i != 0 && i != 3);
    EXPECT_EQ(cfg.Series[i].AxisCode, i == 1 || i == 2 ? 1 : i == 3 ? 0 : 2);
    for (int j = 0; j < 6; ++j) {
      if (j != i) {
        EXPECT_NE(+cfg.Series[i].Color, +cfg.Series[j].Color) << j;
      }
    }
  }
  EXPECT_EQ(+cfg.Series[5].Color, 0x0080FF);  // orange
  EXPECT_EQ(+cfg.Series[23].Color, 0x000080);  // maroon
}

// A record read from a damaged or foreign file: every field that could stop the chart is
// made usable, the rest stays as stored.
TEST(GraphCfgTest, DamagedRecordsAreMadeSane) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(GRAPH_CFG&)> damage;
    std::function<void(const GRAPH_CFG&)> check;
  };
  const Case cases[] = {
      {"huge points", [](GRAPH_CFG& c) { c.Points = 0xFFFFFFFF; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(+c.Points, 9000001u); }},
      {"points below 3", [](GRAPH_CFG& c) { c.Points = 1; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(+c.Points, 3u); }},
      {"zero interval", [](GRAPH_CFG& c) { c.Interval = 0; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(+c.Interval, 100u); }},
      {"batch above buffers", [](GRAPH_CFG& c) { c.Batch = 5000; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(+c.Batch, 1023); }},
      {"negative batch", [](GRAPH_CFG& c) { c.Batch = -7; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(+c.Batch, 1); }},
      {"non-finite limits",
       [&](GRAPH_CFG& c) {
         c.Axes[0].Min = nan;
         c.Axes[0].Max = inf;
         c.Axes[1].Min = -inf;
         c.Axes[1].Max = 5;
       },
       [](const GRAPH_CFG& c) {
         EXPECT_TRUE(std::isfinite(+c.Axes[0].Min) && std::isfinite(+c.Axes[0].Max));
         EXPECT_LE(+c.Axes[0].Min, +c.Axes[0].Max);
         EXPECT_EQ(+c.Axes[1].Min, 0.0);
         EXPECT_EQ(+c.Axes[1].Max, 5.0);
       }},
      {"inverted limits", [](GRAPH_CFG& c) { c.Axes[2].Min = 10, c.Axes[2].Max = -10; },
       [](const GRAPH_CFG& c) {
         EXPECT_EQ(+c.Axes[2].Min, -10.0);
         EXPECT_EQ(+c.Axes[2].Max, 10.0);
       }},
      {"axis code above 3", [](GRAPH_CFG& c) { c.Series[7].AxisCode = 200; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(c.Series[7].AxisCode, kAxisLeft); }},
      {"texts without NUL",
       [](GRAPH_CFG& c) {
         std::memset(c.Title, 'x', sizeof c.Title);
         std::memset(c.Axes[3].Title, 'y', sizeof c.Axes[3].Title);
         std::memset(c.TimeFormat, 'z', sizeof c.TimeFormat);
       },
       [](const GRAPH_CFG& c) {
         EXPECT_EQ(CfgText(c.Title), std::string(79, 'x'));
         EXPECT_EQ(CfgText(c.Axes[3].Title), std::string(63, 'y'));
         EXPECT_EQ(CfgText(c.TimeFormat).size(), 31u);
       }},
      {"3-D percent", [](GRAPH_CFG& c) { c.Percent3D = 0; },
       [](const GRAPH_CFG& c) { EXPECT_EQ(+c.Percent3D, 15); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GRAPH_CFG cfg = DefaultGraphCfg();
    std::memset(cfg.Reserved2, 0xA5, sizeof cfg.Reserved2);
    c.damage(cfg);
    SanitizeGraphCfg(cfg);
    c.check(cfg);
    for (uint8_t b : cfg.Reserved2) ASSERT_EQ(b, 0xA5);
  }
}

// A record with every series type, odd ordinals and filled reserved bytes: applied to a
// chart and stored back, every byte returns. Bytes of fields the series' type does not use
// are ones the chart never owns, so they survive even when the chart's own look differs.
TEST(GraphCfgTest, ApplyThenStoreKeepsEveryByte) {
  GRAPH_CFG fixture = DefaultGraphCfg();
  auto* bytes = reinterpret_cast<unsigned char*>(&fixture);
  // Fill every series block with a pattern, then make its owned fields plausible.
  for (int s = 0; s < kChartSeriesCount; ++s) {
    TSeriesCfg& series = fixture.Series[s];
    auto* sb = reinterpret_cast<unsigned char*>(&series);
    for (std::size_t k = 0; k < sizeof series; ++k) sb[k] = uint8_t(s * 7 + k * 13 + 1);
    const uint8_t types[] = {kTypeLine, kTypePoint, kTypeBar, kTypeArea};
    series.Type = types[s % 4];
    series.AxisCode = uint8_t(s % 4);
    series.MarkerStyle = uint8_t(200 + s);  // ordinals the chart does not know
    series.BarShape = 77;
  }
  for (TAxisCfg& axis : fixture.Axes) {
    std::memset(axis.Reserved, 0x5C, sizeof axis.Reserved);
    axis.Min = -3;
    axis.Max = 7;
    axis.AutoMin = 0;
    axis.Logarithmic = 0;
  }
  for (std::size_t k = 0; k < sizeof fixture.Reserved2; ++k) fixture.Reserved2[k] = uint8_t(k);
  fixture.Reserved3 = -2;
  fixture.LegendAlignment = 9;
  SetCfgText(fixture.Title, "Boiler 2");

  GRAPH_CFG cfg = fixture;
  FakeChartPlot plot;
  FakeChartClock clock;
  TChartShared shared;
  TChartLogic chart(cfg, plot, clock, shared);  // writes its defaults into cfg
  cfg = fixture;
  chart.ApplySettings();
  GRAPH_CFG stored = DefaultGraphCfg();
  std::memcpy(&stored, &fixture, sizeof stored);
  chart.StoreSettings(stored);
  // The bottom axis never takes stored limits: its stored bytes stay, the chart keeps its
  // own (written back here).
  stored.Axes[kAxisBottom].Min = fixture.Axes[kAxisBottom].Min;
  stored.Axes[kAxisBottom].Max = fixture.Axes[kAxisBottom].Max;
  const auto* out = reinterpret_cast<const unsigned char*>(&stored);
  for (std::size_t k = 0; k < sizeof stored; ++k) ASSERT_EQ(out[k], bytes[k]) << "offset " << k;

  // Stored into a record the chart did not read, only the fields of each series' type are
  // written: the others keep what that record held.
  GRAPH_CFG other{};
  std::memset(&other, 0xEE, sizeof other);
  chart.StoreSettings(other);
  EXPECT_EQ(other.Series[0].BarShape, 0xEE);       // a line series
  EXPECT_EQ(other.Series[2].BarShape, 77);          // a bar series
  EXPECT_EQ(+other.Series[2].LineHeight, int32_t(0xEEEEEEEE));
  EXPECT_EQ(other.Series[3].AreaFillStyle, fixture.Series[3].AreaFillStyle);
  EXPECT_EQ(other.Axes[kAxisBottom].Reserved[253], 0xEE);
  EXPECT_EQ(+other.Batch, int32_t(0xEEEEEEEE));
}

}  // namespace
}  // namespace quirlo::presentation
