/*
 * Provides the choice lists and logic behind three serial dialogs: port settings, serial output
 * and serial inputs. Each works through the shared TSerialIo. The port form applies its choices
 * and opens the output port before any hook runs. The output form edits a copy of the output
 * config and writes it back after each change. The input form edits one input at a time and stores
 * it before switching to another.
 */
#include "quirlo/presentation/serial_forms.h"

#include <algorithm>
#include <cstring>

namespace quirlo::presentation {

namespace qa = quirlo::acquisition;

namespace {
// Copies each entry of a name table into a string list for a choice box.
template <class Table>
std::vector<std::string> Texts(const Table& table) {
  return std::vector<std::string>(table.begin(), table.end());
}
}  // namespace

std::vector<std::string> PortChoiceTexts() {
  // "Off" sits at index 0, so index n is COMn and an index equals its port number.
  std::vector<std::string> texts{"Off"};
  for (int n = 1; n <= qa::kMaxComPort; ++n) texts.push_back("COM" + std::to_string(n));
  return texts;
}

std::vector<std::string> BaudChoiceTexts() {
  std::vector<std::string> texts;
  for (int baud : qa::kBaudRates) texts.push_back(std::to_string(baud));
  return texts;
}

std::vector<std::string> DataBitsChoiceTexts() { return {"5", "6", "7", "8"}; }
std::vector<std::string> StopBitsChoiceTexts() { return {"1", "2"}; }
std::vector<std::string> ParityChoiceTexts() { return Texts(qa::kParityNames); }
std::vector<std::string> DelimiterChoiceTexts() { return Texts(qa::kDelimiterNames); }
std::vector<std::string> TerminatorChoiceTexts() { return Texts(qa::kTerminatorNames); }
std::vector<std::string> RateChoiceTexts() { return Texts(qa::kOutputRateNames); }

// ---- port settings ----

TPortFormLogic::TPortFormLogic(qa::TSerialIo& serial, Hooks hooks)
    : choices(serial.PortSettings()), serial_(serial), hooks_(std::move(hooks)) {}

bool TPortFormLogic::Apply() {
  serial_.SetPortSettings(choices);
  // If the output port does not open, no hook runs and the dialogs stay as they are.
  if (!serial_.OpenOutputPort()) return false;
  // The port number is read back from serial_ after SetPortSettings.
  if (hooks_.reopenBoxPort) hooks_.reopenBoxPort(serial_.PortSettings().DaqPort);
  if (hooks_.hidePortDialog) hooks_.hidePortDialog();
  return true;
}

bool TPortFormLogic::OkClick() {
  if (!Apply()) return false;
  if (hooks_.hideOutputDialog) hooks_.hideOutputDialog();
  return true;
}

bool TPortFormLogic::SelectDataPointsClick() {
  if (!Apply()) return false;
  if (hooks_.showOutputDialog) hooks_.showOutputDialog();
  return true;
}

// ---- serial output ----

TSerialOutLogic::TSerialOutLogic(qa::TSerialIo& serial, NameFn channelName)
    : serial_(serial), channelName_(std::move(channelName)) {
  // Entry 0 is always "Time". Entries 1 to kChannelCount are the channels, one past their
  // zero-based channel number.
  names_[0] = "Time";
  RefreshNames();
}

void TSerialOutLogic::RefreshNames() {
  for (int i = 0; i < qa::kChannelCount; ++i) {
    names_[static_cast<std::size_t>(i + 1)] =
        channelName_ ? channelName_(i) : "Channel " + std::to_string(i + 1);
  }
}

void TSerialOutLogic::SetOutputItemName(int index, const std::string& text) {
  // Only channel entries can be renamed; the "Time" entry cannot.
  if (index < 1 || index > qa::kChannelCount) return;
  names_[static_cast<std::size_t>(index)] = text;
}

std::vector<std::string> TSerialOutLogic::AvailableTexts() const {
  return std::vector<std::string>(names_.begin(), names_.end());
}

std::string TSerialOutLogic::ItemText(int item) const {
  if (item < 0 || item >= static_cast<int>(names_.size())) return {};
  return names_[static_cast<std::size_t>(item)];
}

void TSerialOutLogic::AvailableClick(int item) {
  if (item < qa::kTimeItem || item > qa::kChannelCount) return;
  qa::TSerialOutCfg cfg = serial_.OutputCfg();
  const int n = qa::SelectionLength(cfg);
  // A full selection or an item already selected leaves the config unchanged.
  if (n >= qa::kSelectionSize) return;
  qa::TSelection items = qa::SelectionOf(cfg);
  if (std::find(items.begin(), items.begin() + n, item) != items.begin() + n) return;
  // The item is appended after the last used slot.
  items[static_cast<std::size_t>(n)] = item;
  qa::SetSelection(cfg, items);
  serial_.SetOutputCfg(cfg);
}

std::vector<std::string> TSerialOutLogic::SelectionRows() const {
  const qa::TSerialOutCfg cfg = serial_.OutputCfg();
  const int n = qa::SelectionLength(cfg);
  // The list always has kSelectionSize rows; unused rows are empty strings.
  std::vector<std::string> rows(qa::kSelectionSize);
  for (int k = 0; k < n; ++k) rows[static_cast<std::size_t>(k)] = ItemText(cfg.Selection[k]);
  return rows;
}

void TSerialOutLogic::DeleteClick() {
  qa::TSerialOutCfg cfg = serial_.OutputCfg();
  const int n = qa::SelectionLength(cfg);
  if (highlight_ < 0 || highlight_ >= n) return;
  qa::TSelection items = qa::SelectionOf(cfg);
  // Shifts the items after the highlighted one down by one, then marks the freed last slot as the
  // end. For example, [3, 5, 7] with highlight 1 becomes [3, 7, end].
  std::copy(items.begin() + highlight_ + 1, items.begin() + n, items.begin() + highlight_);
  items[static_cast<std::size_t>(n - 1)] = qa::kSelectionEnd;
  qa::SetSelection(cfg, items);
  serial_.SetOutputCfg(cfg);
  // The highlight is cleared, so a second delete needs a new highlight.
  highlight_ = -1;
}

void TSerialOutLogic::SetRate(int index) {
  if (index < 0 || index >= static_cast<int>(qa::kOutputRatesMs.size())) return;
  qa::TSerialOutCfg cfg = serial_.OutputCfg();
  // Each index is range-checked against its table before it is narrowed to a byte.
  cfg.RateIndex = static_cast<uint8_t>(index);
  serial_.SetOutputCfg(cfg);
}

void TSerialOutLogic::SetDelimiter(int index) {
  if (index < 0 || index >= static_cast<int>(qa::kDelimiterChars.size())) return;
  qa::TSerialOutCfg cfg = serial_.OutputCfg();
  cfg.DelimiterIndex = static_cast<uint8_t>(index);
  serial_.SetOutputCfg(cfg);
}

void TSerialOutLogic::SetTerminator(int index) {
  if (index < 0 || index >= static_cast<int>(qa::kTerminators.size())) return;
  qa::TSerialOutCfg cfg = serial_.OutputCfg();
  cfg.TerminatorIndex = static_cast<uint8_t>(index);
  serial_.SetOutputCfg(cfg);
}

// ---- serial inputs ----

TSerialInLogic::TSerialInLogic(qa::TSerialIo& serial)
    : choices(serial.InputCfg(0)), serial_(serial) {}

std::string TSerialInLogic::Title() const {
  // Inputs are counted from 1 in the texts, while shown_ counts from 0.
  return "Change Serial Input " + std::to_string(shown_ + 1) + " Settings";
}

std::string TSerialInLogic::PortPrompt() const {
  return "Select a port to use for serial input " + std::to_string(shown_ + 1);
}

bool TSerialInLogic::Store() {
  const qa::TSerialInCfg before = serial_.InputCfg(shown_);
  // Compares the stored and edited configs byte for byte, including any padding bytes.
  const bool unchanged = std::memcmp(&before, &choices, sizeof before) == 0;
  serial_.SetInputCfg(shown_, choices);
  // An open port whose settings did not change keeps running (and keeps its partial line).
  if (unchanged && choices.Port != 0 && serial_.InputPortOpen(shown_)) return true;
  // "Off" closes an open port now; anything else (re)opens it.
  const bool ok = serial_.OpenInputPort(shown_);
  // Reloads the choices so the form shows what the port open left stored.
  choices = serial_.InputCfg(shown_);  // a clash has set the port to "Off"
  return ok;
}

bool TSerialInLogic::LinkClick(int input) {
  if (input < 0 || input >= qa::kSerialInputs) return false;
  // A failed store keeps the form on the current input.
  if (!Store()) return false;
  shown_ = input;
  LoadChoices();
  return true;
}

// Reads the counters of the input currently shown.
std::array<std::string, 3> TSerialInLogic::CounterTexts() const {
  const qa::TSerialInCounters c = serial_.InputCounters(shown_);
  return {"Lines taken: " + std::to_string(c.linesTaken),
          "Bad lines: " + std::to_string(c.badLines),
          "Bytes discarded: " + std::to_string(c.bytesDiscarded)};
}

}  // namespace quirlo::presentation
