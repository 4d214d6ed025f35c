// Private link between the printer calls and the job calls of the spooler.
#pragma once

#include "win32/base.h"

namespace win32::spool {

// Ends an open job of the printer handle without delivering it (ClosePrinter with a job open).
void drop_job(HANDLE printer);

}  // namespace win32::spool
