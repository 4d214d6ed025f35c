/*
 * Turns the visible part of a chart into delimited text and runs the export dialog and file
 * writing. ChartExportText writes two header lines and then one line per sample of the first shown
 * series inside the axis range, with times from ExportTime and values from ExportNumber.
 * TExporterLogic::Save gets a folder from hooks_, shows a save dialog set up by
 * ExportDialogOptions, and passes the chosen path to a caller-supplied writer that returns an
 * error text or an empty string. Failures are shown in ui_ message boxes, and the file helpers
 * likewise return an empty string on success or an errno text.
 */
#include "quirlo/presentation/chart_export.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "quirlo/store/saver_io.h"

namespace quirlo::presentation {

namespace fs = std::filesystem;

namespace {

constexpr long long kMsPerDayInt = 86400000LL;
constexpr const char* kLineEnd = "\r\n";

// The first index whose key is >= lo, and one past the last whose key is <= hi.
std::pair<std::size_t, std::size_t> VisibleIndices(const std::vector<double>& keys, double lo,
                                                   double hi) {
  // The keys must be sorted ascending for these binary searches; the upper bound starts from
  // `first`, so a range with hi below lo gives an empty span.
  const auto first = std::lower_bound(keys.begin(), keys.end(), lo);
  const auto last = std::upper_bound(first, keys.end(), hi);
  return {std::size_t(first - keys.begin()), std::size_t(last - keys.begin())};
}

}  // namespace

std::string ExportTime(double x) {
  if (!std::isfinite(x)) return "0:00:00";
  // The whole part of x counts days and the fraction is the time of day: 45000.75 leaves 0.75,
  // which is 64800000 ms, printed as "18:00:00".
  const double day = x - std::floor(x);
  // Rounded to the millisecond first, as the clock shows it, then whole seconds.
  const long long ms = std::llround(day * double(kMsPerDayInt)) % kMsPerDayInt;
  // Hours are not zero-padded, so nine o'clock prints as "9:05:03".
  const long long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60;
  char text[16];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  return text;
}

std::string ExportNumber(double v, char decimalSeparator) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // Negative zero compares equal to zero, so this assignment replaces it with positive zero.
  if (v == 0.0) v = 0.0;  // no "-0"
  char buf[48];
  // to_chars is free of the process locale (Qt sets it from the environment).
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string text(buf, r.ptr);
  const auto e = text.find('e');
  if (e != std::string::npos) {
    // "1e-05" -> "1E-5", "1.5e+20" -> "1.5E20"
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    // Leading signs and zeros are skipped, and an exponent made only of those becomes "0".
    std::size_t digits = exponent.find_first_not_of("+-0");
    exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
    text = text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
  }
  // The separator is swapped last, after the exponent rewrite, and touches only the decimal point.
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

std::string ChartExportText(const TExportChart& chart, const TExportTextFormat& format) {
  const std::string& d = format.delimiter;
  // Every header field, the last included, is followed by the delimiter, and the data lines follow
  // the same pattern.
  std::string out = "Time" + d;
  for (const TExportSeries& s : chart.shown) out += s.name + d;
  out += kLineEnd;
  out += "hh:mm:ss" + d;
  for (const TExportSeries& s : chart.shown) out += s.units + d;
  out += kLineEnd;
  if (chart.shown.empty()) return out;  // nothing shown: the headers alone

  // The visible points of the first shown series; every line is timed by series 1. A line
  // needs a value of every shown series, so a shorter series ends the lines early.
  auto [first, end] = VisibleIndices(chart.shown.front().keys, chart.axisMin, chart.axisMax);
  end = std::min(end, chart.times.size());
  // A series with fewer values than the visible range shortens the output for all series.
  for (const TExportSeries& s : chart.shown) end = std::min(end, s.values.size());
  out.reserve(out.size() + (end > first ? end - first : 0) * (12 + chart.shown.size() * 12));
  for (std::size_t i = first; i < end; ++i) {
    const double x = chart.times[i];
    // Times come from chart.times rather than the first series' keys, so each time is checked
    // against the range again.
    if (x < chart.axisMin || x > chart.axisMax) continue;
    out += ExportTime(x);
    out += d;
    for (const TExportSeries& s : chart.shown) {
      out += ExportNumber(s.values[i], format.decimalSeparator);
      out += d;
    }
    if (format.tagAt) {
      const std::string tag = format.tagAt(x);
      // A tag text of "0" is taken to mean no tag and is left out.
      if (tag != "0") out += tag;
    }
    out += kLineEnd;
  }
  return out;
}

fs::path TemporaryTwin(const fs::path& path) {
  fs::path temp = path;
  // "data.csv" becomes ".data.csv.part.csv" in the same folder.
  temp.replace_filename("." + path.filename().string() + ".part" + path.extension().string());
  return temp;
}

std::string RenameOver(const fs::path& temp, const fs::path& path) {
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    // The reason is read before fs::remove, which could change errno, and the temporary file is
    // then removed without reporting its own error.
    const std::string reason = std::strerror(errno);
    std::error_code ec;
    fs::remove(temp, ec);
    return reason;
  }
  return {};
}

std::string ReplaceFileContents(const fs::path& path, const std::string& bytes) {
  // errno is cleared first, so a failure that sets no errno is reported as EIO.
  errno = 0;
  if (WriteFileDurably(path, bytes.data(), bytes.size())) return {};
  return std::strerror(errno != 0 ? errno : EIO);
}

const char* ExportFormatName(TExportFormat format) {
  // Indexed by the enum's value, so the order must match TExportFormat, as must kRows below.
  static const char* const kNames[] = {"CSV (Data)", "BMP", "JPEG", "HTML", "PDF"};
  return kNames[int(format)];
}

FileDialogOptions ExportDialogOptions(TExportFormat format, const fs::path& folder) {
  struct Row {
    const char* ext;
    const char* filter;
  };
  static const Row kRows[] = {
      {"csv", "Comma separated values (*.csv)|*.csv"},
      {"bmp", "Bitmap files (*.bmp)|*.bmp"},
      {"jpg", "JPEG files (*.jpg)|*.jpg"},
      {"htm", "HTML files (*.htm)|*.htm"},
      {"pdf", "PDF files (*.pdf)|*.pdf"},
  };
  const Row& row = kRows[int(format)];
  FileDialogOptions o;
  o.title = format == TExportFormat::Csv ? "Export chart data to a file"
                                         : "Export chart image to a file";
  o.defaultExt = row.ext;
  o.filter = row.filter;
  o.initialDir = folder.string();
  o.overwritePrompt = true;
  return o;
}

std::string TExporterLogic::Save(TExportFormat format, bool openFile, const Writer& writer) {
  fs::path folder;
  try {
    // A throwing dataFolder is reported, showDialog brings back the calling dialog, and the empty
    // result means nothing was saved.
    folder = hooks_.dataFolder();
  } catch (const std::exception& e) {
    ui_.MessageBox(e.what(), kExporterCaption, MsgIcon::Error, MsgButtons::Ok);
    if (hooks_.showDialog) hooks_.showDialog();
    return {};
  }
  const FileDialogOptions options = ExportDialogOptions(format, folder);
  const auto chosen = ui_.SaveFileDialog(options);
  if (!chosen) {
    if (hooks_.showDialog) hooks_.showDialog();
    return {};
  }
  // The default extension is added to the chosen name when needed, and that completed path is the
  // one written, shown and returned.
  const std::string path = ApplyDefaultExtension(*chosen, options.defaultExt);
  const std::string reason = writer(format, path);
  if (!reason.empty()) {
    ui_.MessageBox("Cannot write " + path + ": " + reason, kExporterCaption, MsgIcon::Error,
                   MsgButtons::Ok);
    return {};
  }
  // A file that cannot be opened is only reported; the path is still returned because the file was
  // written.
  if (openFile && !ui_.OpenWithDesktop(path)) {
    ui_.MessageBox("The file " + path + " could not be opened.", kExporterCaption,
                   MsgIcon::Error, MsgButtons::Ok);
  }
  return path;
}

}  // namespace quirlo::presentation
