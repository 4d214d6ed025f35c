// The crash goal: a child process recording at 50 ms is killed with SIGKILL at a random
// moment; its file must hold whole lines only, the last one at most two seconds before the
// kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "recorder_fixture.h"

namespace quirlo::recording {
namespace {

using namespace std::chrono_literals;

long MsOfDay(const TClockTime& t) {
  return ((t.hour * 60L + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// "hh:nn:ss.zzz" -> milliseconds of the day; -1 when the text is not such a time.
long ParseTime(const std::string& field) {
  int h, m, s, ms;
  if (field.size() != 12 || std::sscanf(field.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) {
    return -1;
  }
  return ((h * 60L + m) * 60 + s) * 1000 + ms;
}

[[noreturn]] void RecordUntilKilled(const std::filesystem::path& home,
                                    const std::filesystem::path& file, int readyFd) {
  acquisition::TAcquisitionState acq;
  TSaver saver(home);
  TRecordBufferForm recorder(acq, saver, {});
  recorder.Startup();
  recorder.SetRecordInterval(50);
  const bool ok = recorder.RecorderCommand(kRecordNew, file);
  const char c = ok ? '1' : '0';
  if (::write(readyFd, &c, 1) != 1) _exit(2);
  for (double v = 0;; v += 1) {
    {
      std::lock_guard lock(acq.AcquisitionLock);
      acq.ChannelValue.Set(0, v);
    }
    std::this_thread::sleep_for(20ms);
  }
}

TEST(qrec_RecorderCrash, KilledChildLeavesWholeRecentLines) {
  quirlo::testing::TempDir dir;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(200, 2200);
  for (int round = 0; round < 3; ++round) {
    const auto file = dir.path() / ("crash" + std::to_string(round) + ".csv");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      RecordUntilKilled(dir.path(), file, fds[1]);
    }
    ::close(fds[1]);
    char ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, 1), 1);
    ::close(fds[0]);
    ASSERT_EQ(ready, '1');
    // The last round always runs long enough that lines must have reached the file.
    const int delay = round == 2 ? 2200 : delayMs(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const long killedAt = MsOfDay(LocalClockNow());
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ::waitpid(child, &status, 0);

    const std::string bytes = quirlo::testing::ReadFileBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "round " << round << ": torn last line";
    const auto lines = testing::FileLines(file);
    ASSERT_GE(lines.size(), 2u);
    long last = -1;
    for (std::size_t i = 2; i < lines.size(); ++i) {
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), kRecordedChannels)
          << "round " << round << " line " << i;
      last = ParseTime(lines[i].substr(0, 12));
      ASSERT_GE(last, 0) << lines[i];
    }
    if (delay >= 2100) {
      ASSERT_GE(last, 0) << "round " << round << ": no line after " << delay << " ms";
    }
    if (last >= 0) {
      long age = killedAt - last;
      if (age < 0) age += 24L * 3600 * 1000;  // midnight between
      EXPECT_LE(age, 2000) << "round " << round << ": last line " << age << " ms before the kill";
    }
  }
}

}  // namespace
}  // namespace quirlo::recording
