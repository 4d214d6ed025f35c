// Stand-ins for what the display hub drives, shared by its tests: a timer that only keeps
// its interval, a main window that only keeps the chart interval it was told, and a custom
// window that logs every call.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

using Log = std::vector<std::string>;

// A custom window that writes every call, prefixed with its name, to a log it may share
// with other windows, so the order across them shows.
struct LogWindow final : presentation::TCustomWindow {
  LogWindow(Log& l, std::string n) : log(l), name(std::move(n)) {}
  ~LogWindow() override {
    if (onFreed) onFreed();
  }
  void Put(const std::string& what) { log.push_back(name + " " + what); }
  void GraphTick() override { Put("graph"); }
  void DigitalTick(const acquisition::TChannelValueArray& v) override {
    Put("values " + std::to_string(v[0]) + " " + std::to_string(v[23]));
  }
  void SetChannelName(int i, const std::string& t) override {
    Put("name " + std::to_string(i) + " " + t);
  }
  void SetChannelUnits(int i, const std::string& t) override {
    Put("units " + std::to_string(i) + " " + t);
  }
  void SetGraphRate(int ms) override { Put("rate " + std::to_string(ms)); }
  void SetRecording(bool on) override { Put("recording " + std::to_string(on)); }
  void RefreshStatusBar(const presentation::TStatusTexts& t) override {
    Put("status " + t[0] + "|" + t[3]);
  }
  void RefreshResetButtons() override { Put("buttons"); }
  void AddEventTag(const std::string& t, double) override { Put("tag " + t); }
  void EnterDesignMode() override { Put("design"); }
  void ShowMaximized() override { Put("maximized"); }
  void LoadWindowFile(const std::filesystem::path& p) override {
    Put("load " + p.filename().string());
  }
  void CloseQuery() override {
    Put("close query");
    if (onCloseQuery) onCloseQuery();
  }
  Log& log;
  std::string name;
  std::function<void()> onCloseQuery;
  std::function<void()> onFreed;
};

}  // namespace quirlo::testing
