// Building the job settings record an entry point works with: the model's defaults for the
// printer, then (when they apply) the printer's default record and the caller's record merged
// in, then the printer's device options.
//
// A caller's record is read to its dmSize + dmDriverExtra, at most the 1772 bytes of this
// driver's record, and never written: the merge works on a copy.
#pragma once

#include <keld/model_layout.h>
#include <keld/qvdevmode.h>

#include <win32/base.h>

#include <cstddef>
#include <vector>

namespace keld::ui {

// Bytes of a caller's record to read: dmSize + dmDriverExtra cut to 1772; 0 for no record (a
// null pointer or a dmSize that does not cover the size fields).
std::size_t CallerRecordBytes(DEVMODEW const* dm);

// Merges `bytes` of a caller's record (see CallerRecordBytes) into `record` through a private
// copy: the merge corrects its input in place, and a caller's record is never written.
void MergeCallerRecord(QVDEVMODE& record, void const* input, std::size_t bytes);

// Which records are merged over the defaults.
enum class PrinterDefault {
  Always,          // the printer's default record (when current), then the caller's
  WithoutCaller,   // the printer's default record only when the caller gives none
};

// Builds `record` for an open printer. `caller` may be null. Holds the module lock for the
// work. Returns 1, or 0 (last error ERROR_INVALID_PRINTER_NAME, record untouched) when the
// printer's driver cannot be read.
int BuildPrinterRecord(HANDLE printer, LPCWSTR printerName, DEVMODEW const* caller, PrinterDefault mode,
                       QVDEVMODE* record);

// The defaults of the printer with the current data versions stamped in (no merge, no device
// options). Returns 1, or 0 as above.
int BuildDefaultRecord(HANDLE printer, LPCWSTR printerName, QVDEVMODE* record);

// The printer's default record when it has this driver's size and the current version stamps
// of `current` (empty otherwise).
std::vector<BYTE> CurrentPrinterDefault(HANDLE printer, QVDEVMODE const& current);

// The printer's PRINTER_INFO_2W at the start of a buffer that also holds its texts and record
// (empty when the printer cannot be read).
std::vector<BYTE> ReadPrinterInfo2(HANDLE printer);

// The model record of a built record (null when its model is not loaded).
ModelRecord* RecordModel(QVDEVMODE const& record);

}  // namespace keld::ui
