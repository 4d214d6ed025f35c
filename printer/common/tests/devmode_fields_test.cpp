// The field table: every field is found by name, formats and parses back, and refuses values
// that do not fit.
#include "keld/devmode_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace keld {
namespace {

// Each table entry must have a unique name and an offset inside QVDEVMODE, and lookup by its name
// must return that same entry. A value parsed into a zeroed record must then format back
// unchanged: "abc" for text fields, "7" for the others.
TEST(DevmodeFieldsTest, EveryFieldRoundTripsAndLiesInTheRecord) {
  std::set<std::string> names;
  for (auto const& field : DevmodeFields()) {
    SCOPED_TRACE(field.name);
    EXPECT_TRUE(names.insert(field.name).second) << "duplicate";
    EXPECT_LT(field.offset, sizeof(QVDEVMODE));
    EXPECT_EQ(FindDevmodeField(field.name), &field);
    QVDEVMODE record{};
    std::string const value = field.type == FieldType::Text ? "abc" : "7";
    ASSERT_TRUE(ParseDevmodeField(record, field, value));
    EXPECT_EQ(FormatDevmodeField(record, field), value);
  }
  // A name that is not in the table gives nullptr rather than a default entry.
  EXPECT_EQ(FindDevmodeField("nope"), nullptr);
}

TEST(DevmodeFieldsTest, ValuesMustFitTheirField) {
  QVDEVMODE record{};
  record.dm.dmCopies = 1;
  auto const& copies = *FindDevmodeField("dmCopies");
  EXPECT_TRUE(ParseDevmodeField(record, copies, "3"));
  EXPECT_EQ(record.dm.dmCopies, 3);
  // Each of these is refused: text past the field's range, trailing characters, empty text and
  // non-numeric text. The next check confirms that a refused parse leaves the 3 stored earlier.
  for (char const* bad : {"40000", "-40000", "3x", "", "x"}) EXPECT_FALSE(ParseDevmodeField(record, copies, bad)) << bad;
  EXPECT_EQ(record.dm.dmCopies, 3);
  auto const& fields = *FindDevmodeField("dmFields");
  // Hex text is accepted, so a flag word can be given as "0x8000".
  EXPECT_TRUE(ParseDevmodeField(record, fields, "0x8000"));
  EXPECT_EQ(record.dm.dmFields, 0x8000u);
  auto const& name = *FindDevmodeField("szJobName");
  // szJobName takes 39 characters and refuses 40.
  EXPECT_TRUE(ParseDevmodeField(record, name, std::string(39, 'n')));
  EXPECT_FALSE(ParseDevmodeField(record, name, std::string(40, 'n')));
  // Array elements are found under their indexed name.
  EXPECT_EQ(FormatDevmodeField(record, *FindDevmodeField("dwOverlayID[3]")), "0");
}

}  // namespace
}  // namespace keld
