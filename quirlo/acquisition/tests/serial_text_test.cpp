/*
 * These tests check the text side of serial I/O. BuildOutputLine joins the selected items with a
 * delimiter and ends the line with a terminator. OutputValueText picks its decimals by the value's
 * magnitude and uses the given decimal separator, unless that separator equals the delimiter.
 * TimeOfDayText keeps only the time from a date-time value. ParseSerialLine splits an incoming
 * line into numbered positions. TLineBuffer collects raw bytes and hands out only whole lines once
 * it has seen its first line end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "quirlo/acquisition/serial_text.h"

namespace qa = quirlo::acquisition;
using Values = std::array<double, qa::kSerialPositions>;

namespace {

// Items fill the selection from slot 0; the slots not given stay at their default -1. Delimiter 0
// and terminator 2 give a comma and CR LF, as row 0 shows.
qa::TSerialOutCfg Selection(std::initializer_list<int> items, int delimiter = 0,
                            int terminator = 2) {
  qa::TSerialOutCfg cfg = qa::DefaultSerialOutCfg();
  int k = 0;
  for (int item : items) cfg.Selection[k++] = item;
  cfg.DelimiterIndex = static_cast<uint8_t>(delimiter);
  cfg.TerminatorIndex = static_cast<uint8_t>(terminator);
  return cfg;
}

}  // namespace

// Item 0 is the time text and item k is channel k-1. Read from the rows, delimiters 0 to 4 are
// comma, period, semicolon, colon and space, and terminators 0 to 3 are LF, CR, CR LF and LF CR.
// Row 4's item 24 is channel 23, which is zero, so it is written as "0".
TEST(qcore_SerialText, OutputLines) {
  qa::TChannelValueArray v{};
  v[0] = 1234.6;
  v[1] = -0.000004;
  v[2] = 0.5;
  v[3] = 99.995;
  struct Row {
    qa::TSerialOutCfg cfg;
    char separator;
    std::string line;
  } rows[] = {
      /*0*/ {Selection({0, 3, 1}), '.', "12:00:00,0.5000,1235,\r\n"},
      /*1*/ {Selection({3}, 1, 0), '.', "0.5000.\n"},
      /*2*/ {Selection({3, 3}, 2, 1), '.', "0.5000;0.5000;\r"},
      /*3*/ {Selection({1, 2}, 3, 3), '.', "1235:0:\n\r"},
      /*4*/ {Selection({4, 24}, 4, 2), '.', "100.00 0 \r\n"},
      /*5*/ {Selection({3}, 2, 2), ',', "0,5000;\r\n"},  // the locale's separator
      /*6*/ {Selection({3}), ',', "0.5000,\r\n"},         // never the delimiter
      /*7*/ {Selection({}), '.', ""},
  };
  // The fixed time text "12:00:00" stands in for item 0 in every row.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(qa::BuildOutputLine(rows[i].cfg, v, "12:00:00", rows[i].separator), rows[i].line)
        << "row " << i;
  }
}

// Read from the rows: below 0.00001 in size the value prints as "0". Below 1 it gets four
// decimals, below 10 three, below 100 two, below 1000 one, and above that none. The band is chosen
// before rounding, so 9.9995 becomes "10.000" and 999.96 becomes "1000.0".
TEST(qcore_SerialText, ValueTextsByMagnitude) {
  struct Row {
    double v;
    const char* text;
  } rows[] = {{0.0, "0"},        {0.000009, "0"},      {-0.000009, "0"},   {0.00001, "0.0000"},
              {0.00015, "0.0002"}, {0.5, "0.5000"},    {-0.99996, "-1.0000"}, {9.9995, "10.000"},
              {12.345, "12.35"},  {999.96, "1000.0"},  {1234.5, "1235"},   {-2500000.4, "-2500000"},
              {std::numeric_limits<double>::quiet_NaN(), "NaN"},
              {-std::numeric_limits<double>::infinity(), "-INF"}};
  for (const Row& r : rows) EXPECT_EQ(qa::OutputValueText(r.v, '.'), r.text) << r.v;
}

TEST(qcore_SerialText, TimeOfDayOfAReplayedLine) {
  // The C locale fixes the time format, so the texts below do not depend on the machine's
  // settings.
  std::setlocale(LC_TIME, "C");
  EXPECT_EQ(qa::TimeOfDayText(0.5), "12:00:00");
  // Only the fraction of the day counts: .75 of a day is 18:00:00.
  EXPECT_EQ(qa::TimeOfDayText(46000.75), "18:00:00");  // a date and time: the day is dropped
  // 0.9999999 of a day rounds up to the next midnight and shows as 00:00:00, not 23:59:59.
  EXPECT_EQ(qa::TimeOfDayText(0.9999999), "00:00:00");
}

// count is the number of fields, and anyNumber tells whether any field began with a number. A
// field with no number stores 0 at its position: "ERR,7" gives {0, 7}. Leading blanks and junk
// after the number are skipped, so "  +3.5e1xyz" reads 35.
TEST(qcore_SerialText, ParsesLines) {
  struct Row {
    const char* line;
    char delimiter;
    int count;
    bool anyNumber;
    std::vector<double> first;
  } rows[] = {
      /*0*/ {"1,2.5,-3\r\n", ',', 3, true, {1, 2.5, -3}},
      /*1*/ {"1.5,2\r\n", '.', 2, true, {1, 5}},  // split at the period
      /*2*/ {",,4,,,5,\n", ',', 2, true, {4, 5}},  // runs of delimiters count as one
      /*3*/ {"ERR\r\n", ',', 1, false, {}},
      /*4*/ {"ERR,7\n", ',', 2, true, {0, 7}},
      /*5*/ {"  +3.5e1xyz; .25 \r", ';', 2, true, {35, 0.25}},
      /*6*/ {"nan,inf,-,0x10\n", ',', 4, true, {0, 0, 0, 0}},  // "0x10" reads its 0
      /*7*/ {"\r\n", ',', 0, false, {}},
      /*8*/ {"\n1\t2\r", '\t', 2, true, {1, 2}},  // LF CR: the leading LF is a blank
      /*9*/ {"+-5,+.5\n", ',', 2, true, {0, 0.5}},  // one sign at most
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    Values v{};
    // Filling with 99 shows which positions the parser overwrites; the checks read only the first
    // count positions.
    v.fill(99);
    const qa::TParsedLine p = qa::ParseSerialLine(rows[i].line, rows[i].delimiter, v);
    EXPECT_EQ(p.count, rows[i].count) << "row " << i;
    EXPECT_EQ(p.anyNumber, rows[i].anyNumber) << "row " << i;
    for (std::size_t k = 0; k < rows[i].first.size(); ++k) {
      EXPECT_EQ(v[k], rows[i].first[k]) << "row " << i << " position " << k + 1;
    }
  }

  std::string wide;
  for (int k = 1; k <= 200; ++k) wide += std::to_string(k) + ",";
  Values v{};
  // 200 fields come in, but the count stops at 128 and position 128 holds the 128th field.
  const qa::TParsedLine p = qa::ParseSerialLine(wide + "\r\n", ',', v);
  EXPECT_EQ(p.count, 128);
  EXPECT_EQ(v[127], 128);
}

// After Restart, everything up to and including the first line end is dropped as the tail of an
// earlier line. From then on, TakeLines passes each whole line, terminator included, and keeps a
// trailing part until its end arrives.
TEST(qcore_SerialText, LineBufferTakesWholeLinesAfterTheFirstLineEnd) {
  qa::TLineBuffer b;
  b.Restart();
  std::vector<std::string> lines;
  auto add = [&](const std::string& text, char end = '\n') {
    ASSERT_LE(text.size(), b.Room());
    std::copy(text.begin(), text.end(), b.End());
    b.Added(text.size());
    b.TakeLines(end, [&](std::string_view line) { lines.emplace_back(line); });
  };
  add("3,4\r\n1,2\r\n5");      // the head is a tail of some line: dropped
  EXPECT_EQ(lines, (std::vector<std::string>{"1,2\r\n"}));
  // The 5 bytes are "3,4\r\n"; the "5" that follows waits and later joins ",6\r\n".
  EXPECT_EQ(b.BytesDiscarded(), 5u);
  add(",6\r\n7\r\n8\r\n");     // several lines in one go, in order
  EXPECT_EQ(lines, (std::vector<std::string>{"1,2\r\n", "5,6\r\n", "7\r\n", "8\r\n"}));
  EXPECT_EQ(b.Size(), 0u);

  // CR lines read by an input that waits for LF: no line end, the buffer fills up.
  lines.clear();
  const std::string crLine = "1,2\r";
  while (b.Room() >= crLine.size()) add(crLine);
  EXPECT_TRUE(lines.empty());
  EXPECT_LT(b.Room(), crLine.size());
  const std::size_t held = b.Size();
  b.Overflow();
  // Overflow drops everything held and adds it to the discard count on top of the earlier 5 bytes.
  EXPECT_EQ(b.BytesDiscarded(), 5u + held);
  // After an overflow the buffer resynchronises as after Restart: "9\n" is dropped up to its line
  // end, and only "10\n" comes out.
  add("9\n10\n");  // resynchronised on the next line end
  EXPECT_EQ(lines, (std::vector<std::string>{"10\n"}));
}
