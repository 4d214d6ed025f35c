// The Reset Channels dialog without its widgets.
//
// The user ticks which resettable channels to reset, then presses "Reset", which hands the
// selection to the Reset Value dialog; the dialog stays open so the Reset Value dialog can
// read the boxes again when its own "Reset" is pressed (ChannelTicked). A selection kind
// chosen by the caller decides which boxes can be ticked: the main window and the custom
// windows always open it for kind 4 (totals and channels that compute with time or a
// total). The kinds map to these tests of a channel:
//   3            its source is a total
//   1            its expression contains "time"
//   2            its expression contains "tot"
//   4            a total, or its expression contains "time" or "tot"
//   other <4     its expression contains "gtot"
//   above 4      the boxes keep the enablement they had
// The tests are case-sensitive substrings, as the computation uses them.
#pragma once

#include <array>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/presentation/channel_services.h"
#include "quirlo/presentation/reset_value.h"

namespace quirlo::presentation {

inline constexpr const char* kResetChannelsCaption = "Reset Channels";
inline constexpr const char* kResetChannelsHeading = "Select The Channels To Reset";
inline constexpr const char* kResetChannelsLine =
    "Click the Reset button to reset the selected channels.";
inline constexpr const char* kSelectAllCaption = "Select All";
inline constexpr const char* kDeselectAllCaption = "Deselect All";
inline constexpr int kSelectTotalsKind = 4;  // "Select Totals to Reset"

// Whether a channel's box can be ticked for a selection kind 0..4 (see above).
bool ResetBoxEnabled(int kind, bool isTotal, const std::string& expression);

class TChannelSelectLogic final : public TResetChannelsView {
 public:
  static constexpr int kBoxes = acquisition::kChannelCount;

  explicit TChannelSelectLogic(TChannelServices& services) : services_(services) {}

  // Stores the selection kind (the hidden `Type` field); FormShow applies it.
  void SetKind(int kind) { kind_ = kind; }
  int Kind() const { return kind_; }
  // The dialog comes on screen: enablement by kind, every box cleared, "Select All".
  void FormShow();
  void SetVisible(bool visible) { visible_ = visible; }

  // The user ticks or clears box i; a disabled box stays clear.
  void SetTicked(int index, bool ticked);
  // "Select All" / "Deselect All".
  void MakeSelection();
  // "Reset": the Reset Value dialog for the ticked channels, with the stored kind.
  void SetResetFlags();

  bool Enabled(int index) const;
  const std::string& SelectAllCaption() const { return selectAllCaption_; }
  TResetFlags Selection() const;

  // TResetChannelsView
  bool IsVisible() const override { return visible_; }
  bool ChannelTicked(int index) const override;

 private:
  static bool IsBox(int index) { return index >= 0 && index < kBoxes; }

  TChannelServices& services_;
  int kind_ = 0;
  bool visible_ = false;
  bool selectAll_ = false;  // false: the next "Select All" click ticks
  std::string selectAllCaption_ = kSelectAllCaption;
  std::array<bool, kBoxes> enabled_ = [] {
    std::array<bool, kBoxes> all{};
    all.fill(true);  // boxes start enabled, as a kind above 4 leaves them
    return all;
  }();
  std::array<bool, kBoxes> ticked_{};
};

}  // namespace quirlo::presentation
