// Capability queries (DrvDeviceCapabilities): what the printer offers under a job settings
// record.
//
// The list answers (papers, paper sizes, paper names, bins, bin names) come from one walk of
// the model's lists, so a count and the entries written for it always agree. A query with a
// null output returns the count; with an output it writes exactly that many entries.
#pragma once

#include <keld/model_layout.h>
#include <keld/qvdevmode.h>

#include <win32/base.h>
#include <win32/winddiui.h>

#include <vector>

namespace keld::ui {

class StringModule;

struct PaperEntry {
  WORD id;
  LONG width;   // 0.1 mm
  LONG length;
  WCHAR name[CCHPAPERNAME];
};
struct BinEntry {
  WORD id;
  WCHAR name[CCHBINNAME];
};

// The papers of DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES in order: the model's active list
// (with a finisher installed only papers that may go to bin 0, 17 or 18; never paper 264),
// then every user paper, then every user long paper. Names are
// filled when `strings` is given (the strings of models with capability EnvMode).
std::vector<PaperEntry> ListPapers(ModelRecord const* info, QVDEVMODE const& record, StringModule const* strings);
// The bins of DC_BINS and DC_BINNAMES: the automatic source, the installed sources of the
// model's list, then the paper types (512 and above, as dmDefaultSource takes them).
std::vector<BinEntry> ListBins(ModelRecord const* info, QVDEVMODE const& record, bool names);

// The answer for one capability under a built record; `output` may be null. -1 (as a DWORD)
// for capabilities this driver does not answer.
DWORD AnswerCapability(ModelRecord const* info, QVDEVMODE const& record, WORD capability, void* output);

// The entry point: builds the record of the printer (`devmode` may be null) and answers.
// 0 with ERROR_INVALID_PRINTER_NAME, nothing written, when the printer cannot be read.
DWORD DeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD capability, void* output,
                         DEVMODEW const* devmode);

}  // namespace keld::ui
