// The program without windows: `quirlo --headless` and `quirlo-headless`.
//
// Same start-up, timers and shut-down as the windowed program, settings from the program's
// folder. Once a second it prints the status line and the 24 channel values to stdout;
// SIGINT or SIGTERM ends it with the normal shut-down (settings saved); then each serial
// input in use prints on stderr how many lines it took, how many were bad and how many
// bytes it dropped.
//
// The values are written as the caller's formatter makes them (`quirlo --headless` writes
// them as its readouts show them); without one, with six significant digits ("%.6g").
//
// Options: --home DIR (program's folder), --seconds N (end after N seconds), --port N (box
// port COMn instead of the saved one), --simulator, --demo, --replay FILE [--fast] (plays a
// recorded file back into the channel values), --graph FILE (prints what graphing the file
// keeps, one line, and ends). Returns the exit code.
#pragma once

#include <functional>
#include <string>

namespace quirlo::app {

// The text of one channel value on the "values:" line.
using TValueFormatter = std::function<std::string(double value)>;

int RunHeadless(int argc, char** argv, const TValueFormatter& formatValue = {});

}  // namespace quirlo::app
