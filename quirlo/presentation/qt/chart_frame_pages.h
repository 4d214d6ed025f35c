// The page side of a strip chart (inside the presentation library only): print margins, the
// maximum of points per page, the shown page and the footer row, and the bottom axis while a
// print preview holds it.
#pragma once

#include <string>

#include "quirlo/presentation/print_pages.h"

class QCustomPlot;
class QCPAxis;
class QCPTextElement;

namespace quirlo::presentation {

class TChartFrame;

class TChartPages final : public TPagedChart {
 public:
  TChartPages(TChartFrame& frame, QCustomPlot& plot, QCPAxis& bottom)
      : frame_(frame), plot_(plot), bottom_(bottom) {}

  int PointCount() const override;
  TPrintMargins PrintMargins() const override { return margins_; }
  void SetPrintMargins(const TPrintMargins& m) override { margins_ = m; }
  int MaxPointsPerPage() const override { return maxPerPage_; }
  void SetMaxPointsPerPage(int n) override;
  int PageCount() const override;
  int Page() const override { return page_; }
  void SetPage(int page) override;
  void SetFooter(bool visible, const std::string& text) override;
  std::string Footer() const override;
  void BeginPreview() override;
  void EndPreview() override;

  // Before every drawing: while previewed, the bottom axis covers the shown page.
  void FitBottomAxis();

 private:
  void ChartPageChange();

  TChartFrame& frame_;
  QCustomPlot& plot_;
  QCPAxis& bottom_;
  TPrintMargins margins_;
  int maxPerPage_ = 0;
  int page_ = 1;
  QCPTextElement* footer_ = nullptr;  // owned by the plot's layout while shown
  bool previewing_ = false;
  double savedLo_ = 0.0;
  double savedHi_ = 0.0;
};

}  // namespace quirlo::presentation
