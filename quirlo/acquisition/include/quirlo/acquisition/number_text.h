// Numbers as the program writes them for people and for other programs: the readouts, the
// serial output and the recorder all round through this one core, each with its own table of
// decimals.
#pragma once

#include <cstddef>

namespace quirlo::acquisition {

// Room for any finite double written by WriteFixed: 309 integer digits (DBL_MAX), a carry,
// a sign, a separator and up to kMaxFixedDecimals decimals.
inline constexpr int kMaxFixedDecimals = 17;
inline constexpr std::size_t kFixedTextCapacity = 309 + 1 + 1 + 1 + kMaxFixedDecimals;

// Writes the finite value v with exactly `decimals` decimals (0..kMaxFixedDecimals, trailing
// zeros kept) into out, which holds at least kFixedTextCapacity chars; answers the end.
//
// Rounding is half away from zero on the shortest decimal text that reads back as v (what the
// value "is" to a user), not on the exact binary fraction: 0.00015 is stored slightly below
// 0.00015 but writes as "0.0002" at 4 decimals, as 2.5 writes as "3" at none. A value that
// rounds to zero has no sign. No allocation, no locale: std::to_chars underneath.
// Not for NaN or infinities: each caller has its own text for them.
char* WriteFixed(char* out, double v, int decimals, char decimalSeparator);

}  // namespace quirlo::acquisition
