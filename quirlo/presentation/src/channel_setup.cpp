#include "quirlo/presentation/channel_setup.h"

#include <algorithm>
#include <mutex>

#include "quirlo/acquisition/app_settings.h"
#include "quirlo/presentation/input_text.h"
#include "quirlo/presentation/splash_texts.h"

namespace quirlo::presentation {

namespace acq = quirlo::acquisition;
using acq::TSourceKind;

namespace {

constexpr int32_t K(TSourceKind kind) { return static_cast<int32_t>(kind); }

// Serial input n (1-based) is kind 5 for n = 1 and 5 + n after it; each serial group holds
// 128 positions, so group n starts at node 33 + 129 (n - 1).
constexpr TSourceGroup Serial(int n, const char* caption) {
  return {33 + 129 * (n - 1), caption, n == 1 ? 5 : 5 + n, acq::kSerialPositions,
          "Serial Position "};
}

constexpr std::array<TSourceGroup, TSourceTree::kGroupCount> kGroups{{
    {0, "Analog Inputs", K(TSourceKind::Analog), acq::kAnalogInputs, "Analog Input "},
    {9, "Rate Inputs", K(TSourceKind::Rate), acq::kRateInputs, "Rate "},
    {16, "Totalizer Inputs", K(TSourceKind::Total), acq::kRateInputs, "Total "},
    {23, "Digital Inputs", K(TSourceKind::Digital), acq::kDigitalInputs, "Digital Input "},
    {32, "Math Channel", K(TSourceKind::Math), 0, ""},
    Serial(1, "Serial Input 1"),
    Serial(2, "Serial Input 2"),
    Serial(3, "Serial Input 3"),
    Serial(4, "Serial Input 4"),
    Serial(5, "Serial Input 5"),
    Serial(6, "Serial Input 6"),
    Serial(7, "Serial Input 7"),
    Serial(8, "Serial Input 8"),
}};
static_assert(kGroups[12].node + kGroups[12].children + 1 == TSourceTree::kNodeCount);

bool IsChannel(int i) { return i >= 0 && i < acq::kChannelCount; }

// The first 35 bytes of a name or unit text, without the start of a character the cut
// would split (the fields hold UTF-8 text; half a character would show as garbage).
std::string CutChannelText(const std::string& text) {
  std::size_t end = std::min(text.size(), acq::kChannelTextEditLimit);
  if (end < text.size())
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

// --- the source tree ---------------------------------------------------------------------

const std::array<TSourceGroup, TSourceTree::kGroupCount>& TSourceTree::Groups() {
  return kGroups;
}

const TSourceGroup* TSourceTree::GroupOf(int node) {
  if (node < 0 || node >= kNodeCount) return nullptr;
  const TSourceGroup* found = &kGroups[0];
  for (const TSourceGroup& g : kGroups)
    if (g.node <= node) found = &g;
  return found;
}

std::string TSourceTree::NodeText(int node) {
  const TSourceGroup* g = GroupOf(node);
  if (!g) return {};
  if (node == g->node) return g->caption;
  return g->childText + std::to_string(node - g->node);
}

TSourceTree::TChoice TSourceTree::Choose(int node) {
  const TSourceGroup* g = GroupOf(node);
  if (!g) return {1, K(TSourceKind::Analog), 0};
  if (node == g->node) return {g->children > 0 ? node + 1 : node, g->kind, 0};
  return {node, g->kind, node - g->node - 1};
}

int TSourceTree::NodeOf(int32_t kind, int32_t index) {
  for (const TSourceGroup& g : kGroups) {
    if (g.kind != kind) continue;
    if (g.children == 0) return g.node;
    return index >= 0 && index < g.children ? g.node + 1 + index : -1;
  }
  return -1;
}

// --- the dialog ---------------------------------------------------------------------------

TChannelSetupLogic::TChannelSetupLogic(acq::TAcquisitionState& state,
                                       acq::TChannelComputation& computation,
                                       acq::TMathExpressions& math, TSaver& saver,
                                       TDisplayLink& display, UiService& ui)
    : state_(state),
      computation_(computation),
      math_(math),
      saver_(saver),
      display_(display),
      ui_(ui) {}

void TChannelSetupLogic::SetMathEditor(std::function<void(int)> edit,
                                       std::function<bool()> isOpen,
                                       std::function<void(int)> closeFor) {
  editExpression_ = std::move(edit);
  editorOpen_ = std::move(isOpen);
  closeEditorFor_ = std::move(closeFor);
}

void TChannelSetupLogic::BroadcastNames() {
  {
    std::lock_guard lock(state_.AcquisitionLock);
    for (int i = 0; i < acq::kChannelCount; ++i) {
      names_[i] = acq::FieldText(state_.Table[i].Name);
      units_[i] = acq::FieldText(state_.Table[i].Units);
    }
  }
  // The lists stay the same objects: the hub keeps pointers to them.
  display_.SetNameLists(&names_, &units_);
  for (int i = 0; i < acq::kChannelCount; ++i) display_.BroadcastChannelName(names_[i], i);
  if (refill_) refill_();
  for (int i = 0; i < acq::kChannelCount; ++i) display_.BroadcastChannelUnits(units_[i], i);
}

void TChannelSetupLogic::SelectChannel(int channel) {
  if (IsChannel(channel)) selected_ = channel;
}

TChannelShown TChannelSetupLogic::Shown() {
  std::lock_guard lock(state_.AcquisitionLock);
  const acq::TChannelDef& def = state_.Table[selected_];
  return {selected_, acq::FieldText(def.Name), acq::FieldText(def.Units),
          def.SourceKind == K(TSourceKind::Math),
          TSourceTree::NodeOf(def.SourceKind, def.SourceIndex)};
}

int TChannelSetupLogic::ChooseSource(int node) {
  const TSourceTree::TChoice choice = TSourceTree::Choose(node);
  const bool math = choice.kind == K(TSourceKind::Math);
  {
    // Kind, offset and expression change together: no step sees a half-made change.
    std::lock_guard lock(state_.AcquisitionLock);
    acq::TChannelDef& def = state_.Table[selected_];
    const bool wasMath = def.SourceKind == K(TSourceKind::Math);
    def.SourceKind = choice.kind;
    def.SourceIndex = choice.index;
    // A total starts again from the box's count, without an earlier reset's offset. A
    // channel that becomes a math channel does not inherit the offset of the total it was
    // (its value would be the expression plus that total's reset value); one that already
    // was math keeps the offset of its own last reset.
    if (choice.kind == K(TSourceKind::Total) || (math && !wasMath))
      state_.State.Offset[selected_] = 0.0;
    def.IsMath = math ? 1 : 0;
    if (!math) math_.ClearExpression(selected_);
  }
  // The editor is not modal: one still open for this channel would store its text into a
  // slot that has just been cleared.
  if (!math && closeEditorFor_) closeEditorFor_(selected_);
  if (math && !mathHintShown_) {
    mathHintShown_ = true;
    mathHintRequested_ = true;
  }
  display_.RefreshResetButtons();
  return choice.node;
}

bool TChannelSetupLogic::TakeMathHintRequest() {
  const bool requested = mathHintRequested_;
  mathHintRequested_ = false;
  return requested;
}

bool TChannelSetupLogic::MathHintDue() const { return !(editorOpen_ && editorOpen_()); }

void TChannelSetupLogic::CommitText(char (acq::TChannelDef::*member)[acq::kChannelTextSize],
                                    const std::string& text) {
  const std::string cut = CutChannelText(text);
  {
    std::lock_guard lock(state_.AcquisitionLock);
    char(&field)[acq::kChannelTextSize] = state_.Table[selected_].*member;
    if (acq::FieldText(field) == cut) return;
    acq::SetFieldText(field, cut);
  }
  BroadcastNames();
}

void TChannelSetupLogic::CommitName(const std::string& text) {
  CommitText(&acq::TChannelDef::Name, text);
}

void TChannelSetupLogic::CommitUnits(const std::string& text) {
  CommitText(&acq::TChannelDef::Units, text);
}

void TChannelSetupLogic::MathSetup() {
  bool math;
  {
    std::lock_guard lock(state_.AcquisitionLock);
    math = state_.Table[selected_].SourceKind == K(TSourceKind::Math);
  }
  if (math && editExpression_) editExpression_(selected_);
}

std::optional<TInputTarget> TChannelSetupLogic::InputOfSelected(const char* refusal,
                                                               const char* caption) {
  int32_t kind;
  int32_t index;
  {
    std::lock_guard lock(state_.AcquisitionLock);
    kind = state_.Table[selected_].SourceKind;
    index = state_.Table[selected_].SourceIndex;
  }
  std::optional<TInputTarget> target;
  if (kind == K(TSourceKind::Analog) && index >= 0 && index < acq::kAnalogInputs) {
    state_.SelectedAnalog.store(index);
    target = TInputTarget{TInputKind::Analog, index};
  } else if ((kind == K(TSourceKind::Rate) || kind == K(TSourceKind::Total)) && index >= 0 &&
             index < acq::kRateInputs) {
    state_.SelectedRate.store(index);
    target = TInputTarget{TInputKind::Rate, index};
  } else if (kind == K(TSourceKind::Digital) && index >= 0 && index < acq::kDigitalInputs) {
    state_.SelectedDigital.store(index);
    target = TInputTarget{TInputKind::Digital, index};
  } else {
    ui_.MessageBox(refusal, caption, MsgIcon::Information, MsgButtons::Ok);
  }
  return target;
}

std::optional<TInputTarget> TChannelSetupLogic::CalibrateSelected() {
  return InputOfSelected(kCannotCalibrateText, kCannotCalibrateCaption);
}

std::optional<TInputTarget> TChannelSetupLogic::FilterSelected() {
  return InputOfSelected(kCannotFilterText, kCannotFilterCaption);
}

bool TChannelSetupLogic::Done() {
  if (acq::SaveChannelTable(saver_, computation_.TableToSave())) return true;
  // The dialog closes either way; the user must know the assignment lives only until exit.
  ui_.MessageBox("Cannot save the channel settings in " +
                     saver_.FolderPath(acq::kChannelFolder).string(),
                 std::string(kApplicationTitle), MsgIcon::Error, MsgButtons::Ok);
  return false;
}

std::string TChannelSetupLogic::CurrentValueText() const {
  return NumberText(state_.ChannelValue.Get(selected_));
}

}  // namespace quirlo::presentation
