/*
 * Calibration dialogs for the analog, digital and frequency inputs, built on one shared frame.
 * TCalibrationForm lays out the input choice, description, raw and calibrated values, the
 * Calibrate and Done buttons, and links to the other kinds and to the filter dialog. Each subclass
 * builds its own page widget, hands it to Build, fills the fields from the calibration record of
 * the selected input, and passes the typed texts to CalibrateAnalog, CalibrateDigital or
 * CalibrateRate; when one of these returns false, the dialog stays as it is. The selected input is
 * an atomic in the acquisition state, shared with the filter dialog. Done, the Go To links and
 * Filter This Input all calibrate first, and closing the dialog shows the caller again.
 */
#include "quirlo/presentation/qt/calibration_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "quirlo/presentation/input_text.h"
#include "quirlo/presentation/qt/numedit.h"

namespace quirlo::presentation {

namespace acq = quirlo::acquisition;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "Go To\r\nFrequency Inputs": the link's text breaks after "Go To".
constexpr const char* kGoToRateText = "Go To\nFrequency Inputs";

// The return after the switch covers an enum value outside the three cases; it gives 0 inputs, so
// the input choice stays empty.
int InputCount(TInputKind kind) {
  switch (kind) {
    case TInputKind::Analog: return acq::kAnalogInputs;
    case TInputKind::Digital: return acq::kDigitalInputs;
    case TInputKind::Rate: return acq::kRateInputs;
  }
  return 0;
}

// One-based for the user, e.g. Rate with index 0 gives "Frequency Input 1"; any kind other than
// Analog and Digital is named as a frequency input.
QString InputName(TInputKind kind, int index) {
  const char* name = kind == TInputKind::Analog    ? "Analog Input "
                     : kind == TInputKind::Digital ? "Digital Input "
                                                   : "Frequency Input ";
  return QString(name) + QString::number(index + 1);
}

std::string Caption(TInputKind kind, int index) {
  switch (kind) {
    case TInputKind::Analog: return AnalogCalCaption(index);
    case TInputKind::Digital: return DigitalCalCaption(index);
    case TInputKind::Rate: return RateCalCaption(index);
  }
  return {};
}

// With autoDefault off, pressing Enter in a field of the dialog does not click this button.
QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Links look like links: flat buttons with underlined blue text.
QPushButton* Link(const char* name, const QString& text, QWidget* parent) {
  QPushButton* b = Button(name, text, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet("QPushButton { color: #0000c0; text-decoration: underline; border: none; }");
  return b;
}

}  // namespace

// --- the shared frame -------------------------------------------------------------------

TCalibrationForm::TCalibrationForm(TInputKind kind, acq::TInputCalibration& calibration,
                                   acq::TAcquisitionState& state, UiService& ui,
                                   TInputDialogs& dialogs, QWidget* parent)
    : QDialog(parent), cal_(calibration), state_(state), ui_(ui), kind_(kind), dialogs_(dialogs) {
  // Non-modal, so the rest of the program keeps taking input while a calibration dialog is open.
  setModal(false);
}

// Returns a reference to the atomic of this kind, so a store here changes the selection the filter
// dialog reads; Rate, and any value outside the enum, use SelectedRate.
std::atomic<int>& TCalibrationForm::Selection() const {
  switch (kind_) {
    case TInputKind::Analog: return state_.SelectedAnalog;
    case TInputKind::Digital: return state_.SelectedDigital;
    case TInputKind::Rate: break;
  }
  return state_.SelectedRate;
}

int TCalibrationForm::SelectedInput() const {
  // A selection is shared with the filter dialog; keep any stray value inside the kind.
  const int i = Selection().load();
  // A value of -1, or one at or above the kind's input count, falls back to input 0.
  return i >= 0 && i < InputCount(kind_) ? i : 0;
}

// Called once, at the end of each subclass constructor, after the subclass has built its own page;
// it creates input_, description_, raw_ and calibrated_, which FillHead, RefreshLive and the
// subclasses' ShowFields use. The analog form passes 16 as descriptionLength, the others
// kCalDescriptionSize - 1.
void TCalibrationForm::Build(QWidget* pages, int descriptionLength) {
  auto* top = new QVBoxLayout(this);

  auto* head = new QFormLayout;
  input_ = new QComboBox(this);
  input_->setObjectName("InputChoice");
  for (int i = 0; i < InputCount(kind_); ++i) input_->addItem(InputName(kind_, i));
  head->addRow("Input", input_);
  description_ = new QLineEdit(this);
  description_->setObjectName("Description");
  description_->setMaxLength(descriptionLength);
  head->addRow("Description", description_);
  raw_ = new TNumEdit(this);
  raw_->setObjectName("RawValue");
  raw_->setReadOnly(true);
  head->addRow("Raw Value", raw_);
  calibrated_ = new QLineEdit(this);
  calibrated_->setObjectName("CalibratedValue");
  calibrated_->setReadOnly(true);
  calibrated_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  head->addRow("Calibrated Value", calibrated_);
  top->addLayout(head);
  top->addWidget(pages);

  auto* buttons = new QHBoxLayout;
  QPushButton* calibrate = Button("CalibrateBtn", "Calibrate", this);
  QPushButton* doneBtn = Button("DoneBtn", "Done", this);
  buttons->addStretch();
  buttons->addWidget(calibrate);
  buttons->addWidget(doneBtn);
  top->addLayout(buttons);

  auto* links = new QHBoxLayout;
  // Only the two other kinds get a Go To link, so each form shows exactly two of the three.
  if (kind_ != TInputKind::Analog) {
    QPushButton* l = Link("GoToAnalog", "Go To Analog Inputs", this);
    connect(l, &QPushButton::clicked, this, [this] { GoTo(TInputKind::Analog); });
    links->addWidget(l);
  }
  if (kind_ != TInputKind::Digital) {
    QPushButton* l = Link("GoToDigital", "Go To Digital Inputs", this);
    connect(l, &QPushButton::clicked, this, [this] { GoTo(TInputKind::Digital); });
    links->addWidget(l);
  }
  if (kind_ != TInputKind::Rate) {
    QPushButton* l = Link("GoToRate", kGoToRateText, this);
    connect(l, &QPushButton::clicked, this, [this] { GoTo(TInputKind::Rate); });
    links->addWidget(l);
  }
  QPushButton* filter = Link("FilterThisInput", "Filter This Input", this);
  links->addWidget(filter);
  top->addLayout(links);

  // activated fires only on the user's choice, so the setCurrentIndex in FillHead does not loop
  // back into SelectInput.
  connect(input_, &QComboBox::activated, this, [this](int i) { SelectInput(i); });
  connect(calibrate, &QPushButton::clicked, this, [this] { CalibrateClick(); });
  // Done closes the dialog only when the calibration was accepted; otherwise the typed texts stay
  // for correction.
  connect(doneBtn, &QPushButton::clicked, this, [this] {
    if (CalibrateClick()) accept();
  });
  connect(filter, &QPushButton::clicked, this, [this] { FilterThisInput(); });
}

// FillFromRecord calls RefreshLive, but that call does nothing while the dialog is still hidden,
// so the live values are refreshed again once show() has made it visible.
void TCalibrationForm::ShowCalibration(QWidget* caller) {
  caller_ = caller;
  FillFromRecord();
  show();
  RefreshLive();  // the live values at once, not only at the next second
  raise();
  activateWindow();
}

// An out-of-range index is ignored; a valid one is stored in the shared selection before the
// fields are refilled for that input.
void TCalibrationForm::SelectInput(int index) {
  if (index < 0 || index >= InputCount(kind_)) return;
  Selection().store(index);
  FillFromRecord();
}

// A hidden dialog is left untouched; raw_ gets the text through AutoSet, while calibrated_ takes
// it as plain text.
void TCalibrationForm::RefreshLive() {
  if (!isVisible()) return;
  const TLiveTexts live = Live();
  raw_->AutoSet(live.raw);
  calibrated_->setText(Q(live.calibrated));
}

// Every way of closing goes through done(): Done, Escape and the window's close button. Afterwards
// the caller, when one is set, is shown and raised again.
void TCalibrationForm::done(int result) {
  QDialog::done(result);
  if (caller_) {
    caller_->show();
    caller_->raise();
  }
}

// A plain right-aligned line edit without a validator; its text is read back as typed through
// Typed and only converted when calibrating.
QLineEdit* TCalibrationForm::NumberField(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return e;
}

// NumberText writes the screen's separator and ReadNumber takes '.' or the locale's, so
// the fields need no translation of their own.
void TCalibrationForm::ShowNumber(QLineEdit* edit, double x) { edit->setText(Q(NumberText(x))); }

std::string TCalibrationForm::Typed(const QLineEdit* edit) { return edit->text().toStdString(); }

// Tells the describe_ hook, when one is set, the kind, the selected input and the description just
// stored; without a hook nothing happens.
void TCalibrationForm::Described(const std::string& description) {
  if (describe_) describe_(kind_, SelectedInput(), description);
}

// Calibrating first means that edits typed here are not lost when the user moves on. hide() does
// not go through done(), so the caller is not shown here; instead caller_ is passed on, and
// closing the next dialog returns to the original caller rather than to this one.
void TCalibrationForm::GoTo(TInputKind kind) {
  if (!CalibrateClick()) return;
  hide();
  dialogs_.ShowCalibration(kind, caller_);
}

// Follows the same order as GoTo: calibrate, hide, then open the filter dialog for the same kind
// with the same caller.
void TCalibrationForm::FilterThisInput() {
  if (!CalibrateClick()) return;
  hide();
  dialogs_.ShowFilter(kind_, caller_);
}

// setCurrentIndex does not emit activated, so refreshing the head does not change the selection
// again.
void TCalibrationForm::FillHead() {
  setWindowTitle(Q(Caption(kind_, SelectedInput())));
  input_->setCurrentIndex(SelectedInput());
}

// --- analog -----------------------------------------------------------------------------

TAnalogForm::TAnalogForm(acq::TInputCalibration& calibration, acq::TAcquisitionState& state,
                         UiService& ui, TInputDialogs& dialogs, QWidget* parent)
    : TCalibrationForm(TInputKind::Analog, calibration, state, ui, dialogs, parent) {
  // The four tabs are added in the order Fixed Scale, Gain & Offset, Auto Scale, Zero / Tare.
  // Page() casts the tab index straight to TAnalogPage, so this order must match that enum.
  pages_ = new QTabWidget(this);
  pages_->setObjectName("Pages");

  auto* fixed = new QWidget;
  auto* fixedForm = new QFormLayout(fixed);
  range_ = new QComboBox(fixed);
  range_->setObjectName("Range");
  for (const char* r : kRangeNames) range_->addItem(r);
  fixedForm->addRow("Range", range_);
  lowDisplay_ = NumberField("LowDisplay", fixed);
  highDisplay_ = NumberField("HighDisplay", fixed);
  fixedForm->addRow("Low Range Display Value", lowDisplay_);
  fixedForm->addRow("High Range Display Value", highDisplay_);
  pages_->addTab(fixed, " Fixed Scale");

  auto* gainOffset = new QWidget;
  auto* goForm = new QFormLayout(gainOffset);
  offset_ = NumberField("Offset", gainOffset);
  gain_ = NumberField("Gain", gainOffset);
  goForm->addRow("Offset", offset_);
  goForm->addRow("Gain", gain_);
  // "&&" shows a literal ampersand in the tab text, since a single '&' would mark a shortcut key.
  pages_->addTab(gainOffset, "Gain && Offset");

  auto* autoScale = new QWidget;
  auto* asForm = new QFormLayout(autoScale);
  lowCounts_ = NumberField("LowCounts", autoScale);
  highCounts_ = NumberField("HighCounts", autoScale);
  lowValue_ = NumberField("LowValue", autoScale);
  highValue_ = NumberField("HighValue", autoScale);
  // Each "Get Raw Counts" button captures its own counts field and writes the live count of the
  // selected input into it.
  auto countsRow = [&](QLineEdit* counts, const char* buttonName) {
    auto* row = new QHBoxLayout;
    row->addWidget(counts);
    QPushButton* get = Button(buttonName, "Get Raw Counts", autoScale);
    connect(get, &QPushButton::clicked, this, [this, counts] { GetRawCounts(counts); });
    row->addWidget(get);
    return row;
  };
  asForm->addRow("Low Counts", countsRow(lowCounts_, "GetLowCounts"));
  asForm->addRow("Low Value", lowValue_);
  asForm->addRow("High Counts", countsRow(highCounts_, "GetHighCounts"));
  asForm->addRow("High Value", highValue_);
  pages_->addTab(autoScale, " Auto Scale");

  auto* tare = new QWidget;
  auto* tareForm = new QFormLayout(tare);
  tare_ = NumberField("TareValue", tare);
  tareForm->addRow("Tare Value", tare_);
  pages_->addTab(tare, "  Zero / Tare");

  // The page is kept for stored habits of the program but not offered.
  pages_->setTabVisible(static_cast<int>(TAnalogPage::GainOffset), false);
  // Zero / Tare starts from a tare value of 0 each time it is shown, so a tare typed
  // earlier is not applied again by accident.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == static_cast<int>(TAnalogPage::ZeroTare)) ShowNumber(tare_, 0);
  });
  Build(pages_, 16);
}

// The hidden Gain & Offset tab keeps its index, so the numbering of TAnalogPage still holds.
TAnalogPage TAnalogForm::Page() const { return static_cast<TAnalogPage>(pages_->currentIndex()); }

void TAnalogForm::SetPage(TAnalogPage page) { pages_->setCurrentIndex(static_cast<int>(page)); }

// Fills the fields of every page, not just the one on show, so switching tabs always shows the
// record's values.
void TAnalogForm::ShowFields(const TAnalogFields& f) {
  description_->setText(Q(f.description));
  range_->setCurrentIndex(f.range);
  ShowNumber(lowDisplay_, f.lowDisplay);
  ShowNumber(highDisplay_, f.highDisplay);
  ShowNumber(offset_, f.offset);
  ShowNumber(gain_, f.gain);
  ShowNumber(lowCounts_, f.lowCounts);
  ShowNumber(highCounts_, f.highCounts);
  ShowNumber(lowValue_, f.lowValue);
  ShowNumber(highValue_, f.highValue);
  ShowNumber(tare_, f.tareValue);
}

void TAnalogForm::FillFromRecord() {
  FillHead();
  ShowFields(AnalogFieldsOf(cal_.AnalogRecord(SelectedInput())));
  RefreshLive();
}

// Only shows the count; nothing is stored until the user calibrates.
void TAnalogForm::GetRawCounts(QLineEdit* into) {
  ShowNumber(into, cal_.AnalogLive(SelectedInput()).Count);
}

// Collects the texts of every page and passes them to CalibrateAnalog together with the current
// page. On success the fields it returns are shown back, so the dialog shows what was kept rather
// than what was typed; on failure the typed texts remain.
bool TAnalogForm::CalibrateClick() {
  TAnalogTexts t;
  t.description = description_->text().toStdString();
  t.range = range_->currentIndex();
  t.lowDisplay = Typed(lowDisplay_);
  t.highDisplay = Typed(highDisplay_);
  t.offset = Typed(offset_);
  t.gain = Typed(gain_);
  t.lowCounts = Typed(lowCounts_);
  t.highCounts = Typed(highCounts_);
  t.lowValue = Typed(lowValue_);
  t.highValue = Typed(highValue_);
  t.tareValue = Typed(tare_);
  TAnalogFields f;
  if (!CalibrateAnalog(cal_, ui_, SelectedInput(), Page(), t, f)) return false;
  ShowFields(f);
  Described(f.description);
  return true;
}

TLiveTexts TAnalogForm::Live() const { return AnalogLiveOf(cal_.AnalogLive(SelectedInput())); }

// --- digital ----------------------------------------------------------------------------

TDigitalForm::TDigitalForm(acq::TInputCalibration& calibration, acq::TAcquisitionState& state,
                           UiService& ui, TInputDialogs& dialogs, QWidget* parent)
    : TCalibrationForm(TInputKind::Digital, calibration, state, ui, dialogs, parent) {
  // The two radio buttons share one parent, which makes them mutually exclusive; the group box is
  // this form's page.
  auto* active = new QGroupBox("Active", this);
  active->setObjectName("Active");
  auto* row = new QHBoxLayout(active);
  high_ = new QRadioButton("High", active);
  high_->setObjectName("High");
  low_ = new QRadioButton("Low", active);
  low_->setObjectName("Low");
  row->addWidget(high_);
  row->addWidget(low_);
  Build(active, acq::kCalDescriptionSize - 1);
}

void TDigitalForm::FillFromRecord() {
  FillHead();
  const int i = SelectedInput();
  const TDigitalFields f = DigitalFieldsOf(i, cal_.DigitalRecord(i));
  description_->setText(Q(f.description));
  (f.activeLow ? low_ : high_)->setChecked(true);
  // When the active level cannot be chosen, both buttons are shown but disabled, still marking the
  // stored level.
  high_->setEnabled(f.activeChoosable);
  low_->setEnabled(f.activeChoosable);
  RefreshLive();
}

bool TDigitalForm::CalibrateClick() {
  TDigitalFields f;
  f.description = description_->text().toStdString();
  // The level is read from the Low button whether or not the pair is enabled.
  f.activeLow = low_->isChecked();
  if (!CalibrateDigital(cal_, ui_, SelectedInput(), f)) return false;
  Described(f.description);
  return true;
}

TLiveTexts TDigitalForm::Live() const { return DigitalLiveOf(cal_.DigitalLive(SelectedInput())); }

// --- frequency --------------------------------------------------------------------------

TRateForm::TRateForm(acq::TInputCalibration& calibration, acq::TAcquisitionState& state,
                     UiService& ui, TInputDialogs& dialogs, QWidget* parent)
    : TCalibrationForm(TInputKind::Rate, calibration, state, ui, dialogs, parent) {
  // The page holds the K-factor, the timebase, the quadrature box and the Auto-Scale button; a
  // successful auto-scale writes the stored K-factor back into its field.
  auto* box = new QWidget(this);
  auto* form = new QFormLayout(box);
  kFactor_ = NumberField("KFactor", box);
  form->addRow("K-Factor", kFactor_);
  timebase_ = new QComboBox(box);
  timebase_->setObjectName("Timebase");
  for (const char* t : kTimebaseNames) timebase_->addItem(t);
  form->addRow("Timebase", timebase_);
  quadrature_ = new QCheckBox("Quadrature", box);
  quadrature_->setObjectName("Quadrature");
  form->addRow(quadrature_);
  QPushButton* autoScale = Button("AutoScaleBtn", "Auto-Scale", box);
  connect(autoScale, &QPushButton::clicked, this, [this] { AutoScaleClick(); });
  form->addRow(autoScale);
  Build(box, acq::kCalDescriptionSize - 1);
}

// The K-factor stays text here; converting it is left to CalibrateRate and AutoScaleRate.
TRateFields TRateForm::Fields() const {
  TRateFields f;
  f.description = description_->text().toStdString();
  f.kFactor = Typed(kFactor_);
  f.timebase = timebase_->currentIndex();
  f.quadrature = quadrature_->isChecked();
  return f;
}

void TRateForm::ShowFields(const TRateFields& f) {
  description_->setText(Q(f.description));
  // The K-factor text is read back as a number so that it shows in NumberText's form; text that
  // cannot be read shows as 0.
  ShowNumber(kFactor_, ReadNumber(f.kFactor).value_or(0.0));
  timebase_->setCurrentIndex(f.timebase);
  quadrature_->setChecked(f.quadrature);
}

void TRateForm::FillFromRecord() {
  FillHead();
  // ShowFields first writes the K-factor from its text form; the line below overwrites it with the
  // stored number.
  const acq::TRateCal rec = cal_.RateRecord(SelectedInput());
  ShowFields(RateFieldsOf(rec));
  ShowNumber(kFactor_, rec.KFactor);  // the stored number, not its text
  RefreshLive();
}

// Unlike the analog form, nothing is shown back on success; the fields keep what was typed.
bool TRateForm::CalibrateClick() {
  const TRateFields f = Fields();
  if (!CalibrateRate(cal_, ui_, SelectedInput(), f)) return false;
  Described(f.description);
  return true;
}

void TRateForm::AutoScaleClick() {
  // The choice shows "Second" while the user is asked, as the K-factor is per second.
  timebase_->setCurrentIndex(static_cast<int>(acq::TTimebase::Second));
  // Fields is read after the switch to Second, so f.timebase holds Second on entry to
  // AutoScaleRate.
  TRateFields f = Fields();
  const bool done = AutoScaleRate(cal_, ui_, SelectedInput(), f);
  // Whatever f.timebase holds after AutoScaleRate is shown, whether or not it succeeded.
  timebase_->setCurrentIndex(f.timebase);
  if (!done) return;
  // The K-factor is read from the record just stored, not from f.
  ShowNumber(kFactor_, cal_.RateRecord(SelectedInput()).KFactor);
  Described(f.description);
}

TLiveTexts TRateForm::Live() const { return RateLiveOf(cal_.RateLive(SelectedInput())); }

}  // namespace quirlo::presentation
