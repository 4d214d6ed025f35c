// TDisplayForm: the timers dialog ("QUIRLO - Display Timers"). The rules and the stored
// record are TDisplayRatesLogic's; this window shows the two radio groups and passes the
// user's clicks on.
//
// It is created with the display hub, restores the rates at once (reporting on the splash
// when there is one) and saves them when it is destroyed.
#pragma once

#include <QDialog>

#include "quirlo/presentation/display_rates.h"

class QButtonGroup;
class QPushButton;

namespace quirlo::presentation {

class TSplashForm;

class TDisplayForm : public QDialog {
  Q_OBJECT
 public:
  TDisplayForm(TDisplayBufferLogic& hub, TSaver& saver, UiService& ui, TSplashForm* splash,
               QWidget* parent = nullptr);
  // Saves the display-rate record.
  ~TDisplayForm() override;

  TDisplayRatesLogic& Logic() { return logic_; }

  // Selects the items of the record and applies both rates (also the hub's RestoreRates).
  void ApplyRates();
  void OKClick();
  void CancelClick();
  // Any radio item of either group: the focus moves to OK.
  void GraphRateClick();

 private:
  void ShowSelections();

  TDisplayRatesLogic logic_;
  QButtonGroup* graphRate_;
  QButtonGroup* digitalRate_;
  QPushButton* ok_;
};

}  // namespace quirlo::presentation
