// The TCP live line: a listening socket that hands every line it is given to every
// connected client, followed by CR LF.
//
// Other programs follow the live values by connecting to the port (9000 by default) and
// reading lines; nothing they send means anything to us, so their input is read and thrown
// away. The publisher is a timer thread, so Send never waits on the network: it appends the
// line to each client's queue and wakes the server's own poll thread, which does all socket
// work. A client whose queue reaches kTcpMaxUnsent is dropped (it has stopped reading, and
// its queue would only grow), and at most kTcpMaxClients are served at once; one more is
// accepted and closed at once, so it sees the end of the stream instead of hanging.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quirlo {

inline constexpr std::size_t kTcpMaxClients = 16;
inline constexpr std::size_t kTcpMaxUnsent = 64 * 1024;

class TcpServer {
 public:
  struct Options {
    std::string bindAddress = "0.0.0.0";  // a numeric IPv4 or IPv6 address
    int port = 9000;                      // 0: an ephemeral port (tests)
  };

  TcpServer();
  ~TcpServer();  // stops
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds, listens and starts the poll thread. False, with a text naming the address and
  // the reason in *error, when the address is not valid or the port is taken.
  bool Start(const Options& options, std::string* error);
  // Closes every client and the listening socket. Safe to call when not running.
  void Stop();
  bool IsRunning() const { return running_.load(); }
  int Port() const { return port_.load(); }  // the bound port; 0 when not running

  // Queues line + "\r\n" for every connected client and returns at once. Any thread.
  void Send(std::string_view line);
  std::size_t ClientCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> running_{false};
  std::atomic<int> port_{0};
};

}  // namespace quirlo
