/*
 * Formats and parses numbers with the screen's decimal separator, so text that is shown and text
 * that is read back agree, and builds the message shown for rejected text.
 */
#include "quirlo/presentation/input_text.h"

#include "quirlo/acquisition/number_text.h"
#include "quirlo/presentation/numedit_value.h"

namespace quirlo::presentation {

std::string NumberText(double x) {
  return FormatFixed(x, AutoSetDecimals(x), acquisition::ScreenDecimalSeparator());
}

std::optional<double> ReadNumber(std::string_view text) {
  return ParseNumber(text, acquisition::ScreenDecimalSeparator());
}

std::string NotANumberMessage(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid number.";
}

}  // namespace quirlo::presentation
