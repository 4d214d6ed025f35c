// What the data-channel set-up and the math editor tell the display hub.
//
// The display hub passes channel names and units on to the readouts, charts, the recorder
// and custom windows, and re-evaluates which readouts offer "Reset" and "Zero". Until the
// hub exists the main program installs a link that does nothing; the channel set-up and
// the math editor only ever talk to this interface.
#pragma once

#include <string>
#include <vector>

namespace quirlo::presentation {

using TTextList = std::vector<std::string>;

class TDisplayLink {
 public:
  virtual ~TDisplayLink() = default;
  // Makes these the hub's borrowed lists of the 24 names and 24 units; the owner keeps
  // them alive and rebuilds them whenever the table is (re)loaded.
  virtual void SetNameLists(const TTextList* names, const TTextList* units) = 0;
  virtual void BroadcastChannelName(const std::string& name, int channel) = 0;
  virtual void BroadcastChannelUnits(const std::string& units, int channel) = 0;
  // Readouts re-check which of them show "Reset" and "Zero".
  virtual void RefreshResetButtons() = 0;
};

// The link used until a display hub is attached.
class TNullDisplayLink final : public TDisplayLink {
 public:
  void SetNameLists(const TTextList*, const TTextList*) override {}
  void BroadcastChannelName(const std::string&, int) override {}
  void BroadcastChannelUnits(const std::string&, int) override {}
  void RefreshResetButtons() override {}
};

}  // namespace quirlo::presentation
