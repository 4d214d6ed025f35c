// The recorder's dialogs as windows: TRecordTimerForm ("QUIRLO - Record Timer") and
// TDelimiterFrm ("Delimiter"). Their rules are TRecordTimerLogic's and TDelimiterLogic's;
// these only show them and pass the user's choices on.
#pragma once

#include <QDialog>

#include "quirlo/presentation/recorder_dialogs.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace quirlo::presentation {

class TRecordTimerForm : public QDialog {
  Q_OBJECT
 public:
  explicit TRecordTimerForm(TRecordTimerLogic& logic, QWidget* parent = nullptr);
  // Shows the dialog with the recorder's current choices.
  void ShowIntervalDialog();
  void OkClick();

 private:
  TRecordTimerLogic& logic_;
  QComboBox* interval_;
  QCheckBox* database_;
};

class TDelimiterFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TDelimiterFrm(TDelimiterLogic& logic, QWidget* parent = nullptr);
  void ShowDelimiterDialog();
  void OkClick();

 private:
  TDelimiterLogic& logic_;
  QRadioButton* buttons_[4];
};

}  // namespace quirlo::presentation
