// The text export of a chart's visible data, the atomic file replacement and the exporter's
// save sequence on a scripted user interface.
#include "quirlo/presentation/chart_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "quirlo/store/saver_io.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {
namespace {

namespace fs = std::filesystem;
using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

// 9:05:00 on a day in 2025 plus k seconds.
double At(int k) { return 46000.0 + (9 * 3600 + 5 * 60 + k) / 86400.0; }

// Seven points a second apart on traces 1 and 3 (trace 2 hidden, so not given).
TExportChart SevenPoints() {
  TExportChart c;
  TExportSeries s1{"Depth", "ft", {}, {}}, s3{"Pressure", "psi", {}, {}};
  for (int k = 0; k < 7; ++k) {
    c.times.push_back(At(k));
    s1.keys.push_back(At(k));
    s3.keys.push_back(At(k));
    s1.values.push_back(1.5 * k);
    s3.values.push_back(k == 3 ? 1.0 / 3.0 : -0.25 * k);
  }
  c.shown = {s1, s3};
  c.axisMin = At(2);
  c.axisMax = At(4);
  return c;
}

TEST(ChartExportTest, VisiblePointsOfShownSeriesWithTagsTabsAndDecimalComma) {
  TExportTextFormat f;
  f.delimiter = "\t";
  f.decimalSeparator = ',';
  f.tagAt = [](double x) { return x == At(3) ? std::string("Valve opened") : std::string("0"); };
  EXPECT_EQ(ChartExportText(SevenPoints(), f),
            "Time\tDepth\tPressure\t\r\n"
            "hh:mm:ss\tft\tpsi\t\r\n"
            "9:05:02\t3\t-0,5\t\r\n"
            "9:05:03\t4,5\t0,333333333333333\tValve opened\r\n"
            "9:05:04\t6\t-1\t\r\n");
}

TEST(ChartExportTest, NothingShownGivesTheHeadersOnly) {
  TExportChart c = SevenPoints();
  c.shown.clear();
  EXPECT_EQ(ChartExportText(c, {}), "Time,\r\nhh:mm:ss,\r\n");
}

TEST(ChartExportTest, ShortSeriesAndEmptyRangesReadNothingOutside) {
  TExportChart c = SevenPoints();
  c.axisMin = At(0);
  c.axisMax = At(6);
  c.shown[1].values.resize(2);  // trace 3 has only two values
  EXPECT_EQ(ChartExportText(c, {}),
            "Time,Depth,Pressure,\r\nhh:mm:ss,ft,psi,\r\n"
            "9:05:00,0,0,\r\n9:05:01,1.5,-0.25,\r\n");
  c.axisMin = At(10);  // the axis shows no point
  c.axisMax = At(20);
  EXPECT_EQ(ChartExportText(c, {}), "Time,Depth,Pressure,\r\nhh:mm:ss,ft,psi,\r\n");
}

TEST(ChartExportTest, NumbersAndTimes) {
  struct Row {
    double v;
    const char* text;
  };
  const Row rows[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {12.5, "12,5"},
      {-0.0001, "-0,0001"},
      {1e-5, "1E-5"},
      {1.5e20, "1,5E20"},
      {123456789012345678.0, "1,23456789012346E17"},
      {100000000000000.0, "100000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Row& r : rows) EXPECT_EQ(ExportNumber(r.v, ','), r.text) << r.v;
  EXPECT_EQ(ExportTime(At(3)), "9:05:03");
  EXPECT_EQ(ExportTime(46000.0), "0:00:00");
  EXPECT_EQ(ExportTime(46000.0 + (23 * 3600 + 59 * 60 + 59.4) / 86400.0), "23:59:59");
}

TEST(ChartExportTest, ReplaceFileKeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  const fs::path file = dir.path() / "chart.csv";
  EXPECT_EQ(ReplaceFileContents(file, "one"), "");
  EXPECT_EQ(ReplaceFileContents(file, "two"), "");
  EXPECT_EQ(ReadFileBytes(file), "two");
  {
    // The disk fails half way: the reason comes back and the old file is whole.
    const SaverWriteFault fault(SaverWriteStep::Write, ENOSPC);
    EXPECT_EQ(ReplaceFileContents(file, "three"), std::strerror(ENOSPC));
  }
  EXPECT_EQ(ReadFileBytes(file), "two");
  // No folder to write into.
  EXPECT_EQ(ReplaceFileContents(dir.path() / "missing" / "x.csv", "x"),
            "No such file or directory");
  // The target is a folder with something in it: the rename fails, the folder stays and no
  // temporary file is left behind.
  const fs::path folder = dir.path() / "taken.csv";
  fs::create_directory(folder);
  std::ofstream(folder / "keep") << "kept";
  EXPECT_NE(ReplaceFileContents(folder, "x"), "");
  EXPECT_EQ(ReadFileBytes(folder / "keep"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

struct ExporterFixture {
  TempDir dir;
  ScriptedUiService ui;
  int dialogShown = 0;
  bool folderFails = false;
  TExporterLogic logic{ui, {[this] { ++dialogShown; },
                            [this] {
                              if (folderFails) throw std::runtime_error("Cannot create /ro/Data");
                              return dir.path();
                            }}};
  std::vector<std::string> written;
  std::string writeError;
  std::string Save(bool open = true, TExportFormat format = TExportFormat::Csv) {
    return logic.Save(format, open, [this](TExportFormat, const std::string& path) {
      written.push_back(path);
      return writeError;
    });
  }
};

TEST(ExporterLogicTest, SaveDialogSettingsPerFormat) {
  const fs::path data = "/q/Data";
  const FileDialogOptions csv = ExportDialogOptions(TExportFormat::Csv, data);
  EXPECT_EQ(csv.title, "Export chart data to a file");
  EXPECT_EQ(csv.defaultExt, "csv");
  EXPECT_EQ(csv.filter, "Comma separated values (*.csv)|*.csv");
  EXPECT_EQ(csv.initialDir, "/q/Data");
  EXPECT_TRUE(csv.overwritePrompt);
  const struct {
    TExportFormat f;
    const char *ext, *filter;
  } rows[] = {{TExportFormat::Bmp, "bmp", "Bitmap files (*.bmp)|*.bmp"},
              {TExportFormat::Jpeg, "jpg", "JPEG files (*.jpg)|*.jpg"},
              {TExportFormat::Html, "htm", "HTML files (*.htm)|*.htm"},
              {TExportFormat::Pdf, "pdf", "PDF files (*.pdf)|*.pdf"}};
  for (const auto& r : rows) {
    const FileDialogOptions o = ExportDialogOptions(r.f, data);
    EXPECT_EQ(o.title, "Export chart image to a file");
    EXPECT_EQ(o.defaultExt, r.ext);
    EXPECT_EQ(o.filter, r.filter);
  }
}

TEST(ExporterLogicTest, WritesAndOpensTheChosenFile) {
  ExporterFixture f;
  f.ui.PushPath((f.dir.path() / "run1").string());
  f.ui.Push({MsgResult::None, std::nullopt, true, {}});  // the desktop opens it
  const std::string path = (f.dir.path() / "run1.csv").string();
  EXPECT_EQ(f.Save(), path);
  EXPECT_EQ(f.written, std::vector<std::string>{path});
  const auto calls = f.ui.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].kind, UiCall::Kind::OpenWithDesktop);
  EXPECT_EQ(calls[1].text, path);
  EXPECT_EQ(f.dialogShown, 0);
}

TEST(ExporterLogicTest, CancelMissingFolderFailedWriteAndNoDesktopApp) {
  {  // Cancel in the save dialog: back to the exporter, nothing written.
    ExporterFixture f;
    EXPECT_EQ(f.Save(), "");
    EXPECT_TRUE(f.written.empty());
    EXPECT_EQ(f.dialogShown, 1);
  }
  {  // "Data" cannot be made: the message, no save dialog.
    ExporterFixture f;
    f.folderFails = true;
    EXPECT_EQ(f.Save(), "");
    const auto calls = f.ui.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Cannot create /ro/Data");
    EXPECT_EQ(f.dialogShown, 1);
  }
  {  // The write fails: the path and the reason, nothing opened.
    ExporterFixture f;
    f.writeError = "No space left on device";
    f.ui.PushPath("/q/Data/a.csv");
    EXPECT_EQ(f.Save(), "");
    const auto calls = f.ui.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "Cannot write /q/Data/a.csv: No space left on device");
    EXPECT_EQ(calls[1].icon, MsgIcon::Error);
  }
  {  // No desktop application opens it: the message names the file.
    ExporterFixture f;
    f.ui.PushPath("/q/Data/a.pdf");
    EXPECT_EQ(f.Save(true, TExportFormat::Pdf), "/q/Data/a.pdf");
    const auto calls = f.ui.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].text, "The file /q/Data/a.pdf could not be opened.");
  }
  {  // "Open file" clear: written, not opened.
    ExporterFixture f;
    f.ui.PushPath("/q/Data/a.htm");
    EXPECT_EQ(f.Save(false, TExportFormat::Html), "/q/Data/a.htm");
    EXPECT_EQ(f.ui.CallCount(), 1u);
  }
}

}  // namespace
}  // namespace quirlo::presentation
