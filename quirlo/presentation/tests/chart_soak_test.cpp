// A day of graph ticks on the real chart, on a simulated clock: 864 000 ticks at 100 ms with
// traces 1-4 shown (all 24 series take the samples), drawn every 1000th tick. The series never outgrow the window (or, in
// "Show all data", about two samples per pixel column) and the memory in use stays flat.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <fstream>
#include <qcustomplot.h>
#include <unistd.h>

#include "chart_fakes.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {
namespace {

// The address sanitizer keeps freed memory in quarantine, so resident memory says nothing
// there; its leak check at exit stands in.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct SoakCase {
  const char* name;
  uint32_t points;
  bool showAll;
};

class QguiChartSoak : public ::testing::TestWithParam<SoakCase> {};

// The chart at its own default size (436 x 285).
TEST_P(QguiChartSoak, ADayAtOneHundredMillisecondsStaysBounded) {
  constexpr int kTicksPerHour = 36000;
  constexpr int kTicks = 24 * kTicksPerHour;
  const SoakCase& c = GetParam();
  {
    GRAPH_CFG cfg{};
    acquisition::TAcquisitionState state;
    TChartShared shared;
    shared.firstTick = false;
    testing::FakeChartClock clock;
    TChartFrame chart(cfg, state, shared, nullptr, &clock);
    chart.show();
    for (int s = 0; s < 4; ++s) cfg.Series[s].Active = 1;
    cfg.Points = c.points;
    cfg.ShowAll = c.showAll ? 1 : 0;
    chart.ApplySettings();
    chart.SetInterval(100);
    QCustomPlot* plot = chart.Plot();
    plot->replot();
    const int plotWidth = plot->axisRect()->width();
    const int bound = c.showAll ? 2 * plotWidth + 250 : int(c.points);
    int most = 0;
    long hourOne = 0;
    acquisition::TChannelValueArray values{};
    for (int k = 1; k <= kTicks; ++k) {
      for (int i = 0; i < kChartSeriesCount; ++i) values[i] = std::sin(k * 0.01 + i) * (i + 1);
      state.ChannelValue.Publish(values);
      chart.ChartTick();
      clock.Advance(100);
      most = std::max(most, plot->plottable(0)->interface1D()->dataCount());
      if (k % 1000 == 0) {
        plot->replot();
        QApplication::processEvents();
      }
      if (k == kTicksPerHour) hourOne = ResidentKb();
    }
    EXPECT_LE(most, bound);
    EXPECT_GE(most, c.showAll ? plotWidth : bound);  // the window did fill
    for (int s = 0; s < kChartSeriesCount; ++s) {
      EXPECT_EQ(plot->plottable(s)->interface1D()->dataCount(),
                plot->plottable(0)->interface1D()->dataCount());
    }
    if (kMeasureMemory) {
      EXPECT_LE(ResidentKb() - hourOne, 2048) << "hour 1: " << hourOne << " kB";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, QguiChartSoak,
                         ::testing::Values(SoakCase{"Scroll200", 200, false},
                                           SoakCase{"Scroll6001", 6001, false},
                                           SoakCase{"ShowAll", 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirlo::presentation
