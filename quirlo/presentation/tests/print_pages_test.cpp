// Printing over pages without widgets: the page table, the preview's Span, Points, margins,
// printing with the footer, and closing.
#include "quirlo/presentation/print_pages.h"

#include <gtest/gtest.h>

namespace quirlo::presentation {
namespace {

// A chart whose series 1 has `keys`; the bottom axis follows the shown page while previewed.
class FakePagedChart final : public TPagedChart {
 public:
  std::vector<double> keys;
  TPrintMargins margins;
  int maxPerPage = 0;
  int page = 1;
  bool footerVisible = false;
  std::string footer;
  bool previewing = false;
  std::pair<double, double> axis{-1.0, -2.0};

  int PointCount() const override { return int(keys.size()); }
  TPrintMargins PrintMargins() const override { return margins; }
  void SetPrintMargins(const TPrintMargins& m) override { margins = m; }
  int MaxPointsPerPage() const override { return maxPerPage; }
  void SetMaxPointsPerPage(int n) override { maxPerPage = n; }
  int PageCount() const override { return presentation::PageCount(PointCount(), maxPerPage); }
  int Page() const override { return page; }
  void SetPage(int p) override { page = p; }
  void SetFooter(bool visible, const std::string& text) override {
    footerVisible = visible;
    footer = text;
  }
  std::string Footer() const override { return footerVisible ? footer : ""; }
  void BeginPreview() override { previewing = true; }
  void EndPreview() override { previewing = false; }
  std::pair<double, double> Shown() const { return *PageKeyRange(keys, maxPerPage, page); }
};

// Records what each printed page showed.
struct RecordingSink final : TPrintSink {
  const FakePagedChart& chart;
  int failAt = 0;  // 1-based page that fails; 0: none
  struct Printed {
    std::string footer;
    std::pair<double, double> range;
  };
  std::vector<Printed> pages;
  explicit RecordingSink(const FakePagedChart& c) : chart(c) {}
  bool PrintPage() override {
    pages.push_back({chart.footerVisible ? chart.footer : "", chart.Shown()});
    return int(pages.size()) != failAt;
  }
  std::string Error() const override { return "out of paper"; }
};

FakePagedChart PointsChart(int n) {
  FakePagedChart c;
  for (int i = 0; i < n; ++i) c.keys.push_back(100.0 + i);
  return c;
}

TEST(PrintPagesTest, PageTable) {
  struct Row {
    int points, perPage, pages;
  };
  const Row rows[] = {{2500, 1000, 3}, {2000, 1000, 2}, {2001, 1000, 3}, {999, 1000, 1},
                      {0, 1000, 1},    {2500, 0, 1},    {5, 5, 1},       {6, 5, 2}};
  for (const Row& r : rows) EXPECT_EQ(PageCount(r.points, r.perPage), r.pages) << r.points;
  EXPECT_EQ(PagePoints(2500, 1000, 3), std::make_pair(2000, 2499));
  EXPECT_EQ(PagePoints(2500, 0, 2), std::make_pair(0, 2499));
  EXPECT_FALSE(PagePoints(0, 1000, 1));
  // A page of one point still gets a range the axis takes.
  const auto one = *PageKeyRange({5.0}, 0, 1);
  EXPECT_LT(one.first, 5.0);
  EXPECT_GT(one.second, 5.0);
  EXPECT_EQ(PageFooter(2, 3), "Page 2 of 3");
}

TEST(PrintPagesTest, MarginsAndPrintArea) {
  const TPrintMargins d;
  EXPECT_EQ(d, (TPrintMargins{20, 15, 15, 20}));
  const TPrintArea a = PrintArea(d, 1000, 500);
  EXPECT_DOUBLE_EQ(a.x, 150);
  EXPECT_DOUBLE_EQ(a.y, 100);
  EXPECT_DOUBLE_EQ(a.w, 700);
  EXPECT_DOUBLE_EQ(a.h, 300);
  // 80 % on both sides, which the up-downs allow, still leaves a chart to print.
  const TPrintArea b = PrintArea({80, 80, 80, 80}, 1000, 500);
  EXPECT_NEAR(b.w, 50, 1e-9);
  EXPECT_NEAR(b.h, 25, 1e-9);
  EXPECT_NEAR(b.x, 475, 1e-9);

  FakePagedChart chart = PointsChart(10);
  TPreviewLogic p;
  p.ShowPreview(chart);
  EXPECT_EQ(p.Get().margins, d);
  p.MarginsChange({-3, 90, 10, 80});
  EXPECT_EQ(chart.margins, (TPrintMargins{0, 80, 10, 80}));
  EXPECT_EQ(p.Get().margins, chart.margins);
}

TEST(PrintPagesTest, SpanOverThreePagesWithFooters) {
  FakePagedChart chart = PointsChart(2500);
  TPreviewLogic p;
  p.ShowPreview(chart);
  EXPECT_TRUE(chart.previewing);
  EXPECT_EQ(p.Get().points, 2500);
  EXPECT_FALSE(p.Get().pointsEnabled);
  p.SpanClick(true);
  EXPECT_TRUE(p.Get().pointsEnabled);
  EXPECT_EQ(chart.maxPerPage, 2500);  // ticking Span alone keeps one page
  EXPECT_EQ(p.Get().pages, 1);
  p.PointsChange(4);  // below 5: ignored
  EXPECT_EQ(chart.maxPerPage, 2500);
  p.PointsChange(1000);
  EXPECT_EQ(p.Get().pages, 3);
  p.GoToPage(9);
  EXPECT_EQ(p.Get().page, 3);

  RecordingSink sink(chart);
  EXPECT_TRUE(p.Print(sink));
  ASSERT_EQ(sink.pages.size(), 3u);
  const std::pair<double, double> ranges[] = {{100, 1099}, {1100, 2099}, {2100, 2599}};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(sink.pages[n].footer, PageFooter(n + 1, 3));
    EXPECT_EQ(sink.pages[n].range, ranges[n]);
  }

  // Closing: footer gone, no split, page 1, the axis given back.
  p.Close();
  EXPECT_FALSE(chart.footerVisible);
  EXPECT_EQ(chart.maxPerPage, 0);
  EXPECT_EQ(chart.page, 1);
  EXPECT_FALSE(chart.previewing);
}

TEST(PrintPagesTest, SpanClearPrintsOnePageWhateverPointsSays) {
  FakePagedChart chart = PointsChart(2500);
  TPreviewLogic p;
  p.ShowPreview(chart);
  p.SpanClick(true);
  p.PointsChange(1000);
  RecordingSink first(chart);
  ASSERT_TRUE(p.Print(first));
  p.SpanClick(false);
  EXPECT_EQ(p.Get().pages, 1);
  EXPECT_FALSE(p.Get().pointsEnabled);
  RecordingSink sink(chart);
  EXPECT_TRUE(p.Print(sink));
  ASSERT_EQ(sink.pages.size(), 1u);
  EXPECT_EQ(sink.pages[0].footer, "");  // the last print's "Page 3 of 3" is not carried over
  EXPECT_EQ(sink.pages[0].range, std::make_pair(100.0, 2599.0));
}

TEST(PrintPagesTest, AFailingPageStopsThePrintAndRefreshFollowsTheChart) {
  FakePagedChart chart = PointsChart(2500);
  TPreviewLogic p;
  p.ShowPreview(chart);
  p.SpanClick(true);
  p.PointsChange(1000);
  RecordingSink sink(chart);
  sink.failAt = 2;
  EXPECT_FALSE(p.Print(sink));
  EXPECT_EQ(sink.pages.size(), 2u);
  EXPECT_EQ(p.Get().page, 2);

  // Cleared and filling again: the shown page falls back to the last one there is.
  chart.keys.resize(900);
  p.RefreshPageCount();
  EXPECT_EQ(p.Get().pages, 1);
  EXPECT_EQ(p.Get().page, 1);
  EXPECT_EQ(chart.page, 1);

  // Live data: the page count follows; without Span, so does Points.
  chart.keys.resize(3100, 5000.0);
  p.RefreshPageCount();
  EXPECT_EQ(p.Get().pages, 4);
  EXPECT_EQ(p.Get().points, 1000);
  p.SpanClick(false);
  p.RefreshPageCount();
  EXPECT_EQ(p.Get().points, 3100);
  EXPECT_EQ(p.Get().pages, 1);
}

}  // namespace
}  // namespace quirlo::presentation
