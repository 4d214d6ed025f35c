// The whole windowed program fed by the box emulator on a pseudo-terminal: the main chart's
// trace 1 appears in the plot and grows to the right within the first window. The pixels
// are what the chart draws: the widget's own rendering on the offscreen platform, or what the
// X server shows when the test runs under an X server (QT_QPA_PLATFORM=xcb, e.g. xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <thread>
#include <qcustomplot.h>

#include "quirlo/presentation/qt/chart_frame.h"
#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/main_form.h"
#include "live_program.h"

namespace quirlo::presentation {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QColor kTrace1(255, 0, 0);  // trace 1's colour in a new chart

void Pump(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(2ms);
  }
}

bool OnX() { return QGuiApplication::platformName() == "xcb"; }

// The chart as shown: grabbed from the screen under X, rendered by the widget otherwise.
QImage GrabChart(TChartFrame* chart) {
  if (OnX()) {
    QWindow* window = chart->window()->windowHandle();
    const QPoint at = chart->mapTo(chart->window(), QPoint(0, 0));
    return window->screen()
        ->grabWindow(chart->window()->winId(), at.x(), at.y(), chart->width(), chart->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rightmost column of `area` holding a pixel of `color`, or -1.
int RightmostColumn(const QImage& image, const QRect& area, const QColor& color) {
  for (int x = area.right(); x >= area.left(); --x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (image.pixelColor(x, y) == color) return x;
    }
  }
  return -1;
}

// Analog input 1 (channel 1's source) reads counts x 0.001: the sine shows as a wave.
class QguiLiveChart : public LiveProgramTest {
 protected:
  QguiLiveChart() : LiveProgramTest(0.001, tools::Waveform::Sine(20000, 32000, 4)) {}
};

TEST_F(QguiLiveChart, TraceOneGrowsToTheRightWithinTheFirstWindow) {
  StartProgram(TQuirloApp::Options{3});
  TMainForm* main = app_->MainWindow();
  ASSERT_NE(main, nullptr);
  TChartFrame* chart = main->Chart();
  // A new program folder: a 200-point window at 100 ms, 19.8 s wide.
  EXPECT_EQ(main->ChartSettings().Points, kMainChartPoints);
  const auto started = Clock::now();
  Pump(800ms);
  QCustomPlot* plot = chart->Plot();
  const QRect area = plot->axisRect()->rect().translated(plot->pos());
  const QImage first = GrabChart(chart);
  const int before = RightmostColumn(first, area, kTrace1);
  Pump(1s);
  const QImage second = GrabChart(chart);
  const int after = RightmostColumn(second, area, kTrace1);
  ASSERT_LT(Clock::now() - started, 15s) << "the first window has passed";
  ASSERT_GE(before, area.left()) << "no trace 1 in the plot; " << plot->graph(0)->dataCount()
                                 << " points";
  EXPECT_GE(after - before, 10) << "trace 1 ends at column " << before << ", then " << after;
  EXPECT_LE(after, area.right());
}

}  // namespace
}  // namespace quirlo::presentation

// The offscreen platform unless the test run chose one (xvfb-run sets xcb).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#if defined(__SANITIZE_ADDRESS__)
// On an X server Qt's platform plugin opens a D-Bus connection whose library keeps a buffer
// for the rest of the run, which the leak checker would report on exit.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
#endif
