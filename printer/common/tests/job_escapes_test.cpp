// The job information payloads: the string filters that keep the PJL lines of the rendering
// module well-formed, and the order and sizes of the escapes of a job's first page.
#include "keld/escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace keld {
namespace {

TEST(JobStringsTest, JobNameIsBlankedCutAndAnsi) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  Case const cases[] = {
      {u"Plain", "Plain"},
      {u"Say \"hi\"\r\n", "Say  hi   "},
      {u"0123456789ABCDEFGHIJ", "0123456789ABCDEF"},
      {u"Caf\u00e9", "Caf\xe9"},
      {u"Tab\there", "Tab here"},
      {std::u16string(15, u'x') + u"\U0001F600", std::string(15, 'x')},  // a pair is not split
      {std::u16string(u"ab\0cd", 5), "ab"},
  };
  for (auto const& c : cases) EXPECT_EQ(FilterJobName(c.in), c.out);
}

TEST(JobStringsTest, JobTextIsBlankedAndAtMost80Bytes) {
  EXPECT_EQ(FilterJobText(u"A\x01\"B"), "A  B");
  EXPECT_EQ(FilterJobText(std::u16string(200, u'z')).size(), 80u);
}

TEST(JobStringsTest, LogTextKeepsTabsDoublesBackslashesAndNeverEndsInsideACharacter) {
  EXPECT_EQ(FilterLogText(u"a\tb\"c\x7f", kLogTextChars, false), "a\tb c ");
  EXPECT_EQ(FilterLogText(u"\\\\server\\share\\", kLogTextChars, false), "\\\\\\\\server\\\\share");
  EXPECT_EQ(FilterLogText(u"M\u00fcller", kLogTextChars, false), "M\xc3\xbcller");
  EXPECT_EQ(FilterLogText(u"M\u00fcller", kLogTextChars, true), "M\xfcller");
  // 63 characters at most, then 64 bytes at most: a doubled backslash or a two-byte character
  // that does not fit whole is left out.
  EXPECT_EQ(FilterLogText(std::u16string(100, u'q'), kLogTextChars, false), std::string(63, 'q'));
  EXPECT_EQ(FilterLogText(std::u16string(63, u'\\') + u"x", kLogTextChars, false), std::string(64, '\\'));
  std::string const umlauts = FilterLogText(std::u16string(40, u'\u00e4'), kLogTextChars, false);
  EXPECT_EQ(umlauts.size(), 64u);
  EXPECT_EQ(FilterLogText(u"x" + std::u16string(40, u'\u00e4'), kLogTextChars, false).size(), 63u);
  EXPECT_EQ(FilterLogText(u"12:00:00 2026/12/13 and more than that", kLogShortTextChars, false).size(), 31u);
}

TEST(JobEscapesTest, FirstPageEscapesInOrder) {
  JobInfo job;
  job.jobRead = true;
  job.document = u"Report";
  job.jobUser = u"ann";
  job.machine = u"\\\\HOST";
  job.port = u"LPT1:";
  job.submitted = {2026, 12, 13, 8, 5, 9};
  job.jobName = u"HELD";
  job.colorAdjust1 = {1, 2};
  job.colorAdjust2 = {3};
  job.forms.resize(6);
  auto const calls = BuildJobEscapes(job);
  std::vector<int> numbers;
  for (auto const& c : calls) numbers.push_back(c.escape);
  std::vector<int> expected{kEscAccountJobName, kEscJobUserName, kEscAccountSwitch, kEscAccountId, kEscAccountUser,
                            kEscComputerName,   kEscLogUserName, kEscReceptionTime, kEscPortName,  kEscDocumentName,
                            kEscColorAdjust1,   kEscColorAdjust2};
  expected.insert(expected.end(), kMaxFormRecords, kEscFormRecord);
  expected.push_back(kEscJobName);
  EXPECT_EQ(numbers, expected);
  for (auto const& c : calls) EXPECT_EQ(std::size_t(c.inputSize), c.data.size()) << c.escape;
  auto text = [&](int escape) {
    for (auto const& c : calls)
      if (c.escape == escape) return std::string(c.data.begin(), c.data.end());
    return std::string("?");
  };
  EXPECT_EQ(text(kEscComputerName), "HOST");
  EXPECT_EQ(text(kEscReceptionTime), "08:05:09 2026/12/13");
  EXPECT_EQ(text(kEscJobName), "HELD");

  // A job the spooler could not describe: no document name in the log; no colour files.
  job.jobRead = false;
  job.colorAdjust2.clear();
  job.forms.clear();
  auto const unread = BuildJobEscapes(job);
  EXPECT_EQ(unread.size(), 11u);
  EXPECT_TRUE(unread[9].data.empty());
}

TEST(JobEscapesTest, ValuesCarriedAsSizes) {
  EXPECT_EQ(InchUnitsEscape(true).inputSize, 1);
  EXPECT_TRUE(InchUnitsEscape(true).data.empty());
  EXPECT_EQ(InchUnitsEscape(false).inputSize, 0);
  std::vector<FontSubstRecord> table(200);
  EXPECT_EQ(FontSubstitutionEscape(table).data.size(), std::size_t(kMaxFontSubstRecords) * 68);
  EXPECT_EQ(OutputFileEscape(u"C:\\out.prn").inputSize, 20);
  OsVersionRecord os{};
  os.dwMajorVersion = 6;
  EXPECT_EQ(OsVersionEscape(os).data.size(), 148u);
}

}  // namespace
}  // namespace keld
