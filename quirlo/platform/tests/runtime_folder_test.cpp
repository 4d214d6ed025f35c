/*
 * Tests how the socket folder is chosen and checked. Each test runs with QUIRLO_FEED_DIR and
 * XDG_RUNTIME_DIR unset and TMPDIR pointed at a fresh temporary folder, so the quirlo-<uid>
 * fallback is made inside it. The ScopedEnv members put the old environment back when the fixture
 * is destroyed. Each refusal is checked for its message text and, in the fallback cases, for the
 * feed server and client reporting the same error.
 */
#include "quirlo/platform/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <optional>

#include "quirlo/platform/feed.h"
#include "temp_dir.h"

namespace quirlo {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before setenv or unsetenv runs, since either may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Without a runtime folder of the session, sockets go to quirlo-<uid> in the temporary
// folder, which is made private or refused when someone else could reach it.
class qplat_RuntimeFolder : public ::testing::Test {
 protected:
  fs::path Fallback() const { return tmp_.path() / ("quirlo-" + std::to_string(::geteuid())); }

  // Declared before tmpdir_, so its path exists when TMPDIR is set, and it is removed only after
  // the environment has been restored.
  testing::TempDir tmp_;
  ScopedEnv feed_{"QUIRLO_FEED_DIR", std::nullopt};
  ScopedEnv xdg_{"XDG_RUNTIME_DIR", std::nullopt};
  ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
};

TEST_F(qplat_RuntimeFolder, MissingFallbackIsMadePrivateAndThenReused) {
  // A umask of 0777 would create the folder with no permission bits at all, so finding 0700
  // afterwards shows the chmod after mkdir did its job.
  const mode_t oldMask = ::umask(0777);  // even a umask that would leave it unusable
  std::string error;
  const fs::path folder = RuntimeSocketFolder(&error);
  ::umask(oldMask);
  ASSERT_EQ(folder, Fallback()) << error;
  EXPECT_EQ(ModeOf(folder), 0700u);
  // The second call finds the existing private folder and accepts it as it is.
  EXPECT_EQ(RuntimeSocketFolder(&error), Fallback()) << error;
  EXPECT_EQ(FeedSocketPath("QLSim", "Data"), Fallback() / "quirlo-feed-QLSim-Data.sock");
}

TEST_F(qplat_RuntimeFolder, FallbackThatOthersCouldReachIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  // Each case leaves quirlo-<uid> present but failing one check. The open modes fail the mode test
  // (the sticky case too, since its other bits are set), while the link and the plain file fail
  // the folder test because lstat does not follow links.
  const Case cases[] = {
      {"world-readable", [](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 0755); },
       "mode 0755"},
      {"group-enterable", [](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 0710); },
       "mode 0710"},
      {"sticky and open", [](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 01777); },
       "mode 1777"},
      {"a link to a private folder",
       [this](const fs::path& p) {
         fs::create_directory(tmp_.path() / "elsewhere");
         ::chmod((tmp_.path() / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(tmp_.path() / "elsewhere", p);
       },
       "not a folder"},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, "not a folder"},
  };
  for (const auto& c : cases) {
    // Both paths are removed first, so each case starts from nothing, including the link's target.
    fs::remove_all(Fallback());
    fs::remove_all(tmp_.path() / "elsewhere");
    c.make(Fallback());
    std::string error;
    EXPECT_TRUE(RuntimeSocketFolder(&error).empty()) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(Fallback().string()), std::string::npos) << error;
    // Nothing is served there.
    FeedServer server("QLSim", "Data");
    EXPECT_FALSE(server.Start()) << c.what;
    // The server and the client report the folder error word for word.
    EXPECT_EQ(server.LastError(), error);
    FeedClient client;
    EXPECT_FALSE(client.SetLink("QLSim", "Data")) << c.what;
    EXPECT_EQ(client.LastError(), error);
  }
}

TEST_F(qplat_RuntimeFolder, FolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  fs::create_directory(Fallback());
  ::chmod(Fallback().c_str(), 0700);
  // Giving the folder to another uid leaves mode 0700 intact, so only the owner check can refuse
  // it.
  ASSERT_EQ(::chown(Fallback().c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_TRUE(RuntimeSocketFolder(&error).empty());
  EXPECT_NE(error.find("belongs to user 65534"), std::string::npos) << error;
}

TEST_F(qplat_RuntimeFolder, SessionAndChosenFoldersAreCheckedToo) {
  const fs::path open = tmp_.path() / "open";
  const fs::path own = tmp_.path() / "own";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  fs::create_directory(own);
  ::chmod(own.c_str(), 0700);
  std::string error;
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", own.string());
    EXPECT_EQ(RuntimeSocketFolder(&error), own) << error;
  }
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", open.string());
    EXPECT_TRUE(RuntimeSocketFolder(&error).empty());
    EXPECT_NE(error.find("mode 0777"), std::string::npos) << error;
    // XDG_RUNTIME_DIR still names the open folder here, yet the chosen folder wins and the open
    // one is not consulted.
    ScopedEnv feed("QUIRLO_FEED_DIR", own.string());  // a chosen folder comes first
    EXPECT_EQ(RuntimeSocketFolder(&error), own) << error;
  }
  {
    ScopedEnv feed("QUIRLO_FEED_DIR", "relative/dir");
    EXPECT_TRUE(RuntimeSocketFolder(&error).empty());
    EXPECT_NE(error.find("not an absolute path"), std::string::npos) << error;
  }
  // Every case named a folder through the environment, so the temporary-folder fallback was never
  // created.
  EXPECT_FALSE(fs::exists(Fallback()));  // never made while another folder was named
}

}  // namespace
}  // namespace quirlo
