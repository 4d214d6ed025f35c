// The whole windowed program on the box emulator: "Print..." opens the preview on the main
// chart, whose page count follows the master timer, and the main chart's "Export..." writes
// its visible data into "Data". Offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <chrono>
#include <thread>
#include <qcustomplot.h>

#include "live_program.h"
#include "quirlo/presentation/qt/chart_frame.h"
#include "quirlo/presentation/qt/exporter.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/print_preview.h"

namespace quirlo::presentation {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void Pump(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(2ms);
  }
}

class QguiLivePrint : public LiveProgramTest {
 protected:
  QguiLivePrint() : LiveProgramTest(0.001, tools::Waveform::Sine(20000, 32000, 4)) {}
};

TEST_F(QguiLivePrint, PrintOpensThePreviewOnTheMainChartAndExportWritesIntoData) {
  StartProgram(TQuirloApp::Options{3});
  TMainForm* main = app_->MainWindow();
  TChartFrame* chart = main->Chart();
  TPPreview* preview = app_->Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->isVisible());  // made hidden at start-up
  Pump(300ms);
  const int shown = chart->Pages().PointCount();
  ASSERT_GT(shown, 0) << "the display ticks are not running";

  main->Action("FilePrint")->trigger();
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->Logic().Chart(), &chart->Pages());
  // Without Span, "Points" follows the growing chart through the once-a-second refresh.
  Pump(1300ms);
  EXPECT_GT(preview->Logic().Get().points, shown);
  preview->findChild<QPushButton*>("Close")->click();
  EXPECT_FALSE(preview->isVisible());

  // The chart's own menu: "Export..." on the main window's exporter.
  chart->MenuAction("Export")->trigger();
  TExporter* exporter = app_->Exporter();
  EXPECT_TRUE(exporter->isVisible());
  const auto data = home_.path() / "Data";
  ui_.PushPath((data / "live.csv").string());
  ui_.Push({MsgResult::None, std::nullopt, true, {}});
  exporter->findChild<QPushButton*>("SaveBtn")->click();
  const std::string text = quirlo::testing::ReadFileBytes(data / "live.csv");
  EXPECT_EQ(text.rfind("Time,", 0), 0u) << text.substr(0, 200);
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3);
}

}  // namespace
}  // namespace quirlo::presentation

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
