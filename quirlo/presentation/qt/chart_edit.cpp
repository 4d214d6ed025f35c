/*
 * A modal editor for a TChartFrame's settings, with Chart, X-Axis, Y-Axes, Traces and Styles tabs.
 * ShowPages copies editor_'s pages into the widgets, and TakePages copies the widgets back. Apply
 * hands the pages to editor_.Apply together with the chart's logic, and on an error it keeps the
 * dialog open. Trace colours and style choices go to editor_ at once and are redrawn through
 * ShowStyle, which also drives a private preview chart. A one-second timer copies the live axis
 * ranges into the auto-scaled fields. Focus tracking cancels the dialog when another program takes
 * the focus, with ownModal_ counting the dialog's own message and colour boxes so they do not
 * count as focus loss.
 */
#include "quirlo/presentation/qt/chart_edit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

#include "quirlo/presentation/qt/chart_frame.h"
#include "quirlo/presentation/qt/chart_style.h"
#include "quirlo/presentation/qt/dialog_wrappers.h"
#include "quirlo/presentation/qt/numedit.h"

namespace quirlo::presentation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// Converts a config colour to QColor through CfgColor, with black as its fallback argument; FromQt
// below builds the config value back from the red, green and blue parts.
QColor ToQt(int32_t bgr) { return CfgColor(bgr, Qt::black); }
int32_t FromQt(const QColor& c) { return CfgRgb(c.red(), c.green(), c.blue()); }

// The caption of an axis group on the Y-Axes page.
constexpr const char* kAxisGroupCaptions[kEditAxisCount] = {
    " 1st Y-Axis  ", " 2nd Y-Axis  ", " 3rd Y-Axis  ", " 4th Y-Axis  "};
// These three arrays share indexes: button t is named kStyleNames[t], is captioned
// kStyleCaptions[t] and sets style type kStyleTypes[t]. ShowStyle checks the button whose type
// equals the previewed series type.
constexpr uint8_t kStyleTypes[4] = {kTypeLine, kTypePoint, kTypeBar, kTypeArea};
constexpr const char* kStyleNames[4] = {"LineBtn", "PointBtn", "BarBtn", "AreaBtn"};
constexpr const char* kStyleCaptions[4] = {"Line", "Point", "Bar", "Area"};
// The number of sample points loaded into the style preview.
constexpr int kPreviewPoints = 40;

void SetNameColor(QLabel* label, int32_t color) {
  // The trace name label is drawn in the trace's own colour.
  label->setStyleSheet(QStringLiteral("color: %1").arg(ToQt(color).name()));
}

}  // namespace

// A button showing a colour; a click asks for another one.
class TColorBox : public QPushButton {
 public:
  // pick_ gets a copy of the current colour and returns false on cancel. Only an accepted pick
  // stores the colour and calls changed, which may be null.
  TColorBox(QWidget* parent, std::function<bool(QColor&)> pick)
      : QPushButton(parent), pick_(std::move(pick)) {
    setAutoDefault(false);
    setFixedWidth(48);
    connect(this, &QPushButton::clicked, this, [this] {
      QColor c = ToQt(color_);
      if (!pick_(c)) return;
      SetColor(FromQt(c));
      if (changed) changed(color_);
    });
    SetColor(0);
  }
  int32_t Color() const { return color_; }
  void SetColor(int32_t color) {
    color_ = color;
    // A 28 by 12 pixel swatch filled with the colour is shown as the button icon.
    QPixmap swatch(28, 12);
    swatch.fill(ToQt(color));
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
  }
  std::function<void(int32_t)> changed;

 private:
  std::function<bool(QColor&)> pick_;
  int32_t color_ = 0;
};

TChartEdit::TChartEdit(TChartFrame& chart, UiService& ui, QWidget* parent)
    : QDialog(parent), chart_(chart), ui_(ui), editor_(chart.Logic()) {
  setObjectName("ChartEdit");
  setWindowTitle("Chart Editor");
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  pages_->addTab(BuildChartPage(), "Chart");
  pages_->addTab(BuildXAxisPage(), "X-Axis");
  pages_->addTab(BuildYAxesPage(), "Y-Axes");
  pages_->addTab(BuildTracesPage(), "Traces");
  pages_->addTab(BuildStylesPage(), "Styles");

  okBtn_ = new QPushButton("OK", this);
  okBtn_->setObjectName("OKBtn");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  auto* apply = new QPushButton("Apply", this);
  apply->setObjectName("ApplyBtn");
  connect(okBtn_, &QPushButton::clicked, this, &TChartEdit::OKBtnClick);
  connect(cancel, &QPushButton::clicked, this, &TChartEdit::CancelBtnClick);
  connect(apply, &QPushButton::clicked, this, &TChartEdit::ApplyBtnClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okBtn_);
  buttons->addWidget(cancel);
  buttons->addWidget(apply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buttons);
  // Enter in a field moves to OK (FieldKeyUp); no button takes Enter by itself.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    // findChildren is recursive, so this also reaches the colour boxes and style buttons inside
    // the tabs, which became children of this dialog when the pages were added.
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  // The widgets are filled before the timers start.
  ShowPages();
  connect(&timer1_, &QTimer::timeout, this, &TChartEdit::Timer1Timer);
  // Refreshes the auto-scaled Max and Min fields once a second.
  timer1_.start(1000);
  noFocus_.setSingleShot(true);
  // The 300 ms grace period that FormDeactivate waits before it treats a focus that belongs to no
  // window as lost.
  noFocus_.setInterval(300);
  connect(&noFocus_, &QTimer::timeout, this, [this] { FormDeactivate(true); });
}

TChartEdit::~TChartEdit() {
  timer1_.stop();
  // preview_ is a child widget, and QWidget children are deleted only in the base destructor,
  // after the preview's cfg, state and shared members are gone. Deleting it here avoids that
  // order.
  delete preview_;  // before the record and state it draws from
}

bool TChartEdit::EditChart(TChartFrame& chart, UiService& ui, QWidget* parent) {
  chart.SetHold(false);
  TChartEdit dlg(chart, ui, parent);
  const bool ok = dlg.exec() == QDialog::Accepted;
  // MarkChanged also runs after Cancel, because Apply may already have changed the chart.
  chart.MarkChanged();
  return ok;
}

// ---- building the pages ----

TColorBox* TChartEdit::AddColorBox(const char* name, std::function<void(int32_t)> changed) {
  auto* box = new TColorBox(this, [this](QColor& c) {
    // The colour dialog takes the focus from this dialog, which must stay open.
    ++ownModal_;
    TColorPick pick(this);
    pick.color = c;
    const bool ok = pick.Execute();
    EndOwnModal();
    if (ok) c = pick.color;
    return ok;
  });
  box->setObjectName(name);
  box->changed = std::move(changed);
  return box;
}

void TChartEdit::WatchEnter(QLineEdit* field) { field->installEventFilter(this); }

QWidget* TChartEdit::BuildChartPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->addWidget(new QLabel("Enter a title for this chart"), 0, 0, 1, 2);
  chartTitle_ = new QLineEdit;
  chartTitle_->setObjectName("ChartTitle");
  // One less than the size of the Title buffer, which keeps room for a terminator.
  chartTitle_->setMaxLength(int(sizeof(GRAPH_CFG::Title)) - 1);
  WatchEnter(chartTitle_);
  layout->addWidget(chartTitle_, 1, 0, 1, 2);

  auto* legend = new QGroupBox("Legend");
  legend->setObjectName("LegendPosition");
  auto* legendLayout = new QVBoxLayout(legend);
  const char* legendNames[3] = {"Top", "Bottom", "Hide"};
  for (int i = 0; i < 3; ++i) {
    // Index 0 is Top, 1 is Bottom and 2 is Hide, matching the pages' legend value.
    legend_[std::size_t(i)] = new QRadioButton(legendNames[i]);
    legendLayout->addWidget(legend_[std::size_t(i)]);
  }
  layout->addWidget(legend, 2, 0);

  auto* depth = new QGroupBox("3-D");
  auto* depthLayout = new QGridLayout(depth);
  threeDBar_ = new QSlider(Qt::Vertical);
  threeDBar_->setObjectName("ThreeDBar");
  threeDBar_->setRange(0, 100);
  depthLayout->addWidget(new QLabel("MAX"), 0, 0);
  depthLayout->addWidget(threeDBar_, 1, 0);
  depthLayout->addWidget(new QLabel("OFF"), 2, 0);
  threeDChart_ = new QCustomPlot;
  threeDChart_->setObjectName("ThreeDChart");
  threeDChart_->setMinimumSize(140, 100);
  threeDChart_->xAxis->setVisible(false);
  threeDChart_->yAxis->setVisible(false);
  threeDChart_->axisRect()->setAutoMargins(QCP::msNone);
  threeDChart_->axisRect()->setMargins(QMargins(4, 4, 4, 4));
  // A few bars and, behind them, their depth: shifted up and right by the slider's percent.
  for (int layer = 0; layer < 2; ++layer) {
    auto* bars = new QCPBars(threeDChart_->xAxis, threeDChart_->yAxis);
    bars->setWidth(0.6);
    bars->setPen(QPen(Qt::black));
    bars->setBrush(layer == 0 ? QColor(160, 160, 160) : QColor(255, 0, 0));
  }
  // At most the back bars shift 0.4 right and 1 up: the last bar then reaches 3 + 0.4 + 0.3 = 3.7,
  // below 4.0, and the tallest reaches 4 + 1 = 5, below 5.2.
  threeDChart_->xAxis->setRange(0.4, 4.0);
  threeDChart_->yAxis->setRange(0, 5.2);
  depthLayout->addWidget(threeDChart_, 0, 1, 3, 1);
  connect(threeDBar_, &QSlider::valueChanged, this, &TChartEdit::ThreeDChanged);
  layout->addWidget(depth, 2, 1);
  layout->setRowStretch(3, 1);
  return page;
}

QWidget* TChartEdit::BuildXAxisPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->addWidget(new QLabel("Label"), 0, 0);
  xLabel_ = new QLineEdit;
  xLabel_->setObjectName("XLabel");
  xLabel_->setMaxLength(int(sizeof(TAxisCfg::Title)) - 1);
  WatchEnter(xLabel_);
  layout->addWidget(xLabel_, 0, 1);
  xColor_ = AddColorBox("XColor", nullptr);
  layout->addWidget(xColor_, 0, 2);

  auto* mode = new QGroupBox("Scroll mode");
  auto* modeLayout = new QGridLayout(mode);
  showAll_ = new QRadioButton("Show all data");
  showAll_->setObjectName("ShowAll");
  scroll_ = new QRadioButton("Scroll");
  scroll_->setObjectName("Scroll");
  modeLayout->addWidget(showAll_, 0, 0, 1, 2);
  modeLayout->addWidget(scroll_, 1, 0, 1, 2);
  modeLayout->addWidget(new QLabel("Select the scroll window size"), 2, 0, 1, 2);
  hours_ = new QLineEdit;
  hours_->setObjectName("Hours");
  minutes_ = new QLineEdit;
  minutes_->setObjectName("Minutes");
  WatchEnter(hours_);
  WatchEnter(minutes_);
  modeLayout->addWidget(new QLabel("Hours"), 3, 0);
  modeLayout->addWidget(hours_, 3, 1);
  modeLayout->addWidget(new QLabel("Minutes"), 4, 0);
  modeLayout->addWidget(minutes_, 4, 1);
  // Both radios call ModeClick; it reads scroll_ itself, so firing twice on a switch does no harm.
  connect(showAll_, &QRadioButton::toggled, this, &TChartEdit::ModeClick);
  connect(scroll_, &QRadioButton::toggled, this, &TChartEdit::ModeClick);
  layout->addWidget(mode, 1, 0, 1, 3);
  layout->setRowStretch(2, 1);
  return page;
}

QWidget* TChartEdit::BuildYAxesPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  for (int a = 0; a < kEditAxisCount; ++a) {
    TAxisFields& f = axes_[std::size_t(a)];
    const QString n = QString::number(a + 1);
    auto* group = new QGroupBox(kAxisGroupCaptions[a]);
    auto* g = new QGridLayout(group);
    f.label = new QLineEdit;
    f.label->setObjectName("YLabel" + n);
    f.label->setMaxLength(int(sizeof(TAxisCfg::Title)) - 1);
    WatchEnter(f.label);
    f.max = new TNumEdit;
    f.max->setObjectName("YMax" + n);
    f.max->SetDecimals(1);
    WatchEnter(f.max);
    f.min = new TNumEdit;
    f.min->setObjectName("YMin" + n);
    f.min->SetDecimals(1);
    WatchEnter(f.min);
    f.color = AddColorBox(("YColor" + n).toUtf8().constData(), nullptr);
    f.log = new QCheckBox("Logarithmic");
    f.log->setObjectName("YLog" + n);
    f.autoMax = new QCheckBox("Auto Scale Max");
    f.autoMax->setObjectName("YAutoMax" + n);
    f.autoMin = new QCheckBox("Auto Scale Min");
    f.autoMin->setObjectName("YAutoMin" + n);
    connect(f.autoMax, &QCheckBox::toggled, this, [this, a] { AutoClick(a); });
    connect(f.autoMin, &QCheckBox::toggled, this, [this, a] { AutoClick(a); });
    g->addWidget(new QLabel("Label"), 0, 0);
    g->addWidget(f.label, 0, 1);
    g->addWidget(f.color, 0, 2);
    g->addWidget(new QLabel("Max"), 1, 0);
    g->addWidget(f.max, 1, 1);
    g->addWidget(f.autoMax, 1, 2);
    g->addWidget(new QLabel("Min"), 2, 0);
    g->addWidget(f.min, 2, 1);
    g->addWidget(f.autoMin, 2, 2);
    g->addWidget(f.log, 3, 1);
    // Two axis groups per row: the third axis (a = 2) goes to row 1, column 0.
    layout->addWidget(group, a / 2, a % 2);
  }
  return page;
}

QWidget* TChartEdit::BuildTracesPage() {
  auto* inner = new QWidget;
  auto* layout = new QGridLayout(inner);
  for (int i = 0; i < kChartSeriesCount; ++i) {
    TTraceRow& r = rows_[std::size_t(i)];
    const QString n = QString::number(i + 1);
    r.box = new QCheckBox;
    r.box->setObjectName("Box" + n);
    r.name = new QLabel;
    r.name->setObjectName("Name" + n);
    r.color = AddColorBox(("Color" + n).toUtf8().constData(),
                          [this, i](int32_t c) { ColorBoxChange(i, c); });
    r.axis = new QComboBox;
    r.axis->setObjectName("Axis" + n);
    // The combo index equals the axis index; ShowPages clamps stored values into
    // 0..kEditAxisCount-1.
    for (const char* name : kAxisChoiceNames) r.axis->addItem(name);
    layout->addWidget(r.box, i, 0);
    layout->addWidget(r.name, i, 1);
    layout->addWidget(r.color, i, 2);
    layout->addWidget(r.axis, i, 3);
  }
  layout->setColumnStretch(1, 1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);
  return scroll;
}

QWidget* TChartEdit::BuildStylesPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  traceBox_ = new QComboBox;
  traceBox_->setObjectName("TraceBox");
  // Empty items for now; ShowPages fills in the series names.
  for (int i = 0; i < kChartSeriesCount; ++i) traceBox_->addItem(QString());
  connect(traceBox_, &QComboBox::currentIndexChanged, this, &TChartEdit::TraceBoxChange);
  colorBox_ = AddColorBox("ColorBox", [this](int32_t c) { StyleColorBoxChange(c); });
  layout->addWidget(traceBox_, 0, 0, 1, 2);
  layout->addWidget(colorBox_, 0, 2);

  auto* types = new QHBoxLayout;
  for (int t = 0; t < 4; ++t) {
    auto* b = new QPushButton(kStyleCaptions[t]);
    b->setObjectName(kStyleNames[t]);
    b->setCheckable(true);
    const uint8_t type = kStyleTypes[t];
    // clicked, not toggled, so ShowStyle's setChecked does not call back into editor_.
    connect(b, &QPushButton::clicked, this, [this, type] { StyleBtnClick(type); });
    styleBtns_[std::size_t(t)] = b;
    types->addWidget(b);
  }
  layout->addLayout(types, 1, 0, 1, 3);

  auto* points = new QGroupBox("Point Style");
  points->setObjectName("PointStyle");
  pointStyle_ = points;
  auto* pointsLayout = new QVBoxLayout(points);
  // The button id is the point style index, and PointStyleClick passes it to
  // editor_.SetPointStyle.
  pointGroup_ = new QButtonGroup(this);
  for (int i = 0; i < kPointItemCount; ++i) {
    auto* r = new QRadioButton(kPointStyleNames[std::size_t(i)]);
    pointItems_[std::size_t(i)] = r;
    pointGroup_->addButton(r, i);
    pointsLayout->addWidget(r);
  }
  connect(pointGroup_, &QButtonGroup::idClicked, this, &TChartEdit::PointStyleClick);
  layout->addWidget(points, 2, 0, 2, 1);

  auto* options = new QWidget;
  auto* optionsLayout = new QVBoxLayout(options);
  const auto option = [&](QCheckBox*& box, const char* name, const char* caption) {
    box = new QCheckBox(caption);
    box->setObjectName(name);
    // clicked, not toggled, so the checkbox updates in ShowStyle do not loop back into
    // OptionClick.
    connect(box, &QCheckBox::clicked, this, &TChartEdit::OptionClick);
    optionsLayout->addWidget(box);
  };
  option(stairs_, "Stairs", "Stairs");
  option(digital_, "Digital", "Digital");
  option(gradient_, "Gradient", "Gradient");
  option(colors_, "Colors", "Colors");
  option(hollow_, "Hollow", "Hollow");
  option(dotted_, "Dotted", "Dotted");
  option(noBorder_, "NoBorder", "No Border");
  option(threeD_, "ThreeD", "3-D");
  layout->addWidget(options, 2, 1, 2, 1);

  // The preview: a chart of its own with one trace, drawn as the real chart draws it. It
  // only shows: the mouse goes through it.
  preview_ = new TChartFrame(previewCfg_, previewState_, previewShared_, page);
  preview_->setObjectName("Preview");
  preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
  preview_->setMinimumSize(240, 180);
  TSavedSeries points40;
  const double start = LocalDateTimeNow();
  for (int k = 0; k < kPreviewPoints; ++k) {
    // Points are 100 ms apart as fractions of a day, with values 50 + 40·sin(k/4): k = 0 gives 50,
    // and one full wave spans about 25 points. They go into series 0, which ShowPreview makes the
    // only active series.
    points40[0].emplace_back(start + k * 100.0 / kMsPerDay, 50.0 + 40.0 * std::sin(k / 4.0));
  }
  preview_->LoadSeries(points40, nullptr);
  layout->addWidget(preview_, 2, 2, 2, 1);
  layout->setColumnStretch(2, 1);
  return page;
}

// ---- pages and widgets ----

void TChartEdit::ShowPages() {
  const TChartEditPages& p = editor_.Pages();
  chartTitle_->setText(Q(p.title));
  // The clamp keeps an out-of-range stored legend from indexing past the three radios.
  legend_[std::size_t(std::clamp(p.legend, 0, 2))]->setChecked(true);
  threeDBar_->setValue(p.threeD);
  // Called directly because setValue emits valueChanged only when the value actually changes.
  ShowExample();

  xLabel_->setText(Q(p.xLabel));
  xColor_->SetColor(p.xColor);
  (p.showAll ? showAll_ : scroll_)->setChecked(true);
  hours_->setText(Q(p.hours));
  minutes_->setText(Q(p.minutes));
  // Called directly because setChecked signals only when the state changes, so the enabled state
  // would otherwise depend on the old one.
  ModeClick();

  for (int a = 0; a < kEditAxisCount; ++a) {
    const TEditAxis& from = p.yAxes[std::size_t(a)];
    TAxisFields& f = axes_[std::size_t(a)];
    f.label->setText(Q(from.title));
    f.max->SetValue(from.max);
    f.min->SetValue(from.min);
    f.color->SetColor(from.color);
    f.log->setChecked(from.logarithmic);
    f.autoMax->setChecked(from.autoMax);
    f.autoMin->setChecked(from.autoMin);
    // The same reason as for ModeClick: set the enabled state whether or not the checkboxes
    // changed.
    AutoClick(a);
  }

  // The blocker stops setItemText and setCurrentIndex from reaching TraceBoxChange and
  // editor_.SelectTrace; ShowStyle is called directly instead.
  const QSignalBlocker block(traceBox_);
  for (int i = 0; i < kChartSeriesCount; ++i) {
    const TEditTrace& t = p.traces[std::size_t(i)];
    TTraceRow& r = rows_[std::size_t(i)];
    const QString name = chart_.SeriesPlottable(i)->name();
    r.box->setChecked(t.shown);
    r.name->setText(name);
    SetNameColor(r.name, t.color);
    r.color->SetColor(t.color);
    r.axis->setCurrentIndex(std::clamp(t.axis, 0, kEditAxisCount - 1));
    traceBox_->setItemText(i, name);
  }
  traceBox_->setCurrentIndex(editor_.StyledTrace());
  ShowStyle();
  // Fills the auto-scaled fields now instead of after the first timer tick.
  Timer1Timer();
}

void TChartEdit::TakePages() {
  TChartEditPages& p = editor_.Pages();
  p.title = S(chartTitle_->text());
  for (int i = 0; i < 3; ++i) {
    // If no radio is checked, the stored legend value is left as it was.
    if (legend_[std::size_t(i)]->isChecked()) p.legend = i;
  }
  p.threeD = threeDBar_->value();
  p.xLabel = S(xLabel_->text());
  p.xColor = xColor_->Color();
  p.showAll = showAll_->isChecked();
  p.hours = S(hours_->text());
  p.minutes = S(minutes_->text());
  for (int a = 0; a < kEditAxisCount; ++a) {
    TEditAxis& to = p.yAxes[std::size_t(a)];
    const TAxisFields& f = axes_[std::size_t(a)];
    to.title = S(f.label->text());
    to.max = f.max->Value();
    to.min = f.min->Value();
    to.color = f.color->Color();
    to.logarithmic = f.log->isChecked();
    to.autoMax = f.autoMax->isChecked();
    to.autoMin = f.autoMin->isChecked();
  }
  for (int i = 0; i < kChartSeriesCount; ++i) {
    TEditTrace& t = p.traces[std::size_t(i)];
    const TTraceRow& r = rows_[std::size_t(i)];
    t.shown = r.box->isChecked();
    t.axis = r.axis->currentIndex();
    // The colour is in the pages already (ColorBoxChange).
  }
}

void TChartEdit::ShowStyle() {
  const TSeriesCfg& s = editor_.Preview();
  const TStyleOptions& o = editor_.Options();
  const TStyleEnables& e = editor_.Enables();
  for (int t = 0; t < 4; ++t) styleBtns_[std::size_t(t)]->setChecked(s.Type == kStyleTypes[t]);
  pointStyle_->setEnabled(e.pointStyle);
  // An exclusive group will not uncheck its checked button, so exclusivity is turned off while
  // every item is set. This lets an out-of-range pointItem leave none checked.
  pointGroup_->setExclusive(false);
  for (int i = 0; i < kPointItemCount; ++i) pointItems_[std::size_t(i)]->setChecked(i == o.pointItem);
  pointGroup_->setExclusive(true);
  stairs_->setEnabled(e.stairs);
  stairs_->setChecked(o.stairs);
  digital_->setChecked(o.digital);
  gradient_->setChecked(o.gradient);
  colors_->setChecked(o.colors);
  hollow_->setChecked(o.hollow);
  dotted_->setChecked(o.dotted);
  noBorder_->setChecked(o.noBorder);
  threeD_->setChecked(o.threeD);
  colorBox_->SetColor(TraceColor(s));
  ShowPreview();
}

void TChartEdit::ShowPreview() {
  TChartLogic& logic = preview_->Logic();
  // Works on a copy of the preview's look: the titles, legend and axis titles are cleared, and
  // every series is switched off except series 0. That one takes the editor's preview style on the
  // left axis.
  GRAPH_CFG look = logic.Look();
  SetCfgText(look.Title, "");
  look.LegendVisible = 0;
  for (TAxisCfg& axis : look.Axes) SetCfgText(axis.Title, "");
  for (TSeriesCfg& s : look.Series) s.Active = 0;
  TSeriesCfg& shown = look.Series[0];
  shown = editor_.Preview();
  shown.Active = 1;
  shown.AxisCode = kAxisLeft;
  logic.SetLook(look);
}

void TChartEdit::ShowExample() {
  // The back layer stands for the depth; flat below 1 %.
  const int percent = threeDBar_->value();
  auto* back = static_cast<QCPBars*>(threeDChart_->plottable(0));
  auto* front = static_cast<QCPBars*>(threeDChart_->plottable(1));
  const QVector<double> keys{1, 2, 3};
  const QVector<double> values{2, 4, 3};
  front->setData(keys, values);
  QVector<double> backKeys, backValues;
  for (int i = 0; i < keys.size(); ++i) {
    // The shift is scaled by the slider: at 50 % the second bar's back copy sits at key 2.2 with
    // value 5.
    backKeys << keys[i] + percent * 0.004;
    backValues << values[i] + percent * 0.01;
  }
  back->setData(backKeys, backValues);
  back->setVisible(percent >= 1);
  // The replot is queued, so several slider steps in a row cost one redraw.
  threeDChart_->replot(QCustomPlot::rpQueuedReplot);
}

// ---- handlers ----

void TChartEdit::OKBtnClick() {
  // The dialog closes only when Apply succeeds.
  if (Apply()) accept();
}

void TChartEdit::CancelBtnClick() { reject(); }

void TChartEdit::ApplyBtnClick() { Apply(); }

bool TChartEdit::Apply() {
  TakePages();
  // An empty string means the pages were applied; anything else is the message shown to the user.
  const std::string error = editor_.Apply(chart_.Logic(), chart_.EditNow());
  if (!error.empty()) {
    // The fields stay as typed, so the user can put the bad one right.
    ++ownModal_;
    ui_.MessageBox(error, "Error", MsgIcon::Error, MsgButtons::Ok);
    EndOwnModal();
    return false;
  }
  // Redraws the style widgets and the preview from the editor after a successful apply.
  ShowStyle();
  return true;
}

void TChartEdit::Timer1Timer() {
  for (int a = 0; a < kEditAxisCount; ++a) {
    const TAxisFields& f = axes_[std::size_t(a)];
    QCPAxis* axis = chart_.Axis(a);
    // Only auto-scaled fields follow the chart's live axis range; the others keep what the user
    // typed.
    if (f.autoMax->isChecked()) f.max->SetValue(axis->range().upper);
    if (f.autoMin->isChecked()) f.min->SetValue(axis->range().lower);
  }
}

void TChartEdit::ModeClick() {
  const bool on = scroll_->isChecked();
  hours_->setEnabled(on);
  minutes_->setEnabled(on);
}

void TChartEdit::AutoClick(int axis) {
  TAxisFields& f = axes_[std::size_t(axis)];
  // A bound is disabled while its auto box is ticked, because the timer overwrites it.
  f.max->setEnabled(!f.autoMax->isChecked());
  f.min->setEnabled(!f.autoMin->isChecked());
}

void TChartEdit::ThreeDChanged(int) { ShowExample(); }

void TChartEdit::TraceBoxChange(int index) {
  editor_.SelectTrace(index);
  ShowStyle();
}

void TChartEdit::StyleBtnClick(uint8_t type) {
  editor_.SetStyleType(type);
  ShowStyle();
}

void TChartEdit::PointStyleClick(int item) {
  editor_.SetPointStyle(item);
  ShowStyle();
}

void TChartEdit::OptionClick() {
  TStyleOptions o = editor_.Options();
  o.stairs = stairs_->isChecked();
  o.digital = digital_->isChecked();
  o.gradient = gradient_->isChecked();
  o.colors = colors_->isChecked();
  o.hollow = hollow_->isChecked();
  o.dotted = dotted_->isChecked();
  o.noBorder = noBorder_->isChecked();
  o.threeD = threeD_->isChecked();
  editor_.SetOptions(o);
  ShowStyle();
}

void TChartEdit::ColorBoxChange(int row, int32_t color) {
  editor_.SetRowColor(row, color);
  SetNameColor(rows_[std::size_t(row)].name, color);
  if (row == editor_.StyledTrace()) ShowStyle();
}

void TChartEdit::StyleColorBoxChange(int32_t color) {
  const int row = editor_.StyledTrace();
  editor_.SetStyleColor(color);
  rows_[std::size_t(row)].color->SetColor(color);
  SetNameColor(rows_[std::size_t(row)].name, color);
  ShowStyle();
}

// ---- focus and keys ----

bool TChartEdit::OwnsWindow(const QWidget* w) const {
  // Walks up the parent chain, so this dialog and any window parented under it count as owned.
  for (; w; w = w->parentWidget()) {
    if (w == this) return true;
  }
  return false;
}

void TChartEdit::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Reset on each show, so a focus change before the first activation never closes the dialog.
  wasActive_ = false;
}

void TChartEdit::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    wasActive_ = true;
    // Getting the focus back cancels a grace wait that is still running.
    noFocus_.stop();
    return;
  }
  // Which window took the focus is known once the change is through.
  QTimer::singleShot(0, this, [this] { FormDeactivate(false); });
}

void TChartEdit::FormDeactivate(bool waited) {
  // Nothing happens before the first activation, while one of its own modal boxes is up, when
  // hidden, or when this dialog is active again.
  if (!wasActive_ || ownModal_ > 0 || !isVisible() || isActiveWindow()) return;
  const QWidget* active = QApplication::activeWindow();
  if (active && OwnsWindow(active)) return;
  // No window of the program has the focus: another program took it, or the focus is on
  // its way back to this dialog from one of its own windows. Only the first lasts, so a
  // focus still nowhere once the wait is over closes the dialog.
  if (!active && !waited) {
    // The timer calls back with waited set to true; if the focus has come back by then, the first
    // guard returns.
    noFocus_.start();
    return;
  }
  // reject() cancels, so field edits made since the last Apply are not taken.
  reject();
}

void TChartEdit::EndOwnModal() {
  // The focus is given back only when the last of the dialog's own modal boxes has closed.
  if (--ownModal_ == 0 && isVisible()) activateWindow();
}

bool TChartEdit::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Enter in a watched field moves the focus to OK on release; the key event is not consumed.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) okBtn_->setFocus();
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace quirlo::presentation
