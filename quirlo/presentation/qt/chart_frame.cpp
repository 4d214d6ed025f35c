/*
 * Builds and runs one chart panel: a frame holding a QCustomPlot with four value axes, a
 * time-of-day bottom axis, a title row, a legend row, one plottable and one value mark per series,
 * event tag lines, and a list box of tag texts. TChartLogic, created last in the constructor,
 * holds the series logic and reaches the plot back through the TChartPlot methods on this class
 * (Count, KeyAt, Append, RemoveOldest, SetPoints, the bottom range and pixel mapping). ApplyLook
 * must run before drawing because FitValueAxes, UpdateValueMarks and HitPoint read the stored
 * look_ and layout_. Each queued replot first runs BeforeReplot, which fits the axes and moves the
 * value marks. Mouse events on the plot pass through eventFilter: unlocked, the left button moves
 * or resizes the frame, and locked, it zooms or drags a point, while the right button pans or
 * opens the popup menu.
 */
#include "quirlo/presentation/qt/chart_frame.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <qcustomplot.h>

#include "chart_frame_pages.h"
#include "quirlo/presentation/qt/chart_style.h"
#include "quirlo/presentation/qt/drag_cursor.h"
#include "quirlo/presentation/qt/note_list_box.h"

namespace quirlo::presentation {

namespace {

constexpr int kInset = 4;       // the plot sits this far inside the frame
constexpr int kNoteMargin = 20;  // the tag list from the chart's bottom right corner
constexpr int kHitRadius = 6;   // a press this close to a point drags it
const QColor kLime(0, 255, 0);
const QColor kGrid(214, 214, 214);

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The bottom axis's labels: time of day of a date-time in days, "h:nn:ss" or "h:nn:ss.zzz",
// at a round step that keeps the labels at least 20 pixels apart.
class TTimeTicker : public QCPAxisTicker {
 public:
  // Holds the axis only to read its label font and its axis rect's width; label_ starts at 0, so
  // the first getTickStep measures.
  explicit TTimeTicker(const QCPAxis* axis) : axis_(axis) {}
  void SetMilliseconds(bool on) {
    ms_ = on;
    // Setting label_ to 0 makes the next getTickStep measure the new, wider or narrower, label
    // format.
    label_ = 0;
  }

 protected:
  double getTickStep(const QCPRange& range) override {
    // Runs on every drawing: the label's width is measured again only when its font or
    // format changed.
    if (label_ == 0 || axis_->tickLabelFont() != labelFont_) {
      labelFont_ = axis_->tickLabelFont();
      label_ = QFontMetrics(labelFont_).horizontalAdvance(ms_ ? "00:00:00.000" : "00:00:00") + 20;
    }
    const int label = label_;
    // Without an axis rect a width of 400 pixels is assumed; with one, at least 1, so the division
    // below never sees 0.
    const int pixels = axis_->axisRect() ? std::max(axis_->axisRect()->width(), 1) : 400;
    // Whole label slots that fit (integer division), at least 1. Example: 400 pixels and a 70
    // pixel slot give 5 places.
    const double places = std::max(1, pixels / label);
    // Seconds each label must cover. Example: a one-hour range (1/24 day) over 5 places gives 720
    // s, and the loop below picks the 900 s step, returned as 900/86400 day.
    const double seconds = range.size() * 86400.0 / places;
    static const double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,
                                    0.5,   1,     2,     5,    10,   15,   30,   60,
                                    120,   300,   600,   900,  1800, 3600, 7200, 10800,
                                    21600, 43200, 86400};
    for (double step : kSteps) {
      // Without milliseconds, steps below one second are skipped, so the labels never repeat the
      // same whole second.
      if (step >= seconds && (ms_ || step >= 1)) return step / 86400.0;
    }
    // Past the table's last step (one day) the step is a whole number of days, rounded up.
    return std::ceil(seconds / 86400.0);
  }
  // No minor ticks between labels.
  int getSubTickCount(double) override { return 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    // Keeps only the fraction of the day, so the label shows the time of day whatever the date.
    double day = tick - std::floor(tick);
    // Rounds to whole milliseconds and wraps at midnight, so a tick at 0.99999999 day reads
    // 0:00:00 rather than 24:00:00.
    auto ms = static_cast<long long>(std::llround(day * 86400000.0)) % 86400000LL;
    // Without milliseconds, rounds to the nearest second and wraps again. Example: 12:00:00.600
    // gives 43200600 + 500 = 43201100 ms, cut to 43201000 ms, read as 12:00:01.
    if (!ms_) ms = (ms + 500) / 1000 * 1000 % 86400000LL;
    // The hour is not zero-padded, so nine in the morning reads "9:05:03".
    const long long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(h)
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(s, 2, 10, QLatin1Char('0'));
    if (ms_) text += QStringLiteral(".%1").arg(z, 3, 10, QLatin1Char('0'));
    return text;
  }

 private:
  const QCPAxis* axis_;
  bool ms_ = false;
  QFont labelFont_;
  int label_ = 0;  // a tick label's width and the least gap, pixels; 0: not measured
};

// With no clock passed in, the frame makes and owns a live clock over the acquisition state, and
// it lives as long as the frame, since logic_ keeps a reference to it.
TChartFrame::TChartFrame(GRAPH_CFG& cfg, const acquisition::TAcquisitionState& state,
                         TChartShared& shared, QWidget* parent, const TChartClock* clock)
    : QFrame(parent), state_(state) {
  if (!clock) {
    ownClock_ = std::make_unique<TLiveChartClock>(state);
    clock = ownClock_.get();
  }
  // Starting size; the plot is laid out inside it and the constructor's last lines write the same
  // size back into cfg.
  resize(436, 285);
  plot_ = new QCustomPlot(this);
  plot_->setObjectName("Chart");
  plot_->setGeometry(kInset, kInset, width() - 2 * kInset, height() - 2 * kInset);
  plot_->setCursor(Qt::CrossCursor);
  plot_->setBackground(Qt::white);
  // Long windows draw through the graphs' adaptive sampling; antialiasing would cost more
  // than it shows at these densities.
  plot_->setPlottingHint(QCP::phFastPolylines, true);
  plot_->setNotAntialiasedElements(QCP::aePlottables | QCP::aeGrid | QCP::aeSubGrid |
                                   QCP::aeAxes | QCP::aeItems | QCP::aeZeroLine);
  QCPAxisRect* rect = plot_->axisRect();
  rect_ = rect;
  // axes_ is indexed by the kAxis constants: the two standard value axes, two extra left axes
  // added to the same rect, and the bottom time axis.
  axes_[kAxisLeft] = rect->axis(QCPAxis::atLeft);
  axes_[kAxisRight] = rect->axis(QCPAxis::atRight);
  axes_[kAxisExtra0] = rect->addAxis(QCPAxis::atLeft);
  axes_[kAxisExtra1] = rect->addAxis(QCPAxis::atLeft);
  axes_[kAxisBottom] = rect->axis(QCPAxis::atBottom);
  for (QCPAxis* axis : axes_) {
    axis->grid()->setPen(QPen(kGrid, 0, Qt::SolidLine));
    axis->grid()->setZeroLinePen(Qt::NoPen);
  }
  // The ticker is kept in ticker_ so SetTimeFormat can switch milliseconds on and off later.
  ticker_ = QSharedPointer<TTimeTicker>::create(axes_[kAxisBottom]);
  axes_[kAxisBottom]->setTicker(ticker_);

  // Row 0 now holds the title, and the axis rect moves down to row 1.
  plot_->plotLayout()->insertRow(0);
  QFont titleFont = font();
  titleFont.setPixelSize(13);
  titleFont.setBold(true);
  title_ = new QCPTextElement(plot_, "Title", titleFont);
  title_->setTextColor(Qt::black);
  plot_->plotLayout()->addElement(0, 0, title_);
  // The legend lives outside the plot, in a row of its own.
  rect->insetLayout()->take(plot_->legend);
  plot_->legend->setFillOrder(QCPLegend::foColumnsFirst);
  plot_->legend->setBorderPen(Qt::NoPen);
  plot_->legend->setWrap(12);

  // Tag lines and labels draw on a layer just above the grid, so they sit behind the later layers.
  plot_->addLayer("tags", plot_->layer("grid"), QCustomPlot::limAbove);
  for (int i = 0; i < kChartSeriesCount; ++i) {
    // A default name kept per series, so MakePlottable can name a plottable again after its type
    // changes.
    titles_[std::size_t(i)] = QStringLiteral("Series %1").arg(i + 1);
    // Every series starts as a line; ApplyLook later turns it into bars or keeps it as a graph.
    MakePlottable(i, kTypeLine);
    // One value mark per series, hidden until UpdateValueMarks shows the latest value.
    auto* mark = new QCPItemText(plot_);
    mark->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    mark->setBrush(QColor(255, 255, 180));
    mark->setPen(QPen(Qt::black));
    mark->setPadding(QMargins(2, 1, 2, 1));
    mark->setClipToAxisRect(false);
    mark->setVisible(false);
    marks_[std::size_t(i)] = mark;
  }

  // In custom mode the plot draws the rubber band but leaves the zoom to SelectionAccepted.
  plot_->setSelectionRectMode(QCP::srmCustom);
  plot_->selectionRect()->setPen(QPen(kLime));
  connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
          [this](const QRect& r, QMouseEvent* e) { SelectionAccepted(r, e); });
  // The filter sees the plot's mouse events before the plot itself, for frame dragging, panning
  // and point dragging.
  plot_->installEventFilter(this);
  // Each replot first fits the axes and moves the value marks.
  connect(plot_, &QCustomPlot::beforeReplot, this, [this] { BeforeReplot(); });

  note_ = new TMyTntListBox(this);
  note_->setObjectName("Note");
  note_->setCursor(Qt::PointingHandCursor);
  note_->hide();
  BuildMenu();

  // Made last: it may call back into the plot methods, which need the plottables made above.
  logic_ = std::make_unique<TChartLogic>(cfg, static_cast<TChartPlot&>(*this), *clock, shared);
  cfg.Width = width();
  cfg.Height = height();
}

TChartFrame::~TChartFrame() {
  // The plot outlives this part of the frame by a moment (Qt deletes children later).
  plot_->removeEventFilter(this);
  disconnect(plot_, nullptr, this, nullptr);
}

void TChartFrame::BuildMenu() {
  popup_ = new QMenu(this);
  popup_->setObjectName("ChartPopup");
  // Each entry gets an object name so MenuAction and SetHooks can find it again by that name.
  const auto add = [this](const char* name, const char* text, auto fn) {
    QAction* a = popup_->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
    return a;
  };
  // Takes the chart out of hold before the editor opens, and marks the chart changed for
  // TakeChanged.
  add("ChartEditor", "Chart Editor...", [this] {
    SetHold(false);
    if (hooks_.editor) hooks_.editor();
    changed_ = true;
  });
  popup_->addSeparator();
  // The lambda takes the action's checked state; SyncHold sets that state back from the logic.
  holdAction_ = add("Hold", "Hold", [this](bool checked) { SetHold(checked); });
  holdAction_->setCheckable(true);
  popup_->addSeparator();
  add("Export", "Export...", [this] {
    if (hooks_.exportChart) hooks_.exportChart();
  });
  add("Print", "Print...", [this] {
    if (hooks_.print) hooks_.print();
  });
  popup_->addSeparator();
  add("Clear", "Clear", [this] { Clear(); });
  popup_->addSeparator();
  add("ChartMenuDelete", "Delete", [this] {
    if (hooks_.deleteChart) hooks_.deleteChart();
  });
  // With empty hooks the editor, export, print and delete entries start disabled.
  SetHooks({});
}

// An entry is enabled only while its hook holds a callable, so a menu click never calls an empty
// function.
void TChartFrame::SetHooks(Hooks hooks) {
  hooks_ = std::move(hooks);
  MenuAction("ChartEditor")->setEnabled(bool(hooks_.editor));
  MenuAction("Export")->setEnabled(bool(hooks_.exportChart));
  MenuAction("Print")->setEnabled(bool(hooks_.print));
  MenuAction("ChartMenuDelete")->setEnabled(bool(hooks_.deleteChart));
}

// Looks the action up by object name among the menu's children; a name not created in BuildMenu
// gives null.
QAction* TChartFrame::MenuAction(const char* name) const {
  return popup_->findChild<QAction*>(QString::fromUtf8(name));
}

// After MakePlottable exactly one of graphs_ and bars_ is set for a series; before the first call
// both are null and so is the result.
QCPAbstractPlottable* TChartFrame::SeriesPlottable(int index) const {
  const auto i = std::size_t(index);
  if (graphs_[i]) return graphs_[i];
  return bars_[i];
}

// Each tick hands the logic a snapshot of the channel values.
void TChartFrame::ChartTick() { logic_->Tick(state_.ChannelValue.Snapshot()); }

void TChartFrame::SetSeriesTitle(int index, const std::string& text) {
  if (index < 0 || index >= kChartSeriesCount) return;
  // Stored as well, so the name survives MakePlottable replacing the plottable.
  titles_[std::size_t(index)] = Q(text);
  SeriesPlottable(index)->setName(Q(text));
}

void TChartFrame::StoreSettings() {
  // The logic fills its record first, then the frame adds its own geometry to that record.
  GRAPH_CFG& cfg = logic_->Record();
  logic_->StoreSettings(cfg);
  cfg.Width = width();
  cfg.Height = height();
  cfg.Top = y();
  cfg.Left = x();
}

void TChartFrame::ApplySettings() {
  logic_->ApplySettings();
  // A chart its owner lays out (the main chart) keeps its place; a free one takes the
  // stored bounds.
  const GRAPH_CFG& cfg = logic_->Record();
  // Sizes of 20 pixels or less are taken as no stored bounds and leave the frame as it is.
  if (!locked_ && cfg.Width > 20 && cfg.Height > 20) {
    setGeometry(cfg.Left, cfg.Top, cfg.Width, cfg.Height);
  }
}

void TChartFrame::LoadSeries(const TSavedSeries& series,
                             const std::function<void(const std::string&, double)>& addTag) {
  logic_->LoadSeries(series, addTag);
}

void TChartFrame::SetHold(bool on) {
  logic_->SetHold(on);
  SyncHold();
  Repaint();
}

// Mirrors the logic into the menu and the cursor: the check shows hold, the pointing hand shows
// zoom.
void TChartFrame::SyncHold() {
  // Signals stay blocked while the check mark is set, so mirroring the state makes the action emit
  // nothing.
  const QSignalBlocker block(holdAction_);
  holdAction_->setChecked(logic_->Held());
  plot_->setCursor(logic_->Zoomed() ? Qt::PointingHandCursor : Qt::CrossCursor);
}

// Reads and resets: changed_ is cleared here and the drag's flag is taken by its own TakeChanged,
// so each change is reported once.
bool TChartFrame::TakeChanged() {
  const bool dragged = drag_.TakeChanged();
  const bool was = changed_ || dragged;
  changed_ = false;
  return was;
}

void TChartFrame::SetLocked(bool locked) {
  locked_ = locked;
  drag_.locked = locked;
  // Mouse tracking, while unlocked, lets moves without a button reach DragMouse, which sets the
  // resize or move cursor.
  setMouseTracking(!locked);
  plot_->setMouseTracking(!locked);
  if (locked) {
    unsetCursor();
    plot_->setCursor(Qt::CrossCursor);
  }
}

// ---- the plot ----

int TChartFrame::Count(int series) const {
  const auto i = std::size_t(series);
  // index in KeyAt and ValueAt must lie in [0, Count); the series' data container is the graph's
  // when it has one, else the bars'.
  return graphData_[i] ? graphData_[i]->size() : barsData_[i]->size();
}

double TChartFrame::KeyAt(int series, int index) const {
  const auto i = std::size_t(series);
  return graphData_[i] ? (graphData_[i]->constBegin() + index)->key
                       : (barsData_[i]->constBegin() + index)->key;
}

double TChartFrame::ValueAt(int series, int index) const {
  const auto i = std::size_t(series);
  return graphData_[i] ? (graphData_[i]->constBegin() + index)->value
                       : (barsData_[i]->constBegin() + index)->value;
}

void TChartFrame::GetPoints(int series, std::vector<double>& keys,
                            std::vector<double>& values) const {
  // Copies into the caller's vectors, resized to the series' size; an empty series leaves both
  // empty.
  const auto copy = [&](const auto& data) {
    keys.resize(std::size_t(data.size()));
    values.resize(keys.size());
    std::size_t k = 0;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it, ++k) {
      keys[k] = it->key;
      values[k] = it->value;
    }
  };
  const auto i = std::size_t(series);
  if (graphData_[i]) copy(*graphData_[i]);
  else copy(*barsData_[i]);
}

// keys and values each need n entries; the container places each point by its key.
void TChartFrame::Append(int series, const double* keys, const double* values, int n) {
  const auto i = std::size_t(series);
  for (int k = 0; k < n; ++k) {
    if (graphData_[i]) graphData_[i]->add(QCPGraphData(keys[k], values[k]));
    else barsData_[i]->add(QCPBarsData(keys[k], values[k]));
  }
}

void TChartFrame::RemoveOldest(int series, int n) {
  // Nothing to remove for a zero or negative n.
  if (n <= 0) return;
  const auto i = std::size_t(series);
  // The containers remove by key: everything before the key of the first one to stay.
  if (n >= Count(series)) {
    if (graphData_[i]) graphData_[i]->clear();
    else barsData_[i]->clear();
    return;
  }
  // Example: keys 1, 2, 3 and n = 1 give keep = 2; key 1 is below it, so removeBefore(2) leaves 2,
  // 3.
  const double keep = KeyAt(series, n);
  if (KeyAt(series, n - 1) < keep) {
    if (graphData_[i]) graphData_[i]->removeBefore(keep);
    else barsData_[i]->removeBefore(keep);
    return;
  }
  // Points stamped alike across the cut (samples taken while a replay's time stands still):
  // removal by key would keep them all and the series would grow without end, so the points
  // that stay are set again.
  const auto keepNewest = [n](auto& data) {
    using Point = std::decay_t<decltype(*data.constBegin())>;
    // Example: keys 1, 2, 2, 3 and n = 2: keep = 2 equals the key before it, so the points from
    // index 2 on (2, 3) are set again, already sorted.
    data.set(QVector<Point>(data.constBegin() + n, data.constEnd()), true);
  };
  if (graphData_[i]) keepNewest(*graphData_[i]);
  else keepNewest(*barsData_[i]);
}

void TChartFrame::SetPoints(int series, const std::vector<double>& keys,
                            const std::vector<double>& values) {
  const auto i = std::size_t(series);
  const QVector<double> k(keys.begin(), keys.end());
  const QVector<double> v(values.begin(), values.end());
  // When the keys are already ascending, setData is told so and skips its own sorting.
  const bool sorted = std::is_sorted(keys.begin(), keys.end());
  if (graphs_[i]) graphs_[i]->setData(k, v, sorted);
  else bars_[i]->setData(k, v, sorted);
}

void TChartFrame::SetBottomRange(double lo, double hi) { axes_[kAxisBottom]->setRange(lo, hi); }
double TChartFrame::BottomMin() const { return axes_[kAxisBottom]->range().lower; }
double TChartFrame::BottomMax() const { return axes_[kAxisBottom]->range().upper; }

int TChartFrame::KeyToPixel(double x) const {
  // The plot's own width once laid out; before the first drawing an estimate of it, so that
  // compression never sees the whole series on one pixel.
  int w = rect_->width();
  // Example: a 500 pixel plot not yet laid out counts as 420 pixels; a plot under 180 pixels
  // counts as 100.
  if (w < 2) w = std::max(plot_->width() - 80, 100);
  const QCPRange r = axes_[kAxisBottom]->range();
  // An empty or inverted range maps every key to pixel 0.
  if (!(r.size() > 0)) return 0;
  // Example: range 0 to 10, width 200, key 2.5 gives floor(0.25 * 200) = 50.
  const double pixel = std::floor((x - r.lower) / r.size() * w);
  return int(std::clamp(pixel, -1e9, 1e9));  // far off the axis: still a whole number
}

void TChartFrame::SetTimeFormat(bool milliseconds) { ticker_->SetMilliseconds(milliseconds); }

void TChartFrame::MakePlottable(int series, uint8_t type) {
  const auto i = std::size_t(series);
  const bool bar = type == kTypeBar;
  // Line, area and point series all share a graph; only a switch between graph and bars builds a
  // new plottable.
  if (bar ? bars_[i] != nullptr : graphs_[i] != nullptr) return;
  QVector<double> keys, values;
  QCPAbstractPlottable* old = SeriesPlottable(series);
  // A rebuilt plottable keeps the value axis of the one it replaces; a new one goes on the left
  // axis.
  QCPAxis* valueAxis = old ? old->valueAxis() : axes_[kAxisLeft];
  if (old) {
    const int n = Count(series);
    keys.reserve(n);
    values.reserve(n);
    // The old points are copied out through KeyAt and ValueAt, which still see the old container.
    for (int k = 0; k < n; ++k) {
      keys.push_back(KeyAt(series, k));
      values.push_back(ValueAt(series, k));
    }
    // The old plottable is gone after this, so every pointer to it and to its data is cleared.
    plot_->removePlottable(old);
    graphs_[i] = nullptr;
    bars_[i] = nullptr;
    graphData_[i] = nullptr;
    barsData_[i] = nullptr;
  }
  if (bar) {
    bars_[i] = new QCPBars(axes_[kAxisBottom], valueAxis);
    bars_[i]->setWidthType(QCPBars::wtPlotCoords);
    bars_[i]->setData(keys, values, true);
    // The raw container pointer lets Count, KeyAt, ValueAt and Append skip the shared pointer on
    // each call.
    barsData_[i] = bars_[i]->data().data();  // the bars keep this container for life
  } else {
    // Dense lines (long windows, "Show all data") draw one run per pixel column.
    graphs_[i] = new TColumnGraph(axes_[kAxisBottom], valueAxis);
    graphs_[i]->setAdaptiveSampling(true);
    graphs_[i]->setData(keys, values, true);
    graphData_[i] = graphs_[i]->data().data();  // the graph keeps this container for life
  }
  QCPAbstractPlottable* p = SeriesPlottable(series);
  // The stored title keeps the series' name across rebuilds.
  p->setName(titles_[i]);
  p->setAntialiased(false);
  p->setAntialiasedFill(false);
}

void TChartFrame::StyleSeries(int series, const TSeriesCfg& s) {
  const auto i = std::size_t(series);
  // The series colour, else the default trace colour for this index, else black.
  const QColor base = CfgColor(s.Color, CfgColor(DefaultTraceColor(series), Qt::black));
  QCPAbstractPlottable* p = SeriesPlottable(series);
  // Axis codes above kAxisRight are clamped to kAxisRight.
  p->setValueAxis(axes_[std::min<std::size_t>(s.AxisCode, kAxisRight)]);
  p->setVisible(s.Active != 0);
  if (bars_[i]) {
    QCPBars* bars = bars_[i];
    // logic_ is still null while the constructor builds the plottables, so 100 stands in for the
    // record's Interval then; the result is at least 1 before the division by kMsPerDay.
    bars->setWidth(std::max<uint32_t>(logic_ ? +logic_->Record().Interval : 100u, 1) / kMsPerDay);
    const QColor fill = CfgColor(s.BarFillColor, base);
    // An invalid fill colour falls back to the series colour.
    bars->setBrush(QBrush(fill.isValid() ? fill : base, BrushStyleOf(s.BarFillStyle)));
    QPen pen(CfgColor(s.BarOutlineColor, Qt::black));
    // A hidden outline has no pen; a dotted one overrides the stored pen style.
    pen.setStyle(s.BarOutlineVisible ? (s.BarOutlineDotted ? Qt::DotLine
                                                            : PenStyleOf(s.BarOutlineStyle))
                                     : Qt::NoPen);
    bars->setPen(pen);
    return;
  }
  QCPGraph* g = graphs_[i];
  const bool area = s.Type == kTypeArea;
  const bool point = s.Type == kTypePoint;
  // Areas outline in their own pen colour; lines and points use the series colour.
  QPen pen(area ? CfgColor(s.LinePenColor, base) : base);
  // Pen width comes from LineHeight, kept between 0 and 10.
  pen.setWidth(std::clamp<int32_t>(+s.LineHeight, 0, 10));
  Qt::PenStyle style = s.PenDotted ? Qt::DotLine : Qt::SolidLine;
  if (area) style = s.PenDotted ? Qt::DotLine : PenStyleOf(s.LinePenStyle);
  // Points never draw a connecting pen, and lines and areas lose theirs when PenVisible is off.
  if (point || ((s.Type == kTypeLine || area) && !s.PenVisible)) style = Qt::NoPen;
  pen.setStyle(style);
  g->setPen(pen);
  g->setLineStyle(point ? QCPGraph::lsNone
                        : (s.Stairs ? QCPGraph::lsStepLeft : QCPGraph::lsLine));
  if (area) {
    g->setBrush(QBrush(CfgColor(s.AreaFillColor, base), BrushStyleOf(s.AreaBrushStyle)));
  } else {
    g->setBrush(Qt::NoBrush);
  }
  // Markers: always for points, for lines and areas when shown.
  const bool markers = point || s.MarkersVisible;
  const QCPScatterStyle::ScatterShape shape = MarkerShape(s.MarkerStyle);
  // A marker shape of ssNone clears the scatter style even when markers are on.
  if (!markers || shape == QCPScatterStyle::ssNone) {
    g->setScatterStyle(QCPScatterStyle());
  } else {
    const QColor markerColor = CfgColor(s.MarkerColor, base);
    QPen outline(s.MarkerOutlineVisible ? QPen(Qt::black) : QPen(Qt::NoPen));
    if (s.MarkerOutlineDotted && s.MarkerOutlineVisible) outline.setStyle(Qt::DotLine);
    const QBrush fill(markerColor, BrushStyleOf(s.MarkerFillStyle));  // clear when hollow
    g->setScatterStyle(QCPScatterStyle(shape, outline, fill, 7));
  }
}

void TChartFrame::ApplyLook(const GRAPH_CFG& look, const TAxisLayout& layout) {
  // Kept, since FitValueAxes, UpdateValueMarks and HitPoint read the look and layout on later
  // drawings and presses.
  look_ = look;
  layout_ = layout;
  title_->setText(Q(CfgText(look.Title)));
  for (int a = 0; a < kChartAxisCount; ++a) {
    QCPAxis* axis = axes_[std::size_t(a)];
    const TAxisCfg& c = look.Axes[a];
    axis->setLabel(Q(CfgText(c.Title)));
    const QColor labels = CfgColor(c.LabelColor, Qt::black);
    axis->setTickLabelColor(labels);
    axis->setLabelColor(labels);
    // The bottom axis takes only its title and label colours; its scale and grid are set apart.
    if (a == kAxisBottom) continue;
    axis->setScaleType(c.Logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    const bool visible = layout.visible[std::size_t(a)];
    const bool line = layout.axisLine[std::size_t(a)];
    axis->setVisible(visible);
    axis->setBasePen(line ? QPen(Qt::black) : QPen(Qt::NoPen));
    axis->grid()->setVisible(visible && layout.grid[std::size_t(a)]);
  }
  axes_[kAxisBottom]->grid()->setVisible(true);
  for (int s = 0; s < kChartSeriesCount; ++s) {
    const TSeriesCfg& c = look.Series[s];
    // The type may have switched between bars and graph, so the plottable is rebuilt before it is
    // styled.
    MakePlottable(s, c.Type);
    StyleSeries(s, c);
    QCPAbstractPlottable* p = SeriesPlottable(s);
    if (c.Active) {
      p->addToLegend();
      if (QCPPlottableLegendItem* item = plot_->legend->itemWithPlottable(p)) {
        // The legend text takes the pen colour, or the brush colour when the pen is hidden
        // (points, hidden lines).
        item->setTextColor(p->pen().style() != Qt::NoPen ? p->pen().color() : p->brush().color());
      }
    } else {
      p->removeFromLegend();
    }
  }
  PlaceLegend(look.LegendVisible != 0, look.LegendAlignment);
}

void TChartFrame::PlaceLegend(bool visible, uint8_t alignment) {
  // Rows: the title, then the legend above or below the axis rect. A hidden legend keeps
  // its row (the layout owns it) and takes no room.
  QCPLayoutGrid* layout = plot_->plotLayout();
  // The legend is removed from its old row and the emptied row is dropped, so repeated calls don't
  // pile up rows.
  if (plot_->legend->layout() == layout) {
    layout->take(plot_->legend);
    layout->simplify();
  }
  // Alignment 2 puts the legend in row 1, between the title and the axis rect; any other value
  // puts it in row 2, below the axis rect.
  const int row = alignment == 2 ? 1 : 2;
  layout->insertRow(row);
  layout->addElement(row, 0, plot_->legend);
  // The tiny stretch factor keeps the legend row at its minimum height and leaves the rest to the
  // axis rect.
  layout->setRowStretchFactor(row, 0.001);
  plot_->legend->setVisible(visible);
}

void TChartFrame::SetValueMarksShown(bool shown) {
  marksShown_ = shown;
  UpdateValueMarks();
}

void TChartFrame::UpdateValueMarks() {
  for (int s = 0; s < kChartSeriesCount; ++s) {
    QCPItemText* mark = marks_[std::size_t(s)];
    const TSeriesCfg& c = look_.Series[s];
    const int n = Count(s);
    // A mark shows only with marks on, the series active, its own marks shown, and at least one
    // point.
    const bool show = marksShown_ && c.Active && c.MarksVisible && n > 0;
    mark->setVisible(show);
    if (!show) continue;
    QCPAbstractPlottable* p = SeriesPlottable(s);
    // Axes are set each time because the series may have moved to another value axis.
    mark->position->setAxes(axes_[kAxisBottom], p->valueAxis());
    const double value = ValueAt(s, n - 1);
    mark->position->setCoords(KeyAt(s, n - 1), value);
    // Six significant digits: 3.14159265 reads "3.14159".
    mark->setText(QString::number(value, 'g', 6));
  }
}

void TChartFrame::FitValueAxes() {
  // While the user looks at a zoomed or scrolled part, the axes stay where the user put them.
  if (logic_ && (logic_->Zoomed() || logic_->Scrolled())) return;
  // Every axis index below kAxisBottom is a value axis; hidden ones are left alone.
  for (int a = 0; a < kAxisBottom; ++a) {
    if (!layout_.visible[std::size_t(a)]) continue;
    QCPAxis* axis = axes_[std::size_t(a)];
    const TAxisCfg& c = look_.Axes[a];
    const bool log = c.Logarithmic != 0;
    const bool automatic = c.AutoMin || c.AutoMax;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    // The values are read only for an automatic end: fixed ends come from the record, and
    // this runs before every drawing, over every point of every shown series.
    for (int s = 0; automatic && s < kChartSeriesCount; ++s) {
      if (!look_.Series[s].Active || SeriesPlottable(s)->valueAxis() != axis) continue;
      const auto scan = [&](const auto& data) {
        for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
          const double v = it->value;
          // Non-finite values are skipped, and on a log axis zero and negative values too.
          if (!std::isfinite(v) || (log && v <= 0)) continue;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      };
      if (graphs_[std::size_t(s)]) scan(*graphs_[std::size_t(s)]->data());
      else scan(*bars_[std::size_t(s)]->data());
    }
    // lo above hi means no usable value was found on this axis.
    const bool found = lo <= hi;
    // A fixed end comes from the record; an automatic end with no values keeps the axis's current
    // end.
    if (!c.AutoMin || !found) lo = c.AutoMin ? axis->range().lower : c.Min;
    if (!c.AutoMax || !found) hi = c.AutoMax ? axis->range().upper : c.Max;
    if (log) {
      // A log axis needs a positive range. Example: lo 0 and hi 50 give lo 5; lo 0 and hi 0 give 1
      // to 10.
      if (!(lo > 0)) lo = hi > 0 ? hi / 10 : 1;
      if (!(hi > lo)) hi = lo * 10;
    } else if (!(hi > lo)) {
      // A flat linear range (say all values 3) becomes 2.5 to 3.5.
      lo -= 0.5;
      hi += 0.5;
    }
    // The ends get 1 % of the plot's height (at least 3 pixels) of room.
    if (automatic) {
      const int height = std::max(rect_->height(), 20);
      const double room = std::max(3.0, 0.01 * height);
      // Example: a 200 pixel rect gives room max(3, 2) = 3 pixels and pad 3/194; values 0 to 100
      // become about -1.55 to 101.55, 3 pixels at each end.
      const double pad = room / (height - 2 * room);
      if (log) {
        // On a log axis the room is a factor, applied by dividing and multiplying.
        const double f = std::pow(hi / lo, pad);
        if (c.AutoMin) lo /= f;
        if (c.AutoMax) hi *= f;
      } else {
        const double d = (hi - lo) * pad;
        if (c.AutoMin) lo -= d;
        if (c.AutoMax) hi += d;
      }
    }
    axis->setRange(lo, hi);
  }
}

void TChartFrame::AddTag(const TChartTag& tag) {
  const QColor color = CfgColor(TagColor(tag.number), Qt::blue);
  auto* line = new QCPItemStraightLine(plot_);
  line->setLayer("tags");
  line->setPen(QPen(color, 0, Qt::DotLine));
  // Both ends share the tag's key on X and take ratios of the axis rect on Y, so the line spans
  // the rect's full height at any zoom.
  for (QCPItemPosition* p : {line->point1, line->point2}) {
    p->setTypeX(QCPItemPosition::ptPlotCoords);
    p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    p->setAxes(axes_[kAxisBottom], axes_[kAxisLeft]);
    p->setAxisRect(plot_->axisRect());
  }
  line->point1->setCoords(tag.x, 0);
  line->point2->setCoords(tag.x, 1);
  line->setSelectable(false);
  tagLines_.push_back(line);

  const std::string item = TagItemText(tag.number, tag.text);
  auto* label = new QCPItemText(plot_);
  label->setLayer("tags");
  label->position->setTypeX(QCPItemPosition::ptPlotCoords);
  label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
  label->position->setAxes(axes_[kAxisBottom], axes_[kAxisLeft]);
  label->position->setAxisRect(plot_->axisRect());
  label->position->setCoords(tag.x, 0);
  // Hung from the top of the rect at the tag's key, the label sits left of the line.
  label->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
  label->setColor(color);
  label->setClipToAxisRect(false);  // a label left of the first time still shows whole
  // The label drops the item text's first three characters; the list below shows the text whole.
  label->setText(Q(item.substr(std::min<std::size_t>(3, item.size()))));
  label->setSelectable(false);
  tagLabels_.push_back(label);

  const QFontMetrics fm(note_->font());
  // The first tag adds a black "Events" heading and sizes the list to it.
  if (note_->count() == 0) {
    note_->addItem("Events");
    note_->item(0)->setForeground(Qt::black);
    note_->resize(fm.horizontalAdvance("Events") + 24, fm.height() + 8);
  }
  note_->addItem(Q(item));
  note_->item(note_->count() - 1)->setForeground(color);
  const int textWidth = fm.horizontalAdvance(Q(item)) + 14;
  // The list only grows: its width to the widest item, its height by one line plus 3 pixels per
  // tag.
  note_->resize(std::max(note_->width(), textWidth), note_->height() + fm.height() + 3);
  PlaceNote();
  note_->show();
  note_->raise();
}

void TChartFrame::PlaceNote() {
  note_->move(width() - kInset - kNoteMargin - note_->width(),
              height() - kInset - kNoteMargin - note_->height());
}

void TChartFrame::ClearTags() {
  // removeItem deletes the items, so both pointer lists are emptied right after.
  for (QCPItemStraightLine* line : tagLines_) plot_->removeItem(line);
  for (QCPItemText* label : tagLabels_) plot_->removeItem(label);
  tagLines_.clear();
  tagLabels_.clear();
  note_->clear();
  note_->hide();
}

void TChartFrame::Repaint() {
  // Replots queued within one pass of the event loop are drawn once; the automatic axis
  // ends and the value marks are worked out just before (BeforeReplot).
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TChartFrame::BeforeReplot() {
  // The bottom axis is fitted first, so the value axes scan and the marks land on the final time
  // range.
  if (pages_) pages_->FitBottomAxis();  // a print preview shows all points or one page
  FitValueAxes();
  UpdateValueMarks();
}

void TChartFrame::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // At least one pixel each way, however small the frame gets.
  plot_->setGeometry(kInset, kInset, std::max(width() - 2 * kInset, 1),
                     std::max(height() - 2 * kInset, 1));
  // The tag list keeps its distance from the bottom right corner.
  if (note_->isVisible() && e->oldSize().isValid()) {
    // Example: growing by 50 x 30 moves the list 50 right and 30 down; the first resize has no
    // valid old size and leaves it alone.
    note_->move(note_->x() + e->size().width() - e->oldSize().width(),
                note_->y() + e->size().height() - e->oldSize().height());
  }
}

// ---- the mouse ----

bool TChartFrame::DragMouse(QMouseEvent* e, const QPoint& local) {
  // Returns true when the event was used to move or resize the frame; locked frames never are.
  if (locked_) return false;
  const QPoint global = e->globalPosition().toPoint();
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      if (e->button() != Qt::LeftButton) return false;
      // The hit test, on the press point in frame coordinates, decides which edge or the whole
      // frame the drag moves.
      drag_.HitTest(local.x(), local.y(), width(), height());
      // The drag follows global coordinates, since the frame moves under the mouse while dragging.
      drag_.Press(global.x(), global.y());
      return true;
    case QEvent::MouseMove: {
      if (!(e->buttons() & Qt::LeftButton)) {
        // Without the left button a move only sets the cursor for what a press there would grab,
        // and is not used.
        const Qt::CursorShape shape = DragCursorShape(drag_.HitTest(local.x(), local.y(), width(), height()));
        setCursor(shape);
        plot_->setCursor(shape);
        return false;
      }
      TPanelRect rect{x(), y(), width(), height()};
      // The frame is moved only when the drag reports a new rectangle.
      if (drag_.Move(global.x(), global.y(), rect)) setGeometry(rect.left, rect.top, rect.width, rect.height);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (e->button() != Qt::LeftButton) return false;
      drag_.Release();
      return true;
    default:
      return false;
  }
}

void TChartFrame::mousePressEvent(QMouseEvent* e) {
  // Events the drag does not use go on to QFrame.
  if (!DragMouse(e, e->pos())) QFrame::mousePressEvent(e);
}

void TChartFrame::mouseMoveEvent(QMouseEvent* e) {
  if (!DragMouse(e, e->pos())) QFrame::mouseMoveEvent(e);
}

void TChartFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (!DragMouse(e, e->pos())) QFrame::mouseReleaseEvent(e);
}

bool TChartFrame::HitPoint(const QPoint& pos) {
  // Squared pixel distances, so the hit radius is compared without a square root; a point at dx 3,
  // dy 4 (25 ≤ 36) is hit.
  double best = kHitRadius * kHitRadius;
  dragSeries_ = -1;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    // Only active graph series count; bars are never dragged.
    if (!look_.Series[s].Active || !graphs_[std::size_t(s)]) continue;
    QCPGraph* g = graphs_[std::size_t(s)];
    const QCPRange keys = axes_[kAxisBottom]->range();
    // Only points within the bottom axis's visible range are tested.
    auto it = g->data()->findBegin(keys.lower);
    const auto end = g->data()->findEnd(keys.upper);
    for (; it != end; ++it) {
      const double dx = axes_[kAxisBottom]->coordToPixel(it->key) - pos.x();
      const double dy = g->valueAxis()->coordToPixel(it->value) - pos.y();
      // The nearest point wins; on a tie the later series or point takes it.
      if (dx * dx + dy * dy <= best) {
        best = dx * dx + dy * dy;
        dragSeries_ = s;
        dragIndex_ = int(it - g->data()->constBegin());
      }
    }
  }
  return dragSeries_ >= 0;
}

void TChartFrame::SelectionAccepted(const QRect& rect, QMouseEvent* event) {
  // A rubber band drawn from right to left undoes the zoom, whatever its size.
  if (event->pos().x() < pressPos_.x()) {
    logic_->UndoZoom();
  } else if (rect.width() > 2 && rect.height() > 2) {
    logic_->Zoom();
    QCPAxis* bottom = axes_[kAxisBottom];
    bottom->setRange(bottom->pixelToCoord(rect.left()), bottom->pixelToCoord(rect.right()));
    for (int a = 0; a < kAxisBottom; ++a) {
      QCPAxis* axis = axes_[std::size_t(a)];
      if (!axis->visible()) continue;
      // Screen Y grows downward, so the band's bottom edge sets each visible value axis's lower
      // end.
      axis->setRange(axis->pixelToCoord(rect.bottom()), axis->pixelToCoord(rect.top()));
    }
  }
  SyncHold();
  Repaint();
}

bool TChartFrame::eventFilter(QObject* watched, QEvent* e) {
  if (watched != plot_) return QFrame::eventFilter(watched, e);
  // Unlocked, the chart area moves the frame like its border does.
  if (!locked_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
                   e->type() == QEvent::MouseButtonRelease)) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (DragMouse(m, plot_->mapTo(this, m->pos()))) return true;
    // While unlocked, left-button events never reach the zoom or point drag, even when the drag
    // leaves them.
    if (m->button() == Qt::LeftButton || (m->buttons() & Qt::LeftButton)) return true;
  }
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      // Un-hold goes back to the axes as they were before the user took them.
      if (!logic_->Scrolled()) logic_->StoreSettings();
      // pressPos_ tells a left-to-right band from a right-to-left one in SelectionAccepted;
      // lastPos_ is where panning measures from.
      pressPos_ = lastPos_ = m->pos();
      // The right button starts panning; whether the menu opens is settled on release.
      if (m->button() == Qt::RightButton) {
        rightDown_ = true;
        plot_->setCursor(Qt::SizeAllCursor);
        return true;
      }
      // While zoomed, a left press near a point drags that point and starts no rubber band.
      if (m->button() == Qt::LeftButton && logic_->Zoomed() && HitPoint(m->pos())) return true;
      return false;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (rightDown_) {
        const QPoint d = m->pos() - lastPos_;
        if (d.isNull()) return true;
        // The first pan move tells the logic the user scrolled, and a release after any pan opens
        // no menu.
        if (!logic_->Scrolled()) logic_->MouseScroll();
        suppressPopup_ = true;
        for (QCPAxis* axis : axes_) {
          if (!axis->visible()) continue;
          const bool horizontal = axis->orientation() == Qt::Horizontal;
          const int px = horizontal ? d.x() : d.y();
          const double from = axis->pixelToCoord(horizontal ? lastPos_.x() : lastPos_.y());
          // Each visible axis moves by the coordinate span of the pixel move. Example: bottom
          // range 0 to 100 over 200 pixels, mouse 10 pixels right: to - from = 5, so moveRange(-5)
          // gives -5 to 95 and the data follows the mouse.
          const double to = axis->pixelToCoord((horizontal ? lastPos_.x() : lastPos_.y()) + px);
          axis->moveRange(from - to);
        }
        lastPos_ = m->pos();
        SyncHold();
        plot_->replot(QCustomPlot::rpQueuedReplot);
        return true;
      }
      if (dragSeries_ >= 0) {
        QCPGraph* g = graphs_[std::size_t(dragSeries_)];
        // The point's index is checked against the current size, since data may have been removed
        // since the press.
        if (g && dragIndex_ < g->data()->size()) {
          auto it = g->data()->begin() + dragIndex_;
          // The dragged point takes the value under the mouse on its own series' axis; its key
          // stays.
          it->value = g->valueAxis()->pixelToCoord(m->pos().y());
          Repaint();
        }
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton && rightDown_) {
        rightDown_ = false;
        plot_->setCursor(logic_->Zoomed() ? Qt::PointingHandCursor : Qt::CrossCursor);
        // A right click without a pan opens the menu; a pan only ends it.
        if (!suppressPopup_) popup_->popup(m->globalPosition().toPoint());
        suppressPopup_ = false;
        return true;
      }
      if (dragSeries_ >= 0) {
        // The point drag ends and the next press starts afresh.
        dragSeries_ = -1;
        return true;
      }
      return false;
    }
    case QEvent::ContextMenu:
      return true;  // the right button's release opens the menu
    default:
      return false;
  }
}

}  // namespace quirlo::presentation
