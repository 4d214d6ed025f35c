/*
 * Tests the decimal-separator lookup against locales built for the run: one with a comma and one
 * whose separator is wider than one byte, compiled into a temporary folder that LOCPATH names.
 * Each test sets LC_ALL, LC_NUMERIC and LANG itself, and the fixture restores those and LOCPATH
 * afterwards.
 */
#include "quirlo/platform/locale_numbers.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>

#include "temp_dir.h"
#include "test_locale.h"

namespace quirlo {
namespace {

// Locales with a comma and with a two-byte separator, made once for the suite.
class qplat_LocaleNumbers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempDir;
    // Both locales must build; if either fails, SetUp skips every test.
    made_ = testing::MakeNumericLocale(folder_->path(), "qt_COMMA", "<U002C>") &&
            testing::MakeNumericLocale(folder_->path(), "qt_WIDE", "<U066B>");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "localedef cannot make test locales here";
    // Saved before LOCPATH is overwritten, so TearDown can put back or unset each variable exactly
    // as it was.
    for (const char* name : {"LOCPATH", "LC_ALL", "LC_NUMERIC", "LANG"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    ::setenv("LOCPATH", folder_->path().c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  // A null argument unsets that variable, so each case starts from exactly the three values it
  // names.
  static void Environment(const char* all, const char* numeric, const char* lang) {
    for (auto [name, value] : {std::pair{"LC_ALL", all}, {"LC_NUMERIC", numeric}, {"LANG", lang}}) {
      if (value) ::setenv(name, value, 1);
      else ::unsetenv(name);
    }
  }

  static inline testing::TempDir* folder_ = nullptr;
  static inline bool made_ = false;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(qplat_LocaleNumbers, SeparatorComesFromTheEnvironmentsNumericLocale) {
  struct Case {
    const char *all, *numeric, *lang;
    char expected;
  };
  // The cases follow the usual precedence: LC_ALL, then LC_NUMERIC, then LANG. A locale that is
  // not installed or a multi-byte separator falls back to '.'.
  const Case cases[] = {
      {"qt_COMMA", nullptr, nullptr, ','},
      {nullptr, "qt_COMMA", "C", ','},      // the numeric category alone counts
      {nullptr, nullptr, "qt_COMMA", ','},  // LANG for every category
      {"C", "qt_COMMA", nullptr, '.'},      // LC_ALL overrides the others
      {nullptr, "C", "qt_COMMA", '.'},
      {"qt_MISSING", nullptr, nullptr, '.'},  // not installed
      {"qt_WIDE", nullptr, nullptr, '.'},     // a separator wider than one byte
      {nullptr, nullptr, nullptr, '.'},
  };
  for (const auto& c : cases) {
    Environment(c.all, c.numeric, c.lang);
    EXPECT_EQ(EnvironmentDecimalSeparator(), c.expected)
        << (c.all ? c.all : "-") << " " << (c.numeric ? c.numeric : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST_F(qplat_LocaleNumbers, TheProcessLocaleDoesNotCount) {
  // A toolkit that called setlocale() must not change the answer.
  Environment("C", nullptr, nullptr);
  // The process locale is set opposite to the environment in both directions, and each time the
  // answer follows the environment.
  ASSERT_NE(::setlocale(LC_NUMERIC, "qt_COMMA"), nullptr);
  EXPECT_EQ(EnvironmentDecimalSeparator(), '.');
  Environment("qt_COMMA", nullptr, nullptr);
  ::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(EnvironmentDecimalSeparator(), ',');
}

TEST_F(qplat_LocaleNumbers, AnswerIsKeptForTheRunUnlessSet) {
  Environment("qt_COMMA", nullptr, nullptr);
  // '\0' means not asked yet, so storing it forces the next call to read the environment again;
  // the last line leaves the cache reset for later tests.
  SetLocaleDecimalSeparator('\0');
  EXPECT_EQ(LocaleDecimalSeparator(), ',');
  Environment("C", nullptr, nullptr);
  EXPECT_EQ(LocaleDecimalSeparator(), ',');  // asked once
  SetLocaleDecimalSeparator('.');
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
  SetLocaleDecimalSeparator('\0');
  EXPECT_EQ(LocaleDecimalSeparator(), '.');  // asked again: now "C"
  SetLocaleDecimalSeparator('\0');
}

}  // namespace
}  // namespace quirlo
