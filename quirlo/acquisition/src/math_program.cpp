/*
 * Turns one expression text into a TMathProgram and runs it. Compile truncates and stores the
 * text, then TMathCompiler builds code with a recursive descent that has the same grammar as the
 * walk. Combine fuses a right-hand leaf into its operation and folds two number sides into one
 * literal. Compile then measures how deep the stack gets. If the code buffer or the stack would
 * overflow, Compile discards the code, and Run falls back to EvaluateMathReference on the stored
 * text. Otherwise Run executes the code with a fixed local stack.
 */
#include "math_program.h"

#include <algorithm>

#include "math_reference.h"

namespace quirlo::acquisition {

namespace {

// Each form gets one byte, the opcode base plus the source. For example, Code(Div, Time) is 16 + 3
// = 19, and Code(Load) with the default source is 0, a Load of a number.
constexpr uint8_t Code(TMathOpCode op, TMathSource source = TMathSource::Number) {
  return static_cast<uint8_t>(static_cast<uint8_t>(op) + static_cast<uint8_t>(source));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLoad(uint8_t code) { return code < Code(TMathOpCode::Add); }
// Every base is a multiple of 4, so the low two bits of a Load or arithmetic form name the source,
// and codes 0 … 3 are the Loads.
TMathSource SourceOf(uint8_t code) { return static_cast<TMathSource>(code & 3); }

// A divisor of 0 gives +0, as in the walk.
double Divide(double a, double b) { return (b == 0.0) ? 0.0 : a / b; }

// The operations of a term or an expression, exactly as the walk does them.
double Apply(TMathOpCode op, double a, double b) {
  switch (op) {
    case TMathOpCode::Add: return a + b;
    case TMathOpCode::Sub: return a - b;
    case TMathOpCode::Mul: return a * b;
    default: return Divide(a, b);
  }
}

}  // namespace

// Mirrors the walk of math_reference.cpp step by step, emitting code where the walk
// computes. Each value's code is a contiguous run of the buffer starting with a Load, which
// is what lets Combine see whether a side is a single leaf.
class TMathCompiler {
 public:
  TMathCompiler(TMathProgram& out, std::string_view text) : out_(out), t_(text) {}

  // start marks where this expression's code begins, so each Combine sees everything built so far
  // as its left side [start, right). An empty text is the single leaf 0, as in the walk.
  void Expression() {
    const std::size_t start = out_.count_;
    if (t_.empty()) {
      EmitLoad(TMathSource::Number, 0, 0.0);
      return;
    }
    Term();
    while (p_ < t_.size()) {
      const char c = t_[p_++];
      // A character that is neither sign is stepped over. For "x", the factor reads 0 without
      // moving, and this loop then skips the x.
      if (c == '+' || c == '-') {
        const std::size_t right = out_.count_;
        Term();
        Combine(c == '+' ? TMathOpCode::Add : TMathOpCode::Sub, start, right);
      }
    }
  }

 private:
  bool At(std::string_view word) const { return t_.substr(p_).starts_with(word); }

  // start stays fixed, so in a*b/c each new factor is combined with all the code before it, left
  // to right as the walk does.
  void Term() {
    const std::size_t start = out_.count_;
    Factor();
    while (p_ < t_.size() && (t_[p_] == '*' || t_[p_] == '/')) {
      const char op = t_[p_++];
      const std::size_t right = out_.count_;
      Factor();
      Combine(op == '*' ? TMathOpCode::Mul : TMathOpCode::Div, start, right);
    }
  }

  void Factor() {
    const std::size_t start = out_.count_;
    bool negative = false;
    if (At("+")) {
      ++p_;
    } else if (At("-")) {
      negative = true;
      ++p_;
    }
    if (At("(")) {
      Group();
    } else if (At("ch")) {
      p_ += 2;
      EmitChannel(TMathSource::Channel, ReadNumber(3));
    } else if (At("time")) {
      p_ += 4;
      EmitLoad(TMathSource::Time, 0, 0.0);
    } else if (At("tot[ch")) {
      p_ += 6;
      const int n = ReadNumber(3);
      SkipOne();
      EmitChannel(TMathSource::Total, n);
    } else if (At("gtot[ch")) {
      p_ += 7;
      const int n = ReadNumber(2);
      SkipOne();
      EmitChannel(TMathSource::Total, n);
    } else {
      EmitLoad(TMathSource::Number, 0, Number());
    }
    // Once the walk is chosen, code_[start] may lie beyond the written code and is left alone. A
    // negated single number is folded into its literal, so "-0" keeps -0.0. Any other factor, even
    // a single channel load, gets a Neg, which makes it two instructions and no longer a leaf for
    // Combine.
    if (!negative || out_.useWalker_) return;
    TMathInstr& first = out_.code_[start];
    if (out_.count_ - start == 1 && first.code == Code(TMathOpCode::Load)) {
      first.number = -first.number;
    } else {
      Emit({Code(TMathOpCode::Neg), 0, 0.0});
    }
  }

  // The scan starts on the '(' itself, so depth is 1 there. The matching ')' hands the text
  // between the brackets to a nested compiler that writes into the same program. Without a match,
  // the rest of the text is consumed and the group is 0.
  void Group() {
    int depth = 0;
    for (std::size_t j = p_; j < t_.size(); ++j) {
      if (t_[j] == '(') {
        ++depth;
      } else if (t_[j] == ')' && --depth == 0) {
        TMathCompiler inner(out_, t_.substr(p_ + 1, j - p_ - 1));
        p_ = j + 1;
        inner.Expression();
        return;
      }
    }
    p_ = t_.size();
    EmitLoad(TMathSource::Number, 0, 0.0);
  }

  // Reads at most `most` digits, and none gives 0. For "ch100" it gives 100, which EmitChannel
  // turns into the number 0.
  int ReadNumber(int most) {
    int n = 0;
    for (int k = 0; k < most && p_ < t_.size() && IsDigit(t_[p_]); ++k) {
      n = n * 10 + (t_[p_++] - '0');
    }
    return n;
  }

  // Steps over the one character that follows the digits in tot[chN] and gtot[chN], whatever it
  // is, as the walk does.
  void SkipOne() {
    if (p_ < t_.size()) ++p_;
  }

  // The same arithmetic as the walk's number, in the same order.
  double Number() {
    double v = 0.0;
    while (p_ < t_.size() && IsDigit(t_[p_])) v = v * 10.0 + (t_[p_++] - '0');
    if (At(".")) {
      ++p_;
      double scale = 1.0;
      while (p_ < t_.size() && IsDigit(t_[p_])) {
        scale *= 0.1;
        v += (t_[p_++] - '0') * scale;
      }
    }
    return v;
  }

  // A channel number outside 1 … 24 reads 0.
  void EmitChannel(TMathSource source, int n) {
    if (n < 1 || n > kChannelCount) {
      EmitLoad(TMathSource::Number, 0, 0.0);
    } else {
      // Stored as index 0 … 23, which Run uses to index the inputs without a further check.
      EmitLoad(source, static_cast<uint8_t>(n - 1), 0.0);
    }
  }

  void EmitLoad(TMathSource source, uint8_t index, double number) {
    Emit({Code(TMathOpCode::Load, source), index, number});
  }

  void Emit(const TMathInstr& instr) {
    // A full buffer drops the instruction and marks the program for the walk. Compile then
    // discards all the code, so partial code never runs.
    if (out_.count_ == TMathProgram::kMaxInstrs) {
      out_.useWalker_ = true;
      return;
    }
    out_.code_[out_.count_++] = instr;
  }

  // Left side: code [left, right); right side: code [right, end).
  void Combine(TMathOpCode op, std::size_t left, std::size_t right) {
    // With the walk chosen, right may point past the written code, so nothing is read.
    if (out_.useWalker_) return;
    const TMathInstr r = out_.code_[right];
    // A right side that is not a single Load stays in stack form. The Load at its start pushed the
    // left value, and the stack op pops it. (op - 4) / 4 maps Add, Sub, Mul and Div (4, 8, 12, 16)
    // to offsets 0 … 3.
    if (out_.count_ - right != 1 || !IsLoad(r.code)) {
      Emit({static_cast<uint8_t>(static_cast<uint8_t>(TMathOpCode::AddStack) +
                                 (static_cast<uint8_t>(op) - 4) / 4),
            0, 0.0});
      return;
    }
    --out_.count_;  // the leaf becomes the operand of the operation
    TMathInstr& l = out_.code_[left];
    // When both sides are single numbers, the operation is done now, so "2*3" becomes Load 6.
    // Otherwise the leaf is fused: "6+ch1" becomes Load 6 followed by Add channel 0.
    if (SourceOf(r.code) == TMathSource::Number && right - left == 1 &&
        l.code == Code(TMathOpCode::Load)) {
      l.number = Apply(op, l.number, r.number);
      return;
    }
    Emit({Code(op, SourceOf(r.code)), r.index, r.number});
  }

  TMathProgram& out_;
  std::string_view t_;
  std::size_t p_ = 0;
};

TMathProgram::TMathProgram() = default;

TMathProgram TMathProgram::Compile(std::string_view text) {
  // Cut to the length text_ holds, so the fallback walk sees exactly the bytes the compiler saw.
  text = text.substr(0, kMathTextLimit);
  TMathProgram p;
  p.textLength_ = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), p.text_.begin());
  TMathCompiler(p, text).Expression();

  // Depth of the pending-value stack (every Load pushes the accumulator).
  std::size_t depth = 0;
  // Each Load pushes and each stack op pops one value. For example, "2-(ch1*3)" is Load 2, Load
  // ch0, Mul 3, SubStack, which reaches depth 2. Going deeper than kMaxStack selects the walk,
  // which is what lets Run use a fixed array.
  for (std::size_t i = 0; i < p.count_ && !p.useWalker_; ++i) {
    const uint8_t code = p.code_[i].code;
    if (IsLoad(code)) {
      if (++depth > kMaxStack) p.useWalker_ = true;
    } else if (code >= Code(TMathOpCode::AddStack) && code <= Code(TMathOpCode::DivStack)) {
      --depth;
    }
    p.maxStack_ = static_cast<uint16_t>(std::max<std::size_t>(p.maxStack_, depth));
  }
  // A program that runs the walk reports Size() 0.
  if (p.useWalker_) p.count_ = 0;
  return p;
}

double TMathProgram::Run(const TMathInputs& in) const {
  if (useWalker_) return EvaluateMathReference({text_.data(), textLength_}, in);

  using enum TMathOpCode;
  using enum TMathSource;
  double stack[kMaxStack];
  std::size_t sp = 0;
  double acc = 0.0;
  const auto ch = [&in](const TMathInstr& i) { return in.channels[i.index]; };
  const auto tot = [&in](const TMathInstr& i) { return in.integrals[i.index]; };
  const TMathInstr* const end = code_.data() + count_;
  for (const TMathInstr* i = code_.data(); i != end; ++i) {
    switch (i->code) {
      // The first Load pushes the starting 0, which is never popped. Each later Load saves the
      // pending left value for a stack op.
      case Code(Load, Number): stack[sp++] = acc; acc = i->number; break;
      case Code(Load, Channel): stack[sp++] = acc; acc = ch(*i); break;
      case Code(Load, Total): stack[sp++] = acc; acc = tot(*i); break;
      case Code(Load, Time): stack[sp++] = acc; acc = in.elapsedTime; break;
      case Code(Add, Number): acc += i->number; break;
      case Code(Add, Channel): acc += ch(*i); break;
      case Code(Add, Total): acc += tot(*i); break;
      case Code(Add, Time): acc += in.elapsedTime; break;
      case Code(Sub, Number): acc -= i->number; break;
      case Code(Sub, Channel): acc -= ch(*i); break;
      case Code(Sub, Total): acc -= tot(*i); break;
      case Code(Sub, Time): acc -= in.elapsedTime; break;
      case Code(Mul, Number): acc *= i->number; break;
      case Code(Mul, Channel): acc *= ch(*i); break;
      case Code(Mul, Total): acc *= tot(*i); break;
      case Code(Mul, Time): acc *= in.elapsedTime; break;
      case Code(Div, Number): acc = Divide(acc, i->number); break;
      case Code(Div, Channel): acc = Divide(acc, ch(*i)); break;
      case Code(Div, Total): acc = Divide(acc, tot(*i)); break;
      case Code(Div, Time): acc = Divide(acc, in.elapsedTime); break;
      // Pops the left side pushed by the Load that began the right side, computing pending OP
      // accumulator. For 2 - (ch1*3), this gives 2 minus the product.
      case Code(AddStack): acc = stack[--sp] + acc; break;
      case Code(SubStack): acc = stack[--sp] - acc; break;
      case Code(MulStack): acc = stack[--sp] * acc; break;
      case Code(DivStack): acc = Divide(stack[--sp], acc); break;
      case Code(Neg): acc = -acc; break;
      default: break;
    }
  }
  return acc;
}

}  // namespace quirlo::acquisition
