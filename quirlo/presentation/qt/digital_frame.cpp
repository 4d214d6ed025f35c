#include "quirlo/presentation/qt/digital_frame.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "quirlo/presentation/qt/digital_set.h"
#include "quirlo/presentation/qt/drag_cursor.h"

namespace quirlo::presentation {

namespace {

const QColor kPanelColor(249, 250, 248);

struct PageSpec {
  const char* name;
  const char* caption;  // the blanks are part of it
  const char* panel;
};
constexpr PageSpec kPages[] = {
    {"Page1", "Channels 1-12   ", "Page1Panel"},
    {"Page2", " Channels 13-24  ", "Page2Panel"},
};

}  // namespace

TDigitalFrame::TDigitalFrame(TChannelServices& services, UiService& ui, QWidget* parent)
    : QFrame(parent), services_(services) {
  resize(kReadoutPanelWidth, kReadoutPanelHeight);
  setMinimumHeight(kDigitalFrameMinHeight);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("Pages");
  // Both page tabs stay in view side by side across the narrow panel: a small tab font and
  // no scroll arrows.
  QFont tabFont = pages_->tabBar()->font();
  tabFont.setPointSize(7);
  pages_->tabBar()->setFont(tabFont);
  pages_->setUsesScrollButtons(false);
  pages_->setElideMode(Qt::ElideNone);
  for (size_t p = 0; p < panels_.size(); ++p) {
    auto* page = new QWidget;
    page->setObjectName(kPages[p].name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(page);
    panel->setObjectName(kPages[p].panel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPanelColor);
    panel->setPalette(palette);
    layout->addWidget(panel);
    panel->installEventFilter(this);
    pages_->addTab(page, kPages[p].caption);
    panels_[p] = panel;
    for (int k = 0; k < kReadoutsPerPage; ++k) {
      const int i = static_cast<int>(p) * kReadoutsPerPage + k;
      auto* readout = new TDigitalSet(i, services, ui, panel);
      readout->setObjectName(QString("DigitalSet%1").arg(i + 1));
      readout->setPalette(palette);  // inside the panel a readout takes the panel's colour
      connect(readout, &TDigitalSet::DeleteRequested, this, &TDigitalFrame::DeleteRequested);
      readouts_[static_cast<size_t>(i)] = readout;
    }
  }
  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu");
  QAction* remove = menu_->addAction("Delete");
  remove->setObjectName("DeleteItem");
  connect(remove, &QAction::triggered, this, &TDigitalFrame::DeleteRequested);

  // Hover moves over the pages, panels and readouts reach the frame only through widgets
  // that track the mouse; the frame picks the cursor for all of them.
  setMouseTracking(true);
  for (QWidget* child : findChildren<QWidget*>()) child->setMouseTracking(true);
  UpdateResetButtons();
  UpdateZeroButtons();
}

void TDigitalFrame::ShowValues(const acquisition::TChannelValueArray& values) {
  for (size_t i = 0; i < readouts_.size(); ++i) readouts_[i]->ShowValue(values[i]);
}

void TDigitalFrame::SetChannelName(int index, const std::string& text) {
  if (TDigitalSet* readout = Readout(index)) readout->SetChannelName(text);
}

void TDigitalFrame::SetChannelUnits(int index, const std::string& text) {
  if (TDigitalSet* readout = Readout(index)) readout->SetChannelUnits(text);
}

void TDigitalFrame::UpdateResetButtons() {
  for (TDigitalSet* readout : readouts_) readout->UpdateResetButton();
}

void TDigitalFrame::UpdateZeroButtons() {
  for (TDigitalSet* readout : readouts_) readout->UpdateZeroButton();
}

void TDigitalFrame::SetLocked(bool locked) {
  drag_.locked = locked;
  drag_.Release();
  for (TDigitalSet* readout : readouts_) readout->SetLocked(locked);
  if (locked) ShowCursor(TDragCursor::Arrow);
}

bool TDigitalFrame::Locked() const { return drag_.locked; }

bool TDigitalFrame::TakeChanged() { return drag_.TakeChanged(); }

TDigitalSet* TDigitalFrame::Readout(int index) const {
  if (index < 0 || index >= static_cast<int>(readouts_.size())) return nullptr;
  return readouts_[static_cast<size_t>(index)];
}

void TDigitalFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The bands above and below the pages are the frame's own: the resize zones.
  pages_->setGeometry(0, drag_.edge, width(), std::max(0, height() - 2 * drag_.edge));
}

bool TDigitalFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only the page on show is laid out by the tab widget; whichever panel gets its size
  // lays out both pages, so both always follow the same height.
  if (event->type() == QEvent::Resize) LayoutReadouts(static_cast<QWidget*>(watched)->height());
  return QFrame::eventFilter(watched, event);
}

void TDigitalFrame::LayoutReadouts(int panelHeight) {
  for (size_t i = 0; i < readouts_.size(); ++i) {
    const TReadoutSlot slot = ReadoutSlot(panelHeight, static_cast<int>(i) % kReadoutsPerPage);
    readouts_[i]->setGeometry(slot.left, slot.top, kDigitalSetWidth, slot.height);
  }
}

void TDigitalFrame::ShowCursor(TDragCursor cursor) { setCursor(DragCursorShape(cursor)); }

// Presses, moves and releases over the pages, panels, readouts and labels come here too, as
// none of those take them; the buttons and the tab bar keep theirs.
void TDigitalFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The cursor a hover before the press has shown decides between moving and resizing.
    ShowCursor(drag_.HitTest(static_cast<int>(event->position().y()), height()));
    const QPoint at = event->globalPosition().toPoint();
    drag_.Press(at.x(), at.y());
  }
  QFrame::mousePressEvent(event);
}

void TDigitalFrame::mouseMoveEvent(QMouseEvent* event) {
  if (drag_.moving || drag_.resizing) {
    const QPoint at = event->globalPosition().toPoint();
    TPanelRect rect{x(), y(), width(), height()};
    drag_.minHeight = minimumHeight();
    if (drag_.Move(at.x(), at.y(), rect)) setGeometry(rect.left, rect.top, rect.width, rect.height);
  } else {
    ShowCursor(drag_.HitTest(static_cast<int>(event->position().y()), height()));
  }
  QFrame::mouseMoveEvent(event);
}

void TDigitalFrame::mouseReleaseEvent(QMouseEvent* event) {
  drag_.Release();
  QFrame::mouseReleaseEvent(event);
}

void TDigitalFrame::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!drag_.locked) menu_->popup(event->globalPos());
}

}  // namespace quirlo::presentation
