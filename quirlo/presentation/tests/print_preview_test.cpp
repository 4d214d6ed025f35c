// The print preview on the offscreen platform over a real chart of 2500 points: opening,
// pages and the navigator, printing page by page (a recording sink and a real PDF file),
// a failing print, and closing.
#include "quirlo/presentation/qt/print_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <qcustomplot.h>

#include "../../platform/tests/temp_dir.h"
#include "chart_frame_fixture.h"
#include "quirlo/presentation/chart_export.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {
namespace {

using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

struct PreviewFixture : testing::ChartFrameFixture {
  TempDir dir;
  ScriptedUiService ui;
  std::vector<bool> running;
  TPPreview preview{ui, {[this](bool on) { running.push_back(on); }, [this] { return dir.path(); }}};
  std::vector<double> keys;

  PreviewFixture() {
    frame.Logic().Record().Points = 3000;  // the window keeps all 2500 samples
    frame.resize(700, 450);
    frame.show();
    for (int k = 0; k < 2500; ++k) {
      acquisition::TChannelValueArray v{};
      v[0] = std::sin(k / 50.0);
      Tick(v);
      keys.push_back(clock.now);
      clock.Advance(100);
    }
    QApplication::processEvents();
  }
  QCPRange Bottom() {
    frame.Plot()->replot();
    return frame.Axis(kAxisBottom)->range();
  }
  template <class W>
  W* Child(const char* name) {
    return preview.findChild<W*>(name);
  }
  QString Field(const char* name) { return Child<QLineEdit>(name)->text(); }
  void SpanPages(int points) {
    Child<QCheckBox>("Span")->setChecked(true);
    Child<QSpinBox>("Points")->setValue(points);
  }
};

TEST(PrintPreviewTest, OpensOnTheChartPagesThroughItAndClosingGivesTheAxisBack) {
  PreviewFixture f;
  EXPECT_EQ(f.running, std::vector<bool>{true});  // its creation starts the display ticks
  const QCPRange before = f.Bottom();
  f.preview.ShowPreview(&f.frame);
  EXPECT_TRUE(f.preview.isVisible());
  EXPECT_EQ(f.Child<QSpinBox>("Points")->value(), 2500);
  EXPECT_FALSE(f.Child<QSpinBox>("Points")->isEnabled());
  EXPECT_EQ(f.Child<QSpinBox>("MLeft")->value(), 15);
  EXPECT_EQ(f.Child<QSpinBox>("MTop")->value(), 20);
  EXPECT_EQ(f.Field("Pages"), "1");
  // The whole series is on the axis while previewed.
  EXPECT_EQ(f.Bottom(), QCPRange(f.keys.front(), f.keys.back()));

  f.SpanPages(1000);
  EXPECT_EQ(f.Field("Pages"), "3");
  f.Child<QToolButton>("Next")->click();
  EXPECT_EQ(f.Field("Page"), "2");
  EXPECT_EQ(f.Bottom(), QCPRange(f.keys[1000], f.keys[1999]));
  f.Child<QToolButton>("Last")->click();
  EXPECT_EQ(f.Field("Page"), "3");
  EXPECT_EQ(f.Bottom(), QCPRange(f.keys[2000], f.keys[2499]));

  // The paper shows the chart: something other than white inside the margins.
  const QImage image = f.preview.Preview()->grab().toImage();
  const QRectF paper = f.preview.Preview()->PaperRect();
  const QRect inside = paper.adjusted(paper.width() * 0.2, paper.height() * 0.25,
                                      -paper.width() * 0.2, -paper.height() * 0.25).toRect();
  int marked = 0;
  for (int y = inside.top(); y < inside.bottom(); y += 2)
    for (int x = inside.left(); x < inside.right(); x += 2)
      marked += image.pixelColor(x, y) != Qt::white;
  EXPECT_GT(marked, 50);

  f.Child<QPushButton>("Close")->click();
  EXPECT_FALSE(f.preview.isVisible());
  EXPECT_EQ(f.Bottom(), before);
  EXPECT_EQ(f.frame.Pages().Page(), 1);
  EXPECT_EQ(f.frame.Pages().MaxPointsPerPage(), 0);
  EXPECT_EQ(f.frame.Pages().Footer(), "");
}

// Records what each page printed: the footer and the time axis.
struct RecordingSink final : TPrintSink {
  PreviewFixture& f;
  std::vector<std::pair<std::string, QCPRange>> pages;
  explicit RecordingSink(PreviewFixture& fixture) : f(fixture) {}
  bool PrintPage() override {
    pages.emplace_back(f.frame.Pages().Footer(), f.Bottom());
    return true;
  }
  std::string Error() const override { return {}; }
};

TEST(PrintPreviewTest, PrintsThreePagesWithFootersAndOneWithoutSpan) {
  PreviewFixture f;
  f.preview.ShowPreview(&f.frame);
  f.SpanPages(1000);
  RecordingSink sink(f);
  ASSERT_TRUE(f.preview.Logic().Print(sink));
  ASSERT_EQ(sink.pages.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(sink.pages[n].first, PageFooter(n + 1, 3));
    EXPECT_EQ(sink.pages[n].second,
              QCPRange(f.keys[std::size_t(n) * 1000], f.keys[std::min(n * 1000 + 999, 2499)]));
  }
  f.Child<QCheckBox>("Span")->setChecked(false);
  RecordingSink one(f);
  ASSERT_TRUE(f.preview.Logic().Print(one));
  ASSERT_EQ(one.pages.size(), 1u);
  EXPECT_EQ(one.pages[0].first, "");
  EXPECT_EQ(one.pages[0].second, QCPRange(f.keys.front(), f.keys.back()));
}

int PdfPages(const std::string& pdf) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  return int(QString::fromLatin1(pdf.data(), qsizetype(pdf.size())).count(page));
}

TEST(PrintPreviewTest, PrintsToAPdfFileAndSaysSoWhenThatFails) {
  PreviewFixture f;
  f.preview.ShowPreview(&f.frame);
  f.SpanPages(1000);
  auto* printers = f.Child<QComboBox>("CPrinter");
  printers->setCurrentIndex(printers->findText(TPPreview::kPdfPrinter));
  const std::string path = (f.dir.path() / "chart.pdf").string();
  f.ui.PushPath((f.dir.path() / "chart").string());
  f.Child<QPushButton>("PrintBtn")->click();
  const std::string pdf = ReadFileBytes(path);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  EXPECT_EQ(PdfPages(pdf), 3);
  ASSERT_EQ(f.ui.CallCount(), 1u);  // the file dialog, no message
  EXPECT_EQ(f.ui.Calls()[0].dialog.initialDir, f.dir.path().string());

  // The same file again, now that it cannot be written (the place of the file the print
  // goes to first is taken): the message names it and the old print stays whole.
  std::filesystem::create_directory(TemporaryTwin(path));
  f.ui.PushPath(path);
  f.Child<QPushButton>("PrintBtn")->click();
  const auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].kind, UiCall::Kind::MessageBox);
  EXPECT_NE(calls[2].text.find("could not be printed on " + path), std::string::npos)
      << calls[2].text;
  EXPECT_EQ(ReadFileBytes(path), pdf);
}

}  // namespace
}  // namespace quirlo::presentation
