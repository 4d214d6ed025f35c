// Channel services whose channel kinds a test or benchmark sets; every call that leads
// elsewhere is recorded instead.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quirlo/presentation/channel_services.h"

namespace quirlo::testing {

class FakeChannelServices final : public presentation::TChannelServices {
 public:
  enum Kind { None, Total, TimeOrTotal, Analog };
  std::map<int, Kind> kinds;  // channels not listed are None
  std::vector<std::string> calls;
  presentation::TResetFlags lastFlags{};

  bool IsTotal(int c) override { return KindOf(c) == Total; }
  bool IsAnalog(int c) override { return KindOf(c) == Analog; }
  bool UsesTimeOrTotal(int c) override { return KindOf(c) == TimeOrTotal; }
  std::string ExpressionText(int) override { return {}; }
  void ZeroChannel(int c) override { calls.push_back("zero " + std::to_string(c)); }
  void ShowChannel(int c) override { calls.push_back("show " + std::to_string(c)); }
  void OpenResetDialog(int target) override {
    calls.push_back("open " + std::to_string(target));
  }
  void SetResetMode(const presentation::TResetFlags* flags, int mode) override {
    lastFlags = *flags;
    calls.push_back("mode " + std::to_string(mode));
  }

 private:
  Kind KindOf(int c) const {
    const auto it = kinds.find(c);
    return it == kinds.end() ? None : it->second;
  }
};

}  // namespace quirlo::testing
