// The strip chart widget on the offscreen platform: its default look on QCustomPlot, tags
// with their list, zooming by mouse and the pop-up menu's Hold and Clear.
#include "quirlo/presentation/qt/chart_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart_fakes.h"
#include "chart_frame_fixture.h"
#include "quirlo/presentation/qt/chart_style.h"
#include "quirlo/presentation/qt/note_list_box.h"

namespace quirlo::presentation {
namespace {

using testing::FakeChartClock;

struct FrameFixture : testing::ChartFrameFixture {
  FrameFixture() {
    // With the 4-pixel inset that DefaultLook checks on every side, this 824 x 633 frame gives a
    // plot of 816 x 625.
    frame.resize(824, 633);
    frame.show();
    // Lets the show and resize take effect, so the tests read settled geometry rather than the
    // size before layout.
    QApplication::processEvents();
  }
  // Feeds `n` samples `ms` apart on the fake clock, then redraws once so that axis ranges and
  // pixel mappings reflect the last sample; with `ms` = 0 every sample gets the same stamp.
  void Ticks(int n, double ms) {
    for (int k = 0; k < n; ++k) {
      acquisition::TChannelValueArray v{};
      // Each series gets the same sine scaled by its index plus one: at k = 5, series 1 gets
      // sin(0.5) ≈ 0.479 and series 2 gets ≈ 0.959.
      for (int i = 0; i < kChartSeriesCount; ++i) v[i] = std::sin(k / 10.0) * (i + 1);
      Tick(v);
      clock.Advance(ms);
    }
    frame.Plot()->replot();
  }
};

TEST(ChartFrameTest, DefaultLook) {
  FrameFixture f;
  QCustomPlot* plot = f.frame.Plot();
  // Each side of the frame is 4 pixels inset: 824 - 8 = 816 and 633 - 8 = 625.
  EXPECT_EQ(plot->geometry(), QRect(4, 4, 816, 625));
  EXPECT_EQ(plot->plottableCount(), kChartSeriesCount);
  EXPECT_TRUE(f.frame.SeriesPlottable(0)->visible());
  // Only the first series is visible by default.
  EXPECT_FALSE(f.frame.SeriesPlottable(1)->visible());
  EXPECT_EQ(f.frame.SeriesPlottable(0)->name(), "Series 1");
  // Only the left axis is in use: it draws its line and grid, the others are hidden.
  EXPECT_TRUE(f.frame.Axis(kAxisLeft)->visible());
  EXPECT_TRUE(f.frame.Axis(kAxisLeft)->grid()->visible());
  EXPECT_FALSE(f.frame.Axis(kAxisExtra0)->visible());
  EXPECT_FALSE(f.frame.Axis(kAxisRight)->visible());
  EXPECT_EQ(f.frame.Axis(kAxisLeft)->label(), "Y-Axis");
  EXPECT_EQ(plot->legend->itemCount(), 1);
  EXPECT_EQ(plot->selectionRect()->pen().color(), QColor(0, 255, 0));
  // The bottom axis spans the window from now and labels time of day.
  const QCPRange r = f.frame.Axis(kAxisBottom)->range();
  // Keys are in days, so multiplying the span by 86400 gives seconds; the window must come to 9.8
  // s.
  EXPECT_NEAR((r.upper - r.lower) * 86400.0, 9.8, 1e-6);
  QVector<double> ticks;
  QVector<QString> labels;
  // Asks the ticker directly for labels over a ten-second range (10 / 86400 days), whatever the
  // axis shows at the moment.
  f.frame.Axis(kAxisBottom)->ticker()->generate(QCPRange(46000.5, 46000.5 + 10 / 86400.0),
                                                QLocale::c(), 'g', 6, ticks, nullptr, &labels);
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_EQ(labels.front(), "12:00:00");
  // Labels stay at least 20 pixels apart; at 50 ms they show milliseconds.
  f.frame.Plot()->replot();
  QCPAxis* bottom = f.frame.Axis(kAxisBottom);
  const QFontMetrics fm(bottom->tickLabelFont());
  ASSERT_GE(ticks.size(), 2);
  // The gap between the first two ticks must hold one full "12:00:00" label plus 20 pixels.
  EXPECT_GE(bottom->coordToPixel(ticks[1]) - bottom->coordToPixel(ticks[0]),
            fm.horizontalAdvance("12:00:00") + 20);
  // At a 50 ms interval the labels gain a millisecond part; the next call sets the interval back
  // to 100 ms for the rest of the test.
  f.frame.SetInterval(50);
  bottom->ticker()->generate(QCPRange(46000.5, 46000.5 + 1 / 86400.0), QLocale::c(), 'g', 6,
                             ticks, nullptr, &labels);
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_EQ(labels.front(), "12:00:00.000");
  f.frame.SetInterval(100);
  // Showing traces 2 and 4 brings in both extra axes, stacked left of the left axis.
  f.cfg.Series[1].Active = 1;
  f.cfg.Series[3].Active = 1;
  f.frame.ApplySettings();
  f.frame.Plot()->replot();
  EXPECT_TRUE(f.frame.Axis(kAxisExtra0)->visible());
  EXPECT_TRUE(f.frame.Axis(kAxisExtra1)->visible());
  // Trace 1 keeps the left axis in use, so only that axis draws a line, and the extra axis gets
  // none.
  EXPECT_EQ(f.frame.Axis(kAxisExtra0)->basePen().style(), Qt::NoPen);
  EXPECT_LT(f.frame.Axis(kAxisExtra1)->axisRect()->left(), plot->width());
  // One legend item per active series: traces 1, 2 and 4 give 3.
  EXPECT_EQ(plot->legend->itemCount(), 3);
}

TEST(ChartFrameTest, TraceGrowsAndValueMarksFollowTheNewestPoint) {
  FrameFixture f;
  f.cfg.Series[1].Active = 1;  // value marks on for trace 2, off for trace 1
  f.frame.ApplySettings();
  f.Ticks(30, 100);
  // Each of the 30 ticks adds one point to trace 1.
  EXPECT_EQ(f.frame.SeriesPlottable(0)->interface1D()->dataCount(), 30);
  EXPECT_FALSE(f.frame.ValueMark(0)->visible());
  ASSERT_TRUE(f.frame.ValueMark(1)->visible());
  // The mark sits on the newest key, which LastX reports.
  EXPECT_DOUBLE_EQ(f.frame.ValueMark(1)->position->key(), f.frame.LastX());
  // Held, no marks; a type change keeps the points.
  f.frame.SetHold(true);
  EXPECT_FALSE(f.frame.ValueMark(1)->visible());
  EXPECT_TRUE(f.frame.MenuAction("Hold")->isChecked());
  f.frame.SetHold(false);
  // Switching trace 1 from line to bar replaces its plottable. The count check below shows the old
  // graph is not left beside the new one.
  f.cfg.Series[0].Type = kTypeBar;
  f.frame.ApplySettings();
  auto* bars = qobject_cast<QCPBars*>(f.frame.SeriesPlottable(0));
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->dataCount(), 30);
  EXPECT_EQ(f.frame.Plot()->plottableCount(), kChartSeriesCount);
}

// The left axis before each drawing: an automatic end takes trace 1's extreme with a little
// room, a fixed end the record's value.
TEST(ChartFrameTest, ValueAxisEndsFollowTheDataOrTheRecord) {
  struct Case {
    uint8_t autoMin, autoMax;
  };
  // All four combinations of automatic and fixed ends, each run on a fresh frame.
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{1, 0}, Case{0, 1}}) {
    SCOPED_TRACE(::testing::Message()
                 << "auto min " << int(c.autoMin) << ", auto max " << int(c.autoMax));
    FrameFixture f;
    TAxisCfg& axis = f.cfg.Axes[kAxisLeft];
    axis.AutoMin = c.autoMin;
    axis.AutoMax = c.autoMax;
    axis.Min = -50.0;
    axis.Max = 50.0;
    f.frame.ApplySettings();
    f.Ticks(30, 100);
    const auto* data = static_cast<QCPGraph*>(f.frame.SeriesPlottable(0))->data().data();
    // The extremes start at +inf and -inf, so the first point sets both of them.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
      lo = std::min(lo, it->value);
      hi = std::max(hi, it->value);
    }
    // The sine varies over the 30 ticks, so the span is not empty and the margin checks mean
    // something.
    ASSERT_LT(lo, hi);
    const QCPRange r = f.frame.Axis(kAxisLeft)->range();
    if (c.autoMin) {
      EXPECT_LT(r.lower, lo);
      // An automatic lower end lies below the data by less than 5% of the span. For example, with
      // lo = 0 and upper = 1.05, lower must fall between -0.0525 and 0.
      EXPECT_GT(r.lower, lo - 0.05 * (r.upper - lo));
    } else {
      // A fixed end takes the configured value exactly, whatever the data.
      EXPECT_DOUBLE_EQ(r.lower, -50.0);
    }
    if (c.autoMax) {
      EXPECT_GT(r.upper, hi);
      EXPECT_LT(r.upper, hi + 0.05 * (hi - r.lower));
    } else {
      EXPECT_DOUBLE_EQ(r.upper, 50.0);
    }
  }
}

// Samples stamped alike (a replay standing still) still scroll out of a full window: the
// series keeps `Points` samples.
TEST(ChartFrameTest, AFullWindowOfEqualStampsDropsTheOldest) {
  FrameFixture f;
  f.cfg.Points = 10;
  f.cfg.Series[1].Type = kTypeBar;  // bars keep their points in a container of their own
  f.frame.ApplySettings();
  // Five stamped ticks come first. The 30 ticks that follow all share one stamp, making 35 samples
  // in all, and each series must end with exactly 10.
  f.Ticks(5, 100);
  f.Ticks(30, 0);
  for (int s = 0; s < kChartSeriesCount; ++s) {
    EXPECT_EQ(f.frame.SeriesPlottable(s)->interface1D()->dataCount(), 10) << "series " << s;
  }
}

TEST(ChartFrameTest, TagsDrawAndFillTheList) {
  FrameFixture f;
  f.Ticks(5, 100);
  TMyTntListBox* note = f.frame.Note();
  // The list stays hidden while there are no tags.
  EXPECT_FALSE(note->isVisible());
  f.frame.AddEventTag("Valve opened", f.frame.LastX());
  f.frame.AddEventTag("Pump off", f.frame.LastX());
  // A heading row plus one row per tag: 2 tags give 3 items.
  ASSERT_EQ(note->count(), 3);
  EXPECT_EQ(note->item(0)->text(), "Events");
  // The row text is the number right-aligned in three characters, then the text, then a trailing
  // space.
  EXPECT_EQ(note->item(1)->text(), "  1 Valve opened ");
  EXPECT_EQ(note->item(1)->foreground().color(), QColor(128, 0, 0));
  EXPECT_TRUE(note->isVisible());
  // QRect::right is left + width - 1, so the list ends 4 + 20 pixels short of the frame's right
  // edge: 824 - 25 = 799.
  EXPECT_EQ(note->geometry().right(), f.frame.width() - 4 - 20 - 1);
  EXPECT_EQ(f.frame.TagLabel(0)->text(), " Valve opened ");
  EXPECT_EQ(f.frame.TagLabel(0)->layer()->name(), "tags");
  // The lookup by key returns the bare text, without the list's padding.
  EXPECT_EQ(f.frame.TagTextAt(f.frame.LastX()), "Valve opened");
  // Clear removes the tags, their list rows and the series data, but not the per-series value
  // marks.
  f.frame.MenuAction("Clear")->trigger();
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(note->count(), 0);
  EXPECT_EQ(f.frame.Plot()->itemCount(), kChartSeriesCount);  // the value marks remain
  EXPECT_EQ(f.frame.SeriesPlottable(0)->interface1D()->dataCount(), 0);
}

TEST(ChartFrameTest, ZoomAndUnzoomByMouseRestoreMarkers) {
  FrameFixture f;
  f.Ticks(50, 100);
  QCustomPlot* plot = f.frame.Plot();
  auto* graph = qobject_cast<QCPGraph*>(f.frame.SeriesPlottable(0));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssNone);
  const QCPRange before = f.frame.Axis(kAxisBottom)->range();
  const QRect area = plot->axisRect()->rect();
  // The drag passes through a midpoint so that the selection rectangle sees a move before the
  // release.
  const auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, (from + to) / 2);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
  };
  // Dragging from left to right zooms, and the zoom also holds the chart.
  drag(area.topLeft() + QPoint(20, 20), area.center());
  EXPECT_TRUE(f.frame.Logic().Zoomed());
  EXPECT_TRUE(f.frame.Logic().Held());
  EXPECT_LT(f.frame.Axis(kAxisBottom)->range().size(), before.size());
  // Zooming turns on square markers for the line graph.
  EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssSquare);
  // While zoomed, a press on a point drags its value.
  QCPAxis* bottom = f.frame.Axis(kAxisBottom);
  // Picks the first point at or after the centre key of the zoomed view. Its index is kept, so the
  // point can be found again after its value changes.
  auto it = graph->data()->findBegin(bottom->range().center());
  ASSERT_NE(it, graph->data()->constEnd());
  const int index = int(it - graph->data()->constBegin());
  const QPoint at(int(bottom->coordToPixel(it->key)), int(graph->valueAxis()->coordToPixel(it->value)));
  const double value = it->value;
  QTest::mousePress(plot, Qt::LeftButton, {}, at);
  // The move event is built by hand with LeftButton among its held buttons, so the plot handles it
  // as a drag in progress.
  QMouseEvent pull(QEvent::MouseMove, QPointF(at + QPoint(0, 40)),
                   plot->mapToGlobal(QPointF(at + QPoint(0, 40))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(plot, &pull);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at + QPoint(0, 40));
  // Pulling 40 pixels down lowers the value, because pixel y grows downward while the value axis
  // grows upward.
  EXPECT_LT((graph->data()->constBegin() + index)->value, value);
  // Dragging a value changes no point count.
  EXPECT_EQ(graph->dataCount(), 50);
  drag(area.center(), area.topLeft() + QPoint(20, 20));  // right to left: undo
  EXPECT_FALSE(f.frame.Logic().Zoomed());
  EXPECT_FALSE(f.frame.Logic().Held());
  EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssNone);
  // Undoing the zoom restores the bottom axis's lower end as it was before.
  EXPECT_DOUBLE_EQ(f.frame.Axis(kAxisBottom)->range().lower, before.lower);
}

TEST(ChartFrameTest, RightDragScrollsAndHoldsWithoutOpeningTheMenu) {
  FrameFixture f;
  f.Ticks(20, 100);
  QCustomPlot* plot = f.frame.Plot();
  const QCPRange before = f.frame.Axis(kAxisBottom)->range();
  const QPoint c = plot->axisRect()->rect().center();
  QTest::mousePress(plot, Qt::RightButton, {}, c);
  // Dragging 60 pixels to the left moves the view toward later times, so the lower end grows.
  QTest::mouseMove(plot, c + QPoint(-60, 0));
  QTest::mouseRelease(plot, Qt::RightButton, {}, c + QPoint(-60, 0));
  EXPECT_TRUE(f.frame.Logic().Scrolled());
  EXPECT_TRUE(f.frame.Logic().Held());
  EXPECT_GT(f.frame.Axis(kAxisBottom)->range().lower, before.lower);
  // A right release that ends a drag does not open the pop-up menu.
  EXPECT_FALSE(f.frame.Popup()->isVisible());
  f.frame.MenuAction("Hold")->trigger();  // un-hold: back to the window
  EXPECT_FALSE(f.frame.Logic().Scrolled());
  EXPECT_DOUBLE_EQ(f.frame.Axis(kAxisBottom)->range().lower, before.lower);
}

TEST(ChartFrameTest, AnUnlockedFrameMovesAndResizesByMouse) {
  FrameFixture f;
  // The frame needs a parent window to move and resize within.
  QWidget window;
  window.resize(1200, 900);
  f.frame.setParent(&window);
  f.frame.setGeometry(100, 100, 400, 300);
  window.show();
  QApplication::processEvents();
  // Locked, a left drag in the chart draws a zoom rectangle instead.
  QCustomPlot* plot = f.frame.Plot();
  // While locked, which is the state this test starts in, a left drag in the plot zooms instead of
  // moving the frame.
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(plot, QPoint(230, 170));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(230, 170));
  EXPECT_EQ(f.frame.geometry(), QRect(100, 100, 400, 300));
  EXPECT_TRUE(f.frame.Logic().Zoomed());
  // A zoom does not count as a change to the frame's geometry.
  EXPECT_FALSE(f.frame.TakeChanged());
  // Un-holding also undoes the zoom, so the unlocked part starts unzoomed.
  f.frame.SetHold(false);

  f.frame.SetLocked(false);
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(200, 150));
  // A move of (30, 20) shifts the frame from (100, 100) to (130, 120) and leaves its size as it
  // was.
  QMouseEvent move(QEvent::MouseMove, QPointF(230, 170), plot->mapToGlobal(QPointF(230, 170)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(230, 170));
  EXPECT_EQ(f.frame.geometry(), QRect(130, 120, 400, 300));
  EXPECT_FALSE(f.frame.Logic().Zoomed());
  // The bottom right corner of the frame's border resizes it.
  const QPoint corner(397, 297);
  QMouseEvent hover(QEvent::MouseMove, QPointF(corner), f.frame.mapToGlobal(QPointF(corner)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // Hovering with no button held only sets the diagonal resize cursor.
  QApplication::sendEvent(&f.frame, &hover);
  EXPECT_EQ(f.frame.cursor().shape(), Qt::SizeFDiagCursor);
  QTest::mousePress(&f.frame, Qt::LeftButton, {}, corner);
  const QPoint to = corner + QPoint(40, 20);
  // Dragging the corner by (40, 20) grows the frame to 440 x 320.
  QMouseEvent drag(QEvent::MouseMove, QPointF(to), f.frame.mapToGlobal(QPointF(to)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f.frame, &drag);
  EXPECT_EQ(f.frame.size(), QSize(440, 320));
  EXPECT_TRUE(f.frame.TakeChanged());
  // `window` is destroyed before `f`, so the frame is detached first; otherwise the window would
  // delete the frame as its child, and the fixture would then destroy it a second time.
  f.frame.setParent(nullptr);
}

TEST(ChartFrameTest, ColoursWithATopByteDrawAsTheTraceDefault) {
  FrameFixture f;
  f.cfg.Series[0].Color = int32_t(0x1FFFFFFF);  // "none"
  f.cfg.Series[0].MarkerStyle = 250;           // unknown marker ordinal
  f.cfg.Series[0].MarkersVisible = 1;
  f.frame.ApplySettings();
  auto* graph = qobject_cast<QCPGraph*>(f.frame.SeriesPlottable(0));
  // The out-of-range colour draws as trace 1's default red.
  EXPECT_EQ(graph->pen().color(), QColor(255, 0, 0));
  // The unknown marker ordinal draws as a square.
  EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssSquare);
  // Storing the settings writes back the configured values, not the substitutes used for drawing.
  f.frame.StoreSettings();
  EXPECT_EQ(+f.cfg.Series[0].Color, int32_t(0x1FFFFFFF));
  EXPECT_EQ(f.cfg.Series[0].MarkerStyle, 250);
}

// A graph drawn by pixel columns against the same graph drawn as QCustomPlot's polyline:
// every trace pixel of either drawing has one of the other within a pixel, so the two look
// the same, for lines dense in x, steep between neighbouring columns, sparse, or broken.
QImage DrawTrace(bool columns, const QVector<double>& keys, const QVector<double>& values) {
  QCustomPlot plot;
  plot.resize(320, 240);
  // Fast polylines with no antialiasing give pure red trace pixels, the only colour TraceMisses
  // counts.
  plot.setPlottingHint(QCP::phFastPolylines, true);
  plot.setNotAntialiasedElements(QCP::aeAll);
  // The axes and grids are hidden, so only the trace is drawn inside the image.
  plot.xAxis->setVisible(false);
  plot.yAxis->setVisible(false);
  plot.xAxis->grid()->setVisible(false);
  plot.yAxis->grid()->setVisible(false);
  QCPGraph* g = columns ? new TColumnGraph(plot.xAxis, plot.yAxis) : plot.addGraph();
  g->setAdaptiveSampling(true);
  g->setPen(QPen(Qt::red));
  // The keys are built in ascending order, so they are passed as already sorted.
  g->setData(keys, values, true);
  // The x range is exactly the key span; -1.1..1.1 leaves room around the sine values and the ±1
  // steps.
  plot.xAxis->setRange(keys.front(), keys.back());
  plot.yAxis->setRange(-1.1, 1.1);
  // The widget is shown before the replot and grab, so it paints at 320 x 240.
  plot.show();
  plot.replot();
  // Converting to RGB32 lets pixel() compare directly against qRgb.
  return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the red pixels of `from` that have no red pixel in the 3 x 3 block around them in `to`.
// The bounds test keeps edge lookups inside the image.
int TraceMisses(const QImage& from, const QImage& to) {
  const auto trace = [](const QImage& im, int x, int y) {
    return x >= 0 && y >= 0 && x < im.width() && y < im.height() &&
           im.pixel(x, y) == qRgb(255, 0, 0);
  };
  int misses = 0;
  for (int y = 0; y < from.height(); ++y) {
    for (int x = 0; x < from.width(); ++x) {
      if (!trace(from, x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) near = trace(to, x + dx, y + dy);
      }
      misses += near ? 0 : 1;
    }
  }
  return misses;
}

TEST(ChartFrameTest, ColumnGraphLooksLikeThePolyline) {
  // NaN values break the trace, as the gaps case needs.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int count;
    std::function<double(int)> value;
  };
  const Case cases[] = {
      {"dense, full height per column", 20000, [](int k) { return std::sin(k * 2.3); }},
      {"dense, slow", 20000, [](int k) { return std::sin(k / 2000.0); }},
      {"steps between neighbouring columns", 600, [](int k) { return (k / 2) % 2 ? 1.0 : -1.0; }},
      {"one point per column, steep", 300, [](int k) { return std::sin(k / 3.0); }},
      {"sparse", 40, [](int k) { return std::sin(k * 0.7); }},
      {"gaps", 20000, [&](int k) { return k % 3000 < 200 ? nan : std::sin(k * 0.01); }},
  };
  // Each case is drawn both ways from the same keys and values.
  for (const Case& c : cases) {
    QVector<double> keys, values;
    for (int k = 0; k < c.count; ++k) {
      keys.push_back(k);
      values.push_back(c.value(k));
    }
    const QImage line = DrawTrace(false, keys, values);
    const QImage columns = DrawTrace(true, keys, values);
    // The check runs in both directions, so neither drawing may have trace pixels that the other
    // lacks.
    EXPECT_EQ(TraceMisses(line, columns), 0) << c.name;
    EXPECT_EQ(TraceMisses(columns, line), 0) << c.name;
  }
}

}  // namespace
}  // namespace quirlo::presentation
