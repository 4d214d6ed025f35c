// The job information payloads over arbitrary texts: sizes stay within their limits, no
// control character or double quote reaches a string, and UTF-8 output stays valid UTF-8.
#include "keld/escapes.h"

#include <win32/text.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Splits the next string off the input: one byte gives its length in UTF-16 units, clipped to the
// whole units left. With size 6 and a first byte of 5, units is min(5, 2) = 2, so 5 bytes are used
// and 1 is left. Empty input yields an empty string and consumes nothing.
std::u16string Take(std::uint8_t const*& data, std::size_t& size) {
  std::size_t const units = size >= 1 ? std::min<std::size_t>(data[0], (size - 1) / 2) : 0;
  std::u16string text(units, u'\0');
  if (units) std::memcpy(text.data(), data + 1, units * 2);
  std::size_t const used = size ? 1 + units * 2 : 0;
  data += used;
  size -= used;
  return text;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Tab is let through only for the log strings, whose filter keeps it.
void CheckClean(std::string const& bytes, bool tabAllowed) {
  for (unsigned char c : bytes) Check(c != '"' && (c >= 0x20 || (tabAllowed && c == '\t')) && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // The first byte sets the flags and is also read by the first Take as the document's length.
  bool const ansi = size && (data[0] & 1);
  keld::JobInfo job;
  job.ansiLog = ansi;
  job.jobRead = size && (data[0] & 2);
  job.document = Take(data, size);
  job.jobUser = Take(data, size);
  job.machine = Take(data, size);
  job.port = Take(data, size);
  job.jobName = Take(data, size);
  for (auto const& call : keld::BuildJobEscapes(job)) {
    Check(std::size_t(call.inputSize) == call.data.size());
    std::string const bytes(call.data.begin(), call.data.end());
    switch (call.escape) {
      case keld::kEscJobName:
        Check(bytes.size() <= std::size_t(keld::kJobNameChars));
        CheckClean(bytes, false);
        break;
      case keld::kEscAccountJobName:
      case keld::kEscJobUserName:
        Check(bytes.size() <= std::size_t(keld::kJobTextBytes));
        CheckClean(bytes, false);
        break;
      case keld::kEscComputerName:
      case keld::kEscLogUserName:
      case keld::kEscReceptionTime:
      case keld::kEscPortName:
      case keld::kEscDocumentName:
        Check(bytes.size() <= std::size_t(keld::kLogTextBytes));
        CheckClean(bytes, true);
        // Log strings in the ANSI code page are not UTF-8, so only the UTF-8 output is checked.
        if (!ansi) Check(win32::is_valid_utf8(bytes));
        break;
      // The other escapes (accounting, colour blocks, forms) are not checked.
      default: break;
    }
  }
  return 0;
}
