// Building a job settings record from a model's defaults.
//
// AllDefaultQVDEVMODE fills the whole 1772-byte record from the model record and the model's
// default job settings table (both from the data layer); SetDefaultQVDEVMODE finds the model
// of an open printer from its driver and does the same. Values come from the data files as
// they are, apart from the repairs listed in the source; the merge puts the rest in range.
#pragma once

#include <keld/qvdevmode.h>

#include <win32/base.h>

namespace keld {

struct ModelRecord;

// Fills `record` with the defaults of the model `modelName` (the model record `info` is the
// one GetPrinterInfo returns for it; null: it is looked up). The device and model names are
// cut to 31 characters. A model the data layer does not know still gives a valid record: the
// fields its tables would supply are those of an empty defaults table, and the paper is the
// country's default paper (Letter or A4). Returns 1; 0 only without a record.
int AllDefaultQVDEVMODE(QVDEVMODE* record, ModelRecord* info, LPCWSTR deviceName, LPCWSTR modelName);

// The defaults of an open printer: its driver name (GetPrinterDriverW, level 2) is the model
// name. Returns 1, or 0 when the driver information cannot be read (the record is then left
// as it was).
int SetDefaultQVDEVMODE(QVDEVMODE* record, LPCWSTR deviceName, HANDLE printer);

}  // namespace keld
