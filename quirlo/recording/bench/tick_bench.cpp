// The record tick beside a 20 ms master timer that publishes the live line once a second, for
// a while at 50 ms and at 10 ms, with the real writer and with one that sleeps 500 ms in every
// write. Counters: lines lost (ticks minus lines in the file), overruns of either timer, and
// the record tick's 99th percentile in microseconds. QREC_TICK_SECONDS sets the length of a
// run (default 10; 60 for the full measure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/platform/tcp_server.h"
#include "quirlo/recording/recorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace quirlo::recording;
using namespace std::chrono;

int RunSeconds() {
  const char* text = std::getenv("QREC_TICK_SECONDS");
  const int s = text ? std::atoi(text) : 10;
  return s > 0 ? s : 10;
}

std::size_t CountLines(const std::filesystem::path& file) {
  const std::string bytes = quirlo::testing::ReadFileBytes(file);
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

void TickRun(benchmark::State& state) {
  const int intervalMs = static_cast<int>(state.range(0));
  const bool slow = state.range(1) != 0;
  for (auto _ : state) {
    quirlo::testing::TempDir dir;
    quirlo::TSaver saver(dir.path());
    quirlo::acquisition::TAcquisitionState acq;
    TRecorderOptions options;
    options.runTick = false;
    if (slow) {
      options.append = [](const std::filesystem::path& p, std::string_view text, std::string* e) {
        std::this_thread::sleep_for(500ms);
        return AppendLinesToFile(p, text, e);
      };
    }
    TRecordBufferForm recorder(acq, saver, {}, options);
    recorder.Startup();
    recorder.SetRecordInterval(intervalMs);
    const auto file = dir.path() / "bench.csv";
    recorder.RecorderCommand(kRecordNew, file);

    std::mutex durationsMutex;
    std::vector<double> durations;
    durations.reserve(200000);
    quirlo::PeriodicTimer tick;
    tick.Start(milliseconds(intervalMs), [&] {
      const auto start = steady_clock::now();
      recorder.RecordTick();
      const double us = duration<double, std::micro>(steady_clock::now() - start).count();
      std::lock_guard lock(durationsMutex);
      durations.push_back(us);
    });
    quirlo::PeriodicTimer master;
    int counter = 0;
    master.Start(milliseconds(20), [&] {
      if (++counter >= 50) {
        counter = 0;
        recorder.PublishLiveLine();
      }
    });
    std::this_thread::sleep_for(seconds(RunSeconds()));
    master.Stop();
    tick.Stop();
    recorder.RecorderCommand(kRecordStop);
    const std::size_t lines = CountLines(file) - 2;
    std::sort(durations.begin(), durations.end());
    const double p99 = durations.empty() ? 0 : durations[durations.size() * 99 / 100];
    state.counters["ticks"] = static_cast<double>(tick.Ticks());
    state.counters["lost_lines"] = static_cast<double>(tick.Ticks()) - static_cast<double>(lines);
    state.counters["tick_overruns"] = static_cast<double>(tick.Overruns());
    state.counters["master_overruns"] = static_cast<double>(master.Overruns());
    state.counters["tick_p99_us"] = p99;
    state.counters["tick_max_us"] = durations.empty() ? 0 : durations.back();
  }
}

BENCHMARK(TickRun)
    ->ArgNames({"interval_ms", "slow_writer"})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The once-a-second live line while a TCP client connected to the port never reads: the
// master timer must not notice it (the server drops it once 64 KiB wait for it).
void BM_PublishLiveLineStalledClient(benchmark::State& state) {
  quirlo::testing::TempDir dir;
  quirlo::TSaver saver(dir.path());
  quirlo::acquisition::TAcquisitionState acq;
  quirlo::TcpServer tcp;
  std::string error;
  if (!tcp.Start({"127.0.0.1", 0}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(tcp.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  TRecorderHooks hooks;
  hooks.sendLiveLine = [&tcp](std::string_view line) { tcp.Send(line); };
  TRecorderOptions options;
  options.runTick = false;
  TRecordBufferForm recorder(acq, saver, hooks, options);
  {
    std::lock_guard lock(acq.AcquisitionLock);
    quirlo::acquisition::TChannelValueArray v;
    v.fill(1e300);  // long lines: the client falls behind quickly
    acq.ChannelValue.Publish(v);
  }
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = steady_clock::now();
    recorder.PublishLiveLine();
    us.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
  }
  state.counters["slowest_call"] =
      static_cast<double>(std::max_element(us.begin(), us.end()) - us.begin());
  std::sort(us.begin(), us.end());
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
  state.counters["clients_left"] = static_cast<double>(tcp.ClientCount());
  ::close(fd);
}
BENCHMARK(BM_PublishLiveLineStalledClient)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
