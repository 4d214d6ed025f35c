// The CSV export of a full "Show all data" chart: 24 traces x 36 000 points (an hour at
// 100 ms), all shown and all visible, on the offscreen platform.
//
//   BM_ExportText          the text alone from plain vectors (ChartExportText)
//   BM_ExportChartToFile   what "Save..." does for CSV: the points taken from the real
//                          chart (TChartFrame::ExportData), the text, and the file written
//                          through a temporary file renamed over it
//
// The goal is well under a second for the whole export.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <qcustomplot.h>
#include <unistd.h>

#include "../tests/chart_fakes.h"
#include "quirlo/presentation/chart_export.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {
namespace {

constexpr int kPoints = 36000;
const double kStart = 46000.5;

double Value(int i, int k) { return std::sin(k * 0.05 + i) * (i + 1) * 123.456789; }

TExportTextFormat Format() {
  TExportTextFormat f;
  f.tagAt = [](double) { return std::string("0"); };
  return f;
}

void BM_ExportText(benchmark::State& state) {
  TExportChart chart;
  for (int k = 0; k < kPoints; ++k) chart.times.push_back(kStart + k * 100 / kMsPerDay);
  for (int i = 0; i < kChartSeriesCount; ++i) {
    TExportSeries s{"Channel " + std::to_string(i + 1), "psi", chart.times, {}};
    for (int k = 0; k < kPoints; ++k) s.values.push_back(Value(i, k));
    chart.shown.push_back(std::move(s));
  }
  chart.axisMin = chart.times.front();
  chart.axisMax = chart.times.back();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = ChartExportText(chart, Format());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

void BM_ExportChartToFile(benchmark::State& state) {
  GRAPH_CFG cfg{};
  acquisition::TAcquisitionState acq;
  TChartShared shared;
  shared.firstTick = false;
  testing::FakeChartClock clock;
  TChartFrame frame(cfg, acq, shared, nullptr, &clock);
  frame.resize(824, 633);
  for (int i = 0; i < kChartSeriesCount; ++i) cfg.Series[i].Active = 1;
  frame.ApplySettings();
  TSavedSeries saved;
  for (int i = 0; i < kChartSeriesCount; ++i) {
    saved[std::size_t(i)].reserve(kPoints);
    for (int k = 0; k < kPoints; ++k)
      saved[std::size_t(i)].push_back({kStart + k * 100 / kMsPerDay, Value(i, k), {}});
  }
  frame.LoadSeries(saved, [](const std::string&, double) {});
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quirlo-export-bench-" + std::to_string(::getpid()) + ".csv");
  for (auto _ : state) {
    const std::string text = ChartExportText(frame.ExportData({}, {}), Format());
    if (!ReplaceFileContents(file, text).empty()) state.SkipWithError("write failed");
  }
  state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
  std::filesystem::remove(file);
}
BENCHMARK(BM_ExportChartToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quirlo::presentation
