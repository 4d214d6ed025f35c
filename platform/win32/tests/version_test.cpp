// GetVersionExA/W: the reported version, its override for tests, and the record sizes.
#include "win32/error.h"
#include "win32/version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

class Version : public ::testing::Test {
 protected:
  // Saving and removing the variable keeps a value from the outer environment from changing the
  // expected default version.
  void SetUp() override {
    if (char const* v = std::getenv("W32_OS_VERSION")) saved_ = v;
    ::unsetenv("W32_OS_VERSION");
  }
  void TearDown() override {
    if (saved_) ::setenv("W32_OS_VERSION", saved_->c_str(), 1);
    else ::unsetenv("W32_OS_VERSION");
  }
  // Left empty when the variable was unset, which tells TearDown to unset it again.
  std::optional<std::string> saved_;
};

TEST_F(Version, TableOfOverrides) {
  // The nullptr, empty, incomplete and junk-trailed rows all expect the built-in 6.1.7601 with
  // Service Pack 1, while trailing spaces after a full version are accepted.
  struct Row {
    char const* env;  // nullptr: unset
    DWORD major, minor, build;
    char const* csd;
    WORD servicePack;
  } const rows[] = {
      {nullptr, 6, 1, 7601, "Service Pack 1", 1},
      {"4.0.1381 Service Pack 6", 4, 0, 1381, "Service Pack 6", 6},
      {"5.1.2600", 5, 1, 2600, "", 0},
      {"10.0.19045  ", 10, 0, 19045, "", 0},
      {"5.1", 6, 1, 7601, "Service Pack 1", 1},          // incomplete: ignored
      {"5.1.2600x", 6, 1, 7601, "Service Pack 1", 1},    // trailing junk: ignored
      {"", 6, 1, 7601, "Service Pack 1", 1},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.env ? r.env : "(unset)");
    if (r.env) ::setenv("W32_OS_VERSION", r.env, 1);
    else ::unsetenv("W32_OS_VERSION");
    OSVERSIONINFOEXA a;
    // The 0xCC fill shows any field the call leaves unwritten.
    std::memset(&a, 0xCC, sizeof a);
    // Giving the extended size through the base pointer type makes the call expected to fill the
    // service pack and product type fields too.
    a.dwOSVersionInfoSize = sizeof a;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&a)));
    EXPECT_EQ(a.dwMajorVersion, r.major);
    EXPECT_EQ(a.dwMinorVersion, r.minor);
    EXPECT_EQ(a.dwBuildNumber, r.build);
    EXPECT_EQ(a.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ(a.szCSDVersion, r.csd);
    EXPECT_EQ(a.wServicePackMajor, r.servicePack);
    EXPECT_EQ(a.wProductType, VER_NT_WORKSTATION);

    OSVERSIONINFOW w;
    std::memset(&w, 0xCC, sizeof w);
    w.dwOSVersionInfoSize = sizeof w;
    ASSERT_TRUE(GetVersionExW(&w));
    EXPECT_EQ(w.dwBuildNumber, r.build);
    // The expected wide text is built by widening each byte, which matches for the ASCII strings
    // in the table.
    EXPECT_EQ(std::u16string(w.szCSDVersion), std::u16string(r.csd, r.csd + std::strlen(r.csd)));
  }
}

// A record of another size is refused before anything is written past its size field.
TEST_F(Version, UnknownSizeRefusedAndUntouched) {
  // The narrow call refuses zero, one byte short of the narrow record, and the larger wide
  // record's size alike.
  for (DWORD size : {DWORD{0}, DWORD{sizeof(OSVERSIONINFOA) - 1}, DWORD{sizeof(OSVERSIONINFOW)}}) {
    OSVERSIONINFOA a;
    std::memset(&a, 0xCC, sizeof a);
    a.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&a)) << size;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Still 0xCCCCCCCC, so the refused call wrote no version field.
    EXPECT_EQ(a.dwMajorVersion, 0xCCCCCCCCu);
  }
  // A null record fails with ERROR_INVALID_PARAMETER rather than the size error.
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
