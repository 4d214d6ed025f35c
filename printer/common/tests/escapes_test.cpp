// The escape records as bytes: a form record built by the sender's byte rule (bit n % 8 of
// byte n / 8) reads the same under the receiver's word rule (bit n % 16 of word n / 16), and
// every field sits where the other module expects it.
#include "keld/escapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace keld {
namespace {

TEST(Escapes, FormRecordBytesAndWords) {
  // The sender's bytes, at an odd address as a caller's buffer may give them.
  std::vector<BYTE> wire(1 + sizeof(FormRecord), 0);
  BYTE* bytes = wire.data() + 1;
  bytes[0] = 0x04;                          // overlay 4
  bytes[4] = 0x07, bytes[5] = 0x00;         // form id 7
  bytes[6] = 0xFF, bytes[7] = 0xFF;         // end of the list
  bytes[10] = 4;                            // listed pages
  for (int page : {1, 15, 16, 17, 1023}) bytes[12 + page / 8] |= BYTE(1u << (page % 8));

  FormRecord form;
  std::memcpy(&form, bytes, sizeof form);
  EXPECT_EQ(form.dwOverlayID, 4u);
  EXPECT_EQ(form.sFormId[0], 7);
  EXPECT_EQ(form.sFormId[1], kNoFormId);
  EXPECT_EQ(form.sPageRule, kFormRuleListedPages);

  WORD words[70];
  std::memcpy(words, bytes, sizeof words);
  for (int page = 0; page < 1024; ++page) {
    bool by_word = (words[6 + page / 16] >> (page % 16)) & 1;
    EXPECT_EQ(FormPageListed(form, page), by_word) << "page " << page;
  }
  EXPECT_TRUE(FormPageListed(form, 16));
  EXPECT_FALSE(FormPageListed(form, 2));
  EXPECT_FALSE(FormPageListed(form, 1024));  // beyond the list: never
  EXPECT_FALSE(FormPageListed(form, -1));
}

TEST(Escapes, SubstitutionAndVersionRecords) {
  FontSubstRecord subst{u"Arial", 3};
  BYTE bytes[sizeof subst];
  std::memcpy(bytes, &subst, sizeof bytes);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[1], 0);  // UTF-16, low byte first
  EXPECT_EQ(bytes[64], 3);
  EXPECT_EQ(bytes[67], 0);

  OsVersionRecord version{148, 5, 1, 2600, 2, "Service Pack 3"};
  std::memcpy(bytes, &version, 24);
  EXPECT_EQ(bytes[0], 148);
  EXPECT_EQ(bytes[12] | bytes[13] << 8, 2600);
  EXPECT_EQ(bytes[20], 'S');
}

}  // namespace
}  // namespace keld
