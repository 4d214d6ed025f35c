/*
 * A setup window with a column of link buttons on the left and a drawn flow diagram on the right.
 * Both the links and the diagram's shapes call Open(target), which goes through logic_. Openers
 * added with SetOpener hide this window and pass it on as the caller. The Exit opener, set in the
 * constructor, closes the window instead, and closing brings the remembered caller back.
 * Double-clicking the Sensors caption toggles a text showing the logic's bad packet count.
 */
#include "quirlo/presentation/qt/setup_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quirlo::presentation {

namespace {

// The picture on a 560 x 420 grid: sensors on the left, the chain to the channel
// assignment in the middle, the three outputs on the right, serial inputs below.
struct ShapePlace {
  int item;  // index in SetupItems()
  QRect rect;
};
// paintEvent draws its arrows between items 0 to 6 by number, so entries must keep these item
// indices for the arrows to meet their shapes.
const ShapePlace kPlaces[] = {
    {0, {130, 40, 100, 50}},   // Calibrate
    {1, {130, 130, 100, 50}},  // Filter
    {2, {270, 110, 100, 90}},  // Assign Data Channels
    {3, {430, 30, 110, 50}},   // Display
    {4, {430, 130, 110, 50}},  // Recorder
    {5, {430, 230, 110, 60}},  // Serial Output
    {6, {270, 280, 100, 60}},  // Serial Input
    {7, {430, 350, 110, 40}},  // Exit Setup
};
const QRect kSensors{20, 70, 80, 80};
const QRect kSensorsCaption{20, 150, 80, 20};
const QRect kDiag{20, 175, 100, 40};

// Item texts may break lines with CRLF; drawText expects plain newlines.
QString ShapeText(const char* text) { return QString(text).replace("\r\n", "\n"); }

void Arrow(QPainter& p, QPoint from, QPoint to) {
  p.drawLine(from, to);
  const QLineF line(to, from);
  // The line runs from the tip back to the start, so its angle points back along the shaft; two
  // 8-pixel strokes at 25 degrees on each side of it, moved to the tip, form the head.
  const QLineF a = QLineF::fromPolar(8, line.angle() + 25).translated(to);
  const QLineF b = QLineF::fromPolar(8, line.angle() - 25).translated(to);
  p.drawLine(a);
  p.drawLine(b);
}

}  // namespace

// ---- canvas ----

TSetupCanvas::TSetupCanvas(TSetupForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName("Diagram");
  setMouseTracking(true);
  setMinimumSize(sizeHint());
}

QRect TSetupCanvas::ShapeRect(int item) const {
  for (const ShapePlace& place : kPlaces)
    if (place.item == item) return place.rect;
  // An item without a place gives an empty QRect, so arrows to it start or end at the origin.
  return {};
}

// This is the caption rectangle, the same one mouseDoubleClickEvent tests, not the sensor ellipse.
QRect TSetupCanvas::SensorsRect() const { return kSensorsCaption; }

int TSetupCanvas::ShapeAt(QPoint point) const {
  for (const ShapePlace& place : kPlaces)
    if (place.rect.contains(point)) return place.item;
  return -1;
}

void TSetupCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  p.setPen(QPen(palette().text().color(), 1.5));
  // The sensors and the flow between the shapes.
  p.drawEllipse(kSensors);
  p.drawText(kSensorsCaption, Qt::AlignCenter, "Sensors");
  if (form_.Logic().DiagVisible()) {
    p.drawText(kDiag, Qt::AlignLeft | Qt::AlignTop,
               "Diag:\n" + QString::fromStdString(form_.Logic().BadPacketCount()));
  }
  // Gives the middle of a shape's left or right edge; for Calibrate {130, 40, 100, 50} that is
  // (130, 64) on the left and (229, 64) on the right.
  const auto center = [this](int item, bool right) {
    const QRect r = ShapeRect(item);
    return right ? QPoint(r.right(), r.center().y()) : QPoint(r.left(), r.center().y());
  };
  Arrow(p, {kSensors.right(), kSensors.center().y()}, center(0, false));
  // The offsets are half the shape heights: Calibrate's centre (179, 64) moves to (179, 89) at its
  // bottom edge, and Filter's centre (179, 154) moves to (179, 129) just above it.
  Arrow(p, ShapeRect(0).center() + QPoint(0, 25), ShapeRect(1).center() - QPoint(0, 25));
  Arrow(p, center(1, true), center(2, false));
  for (int out : {3, 4, 5}) Arrow(p, center(2, true), center(out, false));
  // Serial Input's centre (319, 309) moves to y 279 near its top, and Assign's centre (319, 154)
  // moves to y 199, its bottom edge.
  Arrow(p, ShapeRect(6).center() - QPoint(0, 30), ShapeRect(2).center() + QPoint(0, 45));
  // Shapes are filled after the arrows, so their fill hides any arrow end that reaches inside a
  // shape.
  for (const ShapePlace& place : kPlaces) {
    const TSetupItem& item = SetupItems()[static_cast<std::size_t>(place.item)];
    QPainterPath path;
    path.addRoundedRect(place.rect, 8, 8);
    p.fillPath(path, palette().button());
    p.drawPath(path);
    p.drawText(place.rect, Qt::AlignCenter, ShapeText(item.text));
  }
}

void TSetupCanvas::mouseMoveEvent(QMouseEvent* event) {
  setCursor(ShapeAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                      : Qt::ArrowCursor);
}

void TSetupCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release on a shape opens anything; a press that ends outside every shape
  // does nothing.
  if (event->button() != Qt::LeftButton) return;
  const int item = ShapeAt(event->position().toPoint());
  if (item >= 0) form_.Open(SetupItems()[static_cast<std::size_t>(item)].target);
}

void TSetupCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // update() repaints because the diagnostics text is drawn only while DiagVisible() is true.
  if (!kSensorsCaption.contains(event->position().toPoint())) return;
  form_.Logic().ToggleDiag();
  update();
}

// ---- form ----

TSetupForm::TSetupForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("SetupForm");
  setWindowTitle("QUIRLO - Setup");
  auto* top = new QHBoxLayout(this);
  auto* tasks = new QVBoxLayout;
  auto* heading = new QLabel("Setup Tasks", this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  tasks->addWidget(heading);
  for (const TSetupItem& item : SetupItems()) {
    // Items shown as shapes are reached through the canvas, so only the others get a link.
    if (item.isShape) continue;
    auto* link = new QPushButton(item.text, this);
    // The object name is the item text, which is what Link() looks up.
    link->setObjectName(item.text);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet("text-align: left; color: palette(link); text-decoration: underline;");
    const TSetupTarget target = item.target;
    connect(link, &QPushButton::clicked, this, [this, target] { Open(target); });
    tasks->addWidget(link);
  }
  tasks->addStretch();
  top->addLayout(tasks);
  canvas_ = new TSetupCanvas(*this, this);
  top->addWidget(canvas_, 1);
  // Exit is set here once; SetOpener ignores Exit, so it always closes this window.
  logic_.SetOpener(TSetupTarget::Exit, [this] { close(); });
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::SetOpener(TSetupTarget target, std::function<void(QWidget*)> open) {
  if (target == TSetupTarget::Exit) return;
  // The window hides before open runs, and open gets this window as its caller.
  logic_.SetOpener(target, [this, open = std::move(open)] {
    hide();
    open(this);
  });
}

void TSetupForm::ShowSetup(QWidget* caller) {
  caller_ = caller;
  show();
  raise();
  activateWindow();
}

void TSetupForm::Open(TSetupTarget target) { logic_.Open(target); }

void TSetupForm::SetBadPacketCount(const std::string& text) {
  logic_.SetBadPacketCount(text);
  // Repaints only when the count is visible; otherwise the text is stored for later.
  if (logic_.DiagVisible()) canvas_->update();
}

QPushButton* TSetupForm::Link(const char* text) const {
  return findChild<QPushButton*>(text);
}

bool TSetupForm::DiagShown() const { return logic_.DiagVisible(); }

QString TSetupForm::DiagText() const {
  // Unlike the canvas, which breaks the line after "Diag:", this text uses a space.
  return logic_.DiagVisible() ? "Diag: " + QString::fromStdString(logic_.BadPacketCount())
                              : QString();
}

void TSetupForm::closeEvent(QCloseEvent* event) {
  // caller_ is shown again after the base handling, even if the caller was hidden when setup
  // opened.
  QWidget::closeEvent(event);
  if (caller_) {
    caller_->show();
    caller_->raise();
  }
}

}  // namespace quirlo::presentation
