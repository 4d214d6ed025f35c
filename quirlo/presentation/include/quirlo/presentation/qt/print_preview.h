// TPPreview ("Print Chart Preview"): previews a strip chart on paper and prints it with Qt
// PrintSupport, on one page or split into pages of at most "Points / Page" points with a
// "Page n of m" footer. The choices and their order are TPreviewLogic's; the chart's page
// side is TChartFrame::Pages().
//
// The printers are the system's (QPrinterInfo) plus "Print to File (PDF)", so printing
// works on a machine without a printer. Created hidden at start-up; its creation switches
// the display ticks on.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSizeF>
#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "quirlo/acquisition/timer_module.h"
#include "quirlo/platform/dispatcher.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/print_pages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;

namespace quirlo::presentation {

class TChartFrame;

// The paper with the chart inside its margins; the margin lines can be dragged.
class TPreviewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewPanel(QWidget* parent = nullptr);
  void SetChart(TChartFrame* chart) { chart_ = chart; }
  void SetMargins(const TPrintMargins& m);
  void SetLandscape(bool on);
  void SetMarginsShown(bool on);
  // The paper's size in portrait, millimetres (A4 until a printer says otherwise).
  void SetPaper(const QSizeF& portraitMm);
  // Where the paper and its margin lines are drawn now.
  QRectF PaperRect() const;
  // PreviewChangeMargins: the user dragged a margin line.
  std::function<void(const TPrintMargins&)> marginsDragged;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int LineAt(const QPointF& p) const;  // 0 top, 1 left, 2 right, 3 bottom; -1 none
  // Where the margin lines lie on `paper`, in LineAt's order.
  std::array<double, 4> MarginLines(const QRectF& paper) const;

  QPointer<TChartFrame> chart_;
  TPrintMargins margins_;
  bool landscape_ = true;
  bool marginsShown_ = true;
  QSizeF paper_{210.0, 297.0};
  int dragging_ = -1;
};

class TPPreview : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void(bool)> setDisplayRunning;  // the hub's SetRunning
    // "Data" made when missing (where a PDF print is proposed); throws "Cannot create ".
    std::function<std::filesystem::path()> dataFolder;
  };
  // The text of the printer choice that prints to a PDF file.
  static constexpr const char* kPdfPrinter = "Print to File (PDF)";

  TPPreview(UiService& ui, Hooks hooks, QWidget* parent = nullptr);
  ~TPPreview() override;

  void ShowPreview(TChartFrame* chart);
  // While shown: the page count (and, without Span, the points) follow the chart, and the
  // paper is drawn again with what the chart shows now.
  void RefreshPageCount();
  // The master timer's once-a-second page count, posted to this thread.
  void AttachTimer(acquisition::TTimerHooks& hooks, Dispatcher& dispatcher);

  void PrintBtnClick();
  void SetupClick();
  TPreviewLogic& Logic() { return logic_; }
  TPreviewPanel* Preview() const { return panel_; }

 protected:
  void hideEvent(QHideEvent* e) override;  // FormHide

 private:
  void Sync();
  void MarginsChange(const TPrintMargins& m);
  void PagerButtonClicked(int step);  // -2 first, -1 prior, 1 next, 2 last
  bool Landscape() const;
  void PrinterChange();  // the paper of the chosen printer
  // Prints through `printer`; false with `reason` on failure.
  bool PrintTo(QPrinter& printer, std::string& reason);

  UiService& ui_;
  Hooks hooks_;
  TPreviewLogic logic_;
  QPointer<TChartFrame> chart_;
  QComboBox* printers_ = nullptr;
  QRadioButton* portrait_ = nullptr;
  QRadioButton* landscape_ = nullptr;
  QSpinBox* mTop_ = nullptr;
  QSpinBox* mLeft_ = nullptr;
  QSpinBox* mRight_ = nullptr;
  QSpinBox* mBottom_ = nullptr;
  QCheckBox* view_ = nullptr;
  QCheckBox* span_ = nullptr;
  QSpinBox* points_ = nullptr;
  QLineEdit* page_ = nullptr;
  QLineEdit* pages_ = nullptr;
  TPreviewPanel* panel_ = nullptr;
};

}  // namespace quirlo::presentation
