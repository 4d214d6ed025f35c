// The recorder among the program's parts: the live line reaches a feed client and TCP
// clients, a taken port costs one message, the options of the command line, bare names.
#include "quirlo/recording/recorder_station.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::recording {
namespace {

using namespace std::chrono_literals;

// Runs TRecorderStation in a temporary folder with QUIRLO_FEED_DIR pointed at it. It checks that a
// live line reaches a feed client and two TCP clients alike, and that a second station on taken
// endpoints reports each one once and still records. It checks that numbers use the locale's
// separator unless that separator is the delimiter, and how TakeRecorderOptions and RecordingPath
// treat arguments and file names. FreePort, Connect and ReadLine are plain loopback socket
// helpers.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // Binding with port 0 lets the system pick a free loopback port. getsockname reads it back, and
  // the socket is closed so that the station can bind that port.
  return ntohs(a.sin_port);
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On refusal the socket is closed and -1 returned, which the callers check with ASSERT_GE.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until a CR LF arrives (or 3 s pass); the first line.
std::string ReadLine(int fd) {
  std::string got;
  char buf[4096];
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Each poll waits at most 100 ms, so the 3 s limit is rechecked often.
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read of zero means the peer closed, and an error also ends the loop.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  // If no CR LF arrived, find gives npos and the whole text read so far is returned.
  return got.substr(0, got.find("\r\n"));
}

class qrec_Station : public ::testing::Test {
 protected:
  // Set before each station is built, so the feed socket is created inside the temporary folder.
  // The 1 overwrites any value already there.
  void SetUp() override { ::setenv("QUIRLO_FEED_DIR", dir_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("QUIRLO_FEED_DIR"); }
  quirlo::testing::TempDir dir_;
  TSaver saver_{dir_.path()};
  acquisition::TAcquisitionState acq_;
  ImmediateDispatcher dispatcher_;
  ScriptedUiService ui_;
};

TEST_F(qrec_Station, LiveLineReachesTheFeedAndEveryTcpClient) {
  TRecorderLaunch launch;
  launch.tcpBind = "127.0.0.1";
  launch.tcpPort = FreePort();
  TRecorderStation station(acq_, saver_, dispatcher_, ui_, launch, dir_.path() / "Data");
  station.Startup();
  ASSERT_TRUE(station.Tcp().IsRunning());
  FeedClient feed;
  ASSERT_TRUE(feed.SetLink(kLiveService, kLiveTopic));
  ASSERT_TRUE(feed.OpenLink());
  feed.SetItem(kLiveItem);
  ASSERT_TRUE(feed.StartAdvise());
  const int a = Connect(launch.tcpPort);
  const int b = Connect(launch.tcpPort);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Waits up to about a second for the server to accept both clients, so that both receive the
  // line.
  for (int i = 0; i < 100 && station.Tcp().ClientCount() < 2; ++i) std::this_thread::sleep_for(10ms);
  {
    std::lock_guard lock(acq_.AcquisitionLock);
    acq_.ChannelValue.Set(0, 12.5);
  }
  station.Recorder()->PublishLiveLine();
  const std::string lineA = ReadLine(a);
  // HH:MM:SS takes 8 characters. The next 7 are the delimiter, 12.5 with two decimals, and the
  // delimiter again.
  EXPECT_EQ(lineA.substr(8, 7), ",12.50,") << lineA;
  // Both TCP clients get the same line.
  EXPECT_EQ(ReadLine(b), lineA);
  // Feed delivery happens on its own schedule, so this polls for up to 3 s.
  for (int i = 0; i < 300 && feed.Text().find(",12.50,") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(feed.Text().substr(8, 7), ",12.50,") << feed.Text();
  ::close(a);
  ::close(b);
  // No call to the user interface means nothing failed.
  EXPECT_TRUE(ui_.Calls().empty());
}

TEST_F(qrec_Station, TakenPortCostsOneMessageAndTheRunGoesOn) {
  TRecorderLaunch launch;
  launch.tcpBind = "127.0.0.1";
  launch.tcpPort = FreePort();
  TRecorderStation first(acq_, saver_, dispatcher_, ui_, launch, dir_.path() / "Data");
  first.Startup();
  TRecorderStation second(acq_, saver_, dispatcher_, ui_, launch, dir_.path() / "Data");
  second.Startup();  // port and feed socket both taken
  const auto calls = ui_.Calls();
  // Exactly two messages: the local feed first, then TCP, one each, and Startup still returns.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].text.find("local feed"), std::string::npos) << calls[0].text;
  EXPECT_NE(calls[1].text.find("TCP"), std::string::npos) << calls[1].text;
  // Record with a bare name goes to Data/run.csv, as status text 1 shows, so the folder is made
  // first.
  std::filesystem::create_directories(dir_.path() / "Data");
  EXPECT_TRUE(second.Record("run"));
  EXPECT_EQ(acq_.StatusText.Get(0), "Recorder: RECORDING");
  EXPECT_EQ(acq_.StatusText.Get(1), (dir_.path() / "Data" / "run.csv").string());
  second.Stop();
  EXPECT_EQ(acq_.StatusText.Get(0), "Recorder: STOPPED");
  // After Stop, status text 1 goes back to untitled.csv.
  EXPECT_EQ(acq_.StatusText.Get(1), "untitled.csv");
  EXPECT_TRUE(second.Append("missing"));  // a missing file is recorded anew
  EXPECT_EQ(acq_.StatusText.Get(0), "Recorder: RECORDING");
}

TEST_F(qrec_Station, NumbersTakeTheLocalesSeparatorUnlessItIsTheDelimiter) {
  // The locale separator is set to ','. It is reset at the end with '\0'.
  SetLocaleDecimalSeparator(',');
  TRecorderLaunch launch;
  launch.tcpPort = 0;
  TRecorderStation station(acq_, saver_, dispatcher_, ui_, launch, dir_.path());
  station.Startup();
  {
    std::lock_guard lock(acq_.AcquisitionLock);
    acq_.ChannelValue.Set(0, 12.5);
  }
  std::string lines;
  for (const char* delimiter : {";", ","}) {
    acq_.Delimiter.Set(delimiter);
    ASSERT_TRUE(station.Record(std::string("sep") + delimiter));
    std::this_thread::sleep_for(2ms);  // a tick in the same millisecond as the last is skipped
    station.Recorder()->RecordTick();
    station.Stop();
    const std::string bytes =
        quirlo::testing::ReadFileBytes(dir_.path() / (std::string("sep") + delimiter + ".csv"));
    // Searching back from before the final CR LF finds the end of the line before it. The last
    // data line's first 15 characters are then taken, with "|" after them, so each piece is 16
    // characters long and the second starts at 16.
    lines += bytes.substr(bytes.rfind("\r\n", bytes.size() - 3) + 2, 15) + "|";
  }
  SetLocaleDecimalSeparator('\0');
  // With ';' as the delimiter the locale's ',' is used. With ',' as the delimiter the separator
  // would clash, so '.' is used.
  EXPECT_EQ(lines.substr(8, 7) + lines.substr(24, 7), ";12,50;,12.50,") << lines;
}

TEST(qrec_RecorderOptions, TakenFromTheCommandLine) {
  std::vector<std::string> args = {"quirlo",  "--port",  "0",        "--record",   "run",
                                   "--database", "--interval", "50", "--tcp-port", "0",
                                   "--tcp-bind", "127.0.0.1", "--demo"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  TRecorderLaunch launch;
  std::string error;
  ASSERT_TRUE(TakeRecorderOptions(argc, argv.data(), launch, &error)) << error;
  // TakeRecorderOptions takes out the options it knows and lowers argc. quirlo, --port, 0 and
  // --demo remain, in order.
  ASSERT_EQ(argc, 4);
  EXPECT_STREQ(argv[1], "--port");
  EXPECT_STREQ(argv[3], "--demo");
  EXPECT_EQ(launch.file, "run");
  // --record starts a new file, so append stays false.
  EXPECT_FALSE(launch.append);
  EXPECT_TRUE(launch.database);
  EXPECT_EQ(launch.intervalMs, 50);
  EXPECT_EQ(launch.tcpPort, 0);
  EXPECT_EQ(launch.tcpBind, "127.0.0.1");

  // Rejected: an interval of 9 and one of 3600001, a negative TCP port, and --append with no file
  // name.
  for (std::vector<std::string> bad : {std::vector<std::string>{"q", "--interval", "9"},
                                       {"q", "--interval", "3600001"},
                                       {"q", "--tcp-port", "-1"},
                                       {"q", "--append"}}) {
    std::vector<char*> v;
    for (auto& a : bad) v.push_back(a.data());
    v.push_back(nullptr);
    int n = static_cast<int>(bad.size());
    TRecorderLaunch l;
    EXPECT_FALSE(TakeRecorderOptions(n, v.data(), l, &error)) << bad[1] << " " << bad.back();
  }
}

TEST(qrec_RecorderOptions, BareNamesGoToDataWithCsv) {
  // A bare name goes into the data folder and gets .csv.
  EXPECT_EQ(RecordingPath("run", "/h/Data"), "/h/Data/run.csv");
  // An extension that is given is kept.
  EXPECT_EQ(RecordingPath("run.txt", "/h/Data"), "/h/Data/run.txt");
  // A name with a folder part stays where it is, but still gets .csv.
  EXPECT_EQ(RecordingPath("sub/run", "/h/Data"), "sub/run.csv");
  EXPECT_EQ(RecordingPath("/x/run.csv", "/h/Data"), "/x/run.csv");
}

}  // namespace
}  // namespace quirlo::recording
