/*
 * Tests how the decimal separator is chosen and how numbers are read and written.
 * DecimalSeparatorFor takes the locale's separator unless it equals the field delimiter, and then
 * uses '.'. ScreenDecimalSeparator follows the shared delimiter text most recently followed, or
 * the default "," when none is followed. ParseDecimal accepts '.' and, for a comma locale, ','.
 * The process locale set through setlocale changes neither ParseDecimal nor WriteFixed.
 * ScopedLocaleSeparator stores a separator and clears it with '\0' on destruction, so one case
 * does not leak into the next.
 */
#include "quirlo/acquisition/number_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "../../platform/tests/temp_dir.h"
#include "../../platform/tests/test_locale.h"
#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/quirlo_core.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::acquisition {
namespace {

// Runs a test as if the user's locale wrote `separator`, and forgets it afterwards.
class ScopedLocaleSeparator {
 public:
  explicit ScopedLocaleSeparator(char separator) { SetLocaleDecimalSeparator(separator); }
  ~ScopedLocaleSeparator() { SetLocaleDecimalSeparator('\0'); }
};

// A comma delimiter forces '.' even in a comma locale, and any delimiter equal to the locale's
// separator does the same.
TEST(qcore_NumberText, SeparatorIsTheLocalesUnlessItIsTheDelimiter) {
  const struct {
    char delimiter, locale, expected;
  } cases[] = {
      {',', ',', '.'},  {';', ',', ','}, {'\t', ',', ','}, {'|', ',', ','},
      {',', '.', '.'},  {';', '.', '.'}, {'\t', '.', '.'}, {'|', '.', '.'},
      {';', ';', '.'},  // whatever the locale writes, never the delimiter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalSeparatorFor(c.delimiter, c.locale), c.expected)
        << "delimiter '" << c.delimiter << "' locale '" << c.locale << "'";
    // The one-argument form reads the separator stored by SetLocaleDecimalSeparator, and must
    // agree with the explicit form.
    ScopedLocaleSeparator locale(c.locale);
    EXPECT_EQ(DecimalSeparatorFor(c.delimiter), c.expected);
  }
}

TEST(qcore_NumberText, ScreenFollowsTheDelimiterAsItChanges) {
  ScopedLocaleSeparator comma(',');
  TSharedText delimiter(",");
  // With nothing followed, the default "," delimiter clashes with the comma locale, so the result
  // is '.'.
  EXPECT_EQ(ScreenDecimalSeparator(), '.');  // nothing followed: the default ","
  FollowDelimiter(&delimiter);
  EXPECT_EQ(ScreenDecimalSeparator(), '.');
  delimiter.Set(";");
  EXPECT_EQ(ScreenDecimalSeparator(), ',');
  delimiter.Set("\t");
  EXPECT_EQ(ScreenDecimalSeparator(), ',');
  delimiter.Set("");
  EXPECT_EQ(ScreenDecimalSeparator(), '.');

  // A newer text followed stays followed when the older one goes.
  TSharedText newer(";");
  FollowDelimiter(&newer);
  // Unfollowing the older text leaves the newer ";" in charge.
  UnfollowDelimiter(&delimiter);
  EXPECT_EQ(ScreenDecimalSeparator(), ',');
  UnfollowDelimiter(&newer);
  EXPECT_EQ(ScreenDecimalSeparator(), '.');
}

TEST(qcore_NumberText, ScreenFollowsTheCoresDelimiterWhileTheCoreExists) {
  ScopedLocaleSeparator comma(',');
  QueuedDispatcher dispatcher;
  ScriptedUiService ui;
  {
    QuirloCore core(dispatcher, ui);
    core.SetDelimiter(";");
    EXPECT_EQ(ScreenDecimalSeparator(), ',');
    core.SetDelimiter(",");
    EXPECT_EQ(ScreenDecimalSeparator(), '.');
    core.SetDelimiter("|");
  }
  // After the core is gone, its "|" text no longer counts, so the result falls back to the default
  // delimiter's '.'.
  EXPECT_EQ(ScreenDecimalSeparator(), '.');  // never a text that is gone
}

TEST(qcore_NumberText, TypedNumbersReadWithEitherSeparator) {
  const struct {
    const char* text;
    double value;
  } good[] = {
      {"12,5", 12.5}, {"12.5", 12.5}, {" -3,25 ", -3.25}, {"+7", 7},     {",5", 0.5},
      {"5.", 5},      {"\t1\t", 1},   {"0", 0},           {"-0,0", -0.0}, {"1000000", 1e6},
      {"0.1", 0.1},   {"99.999", 99.999},
  };
  for (const auto& c : good) {
    double v = -777;
    // With a comma locale both separators are accepted, as are blanks around the number and one
    // leading sign.
    EXPECT_TRUE(ParseDecimal(c.text, v, ',')) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
  // 1 followed by 400 zeros is beyond double's range, so it is refused.
  const std::string tooBig = "1" + std::string(400, '0');
  for (const std::string bad : {"", " ", "-", "+", ".", ",", "1.2.3", "1,2.3", "12a", "1e5",
                                "--1", "+-1", "1 2", "1'000", "inf", "nan", "0x10", "1;5",
                                tooBig.c_str()}) {
    double v = -777;
    EXPECT_FALSE(ParseDecimal(bad, v, ',')) << '"' << bad << '"';
    // A refused text leaves the output untouched.
    EXPECT_EQ(v, -777) << "changed by \"" << bad << '"';
  }
  double v = 0;
  EXPECT_FALSE(ParseDecimal("12,5", v, '.'));  // a point locale knows no comma

  ScopedLocaleSeparator comma(',');
  // The default third argument uses the stored locale separator.
  EXPECT_TRUE(ParseDecimal("12,5", v));
  EXPECT_EQ(v, 12.5);
}

// What a windowed program sees after the toolkit set the process locale from the
// environment: neither reading nor writing may change with it.
TEST(qcore_NumberText, ProcessLocaleChangesNothing) {
  testing::TempDir folder;
  // Builds a numeric locale whose decimal point is a comma. The test is skipped where localedef is
  // unavailable.
  if (!testing::MakeNumericLocale(folder.path(), "qt_COMMA", "<U002C>"))
    GTEST_SKIP() << "localedef cannot make a test locale here";
  // LOCPATH is saved and put back below, so later tests see the environment as it was.
  const char* old = std::getenv("LOCPATH");
  const std::string saved = old ? old : "";
  ::setenv("LOCPATH", folder.path().c_str(), 1);
  ASSERT_NE(::setlocale(LC_NUMERIC, "qt_COMMA"), nullptr);

  double v = 0;
  EXPECT_TRUE(ParseDecimal("12.5", v, ','));
  EXPECT_EQ(v, 12.5);
  EXPECT_TRUE(ParseDecimal("12,5", v, ','));
  EXPECT_EQ(v, 12.5);
  char text[kFixedTextCapacity];
  // WriteFixed returns the length written into the kFixedTextCapacity buffer. It writes '.' even
  // though the process locale uses a comma.
  EXPECT_EQ(std::string(text, WriteFixed(text, 12.5, 2, '.')), "12.50");

  ::setlocale(LC_NUMERIC, "C");
  if (old) ::setenv("LOCPATH", saved.c_str(), 1);
  else ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace quirlo::acquisition
