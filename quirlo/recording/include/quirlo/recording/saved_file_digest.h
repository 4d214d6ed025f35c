// What graphing a recorded file keeps of it: at most about 8192 points per channel and
// every event tag.
//
// A chart a few thousand pixels wide cannot show more, and a recording of days at 50 ms
// holds millions of lines, so the file is read once, in a streaming pass, into a digest of
// bounded size. Up to kGraphPointBudget lines every line is kept as it is. Beyond that the
// lines are cut into consecutive buckets of equal line count and each channel keeps the
// lowest and the highest point of each bucket, in file order, so every spike and dip still
// shows. The bucket size doubles whenever the buckets would outgrow the budget (two buckets
// merge by keeping the lower low and the higher high), so the pass needs no line count in
// advance and its memory never grows with the file.
//
// Tagged lines are kept apart (at most kGraphTagLimit; later ones are counted) and their
// points join channel 1, so that the tag sits on a real point of the curve.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quirlo/recording/csv_reader.h"

namespace quirlo::recording {

inline constexpr std::size_t kGraphPointBudget = 8192;
inline constexpr std::size_t kGraphTagLimit = 10000;

struct TDigestPoint {
  double x = 0.0;
  double y = 0.0;
  std::string label;  // channel 1 only: the line's tag
};

struct TSavedFileDigest {
  std::array<std::string, kRecordedChannels> FileNames;
  std::array<std::string, kRecordedChannels> FileUnits;
  std::array<std::vector<TDigestPoint>, kRecordedChannels> Series;
  std::uint64_t lines = 0;         // good data lines
  std::uint64_t bucketLines = 1;   // lines per bucket (1: every line kept)
  std::uint64_t tags = 0;          // tagged lines, kept or not
  std::uint64_t tagsDropped = 0;   // beyond kGraphTagLimit
  double firstX = 0.0, lastX = 0.0;
  TCsvFaults faults;
  bool cancelled = false;
};

// Reads the rest of an open reader into a digest. `progress` (may be empty) is called now
// and then with the fraction of the file read; `cancel` (may be null) ends the pass early
// with `cancelled` set. `budget` is kGraphPointBudget outside tests.
TSavedFileDigest DigestSavedFile(TCSVReader& reader,
                                 const std::function<void(double)>& progress = {},
                                 const std::atomic<bool>* cancel = nullptr,
                                 std::size_t budget = kGraphPointBudget);

// "<lines> lines, <bad> bad lines, <points> points kept, <first> to <last>, <tags> tags"
std::string DigestSummary(const TSavedFileDigest& digest);

}  // namespace quirlo::recording
