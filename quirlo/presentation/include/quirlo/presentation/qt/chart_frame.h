// TChartFrame: a strip chart. A QCustomPlot 4 pixels inside a frame, the floating event-tag
// list and the chart's pop-up menu; TChartLogic decides what is drawn, this class draws it.
//
// Mapping onto QCustomPlot: x is local date-time in days; vertical axis code 2 is the
// left axis, 3 the right axis, 1 and 0 further left axes added in that order (so they stack
// outward from the plot); the bottom axis writes "h:nn:ss" or "h:nn:ss.zzz". Lines, points
// and areas are QCPGraphs, bars QCPBars; a type change swaps the plottable and keeps the
// points. Tags are dotted vertical lines under the traces with their label at the top of the
// plot; a value mark is a text item on the newest point of each series.
//
// Mouse: a rectangle drawn left to right zooms (lime pen), one drawn right to left undoes the
// zoom; the right button drags the axes (and holds the chart) or, without a drag, opens the
// menu; while zoomed a press on a point drags its value.
#pragma once

#include <QFrame>
#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/presentation/chart_drag.h"
#include "quirlo/presentation/chart_export.h"
#include "quirlo/presentation/chart_rules.h"
#include "quirlo/presentation/print_pages.h"

class QCustomPlot;
class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPBarsData;
class QCPGraphData;
template <class DataType>
class QCPDataContainer;
using QCPGraphDataContainer = QCPDataContainer<QCPGraphData>;
using QCPBarsDataContainer = QCPDataContainer<QCPBarsData>;
class QCPBars;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCPTextElement;
class QMenu;
class QAction;
class QPainter;
class QRectF;

namespace quirlo::presentation {

class TMyTntListBox;
struct TChartNow;
class TTimeTicker;
class TChartPages;

class TChartFrame : public QFrame, private TChartPlot {
  Q_OBJECT
 public:
  // What the menu's "Chart Editor...", "Export...", "Print..." and "Delete" do; an item
  // without a hook is disabled.
  struct Hooks {
    std::function<void()> editor;
    std::function<void()> exportChart;
    std::function<void()> print;
    std::function<void()> deleteChart;
  };

  // `cfg` is the owner's record (the chart writes its defaults into it); `state` gives the
  // channel values; `shared` is the program's one TChartShared. A null `clock` means the wall
  // clock and the replay of `state`. All of them outlive the chart.
  TChartFrame(GRAPH_CFG& cfg, const acquisition::TAcquisitionState& state, TChartShared& shared,
              QWidget* parent = nullptr, const TChartClock* clock = nullptr);
  ~TChartFrame() override;

  TChartLogic& Logic() { return *logic_; }
  void SetHooks(Hooks hooks);

  void ChartTick();
  void SetInterval(int ms) { logic_->SetInterval(ms); }
  void SetSeriesTitle(int index, const std::string& text);
  void Clear() { logic_->Clear(); }
  void AddEventTag(const std::string& text, double x) { logic_->AddEventTag(text, x); }
  std::string TagTextAt(double x) const { return logic_->TagTextAt(x); }
  double LastX() const { return logic_->LastX(); }
  void StoreSettings();
  void ApplySettings();
  void LoadSeries(const TSavedSeries& series,
                  const std::function<void(const std::string&, double)>& addTag);
  void SetHold(bool on);

  // An unlocked chart (in a custom window being designed) is moved and resized by mouse.
  void SetLocked(bool locked);
  bool Locked() const { return locked_; }
  bool TakeChanged();
  // For the chart editor (chart_frame_edit.cpp): each trace's values and the range each
  // vertical axis shows now; the changed flag its use sets.
  TChartNow EditNow() const;
  void MarkChanged() { changed_ = true; }

  QCustomPlot* Plot() const { return plot_; }
  TMyTntListBox* Note() const { return note_; }
  QMenu* Popup() const { return popup_; }
  QAction* MenuAction(const char* name) const;
  // Vertical axes by code (0..3), the bottom axis as 4.
  QCPAxis* Axis(int index) const { return axes_[std::size_t(index)]; }
  QCPAbstractPlottable* SeriesPlottable(int index) const;
  QCPItemText* ValueMark(int index) const { return marks_[std::size_t(index)]; }
  QCPItemText* TagLabel(int index) const { return tagLabels_[std::size_t(index)]; }

  // Export and printing (chart_frame_pages.cpp).
  // The shown series with their points, named by `name` and `units` (by series index), and
  // the bottom axis's present limits.
  TExportChart ExportData(const std::function<std::string(int)>& name,
                          const std::function<std::string(int)>& units) const;
  // BMP, JPEG and PDF at the chart's size, HTML as a page with the chart as inline SVG;
  // through a temporary file renamed over `path`. Empty on success, otherwise the reason.
  std::string SavePicture(TExportFormat format, const std::string& path);
  // Draws the chart as it prints (the shown page, the footer) into `area` of `painter`.
  void DrawInto(QPainter& painter, const QRectF& area);
  // Print margins, points per page, the shown page and the footer.
  TPagedChart& Pages();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // TChartPlot
  int Count(int series) const override;
  double KeyAt(int series, int index) const override;
  double ValueAt(int series, int index) const override;
  void GetPoints(int series, std::vector<double>& keys,
                 std::vector<double>& values) const override;
  void Append(int series, const double* keys, const double* values, int n) override;
  void RemoveOldest(int series, int n) override;
  void SetPoints(int series, const std::vector<double>& keys,
                 const std::vector<double>& values) override;
  void SetBottomRange(double lo, double hi) override;
  double BottomMin() const override;
  double BottomMax() const override;
  int KeyToPixel(double x) const override;
  void SetTimeFormat(bool milliseconds) override;
  void ApplyLook(const GRAPH_CFG& look, const TAxisLayout& layout) override;
  void SetValueMarksShown(bool shown) override;
  void AddTag(const TChartTag& tag) override;
  void ClearTags() override;
  void Repaint() override;

  void BuildMenu();
  void MakePlottable(int series, uint8_t type);
  void StyleSeries(int series, const TSeriesCfg& s);
  void BeforeReplot();
  void FitValueAxes();
  void UpdateValueMarks();
  void PlaceLegend(bool visible, uint8_t alignment);
  void PlaceNote();
  void SyncHold();
  void SelectionAccepted(const QRect& rect, QMouseEvent* event);
  bool HitPoint(const QPoint& pos);
  // The frame drag of an unlocked chart; `local` is in the frame's coordinates.
  bool DragMouse(QMouseEvent* e, const QPoint& local);

  const acquisition::TAcquisitionState& state_;
  std::unique_ptr<TChartClock> ownClock_;
  QCustomPlot* plot_ = nullptr;
  QCPTextElement* title_ = nullptr;
  std::array<QCPAxis*, kChartAxisCount> axes_{};
  QSharedPointer<TTimeTicker> ticker_;
  std::array<QCPGraph*, kChartSeriesCount> graphs_{};
  std::array<QCPBars*, kChartSeriesCount> bars_{};
  // Their data, reached without the shared pointers' reference counting on every sample.
  std::array<QCPGraphDataContainer*, kChartSeriesCount> graphData_{};
  std::array<QCPBarsDataContainer*, kChartSeriesCount> barsData_{};
  QCPAxisRect* rect_ = nullptr;
  std::array<QString, kChartSeriesCount> titles_;
  std::array<QCPItemText*, kChartSeriesCount> marks_{};
  std::vector<QCPItemStraightLine*> tagLines_;
  std::vector<QCPItemText*> tagLabels_;
  TMyTntListBox* note_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* holdAction_ = nullptr;
  Hooks hooks_;
  GRAPH_CFG look_{};
  TAxisLayout layout_;
  bool marksShown_ = true;
  bool locked_ = true;
  bool changed_ = false;
  TChartDrag drag_;
  // Mouse state.
  QPoint pressPos_;
  bool rightDown_ = false;
  bool suppressPopup_ = false;
  QPoint lastPos_;
  int dragSeries_ = -1;
  int dragIndex_ = -1;
  std::unique_ptr<TChartPages> pages_;
  std::unique_ptr<TChartLogic> logic_;  // last: it draws through the members above
};

}  // namespace quirlo::presentation
