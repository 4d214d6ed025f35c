// What the readouts and the Reset Channels dialog ask about the data channels, and where
// their clicks lead.
//
// A readout shows "Reset" for a total or a math channel that computes with time or a total,
// and "Zero" for an analog channel; the Reset Channels dialog enables its boxes by the same
// kinds. Their clicks lead to the Reset Value dialog, to the tare of an analog input, and to
// the channel set-up with that channel selected. Everything here runs on the Qt thread.
#pragma once

#include <functional>
#include <string>

#include "quirlo/presentation/reset_value.h"

namespace quirlo::acquisition {
class QuirloCore;
}

namespace quirlo::presentation {

class TChannelServices {
 public:
  virtual ~TChannelServices() = default;
  virtual bool IsTotal(int channel) = 0;          // source: the total of a frequency input
  virtual bool IsAnalog(int channel) = 0;         // source: an analog input
  virtual bool UsesTimeOrTotal(int channel) = 0;  // a math channel whose text has "time"/"tot"
  virtual std::string ExpressionText(int channel) = 0;
  // Tares the analog input behind the channel.
  virtual void ZeroChannel(int channel) = 0;
  // Channel set-up with this channel selected.
  virtual void ShowChannel(int channel) = 0;
  // The Reset Value dialog: names the target (a channel, kResetAllTotals or kResetSelected),
  // then the flags and the mode, which shows it.
  virtual void OpenResetDialog(int target) = 0;
  virtual void SetResetMode(const TResetFlags* flags, int mode) = 0;
};

// The services over the running program. The channel questions go to the core; the channel
// set-up and the Reset Value dialog are reached through hooks set once those forms exist
// (an unset hook does nothing).
class TLiveChannelServices final : public TChannelServices {
 public:
  struct Hooks {
    std::function<void(int channel)> showChannel;
    std::function<void(int target)> openResetDialog;
    std::function<void(const TResetFlags* flags, int mode)> setResetMode;
  };
  explicit TLiveChannelServices(acquisition::QuirloCore& core) : core_(core) {}
  Hooks& GetHooks() { return hooks_; }

  bool IsTotal(int channel) override;
  bool IsAnalog(int channel) override;
  bool UsesTimeOrTotal(int channel) override;
  std::string ExpressionText(int channel) override;
  void ZeroChannel(int channel) override;
  void ShowChannel(int channel) override;
  void OpenResetDialog(int target) override;
  void SetResetMode(const TResetFlags* flags, int mode) override;

 private:
  acquisition::QuirloCore& core_;
  Hooks hooks_;
};

}  // namespace quirlo::presentation
