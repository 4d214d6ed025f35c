// A display link for tests: records what reaches the display hub, in order, and counts
// how often the readouts were asked to re-check their Reset and Zero buttons.
#pragma once

#include <string>
#include <vector>

#include "quirlo/presentation/display_link.h"

namespace quirlo::presentation {

class TRecordingDisplayLink final : public TDisplayLink {
 public:
  void SetNameLists(const TTextList* n, const TTextList* u) override {
    names = n;
    units = u;
    log.push_back("lists");
  }
  void BroadcastChannelName(const std::string& name, int channel) override {
    log.push_back("name " + std::to_string(channel) + " " + name);
  }
  void BroadcastChannelUnits(const std::string& text, int channel) override {
    log.push_back("units " + std::to_string(channel) + " " + text);
  }
  void RefreshResetButtons() override {
    ++refreshes;
    log.push_back("buttons");
  }

  const TTextList* names = nullptr;
  const TTextList* units = nullptr;
  std::vector<std::string> log;
  int refreshes = 0;
};

}  // namespace quirlo::presentation
