// The exporter on the offscreen platform over a real chart: each format written and read
// back, the CSV of the shown traces, Cancel and a cancelled save dialog.
#include "quirlo/presentation/qt/exporter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <qcustomplot.h>

#include "../../platform/tests/temp_dir.h"
#include "chart_frame_fixture.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {
namespace {

using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

struct ExporterFixture : testing::ChartFrameFixture {
  TempDir dir;
  ScriptedUiService ui;
  double taggedX = 0.0;
  TExporter exporter{ui,
                     {[](int i) { return "Ch" + std::to_string(i + 1); },
                      [](int i) { return "u" + std::to_string(i + 1); },
                      [this](double x) { return x == taggedX ? std::string("Start") : "0"; },
                      [] { return std::string(";"); }, [] { return ','; },
                      [this] { return dir.path(); }}};

  ExporterFixture() {
    cfg.Series[2].Active = 1;  // traces 1 and 3
    frame.ApplySettings();
    frame.resize(600, 400);
    frame.show();
    for (int k = 0; k < 20; ++k) {
      acquisition::TChannelValueArray v{};
      for (int i = 0; i < kChartSeriesCount; ++i) v[i] = k + i / 4.0;
      Tick(v);
      if (k == 15) taggedX = frame.LastX();
      clock.Advance(1000);
    }
    QApplication::processEvents();
  }
  std::string Path(const char* name) const { return (dir.path() / name).string(); }
  // Saves through the dialog's button with the save dialog answering `name`.
  void Save(TExportFormat format, const char* name) {
    exporter.ExportChart(&frame);
    exporter.SetFormat(format);
    ui.PushPath(Path(name));
    ui.Push({MsgResult::None, std::nullopt, true, {}});  // the desktop opens it
    exporter.findChild<QPushButton*>("SaveBtn")->click();
  }
};

TEST(ExporterTest, EachPictureFormatReadsBackAtTheChartsSize) {
  ExporterFixture f;
  const QSize size = f.frame.Plot()->size();
  f.Save(TExportFormat::Bmp, "chart.bmp");
  f.Save(TExportFormat::Jpeg, "chart.jpg");
  f.Save(TExportFormat::Pdf, "chart.pdf");
  f.Save(TExportFormat::Html, "chart");  // the default extension is added
  for (const char* name : {"chart.bmp", "chart.jpg"}) {
    QImageReader reader(QString::fromStdString(f.Path(name)));
    EXPECT_EQ(reader.size(), size) << name << ": " << reader.errorString().toStdString();
  }
  EXPECT_EQ(ReadFileBytes(f.Path("chart.pdf")).substr(0, 4), "%PDF");
  const std::string html = ReadFileBytes(f.Path("chart.htm"));
  const auto svg = html.find("<svg");
  ASSERT_NE(svg, std::string::npos);
  const std::string tag = html.substr(svg, html.find('>', svg) - svg);
  EXPECT_NE(tag.find("width=\"" + std::to_string(size.width()) + "\""), std::string::npos) << tag;
  EXPECT_NE(tag.find("height=\"" + std::to_string(size.height()) + "\""), std::string::npos);
  EXPECT_EQ(html.find("<?xml"), std::string::npos);
  // Every file was opened, no message came, and no temporary file stayed.
  int opened = 0;
  for (const UiCall& c : f.ui.Calls()) {
    EXPECT_NE(c.kind, UiCall::Kind::MessageBox) << c.text;
    opened += c.kind == UiCall::Kind::OpenWithDesktop;
  }
  EXPECT_EQ(opened, 4);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()),
                          std::filesystem::directory_iterator()),
            4);
}

TEST(ExporterTest, CsvOfTheShownTracesWithTheMainChartsTags) {
  ExporterFixture f;
  f.Save(TExportFormat::Csv, "data.csv");
  const std::string text = ReadFileBytes(f.Path("data.csv"));
  ASSERT_GT(text.size(), 40u);
  EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
            "Time;Ch1;Ch3;\r\nhh:mm:ss;u1;u3;\r\n");
  // The live window (about ten seconds) shows the newest points only; each has a line, and
  // the tagged one ends with the tag.
  EXPECT_NE(text.find("\r\n12:00:15;15;15,5;Start\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n12:00:16;16;16,5;\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(";5;5,5;"), std::string::npos) << text;
}

TEST(ExporterTest, CancelHidesAndACancelledSaveDialogReturnsToTheExporter) {
  ExporterFixture f;
  f.exporter.ExportChart(&f.frame);
  EXPECT_TRUE(f.exporter.isVisible());
  f.exporter.findChild<QPushButton*>("CancelBtn")->click();
  EXPECT_FALSE(f.exporter.isVisible());
  EXPECT_EQ(f.ui.CallCount(), 0u);

  f.exporter.ExportChart(&f.frame);
  f.exporter.findChild<QPushButton*>("SaveBtn")->click();  // no path queued: cancelled
  EXPECT_TRUE(f.exporter.isVisible());
  ASSERT_EQ(f.ui.CallCount(), 1u);
  EXPECT_EQ(f.ui.Calls()[0].dialog.title, "Export chart data to a file");
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.path()));
}

}  // namespace
}  // namespace quirlo::presentation
