// The tokenizer. PCL escapes follow the language's grammar: ESC, a parameterised character
// (33-47), an optional group character (96-126), then value fields, each a signed decimal
// number followed by a parameter letter; a lower-case letter (96-126) continues the group, an
// upper-case one (64-94) ends it. ESC followed by a character from 48 to 126 is a
// two-character command (ESC "E"). A transfer letter W (and "*b#V", "&p#X") takes the value
// as a byte count of data that follows the letter.
//
// PJL lines are recognised where PJL may stand: at the start, after a UEL and after another
// PJL line (an empty line there is an empty PJL line). HP-GL/2 runs from ESC "%#B" to ESC "%#A", ESC "E" or a UEL.
#include "pcl_decode.h"

#include <cstdlib>
#include <cstring>

namespace keld::pcl {

namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr std::size_t kMaxValue = 32;  // digits, sign and point of one value field
constexpr std::string_view kUel = "\x1b%-12345X";

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsValueChar(std::uint8_t c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }
char Upper(std::uint8_t c) { return c >= 96 && c <= 126 ? char(c - 32) : char(c); }

class Tokenizer {
 public:
  explicit Tokenizer(std::span<std::uint8_t const> bytes) : in_(bytes) {}

  std::vector<Token> Run() {
    bool pjlAllowed = true;
    while (at_ < in_.size()) {
      if (pjlAllowed && (StartsWith("@PJL") || StartsWith("\n") || StartsWith("\r\n"))) {
        PjlLine();
        continue;
      }
      if (StartsWith(kUel)) {
        Add(TokenKind::Uel, at_);
        at_ += kUel.size();
        gl2_ = false;
        pjlAllowed = true;
        continue;
      }
      pjlAllowed = false;
      if (in_[at_] == kEsc) {
        Escape();
      } else if (gl2_) {
        Gl2Instruction();
      } else {
        TextRun();
      }
    }
    return std::move(out_);
  }

 private:
  bool StartsWith(std::string_view s) const {
    return in_.size() - at_ >= s.size() && std::memcmp(in_.data() + at_, s.data(), s.size()) == 0;
  }

  Token& Add(TokenKind kind, std::size_t offset) {
    Token& t = out_.emplace_back();
    t.kind = kind;
    t.offset = offset;
    return t;
  }

  void Error(std::size_t offset, std::string message) { Add(TokenKind::Error, offset).text = std::move(message); }

  void PjlLine() {
    std::size_t const start = at_;
    while (at_ < in_.size() && in_[at_] != '\n') ++at_;
    Token& t = Add(TokenKind::Pjl, start);
    std::size_t end = at_;
    if (end > start && in_[end - 1] == '\r') --end;
    t.text.assign(reinterpret_cast<char const*>(in_.data() + start), end - start);
    t.complete = at_ < in_.size();
    if (t.complete) ++at_;
  }

  void TextRun() {
    std::size_t const start = at_;
    while (at_ < in_.size() && in_[at_] != kEsc) ++at_;
    Add(TokenKind::Text, start).text.assign(reinterpret_cast<char const*>(in_.data() + start), at_ - start);
  }

  void Escape() {
    std::size_t const start = at_++;
    if (at_ == in_.size()) return Error(start, "ESC at the end of the stream");
    std::uint8_t const c = in_[at_];
    if (c >= 48 && c <= 126) {
      ++at_;
      Token& t = Add(TokenKind::Pcl, start);
      t.prefix = std::string(1, char(c));
      if (c == 'E') gl2_ = false;
      return;
    }
    if (c < 33 || c > 47) return Error(start, "ESC followed by byte " + std::to_string(c));
    std::string prefix(1, char(c));
    ++at_;
    if (at_ < in_.size() && in_[at_] >= 96 && in_[at_] <= 126) prefix += char(in_[at_++]);
    for (;;) {
      std::size_t const field = at_;
      while (at_ < in_.size() && at_ - field < kMaxValue &&
             IsValueChar(in_[at_]))
        ++at_;
      if (at_ == in_.size()) return Error(start, "escape cut short: ESC " + prefix);
      std::uint8_t const letter = in_[at_];
      bool const upper = letter >= 64 && letter <= 94;
      bool const lower = letter >= 96 && letter <= 126;
      if (!upper && !lower) return Error(start, "malformed escape: ESC " + prefix);
      ++at_;
      Token& t = Add(TokenKind::Pcl, start);
      t.prefix = prefix;
      t.value.assign(reinterpret_cast<char const*>(in_.data() + field), at_ - 1 - field);
      t.letter = Upper(letter);
      if (t.prefix == "%" && (t.letter == 'B')) gl2_ = true;
      if (t.prefix == "%" && (t.letter == 'A')) gl2_ = false;
      if (t.letter == 'W' || (t.prefix == "*b" && t.letter == 'V') || (t.prefix == "&p" && t.letter == 'X')) Transfer(t);
      if (upper) return;
    }
  }

  void Transfer(Token& t) {
    long const count = t.Int();
    if (count < 0) {
      t.complete = false;
      return Error(t.offset, "negative byte count in ESC " + t.Command());
    }
    std::size_t const have = std::min<std::size_t>(std::size_t(count), in_.size() - at_);
    t.data.assign(in_.begin() + long(at_), in_.begin() + long(at_ + have));
    at_ += have;
    if (have < std::size_t(count)) {
      t.complete = false;
      Error(t.offset, "data of ESC " + t.Command() + " cut short: " + std::to_string(have) + " of " +
                          std::to_string(count) + " bytes");
    }
  }

  // One HP-GL/2 instruction: two letters, then arguments up to the next letter, ";" or ESC.
  // A label (LB) runs to its terminator; an encoded polyline (PE) to ";".
  void Gl2Instruction() {
    std::uint8_t c = in_[at_];
    if (c == ';' || c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      ++at_;
      return;
    }
    std::size_t const start = at_;
    if (!IsLetter(c) || at_ + 1 >= in_.size() || !IsLetter(in_[at_ + 1])) {
      while (at_ < in_.size() && in_[at_] != kEsc && in_[at_] != ';' && !IsLetter(in_[at_])) ++at_;
      if (at_ == start) ++at_;
      return Error(start, "HP-GL/2 data without a mnemonic");
    }
    Token& t = Add(TokenKind::Gl2, start);
    t.prefix = {Upper(c), Upper(in_[at_ + 1])};
    at_ += 2;
    std::size_t const args = at_;
    if (t.prefix == "LB") {
      while (at_ < in_.size() && in_[at_] != labelEnd_) ++at_;
      t.complete = at_ < in_.size();
      t.text.assign(reinterpret_cast<char const*>(in_.data() + args), at_ - args);
      if (t.complete) ++at_;
      return;
    }
    bool const encoded = t.prefix == "PE";
    while (at_ < in_.size() && in_[at_] != ';' && in_[at_] != kEsc && (encoded || !IsLetter(in_[at_]))) ++at_;
    t.text.assign(reinterpret_cast<char const*>(in_.data() + args), at_ - args);
    if (t.prefix == "DT") labelEnd_ = t.text.empty() ? 3 : std::uint8_t(t.text[0]);
  }

  std::span<std::uint8_t const> in_;
  std::size_t at_ = 0;
  bool gl2_ = false;
  std::uint8_t labelEnd_ = 3;
  std::vector<Token> out_;
};

}  // namespace

std::string Token::Command() const {
  std::string s = prefix + value;
  if (letter) s += letter;
  return s;
}

long Token::Int() const {
  if (value.empty()) return 0;
  double const d = std::strtod(value.c_str(), nullptr);
  if (d > 2e9) return 2000000000;
  if (d < -2e9) return -2000000000;
  return long(d);
}

double Token::Number() const { return value.empty() ? 0.0 : std::strtod(value.c_str(), nullptr); }

std::vector<Token> Tokenize(std::span<std::uint8_t const> bytes) { return Tokenizer(bytes).Run(); }

}  // namespace keld::pcl
