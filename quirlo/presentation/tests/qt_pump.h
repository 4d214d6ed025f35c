// Whole-program widget tests wait for work that other threads post to the Qt thread: pump the
// event loop until a condition holds or the time runs out.
#pragma once

#include <QApplication>
#include <chrono>
#include <thread>

namespace quirlo::presentation {

template <class Fn>
bool PumpUntil(Fn done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace quirlo::presentation
