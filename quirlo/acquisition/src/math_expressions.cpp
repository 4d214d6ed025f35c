#include "quirlo/acquisition/math_expressions.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "math_program.h"

namespace quirlo::acquisition {

namespace {

bool InRange(int channel) { return channel >= 0 && channel < kChannelCount; }

// The text of a slot: up to its NUL, and never more than 79 bytes. A slot read from a
// file may hold 80 bytes without a NUL; its text is then its first 79 bytes, the length
// the editor allows, so the text, its tests and its evaluation all see the same bytes.
std::string_view SlotText(const char (&slot)[kMathSlotSize]) {
  return {slot, ::strnlen(slot, kMathTextLimit)};
}

}  // namespace

struct TMathExpressions::Compiled {
  std::array<TMathProgram, kChannelCount> program;
};

TMathExpressions::TMathExpressions(TAcquisitionState& state)
    : s_(state), compiled_(std::make_unique<Compiled>()) {}

TMathExpressions::~TMathExpressions() = default;

void TMathExpressions::SetExpression(int channel, std::string_view text) {
  if (!InRange(channel)) return;
  // The slot as it will be stored, compiled from what it will hold: a text with a NUL
  // inside ends there, as it would after saving and loading.
  char slot[kMathSlotSize] = {};
  if (!text.empty()) std::memcpy(slot, text.data(), std::min(text.size(), kMathTextLimit));
  const TMathProgram program = TMathProgram::Compile(SlotText(slot));
  std::lock_guard lock(s_.AcquisitionLock);
  std::memcpy(table_.Slot[channel], slot, kMathSlotSize);
  compiled_->program[static_cast<std::size_t>(channel)] = program;
}

void TMathExpressions::ClearExpression(int channel) { SetExpression(channel, {}); }

std::string TMathExpressions::ExpressionText(int channel) const {
  if (!InRange(channel)) return {};
  std::lock_guard lock(s_.AcquisitionLock);
  return std::string(SlotText(table_.Slot[channel]));
}

// Without a copy of the text: the computation step asks this when it honours a reset.
bool TMathExpressions::Contains(int channel, std::string_view word) const {
  if (!InRange(channel)) return false;
  std::lock_guard lock(s_.AcquisitionLock);
  return SlotText(table_.Slot[channel]).find(word) != std::string_view::npos;
}

bool TMathExpressions::UsesTimeOrTotal(int channel) const {
  return Contains(channel, "time") || Contains(channel, "tot");
}

bool TMathExpressions::UsesTime(int channel) const { return Contains(channel, "time"); }

double TMathExpressions::Evaluate(int channel, const TMathInputs& in) const {
  if (!InRange(channel)) return 0.0;
  return compiled_->program[static_cast<std::size_t>(channel)].Run(in);
}

TMathTable TMathExpressions::Table() const {
  std::lock_guard lock(s_.AcquisitionLock);
  return table_;
}

void TMathExpressions::SetTable(const TMathTable& table) {
  // Every slot ends in a NUL from here on, so whoever takes the table (or reads the saved
  // file) may treat a slot as a C string. That changes only a slot without any NUL, whose
  // text is its first 79 bytes anyway; the rest of the bytes are kept as they came.
  TMathTable terminated = table;
  for (auto& slot : terminated.Slot) slot[kMathTextLimit] = '\0';

  // Compiled outside the lock: a computation step need not wait for it.
  auto fresh = std::make_unique<Compiled>();
  for (int i = 0; i < kChannelCount; ++i) {
    fresh->program[static_cast<std::size_t>(i)] =
        TMathProgram::Compile(SlotText(terminated.Slot[i]));
  }
  std::lock_guard lock(s_.AcquisitionLock);
  table_ = terminated;
  compiled_ = std::move(fresh);
}

void TMathExpressions::Load(TSaver& saver) {
  TMathTable table{};  // a missing file, or the part a short file lacks, is empty
  saver.Load(kMathFolder, kMathFile, table);
  SetTable(table);
}

bool TMathExpressions::Save(TSaver& saver) const {
  const TMathTable table = Table();
  return saver.Save(kMathFolder, kMathFile, table);
}

}  // namespace quirlo::acquisition
