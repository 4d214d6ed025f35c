// The serial dialogs' widgets: TPortForm ("Serial Port Hardware Settings"), TSerOutForm
// ("QUIRLO - Serial Output Setup") and TSerInForm ("Serial Input Settings"), and
// TSerialFormSet, which owns the three and joins them as the program uses them. Every rule
// lives in the logic classes of serial_forms.h; these show it and pass the clicks on.
//
// Navigation: each Show...(caller) remembers `caller`, shown again when the dialog closes.
//
// Threads: the Qt thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "quirlo/presentation/serial_forms.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace quirlo::presentation {

// A dialog that shows its caller again when it closes.
class TCallerDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;
  void ShowFor(QWidget* caller);
  void done(int result) override;

 private:
  QPointer<QWidget> caller_;
};

class TPortForm final : public TCallerDialog {
  Q_OBJECT
 public:
  TPortForm(acquisition::TSerialIo& serial, TPortFormLogic::Hooks hooks, QWidget* parent);
  TPortFormLogic& Logic() { return logic_; }
  void ShowPortForm(QWidget* caller);
  void OKClick();
  void SelectDataPointsClick();

 private:
  void ReadChoices();
  TPortFormLogic logic_;
  QComboBox* daqPort_;
  QComboBox* outPort_;
  QComboBox* dataBits_;
  QComboBox* stopBits_;
  QComboBox* parity_;
  QComboBox* baud_;
};

class TSerOutForm final : public TCallerDialog {
  Q_OBJECT
 public:
  TSerOutForm(acquisition::TSerialIo& serial, TSerialOutLogic::NameFn names,
              std::function<void(QWidget*)> showPortForm, QWidget* parent);
  TSerialOutLogic& Logic() { return logic_; }
  void ShowSerialOutput(QWidget* caller);
  void SetOutputItemName(int index, const std::string& text);
  void AddClick();
  void DeleteClick();

 private:
  void FillAvailable();
  void FillSelection();
  TSerialOutLogic logic_;
  QListWidget* available_;
  QListWidget* selection_;
  QComboBox* rate_;
  QComboBox* delimiter_;
  QComboBox* terminator_;
};

class TSerInForm final : public TCallerDialog {
  Q_OBJECT
 public:
  TSerInForm(acquisition::TSerialIo& serial, QWidget* parent);
  TSerialInLogic& Logic() { return logic_; }
  void ShowSerialInput(QWidget* caller);
  void LinkClick(int input);
  void OKClick();
  // The shown input's counters (also once a second while shown).
  void RefreshCounters();

 private:
  void ShowChoices();
  void ReadChoices();
  TSerialInLogic logic_;
  QLabel* title_;
  QLabel* prompt_;
  QComboBox* port_;
  QComboBox* baud_;
  QComboBox* dataBits_;
  QComboBox* parity_;
  QComboBox* stopBits_;
  QComboBox* delimiter_;
  QComboBox* terminator_;
  std::array<QLabel*, 3> counters_{};
  QTimer* refresh_;
};

class TSerialFormSet final {
 public:
  // `reopenBoxPort` is the box link's OpenPort; `channelName` names channel i (0..23).
  TSerialFormSet(acquisition::TSerialIo& serial, std::function<void(int)> reopenBoxPort,
                 TSerialOutLogic::NameFn channelName, QWidget* owner);
  ~TSerialFormSet();

  TPortForm& PortForm() { return *port_; }
  TSerOutForm& SerOutForm() { return *out_; }
  TSerInForm& SerInForm() { return *in_; }

 private:
  std::unique_ptr<TPortForm> port_;
  std::unique_ptr<TSerOutForm> out_;
  std::unique_ptr<TSerInForm> in_;
};

}  // namespace quirlo::presentation
