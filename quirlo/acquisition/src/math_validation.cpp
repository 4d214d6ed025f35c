// The editor's three checks of a typed expression.
//
// The evaluator never fails: it skips whatever it does not understand. These checks are the
// only guard between a typed text and a silently different value, so besides the three
// classic faults (a bad reference, a bad operator sequence, unbalanced brackets) they also
// refuse the texts that pass a naive look but would be read otherwise than written:
//   - a total's channel number followed by anything but "]" or ")": the evaluator takes that
//     character for the closing bracket, so "tot[ch2+ch3)" would be worth tot[ch2] alone;
//   - a channel number with more digits than the evaluator reads ("ch0245" reads as ch24);
//   - two operands side by side ("2ch3", "(1)(2)", "ch12.5"): the evaluator keeps the first
//     and skips the rest, so these are illegal operations (a missing operator);
//   - more than one sign before an operand ("--3" reads as -3, "2*-+3" as 3): a factor
//     takes one sign, the evaluator drops the operand behind a second one;
//   - an operator with no operand after it ("ch1*" reads as 0) and a "*" or "/" with none
//     before it ("*ch1" reads as 0);
//   - a number with two decimal points ("1.2.3" reads as 1.2), like "..", and a "." without
//     any digit ("ch1*." reads as 0);
//   - a closing bracket before its opening one ("ch1)*(ch2" reads as ch1), a missing
//     parenthesis although the brackets add up;
//   - a total closed by ")" inside round brackets: the evaluator finds the end of a bracketed
//     group by counting round brackets only, so that ")" ends the group early and what
//     follows is read outside it ("(tot[ch2)+1)*2" would be worth tot[ch2]+1). Outside any
//     bracket, "tot[ch2)" reads as written.
#include "quirlo/acquisition/math_validation.h"

#include <cstddef>
#include <vector>

#include "quirlo/acquisition/channel_table.h"

namespace quirlo::acquisition {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// What the reference check saw, in order, for the operation check.
enum class TToken { Number, Reference, Sign, Operator, Open, Close };  // Sign: "+", "-"

struct TScan {
  bool ok = true;
  std::vector<TToken> tokens;
  bool malformedNumber = false;  // two decimal points, or no digit at all
  bool totalClosedInGroup = false;  // a total closed by ")" inside round brackets
};

bool StartsWith(std::string_view text, std::size_t at, std::string_view word) {
  return text.substr(at, word.size()) == word;
}

// Reads the channel number at `at` (as the evaluator does: at most `maxDigits` digits) and
// moves `at` past it. False when there is no digit, the number is outside 1..24, or a further
// digit follows that the evaluator would not read.
bool ReadChannelNumber(std::string_view text, std::size_t& at, int maxDigits) {
  int n = 0;
  int digits = 0;
  while (at < text.size() && IsDigit(text[at]) && digits < maxDigits) {
    n = n * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || n < 1 || n > kChannelCount) return false;
  return at >= text.size() || !IsDigit(text[at]);
}

// A total's reference: "tot[ch" / "gtot[ch", the number, and the closing "]" or ")" that
// the evaluator skips. At the end of the text the bracket count reports what is missing.
// `closedByRound` tells whether ")" closed it.
bool ReadTotal(std::string_view text, std::size_t& at, std::string_view prefix, int maxDigits,
               bool& closedByRound) {
  closedByRound = false;
  at += prefix.size();
  if (!ReadChannelNumber(text, at, maxDigits)) return false;
  if (at >= text.size()) return true;
  if (text[at] != ']' && text[at] != ')') return false;
  closedByRound = text[at] == ')';
  ++at;
  return true;
}

// Check a, and the token sequence for check b.
TScan ScanReferences(std::string_view text) {
  TScan scan;
  std::size_t at = 0;
  long roundDepth = 0;  // round brackets open so far
  while (at < text.size()) {
    const char c = text[at];
    if (IsDigit(c) || c == '.') {
      int points = 0;
      int digits = 0;
      while (at < text.size() && (IsDigit(text[at]) || text[at] == '.')) {
        ++(text[at] == '.' ? points : digits);
        ++at;
      }
      // ".." is reported on its own by the operation check.
      if (points > 1 || digits == 0) scan.malformedNumber = true;
      scan.tokens.push_back(TToken::Number);
    } else if (IsOperator(c)) {
      ++at;
      scan.tokens.push_back(c == '+' || c == '-' ? TToken::Sign : TToken::Operator);
    } else if (c == '(') {
      ++at;
      ++roundDepth;
      scan.tokens.push_back(TToken::Open);
    } else if (c == ')') {
      ++at;
      --roundDepth;
      scan.tokens.push_back(TToken::Close);
    } else if (StartsWith(text, at, "ch")) {
      at += 2;
      if (!ReadChannelNumber(text, at, 3)) return {false, {}, false, false};
      scan.tokens.push_back(TToken::Reference);
    } else if (StartsWith(text, at, "time")) {
      at += 4;
      scan.tokens.push_back(TToken::Reference);
    } else if (StartsWith(text, at, "tot[ch") || StartsWith(text, at, "gtot[ch")) {
      const bool group = text[at] == 'g';
      bool closedByRound = false;
      if (!ReadTotal(text, at, group ? "gtot[ch" : "tot[ch", group ? 2 : 3, closedByRound))
        return {false, {}, false, false};
      if (closedByRound && roundDepth > 0) scan.totalClosedInGroup = true;
      scan.tokens.push_back(TToken::Reference);
    } else {
      return {false, {}, false, false};
    }
  }
  return scan;
}

// Operators and operands alternate: an operand is a number, a reference or a bracketed
// group, and may carry one sign; "+", "-", "*" and "/" stand between operands. Unbalanced
// brackets are left to the bracket count.
bool OperandsAndOperatorsAlternate(const std::vector<TToken>& tokens) {
  bool wantOperand = true;  // at the start, after an operator and after "("
  bool signed_ = false;     // the operand wanted has its sign already
  for (const TToken t : tokens) {
    if (wantOperand) {
      switch (t) {
        case TToken::Number:
        case TToken::Reference:
          wantOperand = false;
          break;
        case TToken::Open:
          signed_ = false;
          break;
        case TToken::Sign:
          if (signed_) return false;
          signed_ = true;
          break;
        case TToken::Operator:
        case TToken::Close:
          return false;
      }
    } else {
      switch (t) {
        case TToken::Sign:
        case TToken::Operator:
          wantOperand = true;
          signed_ = false;
          break;
        case TToken::Close:  // a group ends an operand as well
          break;
        case TToken::Number:
        case TToken::Reference:
        case TToken::Open:
          return false;
      }
    }
  }
  return tokens.empty() ||
         (tokens.back() != TToken::Sign && tokens.back() != TToken::Operator);
}

// Check b.
bool OperationsLegal(std::string_view text, const TScan& scan) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    const char next = text[i + 1];
    if (IsOperator(c) &&
        (next == '*' || next == '/' || next == ')' || next == '[' || next == ']'))
      return false;
    if ((c == '.' && next == '.') || (c == '[' && next == ']') || (c == '(' && next == ')'))
      return false;
  }
  if (scan.malformedNumber) return false;
  return OperandsAndOperatorsAlternate(scan.tokens);
}

// Check c: round and square brackets counted together over the whole text. The count must
// end at 0 and never drop below it: a closing bracket before its opening one ("2)*(3")
// ends the text for the evaluator, which skips everything after it but "+" and "-".
bool BracketsBalanced(std::string_view text) {
  long depth = 0;
  for (const char c : text) {
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && --depth < 0) return false;
  }
  return depth == 0;
}

}  // namespace

std::string NormalizeMathText(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  for (const char c : typed) {
    if (IsBlank(c)) continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

TMathCheck CheckMathExpression(std::string_view normalized) {
  const TScan scan = ScanReferences(normalized);
  if (!scan.ok) return TMathCheck::InvalidReference;
  if (!OperationsLegal(normalized, scan)) return TMathCheck::IllegalOperation;
  if (!BracketsBalanced(normalized)) return TMathCheck::MissingParenthesis;
  // Only a text that is otherwise sound gets here, so "(tot[ch2)" still reports its
  // missing parenthesis.
  if (scan.totalClosedInGroup) return TMathCheck::InvalidReference;
  return TMathCheck::Ok;
}

const char* MathCheckMessage(TMathCheck check) {
  switch (check) {
    case TMathCheck::Ok:
      return "";
    case TMathCheck::InvalidReference:
      return "The expression contains an invalid channel or function reference.";
    case TMathCheck::IllegalOperation:
      return "The expression contains an illegal operation.";
    case TMathCheck::MissingParenthesis:
      return "The expression has a missing parenthesis.";
  }
  return "";
}

}  // namespace quirlo::acquisition
