// Any bytes as a stored chart record (short ones fill the record's start, as a short file
// does): the chart applies it, takes samples in both modes, and stores it again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quirlo/presentation/chart_rules.h"
#include "../tests/chart_fakes.h"

using namespace quirlo::presentation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  GRAPH_CFG cfg{};
  testing::FakeChartPlot plot;
  testing::FakeChartClock clock;
  TChartShared shared;
  TChartLogic chart(cfg, plot, clock, shared);
  std::memcpy(&cfg, data, size < sizeof cfg ? size : sizeof cfg);
  chart.ApplySettings();
  quirlo::acquisition::TChannelValueArray values{};
  for (int k = 0; k < 64; ++k) {
    values[0] = k;
    chart.Tick(values);
    clock.Advance(cfg.Interval);
    if (k == 32) {
      chart.SetShowAll(!cfg.ShowAll);
      shared.compressCounter = kCompressEvery;
    }
  }
  chart.StoreSettings();
  return 0;
}
