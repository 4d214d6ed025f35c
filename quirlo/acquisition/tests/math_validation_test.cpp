// The math editor's checks: what a typed text becomes, which message each text gets, and
// that the first failing check (references, operations, brackets) decides.
#include "quirlo/acquisition/math_validation.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>

#include "quirlo/acquisition/math_expressions.h"

namespace qa = quirlo::acquisition;
using qa::TMathCheck;

TEST(qcore_MathValidation, NormalizeLowersAndDropsBlanks) {
  EXPECT_EQ(qa::NormalizeMathText(" CH1 +\tTot[Ch2]\r\n* 3 "), "ch1+tot[ch2]*3");
  EXPECT_EQ(qa::NormalizeMathText("TIME"), "time");
  EXPECT_EQ(qa::NormalizeMathText(""), "");
  EXPECT_EQ(qa::NormalizeMathText(" \t "), "");
  // Bytes outside ASCII are kept as they are (the reference check refuses them).
  EXPECT_EQ(qa::NormalizeMathText("\xc3\x84"), "\xc3\x84");
}

TEST(qcore_MathValidation, ChecksInOrder) {
  struct Case {
    const char* text;  // already normalised
    TMathCheck expected;
  };
  const Case cases[] = {
      // 1: accepted texts, the examples dialog's among them.
      {"", TMathCheck::Ok},
      {"ch17*ch23/40.8", TMathCheck::Ok},
      {"(ch6+ch7+ch8)/3", TMathCheck::Ok},
      {"5.2*ch17*ch17+2.4*ch17-548.0", TMathCheck::Ok},
      {"((ch17-ch23)/ch23)*100", TMathCheck::Ok},
      {"tot[ch2)+tot[ch3]", TMathCheck::Ok},
      {"gtot[ch24]-time", TMathCheck::Ok},
      {"-(2+3)", TMathCheck::Ok},
      {"(tot[ch2]+1)*2", TMathCheck::Ok},
      {"(1)+tot[ch2)*2", TMathCheck::Ok},  // ")" closes a total outside any bracket
      {"2*-3", TMathCheck::Ok},
      {"2--3", TMathCheck::Ok},  // minus a negative three
      {"(-ch1)*+2", TMathCheck::Ok},
      {"-time", TMathCheck::Ok},
      {"ch024", TMathCheck::Ok},  // three digits, as the evaluator reads them
      {".5+5.", TMathCheck::Ok},
      // 2: references.
      {"ch25", TMathCheck::InvalidReference},
      {"ch0", TMathCheck::InvalidReference},
      {"ch1,ch2", TMathCheck::InvalidReference},
      {"ch", TMathCheck::InvalidReference},
      {"ch100", TMathCheck::InvalidReference},
      {"ch0245", TMathCheck::InvalidReference},  // a fourth digit the evaluator skips
      {"tot[ch25]", TMathCheck::InvalidReference},
      {"tot[ch]", TMathCheck::InvalidReference},
      {"gtot[ch012]", TMathCheck::InvalidReference},  // gtot reads two digits only
      {"tot[ch2+ch3)", TMathCheck::InvalidReference},  // "+" would be taken as the bracket
      // Inside round brackets a total's ")" would end the group early:
      // "(tot[ch2)+1)*2" would be worth tot[ch2]+1. Reported once the text is otherwise
      // sound, so a real missing bracket keeps its own message (row "(tot[ch2)" below).
      {"(tot[ch2)+1)*2", TMathCheck::InvalidReference},
      {"(gtot[ch2)-1)", TMathCheck::InvalidReference},
      {"((1)+tot[ch2)*2)", TMathCheck::InvalidReference},
      {"tim", TMathCheck::InvalidReference},
      {"x", TMathCheck::InvalidReference},
      {"sin(ch1)", TMathCheck::InvalidReference},
      {"[ch1]", TMathCheck::InvalidReference},
      {"ch1]", TMathCheck::InvalidReference},
      {"2^3", TMathCheck::InvalidReference},
      {"CH1", TMathCheck::InvalidReference},  // the caller lowers first
      {"ch1 ", TMathCheck::InvalidReference},  // ... and removes blanks
      // 3: operations.
      {"2*/3", TMathCheck::IllegalOperation},
      {"2+)", TMathCheck::IllegalOperation},
      {"2-*3", TMathCheck::IllegalOperation},
      {"1..2", TMathCheck::IllegalOperation},
      {"()", TMathCheck::IllegalOperation},
      {"1.2.3", TMathCheck::IllegalOperation},
      {".", TMathCheck::IllegalOperation},  // a point without digits
      {"ch1*.", TMathCheck::IllegalOperation},
      {"2ch3", TMathCheck::IllegalOperation},  // operands side by side: no operator
      {"(1)(2)", TMathCheck::IllegalOperation},
      {"2(3)", TMathCheck::IllegalOperation},
      {"ch12.5", TMathCheck::IllegalOperation},
      {"timech1", TMathCheck::IllegalOperation},
      {"tot[ch1]2", TMathCheck::IllegalOperation},
      {"--3", TMathCheck::IllegalOperation},  // one sign per operand
      {"2*-+3", TMathCheck::IllegalOperation},
      {"(+-ch1)", TMathCheck::IllegalOperation},
      {"ch1*", TMathCheck::IllegalOperation},  // an operator without its operand
      {"2+", TMathCheck::IllegalOperation},
      {"-", TMathCheck::IllegalOperation},
      {"*ch1", TMathCheck::IllegalOperation},
      {"(/2)", TMathCheck::IllegalOperation},
      // 4: brackets, round and square counted together.
      {"(2+3", TMathCheck::MissingParenthesis},
      {"2+3)", TMathCheck::MissingParenthesis},
      {"tot[ch2", TMathCheck::MissingParenthesis},
      {"(tot[ch2)", TMathCheck::MissingParenthesis},
      {"((ch1)", TMathCheck::MissingParenthesis},
      {"2)+(3", TMathCheck::MissingParenthesis},  // closed before opened, though they add up
      {"ch1)*(ch2", TMathCheck::MissingParenthesis},
      // 5: a text failing several checks gets the first check's message.
      {"(ch25", TMathCheck::InvalidReference},
      {"ch25*/3", TMathCheck::InvalidReference},
      {"(2*/3", TMathCheck::IllegalOperation},
      {"((2+)", TMathCheck::IllegalOperation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(qa::CheckMathExpression(c.text), c.expected);
  }
}

TEST(qcore_MathValidation, RefusedBeyondTheClassicFaultsBecauseTheyReadOtherwise) {
  // Each refused text next to the text it means: the evaluator gives them different values,
  // so storing the refused one would show a number the user never asked for.
  const char* pairs[][2] = {
      {"(tot[ch2)+1)*2", "(tot[ch2]+1)*2"},
      {"tot[ch2+ch3)", "tot[ch2]+ch3"},
      {"2ch3", "2*ch3"},
      {"(1)(2)", "(1)*(2)"},
      {"ch12.5", "ch12*.5"},
      {"--3", "3"},
      {"2*-+3", "2*-3"},
      {"ch1*", "ch1"},
      {"*ch1", "ch1"},
      {"ch1)*(ch2", "ch1*ch2"},
  };
  qa::TAcquisitionState state;
  qa::TMathExpressions math(state);
  qa::TChannelValueArray channels{};
  std::array<double, qa::kChannelCount> integrals{};
  for (int i = 0; i < qa::kChannelCount; ++i) {
    channels[i] = 10.0 + i;
    integrals[i] = 100.0 + i;
  }
  const qa::TMathInputs in{channels, 3.0, integrals};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p[0]);
    EXPECT_NE(qa::CheckMathExpression(p[0]), TMathCheck::Ok);
    ASSERT_EQ(qa::CheckMathExpression(p[1]), TMathCheck::Ok);
    math.SetExpression(0, p[0]);
    math.SetExpression(1, p[1]);
    std::lock_guard lock(state.AcquisitionLock);
    EXPECT_NE(math.Evaluate(0, in), math.Evaluate(1, in));
  }
}

TEST(qcore_MathValidation, Messages) {
  EXPECT_STREQ(qa::MathCheckMessage(TMathCheck::Ok), "");
  EXPECT_STREQ(qa::MathCheckMessage(TMathCheck::InvalidReference),
               "The expression contains an invalid channel or function reference.");
  EXPECT_STREQ(qa::MathCheckMessage(TMathCheck::IllegalOperation),
               "The expression contains an illegal operation.");
  EXPECT_STREQ(qa::MathCheckMessage(TMathCheck::MissingParenthesis),
               "The expression has a missing parenthesis.");
  EXPECT_STREQ(qa::kMathMessageCaption, "Math Expression Message");
}
