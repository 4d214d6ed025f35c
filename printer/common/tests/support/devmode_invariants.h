// What every job settings record that leaves the merge (or a conversion that ends in one) must
// hold, whatever the input was: each field inside its range, every string terminated inside
// its array, and the flags and derived fields consistent with the fields they follow.
//
// Shared by the merge and conversion tests and by the fuzz targets, which include the source
// file directly (they link the data layer only). Returns one line per broken rule, naming the
// field and its value; an empty list means the record holds.
#pragma once

#include "keld/model_layout.h"
#include "keld/qvdevmode.h"

#include <string>
#include <vector>

namespace keld::test {

// `info` is the model record of the record's model (GetPrinterInfo); null checks only the
// rules that need no model.
std::vector<std::string> DevmodeViolations(QVDEVMODE const& record, ModelRecord const* info);

// The violations as one text, for a test's failure message or a fuzzer's report.
std::string DescribeViolations(std::vector<std::string> const& violations);

}  // namespace keld::test
