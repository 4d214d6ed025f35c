// Quirlo's entry: the windowed program (TQuirloApp) or, without a display, the headless one.
//
// The windowed program's start-up and shut-down order lives in TQuirloApp; this file reads
// the command line, reports a start-up that fails, and closes the main window as the user
// would on SIGINT, SIGTERM or --seconds, so every setting is saved on the way out.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "quirlo/acquisition/number_text.h"
#include "quirlo/app/headless.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/launch_mode.h"
#include "quirlo/presentation/qt/main_form.h"
#include "quirlo/presentation/qt/qt_dispatcher.h"
#include "quirlo/presentation/qt/qt_ui_service.h"
#include "quirlo/presentation/qt/quirlo_app.h"
#include "quirlo/presentation/readout_rules.h"
#include "quirlo/presentation/splash_texts.h"
#include "quirlo/recording/recorder_station.h"

namespace {

using namespace quirlo;
using namespace quirlo::presentation;

std::atomic<bool> stopRequested{false};

extern "C" void RequestStop(int) { stopRequested = true; }

int RunWindows(int argc, char** argv) {
  InitProgramFolder(argc, argv);
  QApplication qapp(argc, argv);
  qapp.setApplicationName(QString::fromUtf8(kApplicationTitle.data()));
  recording::TRecorderLaunch recorder;
  std::string recorderError;
  const bool recorderOk = recording::TakeRecorderOptions(argc, argv, recorder, &recorderError);
  const TWindowOptions options = ParseWindowOptions(argc, argv);
  if (!recorderOk || !options.error.empty()) {
    std::cerr << "quirlo: " << (recorderOk ? options.error : recorderError) << "\n"
              << "usage: quirlo [--headless] [--home DIR] [--port N] [--seconds N] [--simulator]"
                 " [--demo]\n             "
              << recording::kRecorderUsage << "\n";
    return 2;
  }

  // The dispatcher outlives the program it carries work to.
  TQtDispatcher dispatcher;
  TQtUiService ui;
  TQuirloApp app(dispatcher, ui, {options.port, recorder});
  try {
    app.Start();
  } catch (const std::exception& e) {
    std::cerr << "quirlo: " << e.what() << "\n";
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle.data()),
                    QString::fromStdString(e.what()), QMessageBox::Ok);
    // --seconds bounds the whole run, the error box included.
    if (options.seconds) QTimer::singleShot(*options.seconds * 1000, &box, &QMessageBox::reject);
    box.exec();
    return 1;
  }
  TMainForm* form = app.MainWindow();
  if (options.simulator) form->Action("EditSimulator")->trigger();
  if (options.demo) form->Action("EditCTDemo")->trigger();

  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  QTimer stopPoll;
  QObject::connect(&stopPoll, &QTimer::timeout, form, [form] {
    if (stopRequested) form->close();
  });
  stopPoll.start(100);
  if (options.seconds) QTimer::singleShot(*options.seconds * 1000, form, [form] { form->close(); });

  const int rc = qapp.exec();
  app.Shutdown();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const auto env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  if (ChooseLaunchMode(argc, argv, env) == LaunchMode::Headless) {
    // The values line reads as the readouts of the main window would show it.
    return app::RunHeadless(argc, argv, [](double v) {
      return FormatReadoutValue(v, acquisition::ScreenDecimalSeparator());
    });
  }
  return RunWindows(argc, argv);
}
