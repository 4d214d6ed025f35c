// Arbitrary bytes as one stored slot: its compiled form must give the walk's result bit
// for bit (any NaN equals any NaN), and neither may crash, hang or read outside the slot.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "../src/math_program.h"
#include "../src/math_reference.h"

namespace qa = quirlo::acquisition;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Channel values with zeros of both signs, infinities and a NaN among ordinary ones.
  static const auto inputs = [] {
    struct {
      qa::TChannelValueArray channels{};
      std::array<double, qa::kChannelCount> integrals{};
    } v;
    const double special[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e308, 5e-324};
    for (int i = 0; i < qa::kChannelCount; ++i) {
      v.channels[i] = i < 7 ? special[i] : 1.5 * i - 20.0;
      v.integrals[i] = i >= 17 ? special[i - 17] : 0.25 * i;
    }
    return v;
  }();

  // The bytes go into an 80-byte slot the way a file fills one; the text is what the table
  // reads from it.
  char slot[qa::kMathSlotSize] = {};
  if (size > 0) std::memcpy(slot, data, std::min(size, sizeof slot));
  const std::string_view text(slot, ::strnlen(slot, qa::kMathTextLimit));

  const qa::TMathProgram program = qa::TMathProgram::Compile(text);
  if (program.UsesWalker()) std::abort();  // every text of 79 bytes fits the buffers
  for (double time : {0.0, 3.25}) {
    const qa::TMathInputs in{inputs.channels, time, inputs.integrals};
    const double compiled = program.Run(in);
    const double walked = qa::EvaluateMathReference(text, in);
    const bool same = (std::isnan(compiled) && std::isnan(walked)) ||
                      std::bit_cast<uint64_t>(compiled) == std::bit_cast<uint64_t>(walked);
    if (!same) std::abort();
  }
  return 0;
}
