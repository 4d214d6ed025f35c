/*
 * A non-modal dialog that edits one acquisition channel at a time: its name, units and data
 * source, plus its live current value. TChannelSetupLogic holds the state. The form pushes each
 * user action into it and redraws everything through ShowSelected. The logic calls back through
 * the SetListRefill hook when the channel names change. Tree items are linked to node numbers both
 * ways, through nodes_ and the Qt::UserRole data. Every close passes through done(), which hides
 * the math hint and may bring back the window that opened the form.
 */
#include "quirlo/presentation/qt/channel_setup_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quirlo::presentation {

namespace acq = quirlo::acquisition;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // With autoDefault off, no button becomes the default, so Enter in the Name or Units field does
  // not press one.
  b->setAutoDefault(false);
  return b;
}

constexpr int kHintShownMs = 5000;  // the hint goes away by itself after this

}  // namespace

TChannelSetupForm::TChannelSetupForm(TChannelSetupLogic& logic, TInputDialogs& dialogs,
                                     QWidget* parent)
    : QDialog(parent), logic_(logic), dialogs_(dialogs) {
  setObjectName("ChannelSetupForm");
  setWindowTitle(kChannelSetupCaption);
  setModal(false);

  auto* top = new QHBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("ChannelList");
  top->addWidget(list_);

  auto* right = new QVBoxLayout;
  auto* fields = new QFormLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName("Name");
  // The limit comes from acq::kChannelTextEditLimit and is cast because setMaxLength takes an int.
  name_->setMaxLength(static_cast<int>(acq::kChannelTextEditLimit));
  fields->addRow("Name", name_);
  units_ = new QLineEdit(this);
  units_->setObjectName("Units");
  units_->setMaxLength(static_cast<int>(acq::kChannelTextEditLimit));
  fields->addRow("Units", units_);
  right->addLayout(fields);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName("SourceTree");
  tree_->setHeaderLabel("Data Source");
  BuildTree();
  right->addWidget(tree_);

  auto* valueRow = new QFormLayout;
  value_ = new QLabel(this);
  value_->setObjectName("CurrentValue");
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  valueRow->addRow("Current Value", value_);
  right->addLayout(valueRow);

  auto* mathRow = new QHBoxLayout;
  mathSetup_ = Button("MathSetupBtn", "Math Setup", this);
  mathRow->addWidget(mathSetup_);
  hint_ = new QLabel(kMathHintText, this);
  hint_->setObjectName("MathHint");
  hint_->setStyleSheet("QLabel { background: #ffffe1; border: 1px solid #808080; padding: 2px; }");
  // The hint stays hidden until the hint timer fires and the logic still wants it.
  hint_->hide();
  mathRow->addWidget(hint_);
  mathRow->addStretch();
  right->addLayout(mathRow);

  auto* buttons = new QHBoxLayout;
  QPushButton* calibrate = Button("CalibrateBtn", "Calibrate Selected Channel", this);
  QPushButton* filter = Button("FilterBtn", "Filter Selected Channel", this);
  QPushButton* doneBtn = Button("DoneBtn", "Done", this);
  buttons->addWidget(calibrate);
  buttons->addWidget(filter);
  buttons->addStretch();
  buttons->addWidget(doneBtn);
  right->addLayout(buttons);
  top->addLayout(right, 1);

  hintTimer_ = new QTimer(this);
  // Single shot: each start in ChooseNode restarts the delay instead of adding a second firing.
  hintTimer_->setSingleShot(true);
  connect(hintTimer_, &QTimer::timeout, this, [this] {
    // MathHintDue is checked again when the delay ends, so a request the logic no longer wants
    // shows nothing. The hide timer is tied to hint_, so it is dropped along with the label.
    if (!logic_.MathHintDue()) return;
    hint_->show();
    QTimer::singleShot(kHintShownMs, hint_, &QLabel::hide);
  });

  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // A row of -1, which means no current row, is ignored.
    if (row >= 0) SelectChannel(row);
  });
  // Enter and leaving the field both end an edit.
  connect(name_, &QLineEdit::editingFinished, this,
          [this] { logic_.CommitName(name_->text().toStdString()); });
  connect(units_, &QLineEdit::editingFinished, this,
          [this] { logic_.CommitUnits(units_->text().toStdString()); });
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    // UserRole holds the node number that BuildTree stored, for a group item or a child item
    // alike.
    ChooseNode(item->data(0, Qt::UserRole).toInt());
  });
  connect(mathSetup_, &QPushButton::clicked, this, [this] { MathSetupClick(); });
  connect(calibrate, &QPushButton::clicked, this, [this] { CalibrateClick(); });
  connect(filter, &QPushButton::clicked, this, [this] { FilterClick(); });
  connect(doneBtn, &QPushButton::clicked, this, [this] { DoneClick(); });

  // The logic keeps this callback. The destructor clears it, so the logic never calls into a
  // destroyed form.
  logic_.SetListRefill([this] { RefillChannelList(); });
  RefillChannelList();
  ShowSelected();
}

TChannelSetupForm::~TChannelSetupForm() { logic_.SetListRefill({}); }

void TChannelSetupForm::BuildTree() {
  // Every node starts as null, and any number that Groups() does not cover stays null, so NodeItem
  // returns nullptr for it.
  nodes_.assign(TSourceTree::kNodeCount, nullptr);
  for (const TSourceGroup& g : TSourceTree::Groups()) {
    auto* group = new QTreeWidgetItem(tree_, QStringList(g.caption));
    group->setData(0, Qt::UserRole, g.node);
    nodes_[g.node] = group;
    // Children take the numbers right after their group: a group at node 10 with 3 children fills
    // 11, 12 and 13.
    for (int c = 1; c <= g.children; ++c) {
      auto* child = new QTreeWidgetItem(group, QStringList(Q(TSourceTree::NodeText(g.node + c))));
      child->setData(0, Qt::UserRole, g.node + c);
      nodes_[g.node + c] = child;
    }
  }
}

QTreeWidgetItem* TChannelSetupForm::NodeItem(int node) const {
  if (node < 0 || node >= static_cast<int>(nodes_.size())) return nullptr;
  return nodes_[node];
}

int TChannelSetupForm::SelectedNode() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  // clearSelection can leave a current item that is not selected. Only a selected current item
  // counts; otherwise the result is -1.
  return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : -1;
}

bool TChannelSetupForm::MathHintVisible() const { return hint_->isVisible(); }

void TChannelSetupForm::RefillChannelList() {
  // The texts change in place: a refill may come while the user clicks into the list
  // (leaving the Name field commits it), and the item under the mouse must stay put.
  const QSignalBlocker block(list_);
  const TTextList& names = logic_.Names();
  const int count = static_cast<int>(names.size());
  while (list_->count() < count) list_->addItem(QString());
  for (int i = 0; i < count; ++i)
    list_->item(i)->setText(QString::number(i + 1) + "  " + Q(names[i]));
  // The list's signals are blocked here, so setting the row does not call SelectChannel back into
  // the logic.
  list_->setCurrentRow(logic_.SelectedChannel());
}

void TChannelSetupForm::SelectChannel(int channel) {
  logic_.SelectChannel(channel);
  ShowSelected();
}

void TChannelSetupForm::ShowSelected() {
  const TChannelShown shown = logic_.Shown();
  {
    const QSignalBlocker block(list_);
    // The block keeps this row change from re-entering SelectChannel.
    list_->setCurrentRow(shown.channel);
  }
  name_->setText(Q(shown.name));
  units_->setText(Q(shown.units));
  mathSetup_->setEnabled(shown.mathSetupEnabled);
  // A negative or unmapped node gives no item, so the tree is left with no selection and no
  // current item.
  if (QTreeWidgetItem* item = NodeItem(shown.node)) {
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
  } else {
    tree_->clearSelection();
    // Clearing the current item as well makes SelectedNode return -1.
    tree_->setCurrentItem(nullptr);
  }
  value_->setText(Q(logic_.CurrentValueText()));
}

void TChannelSetupForm::ChooseNode(int node) {
  logic_.ChooseSource(node);  // the stored source shows the node it selects
  // Any hint from an earlier choice is hidden. The delay starts again only when
  // TakeMathHintRequest returns true.
  hint_->hide();
  ShowSelected();
  if (logic_.TakeMathHintRequest()) hintTimer_->start(kMathHintDelayMs);
}

void TChannelSetupForm::ShowChannelSetup(QWidget* caller) {
  caller_ = caller;
  // This is the default for each showing; CloseAsDone may clear it for a single close.
  showCallerOnClose_ = true;
  ShowSelected();
  show();
  raise();
  activateWindow();
}

void TChannelSetupForm::ShowChannel(int channel, QWidget* caller) {
  // The channel is selected first, so the ShowSelected inside ShowChannelSetup draws it.
  logic_.SelectChannel(channel);
  ShowChannelSetup(caller);
}

void TChannelSetupForm::RefreshCurrentValue() {
  // A hidden form skips the read; ShowSelected fetches the value again when the form is shown.
  if (isVisible()) value_->setText(Q(logic_.CurrentValueText()));
}

void TChannelSetupForm::AttachTimer(acq::TTimerHooks& hooks, Dispatcher& dispatcher) {
  // The QPointer becomes null once the form is destroyed, so a refresh posted earlier that arrives
  // afterwards does nothing. The dispatcher is captured by reference and must outlive the hooks.
  const QPointer<TChannelSetupForm> self(this);
  hooks.refreshChannelDialog = [self, &dispatcher] {
    dispatcher.Post([self] {
      if (self) self->RefreshCurrentValue();
    });
  };
}

void TChannelSetupForm::MathSetupClick() {
  hint_->hide();
  logic_.MathSetup();
}

void TChannelSetupForm::CalibrateClick() {
  const std::optional<TInputTarget> target = logic_.CalibrateSelected();
  // With a target, the form closes without bringing back its caller and opens the calibration
  // dialog with itself as parent. Without one, it closes like Done.
  CloseAsDone(!target);
  if (target) dialogs_.ShowCalibration(target->kind, this);
}

void TChannelSetupForm::FilterClick() {
  const std::optional<TInputTarget> target = logic_.FilterSelected();
  CloseAsDone(!target);
  if (target) dialogs_.ShowFilter(target->kind, this);
}

void TChannelSetupForm::DoneClick() { CloseAsDone(true); }

void TChannelSetupForm::CloseAsDone(bool showCaller) {
  // done(), which accept() reaches, reads this flag. Setting it back to true afterwards makes any
  // other close bring the caller back again.
  showCallerOnClose_ = showCaller;
  logic_.Done();
  accept();
  showCallerOnClose_ = true;
}

void TChannelSetupForm::done(int result) {
  // Stopping the pending delay keeps the hint from appearing after the form has closed.
  hintTimer_->stop();
  hint_->hide();
  QDialog::done(result);
  // The caller is shown and raised only after QDialog::done has hidden this form.
  if (showCallerOnClose_ && caller_) {
    caller_->show();
    caller_->raise();
  }
}

}  // namespace quirlo::presentation
