// Math channels: the expression table and its evaluator.
//
// A data channel whose source is "Math Channel" takes its value from a short arithmetic
// expression over the other channels ("ch1" … "ch24"), the elapsed time ("time") and the
// channels' running totals ("tot[chN]", "gtot[chN]"). The table holds 24 texts of at most
// 79 characters, stored as their 1920-byte memory image ("math"/"math.txt").
//
// Evaluation never fails: whatever bytes a slot holds (a stored file may hold anything), the
// result is a number, computed without reading outside the slot and without looping. Each
// text is compiled once when stored or loaded, so a computation step (50 a second) does not
// parse text; the compiled form gives exactly the result of walking the text.
//
// Threads: the computation step evaluates under AcquisitionLock; the editor stores from the
// user-interface thread. Every member that changes or reads the table takes the lock
// itself (it is recursive), except Evaluate, whose caller already holds it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/store/saver.h"

namespace quirlo::acquisition {

inline constexpr std::size_t kMathSlotSize = 80;   // bytes per stored expression, NUL included
inline constexpr std::size_t kMathTextLimit = 79;  // characters of an expression
inline constexpr const char* kMathFolder = "math";
inline constexpr const char* kMathFile = "math.txt";

// The stored table: 24 NUL-terminated texts. A slot read from a file may lack its NUL;
// its text is then its first 79 bytes, and the table keeps it with a NUL in its last byte.
struct TMathTable {
  char Slot[kChannelCount][kMathSlotSize];
};
static_assert(sizeof(TMathTable) == 1920);

// What an expression reads besides its text: channel values ("ch"), the elapsed time
// ("time") and the running totals ("tot", "gtot").
struct TMathInputs {
  const TChannelValueArray& channels;
  double elapsedTime;
  const std::array<double, kChannelCount>& integrals;
};

class TMathExpressions {
 public:
  explicit TMathExpressions(TAcquisitionState& state);
  ~TMathExpressions();
  TMathExpressions(const TMathExpressions&) = delete;
  TMathExpressions& operator=(const TMathExpressions&) = delete;

  // Stores `text` (already lower-cased and without blanks by the editor) in slot `channel`,
  // cut to 79 characters, and compiles it. Out-of-range channels are ignored.
  void SetExpression(int channel, std::string_view text);
  void ClearExpression(int channel);
  std::string ExpressionText(int channel) const;  // "" for out-of-range channels

  // Whether the stored text contains "time" or "tot" (a reset then restarts the channel),
  // and whether it contains "time".
  bool UsesTimeOrTotal(int channel) const;
  bool UsesTime(int channel) const;

  // Value of expression `channel` (0 for an empty one or an out-of-range channel).
  // The caller holds AcquisitionLock.
  double Evaluate(int channel, const TMathInputs& in) const;

  // The whole table (for saving, restoring and tests) and its replacement (compiles all).
  TMathTable Table() const;
  void SetTable(const TMathTable& table);

  // Settings file: a missing file gives 24 empty expressions. Load throws
  // SettingsFolderError like TSaver::Load.
  void Load(TSaver& saver);
  bool Save(TSaver& saver) const;

 private:
  struct Compiled;
  bool Contains(int channel, std::string_view word) const;

  TAcquisitionState& s_;
  TMathTable table_{};
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace quirlo::acquisition
