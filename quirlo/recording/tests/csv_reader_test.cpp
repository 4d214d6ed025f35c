/*
 * Tests TCSVReader and the value and time parsers by writing recorder-style files into a temporary
 * folder. A table of cases checks the x values read (day fractions turned into seconds), the
 * labels and the fault counts. Separate tests cover delimiter detection, Rewind, Open failures and
 * the field parsers. Line and Header build their text with the same AppendRecordedValue and
 * BuildHeader that the recorder uses. Every line carries base + k in channel k, so a row assembled
 * from a partial line would break that pattern and be caught.
 */
#include "quirlo/recording/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/recording/record_format.h"

namespace quirlo::recording {
namespace {

// row.x is measured in days, so x / kSecond gives seconds. For example, 10:00:00 is 36000 / 86400
// days, which reads back as 36000.
constexpr double kSecond = 1.0 / 86400.0;

// A data line as the recorder writes it: the time, 24 values (value k = base + k) and a tag.
std::string Line(const std::string& time, double base, char d = ',', const std::string& tag = "",
                 char decimal = '.') {
  std::string out = time;
  for (int k = 0; k < kRecordedChannels; ++k) {
    out += d;
    AppendRecordedValue(out, base + k, decimal);
  }
  // The tag is joined with the same delimiter as the values, so a tag that contains the delimiter
  // must still be read whole (case 7).
  if (!tag.empty()) out += d + tag;
  return out + "\r\n";
}

std::string Header(char d = ',') {
  std::array<std::string, kRecordedChannels> names, units;
  for (int k = 0; k < kRecordedChannels; ++k) {
    names[k] = "Ch" + std::to_string(k + 1);
    units[k] = "u" + std::to_string(k + 1);
  }
  // The reader reports this blank name as " " (checked in the fixture test).
  names[3] = "";  // the recorder writes a blank for an empty name
  return BuildHeader(names, units, false, d);
}

// Each call overwrites run.csv, so one reader can reopen the same path with new text.
std::filesystem::path Write(const testing::TempDir& dir, const std::string& text) {
  const auto path = dir.path() / "run.csv";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct Expect {
  std::vector<double> seconds;      // x of each good line, in seconds
  std::vector<std::string> labels;  // label of each good line
  // Count of lines skipped as unreadable.
  std::uint64_t bad = 0;
  std::uint64_t firstBad = 0;
  // Set when the last line lacks its line end and cannot be read; such a line is not counted in
  // bad.
  bool torn = false;
};

struct Case {
  const char* name;
  std::string text;
  Expect expect;
};

std::string Long(std::size_t n) { return std::string(n, 'x'); }

std::vector<Case> Cases() {
  const std::string h = Header();
  // l1 reads as 36000 s and l2 as 36001 s.
  const std::string l1 = Line("10:00:00", 1), l2 = Line("10:00:01", 2);
  std::string torn = l1;
  torn.pop_back();
  // The removed "\r\n" leaves a line that is still whole, so case 3 expects it to be read.
  torn.pop_back();  // complete, without its line end
  std::string cut = Line("10:00:01", 2);
  // Halving the line drops values, so case 4 expects it to be left out, with torn set and no bad
  // line counted.
  cut.resize(cut.size() / 2);
  std::string nonNumber = Line("10:00:03", 1);
  // "10:00:03," is 9 characters long, so index 9 is the first character of the first value, and
  // "abc" replaces it with a non-number.
  nonNumber.replace(9, 5, "abc");
  std::string lfOnly = l1;
  // size() - 2 is the '\r', so only '\n' ends this line.
  lfOnly.erase(lfOnly.size() - 2, 1);
  return {
      {"1 header only", h, {{}, {}}},
      {"2 one line", h + l1, {{36000}, {""}}},
      {"3 torn last line, complete", h + l2 + torn, {{36001, 36000}, {"", ""}}},
      {"4 torn last line, cut", h + l1 + cut, {{36000}, {""}, 0, 0, true}},
      {"5 malformed mid-file",
       h + l1 + "10:00:0x,1\r\n" + "10:00:02,1,2,3\r\n" + nonNumber + l2,
       {{36000, 36001}, {"", ""}, 3, 4}},
      {"6 other delimiter, decimal comma", Header(';') + Line("10:00:00.250", 1.5, ';', "", ','),
       {{36000.25}, {""}}},
      {"7 tag holding the delimiter", h + Line("10:00:00", 1, ',', "pump on, valve 2"),
       {{36000}, {"pump on, valve 2"}}},
      {"8 midnight", h + Line("23:59:59", 1) + Line("00:00:01", 1) + Line("00:00:00", 1),
       {{86399, 86401, 86400}, {"", "", ""}}},
      {"9 equal times", h + l1 + l1, {{36000, 36000}, {"", ""}}},
      {"10 over-long line", h + l1 + "10:00:01," + Long(kMaxLineLength) + "\r\n" + l2,
       {{36000, 36001}, {"", ""}, 1, 4}},
      {"11 longer than the read buffer", h + l1 + "10:00:01," + Long(300000) + "\r\n" + l2,
       {{36000, 36001}, {"", ""}, 1, 4}},
      {"12 LF line ends, blank line", h + "\n" + lfOnly, {{36000}, {""}}},
  };
}

TEST(CsvReader, FixtureTable) {
  // Each case is copied and run in its own temp folder, so no case sees another's file.
  for (Case c : Cases()) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    TCSVReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(Write(dir, c.text), ',', &error)) << error;
    std::vector<double> seconds;
    std::vector<std::string> labels;
    TCsvRow row;
    while (reader.Next(row)) {
      // Rounding to milliseconds lets exact comparison work for fractions such as 36000.25 in case
      // 6.
      seconds.push_back(std::round(row.x / kSecond * 1000) / 1000);
      labels.push_back(row.label);
      // Whole lines only: channel k carries base + k.
      for (int k = 1; k < kRecordedChannels; ++k) EXPECT_NEAR(row.values[k] - row.values[0], k, 1e-9);
    }
    EXPECT_EQ(seconds, c.expect.seconds);
    EXPECT_EQ(labels, c.expect.labels);
    EXPECT_EQ(reader.Faults().badLines, c.expect.bad);
    EXPECT_EQ(reader.Faults().firstBadLine, c.expect.firstBad);
    EXPECT_EQ(reader.Faults().tornLastLine, c.expect.torn);
    // Every case's header has the same names, including case 6, whose header is built with ';'.
    EXPECT_EQ(reader.FileNames()[0], "Ch1");
    EXPECT_EQ(reader.FileNames()[3], " ");
    EXPECT_EQ(reader.FileUnits()[23], "u24");
  }
}

TEST(CsvReader, DelimiterComesFromTheFileElseTheFallback) {
  testing::TempDir dir;
  TCSVReader reader;
  // The ',' passed in is ignored here because the header itself gives '|' as the delimiter.
  ASSERT_TRUE(reader.Open(Write(dir, Header('|') + Line("01:02:03", 0, '|')), ',', nullptr));
  EXPECT_EQ(reader.FieldDelimiter(), '|');
  TCsvRow row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.values[23], 23);

  // No "Time" heading: the present delimiter, and missing names are blanks.
  ASSERT_TRUE(reader.Open(Write(dir, "when;a;b\r\n\r\n" + Line("01:02:03", 0, ';')), ';', nullptr));
  // There is no "Time" heading, so the fallback ';' is used. The first field is the time column,
  // so "a" and "b" are names 0 and 1; later names and the empty units line read as " ".
  EXPECT_EQ(reader.FieldDelimiter(), ';');
  EXPECT_EQ(reader.FileNames()[1], "b");
  EXPECT_EQ(reader.FileNames()[2], " ");
  EXPECT_EQ(reader.FileUnits()[0], " ");
  ASSERT_TRUE(reader.Next(row));
}

TEST(CsvReader, RewindGivesTheSameLinesWithoutCountingAgain) {
  testing::TempDir dir;
  TCSVReader reader;
  const std::string text = Header() + Line("23:59:59", 1) + "bad\r\n" + Line("00:00:01", 2, ',', "t");
  ASSERT_TRUE(reader.Open(Write(dir, text), ',', nullptr));
  TCsvRow row;
  std::vector<double> first, second;
  while (reader.Next(row)) first.push_back(row.x);
  ASSERT_TRUE(reader.Rewind());
  while (reader.Next(row)) second.push_back(row.x);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.size(), 2u);
  // Above 1.0 day means 00:00:01 was placed in the following day.
  EXPECT_GT(first[1], 1.0);  // past midnight on both passes
  // The bad line was met on both passes but is counted once.
  EXPECT_EQ(reader.Faults().badLines, 1u);
  EXPECT_EQ(reader.DataLines(), 2u);
  EXPECT_EQ(CsvFaultMessage(reader.Faults(), "run.csv"),
            "1 line of run.csv could not be read and was skipped; the first is line 4: \"bad\".");
}

TEST(CsvReader, OpenFailures) {
  testing::TempDir dir;
  TCSVReader reader;
  std::string error;
  EXPECT_FALSE(reader.Open(dir.path() / "missing.csv", ',', &error));
  EXPECT_NE(error.find("missing.csv"), std::string::npos);
  // An empty file also fails, and afterwards the reader is not left open.
  EXPECT_FALSE(reader.Open(Write(dir, ""), ',', &error));
  EXPECT_NE(error.find("is empty"), std::string::npos);
  EXPECT_FALSE(reader.IsOpen());
}

TEST(CsvReader, FieldParsers) {
  struct Row {
    const char* text;
    bool ok;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Accepted forms include a decimal comma, surrounding spaces, INF with a sign and an exponent.
  // An empty text, a lone sign or point, a second point, trailing letters and nan are all
  // rejected.
  for (const Row& r : std::vector<Row>{{"0", true, 0},
                                       {"-0.5000", true, -0.5},
                                       {"1235", true, 1235},
                                       {"3,250", true, 3.25},
                                       {" 7.5 ", true, 7.5},
                                       {"0.00000400", true, 0.000004},
                                       {"INF", true, inf},
                                       {"-INF", true, -inf},
                                       {"1e3", true, 1000},
                                       {"12345678901234567890.5", true, 12345678901234567890.5},
                                       {"", false, 0},
                                       {"-", false, 0},
                                       {".", false, 0},
                                       {"1.2.3", false, 0},
                                       {"12a", false, 0},
                                       {"nan", false, 0}}) {
    // Starts at -1 so that a parser which leaves v untouched on success would be caught.
    double v = -1;
    EXPECT_EQ(ParseRecordedValue(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
  // Every recorded text reads back to the value it was rounded to.
  for (double v : {0.1, 1.0 / 3, 99.999, 123.45, 0.00012345, -7.25}) {
    std::string text;
    AppendRecordedValue(text, v, '.');
    double back = 0;
    ASSERT_TRUE(ParseRecordedValue(text, back));
    // The written text is the rounded value, so the expected result is std::stod of that text, not
    // v itself.
    EXPECT_EQ(back, std::stod(text)) << text;
  }
  double days = 0;
  EXPECT_TRUE(ParseTimeOfDay("14:03:07.250", days));
  EXPECT_NEAR(days * 86400, 14 * 3600 + 3 * 60 + 7.25, 1e-6);
  // A one-digit hour is accepted.
  EXPECT_TRUE(ParseTimeOfDay("9:00:00", days));
  // Rejected: hour 24, minute 60, missing seconds, a point with no fraction, and a fraction of
  // four digits.
  for (const char* bad : {"24:00:00", "10:60:00", "10:00", "10:00:00.", "10:00:00.1234", "ab"})
    EXPECT_FALSE(ParseTimeOfDay(bad, days)) << bad;
}

}  // namespace
}  // namespace quirlo::recording
