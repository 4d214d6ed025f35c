/*
 * Tests that TChartEditor reads a chart's look into editable pages and that Apply writes them back
 * under the chart's rules. Each case builds a fresh fixture and snapshots the look. Its edit
 * lambda then changes the editor's pages or style, Apply runs with the fixture's TChartNow, and
 * the check lambda gets the message and the snapshot. The cases cover the scroll window that sets
 * the point count, bad numbers that block the whole Apply, trace axes and their visibility,
 * per-type style options, the chart page, and manual left-axis limits judged against the shown
 * values. Two more tests read a changed look back into pages and exercise the scroll-field
 * helpers.
 */
#include "quirlo/presentation/chart_edit_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "chart_fakes.h"

namespace quirlo::presentation {
namespace {

using testing::FakeChartClock;
using testing::FakeChartPlot;

// A chart on a fake plot as the editor finds it: `points` at `interval` ms, trace 1 shown on
// the left axis with values 10 .. 20 (the axis shows 9 .. 21), the other axes empty and
// showing 0 .. 5.
struct EditFixture {
  // Zero-initialised settings handed to the chart; the checks read Points from this same object
  // after Apply, so the chart writes through to it.
  GRAPH_CFG cfg{};
  FakeChartPlot plot;
  FakeChartClock clock;
  TChartShared shared;
  std::unique_ptr<TChartLogic> chart;
  // What the editor is told about the chart at Apply time: per trace whether it is shown and its
  // value range, and per axis the limits it currently shows.
  TChartNow now;

  EditFixture(uint32_t points, int interval) {
    chart = std::make_unique<TChartLogic>(cfg, plot, clock, shared);
    // Points and the interval are set before ApplySettings, and the editor later derives its hours
    // and minutes fields from them.
    cfg.Points = points;
    chart->SetInterval(interval);
    chart->ApplySettings();
    now.traces[0] = {true, 10.0, 20.0};
    for (int a = 0; a < kEditAxisCount; ++a) {
      now.axisMin[std::size_t(a)] = 0.0;
      now.axisMax[std::size_t(a)] = 5.0;
    }
    // The left axis shows a little beyond the trace's 10 .. 20, so the limit cases can tell "trace
    // value" from "shown limit".
    now.axisMin[kAxisLeft] = 9.0;
    now.axisMax[kAxisLeft] = 21.0;
  }
  const GRAPH_CFG& Look() const { return chart->Look(); }
  const TAxisCfg& Left() const { return Look().Axes[kAxisLeft]; }
};

// Sets both flags and both limits as the user would on the left axis page; a limit whose auto flag
// stays on is written but should not matter.
void Manual(TChartEditor& e, bool autoMax, bool autoMin, double min, double max) {
  TEditAxis& a = e.Pages().yAxes[kAxisLeft];
  a.autoMax = autoMax;
  a.autoMin = autoMin;
  a.min = min;
  a.max = max;
}

struct EditCase {
  const char* what;
  uint32_t points;
  int interval;
  // Changes the editor before Apply; may itself Apply and assert, as the extra-axis case does.
  std::function<void(EditFixture&, TChartEditor&)> edit;
  // What Apply must give: its message, and the chart after it (`before` is its look then).
  std::function<void(const EditFixture&, const GRAPH_CFG& before, const std::string& msg)> check;
};

// Applies the pages exactly as the editor read them.
const auto kNoEdit = [](EditFixture&, TChartEditor&) {};

const EditCase kCases[] = {
    // The scroll window through its two-decimal fields.
    {"OK unchanged, 200 points at 100 ms", 200, 100, kNoEdit,
     [](const EditFixture& f, const GRAPH_CFG& before, const std::string& msg) {
       EXPECT_EQ(msg, "");
       // The scroll window passes through two-decimal minutes: 200 points at 100 ms is about 0.33
       // minutes, which is 19.8 s, or 198 steps, plus the first point, giving 199.
       EXPECT_EQ(+f.cfg.Points, 199u);
       EXPECT_EQ(std::memcmp(&f.Look(), &before, sizeof before), 0) << "the look changed";
     }},
    {"OK unchanged, 100 points at 100 ms", 100, 100, kNoEdit,
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_EQ(+f.cfg.Points, 101u);
     }},
    {"OK unchanged, 6001 points at 100 ms", 6001, 100, kNoEdit,
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // 6000 steps of 100 ms are exactly 10.00 minutes, so this count survives the round trip.
       EXPECT_EQ(+f.cfg.Points, 6001u);
     }},
    {"30 hours count as 24", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.Pages().hours = "30";
       e.Pages().minutes = "0";
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // 24 hours are 86400 s, or 864000 steps of 100 ms, plus the first point.
       EXPECT_EQ(+f.cfg.Points, 24u * 36000u + 1u);
     }},
    {"0 hours 0 minutes give 10 seconds; empty fields count 0", 200, 1000,
     [](EditFixture&, TChartEditor& e) {
       e.Pages().hours = "0";
       e.Pages().minutes = "";
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // The 10-second floor at a 1 s interval is 10 steps plus the first point.
       EXPECT_EQ(+f.cfg.Points, 11u);  // 0.1667 min at 1 s
     }},
    {"hours that are not a number: message, nothing applied", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.Pages().hours = "1h";
       e.Pages().title = "Changed";
       e.Pages().showAll = true;
       e.Pages().traces[4].shown = true;
     },
     [](const EditFixture& f, const GRAPH_CFG& before, const std::string& msg) {
       EXPECT_EQ(msg, "'1h' is not a valid floating point value");
       // A bad field rejects the whole Apply: point count, show-all and the look keep their values
       // even though the title, show-all and a trace were edited too.
       EXPECT_EQ(+f.cfg.Points, 200u);
       EXPECT_EQ(+f.cfg.ShowAll, 0);
       EXPECT_EQ(std::memcmp(&f.Look(), &before, sizeof before), 0) << "the look changed";
     }},
    {"minutes that are not a number: message, nothing applied", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.Pages().hours = "1";
       e.Pages().minutes = "ten";
       e.Pages().traces[0].axis = kAxisRight;
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string& msg) {
       EXPECT_EQ(msg, "'ten' is not a valid floating point value");
       EXPECT_EQ(+f.cfg.Points, 200u);
       // The trace's move to the right axis, made in the same edit, is dropped as well.
       EXPECT_EQ(+f.Look().Series[0].AxisCode, kAxisLeft);
     }},
    {"a trace moved to the 4th Y-Axis shows the right axis", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.Pages().traces[4].shown = true;
       e.Pages().traces[4].axis = kAxisRight;
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_EQ(+f.Look().Series[4].AxisCode, kAxisRight);
       // Moving a shown trace onto an axis makes that axis visible in the plot's layout.
       EXPECT_TRUE(f.plot.layout.visible[kAxisRight]);
     }},
    {"the last trace leaving an extra axis hides it", 200, 100,
     [](EditFixture& f, TChartEditor& e) {
       // Trace 4 sits alone on the 1st Y-Axis.
       e.Pages().traces[3].shown = true;
       // Trace 4 defaults to the 1st extra axis (see ReadsTheChart), so showing it makes that axis
       // visible; the check runs after the second Apply, which moves it to the left axis.
       ASSERT_EQ(e.Apply(*f.chart, f.now), "");
       ASSERT_TRUE(f.plot.layout.visible[kAxisExtra1]);
       e.Pages().traces[3].axis = kAxisLeft;
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_FALSE(f.plot.layout.visible[kAxisExtra1]);
       EXPECT_TRUE(f.plot.layout.visible[kAxisLeft]);
     }},
    {"styling trace 3 then selecting trace 5 leaves trace 3 as it was", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.SelectTrace(2);
       e.SetStyleType(kTypeBar);
       TStyleOptions o = e.Options();
       o.hollow = true;
       e.SetOptions(o);
       e.SelectTrace(4);
       // Selecting another trace discards the unapplied style edits, and the preview shows trace
       // 5's own type.
       EXPECT_EQ(e.Preview().Type, kTypeLine);  // the edit was dropped
       e.SetStyleType(kTypeArea);
     },
     [](const EditFixture& f, const GRAPH_CFG& before, const std::string&) {
       // Trace 3's series record is byte for byte as before.
       EXPECT_EQ(std::memcmp(&f.Look().Series[2], &before.Series[2], sizeof(TSeriesCfg)), 0);
       EXPECT_EQ(+f.Look().Series[4].Type, kTypeArea);
     }},
    {"style colour: the trace, its row and its gradient", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       TStyleOptions o = e.Options();
       o.gradient = true;
       e.SetOptions(o);
       e.SetStyleColor(CfgRgb(0, 0, 254));
       // The style colour is copied into the trace's row on the traces page at once, before Apply.
       EXPECT_EQ(e.Pages().traces[0].color, CfgRgb(0, 0, 254));
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       const TSeriesCfg& s = f.Look().Series[0];
       EXPECT_EQ(+s.Color, CfgRgb(0, 0, 254));
       EXPECT_EQ(+s.MarkerColor, CfgRgb(0, 0, 254));  // it followed the series colour
       EXPECT_EQ(+s.MarkerGradientVisible, 1);
       EXPECT_EQ(+s.MarkerGradientStart, CfgRgb(255, 255, 255));
       // The middle lies halfway between white and the colour: (255 + 0) / 2 = 127 for red and
       // green, (255 + 254) / 2 = 254 for blue.
       EXPECT_EQ(+s.MarkerGradientMiddle, CfgRgb(127, 127, 254));
       EXPECT_EQ(+s.MarkerGradientEnd, CfgRgb(0, 0, 254));
     }},
    // Every option of every type, in the fields that type uses.
    {"line: stairs, digital, colors, dotted, no border, hollow, 3-D off, Star", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.SetOptions({true, true, false, true, true, true, true, false, 0});
       // SetPointStyle takes a list position, not the stored code: position 3 is stored as marker
       // style 6.
       e.SetPointStyle(3);
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       const TSeriesCfg& s = f.Look().Series[0];
       EXPECT_EQ(+s.Stairs, 1);
       EXPECT_EQ(+s.MarksVisible, 1);
       EXPECT_EQ(+s.ColorEachLine, 1);
       EXPECT_EQ(+s.ColorEachPoint, 1);
       EXPECT_EQ(+s.PenDotted, 1);
       EXPECT_EQ(+s.MarkerOutlineDotted, 1);
       EXPECT_EQ(+s.PenVisible, 0);
       EXPECT_EQ(+s.MarkerOutlineVisible, 0);
       EXPECT_EQ(+s.BrushStyle, kBrushClear);
       EXPECT_EQ(+s.MarkerFillStyle, kBrushClear);
       // With the eighth option off, depth is 0; the point case turns it on and gets -1.
       EXPECT_EQ(+s.Depth, 0);
       EXPECT_EQ(+s.LinePenColor, +s.Color);
       EXPECT_EQ(+s.MarkerStyle, 6);
       EXPECT_EQ(+s.MarkersVisible, 1);
     }},
    {"point: None becomes Rectangle, no stairs, Diamond, 3-D", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.SetOptions({true, false, false, false, false, false, false, true, 0});
       e.SetStyleType(kTypePoint);
       // Switching to points turns the None marker item into Rectangle and clears and disables
       // stairs.
       EXPECT_EQ(e.Options().pointItem, kPointItemRectangle);
       EXPECT_FALSE(e.Enables().stairs);
       EXPECT_FALSE(e.Options().stairs);
       e.SetPointStyle(5);
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       const TSeriesCfg& s = f.Look().Series[0];
       EXPECT_EQ(+s.Type, kTypePoint);
       EXPECT_EQ(+s.Stairs, 0);
       EXPECT_EQ(+s.MarkerStyle, 7);
       EXPECT_EQ(+s.Depth, -1);
     }},
    {"bar: no point style, outline dotted and hidden, hollow, gradient shape only solid", 200,
     100,
     [](EditFixture&, TChartEditor& e) {
       e.SetStyleType(kTypeBar);
       EXPECT_FALSE(e.Enables().pointStyle);
       EXPECT_FALSE(e.Enables().stairs);
       // Bars have no point style, so this call leaves the markers hidden.
       e.SetPointStyle(1);  // refused for bars
       e.SetOptions({false, false, true, false, false, true, true, false, 0});
       EXPECT_EQ(e.Preview().BarShape, kBarShapeGradient);
       // This call differs only in the fifth option; with it the shape falls back to a rectangle
       // while the gradient stays visible, as the checks show.
       e.SetOptions({false, false, true, false, true, true, true, false, 0});
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       const TSeriesCfg& s = f.Look().Series[0];
       EXPECT_EQ(+s.Type, kTypeBar);
       EXPECT_EQ(+s.MarkersVisible, 0);
       EXPECT_EQ(+s.BarOutlineDotted, 1);
       EXPECT_EQ(+s.BarOutlineVisible, 0);
       EXPECT_EQ(+s.BarFillStyle, kBrushClear);
       EXPECT_EQ(+s.BarShape, kBarShapeRectangle);
       EXPECT_EQ(+s.GradientVisible, 1);
       // The bar gradient ends in the series colour.
       EXPECT_EQ(+s.GradientEnd, +s.Color);
     }},
    {"area: outlines dotted and hidden, hollow fills, gradient, Circle", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.SetStyleType(kTypeArea);
       e.SetOptions({true, false, true, false, true, true, true, false, 0});
       e.SetPointStyle(2);
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       const TSeriesCfg& s = f.Look().Series[0];
       EXPECT_EQ(+s.Type, kTypeArea);
       EXPECT_EQ(+s.Stairs, 1);
       EXPECT_EQ(+s.PenDotted, 1);
       EXPECT_EQ(+s.AreaOutlineDotted, 1);
       EXPECT_EQ(+s.MarkerOutlineDotted, 1);
       EXPECT_EQ(+s.PenVisible, 0);
       EXPECT_EQ(+s.AreaOutlineVisible, 0);
       EXPECT_EQ(+s.AreaBrushStyle, kBrushClear);
       EXPECT_EQ(+s.AreaFillStyle, kBrushClear);
       EXPECT_EQ(+s.GradientVisible, 1);
       EXPECT_EQ(+s.MarkerStyle, 1);
     }},
    // Chart page: legend ordinals, the depth kept in the record, the title.
    {"legend Top, depth 40, title", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       EXPECT_EQ(e.Pages().legend, kLegendBottom);
       // A fresh editor shows the legend at the bottom and the default depth percent.
       EXPECT_EQ(e.Pages().threeD, kChartDefaultPercent);
       e.Pages().legend = kLegendTop;
       e.Pages().threeD = 40;
       e.Pages().title = "Pump 2";
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_EQ(+f.Look().LegendVisible, 1);
       EXPECT_EQ(+f.Look().LegendAlignment, kLegendAlignTop);
       // A nonzero depth turns 3-D on and stores that percent.
       EXPECT_EQ(+f.Look().View3D, 1);
       EXPECT_EQ(+f.Look().Percent3D, 40);
       EXPECT_EQ(CfgText(f.Look().Title), "Pump 2");
     }},
    {"legend hidden, depth off keeps its percent", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       e.Pages().legend = kLegendHide;
       e.Pages().threeD = 0;
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_EQ(+f.Look().LegendVisible, 0);
       // Hiding the legend leaves its alignment at bottom, and depth 0 switches 3-D off without
       // overwriting the stored percent.
       EXPECT_EQ(+f.Look().LegendAlignment, kLegendAlignBottom);
       EXPECT_EQ(+f.Look().View3D, 0);
       EXPECT_EQ(+f.Look().Percent3D, kChartDefaultPercent);
     }},
    // Manual limits of the left axis (trace values 10 .. 20, shown 9 .. 21, stored 0 .. 100).
    {"both manual: a range is set", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, false, false, -5, 50); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_EQ(+f.Left().Min, -5);
       EXPECT_EQ(+f.Left().Max, 50);
       EXPECT_EQ(+f.Left().AutoMax, 0);
     }},
    {"both manual, min = max: both stay", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, false, false, 7, 7); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // Equal limits are refused, so the stored 0 .. 100 stay.
       EXPECT_EQ(+f.Left().Min, 0);
       EXPECT_EQ(+f.Left().Max, 100);
     }},
    {"both manual, min > max: both stay", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, false, false, 8, 7); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       EXPECT_EQ(+f.Left().Min, 0);
       EXPECT_EQ(+f.Left().Max, 100);
     }},
    {"max manual above the lowest value: set", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, false, true, 0, 15); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // 15 is above the trace's lowest value of 10, so the manual maximum is accepted.
       EXPECT_EQ(+f.Left().Max, 15);
       EXPECT_EQ(+f.Left().Min, 0);
     }},
    {"max manual below the lowest value: it would fall on the minimum, so it stays", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, false, true, 0, 5); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // 5 is below the lowest value of 10, so the stored maximum of 100 is kept.
       EXPECT_EQ(+f.Left().Max, 100);
       EXPECT_EQ(+f.Left().AutoMax, 0);
     }},
    {"min manual below the highest value: set", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, true, false, 12, 0); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // 12 is below the trace's highest value of 20, so the manual minimum is accepted.
       EXPECT_EQ(+f.Left().Min, 12);
     }},
    {"min manual above the highest value: it would fall on the maximum, so it stays", 200, 100,
     [](EditFixture&, TChartEditor& e) { Manual(e, true, false, 30, 0); },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // 30 is above the highest value of 20, so the stored minimum of 0 is kept.
       EXPECT_EQ(+f.Left().Min, 0);
       EXPECT_EQ(+f.Left().AutoMin, 0);
     }},
    {"max manual on an axis without traces: compared with 0 and the shown minimum", 200, 100,
     [](EditFixture&, TChartEditor& e) {
       TEditAxis& a = e.Pages().yAxes[kAxisRight];
       a.autoMax = false;
       a.max = -1;  // below 0: falls back, stays
       TEditAxis& b = e.Pages().yAxes[kAxisExtra0];
       b.autoMax = false;
       b.max = 3;
     },
     [](const EditFixture& f, const GRAPH_CFG&, const std::string&) {
       // The right axis refuses -1 because it is below 0; the 1st extra axis has no shown trace
       // either and accepts 3.
       EXPECT_EQ(+f.Look().Axes[kAxisRight].Max, 100);
       EXPECT_EQ(+f.Look().Axes[kAxisExtra0].Max, 3);
     }},
};

TEST(ChartEditRulesTest, ApplyCases) {
  for (const EditCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own chart, so no case sees another's Apply.
    EditFixture f(c.points, c.interval);
    // Taken before the editor exists, so checks can compare the whole look with the state Apply
    // started from.
    const GRAPH_CFG before = f.Look();
    TChartEditor editor(*f.chart);
    c.edit(f, editor);
    const std::string msg = editor.Apply(*f.chart, f.now);
    c.check(f, before, msg);
  }
}

TEST(ChartEditRulesTest, ReadsTheChart) {
  EditFixture f(6001, 100);
  GRAPH_CFG look = f.Look();
  look.Series[3].Active = 1;
  look.Series[5].Type = kTypePoint;
  look.Series[5].MarkerColor = CfgRgb(1, 2, 3);
  look.Series[5].MarkerStyle = 6;
  SetCfgText(look.Title, "Well 7\r\n");
  look.Axes[kAxisLeft].AutoMax = 0;
  look.Axes[kAxisLeft].Max = 42;
  look.View3D = 0;
  f.chart->SetLook(look);
  const TChartEditor e(*f.chart);
  const TChartEditPages& p = e.Pages();
  // The trailing CR LF of the stored title is not shown in the field.
  EXPECT_EQ(p.title, "Well 7");
  EXPECT_EQ(p.hours, "0.00");
  // 6001 points at 100 ms are 6000 steps of 0.1 s, 600 s, split as 0 hours and 10.00 minutes.
  EXPECT_EQ(p.minutes, "10.00");
  // With 3-D off the page shows depth 0, whatever percent is stored.
  EXPECT_EQ(p.threeD, 0);
  EXPECT_EQ(p.xLabel, "X-Axis");
  EXPECT_TRUE(p.traces[3].shown);
  EXPECT_EQ(p.traces[3].axis, kAxisExtra1);
  // Traces keep their own default axes: trace 2 the 1st Y-Axis, trace 4 the 2nd.
  EXPECT_EQ(p.traces[1].axis, kAxisExtra0);
  // For a point trace, the row colour comes from its marker colour.
  EXPECT_EQ(p.traces[5].color, CfgRgb(1, 2, 3));
  EXPECT_FALSE(p.yAxes[kAxisLeft].autoMax);
  EXPECT_EQ(p.yAxes[kAxisLeft].max, 42);
  EXPECT_EQ(e.StyledTrace(), 0);
  EXPECT_EQ(e.Options().pointItem, kPointItemNone);  // a line's markers are hidden
}

TEST(ChartEditRulesTest, ScrollFieldsAndPointItems) {
  EXPECT_EQ(SplitScrollWindow(125.5).hours, "2.00");
  // 125.5 minutes split as 2 whole hours and 5.50 minutes.
  EXPECT_EQ(SplitScrollWindow(125.5).minutes, "5.50");
  const TScrollWindow w = ScrollWindowMinutes(" 1.5", "90");
  EXPECT_TRUE(w.ok);
  // Leading blanks are accepted, and 1.5 hours make 90 minutes; minutes are capped at 60, giving
  // 150.
  EXPECT_DOUBLE_EQ(w.minutes, 150.0);  // 90 minutes count as 60
  for (int item = 0; item < kPointItemCount; ++item) {
    // Each list position maps to its stored code and back again.
    EXPECT_EQ(PointStyleItem(kPointStyleOrdinals[std::size_t(item)]), item);
  }
  // 3 is not the code of any list position, so it maps to -1.
  EXPECT_EQ(PointStyleItem(3), -1);
}

}  // namespace
}  // namespace quirlo::presentation
