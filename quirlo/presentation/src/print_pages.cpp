/*
 * Turns print margins and a point count into a printable area, page counts, per-page point spans
 * and per-page key ranges. TPreviewLogic builds on these to drive a paged chart during print
 * preview. It holds a non-owning pointer to one chart at a time, from ShowPreview until Close.
 * Each handler pushes a change into the chart and then reads the page count and current page back
 * into fields_, so the dialog fields follow the chart. Print steps the chart through its pages,
 * setting a footer before each sink call.
 */
#include "quirlo/presentation/print_pages.h"

#include <algorithm>

namespace quirlo::presentation {

namespace {

// Amount added to each end of a page's key range when that range has no width; it is 1/86400, one
// second if the keys count days.
constexpr double kSecond = 1.0 / 86400.0;

// Shrinks a pair of opposite margins in proportion when they leave too little paper.
std::pair<double, double> Fit(int a, int b) {
  // Margins are whole percents, and together they may use at most this much of the page. For
  // example, with a room of 50, margins of 30 and 30 scale by 50/60 to 25 and 25.
  const int room = 100 - kMinPrintedPercent;
  if (a + b <= room) return {a, b};
  const double scale = double(room) / double(a + b);
  return {a * scale, b * scale};
}

}  // namespace

int ClampMargin(int percent) { return std::clamp(percent, kMarginMin, kMarginMax); }

// Margins are percents of the page, so the area comes out in the units of pageWidth and
// pageHeight. For example, a width of 1000 with left and right margins of 10 gives x 100 and w
// 800. Because Fit can scale margins, the edges may be fractional.
TPrintArea PrintArea(const TPrintMargins& m, double pageWidth, double pageHeight) {
  const auto [left, right] = Fit(ClampMargin(m.left), ClampMargin(m.right));
  const auto [top, bottom] = Fit(ClampMargin(m.top), ClampMargin(m.bottom));
  TPrintArea a;
  a.x = pageWidth * left / 100.0;
  a.y = pageHeight * top / 100.0;
  a.w = pageWidth * (100.0 - left - right) / 100.0;
  a.h = pageHeight * (100.0 - top - bottom) / 100.0;
  return a;
}

int PageCount(int points, int maxPointsPerPage) {
  // A maximum of zero or less means no paging, and zero points still count as one page.
  if (maxPointsPerPage <= 0 || points <= maxPointsPerPage) return 1;
  // Ceiling division: 250 points at 100 per page give (250 + 99) / 100 = 3 pages.
  return (points + maxPointsPerPage - 1) / maxPointsPerPage;
}

// Returns the first and last point index of a page, both inclusive. An out-of-range page is
// clamped, so page 3 of 250 points at 100 per page gives 200..249, and so does page 9.
std::optional<std::pair<int, int>> PagePoints(int points, int maxPointsPerPage, int page) {
  if (points <= 0) return std::nullopt;
  if (maxPointsPerPage <= 0) return std::make_pair(0, points - 1);
  const int count = PageCount(points, maxPointsPerPage);
  page = std::clamp(page, 1, count);
  const int first = (page - 1) * maxPointsPerPage;
  return std::make_pair(first, std::min(first + maxPointsPerPage, points) - 1);
}

// Reads the keys of the page's first and last points. The range is only correct if the keys ascend
// with the point index.
std::optional<std::pair<double, double>> PageKeyRange(
    int points, const std::function<double(int)>& keyAt, int maxPointsPerPage, int page) {
  const auto span = PagePoints(points, maxPointsPerPage, page);
  if (!span) return std::nullopt;
  double lo = keyAt(span->first), hi = keyAt(span->second);
  // A single point, two equal keys or a NaN key leave no span to show, so both ends are pushed out
  // by kSecond.
  if (!(hi > lo)) {
    lo -= kSecond;
    hi += kSecond;
  }
  return std::make_pair(lo, hi);
}

std::string PageFooter(int page, int count) {
  return "Page " + std::to_string(page) + " of " + std::to_string(count);
}

void TPreviewLogic::ShowPreview(TPagedChart& chart) {
  // Opening the preview on a different chart first undoes paging and footer on the old one.
  if (chart_ && chart_ != &chart) Close();
  chart_ = &chart;
  fields_.points = chart.PointCount();
  // Points takes the chart's count; with Span ticked that is one page again, as a change
  // of Points would make it.
  if (fields_.span && fields_.points >= kMinPointsPerPage) {
    chart.SetMaxPointsPerPage(fields_.points);
  }
  // Paging is set before BeginPreview, so the page count read next already reflects it.
  chart.BeginPreview();
  fields_.pages = chart.PageCount();
  fields_.page = chart.Page();
  fields_.margins = chart.PrintMargins();
  fields_.pointsEnabled = fields_.span;
}

void TPreviewLogic::SpanClick(bool ticked) {
  fields_.span = ticked;
  fields_.pointsEnabled = ticked;
  if (!chart_) return;
  if (ticked) {
    chart_->SetMaxPointsPerPage(chart_->PointCount());
  } else {
    // Zero turns paging off, so the whole chart fits on one page.
    chart_->SetMaxPointsPerPage(0);
    chart_->SetPage(1);
  }
  fields_.pages = chart_->PageCount();
  fields_.page = chart_->Page();
}

void TPreviewLogic::PointsChange(int points) {
  // Values below the minimum are ignored and leave the field unchanged. A valid value is kept even
  // with no chart or with Span unticked, so it applies later.
  if (points < kMinPointsPerPage) return;
  fields_.points = points;
  if (!chart_ || !fields_.span) return;
  chart_->SetMaxPointsPerPage(points);
  fields_.pages = chart_->PageCount();
  // Fewer points per page mean more pages, but the page shown must still exist after the change.
  if (chart_->Page() > fields_.pages) chart_->SetPage(fields_.pages);
  fields_.page = chart_->Page();
}

void TPreviewLogic::MarginsChange(const TPrintMargins& m) {
  // The values are listed as top, left, right, bottom, and this order must match the member order
  // of TPrintMargins.
  TPrintMargins clamped{ClampMargin(m.top), ClampMargin(m.left), ClampMargin(m.right),
                        ClampMargin(m.bottom)};
  fields_.margins = clamped;
  if (chart_) chart_->SetPrintMargins(clamped);
}

void TPreviewLogic::GoToPage(int page) {
  if (!chart_) return;
  chart_->SetPage(std::clamp(page, 1, chart_->PageCount()));
  fields_.page = chart_->Page();
}

void TPreviewLogic::RefreshPageCount() {
  if (!chart_) return;
  fields_.pages = chart_->PageCount();
  // A chart cleared while previewed has fewer pages than the one shown.
  if (chart_->Page() > fields_.pages) chart_->SetPage(fields_.pages);
  fields_.page = chart_->Page();
  // With Span ticked, Points holds the user's page size, so only the unticked field follows the
  // chart.
  if (!fields_.span) fields_.points = chart_->PointCount();
}

bool TPreviewLogic::Print(TPrintSink& sink) {
  if (!chart_) return false;
  // Without Span the whole chart prints on one page, whatever points-per-page the preview had.
  if (!fields_.span) {
    chart_->SetMaxPointsPerPage(0);
    fields_.pages = 1;
  }
  const int count = chart_->PageCount();
  if (count < 2) {
    // No footer on a single page, not even the last print's "Page 3 of 3".
    chart_->SetFooter(false, {});
    return sink.PrintPage();
  }
  // Each page is selected and given its "Page n of count" footer before it is sent. The first
  // failed page stops the run and leaves the chart on that page.
  for (int n = 1; n <= count; ++n) {
    chart_->SetPage(n);
    chart_->SetFooter(true, PageFooter(n, count));
    fields_.page = n;
    if (!sink.PrintPage()) return false;
  }
  return true;
}

// Undoes the footer, the paging and the page before EndPreview. After this, chart_ is null and
// every handler does nothing until ShowPreview.
void TPreviewLogic::Close() {
  if (!chart_) return;
  chart_->SetFooter(false, {});
  chart_->SetMaxPointsPerPage(0);
  chart_->SetPage(1);
  chart_->EndPreview();
  fields_.page = 1;
  fields_.pages = 1;
  chart_ = nullptr;
}

}  // namespace quirlo::presentation
