// One graph tick of a strip chart, 824 x 633 with all 24 traces shown, on the offscreen
// platform: the sample taken, the window scrolled or compressed, and the chart drawn again.
// The peer is the same chart set up plainly on QCustomPlot: its defaults, adaptive sampling
// off, one addData per series per tick, nothing removed, one replot.
//
//   BM_ChartTick/points:200, /points:6001   scrolling windows, already full
//   BM_ChartTickShowAll                     "Show all data" after a simulated hour
//   BM_ChartReplot/points:6001              the drawing alone
//   BM_PeerTick/points:6001, /points:36000  the peer holding that many points
//
// CPU time is what counts (the tick runs on the Qt thread); rss_kB is the process's resident
// memory at the end of the case.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <qcustomplot.h>
#include <unistd.h>

#include "../tests/chart_fakes.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {
namespace {

constexpr int kWidth = 824;
constexpr int kHeight = 633;

double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident * (::sysconf(_SC_PAGESIZE) / 1024));
}

acquisition::TChannelValueArray Values(long step) {
  acquisition::TChannelValueArray v{};
  for (int i = 0; i < kChartSeriesCount; ++i) v[i] = std::sin(step * 0.05 + i) * (i + 1);
  return v;
}

struct Chart {
  GRAPH_CFG cfg{};
  acquisition::TAcquisitionState state;
  TChartShared shared;
  testing::FakeChartClock clock;
  std::unique_ptr<TChartFrame> frame;
  long step = 0;

  Chart(uint32_t points, bool showAll) {
    shared.firstTick = false;
    frame = std::make_unique<TChartFrame>(cfg, state, shared, nullptr, &clock);
    frame->resize(kWidth, kHeight);
    frame->show();
    for (TSeriesCfg& s : cfg.Series) s.Active = 1;
    cfg.Points = points;
    cfg.ShowAll = showAll ? 1 : 0;
    frame->ApplySettings();
    frame->SetInterval(100);
    frame->Plot()->replot();
  }
  void Tick() {
    state.ChannelValue.Publish(Values(++step));
    frame->ChartTick();
    clock.Advance(100);
  }
};

void BM_ChartTick(benchmark::State& state) {
  const auto points = uint32_t(state.range(0));
  Chart chart(points, false);
  for (uint32_t k = 0; k < points + 10; ++k) chart.Tick();
  for (auto _ : state) {
    chart.Tick();
    chart.frame->Plot()->replot();
  }
  state.counters["rss_kB"] = ResidentKb();
}
BENCHMARK(BM_ChartTick)->ArgName("points")->Arg(200)->Arg(6001)->Unit(benchmark::kMillisecond);

void BM_ChartTickShowAll(benchmark::State& state) {
  Chart chart(200, true);
  for (int k = 0; k < 36000; ++k) chart.Tick();  // an hour at 100 ms
  for (auto _ : state) {
    chart.Tick();
    chart.frame->Plot()->replot();
  }
  state.counters["points"] = chart.frame->Plot()->plottable(0)->interface1D()->dataCount();
  state.counters["rss_kB"] = ResidentKb();
}
BENCHMARK(BM_ChartTickShowAll)->Unit(benchmark::kMillisecond);

void BM_ChartReplot(benchmark::State& state) {
  const auto points = uint32_t(state.range(0));
  Chart chart(points, false);
  for (uint32_t k = 0; k < points + 10; ++k) chart.Tick();
  for (auto _ : state) chart.frame->Plot()->replot();
}
BENCHMARK(BM_ChartReplot)->ArgName("points")->Arg(200)->Arg(6001)->Unit(benchmark::kMillisecond);

void BM_PeerTick(benchmark::State& state) {
  QCustomPlot plot;
  plot.resize(kWidth - 8, kHeight - 8);
  plot.show();
  for (int s = 0; s < kChartSeriesCount; ++s) {
    QCPGraph* g = plot.addGraph();
    g->setAdaptiveSampling(false);
    g->setPen(QPen(QColor::fromHsv(s * 15, 255, 200)));
  }
  plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
  double x = 46000.5;
  long step = 0;
  const auto add = [&] {
    const acquisition::TChannelValueArray v = Values(++step);
    for (int s = 0; s < kChartSeriesCount; ++s) plot.graph(s)->addData(x, v[std::size_t(s)]);
    x += 100 / kMsPerDay;
  };
  for (long k = 0; k < state.range(0); ++k) add();
  plot.rescaleAxes();
  for (auto _ : state) {
    add();
    plot.rescaleAxes();
    plot.replot();
  }
  state.counters["rss_kB"] = ResidentKb();
}
BENCHMARK(BM_PeerTick)->ArgName("points")->Arg(6001)->Arg(36000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quirlo::presentation
