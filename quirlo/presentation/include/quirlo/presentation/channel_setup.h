// The data-channel assignment dialog ("QUIRLO - Assign Data Channels") without its widgets.
//
// The user picks one of the 24 channels from a list, names it, gives it units and chooses
// its data source in a tree of 13 groups. The tree is numbered in one absolute sequence of
// nodes (groups and their children together, 1065 nodes), and the channel table stores a
// source as (kind, index); TSourceTree converts between the two. The form shows the tree;
// this class holds every rule: what a click on a node assigns, which side effects it has
// (a total loses its offset, a non-math source its expression), when the one-time hint of
// "Math Setup" is due, which input dialog "Calibrate"/"Filter Selected Channel" open, and
// how names and units reach the display hub.
//
// Threads: everything here runs on the user-interface thread. Edits of the channel table
// and channel state take the acquisition lock, so they never overlap a computation step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/computation.h"
#include "quirlo/acquisition/math_expressions.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/presentation/display_link.h"
#include "quirlo/presentation/qt/input_dialogs.h"
#include "quirlo/store/saver.h"

namespace quirlo::presentation {

inline constexpr const char* kChannelSetupCaption = "QUIRLO - Assign Data Channels";
inline constexpr const char* kMathHintText =
    "Click here to change the calculation for this math channel.";
inline constexpr int kMathHintDelayMs = 200;
inline constexpr const char* kCannotCalibrateText = "This data source can not be calibrated.";
inline constexpr const char* kCannotCalibrateCaption = "Can Not Calibrate";
inline constexpr const char* kCannotFilterText = "The selected data source can not be filtered.";
inline constexpr const char* kCannotFilterCaption = "Can Not Filter";

// --- the source tree ---------------------------------------------------------------------

// One top-level node of the source tree.
struct TSourceGroup {
  int node;               // absolute node index of the group
  const char* caption;    // "Analog Inputs", …
  int32_t kind;           // the kind its children (or, for "Math Channel", itself) stand for
  int children;           // 0 for "Math Channel"
  const char* childText;  // children read childText + 1 … children
};

class TSourceTree {
 public:
  static constexpr int kGroupCount = 13;
  static constexpr int kNodeCount = 1065;  // nodes 0 … 1064

  static const std::array<TSourceGroup, kGroupCount>& Groups();
  // Caption of a node ("" beyond the tree).
  static std::string NodeText(int node);
  // The group a node belongs to (the node itself for a group), or nullptr beyond the tree.
  static const TSourceGroup* GroupOf(int node);

  // What clicking `node` assigns: a group stands for its first child (index 0 of its kind),
  // a child for its position in the group; any node beyond the tree for Analog Input 1.
  struct TChoice {
    int node;  // the node that ends up selected (a group's first child)
    int32_t kind;
    int32_t index;
  };
  static TChoice Choose(int node);
  // The node that shows a stored source, or -1 for a source the tree does not hold (kind
  // none, an unknown kind, an index beyond its group).
  static int NodeOf(int32_t kind, int32_t index);
};

// --- the dialog ---------------------------------------------------------------------------

// What the controls show for the selected channel.
struct TChannelShown {
  int channel;
  std::string name;
  std::string units;
  bool mathSetupEnabled;
  int node;  // -1: no node selected
};

// The input dialog that "Calibrate/Filter Selected Channel" leads to.
struct TInputTarget {
  TInputKind kind;
  int index;
};

class TChannelSetupLogic {
 public:
  TChannelSetupLogic(acquisition::TAcquisitionState& state,
                     acquisition::TChannelComputation& computation,
                     acquisition::TMathExpressions& math, TSaver& saver, TDisplayLink& display,
                     UiService& ui);

  // The math editor, once it exists: edit(i) opens it for channel i; isOpen says whether it
  // is on screen (the hint then stays away); closeFor(i) closes it without storing when it
  // is editing channel i, which has just stopped being a math channel (an "OK" later would
  // otherwise put an expression into a channel that no longer computes one). Unset,
  // "Math Setup" does nothing.
  void SetMathEditor(std::function<void(int channel)> edit, std::function<bool()> isOpen,
                     std::function<void(int channel)> closeFor);
  // The form refills its channel list from Names() when this is called.
  void SetListRefill(std::function<void()> refill) { refill_ = std::move(refill); }

  // Names or units of the table changed, or the table was (re)loaded: rebuilds the lists
  // the display hub borrows, gives them to it, broadcasts every name and every unit text
  // and lets the form refill its list. The computation's namesChanged hook.
  void BroadcastNames();
  const TTextList& Names() const { return names_; }
  const TTextList& Units() const { return units_; }

  int SelectedChannel() const { return selected_; }
  // A click in the channel list (out-of-range channels are ignored).
  void SelectChannel(int channel);
  TChannelShown Shown();

  // A click on node `node` of the source tree, for the selected channel. Returns the node
  // that ends up selected. Rules: a group means its first child; a total starts again from
  // offset 0, and so does a channel that becomes a math channel; math is kind 6 index 0;
  // any other source clears the channel's expression and closes an editor open for it;
  // IsMath follows; then the readouts refresh their Reset and Zero buttons.
  int ChooseSource(int node);
  // After "Math Channel" was chosen: whether the form should arm the hint (first time in
  // this run only). Consumed by the call.
  bool TakeMathHintRequest();
  // The armed hint is due: whether to show it now (not while the editor is open).
  bool MathHintDue() const;

  // Leaving the Name or Units field, or Enter in it: stores at most 35 characters and
  // broadcasts when the text changed.
  void CommitName(const std::string& text);
  void CommitUnits(const std::string& text);

  // "Math Setup": opens the editor for the selected channel when it is a math channel.
  void MathSetup();
  // "Calibrate Selected Channel" / "Filter Selected Channel": the input dialog to open
  // (its selection is set here), or nothing after the refusal message. Either way the form
  // then closes as "Done" does.
  std::optional<TInputTarget> CalibrateSelected();
  std::optional<TInputTarget> FilterSelected();
  // "Done": saves the channel table at once (with the user's own names while the
  // demonstration runs). False, after telling the user, when it could not be written.
  bool Done();

  // The once-a-second value of the selected channel, as the numeric fields show numbers.
  std::string CurrentValueText() const;

 private:
  std::optional<TInputTarget> InputOfSelected(const char* refusal, const char* caption);
  // CommitName and CommitUnits: `field` is the selected channel's Name or Units.
  void CommitText(char (acquisition::TChannelDef::*field)[acquisition::kChannelTextSize],
                  const std::string& text);

  acquisition::TAcquisitionState& state_;
  acquisition::TChannelComputation& computation_;
  acquisition::TMathExpressions& math_;
  TSaver& saver_;
  TDisplayLink& display_;
  UiService& ui_;
  std::function<void(int)> editExpression_;
  std::function<bool()> editorOpen_;
  std::function<void(int)> closeEditorFor_;
  std::function<void()> refill_;
  TTextList names_ = TTextList(acquisition::kChannelCount);
  TTextList units_ = TTextList(acquisition::kChannelCount);
  int selected_ = 0;
  bool mathHintShown_ = false;  // MathHintShown: the hint is offered once per run
  bool mathHintRequested_ = false;
};

}  // namespace quirlo::presentation
