// The math editor's checks of a typed expression, without widgets.
//
// The editor lower-cases the typed text and removes every blank, then runs three checks in
// a fixed order; the first that fails decides the message shown (captioned
// "Math Expression Message") and the stored expression stays as it was.
#pragma once

#include <string>
#include <string_view>

namespace quirlo::acquisition {

inline constexpr const char* kMathMessageCaption = "Math Expression Message";

enum class TMathCheck {
  Ok,
  InvalidReference,    // "The expression contains an invalid channel or function reference."
  IllegalOperation,    // "The expression contains an illegal operation."
  MissingParenthesis,  // "The expression has a missing parenthesis."
};

// The typed text in lower case with every blank removed.
std::string NormalizeMathText(std::string_view typed);

// The three checks, in order, on a normalised text. An empty text is Ok.
TMathCheck CheckMathExpression(std::string_view normalized);

// The message of a failed check ("" for Ok).
const char* MathCheckMessage(TMathCheck check);

}  // namespace quirlo::acquisition
