// The whole windowed program on a program folder of its own, its COM3 a pseudo-terminal fed
// by the box emulator in a thread of its own, for tests of the running program.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "quirlo/platform/pty.h"
#include "quirlo/presentation/qt/qt_dispatcher.h"
#include "quirlo/presentation/qt/quirlo_app.h"
#include "quirlo/tools/box_emulator.h"
#include "qt_print.h"
#include "../../platform/tests/temp_dir.h"

namespace quirlo::presentation {

class LiveProgramTest : public ::testing::Test {
 protected:
  // Analog input 1 (channel 1's source by default) is calibrated to read counts x `gain`,
  // written as the calibration tool writes it: loaded, changed, saved. The box's analog
  // input 1 gives `input1`; its other inputs keep the emulator's defaults.
  LiveProgramTest(double gain, const tools::Waveform& input1);
  // The program closes before the box stops.
  ~LiveProgramTest() override;

  // Builds and starts the program with `options`.
  void StartProgram(TQuirloApp::Options options);

  quirlo::testing::TempDir home_;
  PseudoTerminal pty_;
  std::unique_ptr<tools::BoxEmulator> box_;
  std::atomic<bool> stopBox_{false};
  std::thread boxThread_;
  TQtDispatcher dispatcher_;
  ScriptedUiService ui_;
  std::unique_ptr<TQuirloApp> app_;
};

}  // namespace quirlo::presentation
