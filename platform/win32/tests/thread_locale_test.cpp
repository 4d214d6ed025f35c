// The thread locale: its own per thread, following the user locale until set.
#include "win32/error.h"
#include "win32/locale.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class ThreadLocale : public ::testing::Test {
 protected:
  // Each test starts with a user locale of 0x0409, so a thread that never set its locale reads
  // 0x0409.
  void SetUp() override { win32::set_user_locale(0x0409); }
  void TearDown() override {
    // The thread is put back to following the user first, so the next test's SetUp value shows
    // through on this thread.
    SetThreadLocale(LOCALE_USER_DEFAULT);
    win32::set_user_locale(0);
  }
};

TEST_F(ThreadLocale, FollowsTheUserUntilSetAndBackOnUserDefault) {
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  ASSERT_TRUE(SetThreadLocale(0x0407));
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  win32::set_user_locale(0x040C);  // a set thread locale no longer follows the user
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  // LOCALE_USER_DEFAULT is not stored as a value; it makes the thread follow the user again, so
  // the 0x040C set meanwhile is what it reads.
  ASSERT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
  EXPECT_EQ(GetThreadLocale(), 0x040Cu);
}

TEST_F(ThreadLocale, UnknownLocaleRefusedAndKeepsTheOld) {
  ASSERT_TRUE(SetThreadLocale(0x0407));
  for (LCID bad : {LCID{0}, LCID{0x0ABC}, LCID{0x12345}}) {
    // Last error is cleared before each attempt so the check sees this call's code.
    SetLastError(0);
    EXPECT_FALSE(SetThreadLocale(bad)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
  }
}

TEST_F(ThreadLocale, OtherThreadsKeepTheirOwn) {
  ASSERT_TRUE(SetThreadLocale(0x0407));
  LCID seen = 0, after = 0;
  // The new thread never set a locale, so it reads the user locale 0x0409, not the main thread's
  // 0x0407.
  std::thread other([&] {
    seen = GetThreadLocale();
    SetThreadLocale(0x0411);
    after = GetThreadLocale();
  });
  other.join();
  EXPECT_EQ(seen, 0x0409u);
  EXPECT_EQ(after, 0x0411u);
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
}

}  // namespace
