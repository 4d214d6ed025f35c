/*
 * Edits the math expression of one channel. EditExpression picks the channel, copies every channel
 * name under the acquisition lock, and fills the heading and field text. Ok normalizes, truncates,
 * checks and stores the typed text. Ok acts only after EditExpression, because it needs visible_
 * set and writes to editChannel_.
 */
#include "quirlo/presentation/math_editor.h"

#include <mutex>

#include "quirlo/acquisition/channel_table.h"
#include "quirlo/acquisition/math_validation.h"

namespace quirlo::presentation {

using acquisition::kChannelCount;

std::string MathHeading(const std::string& channelName) {
  return "Enter the math expression for " + channelName + ":";
}

// Symbols count from one: index 0 gives "ch1".
std::string ChannelSymbol(int index) { return "ch" + std::to_string(index + 1); }

TMathEditorLogic::TMathEditorLogic(acquisition::TAcquisitionState& state,
                                   acquisition::TMathExpressions& expressions, UiService& ui,
                                   TDisplayLink& displayLink)
    : state_(state), expressions_(expressions), ui_(ui), displayLink_(displayLink) {}

void TMathEditorLogic::EditExpression(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  editChannel_ = channel;
  {
    // The names are copied while holding AcquisitionLock, so the table cannot change under another
    // holder of the lock during the copy.
    std::lock_guard lock(state_.AcquisitionLock);
    for (int i = 0; i < kChannelCount; ++i)
      names_[i] = acquisition::FieldText(state_.Table[i].Name);
  }
  heading_ = MathHeading(names_[channel]);
  fieldText_ = expressions_.ExpressionText(channel);
  visible_ = true;
}

bool TMathEditorLogic::Ok(std::string_view typed) {
  if (!visible_) return false;
  std::string text = acquisition::NormalizeMathText(typed);
  // The field holds at most 79 characters; a longer text from elsewhere is checked as it
  // would be stored, so what is stored is always what passed.
  if (text.size() > acquisition::kMathTextLimit) text.resize(acquisition::kMathTextLimit);
  const acquisition::TMathCheck check = acquisition::CheckMathExpression(text);
  // After a failed check the editor stays visible and nothing is stored.
  if (check != acquisition::TMathCheck::Ok) {
    ui_.MessageBox(acquisition::MathCheckMessage(check), acquisition::kMathMessageCaption,
                   MsgIcon::None, MsgButtons::Ok);
    return false;
  }
  expressions_.SetExpression(editChannel_, text);
  fieldText_ = text;
  visible_ = false;
  // Reset buttons are refreshed only after an expression has been stored.
  displayLink_.RefreshResetButtons();
  return true;
}

}  // namespace quirlo::presentation
