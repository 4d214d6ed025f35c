// One digital tick of the main window's readout panel: 24 values formatted and shown, every
// value changing from tick to tick (the worst case), on the offscreen platform. The tick
// runs on the Qt thread as often as every 100 ms, so it has to stay far below that.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

#include "../tests/fake_channel_services.h"
#include "quirlo/presentation/qt/digital_frame.h"
#include "quirlo/presentation/readout_rules.h"

namespace quirlo::presentation {
namespace {

// Values over every pattern, from 0.00002 to 31000, each step a little different.
acquisition::TChannelValueArray Values(long step) {
  acquisition::TChannelValueArray v{};
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = std::pow(10.0, static_cast<double>(i % 10) - 4.7) * (1.0 + 0.001 * static_cast<double>(step % 997));
  return v;
}

void BM_FormatReadoutValue(benchmark::State& state) {
  const acquisition::TChannelValueArray values = Values(1);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatReadoutValue(values[i]));
    i = (i + 1) % values.size();
  }
}
BENCHMARK(BM_FormatReadoutValue);

void BM_DigitalTick(benchmark::State& state) {
  // Every third channel an analog input, so a third of the readouts show "Zero".
  quirlo::testing::FakeChannelServices services;
  for (int c = 0; c < acquisition::kChannelCount; c += 3)
    services.kinds[c] = quirlo::testing::FakeChannelServices::Analog;
  ConsoleUiService ui;
  TDigitalFrame frame(services, ui);
  frame.show();
  QApplication::processEvents();
  const bool paint = state.range(0) != 0;
  long step = 0;
  for (auto _ : state) {
    frame.ShowValues(Values(++step));
    if (paint) QApplication::processEvents();  // the repaint the tick leads to
  }
}
BENCHMARK(BM_DigitalTick)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quirlo::presentation
