/*
 * Shows one channel as a white framed readout: the name at the top left, the units at the bottom
 * left, the value right-aligned along the bottom, optional Reset and Zero buttons at the top
 * right, and a dashed line beside the name. Any change of text, button visibility or size ends in
 * Relayout, which places every child again; a resize first picks new fonts for the new height.
 * ShowValue keeps the last value text in valText_ and skips labels whose text would not change.
 * Clicks on the name or value labels are detected in eventFilter and open the channel through
 * services_, and right clicks offer Delete unless locked_ is set.
 */
#include "quirlo/presentation/qt/digital_set.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "quirlo/acquisition/number_text.h"
#include "quirlo/presentation/channel_services.h"
#include "quirlo/presentation/readout_rules.h"

namespace quirlo::presentation {

namespace {

// Left inset of name, units and value, and right inset of the buttons; the value label is 2 *
// kMargin + 1 pixels narrower than the frame.
constexpr int kMargin = 3;
const QColor kLineColor(212, 212, 212);

QLabel* MakeLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// The buttons start hidden and take no keyboard focus; UpdateResetButton and UpdateZeroButton
// decide their visibility.
QPushButton* MakeButton(const char* name, const char* text, Qt::GlobalColor color,
                        QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, color);
  button->setPalette(palette);
  QFont font = button->font();
  font.setPointSize(7);
  button->setFont(font);
  button->setFocusPolicy(Qt::NoFocus);
  button->hide();
  return button;
}

// The size of a label as its text needs it, like an auto-sized label.
void FitToText(QLabel* label) {
  // Width is the text's horizontal advance in the label's own font, so an empty text gives a
  // zero-width label.
  const QFontMetrics metrics(label->font());
  label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

}  // namespace

TDigitalSet::TDigitalSet(int index, TChannelServices& services, UiService& ui, QWidget* parent)
    : QFrame(parent), index_(index), services_(services), ui_(ui) {
  resize(kDigitalSetWidth, kDigitalSetHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  name_ = MakeLabel("Name", "Channel", this);
  units_ = MakeLabel("Units", "Units", this);
  val_ = MakeLabel("Val", "0.0", this);
  val_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Matches the label's initial text, so a first value that formats as "0.0" leaves the label
  // untouched.
  valText_ = "0.0";
  line_ = MakeLabel("Line", "", this);
  QPalette linePalette = line_->palette();
  linePalette.setColor(QPalette::WindowText, kLineColor);
  line_->setPalette(linePalette);
  // Hidden until Relayout finds that LayoutDashLine wants the line shown.
  line_->hide();

  // At the designed 47 pixels the fonts are 12 and 20 points bold: 16 and 27 pixels on a
  // 96 dpi screen.
  ApplyFonts(height());

  // The value spans the readout's width; name and units lie above it, so a click on them
  // reaches them and not the value.
  name_->raise();
  units_->raise();

  // Both buttons get the same geometry in Relayout.
  resetBtn_ = MakeButton("ResetBtn", "Reset", Qt::blue, this);
  zeroBtn_ = MakeButton("ZeroBtn", "Zero", Qt::red, this);
  connect(resetBtn_, &QPushButton::clicked, this, &TDigitalSet::ResetBtnClick);
  connect(zeroBtn_, &QPushButton::clicked, this, &TDigitalSet::ZeroBtnClick);
  // Only labels may be filtered, because eventFilter casts every watched object to QLabel.
  name_->installEventFilter(this);
  val_->installEventFilter(this);

  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu");
  QAction* remove = menu_->addAction("Delete");
  remove->setObjectName("DeleteItem");
  // Delete only emits DeleteRequested; whoever receives the signal removes the readout.
  connect(remove, &QAction::triggered, this, &TDigitalSet::DeleteRequested);

  // Sizes and places the labels for their placeholder texts before any channel data arrives.
  Relayout();
}

void TDigitalSet::SetChannelName(const std::string& text) {
  name_->setText(QString::fromStdString(text));
  Relayout();
}

void TDigitalSet::SetChannelUnits(const std::string& text) {
  units_->setText(QString::fromStdString(text));
  Relayout();
}

void TDigitalSet::ShowValue(double v) {
  // Called on every digital tick; comparing the formatted text means an unchanged reading costs no
  // repaint.
  std::string text = FormatReadoutValue(v, acquisition::ScreenDecimalSeparator());
  if (text == valText_) return;
  // The formatted text is read as Latin-1 bytes.
  val_->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  valText_ = std::move(text);
}

void TDigitalSet::UpdateResetButton() {
  resetBtn_->setVisible(ShowsResetButton(services_, index_));
  // Relayout is needed because the dash line depends on whether either button is visible.
  Relayout();
}

void TDigitalSet::UpdateZeroButton() {
  zeroBtn_->setVisible(ShowsZeroButton(services_, index_));
  Relayout();
}

void TDigitalSet::ResetBtnClick() {
  // Passes the name as shown on the label, not a separately stored name.
  ResetReadoutChannel(ui_, services_, index_, name_->text().toStdString());
}

void TDigitalSet::ZeroBtnClick() {
  ZeroReadoutChannel(ui_, services_, index_, name_->text().toStdString());
}

void TDigitalSet::NameClick() { services_.ShowChannel(index_); }

void TDigitalSet::ValClick() { services_.ShowChannel(index_); }

// Fonts come before Relayout because Relayout measures the labels in their current fonts.
void TDigitalSet::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  ApplyFonts(height());
  Relayout();
}

void TDigitalSet::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted even when locked, so the right click goes no further up the widget tree.
  event->accept();
  if (!locked_) menu_->popup(event->globalPos());
}

bool TDigitalSet::eventFilter(QObject* watched, QEvent* event) {
  // A click is a left press and release over the same label that stayed where it was: a
  // press that drags an unlocked panel along ends over the same label, but is no click.
  auto* label = static_cast<QLabel*>(watched);
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The label's screen position at the press is kept so a release can tell whether the panel
    // moved in between.
    pressedLabel_ = label;
    pressedAt_ = label->mapToGlobal(QPoint(0, 0));
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // If the press was on the value and the panel was then dragged 10 pixels right, the label's
    // screen position differs by 10 at release, so it is no click; a release outside the label's
    // rectangle also cancels.
    const bool click = mouse->button() == Qt::LeftButton && label == pressedLabel_ &&
                       label->mapToGlobal(QPoint(0, 0)) == pressedAt_ &&
                       label->rect().contains(mouse->position().toPoint());
    // Cleared on every release, so a later release without a press on this label cannot count as a
    // click.
    pressedLabel_ = nullptr;
    if (click && label == name_) NameClick();
    if (click && label == val_) ValClick();
  }
  // Hands the decision to the base class, so the labels still get their mouse events; this filter
  // only observes them.
  return QFrame::eventFilter(watched, event);
}

void TDigitalSet::ApplyFonts(int height) {
  // Name, units and line share one font at namePt; the value uses the same boldness at valuePt.
  const TReadoutFonts fonts = ReadoutFontsForHeight(height);
  QFont font = name_->font();
  font.setBold(fonts.bold);
  font.setPointSize(fonts.namePt);
  name_->setFont(font);
  units_->setFont(font);
  line_->setFont(font);
  font.setPointSize(fonts.valuePt);
  val_->setFont(font);
}

void TDigitalSet::Relayout() {
  // Name and units are fitted before the dash line is laid out, because LayoutDashLine reads the
  // name's final geometry.
  FitToText(name_);
  name_->move(kMargin, 1);
  FitToText(units_);
  // Units sit 1 pixel above the frame's bottom edge, as the name sits 1 pixel below its top.
  units_->move(kMargin, height() - units_->height() - 1);
  // A fixed size: a new value text then only repaints the label, instead of asking the
  // readout for a new layout on every digital tick.
  const int valHeight = QFontMetrics(val_->font()).height();
  // For a frame 100 pixels wide the value label is 100 - 6 - 1 = 93 pixels wide at x = 3, and its
  // bottom meets the frame's bottom.
  val_->setFixedSize(width() - 2 * kMargin - 1, valHeight);
  val_->move(kMargin, height() - valHeight);
  // Buttons are right-aligned kMargin from the frame's right edge, 2 pixels from the top,
  // overlapping each other.
  const int buttonLeft = width() - kReadoutButtonWidth - kMargin;
  resetBtn_->setGeometry(buttonLeft, 2, kReadoutButtonWidth, kReadoutButtonHeight);
  zeroBtn_->setGeometry(buttonLeft, 2, kReadoutButtonWidth, kReadoutButtonHeight);

  const QFontMetrics lineMetrics(line_->font());
  // The measuring callback lets LayoutDashLine size its dash text in the line label's own font.
  const TDashLine dashes = LayoutDashLine(
      !resetBtn_->isHidden() || !zeroBtn_->isHidden(), name_->x(), name_->y(), name_->width(),
      name_->height(), lineMetrics.height(), [&lineMetrics](std::string_view text) {
        return lineMetrics.horizontalAdvance(
            QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
      });
  line_->setVisible(dashes.visible);
  // A hidden line keeps its previous text and position until it is shown again.
  if (!dashes.visible) return;
  line_->setText(QString::fromStdString(dashes.text));
  FitToText(line_);
  line_->move(dashes.left, dashes.top);
}

}  // namespace quirlo::presentation
