// The texts of recorded files and the live line: numbers, times, header lines.
#include "quirlo/recording/record_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quirlo::recording {
namespace {

// Checks the text the recorder writes: AppendRecordedValue's number text across sizes and special
// values, BuildDataLine's time field and value fields, and BuildHeader's two header lines with
// their cleaned names. Each table row carries its own number so that a failing row is named in the
// message.
TEST(qrec_RecordValueText, TableOfSizesAndSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int row;
    double v;
    char sep;
    // The expected text after the prefix. Rows 11 to 15 show the decimals falling as the size
    // grows, so about four significant digits show: 1 gives 1.000, 10 gives 10.00, 100 gives
    // 100.0, and 1000 and up give none. Sizes below 0.00001, NaN and negative zero give 0.
    const char* text;
  } cases[] = {
      {1, 0.000004, '.', "0"},
      {2, 1234.6, '.', "1235"},
      {3, -0.5, '.', "-0.5000"},
      {4, 99.999, '.', "100.00"},  // decimals chosen before rounding
      {5, 0.00001, '.', "0.00001000"},
      {6, 0.0000099999, '.', "0"},
      {7, 0.0001, '.', "0.0001000"},
      {8, 0.001, '.', "0.001000"},
      {9, 0.01, '.', "0.01000"},
      {10, 0.1, '.', "0.1000"},
      {11, 1, '.', "1.000"},
      {12, 10, '.', "10.00"},
      {13, 100, '.', "100.0"},
      {14, 999.95, '.', "1000.0"},
      {15, 1000, '.', "1000"},
      {16, 2.5e3 + 0.5, '.', "2501"},  // half away from zero
      {17, -2.5, '.', "-2.500"},
      {18, 0.00015, '.', "0.0001500"},
      {19, std::nan(""), '.', "0"},
      {20, -0.0, '.', "0"},
      {21, -0.000004, '.', "0"},
      {22, inf, '.', "INF"},
      {23, -inf, '.', "-INF"},
      {24, 12.5, ',', "12,50"},
      {25, -0.00004, '.', "-0.00004000"},
  };
  for (const auto& c : cases) {
    // Starting from "x" proves that AppendRecordedValue appends to the string instead of replacing
    // it.
    std::string out = "x";
    AppendRecordedValue(out, c.v, c.sep);
    EXPECT_EQ(out, std::string("x") + c.text) << "row " << c.row;
  }
}

TEST(qrec_RecordValueText, LargestDoubleHasAllItsDigits) {
  std::string out;
  AppendRecordedValue(out, 1e308, '.');
  // There is no exponent form: 1e308 prints as a 1 followed by 308 digits, which makes 309
  // characters.
  ASSERT_EQ(out.size(), 309u);
  EXPECT_EQ(out.substr(0, 17), "10000000000000000");  // the double's own digits follow
}

TEST(qrec_RecordLines, TimesAndFieldsOfADataLine) {
  // The fields are year, month, day, hour, minute, second and millisecond, the order SetTime in
  // the fixture uses.
  const TClockTime t{2026, 12, 13, 14, 3, 7, 250};
  std::array<double, kRecordedChannels> values{};
  values[0] = 1.5;
  values[23] = -2000;
  std::string line;
  BuildDataLine(line, t, true, values, ';', ',');
  // With milliseconds on, the time reads 14:03:07.250. Channel 1 uses ',' as its decimal separator
  // and ';' as the delimiter, and the zero channels print as a bare 0.
  EXPECT_EQ(line.substr(0, 22), "14:03:07.250;1,500;0;0");
  EXPECT_EQ(line.substr(line.size() - 6), ";-2000");
  BuildDataLine(line, {2026, 1, 2, 3, 4, 5, 6}, false, values, ',', '.');
  EXPECT_EQ(line.substr(0, 14), "03:04:05,1.500");
  // With ',' as the delimiter, one comma stands before each channel, so there is no trailing
  // events field. The '.' separator adds no commas.
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), kRecordedChannels);
}

TEST(qrec_RecordLines, HeaderCleansFieldsAndMarksTheTimeFormat) {
  std::array<std::string, kRecordedChannels> names, units;
  for (int i = 0; i < kRecordedChannels; ++i) names[i] = "n" + std::to_string(i + 1);
  // The delimiter and the CR LF in this name each become a space, giving "a b  c". The empty name
  // at index 2 becomes a single space.
  names[1] = "a;b\r\nc";
  names[2] = "";
  units[0] = "psi";
  const std::string header = BuildHeader(names, units, true, ';');
  const auto lineEnd = header.find("\r\n");
  const std::string first = header.substr(0, lineEnd);
  const std::string second = header.substr(lineEnd + 2);
  EXPECT_EQ(first.substr(0, 18), "Time;n1;a b  c; ;n");
  EXPECT_EQ(first.substr(first.size() - 11), ";n24;Events");
  EXPECT_EQ(second.substr(0, 17), "HH:MM:SS.sss;psi;");
  // The Events column has no unit, so the second line ends with a delimiter and a space.
  EXPECT_EQ(second.substr(second.size() - 4), "; \r\n");  // no events field
  EXPECT_EQ(std::count(second.begin(), second.end(), ';'), kRecordedChannels);
  // Without milliseconds only the second line changes to HH:MM:SS, so the first line keeps the
  // same length.
  EXPECT_EQ(BuildHeader(names, units, false, '\t').find("\r\nHH:MM:SS\tpsi"),
            first.size());
}

}  // namespace
}  // namespace quirlo::recording
