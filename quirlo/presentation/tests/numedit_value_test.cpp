/*
 * Tests for the numeric field's value model and its free helpers. AutoSet picks a number of
 * decimals from the size of a value, FormatFixed writes a value at fixed decimals with halves
 * rounded away from zero and a given separator, the bounds clamp every value set, and SetText
 * reads typed text with the field's separator or the locale's. The last two tests change
 * process-wide separator and locale state and set it back before they return, so later tests see
 * the defaults again.
 */
#include "quirlo/presentation/numedit_value.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "../../platform/tests/temp_dir.h"
#include "../../platform/tests/test_locale.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::presentation {
namespace {

// One AutoSet row. The row number only labels a failure message, and text is the expected display
// at the chosen decimals.
struct AutoSetCase {
  int row;
  double x;
  int decimals;
  const char* text;
};

// The decimals come from the raw value before rounding, so row 11 has 9.9999 take 3 decimals and
// show "10.000", one digit more than 1.000. Row 2 shows that values below 0.00001 get 0 decimals
// and read "0".
TEST(QguiNumEditValue, AutoSetPicksDecimalsByMagnitude) {
  const AutoSetCase cases[] = {
      {1, 0.0, 0, "0"},
      {2, 0.000005, 0, "0"},
      {3, 0.00001, 8, "0.00001000"},
      {4, 0.00005, 8, "0.00005000"},
      {5, 0.0000999, 8, "0.00009990"},
      {6, 0.0001, 7, "0.0001000"},
      {7, 0.005, 6, "0.005000"},
      {8, 0.05, 5, "0.05000"},
      {9, 0.5, 4, "0.5000"},
      {10, 1.0, 3, "1.000"},
      {11, 9.9999, 3, "10.000"},
      {12, 10.0, 2, "10.00"},
      {13, 99.5, 2, "99.50"},
      {14, 100.0, 1, "100.0"},
      {15, -250.0, 1, "-250.0"},
      {16, 999.94, 1, "999.9"},
      {17, 1000.0, 0, "1000"},
      {18, -123456.7, 0, "-123457"},
      {19, -0.00002, 8, "-0.00002000"},
  };
  for (const auto& c : cases) {
    TNumEditValue v;
    v.AutoSet(c.x);
    EXPECT_EQ(v.Decimals(), c.decimals) << "row " << c.row << " x=" << c.x;
    // The stored value stays exact; only the text is rounded.
    EXPECT_EQ(v.Value(), c.x) << "row " << c.row;
    EXPECT_EQ(v.Text(), c.text) << "row " << c.row;
  }
}

// 2.5 becomes "3" and -2.5 becomes "-3", away from zero. In binary, 2.675 lies just under the
// half, so it rounds down to "2.67".
TEST(QguiNumEditValue, ExactHalvesRoundAwayFromZero) {
  const struct { double x; int decimals; const char* text; } cases[] = {
      {0.03125, 4, "0.0313"}, {-0.03125, 4, "-0.0313"}, {2.5, 0, "3"}, {-2.5, 0, "-3"},
      {0.125, 2, "0.13"},     {1.0000001, 0, "1"},      {0.1, 1, "0.1"}, {2.675, 2, "2.67"},
  };  // 2.675 is stored just below the half, so it stays down
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.x, c.decimals), c.text) << c.x;
}

// NaN and infinity both get 0 decimals, and AutoSet(NaN) leaves the earlier value in place. For
// 1e308 at 18 decimals the text has 309 integer digits, a point and 18 decimals, which is 328
// characters.
TEST(QguiNumEditValue, NonFiniteInputIsShownSafely) {
  EXPECT_EQ(AutoSetDecimals(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(AutoSetDecimals(std::numeric_limits<double>::infinity()), 0);
  TNumEditValue v;
  v.SetValue(5);
  v.AutoSet(std::numeric_limits<double>::quiet_NaN());  // refused, value kept
  EXPECT_EQ(v.Value(), 5);
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 3), "INF");
  EXPECT_EQ(FormatFixed(1e308, 18).size(), 328u);  // largest text fits the buffer
}

// A SetMin above the current max raises the max and the value to it, and SetDecimals clamps to
// kMaxDecimals.
TEST(QguiNumEditValue, DefaultsAndBounds) {
  TNumEditValue v;
  EXPECT_EQ(v.Value(), 0);
  EXPECT_EQ(v.Min(), -1e18);
  EXPECT_EQ(v.Max(), 1e18);
  v.SetMax(10);
  v.SetValue(25);
  EXPECT_EQ(v.Value(), 10);
  v.SetMin(20);  // pulls max and value up with it
  EXPECT_EQ(v.Max(), 20);
  EXPECT_EQ(v.Value(), 20);
  v.SetDecimals(99);
  EXPECT_EQ(v.Decimals(), TNumEditValue::kMaxDecimals);
}

// Surrounding spaces are trimmed and the given separator is read. Empty text, a lone sign, two
// points, letters, an exponent or a doubled sign are refused, and the last good value (-3.25) is
// kept. A value that rounds to zero prints without a sign.
TEST(QguiNumEditValue, TypedTextAndSeparator) {
  TNumEditValue v;
  v.SetDecimals(2);
  EXPECT_TRUE(v.SetText(" -3,25 ", ','));
  EXPECT_EQ(v.Value(), -3.25);
  EXPECT_EQ(v.Text(','), "-3,25");
  for (const char* bad : {"", "-", "1.2.3", "12a", "1e5", "--1"})
    EXPECT_FALSE(v.SetText(bad)) << bad;
  EXPECT_EQ(v.Value(), -3.25);
  v.SetValue(-0.001);
  EXPECT_EQ(v.Text(), "0.00");  // no "-0.00"
}

// With a comma locale, "12,5" is read even though the field's separator is '.', but text mixing
// both separators is refused. Once the locale is a point, a comma is refused and 12.5 stays.
TEST(QguiNumEditValue, LocaleSeparatorIsReadWhateverTheFieldShows) {
  SetLocaleDecimalSeparator(',');
  TNumEditValue v;
  v.SetDecimals(2);
  EXPECT_TRUE(v.SetText("12,5", '.'));  // a comma delimiter made the field show '.'
  EXPECT_EQ(v.Value(), 12.5);
  EXPECT_FALSE(v.SetText("1,2.5", '.'));
  SetLocaleDecimalSeparator('.');
  EXPECT_FALSE(v.SetText("7,5", '.'));  // a point locale knows no comma
  EXPECT_EQ(v.Value(), 12.5);
  SetLocaleDecimalSeparator('\0');
}

// A windowed program runs under the process locale the toolkit set from the environment;
// the field still writes the separator it is given and reads what it wrote.
TEST(QguiNumEditValue, ProcessLocaleDoesNotChangeTheText) {
  // Builds a numeric locale whose decimal point is a comma in a temporary folder, and skips the
  // test where localedef cannot.
  quirlo::testing::TempDir folder;
  if (!quirlo::testing::MakeNumericLocale(folder.path(), "qt_COMMA", "<U002C>"))
    GTEST_SKIP() << "localedef cannot make a test locale here";
  // LOCPATH is saved so that it can be restored, or unset if it was absent, after the test.
  const char* old = std::getenv("LOCPATH");
  const std::string saved = old ? old : "";
  ::setenv("LOCPATH", folder.path().c_str(), 1);
  // With LC_NUMERIC set to the comma locale, FormatFixed and ParseNumber still write and read only
  // the separator they are passed.
  ASSERT_NE(::setlocale(LC_NUMERIC, "qt_COMMA"), nullptr);
  EXPECT_EQ(FormatFixed(12.5, 2, '.'), "12.50");
  EXPECT_EQ(FormatFixed(-0.0001, 2, '.'), "0.00");
  EXPECT_EQ(FormatFixed(0.03125, 4, ';'), "0;0313");
  EXPECT_EQ(ParseNumber("12.5", ','), 12.5);
  ::setlocale(LC_NUMERIC, "C");
  if (old) ::setenv("LOCPATH", saved.c_str(), 1);
  else ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace quirlo::presentation
