// Numbers as the program writes them for people and for other programs: the readouts, the
// serial output and the recorder all round through this one core, each with its own table of
// decimals.
#pragma once

#include <cstddef>
#include <string_view>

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

// The decimal separator of numbers that stand between fields separated by `delimiter`: the
// user's locale separator (LC_NUMERIC of the environment, the same in the windowed and the
// headless program), or '.' wherever that would equal the delimiter, so that "12,5" never
// splits into two fields. The recorded file, the live line, the serial output and the
// screen all use it, so a readout shows what the file holds.
char DecimalSeparatorFor(char delimiter);
// The same rule for a given locale separator.
char DecimalSeparatorFor(char delimiter, char localeSeparator);

// The screen's separator: DecimalSeparatorFor the delimiter the program records with. The
// delimiter may change while the program runs (the Delimiters dialog), so the screen follows
// the text the program keeps it in (the core does this for its own delimiter while it
// exists). Following nothing, the default delimiter ',' counts.
class TSharedText;
void FollowDelimiter(const TSharedText* delimiter);
// Stops following `delimiter` if it is the one followed (a newer one stays followed).
void UnfollowDelimiter(const TSharedText* delimiter);
char ScreenDecimalSeparator();

// Reads a number a person typed: blanks around it, an optional sign, digits with at most one
// decimal separator, which may be '.' or the locale's (so "12,5" and "12.5" both read as 12.5
// in a comma locale, whatever the screen showed). No exponent, no grouping. False, value
// unchanged, for anything else, an empty text or a number beyond the range of a double.
// Independent of the process's C locale.
bool ParseDecimal(std::string_view text, double& value);
// The same, with `otherSeparator` accepted beside '.' instead of the locale's.
bool ParseDecimal(std::string_view text, double& value, char otherSeparator);

}  // namespace quirlo::acquisition
