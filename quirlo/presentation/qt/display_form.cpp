/*
 * Dialog that chooses the graph and digital display rates through two groups of radio items. A
 * click passes the item's id straight to logic_, whose selection is what the radios later show;
 * ShowSelections copies logic_'s selections back onto the radios. Construction has logic_ load the
 * stored rates, reporting progress to an optional splash, and the destructor has it save them.
 * ApplyRates lets logic_ apply the rates and then shows its selections again, and OK commits
 * through logic_.OKClick.
 */
#include "quirlo/presentation/qt/display_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quirlo/presentation/qt/dialog_heading.h"
#include "quirlo/presentation/qt/splash_form.h"

namespace quirlo::presentation {

namespace {

// A captioned group of radio items, one per rate; item i has id i and is named name + i.
QButtonGroup* AddRateGroup(QWidget* owner, QBoxLayout* into, const char* name,
                           const char* caption, std::span<const TRateItem> items) {
  // The group box owns the button group, so both are destroyed together.
  auto* box = new QGroupBox(caption, owner);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString(name) + "Buttons");
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i].text, box);
    // Item 2 of "GraphRate" is named "GraphRate2".
    radio->setObjectName(QString(name) + QString::number(i));
    // The id equals the item's index, so idClicked hands SelectGraph or SelectDigital the index
    // into the rate table.
    group->addButton(radio, static_cast<int>(i));
    column->addWidget(radio);
  }
  // The stretch keeps the radios at the top when one group has more items than the other.
  column->addStretch();
  into->addWidget(box);
  return group;
}

// Checks item `item` of the group, or none for -1.
void Check(QButtonGroup* group, int item) {
  // Any id without a button, -1 among them, falls through to unchecking every item.
  if (QAbstractButton* b = group->button(item)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its last checked button.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  // Exclusivity is restored so later clicks again leave exactly one item checked.
  group->setExclusive(true);
}

}  // namespace

TDisplayForm::TDisplayForm(TDisplayBufferLogic& hub, TSaver& saver, UiService& ui,
                           TSplashForm* splash, QWidget* parent)
    : QDialog(parent), logic_(hub, saver, ui) {
  setWindowTitle(kDisplayTimersCaption);
  auto* top = new QVBoxLayout(this);
  AddDialogHeading(this, top, "Header", kDisplayTimersHeader);
  AddDialogHeadingLine(this, top, "HeaderLine", kDisplayTimersLine);

  auto* groups = new QHBoxLayout;
  graphRate_ = AddRateGroup(this, groups, "GraphRate", kGraphRateCaption, kGraphRateItems);
  digitalRate_ =
      AddRateGroup(this, groups, "DigitalRate", kDigitalRateCaption, kDigitalRateItems);
  top->addLayout(groups);

  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Cancel");
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  // The selection reaches logic_ at once, before OK or Cancel.
  connect(graphRate_, &QButtonGroup::idClicked, this, [this](int id) {
    logic_.SelectGraph(id);
    GraphRateClick();
  });
  connect(digitalRate_, &QButtonGroup::idClicked, this, [this](int id) {
    logic_.SelectDigital(id);
    // Both groups move focus to OK after a click, so Enter then confirms.
    GraphRateClick();
  });
  connect(ok_, &QPushButton::clicked, this, &TDisplayForm::OKClick);
  connect(cancel, &QPushButton::clicked, this, &TDisplayForm::CancelClick);

  // Progress text goes to the splash only when one was given.
  logic_.Load([splash](const std::string& text) {
    if (splash) splash->ShowStatus(QString::fromStdString(text));
  });
  ShowSelections();
}

TDisplayForm::~TDisplayForm() {
  // Shut-down goes on either way; the rates of this run are merely not kept.
  if (!logic_.Save()) qWarning("display rates could not be saved");
}

void TDisplayForm::ShowSelections() {
  Check(graphRate_, logic_.GraphSelection());
  Check(digitalRate_, logic_.DigitalSelection());
}

void TDisplayForm::ApplyRates() {
  logic_.ApplyRates();
  ShowSelections();
}

void TDisplayForm::OKClick() {
  // logic_ commits the selections before the dialog closes with an accepted result.
  logic_.OKClick();
  accept();
}

// The selections stay as clicked until the next ApplyRates.
void TDisplayForm::CancelClick() { reject(); }

void TDisplayForm::GraphRateClick() { ok_->setFocus(); }

}  // namespace quirlo::presentation
