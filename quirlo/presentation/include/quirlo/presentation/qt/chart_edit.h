// TChartEdit ("Chart Editor"): the dialog that changes the look, traces and time window of
// one strip chart. Its pages show a TChartEditor (chart_edit_rules.h), which holds what is
// being edited and applies it to the chart; this class only shows the pages and hands the
// user's changes over.
//
// The Styles page draws the style being edited on a small chart of its own, a TChartFrame
// with one shown trace, so the preview draws exactly as the chart will. While the dialog is
// open a timer writes the current ends of every automatically scaled axis into its fields.
//
// Closing: OK applies and closes, "Apply" applies and stays, Cancel closes. The dialog also
// closes without applying when another window takes the focus; its own colour dialog and
// message boxes do not count.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/chart_edit_rules.h"
#include "quirlo/presentation/graph_cfg.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace quirlo::presentation {

class TChartFrame;
class TNumEdit;
class TColorBox;

class TChartEdit : public QDialog {
  Q_OBJECT
 public:
  // Reads `chart` into the pages. The chart outlives the dialog.
  TChartEdit(TChartFrame& chart, UiService& ui, QWidget* parent = nullptr);
  ~TChartEdit() override;

  // Un-holds the chart, shows the editor modally, applies on OK and marks the chart
  // changed. True when the user pressed OK and the pages were applied.
  static bool EditChart(TChartFrame& chart, UiService& ui, QWidget* parent = nullptr);

  TChartEditor& Editor() { return editor_; }
  // The small chart that shows the style being edited.
  TChartFrame* Preview() const { return preview_; }

  void OKBtnClick();
  void CancelBtnClick();
  void ApplyBtnClick();
  // Writes the current ends of automatically scaled axes into their fields.
  void Timer1Timer();

 protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* BuildChartPage();
  QWidget* BuildXAxisPage();
  QWidget* BuildYAxesPage();
  QWidget* BuildTracesPage();
  QWidget* BuildStylesPage();
  TColorBox* AddColorBox(const char* name, std::function<void(int32_t)> changed);
  void WatchEnter(QLineEdit* field);

  // Pages <-> widgets.
  void ShowPages();
  void TakePages();
  void ShowStyle();
  void ShowPreview();
  void ShowExample();
  // Handlers.
  bool Apply();
  // `waited`: the focus has been nowhere for the whole of noFocus_.
  void FormDeactivate(bool waited);
  void EndOwnModal();
  void ModeClick();
  void AutoClick(int axis);
  void ThreeDChanged(int value);
  void TraceBoxChange(int index);
  void StyleBtnClick(uint8_t type);
  void PointStyleClick(int item);
  void OptionClick();
  void ColorBoxChange(int row, int32_t color);
  void StyleColorBoxChange(int32_t color);
  // Whether `w` is this dialog or one of the windows it opened.
  bool OwnsWindow(const QWidget* w) const;

  TChartFrame& chart_;
  UiService& ui_;
  TChartEditor editor_;
  int ownModal_ = 0;  // the dialog's own colour dialog or message box is up
  bool wasActive_ = false;
  QTimer noFocus_;  // how long no window may have the focus before the dialog closes
  QTimer timer1_;

  QTabWidget* pages_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  // "Chart"
  QLineEdit* chartTitle_ = nullptr;
  std::array<QRadioButton*, 3> legend_{};
  QSlider* threeDBar_ = nullptr;
  QCustomPlot* threeDChart_ = nullptr;
  // "X-Axis"
  QLineEdit* xLabel_ = nullptr;
  TColorBox* xColor_ = nullptr;
  QRadioButton* showAll_ = nullptr;
  QRadioButton* scroll_ = nullptr;
  QLineEdit* hours_ = nullptr;
  QLineEdit* minutes_ = nullptr;
  // "Y-Axes", by axis code
  struct TAxisFields {
    QLineEdit* label = nullptr;
    TNumEdit* max = nullptr;
    TNumEdit* min = nullptr;
    TColorBox* color = nullptr;
    QCheckBox* log = nullptr;
    QCheckBox* autoMax = nullptr;
    QCheckBox* autoMin = nullptr;
  };
  std::array<TAxisFields, kEditAxisCount> axes_{};
  // "Traces"
  struct TTraceRow {
    QCheckBox* box = nullptr;
    QLabel* name = nullptr;
    TColorBox* color = nullptr;
    QComboBox* axis = nullptr;
  };
  std::array<TTraceRow, kChartSeriesCount> rows_{};
  // "Styles"
  QComboBox* traceBox_ = nullptr;
  TColorBox* colorBox_ = nullptr;
  std::array<QPushButton*, 4> styleBtns_{};  // line, point, bar, area
  QWidget* pointStyle_ = nullptr;
  std::array<QRadioButton*, kPointItemCount> pointItems_{};
  QButtonGroup* pointGroup_ = nullptr;
  QCheckBox* stairs_ = nullptr;
  QCheckBox* digital_ = nullptr;
  QCheckBox* gradient_ = nullptr;
  QCheckBox* colors_ = nullptr;
  QCheckBox* hollow_ = nullptr;
  QCheckBox* dotted_ = nullptr;
  QCheckBox* noBorder_ = nullptr;
  QCheckBox* threeD_ = nullptr;
  // The preview chart and what it needs of its own.
  GRAPH_CFG previewCfg_{};
  acquisition::TAcquisitionState previewState_;
  TChartShared previewShared_;
  TChartFrame* preview_ = nullptr;  // a child of the Styles page, deleted first
};

}  // namespace quirlo::presentation
