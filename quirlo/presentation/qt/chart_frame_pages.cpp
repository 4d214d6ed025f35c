// TChartFrame's export and printing: the data and pictures the exporter writes, the chart
// drawn into a print area, and TChartPages.
#include "chart_frame_pages.h"

#include <QBuffer>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <qcustomplot.h>

#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {

// ---- TChartPages ----

int TChartPages::PointCount() const {
  // Only series 0 is counted. A plottable with no 1D data interface counts as zero points.
  QCPAbstractPlottable* p = frame_.SeriesPlottable(0);
  return p->interface1D() ? p->interface1D()->dataCount() : 0;
}

void TChartPages::SetMaxPointsPerPage(int n) {
  // A negative maximum is stored as 0.
  maxPerPage_ = std::max(n, 0);
  // If fewer pages remain, the shown page moves back to the last one. For example, page 5 with 3
  // pages left becomes page 3.
  if (page_ > PageCount()) page_ = PageCount();
  ChartPageChange();
}

int TChartPages::PageCount() const { return presentation::PageCount(PointCount(), maxPerPage_); }

void TChartPages::SetPage(int page) {
  // Out-of-range pages are pulled to the nearest end: page 9 of 4 shows page 4, and page 0 shows
  // page 1. Picking the page already shown does not trigger a replot.
  page = std::clamp(page, 1, PageCount());
  if (page == page_) return;
  page_ = page;
  ChartPageChange();
}

// A queued replot merges with any other pending request into a single repaint.
void TChartPages::ChartPageChange() { plot_.replot(QCustomPlot::rpQueuedReplot); }

void TChartPages::SetFooter(bool visible, const std::string& text) {
  QCPLayoutGrid* layout = plot_.plotLayout();
  if (visible && !footer_) {
    // A row of its own under everything else.
    footer_ = new QCPTextElement(&plot_);
    footer_->setTextColor(Qt::black);
    // The new row goes below every existing row. Its tiny stretch factor leaves nearly all extra
    // height to the rows above.
    layout->insertRow(layout->rowCount());
    layout->addElement(layout->rowCount() - 1, 0, footer_);
    layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
  } else if (!visible && footer_) {
    // The layout deletes the element it removes, so footer_ is cleared to avoid a dangling
    // pointer. simplify drops the row that is now empty.
    layout->remove(footer_);
    layout->simplify();
    footer_ = nullptr;
  }
  // The text applies to a footer just created or one already shown. When the footer is hidden, the
  // text is not kept.
  if (footer_) footer_->setText(QString::fromStdString(text));
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

std::string TChartPages::Footer() const {
  return footer_ ? footer_->text().toStdString() : std::string();
}

void TChartPages::BeginPreview() {
  // The range is saved only on the first call. A repeated call would otherwise save the page range
  // that FitBottomAxis has since set.
  if (!previewing_) {
    savedLo_ = bottom_.range().lower;
    savedHi_ = bottom_.range().upper;
  }
  previewing_ = true;
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

void TChartPages::EndPreview() {
  if (!previewing_) return;
  previewing_ = false;
  // The range saved by the first BeginPreview is put back.
  bottom_.setRange(savedLo_, savedHi_);
  plot_.replot(QCustomPlot::rpQueuedReplot);
}

void TChartPages::FitBottomAxis() {
  // Outside a preview, or when series 0 has no 1D interface, the axis is left alone. PageKeyRange
  // reads series 0's keys by index; when it yields no range, the axis stays unchanged.
  if (!previewing_) return;
  QCPAbstractPlottable* p = frame_.SeriesPlottable(0);
  const QCPPlottableInterface1D* data = p->interface1D();
  if (!data) return;
  const auto range = PageKeyRange(
      data->dataCount(), [data](int i) { return data->dataMainKey(i); }, maxPerPage_, page_);
  if (range) bottom_.setRange(range->first, range->second);
}

// ---- TChartFrame ----

TPagedChart& TChartFrame::Pages() {
  // The pages object is created on first use, bound to this frame's plot and bottom axis. Later
  // calls return that same object.
  if (!pages_) pages_ = std::make_unique<TChartPages>(*this, *plot_, *axes_[kAxisBottom]);
  return *pages_;
}

TExportChart TChartFrame::ExportData(const std::function<std::string(int)>& name,
                                     const std::function<std::string(int)>& units) const {
  TExportChart out;
  out.axisMin = BottomMin();
  out.axisMax = BottomMax();
  std::vector<double> values;
  // Only the times of series 0 are kept for the shared time column; its values are thrown away.
  GetPoints(0, out.times, values);
  for (int i = 0; i < kChartSeriesCount; ++i) {
    // Hidden series are left out. Without a name callback the stored title is used, and without a
    // units callback the units are empty.
    if (!SeriesPlottable(i)->visible()) continue;
    TExportSeries s;
    s.name = name ? name(i) : titles_[std::size_t(i)].toStdString();
    s.units = units ? units(i) : std::string();
    GetPoints(i, s.keys, s.values);
    out.shown.push_back(std::move(s));
  }
  return out;
}

namespace {

// The chart as an HTML page around inline SVG, sized in pixels like the chart.
std::string HtmlPage(QCustomPlot& plot, const QString& title) {
  const int w = plot.width(), h = plot.height();
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  {
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(QSize(w, h));
    generator.setViewBox(QRect(0, 0, w, h));
    generator.setTitle(title);
    QCPPainter painter(&generator);
    plot.toPainter(&painter, w, h);
  }
  QString text = QString::fromUtf8(svg.data());
  // The generator writes the XML prolog (not allowed inside HTML) and its size in
  // millimetres; the page takes the chart's size in pixels.
  const qsizetype start = text.indexOf(QStringLiteral("<svg"));
  if (start > 0) text.remove(0, start);
  const qsizetype end = text.indexOf('>');
  QString tag = text.left(end);
  tag.replace(QRegularExpression(QStringLiteral("\\swidth=\"[^\"]*\"")),
              QStringLiteral(" width=\"%1\"").arg(w));
  tag.replace(QRegularExpression(QStringLiteral("\\sheight=\"[^\"]*\"")),
              QStringLiteral(" height=\"%1\"").arg(h));
  text.replace(0, end, tag);
  const QString page = QStringLiteral(
                           "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                           "<title>%1</title>\n</head>\n<body>\n%2\n</body>\n</html>\n")
                           .arg(title.toHtmlEscaped(), text);
  return page.toStdString();
}

}  // namespace

std::string TChartFrame::SavePicture(TExportFormat format, const std::string& path) {
  // An immediate replot makes the file match what the chart currently shows.
  plot_->replot(QCustomPlot::rpImmediateRefresh);
  const QString title = title_->text();
  if (format == TExportFormat::Html) return ReplaceFileContents(path, HtmlPage(*plot_, title));
  // Picture formats are written to a temporary twin file first, which is then renamed over the
  // path.
  const std::filesystem::path temp = TemporaryTwin(path);
  const QString file = QString::fromStdString(temp.string());
  const int w = plot_->width(), h = plot_->height();
  bool ok = false;
  switch (format) {
    case TExportFormat::Bmp: ok = plot_->saveBmp(file, w, h); break;
    case TExportFormat::Jpeg: ok = plot_->saveJpg(file, w, h); break;
    case TExportFormat::Pdf:
      ok = plot_->savePdf(file, w, h, QCP::epAllowCosmetic, QStringLiteral("Quirlo"), title);
      break;
    // Other formats return an error text before any file is written.
    default: return "not a picture format";
  }
  // On a failed save the temporary file is removed, ignoring errors, and the path is left
  // untouched.
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return "the picture could not be written";
  }
  return RenameOver(temp, path);
}

void TChartFrame::DrawInto(QPainter& painter, const QRectF& area) {
  // An area narrower or shorter than one unit draws nothing.
  if (area.width() < 1 || area.height() < 1) return;
  // Drawn at the chart's own width (fonts and pens as on the screen) with the area's shape,
  // then scaled onto the area.
  plot_->replot(QCustomPlot::rpImmediateRefresh);  // the shown page's axis range
  const int w = std::max(plot_->width(), 100);
  // The height keeps the area's shape. For example, a plot 800 wide and an area 400 by 300 give h
  // = 600, and both scales come out as 0.5.
  const int h = std::max(1, int(w * area.height() / area.width()));
  QPicture picture;
  {
    QCPPainter recorder(&picture);
    plot_->toPainter(&recorder, w, h);
  }
  // save and restore leave the caller's painter transform as it was.
  painter.save();
  painter.translate(area.topLeft());
  painter.scale(area.width() / w, area.height() / h);
  painter.drawPicture(0, 0, picture);
  painter.restore();
  plot_->replot(QCustomPlot::rpImmediateRefresh);  // laid out for the screen again
}

}  // namespace quirlo::presentation
