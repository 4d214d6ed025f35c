// TDisplayBufferForm: the display hub on the Qt thread. Never shown.
//
// It owns the graph and digital timers (QTimers, so ticks never overlap), the hub's logic
// and the timers dialog, and frees the custom windows still listed when it goes.
#pragma once

#include <QObject>
#include <memory>

#include "quirlo/presentation/display_hub.h"

namespace quirlo::presentation {

class TDisplayForm;
class TSplashForm;

class TDisplayBufferForm final : public QObject {
  Q_OBJECT
 public:
  // Creates the timers dialog, which restores the display rates (reporting on the splash
  // when there is one) and applies them. The ticks start with SetRunning(true).
  TDisplayBufferForm(acquisition::TAcquisitionState& state, TMainDisplay& main, UiService& ui,
                     TSaver& saver, TSplashForm* splash, QObject* parent = nullptr);
  // Saves the display rates (the timers dialog goes) and frees every listed custom window.
  ~TDisplayBufferForm() override;

  TDisplayBufferLogic& Logic() { return *logic_; }
  TDisplayForm& TimersDialog() { return *timers_; }
  // Current intervals of the two timers, in ms.
  int GraphInterval() const;
  int DigitalInterval() const;

 private:
  class TQtTickTimer;
  std::unique_ptr<TQtTickTimer> graphTimer_;
  std::unique_ptr<TQtTickTimer> digitalTimer_;
  std::unique_ptr<TDisplayBufferLogic> logic_;
  std::unique_ptr<TDisplayForm> timers_;
};

}  // namespace quirlo::presentation
