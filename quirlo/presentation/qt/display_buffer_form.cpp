#include "quirlo/presentation/qt/display_buffer_form.h"

#include <QTimer>

#include "quirlo/presentation/qt/display_form.h"

namespace quirlo::presentation {

// A QTimer behind the hub's timer interface. Precise: the graph interval is adapted in
// single milliseconds, which a coarse timer would round away.
class TDisplayBufferForm::TQtTickTimer final : public TTickTimer {
 public:
  explicit TQtTickTimer(int ms) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(ms);
  }
  void SetInterval(int ms) override { timer_.setInterval(ms); }
  int Interval() const override { return timer_.interval(); }
  QTimer& Timer() { return timer_; }

 private:
  QTimer timer_;
};

TDisplayBufferForm::TDisplayBufferForm(acquisition::TAcquisitionState& state, TMainDisplay& main,
                                       UiService& ui, TSaver& saver, TSplashForm* splash,
                                       QObject* parent)
    : QObject(parent),
      graphTimer_(std::make_unique<TQtTickTimer>(kDefaultGraphRate)),
      digitalTimer_(std::make_unique<TQtTickTimer>(kDefaultDigitalRate)),
      logic_(std::make_unique<TDisplayBufferLogic>(state, main, *graphTimer_, *digitalTimer_,
                                                   ui, saver)) {
  connect(&graphTimer_->Timer(), &QTimer::timeout, this, [this] { logic_->GraphTimerTimer(); });
  connect(&digitalTimer_->Timer(), &QTimer::timeout, this,
          [this] { logic_->DigitalTimerTimer(); });
  // The dialog restores the rates and sets them on the hub, so the timers start with them.
  timers_ = std::make_unique<TDisplayForm>(*logic_, saver, ui, splash);
  auto& hooks = logic_->GetHooks();
  hooks.applyRates = [this] { timers_->ApplyRates(); };
  hooks.showTimers = [this] {
    timers_->show();
    timers_->raise();
    timers_->activateWindow();
  };
  // The timers always fire; the hub's running flag decides whether a tick does anything.
  graphTimer_->Timer().start();
  digitalTimer_->Timer().start();
}

TDisplayBufferForm::~TDisplayBufferForm() {
  graphTimer_->Timer().stop();
  digitalTimer_->Timer().stop();
  logic_->GetHooks() = {};
  timers_.reset();  // saves the display rates
  // The hub's form owns the custom windows still open; copy the list, as a window's
  // destruction may remove it from the hub's list.
  const std::vector<TCustomWindow*> windows = logic_->Windows();
  for (TCustomWindow* w : windows) delete w;
}

int TDisplayBufferForm::GraphInterval() const { return graphTimer_->Interval(); }

int TDisplayBufferForm::DigitalInterval() const { return digitalTimer_->Interval(); }

}  // namespace quirlo::presentation
