/*
 * Dialog that asks for an export format and whether to open the written file, then exports the
 * chart given to ExportChart. Each format is a radio item whose id is its TExportFormat value.
 * Save hides the dialog and lets logic_ run the save, with Write as the step that writes the file;
 * logic_ can show the dialog again and asks hooks_ for the data folder. Write produces either a
 * picture from the chart or CSV text built from the chart's data and the delimiter, separator and
 * tag hooks.
 */
#include "quirlo/presentation/qt/exporter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {

TExporter::TExporter(UiService& ui, Hooks hooks, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      hooks_(std::move(hooks)),
      logic_(ui, {[this] { show(); }, [this] { return hooks_.dataFolder(); }}) {
  setObjectName("Exporter");
  setWindowTitle("Export Chart");
  // On top, without the system buttons: Save or Cancel end it.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  auto* box = new QGroupBox("Format", this);
  box->setObjectName("Format");
  auto* boxLayout = new QVBoxLayout(box);
  formats_ = new QButtonGroup(this);
  // The radio's id is the format's enum value, which is what Format and SetFormat convert to and
  // from.
  for (int i = 0; i < kExportFormatCount; ++i) {
    auto* radio = new QRadioButton(ExportFormatName(TExportFormat(i)), box);
    formats_->addButton(radio, i);
    boxLayout->addWidget(radio);
  }
  // The first format starts checked, so checkedId has a format to return from the start.
  formats_->button(0)->setChecked(true);
  openFile_ = new QCheckBox("Open file", this);
  openFile_->setObjectName("OpenFile");
  openFile_->setChecked(true);
  auto* save = new QPushButton("&Save...", this);
  save->setObjectName("SaveBtn");
  save->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("CancelBtn");
  connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
  // Cancel only hides; the chart remembered by ExportChart stays set.
  connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(openFile_);
  layout->addLayout(buttons);
}

void TExporter::ExportChart(TChartFrame* chart) {
  // Remembers the chart that Save will export; the dialog then waits for Save or Cancel.
  chart_ = chart;
  show();
  raise();
}

TExportFormat TExporter::Format() const { return TExportFormat(formats_->checkedId()); }

void TExporter::SetFormat(TExportFormat format) { formats_->button(int(format))->setChecked(true); }

void TExporter::SaveClick() {
  // Hidden first; logic_ can bring it back through the show callback.
  hide();
  if (!chart_) return;
  logic_.Save(Format(), openFile_->isChecked(),
              [this](TExportFormat format, const std::string& path) { return Write(format, path); });
}

std::string TExporter::Write(TExportFormat format, const std::string& path) {
  // Write answers with text that logic_.Save receives, here a message when no chart is set.
  if (!chart_) return "the chart is gone";
  // Every format except CSV is written by the chart as a picture.
  if (format != TExportFormat::Csv) return chart_->SavePicture(format, path);
  TExportTextFormat text;
  // Without a delimiter hook the CSV uses ",", and without a separator hook it uses '.'.
  text.delimiter = hooks_.delimiter ? hooks_.delimiter() : ",";
  text.decimalSeparator = hooks_.decimalSeparator ? hooks_.decimalSeparator() : '.';
  text.tagAt = hooks_.eventTagAt;
  return ReplaceFileContents(path, ChartExportText(chart_->ExportData(hooks_.channelName,
                                                                      hooks_.channelUnits),
                                                   text));
}

}  // namespace quirlo::presentation
