/*
 * Checks DigestSavedFile against a plain read of the same recording. MakeFile writes a synthetic
 * file and AllRows reads it back in full as the reference, and Holds looks for an exact point in a
 * digested series. The first test digests files on both sides of a 64-point budget and checks line
 * and tag counts, each bucket's extremes, ordering and tag placement. The second test covers a
 * cancel flag that is already set, the progress callback's first and last values, and the
 * DigestSummary text.
 */
#include "quirlo/recording/saved_file_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/record_format.h"

namespace quirlo::recording {
namespace {

// A recording of `lines` lines one second apart, noisy values and a tag on every 7th line.
std::filesystem::path MakeFile(const testing::TempDir& dir, int lines) {
  const auto path = dir.path() / "run.csv";
  std::ofstream out(path, std::ios::binary);
  out << BuildHeader({}, {}, false, ',');
  // Seeding with the line count makes each file size produce the same values on every run.
  std::mt19937 random(lines);
  std::uniform_real_distribution<double> noise(-100, 100);
  std::string line;
  for (int i = 0; i < lines; ++i) {
    std::array<double, kRecordedChannels> v{};
    for (double& x : v) x = noise(random);
    // Line i falls i seconds after midnight, so for example i = 3725 becomes 01:02:05.
    const TClockTime t{2026, 1, 1, i / 3600, i / 60 % 60, i % 60, 0};
    BuildDataLine(line, t, false, v, ',', '.');
    if (i % 7 == 3) line += ",tag " + std::to_string(i) + ", with a comma";
    out << line << "\r\n";
  }
  return path;
}

// A separate reader with no budget gives the rows every digest is judged against. EXPECT is used
// because a function that returns a value cannot use ASSERT.
std::vector<TCsvRow> AllRows(const std::filesystem::path& file) {
  TCSVReader reader;
  EXPECT_TRUE(reader.Open(file, ',', nullptr));
  std::vector<TCsvRow> rows;
  TCsvRow row;
  while (reader.Next(row)) rows.push_back(row);
  return rows;
}

// x and y are compared exactly, so a point counts only if the digest kept a line's own numbers
// unaltered.
bool Holds(const std::vector<TDigestPoint>& series, double x, double y) {
  return std::any_of(series.begin(), series.end(),
                     [&](const TDigestPoint& p) { return p.x == x && p.y == y; });
}

TEST(SavedFileDigest, KeepsEveryLineWithinTheBudgetElseEachBucketsExtremesAndAllTags) {
  constexpr std::size_t kBudget = 64;
  // 0 and 64 lines are within the budget, 65 is just over it, and 1000 is far over.
  for (int lines : {0, 64, 65, 1000}) {
    SCOPED_TRACE(lines);
    testing::TempDir dir;
    const auto file = MakeFile(dir, lines);
    const std::vector<TCsvRow> rows = AllRows(file);
    TCSVReader reader;
    ASSERT_TRUE(reader.Open(file, ',', nullptr));
    const TSavedFileDigest d = DigestSavedFile(reader, {}, nullptr, kBudget);
    ASSERT_EQ(d.lines, rows.size());
    std::size_t tagged = 0;
    for (const TCsvRow& r : rows) tagged += !r.label.empty();
    EXPECT_EQ(d.tags, tagged);

    // Within the budget each bucket holds one line, so every channel's series must match the rows
    // one for one. Labels are checked on channel 0 only.
    if (rows.size() <= kBudget) {
      EXPECT_EQ(d.bucketLines, 1u);
      for (int k = 0; k < kRecordedChannels; ++k) {
        ASSERT_EQ(d.Series[k].size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
          EXPECT_EQ(d.Series[k][i].x, rows[i].x);
          EXPECT_EQ(d.Series[k][i].y, rows[i].values[k]);
          if (k == 0) {
            EXPECT_EQ(d.Series[k][i].label, rows[i].label);
          }
        }
      }
      continue;
    }
    const std::size_t s = d.bucketLines;
    EXPECT_GT(s, 1u);
    for (int k = 0; k < kRecordedChannels; ++k) {
      // Bounded, in file order, and each bucket's lowest and highest point present.
      EXPECT_LE(d.Series[k].size(), kBudget + (k == 0 ? tagged : 0));
      EXPECT_TRUE(std::is_sorted(d.Series[k].begin(), d.Series[k].end(),
                                 [](const auto& a, const auto& b) { return a.x < b.x; }));
      for (std::size_t b = 0; b < rows.size(); b += s) {
        const auto first = rows.begin() + static_cast<long>(b);
        const auto last = rows.begin() + static_cast<long>(std::min(b + s, rows.size()));
        const auto [lo, hi] = std::minmax_element(
            first, last, [k](const TCsvRow& a, const TCsvRow& c) { return a.values[k] < c.values[k]; });
        EXPECT_TRUE(Holds(d.Series[k], lo->x, lo->values[k])) << "bucket at line " << b;
        EXPECT_TRUE(Holds(d.Series[k], hi->x, hi->values[k])) << "bucket at line " << b;
      }
    }
    // Every tag is on channel 1, whole, at its line's point.
    std::vector<std::string> labels;
    // Labels in series order must equal the tags in file order, and each tagged line's own point
    // must be present.
    for (const TDigestPoint& p : d.Series[0]) {
      if (!p.label.empty()) labels.push_back(p.label);
    }
    std::vector<std::string> expected;
    for (const TCsvRow& r : rows) {
      if (!r.label.empty()) {
        expected.push_back(r.label);
        EXPECT_TRUE(Holds(d.Series[0], r.x, r.values[0]));
      }
    }
    EXPECT_EQ(labels, expected);
  }
}

TEST(SavedFileDigest, CancelEndsThePassAndSummaryNamesTheCounts) {
  testing::TempDir dir;
  TCSVReader reader;
  ASSERT_TRUE(reader.Open(MakeFile(dir, 20000), ',', nullptr));
  // The flag is set before the call, and the result must still report that it was cancelled.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(DigestSavedFile(reader, {}, &cancel).cancelled);

  // MakeFile reuses "run.csv", so this call overwrites the 20000-line file and the same reader is
  // opened again on it.
  ASSERT_TRUE(reader.Open(MakeFile(dir, 3), ',', nullptr));
  std::vector<double> progress;
  const TSavedFileDigest d = DigestSavedFile(reader, [&](double f) { progress.push_back(f); });
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_EQ(progress.back(), 1.0);
  // 72 points are 3 lines times 24 channels, which is every line kept. The times run over seconds
  // 0 to 2, and there are no tags because the first tag needs a fourth line.
  EXPECT_EQ(DigestSummary(d),
            "3 lines, 0 bad lines, 72 points kept, 00:00:00.000 to 00:00:02.000, 0 tags");
}

}  // namespace
}  // namespace quirlo::recording
