/*
 * Prepares a program folder whose settings map COM3 to a pseudo-terminal, calibrates analog input
 * 1, and runs a box emulator on the terminal's master end in its own thread. The program itself is
 * built only when StartProgram is called. Teardown destroys the program, then stops and joins the
 * emulator thread.
 */
#include "live_program.h"

#include <fstream>

#include "quirlo/acquisition/calibration.h"
#include "quirlo/platform/program_folder.h"

namespace quirlo::presentation {

LiveProgramTest::LiveProgramTest(double gain, const tools::Waveform& input1) {
  SetProgramFolder(home_.path());
  std::ofstream(home_.path() / "settings.ini") << "[PORTS]\nCOM3=" << pty_.SlavePath() << "\n";
  acquisition::TAcquisitionState state;
  acquisition::TInputCalibration calibration(state);
  TSaver saver(home_.path());
  EXPECT_TRUE(calibration.Load(saver).empty());
  // The gain is set on input 0 with an offset of 0.0 before the calibration is saved back.
  EXPECT_EQ(calibration.CalibrateGainOffset(0, "test", 0.0, gain),
            acquisition::TCalibrateStatus::Ok);
  EXPECT_TRUE(calibration.Save(saver));
  tools::BoxConfig config = tools::BoxConfig::Defaults();
  config.analog[0] = input1;
  box_ = std::make_unique<tools::BoxEmulator>(pty_.MasterFd(), config);
  boxThread_ = std::thread([this] { box_->Run(stopBox_); });
}

LiveProgramTest::~LiveProgramTest() {
  app_.reset();
  stopBox_ = true;
  boxThread_.join();
}

void LiveProgramTest::StartProgram(TQuirloApp::Options options) {
  app_ = std::make_unique<TQuirloApp>(dispatcher_, ui_, options);
  app_->Start();
}

}  // namespace quirlo::presentation
