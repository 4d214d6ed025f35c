// The plain evaluator of math expressions: walks the text once, character by character,
// exactly as the language is defined. The computation step does not call it (it runs the
// compiled form of math_program.h); it is the yardstick the compiled form is tested
// against, and the fallback for a text the compiler could not fit in its fixed buffers.
//
// The walk, over a text of at most 79 bytes:
//   expression  an empty text is 0. A term; then, character by character: end of text
//               ends it, "+" adds the next term, "-" subtracts it, anything else is skipped.
//   term        a factor; while the next character is "*" or "/", multiply by the next
//               factor, or divide by it, except that a divisor of 0 (either sign) makes
//               the running result +0.
//   factor      starts at 0 with a positive sign; one leading "+" is skipped or one "-"
//               makes it negative; then
//                 "("       the text up to the matching ")" (nesting counted) is walked as
//                           an expression of its own, and reading goes on after that ")".
//                           Without a matching ")" the group takes the rest of the text
//                           and is worth 0.
//                 "ch"      up to three digits make n: ChannelValue[n-1].
//                 "time"    the elapsed time.
//                 "tot[ch"  up to three digits make n, then one character (whatever it
//                           is, usually "]" or ")") is skipped: Integral[n-1].
//                 "gtot[ch" the same with up to two digits.
//                 otherwise a number: value = value*10 + digit for each digit; after a
//                           "." each further digit d adds d*s, where s starts at 1 and is
//                           multiplied by 0.1 before each such digit. No digits give 0.
//               The sign negates the value (so a negated 0 is -0).
//
// Details the language leaves open, settled here and kept by the compiled form:
//   - "ch", "tot[ch" or "gtot[ch" without a digit reads n = 0; the character after "ch" is
//     not consumed, the one after "tot[ch"/"gtot[ch" is (it is the bracket's place).
//   - A channel number outside 1 … 24 ("ch0", "ch25", "ch100", "tot[ch0]") reads 0; a
//     stored file may hold any of them, and there are only 24 values to read.
//   - Digits are the ASCII digits only; any other byte is just a character to skip.
// Every step either consumes a character or ends a term, and a group is walked from a
// shorter text, so the walk ends and never reads outside the text.
#pragma once

#include <string_view>

#include "quirlo/acquisition/math_expressions.h"

namespace quirlo::acquisition {

double EvaluateMathReference(std::string_view text, const TMathInputs& in);

}  // namespace quirlo::acquisition
