// Writing what a strip chart shows to a file, without widgets: the text export of the visible
// data, the five save-dialog settings of the exporter, and the exporter's "Save" sequence
// (the "Data" folder, the save dialog, the write, opening the file).
//
// The text export holds exactly the visible part of the chart: the shown series in series
// order, the points between the bottom axis's limits. Times are written "h:nn:ss" (no
// leading zero), values in the general format with up to 15 significant digits and the
// decimal separator the readouts use, fields separated by the recorder's delimiter, lines
// ended by CR LF. A point that carries an event tag of the main chart gets its text as a last
// field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quirlo/platform/ui_service.h"

namespace quirlo::presentation {

struct TExportSeries {
  std::string name;
  std::string units;
  std::vector<double> keys;    // time, days
  std::vector<double> values;
};

// The chart as the text export sees it.
struct TExportChart {
  double axisMin = 0.0;  // the bottom axis's present limits
  double axisMax = 0.0;
  std::vector<double> times;          // the keys of series 1, which time every line
  std::vector<TExportSeries> shown;   // the shown series, in series order
};

struct TExportTextFormat {
  std::string delimiter = ",";
  char decimalSeparator = '.';
  // The main chart's tag text at exactly x; "0" stands for no tag.
  std::function<std::string(double)> tagAt;
};

// "9:05:03" for a time of day in days (whole seconds, hours without a leading zero).
std::string ExportTime(double x);
// Up to 15 significant digits, no trailing zeros, an exponent ("1E-5", "1.5E20") outside
// 1E-5..1E15; NAN, INF and -INF for the values that are no numbers.
std::string ExportNumber(double v, char decimalSeparator);
// The whole file: the two header lines and one line per visible point.
std::string ChartExportText(const TExportChart& chart, const TExportTextFormat& format);

// Replaces `path` with `bytes`: written to a temporary file beside it and renamed over it, so
// a failed write leaves the old file as it was. Empty on success, otherwise the reason.
std::string ReplaceFileContents(const std::filesystem::path& path, const std::string& bytes);
// Renames a finished temporary file over `path`; empty on success, otherwise the reason.
std::string RenameOver(const std::filesystem::path& temp, const std::filesystem::path& path);
// The temporary twin of `path` a writer fills before RenameOver; it keeps the extension.
std::filesystem::path TemporaryTwin(const std::filesystem::path& path);

// The "Format" choices, in the dialog's order.
enum class TExportFormat : uint8_t { Csv, Bmp, Jpeg, Html, Pdf };
inline constexpr int kExportFormatCount = 5;
const char* ExportFormatName(TExportFormat format);  // "CSV (Data)", "BMP", ...

// The save dialog for one format.
FileDialogOptions ExportDialogOptions(TExportFormat format, const std::filesystem::path& folder);

// The exporter's "Save..." without widgets.
class TExporterLogic {
 public:
  // Writes the chart in `format` to `path`; empty on success, otherwise the reason.
  using Writer = std::function<std::string(TExportFormat format, const std::string& path)>;
  struct Hooks {
    std::function<void()> showDialog;  // the exporter dialog comes back
    // Makes sure "Data" exists and answers its path; throws (with "Cannot create " + path)
    // when it can neither be found nor made.
    std::function<std::filesystem::path()> dataFolder;
  };
  TExporterLogic(UiService& ui, Hooks hooks) : ui_(ui), hooks_(std::move(hooks)) {}

  // The dialog is already hidden. The path written, or empty when nothing was written.
  std::string Save(TExportFormat format, bool openFile, const Writer& writer);

 private:
  UiService& ui_;
  Hooks hooks_;
};

inline constexpr const char* kExporterCaption = "Export Chart";

}  // namespace quirlo::presentation
