// The compiled form of one math expression, built once when the text is stored or loaded
// so that a computation step (50 a second, up to 24 expressions) does not parse text.
//
// The program is postfix code for a machine with one accumulator and a small stack of
// pending values, in a fixed buffer: running it allocates nothing. Every leaf of the walk
// (number, channel, time, total) is an operand; "+ - * /" with a leaf on its right is one
// instruction that reads the leaf directly, otherwise the right side is computed on the
// stack and combined with the pending left side. Numbers are read at compile time with
// the very arithmetic of the walk, and operations whose both sides are numbers are done at
// compile time with the same double operation the walk would do at run time, so a program
// gives bit for bit the walk's result (signed zeros and NaNs included).
//
// The walk over 79 characters fits the buffers by a wide margin; should a text ever not
// fit, the program keeps the text and runs the walk instead (UsesWalker()).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quirlo/acquisition/math_expressions.h"

namespace quirlo::acquisition {

// Where an operand comes from.
enum class TMathSource : uint8_t { Number, Channel, Total, Time };

// Operations; the four arithmetic ones come in a form per operand source (base + source)
// and in a stack form (pending value OP accumulator).
enum class TMathOpCode : uint8_t {
  Load = 0,   // push the accumulator, then accumulator = operand (4 sources)
  Add = 4,    // accumulator += operand
  Sub = 8,    // accumulator -= operand
  Mul = 12,   // accumulator *= operand
  Div = 16,   // accumulator /= operand; a divisor of 0 gives +0
  AddStack = 20,
  SubStack,
  MulStack,
  DivStack,
  Neg,  // accumulator = -accumulator
};

struct TMathInstr {
  uint8_t code = 0;   // TMathOpCode, plus the operand source for the first five
  uint8_t index = 0;  // channel index 0 … 23 for Channel and Total operands
  double number = 0;  // Number operands
};

class TMathProgram {
 public:
  static constexpr std::size_t kMaxInstrs = 192;
  static constexpr std::size_t kMaxStack = 96;

  TMathProgram();  // the empty text: 0

  static TMathProgram Compile(std::string_view text);
  double Run(const TMathInputs& in) const;

  bool UsesWalker() const { return useWalker_; }
  std::size_t Size() const { return count_; }
  std::size_t StackDepth() const { return maxStack_; }

 private:
  friend class TMathCompiler;

  std::array<TMathInstr, kMaxInstrs> code_{};
  uint16_t count_ = 0;
  uint16_t maxStack_ = 0;
  bool useWalker_ = false;
  uint8_t textLength_ = 0;
  std::array<char, kMathTextLimit> text_{};  // kept for the walk only
};

}  // namespace quirlo::acquisition
