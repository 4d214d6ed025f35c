/*
 * Print preview dialog for a chart. TPPreview holds the controls (printer list, orientation,
 * margin spin boxes, span and points per page, pager) and forwards each change to TPreviewLogic.
 * Sync then copies the logic's fields back into the widgets with their signals blocked.
 * TPreviewPanel draws the paper scaled to fit, draws the chart inside the margins through
 * TChartFrame::DrawInto, and lets the margin lines be dragged. Printing passes a TQtPrintSink to
 * logic_.Print, and the sink draws each requested page onto a QPrinter. Hiding or destroying the
 * dialog while a chart is set calls logic_.Close.
 */
#include "quirlo/presentation/qt/print_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "quirlo/presentation/chart_export.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {

namespace {

constexpr const char* kCaption = "Print Chart Preview";
constexpr int kLineGrip = 4;          // pixels either side of a margin line

// PrintArea gives the area relative to the paper's corner; this shifts it by the paper's origin,
// so paper at (30, 12) with a.x = 20 puts the area's left edge at 50.
QRectF AreaOf(const TPrintArea& a, const QRectF& paper) {
  return QRectF(paper.x() + a.x, paper.y() + a.y, a.w, a.h);
}

// Prints each page onto the printer: the chart as it stands, inside the margins.
class TQtPrintSink final : public TPrintSink {
 public:
  TQtPrintSink(QPrinter& printer, TChartFrame& chart) : printer_(printer), chart_(chart) {}
  // The first call starts the painter on the printer, which begins the job; later calls ask for a
  // new page. Either failure stores a reason and returns false, so the logic can stop.
  bool PrintPage() override {
    if (!painter_.isActive()) {
      if (!painter_.begin(&printer_)) {
        error_ = "the printer could not be started";
        return false;
      }
    } else if (!printer_.newPage()) {
      error_ = "the printer took no further page";
      return false;
    }
    // Painter coordinates on a printer start at the paintable rectangle's corner, so only its size
    // is used and the paper is placed at (0, 0).
    const QRectF page = printer_.pageLayout().paintRectPixels(printer_.resolution());
    const QRectF paper(0, 0, page.width(), page.height());
    // Margins are read from the chart's pages on every page, not taken from the preview panel.
    chart_.DrawInto(painter_, AreaOf(PrintArea(chart_.Pages().PrintMargins(), paper.width(),
                                               paper.height()),
                                     paper));
    return true;
  }
  // If no page was ever begun there is nothing to end, and it reports success. Otherwise end()
  // closes the job and can still fail.
  bool Finish() {
    if (!painter_.isActive()) return true;
    if (!painter_.end()) {
      error_ = "the print job could not be finished";
      return false;
    }
    return true;
  }
  std::string Error() const override { return error_; }

 private:
  QPrinter& printer_;
  TChartFrame& chart_;
  // Inactive until the first PrintPage; it lives as long as the sink, across all pages.
  QPainter painter_;
  std::string error_;
};

}  // namespace

// ---- TPreviewPanel ----

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("Preview");
  setMinimumSize(420, 300);
  setMouseTracking(true);
}

void TPreviewPanel::SetMargins(const TPrintMargins& m) {
  margins_ = m;
  update();
}

void TPreviewPanel::SetLandscape(bool on) {
  landscape_ = on;
  update();
}

void TPreviewPanel::SetMarginsShown(bool on) {
  marginsShown_ = on;
  update();
}

// A zero or negative size is ignored and the previous paper is kept, but the panel still repaints.
void TPreviewPanel::SetPaper(const QSizeF& portraitMm) {
  if (portraitMm.width() > 0 && portraitMm.height() > 0) paper_ = portraitMm;
  update();
}

// Takes the short and long sides by orientation, then scales them uniformly to fit inside the
// widget less 12 px all round, centred. For A4 (210 x 297 mm) in landscape on a 420 x 300 widget,
// the scale is min(396/297, 276/210) = 1.314, giving a 390.3 x 276 rectangle at (14.85, 12).
QRectF TPreviewPanel::PaperRect() const {
  const double shortSide = std::min(paper_.width(), paper_.height());
  const double longSide = std::max(paper_.width(), paper_.height());
  const double pw = landscape_ ? longSide : shortSide;
  const double ph = landscape_ ? shortSide : longSide;
  const double room = 12.0;
  const double scale = std::min((width() - 2 * room) / pw, (height() - 2 * room) / ph);
  const double w = pw * scale, h = ph * scale;
  return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

// Paint order matters: background, a shadow offset 4 px, white paper, then the chart, with the
// dotted margin lines last so they sit on top of it.
void TPreviewPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient back(0, 0, 0, height());
  back.setColorAt(0, QColor(224, 224, 224));
  back.setColorAt(1, QColor(128, 128, 128));
  p.fillRect(rect(), back);
  const QRectF paper = PaperRect();
  p.fillRect(paper.translated(4, 4), QColor(64, 64, 64));
  p.fillRect(paper, Qt::white);
  if (chart_) {
    chart_->DrawInto(p, AreaOf(PrintArea(margins_, paper.width(), paper.height()), paper));
  }
  if (marginsShown_) {
    // Width 0 gives a one-pixel cosmetic pen at any scale.
    p.setPen(QPen(Qt::black, 0, Qt::DotLine));
    const std::array<double, 4> at = MarginLines(paper);
    p.drawLine(QPointF(paper.left(), at[0]), QPointF(paper.right(), at[0]));
    p.drawLine(QPointF(at[1], paper.top()), QPointF(at[1], paper.bottom()));
    p.drawLine(QPointF(at[2], paper.top()), QPointF(at[2], paper.bottom()));
    p.drawLine(QPointF(paper.left(), at[3]), QPointF(paper.right(), at[3]));
  }
}

// The lines frame the area the chart is printed in, so margins that had to shrink to leave
// room for the chart are shown as they print.
std::array<double, 4> TPreviewPanel::MarginLines(const QRectF& paper) const {
  const QRectF area = AreaOf(PrintArea(margins_, paper.width(), paper.height()), paper);
  return {area.top(), area.left(), area.right(), area.bottom()};
}

// Returns 0 for top, 1 for left, 2 for right, 3 for bottom, or -1 for none. Lines only count while
// they are shown and the pointer is within kLineGrip of the paper. Top and bottom are tested on y,
// the sides on x, in index order, so where two lines lie within the grip the lower index wins.
int TPreviewPanel::LineAt(const QPointF& pos) const {
  if (!marginsShown_) return -1;
  const QRectF paper = PaperRect();
  if (!paper.adjusted(-kLineGrip, -kLineGrip, kLineGrip, kLineGrip).contains(pos)) return -1;
  const std::array<double, 4> lines = MarginLines(paper);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double at = (i == 0 || i == 3) ? pos.y() : pos.x();
    if (std::abs(at - lines[i]) <= kLineGrip) return int(i);
  }
  return -1;
}

// A left press on a line starts a drag of that line; a press elsewhere stores -1, so later moves
// only change the cursor.
void TPreviewPanel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dragging_ = LineAt(e->position());
}

// Mouse tracking is on, so moves arrive with no button held; without a drag they only set the
// resize cursor over a line.
void TPreviewPanel::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ < 0) {
    const int line = LineAt(e->position());
    if (line < 0) unsetCursor();
    else setCursor(line == 0 || line == 3 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    return;
  }
  const QRectF paper = PaperRect();
  const QPointF p = e->position();
  TPrintMargins m = margins_;
  // Whole percent, as the up-downs hold them.
  switch (dragging_) {
    // The position becomes a whole percent of the paper: with the paper top at 12 and height 276,
    // y = 40 gives 28 * 100 / 276 = 10.
    case 0: m.top = int((p.y() - paper.top()) * 100 / paper.height()); break;
    case 1: m.left = int((p.x() - paper.left()) * 100 / paper.width()); break;
    // Right and bottom are measured back from the paper's far edge.
    case 2: m.right = int((paper.right() - p.x()) * 100 / paper.width()); break;
    case 3: m.bottom = int((paper.bottom() - p.y()) * 100 / paper.height()); break;
  }
  // Each margin is clamped, and if nothing changed the move causes no repaint and no callback, so
  // motion within one percent stays quiet.
  m = {ClampMargin(m.top), ClampMargin(m.left), ClampMargin(m.right), ClampMargin(m.bottom)};
  if (m == margins_) return;
  SetMargins(m);
  if (marginsDragged) marginsDragged(m);
}

// Any button release ends a drag.
void TPreviewPanel::mouseReleaseEvent(QMouseEvent*) { dragging_ = -1; }

// ---- TPPreview ----

TPPreview::TPPreview(UiService& ui, Hooks hooks, QWidget* parent)
    : QDialog(parent), ui_(ui), hooks_(std::move(hooks)) {
  // The widgets are created in order, and some connections are made only after initial values are
  // set, because panel_ does not exist until later in this constructor.
  setObjectName("PPreview");
  setWindowTitle(kCaption);

  printers_ = new QComboBox(this);
  printers_->setObjectName("CPrinter");
  const QStringList names = QPrinterInfo::availablePrinterNames();
  printers_->addItems(names);
  printers_->addItem(kPdfPrinter);
  const int current = names.indexOf(QPrinterInfo::defaultPrinterName());
  // The PDF entry follows the real printers, so when there is no default printer, or it is missing
  // from the list, index names.size() selects PDF; with two printers that is index 2.
  printers_->setCurrentIndex(current >= 0 ? current : names.size());

  // Connected after the initial selection, so PrinterChange does not run while panel_ is still
  // unset; it is called explicitly below.
  connect(printers_, &QComboBox::currentIndexChanged, this, [this] { PrinterChange(); });

  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    return b;
  };
  QPushButton* setup = button("Setup", "Setup...");
  QPushButton* print = button("PrintBtn", "Print");
  QPushButton* close = button("Close", "Close");
  QPushButton* refresh = button("RefreshBtn", "Refresh");
  connect(setup, &QPushButton::clicked, this, [this] { SetupClick(); });
  connect(print, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(close, &QPushButton::clicked, this, [this] { hide(); });  // CloseClick
  // Reruns ShowPreview with the current chart; with no chart it returns at once.
  connect(refresh, &QPushButton::clicked, this, [this] { ShowPreview(chart_); });

  auto* orientation = new QGroupBox(" Orientation: ", this);
  orientation->setObjectName("Orientation");
  portrait_ = new QRadioButton("Portrait", orientation);
  landscape_ = new QRadioButton("Landscape", orientation);
  // Set before the toggled connection exists. Checking Portrait later unchecks Landscape, which
  // emits toggled(false), so one connection covers both buttons.
  landscape_->setChecked(true);
  auto* oLayout = new QVBoxLayout(orientation);
  oLayout->addWidget(portrait_);
  oLayout->addWidget(landscape_);
  connect(landscape_, &QRadioButton::toggled, this,
          [this](bool on) { panel_->SetLandscape(on); });  // OrientationClick

  auto* margins = new QGroupBox(" Margins (%) ", this);
  auto* mLayout = new QGridLayout(margins);
  auto spin = [&](const char* name, const char* label, int row, int col) {
    auto* s = new QSpinBox(margins);
    s->setObjectName(name);
    s->setRange(kMarginMin, kMarginMax);
    s->setSingleStep(1);
    mLayout->addWidget(new QLabel(label, margins), row, col);
    mLayout->addWidget(s, row, col + 1);
    // Each spin box sends all four current values, so the logic always receives a complete margin
    // set.
    connect(s, &QSpinBox::valueChanged, this, [this] {  // UpDownClick
      MarginsChange({mTop_->value(), mLeft_->value(), mRight_->value(), mBottom_->value()});
    });
    return s;
  };
  mTop_ = spin("MTop", "Top", 0, 0);
  mLeft_ = spin("MLeft", "Left", 1, 0);
  mRight_ = spin("MRight", "Right", 1, 2);
  mBottom_ = spin("MBottom", "Bottom", 2, 0);
  view_ = new QCheckBox("View Margins", margins);
  view_->setObjectName("View");
  view_->setChecked(true);
  mLayout->addWidget(view_, 3, 0, 1, 4);
  connect(view_, &QCheckBox::toggled, this, [this](bool on) { panel_->SetMarginsShown(on); });

  auto* pagesBox = new QGroupBox(" Multiple Pages ", this);
  auto* pLayout = new QGridLayout(pagesBox);
  span_ = new QCheckBox("Span Multiple Pages", pagesBox);
  span_->setObjectName("Span");
  points_ = new QSpinBox(pagesBox);
  points_->setObjectName("Points");
  points_->setRange(kMinPointsPerPage, 100000000);
  points_->setValue(kDefaultPointsPerPage);
  points_->setEnabled(false);
  pLayout->addWidget(span_, 0, 0, 1, 2);
  pLayout->addWidget(new QLabel("Points / Page", pagesBox), 1, 0);
  pLayout->addWidget(points_, 1, 1);
  connect(span_, &QCheckBox::toggled, this, [this](bool on) {  // SpanClick
    logic_.SpanClick(on);
    Sync();
  });
  connect(points_, &QSpinBox::valueChanged, this, [this](int v) {  // PointsChange
    logic_.PointsChange(v);
    Sync();
  });

  auto* pager = new QWidget(this);
  pager->setObjectName("Pager");
  auto* pagerLayout = new QHBoxLayout(pager);
  pagerLayout->setContentsMargins(0, 0, 0, 0);
  const struct {
    const char *name, *text;
    int step;
  } steps[] = {{"First", "|<", -2}, {"Prior", "<", -1}, {"Next", ">", 1}, {"Last", ">|", 2}};
  for (const auto& s : steps) {
    auto* b = new QToolButton(pager);
    b->setObjectName(s.name);
    b->setText(s.text);
    // Copied so the lambda captures the int by value rather than the loop element.
    const int step = s.step;
    connect(b, &QToolButton::clicked, this, [this, step] { PagerButtonClicked(step); });
    pagerLayout->addWidget(b);
  }
  page_ = new QLineEdit(this);
  page_->setObjectName("Page");
  pages_ = new QLineEdit(this);
  pages_->setObjectName("Pages");
  for (QLineEdit* field : {page_, pages_}) {
    field->setReadOnly(true);
    field->setMaximumWidth(48);
  }
  pagerLayout->addWidget(new QLabel("Page", this));
  pagerLayout->addWidget(page_);
  pagerLayout->addWidget(new QLabel("of", this));
  pagerLayout->addWidget(pages_);
  pagerLayout->addStretch();

  panel_ = new TPreviewPanel(this);
  // PreviewChangeMargins: a dragged margin line.
  panel_->marginsDragged = [this](const TPrintMargins& m) { MarginsChange(m); };

  auto* side = new QVBoxLayout;
  side->addWidget(printers_);
  side->addWidget(setup);
  side->addWidget(orientation);
  side->addWidget(margins);
  side->addWidget(pagesBox);
  side->addStretch();
  side->addWidget(refresh);
  side->addWidget(print);
  side->addWidget(close);
  auto* right = new QVBoxLayout;
  right->addWidget(panel_, 1);
  right->addWidget(pager);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(side);
  layout->addLayout(right, 1);
  resize(900, 560);

  // Runs only now that panel_ exists, to size the paper for the selected printer.
  PrinterChange();

  // From here on the displays follow the channel values.
  if (hooks_.setDisplayRunning) hooks_.setDisplayRunning(true);
}

// Close is sent only if a chart was ever shown.
TPPreview::~TPPreview() {
  if (chart_) logic_.Close();
}

// The hook posts the refresh through the dispatcher, and the QPointer turns null if the dialog is
// deleted, so a queued call after that is skipped. The dispatcher is captured by reference and
// must outlive the hooks.
void TPPreview::AttachTimer(acquisition::TTimerHooks& hooks, Dispatcher& dispatcher) {
  const QPointer<TPPreview> self(this);
  hooks.refreshPageCount = [self, &dispatcher] {
    dispatcher.Post([self] {
      if (self) self->RefreshPageCount();
    });
  };
}

// A null chart is ignored. The destroyed connection is rewired only when the chart changes, first
// dropping every connection from the old chart to this dialog. When the chart is destroyed, the
// logic forgets it, the panel stops drawing it and the dialog hides.
void TPPreview::ShowPreview(TChartFrame* chart) {
  if (!chart) return;
  if (chart_ != chart) {
    if (chart_) disconnect(chart_, nullptr, this, nullptr);
    connect(chart, &QObject::destroyed, this, [this] {
      logic_.Forget();
      panel_->SetChart(nullptr);
      hide();
    });
  }
  chart_ = chart;
  panel_->SetChart(chart);
  logic_.ShowPreview(chart->Pages());
  Sync();
  show();
  raise();
}

// Ignored while hidden or without a chart.
void TPPreview::RefreshPageCount() {
  if (!isVisible() || !chart_) return;
  logic_.RefreshPageCount();
  Sync();
}

// The blockers stop setValue and setChecked from firing the handlers, which would call back into
// the logic and Sync again; they release at the end of this scope. The panel is a plain method
// call, so it is updated regardless.
void TPPreview::Sync() {
  const TPreviewLogic::Fields& f = logic_.Get();
  const QSignalBlocker b1(mTop_), b2(mLeft_), b3(mRight_), b4(mBottom_), b5(points_), b6(span_);
  mTop_->setValue(f.margins.top);
  mLeft_->setValue(f.margins.left);
  mRight_->setValue(f.margins.right);
  mBottom_->setValue(f.margins.bottom);
  span_->setChecked(f.span);
  points_->setValue(f.points);
  points_->setEnabled(f.pointsEnabled);
  page_->setText(QString::number(f.page));
  pages_->setText(QString::number(f.pages));
  panel_->SetMargins(f.margins);  // redraws the paper: the chart as it stands
}

void TPPreview::MarginsChange(const TPrintMargins& m) {
  logic_.MarginsChange(m);
  Sync();
}

// Page 3 of 5 gives 1, 2, 4 or 5 for steps -2, -1, 1 and 2. A target outside the page range, such
// as 0 from page 1, is passed on to GoToPage unchanged.
void TPPreview::PagerButtonClicked(int step) {
  if (!chart_) return;
  const int page = logic_.Get().page;
  const int count = chart_->Pages().PageCount();
  const int target = step == -2 ? 1 : step == 2 ? count : page + step;
  logic_.GoToPage(target);
  Sync();
}

bool TPPreview::Landscape() const { return landscape_->isChecked(); }

// PDF uses A4, and other printers use their default page size. An invalid size yields an empty
// QSizeF, which SetPaper ignores, keeping the previous paper.
void TPPreview::PrinterChange() {
  const QString name = printers_->currentText();
  const QPageSize size = name == kPdfPrinter ? QPageSize(QPageSize::A4)
                                             : QPrinterInfo::printerInfo(name).defaultPageSize();
  panel_->SetPaper(size.isValid() ? size.size(QPageSize::Millimeter) : QSizeF());
}

// The print dialog opens on the selected printer and orientation. Only if it is accepted are the
// chosen printer (when it is in the list) and orientation copied back into the controls.
void TPPreview::SetupClick() {
  const bool pdf = printers_->currentText() == kPdfPrinter;
  QPrinter printer(QPrinter::HighResolution);
  if (!pdf) printer.setPrinterName(printers_->currentText());
  printer.setPageOrientation(Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Without a printer there is no choice to take back, only the orientation.
  const int index = printers_->findText(printer.printerName());
  if (!printer.printerName().isEmpty() && index >= 0) printers_->setCurrentIndex(index);
  const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  (landscape ? landscape_ : portrait_)->setChecked(true);
}

// Callers must ensure chart_ is set, since it is dereferenced here. The orientation comes from the
// radio buttons.
bool TPPreview::PrintTo(QPrinter& printer, std::string& reason) {
  printer.setPageOrientation(Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
  TQtPrintSink sink(printer, *chart_);
  const bool printed = logic_.Print(sink);
  // Finish runs even when Print failed, so a started job is always ended; the reason is taken from
  // the sink only on failure.
  const bool finished = sink.Finish();
  if (!printed || !finished) reason = sink.Error();
  return printed && finished;
}

// For PDF, the output is written to a temporary twin of the chosen path and renamed over it only
// after a complete print, so an existing file is replaced only by a finished one. Every failure
// ends in one message naming the path or the printer.
void TPPreview::PrintBtnClick() {
  if (!chart_) return;
  std::string reason;
  bool ok = false;
  if (printers_->currentText() == kPdfPrinter) {
    FileDialogOptions o;
    o.title = "Print chart to a PDF file";
    o.filter = "PDF files (*.pdf)|*.pdf";
    o.defaultExt = "pdf";
    o.overwritePrompt = true;
    try {
      // A throwing dataFolder hook is reported and stops the print before any dialog opens.
      if (hooks_.dataFolder) o.initialDir = hooks_.dataFolder().string();
    } catch (const std::exception& e) {
      ui_.MessageBox(e.what(), kCaption, MsgIcon::Error, MsgButtons::Ok);
      return;
    }
    const auto chosen = ui_.SaveFileDialog(o);
    if (!chosen) return;
    const std::string path = ApplyDefaultExtension(*chosen, o.defaultExt);
    const std::filesystem::path temp = TemporaryTwin(path);
    {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(temp.string()));
      ok = PrintTo(printer, reason);
    }
    if (ok) {
      reason = RenameOver(temp, path);
      ok = reason.empty();
    } else {
      std::error_code ec;
      // The error_code overload reports failure through ec instead of throwing, and ec is not
      // examined.
      std::filesystem::remove(temp, ec);
    }
    if (!ok) reason = path + ": " + reason;
  } else {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printers_->currentText());
    ok = PrintTo(printer, reason);
    if (!ok) reason = printers_->currentText().toStdString() + ": " + reason;
  }
  // Refreshes the fields from the logic after printing, whether or not it succeeded.
  Sync();
  if (!ok) {
    ui_.MessageBox("The chart could not be printed on " + reason, kCaption, MsgIcon::Error,
                   MsgButtons::Ok);
  }
}

// Runs on every hide, including the Close button and the chart's destroyed handler, whenever
// chart_ is set.
void TPPreview::hideEvent(QHideEvent* e) {
  // FormHide: the chart gets its axis, one page and no footer back.
  if (chart_) logic_.Close();
  QDialog::hideEvent(e);
}

}  // namespace quirlo::presentation
