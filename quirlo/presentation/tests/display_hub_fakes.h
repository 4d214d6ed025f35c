// Stand-ins for what the display hub drives, shared by its tests: a timer that only keeps
// its interval, and a main window that only keeps the chart interval it was told.
#pragma once

#include <string>

#include "quirlo/presentation/display_hub.h"

namespace quirlo::testing {

struct FakeTickTimer final : presentation::TTickTimer {
  int interval = 0;
  void SetInterval(int ms) override { interval = ms; }
  int Interval() const override { return interval; }
};

struct QuietMainDisplay : presentation::TMainDisplay {
  void ShowValues(const acquisition::TChannelValueArray&) override {}
  void ChartTick() override {}
  void SetChartInterval(int ms) override { chartInterval = ms; }
  void ShowChannelName(int, const std::string&) override {}
  void ShowChannelUnits(int, const std::string&) override {}
  void RefreshChannelButtons() override {}
  void SetRecordingState(bool) override {}
  void AddEventTag(const std::string&, double) override {}
  void ShowSavedGraph(const presentation::TSavedSeries&) override {}
  int chartInterval = 0;
};

}  // namespace quirlo::testing
