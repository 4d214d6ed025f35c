/*
 * Holds the fixed table of setup entries and sends a chosen target to a registered callback.
 * SetupItems returns one shared table of 15 entries. Eight entries have true in the third field
 * and labels broken with CR LF. Seven have false and one-line labels, and several targets appear
 * in both groups. TSetupLogic keeps one opener per target, indexed by the target's enum value, and
 * SetOpener replaces any earlier opener.
 */
#include "quirlo/presentation/setup_diagram.h"

namespace quirlo::presentation {

const std::array<TSetupItem, 15>& SetupItems() {
  static const std::array<TSetupItem, 15> kItems = {{
      {"Calibrate", TSetupTarget::Calibrate, true},
      {"Filter", TSetupTarget::Filter, true},
      {"Assign\r\nData\r\nChannels", TSetupTarget::AssignChannels, true},
      {"Display", TSetupTarget::Display, true},
      {"Recorder", TSetupTarget::Recorder, true},
      {"Serial\r\nOutput", TSetupTarget::SerialOutput, true},
      {"Serial\r\nInput", TSetupTarget::SerialInput, true},
      {"Exit Setup", TSetupTarget::Exit, true},
      {"Calibrate Sensors", TSetupTarget::Calibrate, false},
      {"Change Filter Settings", TSetupTarget::Filter, false},
      {"Assign Data Channels", TSetupTarget::AssignChannels, false},
      {"Change Display Settings", TSetupTarget::Display, false},
      {"Change Recorder Settings", TSetupTarget::Recorder, false},
      {"Change Serial Port Settings", TSetupTarget::SerialOutput, false},
      {"Close Window", TSetupTarget::Exit, false},
  }};
  return kItems;
}

void TSetupLogic::SetOpener(TSetupTarget target, Opener open) {
  openers_[static_cast<std::size_t>(target)] = std::move(open);
}

bool TSetupLogic::Open(TSetupTarget target) {
  const Opener& open = openers_[static_cast<std::size_t>(target)];
  // An opener that was never set, or was set empty, makes Open report false without calling
  // anything.
  if (!open) return false;
  open();
  return true;
}

}  // namespace quirlo::presentation
