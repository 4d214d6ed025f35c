/*
 * A non-modal dialog with one checkbox per channel, for up to TChannelSelectLogic::kBoxes
 * channels, that lets the user pick which channels to reset. TChannelSelectLogic holds all the
 * state. Each user toggle goes straight to logic_.SetTicked, and the buttons either call the
 * logic's selection and reset steps or close the dialog. ShowLogic is the only path from the logic
 * back to the widgets. ShowChannelsToReset calls SetKind before show(), so the logic already has
 * the kind when showEvent calls FormShow.
 */
#include "quirlo/presentation/qt/channel_form.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "quirlo/presentation/qt/dialog_heading.h"

namespace quirlo::presentation {

namespace {
// Boxes fill columns first: index 10 goes to row 2 (10 % 8), column 1 (10 / 8).
constexpr int kRowsPerColumn = 8;
}

TChannelForm::TChannelForm(TChannelServices& services, QWidget* parent)
    : QDialog(parent), logic_(services) {
  setObjectName("ChannelForm");
  setWindowTitle(kResetChannelsCaption);
  setModal(false);
  auto* top = new QVBoxLayout(this);
  AddDialogHeading(this, top, "Heading", kResetChannelsHeading);
  AddDialogHeadingLine(this, top, "Line", kResetChannelsLine);

  auto* grid = new QGridLayout;
  for (int i = 0; i < TChannelSelectLogic::kBoxes; ++i) {
    auto* box = new QCheckBox(QString("Channel %1").arg(i + 1), this);
    box->setObjectName(QString("ChanChkBox%1").arg(i + 1));
    grid->addWidget(box, i % kRowsPerColumn, i / kRowsPerColumn);
    // The lambda captures i by value, so each box reports its own index.
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) { logic_.SetTicked(i, on); });
    boxes_[i] = box;
  }
  top->addLayout(grid);

  // The selection kind, kept in a field nobody sees.
  type_ = new QSpinBox(this);
  type_->setObjectName("Type");
  // The full int range means setValue(kind) never clamps a kind passed to ShowChannelsToReset.
  type_->setRange(INT_MIN, INT_MAX);
  type_->hide();

  auto* buttons = new QHBoxLayout;
  selectAll_ = new QPushButton(kSelectAllCaption, this);
  selectAll_->setObjectName("SelectAllBtn");
  auto* reset = new QPushButton("Reset", this);
  reset->setObjectName("ResetBtn");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OkBtn");
  buttons->addWidget(selectAll_);
  buttons->addStretch();
  buttons->addWidget(reset);
  buttons->addWidget(ok);
  top->addLayout(buttons);

  connect(selectAll_, &QPushButton::clicked, this, &TChannelForm::MakeSelection);
  connect(reset, &QPushButton::clicked, this, &TChannelForm::SetResetFlags);
  connect(ok, &QPushButton::clicked, this, &TChannelForm::CloseChanPanel);
  // The first draw makes the boxes and the caption match the logic before the dialog is first
  // shown.
  ShowLogic();
}

QCheckBox* TChannelForm::Box(int index) const {
  // An index outside 0..kBoxes-1 gives nullptr, so SetChannelName ignores a bad index.
  return index >= 0 && index < TChannelSelectLogic::kBoxes ? boxes_[index] : nullptr;
}

void TChannelForm::ShowChannelsToReset(int kind) {
  logic_.SetKind(kind);
  type_->setValue(kind);
  show();
  raise();
  activateWindow();
}

void TChannelForm::SetChannelName(int index, const std::string& name) {
  if (QCheckBox* box = Box(index)) box->setText(QString::fromStdString(name));
}

void TChannelForm::showEvent(QShowEvent* e) {
  // Runs when the dialog comes on screen, not when an open one is brought to the front.
  if (!e->spontaneous()) {
    // FormShow runs before the redraw, so the boxes show whatever FormShow changed.
    logic_.FormShow();
    logic_.SetVisible(true);
    ShowLogic();
  }
  QDialog::showEvent(e);
}

void TChannelForm::hideEvent(QHideEvent* e) {
  // This uses the same spontaneous filter as showEvent, so visibility flips only on the show and
  // hide calls the program makes.
  if (!e->spontaneous()) logic_.SetVisible(false);
  QDialog::hideEvent(e);
}

void TChannelForm::MakeSelection() {
  logic_.MakeSelection();
  ShowLogic();
}

void TChannelForm::SetResetFlags() { logic_.SetResetFlags(); }

void TChannelForm::CloseChanPanel() { close(); }

void TChannelForm::ShowLogic() {
  for (int i = 0; i < TChannelSelectLogic::kBoxes; ++i) {
    // Without the blocker, setChecked would emit toggled and SetTicked would write the redraw back
    // into the logic.
    const QSignalBlocker block(boxes_[i]);
    boxes_[i]->setEnabled(logic_.Enabled(i));
    boxes_[i]->setChecked(logic_.ChannelTicked(i));
  }
  // The caption is read from the logic on each redraw, so it can change after MakeSelection.
  selectAll_->setText(QString::fromStdString(logic_.SelectAllCaption()));
}

}  // namespace quirlo::presentation
