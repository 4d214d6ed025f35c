// PollSerialInputs runs on the master timer's 20 ms tick (every fifth one), so its cost is
// a share of that tick. Two figures:
//
//  BM_PollSerialInputs  the real poll over eight inputs on pseudo-terminals, each holding
//                       what its line holds (a pseudo-terminal passes at most 4 KB at a
//                       time), lines of five numbers: system calls, buffering, parsing and
//                       the hand-over to the computation.
//  BM_InputText8x8K     the text work alone for eight inputs of 8 KB of lines each (the
//                       most an input buffer holds): line buffer and parsing, no kernel.
//
// Goal: well under 0.5 ms per poll.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "quirlo/acquisition/serial_io.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"

namespace qa = quirlo::acquisition;

namespace {

std::string Lines(std::size_t bytes) {
  const std::string line = "12.345,678.9,-0.25,1000,3.14159\r\n";
  std::string text;
  while (text.size() + line.size() <= bytes) text += line;
  return text;
}

void BM_PollSerialInputs(benchmark::State& state) {
  const auto home = std::filesystem::temp_directory_path() / "qcore_serial_bench";
  std::filesystem::create_directories(home);
  quirlo::SetProgramFolder(home);
  std::vector<std::unique_ptr<quirlo::PseudoTerminal>> ptys;
  std::ofstream ini(home / "settings.ini");
  ini << "[PORTS]\n";
  for (int i = 0; i < qa::kSerialInputs; ++i) {
    ptys.push_back(std::make_unique<quirlo::PseudoTerminal>());
    ini << "COM" << i + 1 << "=" << ptys.back()->SlavePath() << "\n";
  }
  ini.close();
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ConsoleUiService ui;
  qa::TAcquisitionState acq;
  qa::TChannelComputation computation(acq);
  qa::TSerialIo io(acq, computation, dispatcher, ui);
  for (int i = 0; i < qa::kSerialInputs; ++i) {
    qa::TSerialInCfg cfg = qa::DefaultSerialInCfg();
    cfg.Port = i + 1;
    io.SetInputCfg(i, cfg);
    if (!io.OpenInputPort(i)) state.SkipWithError("cannot open a pseudo-terminal");
  }
  const std::string text = Lines(4000);
  uint64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& pty : ptys) (void)!::write(pty->MasterFd(), text.data(), text.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the kernel hands it over
    const uint64_t before = io.InputCounters(0).linesTaken;
    state.ResumeTiming();
    io.PollSerialInputs();
    state.PauseTiming();
    lines += io.InputCounters(0).linesTaken - before;
    state.ResumeTiming();
  }
  state.counters["lines/input/poll"] =
      benchmark::Counter(static_cast<double>(lines) / static_cast<double>(state.iterations()));
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_PollSerialInputs)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_InputText8x8K(benchmark::State& state) {
  const std::string text = Lines(qa::TLineBuffer::kCapacity);
  std::vector<qa::TLineBuffer> buffers(qa::kSerialInputs);
  std::array<double, qa::kSerialPositions> scratch{};
  std::array<double, qa::kSerialPositions> values{};
  uint64_t taken = 0;
  for (auto _ : state) {
    for (qa::TLineBuffer& b : buffers) {
      std::copy(text.begin(), text.end(), b.End());
      b.Added(text.size());
      b.TakeLines('\n', [&](std::string_view line) {
        const qa::TParsedLine p = qa::ParseSerialLine(line, ',', scratch);
        std::copy_n(scratch.begin(), p.count, values.begin());
        ++taken;
      });
    }
    benchmark::DoNotOptimize(values);
  }
  state.counters["lines/poll"] =
      benchmark::Counter(static_cast<double>(taken) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_InputText8x8K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
