// The store entries printing reads: overlay definitions into form records, and the model's
// font-substitution table with its defaults from the device fonts.
#include "keld/ui/stores.h"

#include "support/printer_fixture.h"

#include <keld/data_layer.h>

#include <win32/profile.h>
#include <win32/text.h>

#include <gtest/gtest.h>

#include <set>

namespace keld::ui::test {
namespace {

TEST(FormIdListTest, NumbersBlanksAndCommas) {
  struct Case {
    char16_t const* text;
    std::vector<int> results;  // successive GetNextID answers
  };
  // Each case lists successive answers. Blanks around numbers are skipped, and -1 ends the list
  // (an empty text gives -1 at once). A wrong separator gives -2, and a number above 32767 gives
  // -3.
  Case const cases[] = {
      {u" 5 , 7,9 ", {5, 7, 9, -1}},
      {u"5;7", {5, -2}},
      {u"40000", {-3}},
      {u"32767,0", {32767, 0, -1}},
      {u"", {-1}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(win32::to_utf8(c.text));
    LPCWSTR cursor = c.text;
    std::vector<int> got;
    for (std::size_t i = 0; i < c.results.size(); ++i) got.push_back(GetNextID(&cursor));
    EXPECT_EQ(got, c.results);
  }
}

// Page n is bit n % 8 (least significant first) of byte n / 8; for example, page 9 is bit 1 of
// byte 1.
std::set<int> Pages(BYTE const* bits) {
  std::set<int> pages;
  for (int page = 0; page < kPageListBytes * 8; ++page)
    if (bits[page / 8] >> (page % 8) & 1) pages.insert(page);
  return pages;
}

TEST(PageListTest, ItemsRangesAndErrors) {
  BYTE bits[kPageListBytes];
  // An open range such as "9-" runs to page 999, and items may come in any order.
  ASSERT_EQ(GetCustomPageBmp(u"7, 3-5,9-", bits), 0);
  std::set<int> expected{3, 4, 5, 7};
  for (int page = 9; page <= 999; ++page) expected.insert(page);
  EXPECT_EQ(Pages(bits), expected);
  // A reversed range is read as the same range, and each call clears bits left from the previous
  // one.
  ASSERT_EQ(GetCustomPageBmp(u"10-3", bits), 0);
  EXPECT_EQ(Pages(bits), (std::set<int>{3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(GetCustomPageBmp(u"998-", bits), 0);
  EXPECT_EQ(Pages(bits), (std::set<int>{998, 999}));
  // Page 1000 is out of range (-2), while malformed items give -1. An empty list succeeds and
  // clears every page.
  EXPECT_EQ(GetCustomPageBmp(u"1000", bits), -2);
  EXPECT_EQ(GetCustomPageBmp(u"1-2-3", bits), -1);
  EXPECT_EQ(GetCustomPageBmp(u"-4", bits), -1);
  EXPECT_EQ(GetCustomPageBmp(u"4a", bits), -1);
  EXPECT_EQ(GetCustomPageBmp(u"", bits), 0);
  EXPECT_TRUE(Pages(bits).empty());
}

class StoresTest : public PrinterTest {
 protected:
  void Store(char16_t const* section, char16_t const* key, char16_t const* value) {
    // Writes into KELD.INI, the same store the functions under test read.
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, u"KELD.INI"));
  }
};

TEST_F(StoresTest, OverlayDefinitionsBecomeFormRecords) {
  // An entry holds fields separated by "!". The second field lists the form ids, and the last
  // field is the page list, where an empty list means all pages.
  Store(kOverlaySection, u"1", u"Letterhead!5,7!0!");
  Store(kOverlaySection, u"2", u"Odd!12!4!1,3-4");
  Store(kOverlaySection, u"4", u"Broken!12!4!1-2-3");
  Store(kOverlaySection, u"8", u"TooMany!1,2,3,4!0!");
  FormRecord form{};
  ASSERT_EQ(FetchOverlay(&form, 1), 1);
  EXPECT_EQ(form.dwOverlayID, 1u);
  EXPECT_EQ(form.sFormId[0], 5);
  EXPECT_EQ(form.sFormId[1], 7);
  // Unused form slots hold kNoFormId.
  EXPECT_EQ(form.sFormId[2], kNoFormId);
  EXPECT_EQ(form.sPageRule, kFormRuleAllPages);
  ASSERT_EQ(FetchOverlay(&form, 2), 1);
  EXPECT_EQ(form.sPageRule, kFormRuleListedPages);
  EXPECT_EQ(Pages(form.abPageBits), (std::set<int>{1, 3, 4}));
  // A malformed page list, four form ids or a missing key each give 0.
  EXPECT_EQ(FetchOverlay(&form, 4), 0) << "invalid page list";
  EXPECT_EQ(FetchOverlay(&form, 8), 0) << "four forms";
  EXPECT_EQ(FetchOverlay(&form, 16), 0) << "no such overlay";
}

// An empty section is filled from the device fonts flagged as substitution targets and
// written back; a stored table is used as it is.
TEST_F(StoresTest, SubstitutionDefaultsFromDeviceFontsAreStored) {
  HANDLE printer = AddPrinter(u"P", kModel2100);
  LoadStores(kModel2100);
  ModelRecord* info = GetPrinterInfo(kModel2100);
  ASSERT_NE(info, nullptr);
  // The section starts empty, so it is filled from the device fonts flagged as substitution
  // targets and written back. Every entry then names a device font, never -1.
  ASSERT_EQ(SaveDefaultTTFontSub(printer, info), 1);
  std::vector<FontSubstRecord> table;
  WMK_FetchTTFontSub(kModel2100, nullptr, table);
  ASSERT_FALSE(table.empty());
  for (auto const& record : table) EXPECT_GE(record.lDeviceFont, 0);

  std::u16string const section = FontSubstSection(kModel2100);
  // A null key and value delete the whole section, which is then refilled by hand.
  WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, u"KELD.INI");
  Store(section.c_str(), u"Arial", u"-1");
  Store(section.c_str(), u"Times New Roman", u"4");
  ASSERT_EQ(SaveDefaultTTFontSub(printer, info), 1);
  WMK_FetchTTFontSub(kModel2100, nullptr, table);
  // A stored table is used as written: two entries, in their stored order, with -1 kept as given.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(win32::to_utf8(table[0].szFaceName), "Arial");
  EXPECT_EQ(table[0].lDeviceFont, -1);
  EXPECT_EQ(table[1].lDeviceFont, 4);
}

}  // namespace
}  // namespace keld::ui::test
