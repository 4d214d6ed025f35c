/*
 * Two settings dialogs that copy values between a logic object and their widgets. TRecordTimerForm
 * shows an interval combo and a database checkbox without blocking. TDelimiterFrm shows four radio
 * buttons and runs modally through exec(). Each Show method first calls the logic's Load() and
 * then sets the widgets from it. OK writes the widgets back, calls the logic's Ok() and accepts.
 * Cancel only rejects, so the logic never sees unsaved widget values.
 */
#include "quirlo/presentation/qt/recorder_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quirlo::presentation {

namespace {

// OK and Cancel at the bottom right.
void AddOkCancel(QDialog* dialog, QVBoxLayout* top, std::function<void()> ok) {
  auto* row = new QHBoxLayout;
  auto* okBtn = new QPushButton("OK", dialog);
  okBtn->setObjectName("OkBtn");
  okBtn->setDefault(true);
  auto* cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("CancelBtn");
  row->addStretch();
  row->addWidget(okBtn);
  row->addWidget(cancel);
  top->addLayout(row);
  // The OK slot runs in the dialog's context, so the connection ends when the dialog is destroyed;
  // Cancel goes straight to reject() and skips OkClick.
  QObject::connect(okBtn, &QPushButton::clicked, dialog, std::move(ok));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace

TRecordTimerForm::TRecordTimerForm(TRecordTimerLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setWindowTitle(kRecordTimerCaption);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(kRecordingIntervalLabel, this));
  interval_ = new QComboBox(this);
  interval_->setObjectName("Interval");
  // Rows are added in kIntervalChoices order, so a combo row index is a position in that table,
  // both when set from Choice() and when read back for SetChoice().
  for (const auto& choice : recording::kIntervalChoices) {
    interval_->addItem(QString::fromUtf8(choice.caption.data(),
                                         static_cast<int>(choice.caption.size())));
  }
  top->addWidget(interval_);
  database_ = new QCheckBox(kDatabaseOptionText, this);
  database_->setObjectName("Database");
  top->addWidget(database_);
  AddOkCancel(this, top, [this] { OkClick(); });
}

void TRecordTimerForm::ShowIntervalDialog() {
  logic_.Load();
  // Load() runs on every show, so edits left over from a cancelled visit are replaced by the
  // stored values.
  interval_->setCurrentIndex(logic_.Choice());
  database_->setChecked(logic_.MakeDatabase());
  show();
  raise();
}

void TRecordTimerForm::OkClick() {
  logic_.SetChoice(interval_->currentIndex());
  logic_.SetMakeDatabase(database_->isChecked());
  logic_.Ok();
  accept();
}

TDelimiterFrm::TDelimiterFrm(TDelimiterLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setWindowTitle(kDelimiterCaption);
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(kDelimiterCaption, this);
  auto* column = new QVBoxLayout(group);
  const char* names[] = {"Comma", "Semicolon", "Tab", "Pipe"};
  // Button i is shown for Choice() value i and read back as TDelimiterChoice(i), so this name
  // order fixes the mapping to the enum.
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new QRadioButton(names[i], group);
    buttons_[i]->setObjectName(names[i]);
    column->addWidget(buttons_[i]);
  }
  top->addWidget(group);
  AddOkCancel(this, top, [this] { OkClick(); });
}

void TDelimiterFrm::ShowDelimiterDialog() {
  logic_.Load();
  // The buttons share one group box and are auto-exclusive, so checking this one unchecks the
  // others.
  buttons_[static_cast<int>(logic_.Choice())]->setChecked(true);
  exec();
}

void TDelimiterFrm::OkClick() {
  for (int i = 0; i < 4; ++i) {
    // If no button is checked, SetChoice is never called and the loaded choice stays in the logic.
    if (buttons_[i]->isChecked()) logic_.SetChoice(static_cast<TDelimiterChoice>(i));
  }
  // Refused or not, the dialog closes; a refusal changes nothing.
  logic_.Ok();
  accept();
}

}  // namespace quirlo::presentation
