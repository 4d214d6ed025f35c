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

// Fills `record` with the defaults of the model `modelName`. `info` is the model record that
// GetPrinterInfo returns for it; null: it is looked up, and the model loaded when it is not
// yet (a name the data files do not list gets the data layer's built-in defaults). The device
// and model names are cut to 31 characters. Without any model (empty name) the record is
// still valid: the fields the tables would supply are those of an empty defaults table, and
// the paper is the country's default paper (Letter or A4). Returns 1; 0 only without a record.
int AllDefaultQVDEVMODE(QVDEVMODE* record, ModelRecord* info, LPCWSTR deviceName, LPCWSTR modelName);

// The defaults of an open printer: its driver name (GetPrinterDriverW, level 2) is the model
// name. Returns 1, or 0 when the driver information cannot be read (the record is then left
// as it was).
int SetDefaultQVDEVMODE(QVDEVMODE* record, LPCWSTR deviceName, HANDLE printer);

}  // namespace keld
