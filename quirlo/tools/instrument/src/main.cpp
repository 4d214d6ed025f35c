// quirlo-instrument: a serial instrument on a serial device or a pseudo-terminal.
#include <iostream>
#include <string>

#include "quirlo/tools/command_line.h"
#include "quirlo/tools/instrument.h"
#include "quirlo/tools/paced_run.h"
#include "quirlo/tools/sim_text.h"
#include "quirlo/tools/stop_signal.h"
#include "quirlo/tools/tool_line.h"

namespace {

const char kUsage[] =
    "usage: quirlo-instrument (--device PATH | --pty [--pty-link FILE]) [options]\n"
    "  --device PATH      use this serial device (--baud, 8N1)\n"
    "  --baud N           baud rate of --device (default 19200)\n"
    "  --pty              create a pseudo-terminal; its slave path is the first line of output\n"
    "  --pty-link FILE    also write the slave path into FILE\n"
    "  --field WAVE       one field of each line (repeat for more; default sine:10:50:5)\n"
    "  --rate HZ          lines per second (default 10)\n"
    "  --delimiter TEXT   field delimiter (default \",\"; T or tab for a tab)\n"
    "  --terminator NAME  LF, CR, CRLF (default) or LFCR\n"
    "  --decimals N       decimals of the values (default 2)\n"
    "  --bad SHARE        share of lines sent as garbage or cut short (0..1)\n"
    "  --seed N           seed of the bad-line choice\n"
    "  --listen FILE      append what the instrument receives to FILE\n"
    "  --seconds N        stop after N seconds (default: run until SIGINT/SIGTERM)\n"
    "WAVE is KIND[:AMPLITUDE[:OFFSET[:PERIOD]]] with KIND sine, ramp, square or constant,\n"
    "PERIOD in seconds.\n";

// One parser for the whole program, named for its messages; Next, Integer, Real and Fail read
// option values and end the program on a bad one.
const quirlo::tools::CommandLine args("quirlo-instrument", kUsage);

}  // namespace

int main(int argc, char** argv) {
  using namespace quirlo;
  tools::InstrumentConfig config;
  // Kept apart from config.fields so that the first --field replaces the default field instead of
  // adding to it.
  std::vector<tools::Waveform> fields;
  tools::ToolLineOptions lineOptions;
  // Held as long for the range check of --baud and narrowed to int only when the line is opened.
  long baud = 19200;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each call advances i past the value it returns, so a value is never read again as an option.
    auto value = [&] { return args.Next(argc, argv, i); };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (lineOptions.Take(args, argc, argv, i)) {
      // --device, --pty, --pty-link or --seconds
    } else if (arg == "--baud") {
      baud = args.Integer(value(), "--baud", 50, 4000000);
    } else if (arg == "--field") {
      auto w = tools::Waveform::Parse(value());
      if (!w) args.Fail("bad waveform for --field");
      fields.push_back(*w);
    } else if (arg == "--rate") {
      config.linesPerSecond = args.Real(value(), "--rate", 0, 1000);
    } else if (arg == "--delimiter") {
      config.delimiter = tools::DelimiterFromOption(value());
    } else if (arg == "--terminator") {
      auto t = tools::TerminatorFromName(value());
      if (!t) args.Fail("--terminator takes LF, CR, CRLF or LFCR");
      config.terminator = *t;
    } else if (arg == "--decimals") {
      config.decimals = static_cast<int>(args.Integer(value(), "--decimals", 0, 10));
    } else if (arg == "--bad") {
      config.badShare = args.Real(value(), "--bad", 0, 1);
    } else if (arg == "--seed") {
      // Any 32-bit value is a seed; with the same seed and settings the same lines are spoiled.
      config.seed = static_cast<uint32_t>(args.Integer(value(), "--seed", 0, 0xFFFFFFFFL));
    } else if (arg == "--listen") {
      config.listenFile = value();
    } else {
      args.Fail("unknown option " + arg);
    }
  }
  // Run only after every option is read, so --pty and --pty-link may come in either order.
  lineOptions.Check(args);
  if (!fields.empty()) config.fields = fields;

  // The returned flag is what Run polls each 10 ms step; SIGINT or SIGTERM ends the run through
  // it.
  const auto& stop = tools::InstallStopSignals();
  // line owns the pseudo-terminal or port behind fd and must outlive the instrument, which does
  // not own fd.
  tools::ToolLine line;
  if (!tools::OpenToolLine("quirlo-instrument", lineOptions, static_cast<int>(baud), line)) {
    return 1;
  }
  const int fd = line.fd;

  // The constructor throws when the listen file cannot be opened; that and any other exception end
  // the program with status 1.
  try {
    tools::Instrument instrument(fd, config);
    // Blocks until the stop flag is set or the --seconds limit has passed.
    instrument.Run(stop, tools::RunDuration(lineOptions.seconds));
    const auto& s = instrument.Stats();
    // The summary goes to stderr, keeping stdout for the slave path that scripts read.
    std::cerr << "quirlo-instrument: sent " << s.linesSent << " lines (" << s.badLines
              << " bad, " << s.dropped << " dropped); received " << s.bytesReceived
              << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "quirlo-instrument: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
