// The saved-file reader on a large recorder file: lines per second of TCSVReader::Next (the
// replay's and the graph's reading) and of the whole graph digest.
//
//   qrec_reader_bench --make FILE MB     writes a recorder file of about MB megabytes
//   qrec_reader_bench [benchmark flags]  reads $QUIRLO_READER_BENCH_FILE (made at 200 MB in
//                                        the temporary folder when unset and missing)
//
// compare_readers.sh runs this beside Python's csv module and pandas on the same file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "quirlo/recording/csv_reader.h"
#include "quirlo/recording/record_format.h"
#include "quirlo/recording/saved_file_digest.h"

namespace {

using namespace quirlo::recording;

// A recording at 50 ms: sines of every size the number format distinguishes, a tag now and
// then, written exactly as the recorder writes its lines.
void MakeRecording(const std::filesystem::path& path, std::uint64_t megabytes) {
  std::array<std::string, kRecordedChannels> names, units;
  for (int k = 0; k < kRecordedChannels; ++k) {
    names[k] = "Channel " + std::to_string(k + 1);
    units[k] = "Units";
  }
  std::ofstream out(path, std::ios::binary);
  out << BuildHeader(names, units, true, ',');
  std::string line, block;
  std::array<double, kRecordedChannels> v{};
  const std::uint64_t target = megabytes << 20;
  std::uint64_t written = 0;
  for (std::uint64_t i = 0; written < target; ++i) {
    const std::uint64_t ms = 8 * 3600000ULL + i * 50;
    const TClockTime t{2026, 12, 13, static_cast<int>(ms / 3600000 % 24),
                       static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                       static_cast<int>(ms % 1000)};
    for (int k = 0; k < kRecordedChannels; ++k)
      v[k] = std::sin(i * 0.001 * (k + 1)) * std::pow(10.0, k % 8 - 3);
    BuildDataLine(line, t, true, v, ',', '.');
    if (i % 1000 == 999) line += ",pump " + std::to_string(i);
    line += "\r\n";
    block += line;
    if (block.size() > (1 << 20)) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
  out << block;
}

std::filesystem::path BenchFile() {
  if (const char* env = std::getenv("QUIRLO_READER_BENCH_FILE")) return env;
  const auto path = std::filesystem::temp_directory_path() / "quirlo-reader-bench-200mb.csv";
  if (!std::filesystem::exists(path)) MakeRecording(path, 200);
  return path;
}

void BM_ReaderNext(benchmark::State& state) {
  const auto path = BenchFile();
  std::uint64_t lines = 0, bytes = 0;
  for (auto _ : state) {
    TCSVReader reader;
    if (!reader.Open(path, ',', nullptr)) state.SkipWithError("cannot open the file");
    TCsvRow row;
    while (reader.Next(row)) ++lines;
    bytes += reader.FileSize();
    benchmark::DoNotOptimize(row.values);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReaderNext)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_GraphDigest(benchmark::State& state) {
  const auto path = BenchFile();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    TCSVReader reader;
    if (!reader.Open(path, ',', nullptr)) state.SkipWithError("cannot open the file");
    lines += DigestSavedFile(reader).lines;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GraphDigest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// One field of each kind the recorder writes.
void BM_ParseValue(benchmark::State& state) {
  const char* fields[] = {"0", "-0.5000", "1235", "12.345", "0.00012345", "-99.99"};
  double v = 0;
  for (auto _ : state) {
    for (const char* f : fields) {
      ParseRecordedValue(f, v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_ParseValue);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    MakeRecording(argv[2], std::strtoull(argv[3], nullptr, 10));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
