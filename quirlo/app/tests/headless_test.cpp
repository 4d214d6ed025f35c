// The headless program as a user runs it: a child process, its stdout, its saved settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <atomic>
#include <fstream>
#include <thread>

#include "quirlo/acquisition/serial_records.h"
#include "quirlo/platform/pty.h"
#include "../../platform/tests/temp_dir.h"

using quirlo::testing::ReadFileBytes;
using quirlo::testing::TempDir;
using namespace std::chrono_literals;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
};

// Runs the headless program; with `signalAfterFirstSecond` it is sent that signal once
// it has printed its first status line. With `withStderr`, the output holds stderr as well.
// With `input` its stdin is a pipe that carries the input and then ends.
RunResult RunHeadlessProgram(std::vector<std::string> args, int signalAfterFirstSecond = 0,
                             bool withStderr = false, const std::string* input = nullptr) {
  int pipeFds[2];
  int inFds[2];
  if (::pipe(pipeFds) != 0 || ::pipe(inFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    if (withStderr) ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    if (input) ::dup2(inFds[0], 0);
    ::close(inFds[0]);
    ::close(inFds[1]);
    std::vector<char*> argv;
    std::string exe = QUIRLO_HEADLESS_EXE;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ::close(inFds[0]);
  if (input && ::write(inFds[1], input->data(), input->size()) != static_cast<ssize_t>(input->size())) {
    ADD_FAILURE() << "cannot write the program's input";
  }
  ::close(inFds[1]);
  RunResult result;
  char buf[4096];
  bool signalled = false;
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
    if (signalAfterFirstSecond && !signalled && result.out.find("values:") != std::string::npos) {
      ::kill(child, signalAfterFirstSecond);
      signalled = true;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

}  // namespace

TEST(qapp_Headless, PrintsEverySecondAndSavesSettings) {
  TempDir home;
  const RunResult r =
      RunHeadlessProgram({"--home", home.path().string(), "--seconds", "2", "--port", "0", "--demo"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Count(r.out, "status: Recorder: STOPPED | untitled.csv | CPU "), 2u) << r.out;
  const auto valuesAt = r.out.rfind("values:");
  ASSERT_NE(valuesAt, std::string::npos);
  std::istringstream values(r.out.substr(valuesAt + 7));
  std::vector<double> numbers;
  for (double v; numbers.size() < 24 && values >> v;) numbers.push_back(v);
  ASSERT_EQ(numbers.size(), 24u) << r.out;
  EXPECT_GT(numbers[1], 9500.0);  // the demonstration's depth after some idle steps
  EXPECT_EQ(ReadFileBytes(home.path() / "settings.ini").find("Delimiter=,") != std::string::npos, true);
  EXPECT_EQ(ReadFileBytes(home.path() / "channels" / "chan.txt").size(), 2232u);
}

TEST(qapp_Headless, SignalEndsWithNormalShutdown) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir home;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunHeadlessProgram(
        {"--home", home.path().string(), "--seconds", "60", "--port", "0", "--demo"}, sig);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_NE(ReadFileBytes(home.path() / "settings.ini").find("Delimiter=,"), std::string::npos);
    // Shut down with the demonstration on: the user's names were saved, not the demo's.
    EXPECT_EQ(ReadFileBytes(home.path() / "channels" / "chan.txt").substr(0, 10),
              std::string("Channel 1\0", 10));
  }
}

TEST(qapp_Headless, BadOptionsAreRefused) {
  EXPECT_EQ(RunHeadlessProgram({"--seconds"}).exitCode, 2);
  EXPECT_EQ(RunHeadlessProgram({"--port", "x"}).exitCode, 2);
  EXPECT_EQ(RunHeadlessProgram({"--port", "256"}).exitCode, 2);
  EXPECT_EQ(RunHeadlessProgram({"--frobnicate"}).exitCode, 2);
}

// A serial instrument on COM5 feeds serial input 1; at exit the input's counts are printed.
TEST(qapp_Headless, PrintsTheSerialInputCountsAtExit) {
  TempDir home;
  quirlo::PseudoTerminal instrument;
  std::ofstream(home.path() / "settings.ini") << "[PORTS]\nCOM5=" << instrument.SlavePath() << "\n";
  quirlo::TSaver saver(home.path());
  quirlo::acquisition::TSerialInSet inputs = quirlo::acquisition::DefaultSerialInSet();
  inputs[0].Port = 5;
  ASSERT_TRUE(quirlo::acquisition::SaveSerialInSet(saver, inputs));
  std::atomic<bool> stop{false};
  std::thread feed([&] {
    while (!stop) {
      (void)!::write(instrument.MasterFd(), "1,2\r\nERR\r\n", 10);
      std::this_thread::sleep_for(50ms);
    }
  });
  const RunResult r = RunHeadlessProgram(
      {"--home", home.path().string(), "--seconds", "1", "--port", "0"}, 0, true);
  stop = true;
  feed.join();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const auto at = r.out.find("serial input 1: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::istringstream counts(r.out.substr(at + 16));
  long taken = 0, bad = 0;
  std::string word;
  counts >> taken >> word >> word >> bad;
  EXPECT_GT(taken, 5) << r.out;
  EXPECT_GT(bad, 5) << r.out;
  EXPECT_EQ(r.out.find("serial input 2"), std::string::npos) << r.out;
}

// Lines of a recorded file without their CR LF.
std::vector<std::string> CsvLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

TEST(qapp_Headless, RecordsFromTheCommandLineAndTakesCommandsFromStdin) {
  TempDir home;
  const std::string input = "tag hello\nstop\nfrobnicate\nappend demo\n";
  const RunResult r = RunHeadlessProgram({"--home", home.path().string(), "--seconds", "2",
                                          "--port", "0", "--tcp-port", "0", "--record", "demo",
                                          "--interval", "100"},
                                         0, false, &input);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The input ended at once; the run went on to its end.
  EXPECT_EQ(Count(r.out, "status: Recorder: APPENDING | " + (home.path() / "Data" / "demo.csv").string()),
            2u) << r.out;
  const std::string bytes = ReadFileBytes(home.path() / "Data" / "demo.csv");
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const auto lines = CsvLines(bytes);
  ASSERT_GE(lines.size(), 10u) << bytes;
  EXPECT_EQ(lines[0].substr(0, 15), "Time,Channel 1,");
  EXPECT_EQ(lines[1].substr(0, 19), "HH:MM:SS.sss,Units,");
  // The tag came before the first line: it waited for the appended part's first line.
  EXPECT_EQ(Count(bytes, ",hello\r\n"), 1u);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(Count(lines[i], ","), lines[i].find("hello") == std::string::npos ? 24u : 25u)
        << lines[i];
    EXPECT_EQ(lines[i].size() > 12 && lines[i][8] == '.', true) << lines[i];
  }
  // --interval is kept like the dialog's choice.
  EXPECT_EQ(ReadFileBytes(home.path() / "rbuffer" / "record_buffer.txt"),
            std::string("\x64\x00\x00\x00", 4));
}

// Complete settings files: --record keeps the recording's settings beside it, stdin saves
// and restores by name, and a "temp.rcf" left by a run that ended during a replay brings the
// user's settings back at the next start.
TEST(qapp_Headless, SavesAndRestoresCompleteSettings) {
  TempDir home;
  const auto saved = home.path() / "Saved Settings";
  constexpr std::size_t kFileSize = 165577;
  constexpr std::size_t kChannels = 146474;  // the channel table in the file
  std::string input = "save mine.cfg\nsave\n";
  RunResult r = RunHeadlessProgram({"--home", home.path().string(), "--seconds", "1", "--port",
                                    "0", "--tcp-port", "0", "--record", "run1"},
                                   0, true, &input);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::string mine = ReadFileBytes(saved / "mine.cfg");
  ASSERT_EQ(mine.size(), kFileSize) << r.out;
  EXPECT_EQ(ReadFileBytes(saved / "run1.rcf").size(), kFileSize) << r.out;
  EXPECT_EQ(mine.substr(kChannels, 10), std::string("Channel 1\0", 10));
  EXPECT_NE(r.out.find("unknown command \"save\""), std::string::npos) << r.out;

  // The crash copy names channel 1 "Crashed"; stdin then restores one naming it "Restored".
  std::string crashed = mine;
  crashed.replace(kChannels, 8, std::string("Crashed\0", 8));
  std::ofstream(saved / "temp.rcf", std::ios::binary) << crashed;
  r = RunHeadlessProgram({"--home", home.path().string(), "--seconds", "1", "--port", "0",
                          "--tcp-port", "0"},
                         0, true);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(std::filesystem::exists(saved / "temp.rcf"));
  EXPECT_EQ(ReadFileBytes(home.path() / "channels" / "chan.txt").substr(0, 8),
            std::string("Crashed\0", 8));

  std::string other = mine;
  other.replace(kChannels, 9, std::string("Restored\0", 9));
  std::ofstream(saved / "other.cfg", std::ios::binary) << other;
  input = "restore other.cfg\nrestore none.cfg\n";
  r = RunHeadlessProgram({"--home", home.path().string(), "--seconds", "1", "--port", "0",
                          "--tcp-port", "0"},
                         0, true, &input);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(home.path() / "channels" / "chan.txt").substr(0, 9),
            std::string("Restored\0", 9));
  EXPECT_NE(r.out.find("none.cfg is missing or empty. No setting was changed."),
            std::string::npos)
      << r.out;
}

TEST(qapp_Headless, BadRecorderOptionsAreRefused) {
  EXPECT_EQ(RunHeadlessProgram({"--interval", "5"}).exitCode, 2);
  EXPECT_EQ(RunHeadlessProgram({"--tcp-port", "70000"}).exitCode, 2);
  EXPECT_EQ(RunHeadlessProgram({"--record"}).exitCode, 2);
}

namespace {

// Five lines one second apart; line i carries 100 i + k on channel k, line 3 a tag.
std::string WriteReplayFile(const TempDir& dir) {
  std::string text = "Time";
  for (int k = 1; k <= 24; ++k) text += ",C" + std::to_string(k);
  text += ",Events\r\nHH:MM:SS";
  for (int k = 1; k <= 24; ++k) text += ",u";
  text += "\r\n";
  for (int i = 0; i < 5; ++i) {
    text += "10:00:0" + std::to_string(i);
    for (int k = 0; k < 24; ++k) text += "," + std::to_string(100 * i + k) + ".000";
    text += i == 3 ? ",pump on, valve 2\r\n" : "\r\n";
  }
  text += "10:00:05,1,2\r\n";  // a bad line
  const auto path = dir.path() / "run.csv";
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace

TEST(qapp_Headless, GraphPrintsOneLineAndEnds) {
  TempDir home;
  const std::string file = WriteReplayFile(home);
  const RunResult r = RunHeadlessProgram({"--home", home.path().string(), "--graph", file});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "graph: 5 lines, 1 bad lines, 120 points kept, 10:00:00.000 to "
                   "10:00:04.000, 1 tags\n");
  EXPECT_EQ(RunHeadlessProgram({"--home", home.path().string(), "--graph", file + "x"}).exitCode,
            1);
}

TEST(qapp_Headless, ReplaysAFileFastOrOnCommand) {
  TempDir home;
  const std::string file = WriteReplayFile(home);
  const std::string last = "values: 400 401 402 403 404 405 406 407 408 409 410 411 412 413 "
                           "414 415 416 417 418 419 420 421 422 423";
  RunResult r = RunHeadlessProgram(
      {"--home", home.path().string(), "--seconds", "1", "--port", "0", "--replay", file, "--fast"},
      0, true);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(last), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, "End of File: The end of the file has been reached."), 1u) << r.out;
  EXPECT_EQ(Count(r.out, "1 line of " + file + " could not be read"), 1u) << r.out;
  // The settings put aside for the replay came back at the end of the run.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Saved Settings" / "temp.rcf"));

  // At recorded pace the file takes four seconds; "fast" ends it within one.
  const std::string input = "replay " + file + "\nfast\n";
  r = RunHeadlessProgram({"--home", home.path().string(), "--seconds", "1", "--port", "0"}, 0,
                         false, &input);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find(last), std::string::npos) << r.out;
  EXPECT_EQ(RunHeadlessProgram({"--home", home.path().string(), "--replay", file + "x"}).exitCode,
            1);
}
