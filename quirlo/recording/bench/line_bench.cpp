// One recorded line of 24 values three ways: the recorder's (std::to_chars into a reused
// buffer), snprintf into a reused buffer, and an ostringstream. Counters: allocations per line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "../../acquisition/bench/allocation_counter.h"
#include "quirlo/recording/record_format.h"

namespace {

using quirlo::recording::kRecordedChannels;

// Builds 24 test values of mixed sign and size. Note that i / 7 is integer division, so the factor
// is 1 for i below 7 and 2 for i from 7 to 13. For example, i = 1 gives -3.7 / 1000 = -0.0037.
std::array<double, kRecordedChannels> Values() {
  std::array<double, kRecordedChannels> v{};
  for (int i = 0; i < kRecordedChannels; ++i) v[i] = std::pow(-3.7, i % 9) * (1.0 + i / 7.0) / 1000;
  return v;
}

const quirlo::recording::TClockTime kTime{2026, 12, 13, 14, 3, 7, 250};

void BM_LineToChars(benchmark::State& state) {
  const auto values = Values();
  std::string line;
  line.reserve(4096);
  // The counter is read after setup, so only allocations made inside the timed loop are counted.
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    quirlo::recording::BuildDataLine(line, kTime, true, values, ',', '.');
    benchmark::DoNotOptimize(line.data());
  }
  // Allocations made during the loop, divided by the number of iterations. With a reused buffer
  // this should stay near zero.
  state.counters["allocs/line"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LineToChars);

void BM_LineSnprintf(benchmark::State& state) {
  const auto values = Values();
  char line[8192];
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    // snprintf returns the number of characters it wrote, and n adds them up so each field is
    // appended after the previous one.
    int n = std::snprintf(line, sizeof line, "%02d:%02d:%02d.%03d", kTime.hour, kTime.minute,
                          kTime.second, kTime.millisecond);
    for (double v : values) {
      // A result of -1 means the value is written as a bare "0", matching the recorder's table.
      const int decimals = quirlo::recording::RecordedDecimals(v);
      n += decimals < 0 ? std::snprintf(line + n, sizeof line - n, ",0")
                        : std::snprintf(line + n, sizeof line - n, ",%.*f", decimals, v);
    }
    benchmark::DoNotOptimize(line);
  }
  state.counters["allocs/line"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LineSnprintf);

void BM_LineOstringstream(benchmark::State& state) {
  const auto values = Values();
  const uint64_t before = gAllocations.load();
  for (auto _ : state) {
    // A new stream is made on every iteration, so its buffer allocations count against each line.
    std::ostringstream out;
    out << std::setfill('0') << std::setw(2) << kTime.hour << ':' << std::setw(2) << kTime.minute
        << ':' << std::setw(2) << kTime.second << '.' << std::setw(3) << kTime.millisecond;
    // std::fixed makes setprecision set the number of digits after the decimal point.
    out << std::fixed;
    for (double v : values) {
      const int decimals = quirlo::recording::RecordedDecimals(v);
      if (decimals < 0) {
        out << ",0";
      } else {
        out << ',' << std::setprecision(decimals) << v;
      }
    }
    // str() returns a new string, which adds to the per-line allocation count.
    std::string line = out.str();
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["allocs/line"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LineOstringstream);

}  // namespace

BENCHMARK_MAIN();
