// quirlo-chart: sets up the main window's strip chart from the command line and stores its
// record ("chart"/"chartcfg.txt") in the program's folder. It starts from the stored record,
// or from a new chart's look with the main chart's 200-point window. Used by the
// demonstration script so that a first run shows several traces on their own axes.
//
// Run it while Quirlo is not running: Quirlo saves the chart's record when it ends.
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "quirlo/platform/program_folder.h"
#include "quirlo/presentation/graph_cfg.h"
#include "quirlo/store/saver.h"
#include "quirlo/tools/command_line.h"

namespace {

using namespace quirlo::presentation;

const char kUsage[] =
    "usage: quirlo-chart [--home DIR] [--show N,N,...] [--window-minutes M] [--show-all]\n"
    "  --show N,N,...        the traces shown (1-24); the others are hidden\n"
    "  --window-minutes M    length of the scrolling time window in minutes (at the chart's\n"
    "                        interval, 100 ms unless the record says otherwise)\n"
    "  --show-all            compress the whole run into the window instead of scrolling\n"
    "Without options it prints the record's traces, window and mode.\n";

const quirlo::tools::CommandLine args("quirlo-chart", kUsage);

void Print(const GRAPH_CFG& cfg) {
  std::cout << "points " << cfg.Points << ", interval " << cfg.Interval << " ms, window "
            << double(cfg.Points - 2) * cfg.Interval / 1000.0 << " s, "
            << (cfg.ShowAll ? "show all" : "scroll") << "\n";
  for (int i = 0; i < kChartSeriesCount; ++i) {
    if (!cfg.Series[i].Active) continue;
    std::cout << "trace " << i + 1 << " on axis code " << int(cfg.Series[i].AxisCode) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quirlo;
  InitProgramFolder(argc, argv);
  TSaver saver(ProgramFolder());
  GRAPH_CFG cfg = DefaultGraphCfg();
  try {
    if (!saver.Load(kChartFolder, kChartFile, cfg)) cfg.Points = kMainChartPoints;
  } catch (const SettingsFolderError& e) {
    std::cerr << "quirlo-chart: " << e.what() << "\n";
    return 1;
  }
  SanitizeGraphCfg(cfg);

  bool changed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--show") {
      bool shown[kChartSeriesCount] = {};
      std::stringstream list(args.Next(argc, argv, i));
      std::string item;
      while (std::getline(list, item, ',')) {
        shown[args.Integer(item, "--show", 1, kChartSeriesCount) - 1] = true;
      }
      for (int s = 0; s < kChartSeriesCount; ++s) cfg.Series[s].Active = shown[s] ? 1 : 0;
      changed = true;
    } else if (arg == "--window-minutes") {
      const double minutes = args.Real(args.Next(argc, argv, i), "--window-minutes", 0.001, 100000);
      // As the chart editor does: the window holds minutes x 60000 / interval + 1 samples.
      const double points = minutes * 60000.0 / cfg.Interval + 1.0;
      if (points > kChartMaxPoints) args.Fail("--window-minutes: too long a window at this interval");
      cfg.Points = std::max(uint32_t(points), kChartMinPoints);
      changed = true;
    } else if (arg == "--show-all") {
      cfg.ShowAll = 1;
      changed = true;
    } else {
      args.Fail("unknown option " + arg);
    }
  }
  if (!changed) {
    Print(cfg);
    return 0;
  }
  if (!saver.Save(kChartFolder, kChartFile, cfg)) {
    std::cerr << "quirlo-chart: the chart record could not be saved in "
              << ProgramFolder().string() << "\n";
    return 1;
  }
  Print(cfg);
  return 0;
}
