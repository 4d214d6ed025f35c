#include "quirlo/platform/tcp_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quirlo {
namespace {

using namespace std::chrono_literals;

template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 400; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return pred();
}

// A plain TCP client on the loopback address. receiveBuffer > 0 shrinks the socket's
// receive buffer before connecting (a reader that stops reading then fills up fast).
class Peer {
 public:
  explicit Peer(int port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Write(const std::string& data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }

  // Reads until `want` bytes have arrived, the stream ends or two seconds pass.
  std::string Read(std::size_t want) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, want - got.size()), 0);
      if (r <= 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }

  // Whatever arrives within 50 ms.
  std::string ReadSome() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) return {};
    char buf[4096];
    const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
    return r > 0 ? std::string(buf, static_cast<std::size_t>(r)) : std::string();
  }

  // True when the server closed the connection (end of stream or reset) within two
  // seconds; whatever was still on the way is read and thrown away.
  bool SeesEnd() {
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[65536];
      if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class qplat_TcpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start({"127.0.0.1", 0}, &error)) << error;
    ASSERT_GT(server_.Port(), 0);
  }

  // Connects a peer and waits until the server has taken it on.
  std::unique_ptr<Peer> Join(int receiveBuffer = 0) {
    const std::size_t before = server_.ClientCount();
    auto peer = std::make_unique<Peer>(server_.Port(), receiveBuffer);
    EXPECT_TRUE(peer->Connected());
    EXPECT_TRUE(WaitFor([&] { return server_.ClientCount() == before + 1; }));
    return peer;
  }

  TcpServer server_;
};

TEST_F(qplat_TcpServer, EveryClientGetsEveryLineAndNothingItSent) {
  auto a = Join();
  auto b = Join();
  // Client input means nothing: a flood of it is read and thrown away, never echoed, and
  // the client stays served.
  ASSERT_TRUE(a->Write("hello\r\nsubscribe please\n" + std::string(200000, 'x')));
  server_.Send("14:03:07,1.500,-0.5000");
  server_.Send("");
  server_.Send("14:03:08,1.600,-0.5000");
  const std::string expected = "14:03:07,1.500,-0.5000\r\n\r\n14:03:08,1.600,-0.5000\r\n";
  EXPECT_EQ(a->Read(expected.size()), expected);
  EXPECT_EQ(b->Read(expected.size()), expected);
  EXPECT_EQ(server_.ClientCount(), 2u);

  // A client that leaves is forgotten; the other is still served.
  a->Close();
  ASSERT_TRUE(WaitFor([&] { return server_.ClientCount() == 1; }));
  server_.Send("after");
  EXPECT_EQ(b->Read(7), "after\r\n");
}

TEST_F(qplat_TcpServer, ClientThatStopsReadingIsDroppedWhileOthersKeepGettingLines) {
  auto reader = Join();
  auto stuck = Join(4096);

  std::atomic<std::size_t> received{0};
  std::atomic<bool> done{false};
  std::string tail;
  std::thread readerThread([&] {
    while (!done) {
      const std::string got = reader->ReadSome();
      if (got.empty()) continue;
      received += got.size();
      tail += got;
      if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    }
  });

  const std::string line(1000, '7');
  std::size_t sent = 0;
  for (int i = 0; i < 2000 && server_.ClientCount() == 2; ++i) {
    server_.Send(line);
    sent += line.size() + 2;
    std::this_thread::sleep_for(100us);
  }
  EXPECT_EQ(server_.ClientCount(), 1u) << "the client that never reads is still served";
  // It was dropped after about its limit, not after megabytes of kernel buffers.
  EXPECT_LT(sent, 40 * (line.size() + 2) + 4 * kTcpMaxUnsent);
  EXPECT_TRUE(stuck->SeesEnd());

  server_.Send("last");
  sent += 6;
  EXPECT_TRUE(WaitFor([&] { return received.load() == sent; })) << received << " of " << sent;
  done = true;
  readerThread.join();
  ASSERT_GE(tail.size(), 11u);
  EXPECT_EQ(tail.substr(tail.size() - 11), "777\r\nlast\r\n");
}

TEST_F(qplat_TcpServer, SeventeenthClientIsClosedAtOnce) {
  std::vector<std::unique_ptr<Peer>> peers;
  for (std::size_t i = 0; i < kTcpMaxClients; ++i) peers.push_back(Join());

  Peer extra(server_.Port());
  ASSERT_TRUE(extra.Connected());  // the kernel accepts; the server closes it
  EXPECT_TRUE(extra.SeesEnd());
  EXPECT_EQ(server_.ClientCount(), kTcpMaxClients);

  // A place freed by a client that left is taken by the next one.
  peers.front()->Close();
  ASSERT_TRUE(WaitFor([&] { return server_.ClientCount() == kTcpMaxClients - 1; }));
  auto next = Join();
  server_.Send("x");
  EXPECT_EQ(next->Read(3), "x\r\n");
  EXPECT_EQ(peers.back()->Read(3), "x\r\n");
}

TEST_F(qplat_TcpServer, StopClosesClientsAndTheServerStartsAgain) {
  auto a = Join();
  server_.Stop();
  EXPECT_FALSE(server_.IsRunning());
  EXPECT_EQ(server_.Port(), 0);
  EXPECT_EQ(server_.ClientCount(), 0u);
  EXPECT_TRUE(a->SeesEnd());
  server_.Send("nobody listens");  // harmless

  std::string error;
  ASSERT_TRUE(server_.Start({"127.0.0.1", 0}, &error)) << error;
  auto b = Join();
  server_.Send("again");
  EXPECT_EQ(b->Read(7), "again\r\n");
}

TEST(qplat_TcpServerStart, RefusesATakenPortAndBadAddressesWithAReason) {
  TcpServer first;
  std::string error;
  ASSERT_TRUE(first.Start({"127.0.0.1", 0}, &error)) << error;

  struct Case {
    TcpServer::Options options;
    const char* reason;
  };
  const Case cases[] = {
      {{"127.0.0.1", first.Port()}, "Address already in use"},
      {{"0.0.0.0", first.Port()}, "Address already in use"},
      {{"999.1.1.1", 0}, "999.1.1.1"},
      {{"localhost.example", 0}, "localhost.example"},
      {{"127.0.0.1", 70000}, "70000"},
      {{"127.0.0.1", -1}, "-1"},
  };
  for (const auto& c : cases) {
    TcpServer second;
    error.clear();
    EXPECT_FALSE(second.Start(c.options, &error)) << c.options.bindAddress;
    EXPECT_FALSE(second.IsRunning());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // The first server is untouched by the failed attempts.
  Peer peer(first.Port());
  ASSERT_TRUE(WaitFor([&] { return first.ClientCount() == 1; }));
  first.Send("ok");
  EXPECT_EQ(peer.Read(4), "ok\r\n");
}

TEST(qplat_TcpServerStart, ListensOnIpv6Loopback) {
  TcpServer server;
  std::string error;
  if (!server.Start({"::1", 0}, &error)) GTEST_SKIP() << "no IPv6 here: " << error;
  EXPECT_GT(server.Port(), 0);
}

}  // namespace
}  // namespace quirlo
