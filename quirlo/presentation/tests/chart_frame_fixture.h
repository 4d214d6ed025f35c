// A real strip chart for widget tests: its record, the acquisition state it reads, the shared
// chart state and a clock the test moves, with the chart's first tick already behind it.
#pragma once

#include "chart_fakes.h"
#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation::testing {

struct ChartFrameFixture {
  GRAPH_CFG cfg{};
  acquisition::TAcquisitionState state;
  TChartShared shared;
  FakeChartClock clock;
  TChartFrame frame{cfg, state, shared, nullptr, &clock};

  ChartFrameFixture() { shared.firstTick = false; }
  // One display tick on these channel values.
  void Tick(const acquisition::TChannelValueArray& values) {
    state.ChannelValue.Publish(values);
    frame.ChartTick();
  }
};

}  // namespace quirlo::presentation::testing
