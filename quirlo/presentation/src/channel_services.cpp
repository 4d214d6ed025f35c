/*
 * Passes channel queries and zeroing straight to core_, with expression text taken from
 * core_.Math(), and hands UI requests to hooks_. Each hook is checked before it is called, so an
 * unset one turns its request into nothing.
 */
#include "quirlo/presentation/channel_services.h"

#include "quirlo/acquisition/quirlo_core.h"

namespace quirlo::presentation {

bool TLiveChannelServices::IsTotal(int channel) { return core_.IsTotal(channel); }

bool TLiveChannelServices::IsAnalog(int channel) { return core_.IsAnalog(channel); }

bool TLiveChannelServices::UsesTimeOrTotal(int channel) { return core_.UsesTimeOrTotal(channel); }

std::string TLiveChannelServices::ExpressionText(int channel) {
  return core_.Math().ExpressionText(channel);
}

void TLiveChannelServices::ZeroChannel(int channel) { core_.ZeroChannel(channel); }

void TLiveChannelServices::ShowChannel(int channel) {
  if (hooks_.showChannel) hooks_.showChannel(channel);
}

void TLiveChannelServices::OpenResetDialog(int target) {
  if (hooks_.openResetDialog) hooks_.openResetDialog(target);
}

// The flags pointer and the mode go to the hook unchanged.
void TLiveChannelServices::SetResetMode(const TResetFlags* flags, int mode) {
  if (hooks_.setResetMode) hooks_.setResetMode(flags, mode);
}

}  // namespace quirlo::presentation
