// The compiled form against the plain walk, over a large generated corpus: texts from the
// grammar, the same texts mutated, raw bytes as a damaged file may hold them, deep
// groups, long numbers. Both must give the same double bit for bit (any NaN equals any
// NaN: the hardware may pass on either operand's NaN).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../src/math_program.h"
#include "../src/math_reference.h"

namespace qa = quirlo::acquisition;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitized builds run the smaller default corpus for each kind; the `#elif` branch covers
// compilers that report sanitizers through `__has_feature` instead of the `__SANITIZE_` macros.
constexpr long kDefaultCorpus = 15000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr long kDefaultCorpus = 15000;
#else
constexpr long kDefaultCorpus = 200000;
#endif
#else
constexpr long kDefaultCorpus = 200000;
#endif

// QUIRLO_MATH_CORPUS=n runs n texts of each kind instead.
long CorpusSize() {
  const char* env = std::getenv("QUIRLO_MATH_CORPUS");
  // An unset variable gives the default; a set one is read with `atol`, and anything that reads as
  // 0 or less (text, "0", "-5") is raised to 1, so every kind still runs at least one text.
  return env != nullptr ? std::max(1L, std::atol(env)) : kDefaultCorpus;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  // Takes the 64-bit draw modulo `n` to give 0 … n-1; `n` must be positive, since 0 would divide
  // by zero.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  std::string Digits(int most) {
    std::string s;
    // The count is drawn from 0 … `most`, so the result may be empty; Digits(4) gives 0 to 4
    // digits.
    for (int n = Pick(most + 1); n > 0; --n) s += static_cast<char>('0' + Pick(10));
    return s;
  }

  std::string ChannelNumber() {
    // Four cases in six give a valid channel 1 … 24; case 1 reaches 39 and case 0 may give no
    // digits or leading zeros, to probe out-of-range and odd numbers.
    switch (Pick(6)) {
      case 0: return Digits(4);  // none, 0, leading zeros, more digits than read
      case 1: return std::to_string(Pick(40));
      default: return std::to_string(1 + Pick(24));
    }
  }

  std::string Number() {
    // One time in ten the integer part may run to 40 digits, and the fraction to 30; an empty
    // integer part before a fraction gives forms like ".25".
    std::string s = Digits(Chance(10) ? 40 : 6);
    if (Chance(40)) s += "." + Digits(Chance(10) ? 30 : 5);
    return s;
  }

  std::string Factor(int depth) {
    std::string s;
    if (Chance(25)) s += Chance(50) ? "-" : "+";
    if (Chance(3)) s += Chance(50) ? "-" : "+";
    // Ends of a total: the right bracket, the other bracket, nothing, or an operator, so the
    // character skipped after a total's number varies.
    static const char* const kClose[] = {"]", ")", "", "+", "*"};
    // At depth 0 only the six leaf kinds can be picked, so recursion through "(" stops;
    // Expression(4) nests at most four groups this way.
    switch (Pick(depth > 0 ? 7 : 6)) {
      case 0: case 1: s += Number(); break;
      case 2: s += "ch" + ChannelNumber(); break;
      case 3: s += "time"; break;
      case 4: s += "tot[ch" + ChannelNumber() + kClose[Pick(5)]; break;
      case 5: s += "gtot[ch" + ChannelNumber() + kClose[Pick(5)]; break;
      // One group in ten is left unclosed.
      default: s += "(" + Expression(depth - 1) + (Chance(90) ? ")" : ""); break;
    }
    return s;
  }

  std::string Term(int depth) {
    std::string s = Factor(depth);
    for (int n = Pick(3); n > 0; --n) s += (Chance(50) ? "*" : "/") + Factor(depth);
    return s;
  }

  std::string Expression(int depth) {
    // Nested calls can also come back empty, giving texts such as "()".
    if (Chance(3)) return "";
    std::string s = Term(depth);
    for (int n = Pick(4); n > 0; --n) {
      // 1 + Pick(255) gives bytes 1 … 255 and never a NUL, so the text is not cut short at one.
      if (Chance(5)) s += static_cast<char>(1 + Pick(255));  // a stray character
      s += (Chance(50) ? "+" : "-") + Term(depth);
    }
    return s;
  }

  char SomeChar() {
    // Holds the characters of the language's tokens, plus a comma, so random strings often come
    // close to valid texts.
    static const std::string kAlphabet = "0123456789.+-*/()[]chtimeog,";
    return Chance(80) ? kAlphabet[Pick(static_cast<int>(kAlphabet.size()))]
                      : static_cast<char>(1 + Pick(255));
  }

  std::string Mutate(std::string s) {
    for (int n = 1 + Pick(4); n > 0; --n) {
      // On an empty string the position is 0: an insert still works, while an erase or a
      // replacement is skipped; the default case appends a copy of up to 9 characters starting at
      // `at`.
      const std::size_t at = s.empty() ? 0 : Pick(static_cast<int>(s.size()));
      switch (Pick(4)) {
        case 0: s.insert(at, 1, SomeChar()); break;
        case 1: if (!s.empty()) s.erase(at, 1); break;
        case 2: if (!s.empty()) s[at] = SomeChar(); break;
        default: s += s.substr(at, Pick(10)); break;
      }
    }
    return s;
  }

  std::string Bytes(bool fromAlphabet) {
    std::string s;
    // Gives up to 79 characters, mostly from the alphabet when asked, otherwise only non-NUL
    // bytes.
    for (int n = Pick(80); n > 0; --n) {
      s += fromAlphabet ? SomeChar() : static_cast<char>(1 + Pick(255));
    }
    return s;
  }

  // Groups nested up to the length limit, balanced or not, with signs and operators.
  std::string DeepGroups() {
    // Opens 1 … 39 groups and then closes 0 … open+1, so texts can be unbalanced either way.
    const int open = 1 + Pick(39);
    std::string s;
    for (int i = 0; i < open; ++i) s += Chance(30) ? (Chance(50) ? "-(" : "2*(") : "(";
    s += Factor(0);
    for (int i = Pick(open + 2); i > 0; --i) s += Chance(20) ? ")/2" : ")";
    return s;
  }

  double Value() {
    // Cases 5 … 11 give integers in -1000000 … 999999 scaled by 2^0 … 2^-11; the others give
    // signed zeros, infinities, NaN, 1e308 and the subnormal 4e-320.
    switch (Pick(12)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return Chance(50) ? kInf : -kInf;
      case 3: return kNaN;
      case 4: return Chance(50) ? 1e308 : 4e-320;
      default: return std::ldexp(static_cast<double>(rng_() % 2000000) - 1000000.0, -Pick(12));
    }
  }

 private:
  std::mt19937_64 rng_;
};

struct InputSet {
  qa::TChannelValueArray channels{};
  std::array<double, qa::kChannelCount> integrals{};
  double time = 0;
  qa::TMathInputs View() const { return {channels, time, integrals}; }
};

// Compares the raw 64-bit patterns, so 0.0 and -0.0 differ, while NaNs of any pattern match each
// other.
bool Same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Bytes outside printable ASCII become \xNN in failure messages; `unsigned char` keeps bytes of
// 0x80 and above from printing as negative values.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

TEST(qcore_MathEquivalence, CompiledFormGivesTheWalksResultBitForBit) {
  // A fixed seed makes every run check the same corpus, so a failing text comes back on the next
  // run.
  Generator gen(20260412);
  std::vector<InputSet> inputs(6);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    for (int i = 0; i < qa::kChannelCount; ++i) {
      // The first set has ordinary values only; the others mix in zeros, infinities, NaNs.
      inputs[k].channels[i] = k == 0 ? 10.0 * (i + 1) - 73.0 : gen.Value();
      inputs[k].integrals[i] = k == 0 ? 0.37 * (i + 1) : gen.Value();
    }
    inputs[k].time = k == 0 ? 12.34 : gen.Value();
  }

  const long perKind = CorpusSize();
  long checked = 0;
  long failures = 0;
  std::size_t longest = 0;
  std::size_t deepest = 0;
  // The five kinds are grammar texts of depth 4, mutated texts of depth 3, alphabet bytes, raw
  // bytes and deep groups.
  for (int kind = 0; kind < 5; ++kind) {
    // `failures` counts across all kinds, so once ten are seen, every later loop ends at once.
    for (long n = 0; n < perKind && failures < 10; ++n) {
      std::string text;
      switch (kind) {
        case 0: text = gen.Expression(4); break;
        case 1: text = gen.Mutate(gen.Expression(3)); break;
        case 2: text = gen.Bytes(true); break;
        case 3: text = gen.Bytes(false); break;
        default: text = gen.DeepGroups(); break;
      }
      // Cut to the length a slot keeps, as a stored expression would be.
      text.resize(std::min(text.size(), qa::kMathTextLimit));
      const qa::TMathProgram program = qa::TMathProgram::Compile(text);
      // Every text must compile to the program form and must not fall back to the walker.
      ASSERT_FALSE(program.UsesWalker()) << Printable(text);
      longest = std::max(longest, program.Size());
      deepest = std::max(deepest, program.StackDepth());
      // Each text runs against the ordinary set and one special set that rotates with n: n 0 uses
      // set 1, n 4 uses set 5, and n 5 uses set 1 again.
      for (const InputSet* set : {&inputs[0], &inputs[1 + n % 5]}) {
        const double compiled = program.Run(set->View());
        const double walked = qa::EvaluateMathReference(text, set->View());
        ++checked;
        if (!Same(compiled, walked)) {
          ++failures;
          ADD_FAILURE() << "text \"" << Printable(text) << "\": compiled " << compiled
                        << ", walked " << walked;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  // The buffers are far from full even for the worst texts of the corpus.
  EXPECT_LT(longest, qa::TMathProgram::kMaxInstrs);
  EXPECT_LT(deepest, qa::TMathProgram::kMaxStack);
  // Writes the totals into the test report as properties.
  RecordProperty("checked", std::to_string(checked));
  RecordProperty("longest_program", std::to_string(longest));
  RecordProperty("deepest_stack", std::to_string(deepest));
}

// Texts that make the program as long and the stack as deep as 79 characters can.
TEST(qcore_MathEquivalence, WorstCaseTextsFitTheBuffers) {
  InputSet set;
  // Channel 1 reads -3.5 and channel 4 reads -0.5, so signs and a zero-free mix reach the
  // operators.
  for (int i = 0; i < qa::kChannelCount; ++i) set.channels[i] = i - 3.5;
  // Some built texts overshoot: the "-(" loop stops at 78 characters and adds "ch1" for 81, so
  // each text is cut to the limit below.
  const std::string texts[] = {
      std::string(79, '('),
      std::string(40, '(') + std::string(39, ')'),
      [] { std::string s; while (s.size() < 77) s += "-("; return s + "ch1"; }(),
      [] { std::string s; while (s.size() < 75) s += "1-(ch1*"; return s; }(),
      [] { std::string s; while (s.size() < 76) s += "ch1-(-"; return s; }(),
      [] { std::string s; while (s.size() < 78) s += "-+"; return s; }(),
      [] { std::string s; while (s.size() < 78) s += "*-"; return s; }(),
      std::string(79, '-'),
      std::string(79, '/'),
      // The longest program and the deepest stack a search over such texts found.
      "/-ch1+/-(-+*-ch1/////*/)-/-(*c+/-(/-ch1+*-ch1)**/*)-*(*-(*-ch1////**/)/)+/-ch1*",
      "11-*(c+/(--/(c-/(--*(1+/(1+-*(1-*(+-*(/(+++/(-+*(1+*(c-*(+-/-ch1)))))))))1)))))",
  };
  for (const std::string& t : texts) {
    const std::string text = t.substr(0, qa::kMathTextLimit);
    SCOPED_TRACE(text);
    const qa::TMathProgram program = qa::TMathProgram::Compile(text);
    EXPECT_FALSE(program.UsesWalker());
    // The worst cases must match the walk bit for bit, just as the corpus texts do.
    EXPECT_TRUE(Same(program.Run(set.View()), qa::EvaluateMathReference(text, set.View())));
  }
}
