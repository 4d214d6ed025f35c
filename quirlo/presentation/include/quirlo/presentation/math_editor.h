// The math expression editor ("Math Setup") and its examples page, without widgets.
//
// The channel set-up dialog opens the editor for one math channel (EditExpression). The
// editor shows the channel's name in its heading, the 24 channel names beside "ch1" …
// "ch24" and the stored expression. "OK" lower-cases the typed text, removes its blanks and
// runs the three checks; a failure is reported in a box and the editor stays open with the
// stored expression unchanged, a success stores the text, closes the editor and lets the
// readouts re-check their Reset and Zero buttons (a "time" or "tot" expression makes a
// channel resettable).
//
// Runs on the user-interface thread. Names are read from the channel table under the
// acquisition lock; TMathExpressions takes the lock itself when storing, so a store never
// overlaps an evaluation on the timer thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/math_expressions.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/display_link.h"

namespace quirlo::presentation {

inline constexpr const char* kMathSetupTitle = "Math Setup";
inline constexpr const char* kMathExamplesTitle = "Math Channel Applications - Examples";
inline constexpr const char* kMathExamplesHeading = "Math Channel Calculation Examples";

// The elements of the language, as the editor lists them.
struct TMathElementRow {
  const char* Symbol;
  const char* Meaning;
};
inline constexpr const char* kRealNumbersCaption = "Real Numbers";
// Help text only: numbers outside this range are neither refused nor clipped.
inline constexpr const char* kRealNumbersFrom = "-2147483647.0";
inline constexpr const char* kRealNumbersTo = "to";
inline constexpr const char* kRealNumbersUpTo = "2147483647.0";
inline constexpr const char* kChannelSymbolsCaption = "Channel Symbols";
inline constexpr const char* kOperatorsCaption = "Operators";
inline constexpr TMathElementRow kMathOperators[] = {
    {"+", "Addition"},      {"-", "Subtraction"}, {"*", "Multiplication"},
    {"/", "Division"},      {"( )", "Parantheses"},
};
inline constexpr const char* kFunctionsCaption = "Functions";
inline constexpr TMathElementRow kMathFunctions[] = {
    {"time", "Time"},
    {"tot[chx]", "Total"},
    {"gtot[chx]", "Group Total"},
};

// The rows of the examples page.
struct TMathExample {
  const char* Label;
  const char* Example;
};
inline constexpr TMathExample kMathExamples[] = {
    {"Multivariable calculations", "ch17*ch23/40.8"},
    {"Totalizer", "ch1+ch2+ch3"},
    {"Averaging", "(ch6+ch7+ch8)/3"},
    {"Unit Conversion", "42*ch9"},
    {"Curve fitting", "5.2*ch17*ch17+2.4*ch17-548.0"},
    {"Absolute error", "ch17-ch23"},
    {"Relative error", "((ch17-ch23)/ch23)*100"},
    {"Functions", "tot[ch2)+tot[ch3]"},
};

// "Enter the math expression for " + name + ":".
std::string MathHeading(const std::string& channelName);
// "ch1" … "ch24" for 0-based index 0 … 23.
std::string ChannelSymbol(int index);

class TMathEditorLogic {
 public:
  TMathEditorLogic(acquisition::TAcquisitionState& state,
                   acquisition::TMathExpressions& expressions, UiService& ui,
                   TDisplayLink& displayLink);

  // Opens the editor for 0-based channel `channel` (ignored outside 0 … 23): sets
  // EditChannel and takes heading, names and the stored expression.
  void EditExpression(int channel);

  // "OK" with the field's text. True when the text passed the checks and was stored (the
  // editor is then closed); false when a message was shown (the editor stays open) or the
  // editor was not open.
  bool Ok(std::string_view typed);
  // "Cancel" or the window's close box: closes without change.
  void Cancel() { visible_ = false; }

  bool Visible() const { return visible_; }
  // Whether the editor is open for 0-based channel `channel`.
  bool Editing(int channel) const { return visible_ && editChannel_ == channel; }
  int EditChannel() const { return editChannel_; }
  const std::string& Heading() const { return heading_; }
  const std::array<std::string, acquisition::kChannelCount>& ChannelNames() const {
    return names_;
  }
  // The text the field shows: the stored expression on opening, the stored form after OK.
  const std::string& FieldText() const { return fieldText_; }

 private:
  acquisition::TAcquisitionState& state_;
  acquisition::TMathExpressions& expressions_;
  UiService& ui_;
  TDisplayLink& displayLink_;

  int32_t editChannel_ = 0;
  bool visible_ = false;
  std::string heading_;
  std::array<std::string, acquisition::kChannelCount> names_;
  std::string fieldText_;
};

}  // namespace quirlo::presentation
