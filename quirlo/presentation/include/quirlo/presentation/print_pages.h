// Printing a strip chart over pages, without widgets: the print margins, the split of series
// 1's points into pages of at most N points, the footer "Page n of m", and the print preview's
// rules (Span, Points, the margin up-downs, printing page by page, closing).
//
// A chart with a maximum of N points per page (0: no split) has ceil(count / N) pages; on
// page n its bottom axis covers points (n-1)·N .. n·N-1 of series 1. While the preview is open
// the chart shows all its points (or the shown page) whatever its live window says.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quirlo::presentation {

// In percent of the paper, as the up-downs show them.
struct TPrintMargins {
  int top = 20;
  int left = 15;
  int right = 15;
  int bottom = 20;
  bool operator==(const TPrintMargins&) const = default;
};
inline constexpr int kMarginMin = 0;
inline constexpr int kMarginMax = 80;
inline constexpr int kMinPointsPerPage = 5;
inline constexpr int kDefaultPointsPerPage = 1000;
// Margins that would leave no chart (left + right or top + bottom of 100 % or more, which
// the up-downs allow) are cut back in proportion so that this much of the paper stays.
inline constexpr int kMinPrintedPercent = 5;

int ClampMargin(int percent);
// The chart's rectangle on a page of w x h units: x, y, width, height.
struct TPrintArea {
  double x = 0, y = 0, w = 0, h = 0;
};
TPrintArea PrintArea(const TPrintMargins& m, double pageWidth, double pageHeight);

int PageCount(int points, int maxPointsPerPage);
// Point indices [first, last] of series 1 on `page` (1-based); nothing without points.
std::optional<std::pair<int, int>> PagePoints(int points, int maxPointsPerPage, int page);
// The bottom axis's range for `page` over series 1's `points` keys, key i read by `keyAt`
// (all of them without a split); nothing without points. A page of one point gets a second
// either side.
std::optional<std::pair<double, double>> PageKeyRange(
    int points, const std::function<double(int)>& keyAt, int maxPointsPerPage, int page);
inline std::optional<std::pair<double, double>> PageKeyRange(const std::vector<double>& keys,
                                                             int maxPointsPerPage, int page) {
  return PageKeyRange(
      int(keys.size()), [&keys](int i) { return keys[std::size_t(i)]; }, maxPointsPerPage,
      page);
}
std::string PageFooter(int page, int count);

// What the preview does to its chart.
class TPagedChart {
 public:
  virtual ~TPagedChart() = default;
  virtual int PointCount() const = 0;  // points of series 1
  virtual TPrintMargins PrintMargins() const = 0;
  virtual void SetPrintMargins(const TPrintMargins& m) = 0;
  virtual int MaxPointsPerPage() const = 0;
  virtual void SetMaxPointsPerPage(int n) = 0;
  virtual int PageCount() const = 0;
  virtual int Page() const = 0;
  virtual void SetPage(int page) = 0;  // repaints (ChartPageChange)
  virtual void SetFooter(bool visible, const std::string& text) = 0;
  virtual std::string Footer() const = 0;  // empty while hidden
  // Takes the bottom axis over for the preview (all points, or the shown page) and gives it
  // back as it was.
  virtual void BeginPreview() = 0;
  virtual void EndPreview() = 0;
};

// Prints the chart as it stands onto the next page.
class TPrintSink {
 public:
  virtual ~TPrintSink() = default;
  virtual bool PrintPage() = 0;  // false: the print failed (Error() says why)
  virtual std::string Error() const = 0;
};

class TPreviewLogic {
 public:
  // The dialog's fields.
  struct Fields {
    int points = kDefaultPointsPerPage;
    bool pointsEnabled = false;
    bool span = false;
    int page = 1;
    int pages = 1;
    TPrintMargins margins;
  };

  void ShowPreview(TPagedChart& chart);
  TPagedChart* Chart() const { return chart_; }
  const Fields& Get() const { return fields_; }

  void SpanClick(bool ticked);
  void PointsChange(int points);  // below kMinPointsPerPage: ignored
  void MarginsChange(const TPrintMargins& m);  // up-downs or dragged lines
  void GoToPage(int page);                     // the navigator
  void RefreshPageCount();                     // once a second while shown
  // Page by page with the footer; false at the first page that fails.
  bool Print(TPrintSink& sink);
  void Close();
  // The chart went away while previewed: nothing to give back.
  void Forget() { chart_ = nullptr; }

 private:
  TPagedChart* chart_ = nullptr;
  Fields fields_;
};

}  // namespace quirlo::presentation
