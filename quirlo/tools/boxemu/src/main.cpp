// quirlo-boxemu: the acquisition-box emulator on a serial device or a pseudo-terminal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "quirlo/tools/box_emulator.h"
#include "quirlo/tools/command_line.h"
#include "quirlo/tools/paced_run.h"
#include "quirlo/tools/stop_signal.h"
#include "quirlo/tools/tool_line.h"

namespace {

// Inputs are numbered from 1 here; the config arrays they fill start at 0.
const char kUsage[] =
    "usage: quirlo-boxemu (--device PATH | --pty [--pty-link FILE]) [options]\n"
    "  --device PATH      write to this serial device (57600 baud, 8N1)\n"
    "  --pty              create a pseudo-terminal; its slave path is the first line of output\n"
    "  --pty-link FILE    also write the slave path into FILE\n"
    "  --analog N=WAVE    analog input N (1-8), 16-bit reading\n"
    "  --freq N=WAVE      frequency input N (1-6), hertz\n"
    "  --digital BITS     digital input bits (decimal or 0x..)\n"
    "  --digital-wave N=WAVE  digital input N (1-8) is on while WAVE is above 0\n"
    "  --count N=VALUE    starting pulse count of frequency input N (1-6)\n"
    "  --quadrature MASK  quadrature mask until the host sends one\n"
    "  --analog-rate HZ   analog packets per second (default 50)\n"
    "  --rate-rate HZ     rate packets per second (default 10)\n"
    "  --corrupt SHARE    share of packets sent with a broken checksum (0..1)\n"
    "  --seed N           seed of the corruption choice\n"
    "  --seconds N        stop after N seconds (default: run until SIGINT/SIGTERM)\n"
    "WAVE is KIND[:AMPLITUDE[:OFFSET[:PERIOD]]] with KIND sine, ramp, square or constant,\n"
    "PERIOD in seconds.\n";

const quirlo::tools::CommandLine args("quirlo-boxemu", kUsage);

}  // namespace

int main(int argc, char** argv) {
  using namespace quirlo;
  // Options only override the defaults they name: --analog 3=... replaces one sine and leaves the
  // other seven inputs as they were.
  tools::BoxConfig config = tools::BoxConfig::Defaults();
  tools::ToolLineOptions lineOptions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option through args.Next, which moves i past it so the loop
    // skips the value.
    auto value = [&] { return args.Next(argc, argv, i); };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      // Returns before any line is opened or any signal is installed.
      return 0;
    } else if (lineOptions.Take(args, argc, argv, i)) {
      // --device, --pty, --pty-link or --seconds
    } else if (arg == "--analog" || arg == "--freq") {
      const bool analog = arg == "--analog";
      // The option chooses the upper bound, 8 analog or 6 frequency inputs; the parsed index then
      // selects the array slot.
      auto w = tools::ParseIndexedWaveform(value(), analog ? 8 : 6);
      if (!w) args.Fail("bad waveform for " + arg);
      (analog ? config.analog.data() : config.frequency.data())[w->index] = w->wave;
    } else if (arg == "--digital-wave") {
      auto w = tools::ParseIndexedWaveform(value(), 8);
      if (!w) args.Fail("bad waveform for " + arg);
      // Such a bit is on while its waveform is above 0, on top of the fixed bits from --digital.
      config.digital[static_cast<std::size_t>(w->index)] = w->wave;
    } else if (arg == "--count") {
      const std::string v = value();
      // Split at the first '=': "2=-500" sets initialCount[1] to -500, and the value may span the
      // whole 32-bit signed range.
      const auto eq = v.find('=');
      if (eq == std::string::npos) args.Fail("bad value for --count");
      const long n = args.Integer(v.substr(0, eq), "--count", 1, 6, 0);
      config.initialCount[static_cast<std::size_t>(n - 1)] =
          static_cast<int32_t>(args.Integer(v.substr(eq + 1), "--count", INT32_MIN, INT32_MAX, 0));
    } else if (arg == "--digital") {
      config.digitalBits = static_cast<uint8_t>(args.Integer(value(), "--digital", 0, 255, 0));
    } else if (arg == "--quadrature") {
      // Six bits, one per frequency input, kept until the host sends its own mask.
      config.quadratureBits = static_cast<uint8_t>(args.Integer(value(), "--quadrature", 0, 63, 0));
    } else if (arg == "--analog-rate") {
      // A rate of 0 sends no packets of that kind, since Step then never finds one due.
      config.analogPerSecond = static_cast<int>(args.Integer(value(), "--analog-rate", 0, 1000, 0));
    } else if (arg == "--rate-rate") {
      config.ratePerSecond = static_cast<int>(args.Integer(value(), "--rate-rate", 0, 1000, 0));
    } else if (arg == "--corrupt") {
      config.corruptShare = args.Real(value(), "--corrupt", 0, 1);
    } else if (arg == "--seed") {
      config.seed = static_cast<uint32_t>(args.Integer(value(), "--seed", 0, 0xFFFFFFFFL, 0));
    } else {
      args.Fail("unknown option " + arg);
    }
  }
  // Checked only once every option has been read, so the line options may come in any order.
  lineOptions.Check(args);

  // Installed before the line opens; Run watches the returned flag and ends when a signal sets it.
  const auto& stop = tools::InstallStopSignals();
  tools::ToolLine line;
  // If the line cannot be opened, the program ends with status 1.
  if (!tools::OpenToolLine("quirlo-boxemu", lineOptions, 57600, line)) return 1;
  const int fd = line.fd;

  tools::BoxEmulator box(fd, config);
  // Without --seconds the duration is empty and Run goes on until a stop signal.
  box.Run(stop, tools::RunDuration(lineOptions.seconds));
  // The counts are written to standard error once Run has returned.
  const auto& s = box.Stats();
  std::cerr << "quirlo-boxemu: sent " << s.analogSent << " analog and " << s.rateSent
            << " rate packets (" << s.corrupted << " corrupted, " << s.dropped
            << " dropped); obeyed " << s.commandsObeyed << " commands, ignored "
            << s.commandsBad << " with a bad checksum\n";
  return 0;
}
