/*
 * Reads a recorded CSV once and cuts each channel down to a bounded set of points for a graph,
 * keeping the lowest and highest point of every run of lines so that peaks survive. TDigestBuilder
 * starts with one line per bucket. When the bucket count reaches its limit, neighbouring buckets
 * merge: into groups of 4 at the first merge, and of 2 after that, so buckets hold 1, 4, 8, 16…
 * lines. Tagged lines, up to kGraphTagLimit, are collected apart and woven into channel 1's points
 * by line index. DigestSummary turns a digest into one line of text.
 */
#include "quirlo/recording/saved_file_digest.h"

#include <cstdio>

namespace quirlo::recording {

namespace {

// The lowest and the highest point of a run of consecutive lines (pos = line index).
struct TBucket {
  double minX, minY, maxX, maxY;
  std::uint64_t minPos, maxPos;
};

struct TTaggedLine {
  std::uint64_t pos;
  double x, y;
  std::string label;
};

class TDigestBuilder {
 public:
  // Every channel keeps at least 8 points.
  explicit TDigestBuilder(std::size_t budget) : budget_(budget < 8 ? 8 : budget) {
    for (auto& b : buckets_) b.reserve(budget_);
  }

  void Add(const TCsvRow& row) {
    const std::uint64_t pos = count_++;
    // A new bucket starts on the first row or when the last bucket is full, after merging if the
    // limit is reached. With budget 8, the 9th row merges 8 single-line buckets into 2 buckets of
    // 4. Once 4 full buckets of 4 exist, the 17th row merges them into 2 buckets of 8.
    if (inLast_ == bucketLines_ || buckets_[0].empty()) {
      if (buckets_[0].size() == MaxBuckets()) Merge(bucketLines_ == 1 ? 4 : 2);
      for (int k = 0; k < kRecordedChannels; ++k) {
        const double y = row.values[k];
        buckets_[k].push_back({row.x, y, row.x, y, pos, pos});
      }
      inLast_ = 1;
      return;
    }
    ++inLast_;
    for (int k = 0; k < kRecordedChannels; ++k) {
      TBucket& b = buckets_[k].back();
      const double y = row.values[k];
      // On a tie, the earlier line stays.
      if (y < b.minY) b.minX = row.x, b.minY = y, b.minPos = pos;
      if (y > b.maxY) b.maxX = row.x, b.maxY = y, b.maxPos = pos;
    }
  }

  std::uint64_t BucketLines() const { return bucketLines_; }
  std::uint64_t Count() const { return count_; }

  // Channel k's points in file order; tagged lines join channel 1 (index 0).
  std::vector<TDigestPoint> Points(int k, const std::vector<TTaggedLine>& tags) const {
    std::vector<TDigestPoint> out;
    out.reserve(buckets_[k].size() * 2 + (k == 0 ? tags.size() : 0));
    auto tag = tags.begin();
    // For channel 1, tags on earlier lines are emitted as points of their own first. A tag on
    // exactly this line labels the point instead of adding a second one.
    auto emit = [&](std::uint64_t pos, double x, double y) {
      if (k == 0) {
        for (; tag != tags.end() && tag->pos < pos; ++tag) out.push_back({tag->x, tag->y, tag->label});
        if (tag != tags.end() && tag->pos == pos) {
          out.push_back({x, y, tag->label});
          ++tag;
          return;
        }
      }
      out.push_back({x, y, {}});
    };
    for (const TBucket& b : buckets_[k]) {
      // A bucket gives one point when its lowest and highest are the same line, or else two in
      // line order, so each series stays in file order.
      if (b.minPos == b.maxPos) {
        emit(b.minPos, b.minX, b.minY);
      } else if (b.minPos < b.maxPos) {
        emit(b.minPos, b.minX, b.minY);
        emit(b.maxPos, b.maxX, b.maxY);
      } else {
        emit(b.maxPos, b.maxX, b.maxY);
        emit(b.minPos, b.minX, b.minY);
      }
    }
    if (k == 0) {
      // Tags after the last kept point are appended at the end.
      for (; tag != tags.end(); ++tag) out.push_back({tag->x, tag->y, tag->label});
    }
    return out;
  }

 private:
  // Single lines fill the whole budget; buckets of two or more points half of it.
  std::size_t MaxBuckets() const { return bucketLines_ == 1 ? budget_ : budget_ / 2; }

  // Folds each run of `group` buckets into one, keeping the lowest minimum and the highest maximum
  // (the earlier wins on ties). A trailing short group still becomes one bucket. The work is done
  // in place because out never passes i.
  void Merge(std::size_t group) {
    for (auto& series : buckets_) {
      std::size_t out = 0;
      for (std::size_t i = 0; i < series.size(); i += group, ++out) {
        TBucket m = series[i];
        for (std::size_t j = i + 1; j < i + group && j < series.size(); ++j) {
          const TBucket& b = series[j];
          if (b.minY < m.minY) m.minX = b.minX, m.minY = b.minY, m.minPos = b.minPos;
          if (b.maxY > m.maxY) m.maxX = b.maxX, m.maxY = b.maxY, m.maxPos = b.maxPos;
        }
        series[out] = m;
      }
      series.resize(out);
    }
    bucketLines_ *= group;
  }

  std::size_t budget_;
  std::array<std::vector<TBucket>, kRecordedChannels> buckets_;
  std::uint64_t bucketLines_ = 1;
  std::uint64_t inLast_ = 0;  // lines in the last bucket
  std::uint64_t count_ = 0;
};

// Rounds days to whole milliseconds and shows the time of day, with a "+Nd " prefix from one day
// on. For example, 1.5 days gives 129600000 ms, shown as "+1d 12:00:00.000". The temporary string
// behind c_str lives until the end of the statement, so it outlasts snprintf.
std::string TimeText(double days) {
  const long long ms = static_cast<long long>(days * 86400000.0 + 0.5);
  char text[48];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld.%03lld",
                ms >= 86400000LL ? ("+" + std::to_string(ms / 86400000LL) + "d ").c_str() : "",
                ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

}  // namespace

TSavedFileDigest DigestSavedFile(TCSVReader& reader, const std::function<void(double)>& progress,
                                 const std::atomic<bool>* cancel, std::size_t budget) {
  TSavedFileDigest digest;
  digest.FileNames = reader.FileNames();
  digest.FileUnits = reader.FileUnits();
  TDigestBuilder builder(budget);
  std::vector<TTaggedLine> tags;
  TCsvRow row;
  // An empty or unknown size becomes 1, which avoids a division by zero in the progress ratio.
  const double size = reader.FileSize() > 0 ? static_cast<double>(reader.FileSize()) : 1.0;
  if (progress) progress(0.0);
  while (reader.Next(row)) {
    if (builder.Count() == 0) digest.firstX = row.x;
    digest.lastX = row.x;
    if (!row.label.empty()) {
      ++digest.tags;
      // Every tag is counted, but only the first kGraphTagLimit are kept. Count() is read before
      // Add, so pos is this row's index.
      if (tags.size() < kGraphTagLimit) {
        tags.push_back({builder.Count(), row.x, row.values[0], row.label});
      } else {
        ++digest.tagsDropped;
      }
    }
    builder.Add(row);
    // Every 16384 lines (0x3fff mask), cancel is checked and progress is reported. A cancelled
    // digest is still built from the lines read so far.
    if ((builder.Count() & 0x3fff) == 0) {
      if (cancel && cancel->load(std::memory_order_relaxed)) {
        digest.cancelled = true;
        break;
      }
      if (progress) progress(static_cast<double>(reader.BytesRead()) / size);
    }
  }
  digest.lines = builder.Count();
  digest.bucketLines = builder.BucketLines();
  for (int k = 0; k < kRecordedChannels; ++k) digest.Series[k] = builder.Points(k, tags);
  digest.faults = reader.Faults();
  if (progress && !digest.cancelled) progress(1.0);
  return digest;
}

// Yields, for example, "120 lines, 0 bad lines, 240 points kept, 00:00:01.000 to 00:02:00.000, 3
// tags". Without lines, the time range reads "no time".
std::string DigestSummary(const TSavedFileDigest& d) {
  std::size_t points = 0;
  for (const auto& s : d.Series) points += s.size();
  std::string text = std::to_string(d.lines) + " lines, " + std::to_string(d.faults.badLines) +
                     " bad lines, " + std::to_string(points) + " points kept, ";
  text += d.lines == 0 ? std::string("no time") : TimeText(d.firstX) + " to " + TimeText(d.lastX);
  text += ", " + std::to_string(d.tags) + " tags";
  if (d.tagsDropped > 0) text += " (" + std::to_string(d.tagsDropped) + " not shown)";
  if (d.faults.tornLastLine) text += ", last line torn";
  return text;
}

}  // namespace quirlo::recording
