// TExporter ("Export Chart"): writes what a strip chart shows to a file, as delimited text
// (CSV) or as a BMP, JPEG, HTML or PDF picture, into the program's "Data" folder, and opens
// the file afterwards when "Open file" is ticked. The save sequence is TExporterLogic's.
#pragma once

#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <string>

#include "quirlo/presentation/chart_export.h"

class QButtonGroup;
class QCheckBox;

namespace quirlo::presentation {

class TChartFrame;

class TExporter : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    // The hub's channel name and units of series i.
    std::function<std::string(int)> channelName;
    std::function<std::string(int)> channelUnits;
    // The main chart's tag text at exactly x ("0": none); the main chart's tags serve for
    // every exported chart.
    std::function<std::string(double)> eventTagAt;
    std::function<std::string()> delimiter;
    std::function<char()> decimalSeparator;  // the readouts' separator
    // "Data" made when missing; throws with "Cannot create " + path.
    std::function<std::filesystem::path()> dataFolder;
  };
  TExporter(UiService& ui, Hooks hooks, QWidget* parent = nullptr);

  // Remembers the chart and shows the dialog.
  void ExportChart(TChartFrame* chart);
  TExportFormat Format() const;
  void SetFormat(TExportFormat format);
  // The "&Save..." button: hides the dialog and runs the save sequence.
  void SaveClick();
  // Writes the remembered chart in `format` to `path`; empty or the reason.
  std::string Write(TExportFormat format, const std::string& path);

 private:
  UiService& ui_;
  Hooks hooks_;
  TExporterLogic logic_;
  QPointer<TChartFrame> chart_;
  QButtonGroup* formats_ = nullptr;
  QCheckBox* openFile_ = nullptr;
};

}  // namespace quirlo::presentation
