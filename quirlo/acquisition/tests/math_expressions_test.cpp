#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "../../platform/tests/temp_dir.h"
#include "../src/math_reference.h"
#include "quirlo/acquisition/math_expressions.h"

namespace qa = quirlo::acquisition;
namespace fs = std::filesystem;
using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;

namespace {

// Channel n reads 10·n, its total 1000 + n, the elapsed time 12.5 s.
struct Inputs {
  qa::TChannelValueArray channels{};
  std::array<double, qa::kChannelCount> integrals{};
  double time = 12.5;
  Inputs() {
    for (int i = 0; i < qa::kChannelCount; ++i) {
      channels[i] = 10.0 * (i + 1);
      integrals[i] = 1000.0 + (i + 1);
    }
  }
  qa::TMathInputs View() const { return {channels, time, integrals}; }
};

class qcore_Math : public ::testing::Test {
 protected:
  qa::TAcquisitionState state;
  qa::TMathExpressions math{state};
  Inputs in;
};

std::string Bits(double v) { return std::to_string(std::bit_cast<uint64_t>(v)); }

}  // namespace

TEST_F(qcore_Math, EvaluatesTheLanguage) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"", 0.0},
      {"2+3*4", 14.0},
      {"8/2/2", 2.0},
      {"-(2+3)", -5.0},
      {"2*-3", -6.0},
      {"((2))*(1+2)", 6.0},
      {"(2+(3*(4-1)))/11", 1.0},
      {"ch3", 30.0},
      {"ch17*ch23/40", 170.0 * 230.0 / 40.0},
      {"-time", -12.5},
      {"time*2-ch1", 15.0},
      {"-tot[ch1]", -1001.0},
      {"tot[ch2)+tot[ch3]", 1002.0 + 1003.0},
      {"gtot[ch12]", 1012.0},
      {"1.5+.25", 1.75},
      {"007.", 7.0},
      // A divisor of 0 makes the running term 0, not the whole expression.
      {"5/0", 0.0},
      {"3*5/0", 0.0},
      {"5/0+1", 1.0},
      {"5/0*2+1", 1.0},
      {"5/(ch1-10)", 0.0},
      // Channel numbers outside 1 … 24 read 0 instead of memory beside the values.
      {"ch0", 0.0},
      {"ch25", 0.0},
      {"ch100+1", 1.0},
      {"tot[ch0]+tot[ch99]", 0.0},
      {"gtot[ch0]", 0.0},
      {"ch+1", 1.0},
      // Up to three digits after "ch" and "tot[ch" (one more is just skipped), two after
      // "gtot[ch".
      {"ch0011", 10.0},
      {"tot[ch012]", 1012.0},
      {"gtot[ch123]", 1012.0},
      // The character after a total's number is skipped, whatever it is.
      {"tot[ch1+5", 1001.0},
      {"gtot[ch1*2", 1001.0},
      // Characters that are no operator between terms are skipped, with what follows
      // them up to the next "+" or "-".
      {"ch1,ch2", 10.0},
      {"2(3)+1", 3.0},
      {"2 3-1", 1.0},
      // A "(" without its ")" is worth 0 and takes the rest of the text.
      {"(2+3", 0.0},
      {"1+(2+3", 1.0},
      {"4*(1+1", 0.0},
      // Only one sign per factor: "+-3" reads "+" then a factor without digits.
      {"+-3", -3.0},
      {"--3", -3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    math.SetExpression(0, c.text);
    EXPECT_EQ(math.Evaluate(0, in.View()), c.expected);
    EXPECT_EQ(qa::EvaluateMathReference(c.text, in.View()), c.expected);
  }
}

TEST_F(qcore_Math, DecimalsAndSignedZerosFollowTheWalk) {
  // Fractions add d·0.1^k digit by digit, which is not always the nearest double to the
  // written decimal; the compiled form and the walk agree bit for bit.
  for (const char* text : {"5.2*ch17*ch17+2.4*ch17-548.0", "0.123456789", "-0", "-ch0",
                           "2*-0", "-(5/0)", "-()", "0-0", "-0-0"}) {
    SCOPED_TRACE(text);
    math.SetExpression(0, text);
    EXPECT_EQ(Bits(math.Evaluate(0, in.View())), Bits(qa::EvaluateMathReference(text, in.View())));
  }
  math.SetExpression(0, "5.2*ch17*ch17+2.4*ch17-548.0");
  EXPECT_NEAR(math.Evaluate(0, in.View()), 5.2 * 170 * 170 + 2.4 * 170 - 548.0, 1e-9);
  math.SetExpression(0, "-ch0");
  EXPECT_TRUE(std::signbit(math.Evaluate(0, in.View())));
  math.SetExpression(0, "2*5/0");
  EXPECT_FALSE(std::signbit(math.Evaluate(0, in.View())));
}

TEST_F(qcore_Math, ReadsTheInputsOfEachCall) {
  math.SetExpression(4, "ch5+1+time+tot[ch5]");
  EXPECT_EQ(math.Evaluate(4, in.View()), 50.0 + 1 + 12.5 + 1005.0);
  in.channels[4] = 51.0;
  in.time = 0.0;
  in.integrals[4] = 0.0;
  EXPECT_EQ(math.Evaluate(4, in.View()), 52.0);
}

TEST_F(qcore_Math, SlotsStoreCutAndClear) {
  EXPECT_EQ(math.ExpressionText(0), "");
  EXPECT_EQ(math.Evaluate(0, in.View()), 0.0);

  // A text longer than 79 characters keeps its first 79, and evaluates them.
  std::string long_text;
  for (int i = 0; i < 50; ++i) long_text += "+1";
  math.SetExpression(23, long_text);
  EXPECT_EQ(math.ExpressionText(23), long_text.substr(0, 79));
  EXPECT_EQ(math.Evaluate(23, in.View()), 39.0);  // "+1" × 39, then a lone "+"
  const qa::TMathTable table = math.Table();
  EXPECT_EQ(table.Slot[23][78], '+');
  EXPECT_EQ(table.Slot[23][79], '\0');

  // A text ends at a NUL inside it, as it would once saved and loaded.
  math.SetExpression(2, std::string_view("1\0+5", 4));
  EXPECT_EQ(math.ExpressionText(2), "1");
  EXPECT_EQ(math.Evaluate(2, in.View()), 1.0);

  math.SetExpression(3, "ch1*2");
  math.ClearExpression(3);
  EXPECT_EQ(math.ExpressionText(3), "");
  EXPECT_EQ(math.Evaluate(3, in.View()), 0.0);
  EXPECT_EQ(math.ExpressionText(23), long_text.substr(0, 79));

  // Channels outside 0 … 23 are ignored.
  for (int channel : {-1, 24, 1000}) {
    math.SetExpression(channel, "1");
    math.ClearExpression(channel);
    EXPECT_EQ(math.ExpressionText(channel), "");
    EXPECT_EQ(math.Evaluate(channel, in.View()), 0.0);
    EXPECT_FALSE(math.UsesTimeOrTotal(channel));
  }
}

TEST_F(qcore_Math, TellsWhetherTimeOrTotalsAreUsed) {
  struct Case {
    const char* text;
    bool timeOrTotal;
    bool time;
  };
  for (const Case& c : {Case{"ch1+2", false, false}, Case{"time*2", true, true},
                        Case{"tot[ch1]", true, false}, Case{"gtot[ch1]", true, false},
                        Case{"2*tim+e", false, false}, Case{"", false, false}}) {
    SCOPED_TRACE(c.text);
    math.SetExpression(7, c.text);
    EXPECT_EQ(math.UsesTimeOrTotal(7), c.timeOrTotal);
    EXPECT_EQ(math.UsesTime(7), c.time);
  }
}

TEST_F(qcore_Math, SavedTableLoadsBack) {
  TempDir dir;
  quirlo::TSaver saver(dir.path());
  math.SetExpression(0, "ch17*ch23/40.8");
  math.SetExpression(5, "tot[ch2)+tot[ch3]");
  ASSERT_TRUE(math.Save(saver));
  const std::string bytes = ReadFileBytes(dir.path() / "math" / "math.txt");
  ASSERT_EQ(bytes.size(), 1920u);
  EXPECT_EQ(bytes.substr(5 * 80, 18), std::string("tot[ch2)+tot[ch3]\0", 18));

  qa::TMathExpressions again(state);
  again.Load(saver);
  EXPECT_EQ(again.ExpressionText(0), "ch17*ch23/40.8");
  EXPECT_EQ(again.ExpressionText(5), "tot[ch2)+tot[ch3]");
  EXPECT_EQ(again.Evaluate(5, in.View()), 2005.0);
  EXPECT_TRUE(fs::exists(dir.path() / "math" / "math.001"));
}

TEST_F(qcore_Math, MissingFileGivesEmptyExpressions) {
  TempDir dir;
  quirlo::TSaver saver(dir.path());
  math.SetExpression(2, "ch1");
  math.Load(saver);
  for (int i = 0; i < qa::kChannelCount; ++i) EXPECT_EQ(math.ExpressionText(i), "");
  EXPECT_EQ(math.Evaluate(2, in.View()), 0.0);
}

TEST_F(qcore_Math, GarbageFileIsReadSafely) {
  // 1920 bytes of 0x01 … 0xFF: no slot has a NUL, digits after "ch" may be anything.
  TempDir dir;
  quirlo::TSaver saver(dir.path());
  std::mt19937 rng(7);
  std::string garbage(sizeof(qa::TMathTable), '\0');
  for (char& c : garbage) c = static_cast<char>(1 + rng() % 255);
  std::memcpy(garbage.data() + 80, "ch100*ch0+ch25+tot[ch999]+gtot[ch88]+((((", 41);
  fs::create_directories(dir.path() / "math");
  std::ofstream(dir.path() / "math" / "math.txt", std::ios::binary)
      .write(garbage.data(), static_cast<std::streamsize>(garbage.size()));

  math.Load(saver);
  for (int i = 0; i < qa::kChannelCount; ++i) {
    SCOPED_TRACE(i);
    const std::string text = math.ExpressionText(i);
    EXPECT_EQ(text, garbage.substr(i * 80u, 79));
    EXPECT_EQ(Bits(math.Evaluate(i, in.View())), Bits(qa::EvaluateMathReference(text, in.View())));
  }
  // The table hands out (and saves) every slot ending in a NUL, the other bytes as read.
  std::string terminated = garbage;
  for (std::size_t i = 79; i < terminated.size(); i += 80) terminated[i] = '\0';
  const qa::TMathTable table = math.Table();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table), sizeof table), terminated);
  ASSERT_TRUE(math.Save(saver));
  EXPECT_EQ(ReadFileBytes(dir.path() / "math" / "math.txt"), terminated);
}
