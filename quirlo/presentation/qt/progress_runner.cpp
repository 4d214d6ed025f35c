/*
 * Runs work on a worker thread while a modal progress dialog on the Qt thread shows its fraction.
 * Cancel reaches the worker through an atomic flag. A timer polls the shared atomics and quits a
 * local event loop once the work has finished; the worker is joined before returning.
 */
#include "quirlo/presentation/qt/progress_runner.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

namespace quirlo::presentation {

void RunWithProgress(QWidget* parent, const std::string& title, const TProgressWork& work) {
  constexpr int kSteps = 1000;
  QProgressDialog dialog(QString::fromStdString(title), QObject::tr("Cancel"), 0, kSteps, parent);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(300);  // a small file never shows it
  dialog.setAutoReset(false);
  std::atomic<int> done{0};
  std::atomic<bool> finished{false}, cancel{false};
  std::thread worker([&] {
    // The work reports fractions from 0 to 1; 0.5 becomes 500 of the 1000 steps.
    work([&](double f) { done = static_cast<int>(f * kSteps); }, cancel);
    finished = true;
  });
  // The worker never touches a widget: the Qt thread polls what it did.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(30);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (dialog.wasCanceled()) cancel = true;
    if (finished) {
      loop.quit();
      return;
    }
    // A report of 1.0 gives 1000 and is capped at 999, so the dialog never reaches its maximum
    // from here.
    dialog.setValue(std::min(done.load(), kSteps - 1));
  });
  poll.start();
  if (!finished) loop.exec();
  worker.join();
}

}  // namespace quirlo::presentation
