// The display hub without its widgets: the path from the channel values to every display.
//
// Nothing pushes values to the screen. The hub samples the published channel values on two
// timers of the Qt thread: the graph tick drives the main chart and the charts, gauges and
// tanks of custom windows; the digital tick drives the readouts and number boxes. Both do
// nothing while the hub is not running. The hub also relays names, units, event tags and the
// recording state to the main window and every custom window, and keeps the graph interval
// near the program's CPU budget (AdaptGraphRate).
//
// The timers are reached through TTickTimer, so every rule runs in a test without Qt;
// TDisplayBufferForm puts two QTimers behind it.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/display_link.h"

namespace quirlo {
class TSaver;
}

namespace quirlo::presentation {

using TStatusTexts = std::array<std::string, 4>;

// One point of a saved file's series: x is the line's date-time (days), y the value; the
// label is the line's event tag ("" for none), which graphing the file turns into a tag.
struct TSeriesPoint {
  TSeriesPoint() = default;
  TSeriesPoint(double x, double y, std::string label = {})
      : x(x), y(y), label(std::move(label)) {}
  double x = 0.0;
  double y = 0.0;
  std::string label;
};
using TSavedSeries = std::array<std::vector<TSeriesPoint>, acquisition::kChannelCount>;

// A periodic timer whose interval the hub sets.
class TTickTimer {
 public:
  virtual ~TTickTimer() = default;
  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;
};

// What the hub drives on the main window.
class TMainDisplay {
 public:
  virtual ~TMainDisplay() = default;
  virtual void ShowValues(const acquisition::TChannelValueArray& values) = 0;  // readouts
  virtual void ChartTick() = 0;                  // the main chart takes one sample
  virtual void SetChartInterval(int ms) = 0;     // the main chart's sampling interval
  virtual void ShowChannelName(int index, const std::string& text) = 0;
  virtual void ShowChannelUnits(int index, const std::string& text) = 0;
  virtual void RefreshChannelButtons() = 0;      // readouts re-check "Reset" and "Zero"
  virtual void SetRecordingState(bool on) = 0;
  virtual void AddEventTag(const std::string& text, double time) = 0;
  virtual void ShowSavedGraph(const TSavedSeries& series) = 0;
};

// A custom window as the hub drives it. The windows themselves come later; the hub already
// walks its list in every tick and broadcast.
class TCustomWindow {
 public:
  virtual ~TCustomWindow() = default;
  virtual void GraphTick() = 0;  // gauges, tanks, then charts
  virtual void DigitalTick(const acquisition::TChannelValueArray& values) = 0;
  virtual void SetChannelName(int index, const std::string& text) = 0;
  virtual void SetChannelUnits(int index, const std::string& text) = 0;
  virtual void SetGraphRate(int ms) = 0;
  virtual void SetRecording(bool on) = 0;
  virtual void RefreshStatusBar(const TStatusTexts& texts) = 0;
  virtual void RefreshResetButtons() = 0;
  virtual void AddEventTag(const std::string& text, double time) = 0;
  virtual void EnterDesignMode() = 0;  // unlocked, controls tool bar shown
  virtual void ShowMaximized() = 0;
  virtual void LoadWindowFile(const std::filesystem::path& path) = 0;
  // Offers to save unsaved changes (the hub's close query asks every window).
  virtual void CloseQuery() = 0;
};

inline constexpr int kDefaultGraphRate = 100;     // ms
inline constexpr int kDefaultDigitalRate = 1000;  // ms
inline constexpr const char* kWindowsFolder = "Windows";
inline constexpr const char* kLoadWindowTitle = "Load Window";
inline constexpr const char* kWindowFileExt = "win";
inline constexpr const char* kWindowFileFilter = "Custom window (*.win)|*.win||";

// The adaptive graph interval: the interval after one clock tick at `loadPercent`, never
// below the user's rate.
int AdaptedGraphInterval(int currentInterval, int userRate, int loadPercent);

class TDisplayBufferLogic final : public TDisplayLink {
 public:
  struct Hooks {
    // The recorder's copy of names and units (the recorder hands them to its file header).
    std::function<void(int index, const std::string& text)> recorderName;
    std::function<void(int index, const std::string& text)> recorderUnits;
    // The timers dialog: RestoreRates runs its ApplyRates; ShowTimers shows it.
    std::function<void()> applyRates;
    std::function<void()> showTimers;
    // A new custom window owned by the hub's form (none until custom windows exist).
    std::function<TCustomWindow*()> createWindow;
  };

  // `state` gives the published channel values and the status texts. The main display and
  // the two timers outlive the hub.
  TDisplayBufferLogic(acquisition::TAcquisitionState& state, TMainDisplay& main,
                      TTickTimer& graphTimer, TTickTimer& digitalTimer, UiService& ui,
                      TSaver& saver);
  Hooks& GetHooks() { return hooks_; }

  // The ticks (the timers' timeouts).
  void GraphTimerTimer();
  void DigitalTimerTimer();

  // Rates below 1 ms are refused: such a timer would fire on every pass of the event loop.
  void SetGraphRate(int ms);
  void SetDigitalRate(int ms);
  int GraphRate() const { return graphRate_; }
  int DigitalRate() const { return digitalRate_; }
  void RestoreRates();
  void SetRunning(bool running);
  bool Running() const { return running_; }
  void AdaptGraphRate(int loadPercent);

  // TDisplayLink
  void SetNameLists(const TTextList* names, const TTextList* units) override;
  void BroadcastChannelName(const std::string& name, int channel) override;
  void BroadcastChannelUnits(const std::string& units, int channel) override;
  void RefreshResetButtons() override;

  // Entries of the borrowed lists ("" when there is none). The hub only reads them: their
  // owner (the data channel assignment, or the replay with its file's header) keeps them
  // current and broadcasts after each change.
  std::string ChannelName(int channel) const;
  std::string ChannelUnits(int channel) const;

  void BroadcastRecording(bool on);
  bool Recording() const { return recording_; }
  void AddEventTag(const std::string& text, double time);
  void GraphSavedFile(const TSavedSeries& series);

  // Custom windows.
  void NewWindow();
  void LoadWindow();
  void RemoveWindow(TCustomWindow* window);
  const std::vector<TCustomWindow*>& Windows() const { return windows_; }

  void ShowTimers();
  void RefreshStatusBars();
  // Every custom window offers to save its changes.
  void FormCloseQuery();

 private:
  // Calls fn on every window listed when the walk starts and still listed when its turn
  // comes.
  template <class Fn>
  void ForEachWindow(Fn fn);

  acquisition::TAcquisitionState& state_;
  TMainDisplay& main_;
  TTickTimer& graphTimer_;
  TTickTimer& digitalTimer_;
  UiService& ui_;
  TSaver& saver_;
  Hooks hooks_;
  int graphRate_ = kDefaultGraphRate;
  int digitalRate_ = kDefaultDigitalRate;
  bool running_ = false;
  bool recording_ = false;
  std::vector<TCustomWindow*> windows_;  // in creation order; owned by the hub's form
  const TTextList* names_ = nullptr;
  const TTextList* units_ = nullptr;
};

}  // namespace quirlo::presentation
