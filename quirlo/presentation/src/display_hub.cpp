#include "quirlo/presentation/display_hub.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "quirlo/presentation/splash_texts.h"
#include "quirlo/store/saver.h"

namespace quirlo::presentation {

namespace acq = quirlo::acquisition;

namespace {

bool IsChannel(int channel) { return channel >= 0 && channel < acq::kChannelCount; }

std::string Entry(const TTextList* list, int channel) {
  if (list == nullptr || !IsChannel(channel) || static_cast<std::size_t>(channel) >= list->size())
    return {};
  return (*list)[channel];
}

}  // namespace

int AdaptedGraphInterval(int currentInterval, int userRate, int loadPercent) {
  // 64-bit arithmetic: a hostile load or an interval near the top of int must not overflow.
  const int64_t d = int64_t{loadPercent} - 55;
  if (d >= -2 && d <= 5) return currentInterval;  // 53 to 60 percent: on budget
  const int64_t step = d < 0 ? d / 6 : d / 2;     // truncates toward zero
  int64_t next = int64_t{currentInterval} + step;
  if (next < userRate) next = userRate;
  return static_cast<int>(std::min<int64_t>(next, std::numeric_limits<int>::max()));
}

TDisplayBufferLogic::TDisplayBufferLogic(acq::TAcquisitionState& state, TMainDisplay& main,
                                         TTickTimer& graphTimer, TTickTimer& digitalTimer,
                                         UiService& ui, TSaver& saver)
    : state_(state),
      main_(main),
      graphTimer_(graphTimer),
      digitalTimer_(digitalTimer),
      ui_(ui),
      saver_(saver) {}

template <class Fn>
void TDisplayBufferLogic::ForEachWindow(Fn fn) {
  // Walks a copy: a window that closes on the way (its own or another's) must neither be
  // reached after it left the list nor make the walk skip the window after it.
  const std::vector<TCustomWindow*> walk = windows_;
  for (TCustomWindow* w : walk)
    if (std::find(windows_.begin(), windows_.end(), w) != windows_.end()) fn(*w);
}

void TDisplayBufferLogic::GraphTimerTimer() {
  if (!running_) return;
  main_.ChartTick();
  ForEachWindow([](TCustomWindow& w) { w.GraphTick(); });
}

void TDisplayBufferLogic::DigitalTimerTimer() {
  if (!running_) return;
  // One snapshot per tick: the main readouts and every window show the same step.
  const acq::TChannelValueArray values = state_.ChannelValue.Snapshot();
  main_.ShowValues(values);
  ForEachWindow([&](TCustomWindow& w) { w.DigitalTick(values); });
}

void TDisplayBufferLogic::SetGraphRate(int ms) {
  // A timer at 0 ms (or less) would fire on every pass of the event loop.
  if (ms < 1) return;
  graphTimer_.SetInterval(ms);
  graphRate_ = ms;
  main_.SetChartInterval(ms);
  ForEachWindow([ms](TCustomWindow& w) { w.SetGraphRate(ms); });
}

void TDisplayBufferLogic::SetDigitalRate(int ms) {
  if (ms < 1) return;
  digitalTimer_.SetInterval(ms);
  digitalRate_ = ms;
}

void TDisplayBufferLogic::RestoreRates() {
  if (hooks_.applyRates) hooks_.applyRates();
}

void TDisplayBufferLogic::SetRunning(bool running) { running_ = running; }

void TDisplayBufferLogic::AdaptGraphRate(int loadPercent) {
  const int current = graphTimer_.Interval();
  const int next = AdaptedGraphInterval(current, graphRate_, loadPercent);
  if (next != current) graphTimer_.SetInterval(next);
}

void TDisplayBufferLogic::SetNameLists(const TTextList* names, const TTextList* units) {
  names_ = names;
  units_ = units;
}

// The name list is not written here: it is borrowed read-only, and its owner has already
// stored the name before broadcasting it.
void TDisplayBufferLogic::BroadcastChannelName(const std::string& name, int channel) {
  if (!IsChannel(channel)) return;
  main_.ShowChannelName(channel, name);
  if (hooks_.recorderName) hooks_.recorderName(channel, name);
  ForEachWindow([&](TCustomWindow& w) { w.SetChannelName(channel, name); });
}

void TDisplayBufferLogic::BroadcastChannelUnits(const std::string& units, int channel) {
  if (!IsChannel(channel)) return;
  main_.ShowChannelUnits(channel, units);
  if (hooks_.recorderUnits) hooks_.recorderUnits(channel, units);
  ForEachWindow([&](TCustomWindow& w) { w.SetChannelUnits(channel, units); });
}

void TDisplayBufferLogic::RefreshResetButtons() {
  ForEachWindow([](TCustomWindow& w) { w.RefreshResetButtons(); });
  main_.RefreshChannelButtons();
}

std::string TDisplayBufferLogic::ChannelName(int channel) const { return Entry(names_, channel); }

std::string TDisplayBufferLogic::ChannelUnits(int channel) const {
  return Entry(units_, channel);
}

void TDisplayBufferLogic::BroadcastRecording(bool on) {
  recording_ = on;
  main_.SetRecordingState(on);
  ForEachWindow([on](TCustomWindow& w) { w.SetRecording(on); });
}

void TDisplayBufferLogic::AddEventTag(const std::string& text, double time) {
  main_.AddEventTag(text, time);
  ForEachWindow([&](TCustomWindow& w) { w.AddEventTag(text, time); });
}

void TDisplayBufferLogic::GraphSavedFile(const TSavedSeries& series) {
  running_ = false;
  main_.ShowSavedGraph(series);
}

void TDisplayBufferLogic::NewWindow() {
  if (!hooks_.createWindow) return;
  TCustomWindow* window = hooks_.createWindow();
  if (window == nullptr) return;
  windows_.push_back(window);
  window->ShowMaximized();
  window->EnterDesignMode();
  window->SetGraphRate(graphRate_);
  window->SetRecording(recording_);
}

void TDisplayBufferLogic::LoadWindow() {
  // Without custom windows there is nothing to load into.
  if (!hooks_.createWindow) return;
  std::filesystem::path folder;
  try {
    folder = saver_.EnsureFolder(kWindowsFolder);
  } catch (const SettingsFolderError& e) {
    ui_.MessageBox(e.what(), std::string(kApplicationTitle), MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  FileDialogOptions options;
  options.title = kLoadWindowTitle;
  options.filter = kWindowFileFilter;
  options.defaultExt = kWindowFileExt;
  options.initialDir = folder.string();
  options.mustExist = true;  // a window is loaded from it
  const std::optional<std::string> path = ui_.OpenFileDialog(options);
  if (!path) return;
  TCustomWindow* window = hooks_.createWindow();
  if (window == nullptr) return;
  windows_.push_back(window);
  window->LoadWindowFile(*path);
  window->SetGraphRate(graphRate_);
  window->SetRecording(recording_);
}

void TDisplayBufferLogic::RemoveWindow(TCustomWindow* window) { std::erase(windows_, window); }

void TDisplayBufferLogic::ShowTimers() {
  if (hooks_.showTimers) hooks_.showTimers();
}

void TDisplayBufferLogic::RefreshStatusBars() {
  const TStatusTexts texts = state_.StatusText.GetAll();
  ForEachWindow([&](TCustomWindow& w) { w.RefreshStatusBar(texts); });
}

void TDisplayBufferLogic::FormCloseQuery() {
  ForEachWindow([](TCustomWindow& w) { w.CloseQuery(); });
}

}  // namespace quirlo::presentation
