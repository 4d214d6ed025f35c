/*
 * Decides which channel boxes of the reset dialog can be ticked for each reset kind, using the
 * channel's total flag and its expression text. TChannelSelectLogic keeps the enabled and ticked
 * state of the boxes and a select-all toggle. It turns the ticks into reset flags for the channel
 * services.
 */
#include "quirlo/presentation/reset_channels.h"

namespace quirlo::presentation {

namespace {

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// Matching is a plain, case-sensitive substring search. Because "gtot" contains "tot", every
// channel enabled for the default kind is also enabled for kinds 2 and 4.
bool ResetBoxEnabled(int kind, bool isTotal, const std::string& expression) {
  switch (kind) {
    case 1: return Has(expression, "time");
    case 2: return Has(expression, "tot");
    case 3: return isTotal;
    case 4: return isTotal || Has(expression, "time") || Has(expression, "tot");
    default: return Has(expression, "gtot");  // 0 and any other kind below 4
  }
}

void TChannelSelectLogic::FormShow() {
  // Kinds above kSelectTotalsKind keep the enabled states from before.
  if (kind_ <= kSelectTotalsKind) {
    for (int i = 0; i < kBoxes; ++i)
      enabled_[i] = ResetBoxEnabled(kind_, services_.IsTotal(i), services_.ExpressionText(i));
  }
  ticked_.fill(false);
  selectAll_ = false;
  selectAllCaption_ = kSelectAllCaption;
}

void TChannelSelectLogic::SetTicked(int index, bool ticked) {
  // A disabled box cannot be ticked, whatever is asked.
  if (IsBox(index)) ticked_[index] = ticked && enabled_[index];
}

void TChannelSelectLogic::MakeSelection() {
  // When select-all is off, every enabled box is ticked; when it is on, every box is cleared. The
  // flag and the caption then flip.
  for (int i = 0; i < kBoxes; ++i) ticked_[i] = !selectAll_ && enabled_[i];
  selectAll_ = !selectAll_;
  selectAllCaption_ = selectAll_ ? kDeselectAllCaption : kSelectAllCaption;
}

void TChannelSelectLogic::SetResetFlags() {
  const TResetFlags flags = Selection();
  services_.OpenResetDialog(kResetSelected);
  services_.SetResetMode(&flags, kind_);
}

bool TChannelSelectLogic::Enabled(int index) const { return IsBox(index) && enabled_[index]; }

TResetFlags TChannelSelectLogic::Selection() const {
  TResetFlags flags{};
  for (int i = 0; i < kBoxes; ++i) flags[i] = ticked_[i] ? 1 : 0;
  return flags;
}

bool TChannelSelectLogic::ChannelTicked(int index) const { return IsBox(index) && ticked_[index]; }

}  // namespace quirlo::presentation
