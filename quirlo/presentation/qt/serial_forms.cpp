/*
 * Qt front ends for serial port hardware settings, serial output setup and per-input serial
 * settings, plus a set that builds all three. TCallerDialog shows each one without blocking and
 * brings the calling window back however the dialog closes. The path is the same in every form: a
 * Show method loads the logic's choices into the combos. Each click first copies every combo back
 * into the logic's public choices, then calls the logic. TSerialFormSet wires the port form's
 * hooks to the output form. This lets the port logic close the port dialog and open or close the
 * output dialog, while the output form's Change button opens the port form with itself as caller.
 */
#include "quirlo/presentation/qt/serial_forms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quirlo::presentation {

namespace qa = quirlo::acquisition;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows are added in the order of texts, so row i is texts[i]; the settings store these row
// indices, not the texts.
QComboBox* Choice(QWidget* owner, const char* name, const std::vector<std::string>& texts) {
  auto* box = new QComboBox(owner);
  box->setObjectName(name);
  for (const std::string& t : texts) box->addItem(Q(t));
  return box;
}

QPushButton* Button(QWidget* owner, const char* name, const char* text) {
  auto* b = new QPushButton(text, owner);
  b->setObjectName(name);
  return b;
}

// currentIndex() is -1 when a box has no current item; clamping makes that case store 0, so no
// negative index reaches the settings.
int Index(const QComboBox* box) { return std::max(0, box->currentIndex()); }

}  // namespace

// show() returns at once; caller_ is kept for done(), and a null caller means no window is brought
// back.
void TCallerDialog::ShowFor(QWidget* caller) {
  caller_ = caller;
  show();
  raise();
  activateWindow();
}

// accept() and reject() both end in done(), and so does closing the window, so the caller
// reappears whichever way the dialog is closed.
void TCallerDialog::done(int result) {
  // The base call hides this dialog first, so the caller is raised above a window that is already
  // gone.
  QDialog::done(result);
  if (caller_) {
    caller_->show();
    caller_->raise();
  }
}

// ---- port settings ----

TPortForm::TPortForm(qa::TSerialIo& serial, TPortFormLogic::Hooks hooks, QWidget* parent)
    : TCallerDialog(parent), logic_(serial, std::move(hooks)) {
  setWindowTitle("Serial Port Hardware Settings");
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Both port combos take the same list, so one index space serves both DaqPort and OutPort.
  daqPort_ = Choice(this, "DaqPort", PortChoiceTexts());
  outPort_ = Choice(this, "OutPort", PortChoiceTexts());
  dataBits_ = Choice(this, "DataBits", DataBitsChoiceTexts());
  stopBits_ = Choice(this, "StopBits", StopBitsChoiceTexts());
  parity_ = Choice(this, "Parity", ParityChoiceTexts());
  baud_ = Choice(this, "Baud", BaudChoiceTexts());
  form->addRow("Data Acquisition Port", daqPort_);
  form->addRow("Serial Output Port", outPort_);
  form->addRow("Data Bits", dataBits_);
  form->addRow("Stop Bits", stopBits_);
  form->addRow("Parity", parity_);
  form->addRow("Baud Rate", baud_);
  top->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* select = Button(this, "SelectDataPoints", "Select Data Points To Transmit");
  auto* ok = Button(this, "OK", "OK");
  auto* cancel = Button(this, "Cancel", "Cancel");
  ok->setDefault(true);
  buttons->addWidget(select);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(select, &QPushButton::clicked, this, [this] { SelectDataPointsClick(); });
  // Cancel does not call ReadChoices, so logic_.choices keeps what LoadChoices last put there.
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TPortForm::ShowPortForm(QWidget* caller) {
  // LoadChoices fills logic_.choices before the combos are set from it.
  logic_.LoadChoices();
  const qa::TPortSettings& c = logic_.choices;
  daqPort_->setCurrentIndex(c.DaqPort);
  outPort_->setCurrentIndex(c.OutPort);
  dataBits_->setCurrentIndex(c.DataBitsIndex);
  stopBits_->setCurrentIndex(c.StopBitsIndex);
  parity_->setCurrentIndex(c.ParityIndex);
  baud_->setCurrentIndex(c.BaudIndex);
  ShowFor(caller);
}

// Both buttons call this first, so the logic always acts on what is on screen rather than on the
// last loaded values.
void TPortForm::ReadChoices() {
  qa::TPortSettings& c = logic_.choices;
  c.DaqPort = Index(daqPort_);
  c.OutPort = Index(outPort_);
  c.DataBitsIndex = Index(dataBits_);
  c.StopBitsIndex = Index(stopBits_);
  c.ParityIndex = Index(parity_);
  c.BaudIndex = Index(baud_);
}

void TPortForm::OKClick() {
  ReadChoices();
  // This does not close the dialog itself; in TSerialFormSet, closing happens through the
  // hidePortDialog hook if the logic calls it.
  logic_.OkClick();
}

void TPortForm::SelectDataPointsClick() {
  ReadChoices();
  logic_.SelectDataPointsClick();
}

// ---- serial output ----

TSerOutForm::TSerOutForm(qa::TSerialIo& serial, TSerialOutLogic::NameFn names,
                         std::function<void(QWidget*)> showPortForm, QWidget* parent)
    : TCallerDialog(parent), logic_(serial, std::move(names)) {
  setWindowTitle("QUIRLO - Serial Output Setup");
  auto* top = new QVBoxLayout(this);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("Available Data", this), 0, 0);
  lists->addWidget(new QLabel("Serial Output", this), 0, 2);
  available_ = new QListWidget(this);
  available_->setObjectName("AvailableData");
  selection_ = new QListWidget(this);
  selection_->setObjectName("SerialOutput");
  auto* middle = new QVBoxLayout;
  auto* add = Button(this, "Add", "Add  >>");
  auto* del = Button(this, "Delete", "<< Delete");
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(del);
  middle->addStretch();
  lists->addWidget(available_, 1, 0);
  lists->addLayout(middle, 1, 1);
  lists->addWidget(selection_, 1, 2);
  top->addLayout(lists);
  auto* form = new QFormLayout;
  rate_ = Choice(this, "OutputRate", RateChoiceTexts());
  delimiter_ = Choice(this, "Delimiter", DelimiterChoiceTexts());
  terminator_ = Choice(this, "Terminator", TerminatorChoiceTexts());
  form->addRow("Output Rate", rate_);
  form->addRow("Delimiter", delimiter_);
  form->addRow("Terminator", terminator_);
  top->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* port = Button(this, "ChangePort", "Change Serial Port Hardware Settings");
  auto* ok = Button(this, "OK", "OK");
  ok->setDefault(true);
  buttons->addWidget(port);
  buttons->addStretch();
  buttons->addWidget(ok);
  top->addLayout(buttons);

  // Only row numbers reach the logic; AddClick and DeleteClick rebuild the selection list from the
  // logic, so the list widgets keep no state of their own.
  connect(available_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { logic_.AvailableClick(available_->row(item)); });
  connect(selection_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { logic_.SelectionClick(selection_->row(item)); });
  connect(add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteClick(); });
  // activated fires only on a user choice, not on the setCurrentIndex calls in ShowSerialOutput,
  // so showing the dialog writes nothing back to the logic.
  connect(rate_, &QComboBox::activated, this, [this](int i) { logic_.SetRate(i); });
  connect(delimiter_, &QComboBox::activated, this, [this](int i) { logic_.SetDelimiter(i); });
  connect(terminator_, &QComboBox::activated, this, [this](int i) { logic_.SetTerminator(i); });
  // An empty showPortForm leaves the button doing nothing; the output dialog passes itself as
  // caller, so closing the port form brings it back.
  connect(port, &QPushButton::clicked, this, [this, showPortForm] {
    if (showPortForm) showPortForm(this);
  });
  // OK only accepts: the lists and the three combos were already handed to the logic as they
  // changed.
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
}

void TSerOutForm::FillAvailable() {
  // Clearing before refilling keeps row i equal to entry i of AvailableTexts(), which the click
  // handlers and SetOutputItemName rely on.
  available_->clear();
  for (const std::string& text : logic_.AvailableTexts()) available_->addItem(Q(text));
}

void TSerOutForm::FillSelection() {
  selection_->clear();
  for (const std::string& text : logic_.SelectionRows()) selection_->addItem(Q(text));
}

void TSerOutForm::ShowSerialOutput(QWidget* caller) {
  // Names are refreshed before both lists are filled, so the rows show current channel names.
  logic_.RefreshNames();
  FillAvailable();
  FillSelection();
  const qa::TSerialOutCfg cfg = logic_.Cfg();
  rate_->setCurrentIndex(cfg.RateIndex);
  delimiter_->setCurrentIndex(cfg.DelimiterIndex);
  terminator_->setCurrentIndex(cfg.TerminatorIndex);
  ShowFor(caller);
}

void TSerOutForm::SetOutputItemName(int index, const std::string& text) {
  logic_.SetOutputItemName(index, text);
  // QListWidget::item returns null for an index outside the list, so an unknown row changes only
  // the logic.
  if (QListWidgetItem* item = available_->item(index)) item->setText(Q(text));
}

void TSerOutForm::AddClick() {
  logic_.AddClick();
  FillSelection();
  available_->clearSelection();
}

void TSerOutForm::DeleteClick() {
  logic_.DeleteClick();
  FillSelection();
}

// ---- serial inputs ----

TSerInForm::TSerInForm(qa::TSerialIo& serial, QWidget* parent)
    : TCallerDialog(parent), logic_(serial) {
  setWindowTitle("Serial Input Settings");
  auto* top = new QHBoxLayout(this);
  auto* links = new QVBoxLayout;
  // The lambda captures i counting from 0, while the text and object name count from 1, e.g. i = 0
  // gives "Serial Input 1".
  for (int i = 0; i < qa::kSerialInputs; ++i) {
    const QString text = QString("Serial Input %1").arg(i + 1);
    auto* link = new QPushButton(text, this);
    link->setObjectName(QString("SerialInput%1").arg(i + 1));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, [this, i] { LinkClick(i); });
    links->addWidget(link);
  }
  links->addStretch();
  top->addLayout(links);
  auto* right = new QVBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName("Title");
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  prompt_ = new QLabel(this);
  prompt_->setObjectName("PortPrompt");
  right->addWidget(title_);
  right->addWidget(prompt_);
  auto* form = new QFormLayout;
  port_ = Choice(this, "Port", PortChoiceTexts());
  baud_ = Choice(this, "Baud", BaudChoiceTexts());
  dataBits_ = Choice(this, "DataBits", DataBitsChoiceTexts());
  parity_ = Choice(this, "Parity", ParityChoiceTexts());
  stopBits_ = Choice(this, "StopBits", StopBitsChoiceTexts());
  delimiter_ = Choice(this, "Delimiter", DelimiterChoiceTexts());
  terminator_ = Choice(this, "Terminator", TerminatorChoiceTexts());
  form->addRow("Port", port_);
  form->addRow("Baud Rate", baud_);
  form->addRow("Data Bits", dataBits_);
  form->addRow("Parity", parity_);
  form->addRow("Stop Bits", stopBits_);
  form->addRow("Delimiter", delimiter_);
  form->addRow("Terminator", terminator_);
  right->addLayout(form);
  // RefreshCounters indexes CounterTexts() with the same k, so that result must hold at least
  // counters_.size() texts.
  for (std::size_t k = 0; k < counters_.size(); ++k) {
    counters_[k] = new QLabel(this);
    counters_[k]->setObjectName(QString("Counter%1").arg(k));
    right->addWidget(counters_[k]);
  }
  auto* ok = Button(this, "OK", "OK");
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  right->addLayout(buttons);
  top->addLayout(right);
  connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
  // Ticks every 1000 ms once started; ShowSerialInput starts it, and the finished connection below
  // stops it.
  refresh_ = new QTimer(this);
  refresh_->setInterval(1000);
  connect(refresh_, &QTimer::timeout, this, [this] { RefreshCounters(); });
  // However the dialog goes (OK, Escape, the window's close button), the counters stop.
  connect(this, &QDialog::finished, refresh_, &QTimer::stop);
}

// Title and prompt come from the logic as well as the choices, so after a switch of input the
// whole right side is redrawn; the counters are refreshed at once instead of on the next tick.
void TSerInForm::ShowChoices() {
  const qa::TSerialInCfg& c = logic_.choices;
  title_->setText(Q(logic_.Title()));
  prompt_->setText(Q(logic_.PortPrompt()));
  port_->setCurrentIndex(c.Port);
  baud_->setCurrentIndex(c.BaudIndex);
  dataBits_->setCurrentIndex(c.DataBitsIndex);
  parity_->setCurrentIndex(c.ParityIndex);
  stopBits_->setCurrentIndex(c.StopBitsIndex);
  delimiter_->setCurrentIndex(c.DelimiterIndex);
  terminator_->setCurrentIndex(c.TerminatorIndex);
  RefreshCounters();
}

void TSerInForm::ReadChoices() {
  qa::TSerialInCfg& c = logic_.choices;
  c.Port = Index(port_);
  // Port is stored as is, the other indices are narrowed to uint8_t; Index never hands over a
  // negative value.
  c.BaudIndex = static_cast<uint8_t>(Index(baud_));
  c.DataBitsIndex = static_cast<uint8_t>(Index(dataBits_));
  c.ParityIndex = static_cast<uint8_t>(Index(parity_));
  c.StopBitsIndex = static_cast<uint8_t>(Index(stopBits_));
  c.DelimiterIndex = static_cast<uint8_t>(Index(delimiter_));
  c.TerminatorIndex = static_cast<uint8_t>(Index(terminator_));
}

void TSerInForm::ShowSerialInput(QWidget* caller) {
  // The order is load, fill the widgets, start the timer, then show, so the first frame already
  // shows the stored values and live counters.
  logic_.LoadChoices();
  ShowChoices();
  refresh_->start();
  ShowFor(caller);
}

void TSerInForm::LinkClick(int input) {
  // The screen is read into choices before switching, so the logic sees the edits made to the
  // input being left.
  ReadChoices();
  logic_.LinkClick(input);
  ShowChoices();  // the new input, or the old one as the failed open left it
}

void TSerInForm::OKClick() {
  ReadChoices();
  // On refusal the dialog stays open and the widgets are reset from choices, showing whatever the
  // logic left there.
  if (logic_.OkClick()) {
    accept();
  } else {
    ShowChoices();
  }
}

void TSerInForm::RefreshCounters() {
  const auto texts = logic_.CounterTexts();
  for (std::size_t k = 0; k < counters_.size(); ++k) counters_[k]->setText(Q(texts[k]));
}

// ---- the set ----

TSerialFormSet::TSerialFormSet(qa::TSerialIo& serial, std::function<void(int)> reopenBoxPort,
                               TSerialOutLogic::NameFn channelName, QWidget* owner) {
  TPortFormLogic::Hooks hooks;
  hooks.reopenBoxPort = std::move(reopenBoxPort);
  // The hooks capture this; the null checks cover a call made while port_ or out_ is still unset.
  hooks.hidePortDialog = [this] {
    if (port_) port_->accept();
  };
  hooks.hideOutputDialog = [this] {
    // Only a visible output dialog is accepted, so done() never re-shows a caller for a dialog
    // that was not open.
    if (out_ && out_->isVisible()) out_->accept();
  };
  hooks.showOutputDialog = [this] {
    // Shown with no caller, so closing it later brings no window back.
    if (out_ && !out_->isVisible()) out_->ShowSerialOutput(nullptr);
  };
  port_ = std::make_unique<TPortForm>(serial, std::move(hooks), owner);
  // port_ is built on the line before, so the Change button's callback can use it without a check.
  out_ = std::make_unique<TSerOutForm>(
      serial, std::move(channelName),
      [this](QWidget* caller) { port_->ShowPortForm(caller); }, owner);
  in_ = std::make_unique<TSerInForm>(serial, owner);
}

// The destructor is defined here rather than in the header, because the unique_ptr members need
// their form types complete where they are destroyed.
TSerialFormSet::~TSerialFormSet() = default;

}  // namespace quirlo::presentation
