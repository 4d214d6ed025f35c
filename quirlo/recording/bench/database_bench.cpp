// Database rows: batched (one transaction per batch, as the writer does) beside autocommit
// (one transaction per row), on a real file with WAL and synchronous=FULL.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/record_database.h"

namespace {

using namespace quirlo::recording;

// Creates a fresh database in a temporary folder, builds `batch` rows once, then inserts the same
// rows on every iteration, so the rows/s rate is iterations × batch.
void Rows(benchmark::State& state, std::size_t batch) {
  quirlo::testing::TempDir dir;
  std::array<std::string, kRecordedChannels> names;
  for (int i = 0; i < kRecordedChannels; ++i) names[i] = "Channel " + std::to_string(i + 1);
  std::string error;
  auto db = TRecordDatabase::Create(dir.path() / "bench.db", names, &error);
  // If creation fails, the benchmark is skipped with the error text returned by Create.
  if (!db) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<TDatabaseRow> rows(batch);
  for (std::size_t i = 0; i < batch; ++i) {
    // Seconds cycle through i % 60, and channel c of row i holds c × 1.5 + i, e.g. row 2, channel
    // 3 gives 6.5.
    rows[i].time = {2026, 12, 13, 14, 3, static_cast<int>(i % 60), 0};
    for (int c = 0; c < kRecordedChannels; ++c) rows[i].values[c] = c * 1.5 + static_cast<double>(i);
  }
  for (auto _ : state) {
    if (!db->Insert(rows, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch),
                                                benchmark::Counter::kIsRate);
}

// 1000 rows per Insert call against one row per call. The single-row case is timed in microseconds
// because each call is short.
void BM_RowsBatched(benchmark::State& state) { Rows(state, 1000); }
void BM_RowsAutocommit(benchmark::State& state) { Rows(state, 1); }
BENCHMARK(BM_RowsBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RowsAutocommit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
