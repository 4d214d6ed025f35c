/*
 * Evaluates one expression text directly by recursive descent, without building code. Expression
 * adds and subtracts terms, and Term multiplies and divides factors left to right. Factor reads an
 * optional sign, then a group, a channel, time, a total or a number. A parenthesised group is
 * evaluated by a nested walker over the text between the brackets, sharing the same inputs.
 * TMathProgram::Run calls this when its program did not fit, and the compiler repeats these steps
 * so that both give the same result.
 */
#include "math_reference.h"

#include <cstddef>

namespace quirlo::acquisition {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Channels are numbered 1 … 24 in the text. Any other number reads 0, including the 0 from "ch"
// with no digits.
double ChannelAt(const std::array<double, kChannelCount>& values, int n) {
  if (n < 1 || n > kChannelCount) return 0.0;
  return values[static_cast<std::size_t>(n - 1)];
}

class TWalker {
 public:
  TWalker(std::string_view text, const TMathInputs& in) : t_(text), in_(in) {}

  double Expression() {
    if (t_.empty()) return 0.0;
    double v = Term();
    while (p_ < t_.size()) {
      const char c = t_[p_++];
      if (c == '+') {
        v += Term();
      } else if (c == '-') {
        v -= Term();
      }
      // Any other character is skipped.
    }
    return v;
  }

 private:
  bool At(std::string_view word) const { return t_.substr(p_).starts_with(word); }

  double Term() {
    double v = Factor();
    while (p_ < t_.size() && (t_[p_] == '*' || t_[p_] == '/')) {
      const char op = t_[p_++];
      const double f = Factor();
      if (op == '*') {
        v *= f;
      } else {
        // A zero divisor of either sign gives +0 rather than an infinity or NaN, so "5/0" is 0.
        v = (f == 0.0) ? 0.0 : v / f;
      }
    }
    return v;
  }

  double Factor() {
    bool negative = false;
    if (At("+")) {
      ++p_;
    } else if (At("-")) {
      negative = true;
      ++p_;
    }
    double value = 0.0;
    if (At("(")) {
      value = Group();
    } else if (At("ch")) {
      p_ += 2;
      value = ChannelAt(in_.channels, ReadNumber(3));
    } else if (At("time")) {
      p_ += 4;
      value = in_.elapsedTime;
    } else if (At("tot[ch")) {
      p_ += 6;
      const int n = ReadNumber(3);
      SkipOne();
      value = ChannelAt(in_.integrals, n);
    } else if (At("gtot[ch")) {
      p_ += 7;
      const int n = ReadNumber(2);
      SkipOne();
      value = ChannelAt(in_.integrals, n);
    } else {
      value = Number();
    }
    // The sign is applied after the value is read, so "-0" gives -0.0 and "-(ch1)" gives the
    // negated channel value.
    return negative ? -value : value;
  }

  double Group() {
    int depth = 0;
    for (std::size_t j = p_; j < t_.size(); ++j) {
      if (t_[j] == '(') {
        ++depth;
      } else if (t_[j] == ')' && --depth == 0) {
        // The nested walker sees only the inner text, so its skip loop cannot run past the ')'.
        // The outer walker resumes after it.
        TWalker inner(t_.substr(p_ + 1, j - p_ - 1), in_);
        p_ = j + 1;
        return inner.Expression();
      }
    }
    p_ = t_.size();
    return 0.0;
  }

  // Up to `most` digits as an integer; none gives 0.
  int ReadNumber(int most) {
    int n = 0;
    for (int k = 0; k < most && p_ < t_.size() && IsDigit(t_[p_]); ++k) {
      n = n * 10 + (t_[p_++] - '0');
    }
    return n;
  }

  void SkipOne() {
    if (p_ < t_.size()) ++p_;
  }

  // A leading '.' is accepted, so ".5" gives 0.5. A factor with no digit at all gives 0 without
  // consuming anything, which leaves its character to the expression's skip loop.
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

  std::string_view t_;
  const TMathInputs& in_;
  std::size_t p_ = 0;
};

}  // namespace

double EvaluateMathReference(std::string_view text, const TMathInputs& in) {
  return TWalker(text, in).Expression();
}

}  // namespace quirlo::acquisition
