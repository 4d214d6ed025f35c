// The setup diagram without widgets: its shapes and task links, what each opens, and the
// bad-packet count shown under "Sensors" after a double-click.
//
// Every shape and link leads to one settings dialog (or closes the diagram); the dialog
// is opened with the diagram as its caller, so closing it shows the diagram again. The
// openers are hooks, set by whoever owns the dialogs; a target without one does nothing.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace quirlo::presentation {

enum class TSetupTarget {
  Calibrate,
  Filter,
  AssignChannels,
  Display,
  Recorder,
  SerialOutput,
  SerialInput,
  Exit,
};
inline constexpr int kSetupTargetCount = 8;

// A clickable place of the diagram: a shape of the picture or a link of the task list.
struct TSetupItem {
  const char* text;
  TSetupTarget target;
  bool isShape;
};

// Shapes and links in the order they are drawn and listed.
const std::array<TSetupItem, 15>& SetupItems();

class TSetupLogic {
 public:
  using Opener = std::function<void()>;

  void SetOpener(TSetupTarget target, Opener open);
  // Opens the target's dialog; false for a target without an opener. Exit closes.
  bool Open(TSetupTarget target);

  // Double-click on "Sensors": the "Diag:" caption and the count appear or go.
  void ToggleDiag() { diagVisible_ = !diagVisible_; }
  bool DiagVisible() const { return diagVisible_; }
  void SetBadPacketCount(std::string text) { count_ = std::move(text); }
  const std::string& BadPacketCount() const { return count_; }

 private:
  std::array<Opener, kSetupTargetCount> openers_;
  bool diagVisible_ = false;
  std::string count_ = "0";
};

}  // namespace quirlo::presentation
