// TCP live line: see tcp_server.h.
//
// One thread around poll(): it accepts clients, reads and discards what they send and
// flushes their queues. Send only appends under the lock and writes a byte into a pipe
// that poll() watches, so the timer thread that publishes never waits for a socket.
#include "quirlo/platform/tcp_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quirlo {
namespace {

// The kernel's own send buffer of a client socket. A live line is a few hundred bytes a
// second, so a small buffer costs nothing; it keeps the bytes a stuck client can hold
// bounded, so that the unsent limit notices it after tens of KiB rather than megabytes.
constexpr int kClientSendBuffer = 16 * 1024;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

struct TcpServer::Impl {
  struct Client {
    int fd = -1;
    std::string out;  // queued, not yet taken by the kernel
  };

  mutable std::mutex mutex;
  std::vector<Client> clients;
  int listenFd = -1;
  int wakeRead = -1, wakeWrite = -1;
  bool quit = false;
  std::thread thread;

  void Wake() const {
    const char c = 1;
    [[maybe_unused]] auto r = ::write(wakeWrite, &c, 1);  // a full pipe is wake enough
  }

  void Accept() {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (clients.size() >= kTcpMaxClients) {
      ::close(fd);  // refused: the client reads the end of the stream at once
      return;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kClientSendBuffer, sizeof kClientSendBuffer);
    clients.push_back({fd, {}});
  }

  // Reads and discards a client's input; false when it has gone.
  static bool Discard(const Client& c) {
    char buf[4096];
    while (true) {
      const ssize_t r = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (r > 0) continue;
      if (r == 0) return false;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
  }

  // Hands queued output to the kernel; false when the client has gone.
  static bool Flush(Client& c) {
    std::size_t done = 0;
    bool alive = true;
    while (done < c.out.size()) {
      const ssize_t w =
          ::send(c.fd, c.out.data() + done, c.out.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (w > 0) {
        done += static_cast<std::size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else {
        alive = w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
      }
    }
    c.out.erase(0, done);
    return alive;
  }

  void Loop() {
    std::unique_lock lock(mutex);
    std::vector<pollfd> fds;
    while (!quit) {
      fds.clear();
      fds.push_back({wakeRead, POLLIN, 0});
      fds.push_back({listenFd, POLLIN, 0});
      for (const auto& c : clients)
        fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
      lock.unlock();
      ::poll(fds.data(), fds.size(), -1);
      lock.lock();
      if (fds[0].revents & POLLIN) {
        char drain[64];
        while (::read(wakeRead, drain, sizeof drain) > 0) {
        }
      }
      // Clients polled are the first fds.size() - 2; accepted ones are added after them.
      for (std::size_t i = 0; i + 2 < fds.size(); ++i) {
        Client& c = clients[i];
        bool alive = true;
        if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) alive = Discard(c);
        if (alive) alive = Flush(c) && c.out.size() < kTcpMaxUnsent;
        if (!alive) {
          ::close(c.fd);
          c.fd = -1;
        }
      }
      std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
      if (fds[1].revents & POLLIN) Accept();
    }
  }

  void CloseAll() {
    for (auto& c : clients) ::close(c.fd);
    clients.clear();
    for (int* fd : {&listenFd, &wakeRead, &wakeWrite}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
};

TcpServer::TcpServer() : impl_(std::make_unique<Impl>()) {}

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Start(const Options& options, std::string* error) {
  if (running_) return true;
  const std::string where = options.bindAddress + ":" + std::to_string(options.port);
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    impl_->CloseAll();
    return false;
  };
  if (options.port < 0 || options.port > 65535) return fail("invalid TCP port " + where);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options.port);
  if (const int rc = ::getaddrinfo(options.bindAddress.c_str(), service.c_str(), &hints, &found);
      rc != 0 || found == nullptr)
    return fail("invalid address to listen on " + where + ": " + ::gai_strerror(rc));

  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    ::freeaddrinfo(found);
    return fail(SystemError("cannot listen on " + where));
  }
  impl_->listenFd = fd;
  // A restart right after a stop may bind while old connections linger; a port that another
  // program listens on is still refused.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const bool bound = ::bind(fd, found->ai_addr, found->ai_addrlen) == 0;
  ::freeaddrinfo(found);
  if (!bound || ::listen(fd, SOMAXCONN) != 0) return fail(SystemError("cannot listen on " + where));

  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return fail(SystemError("cannot listen on " + where));
  const int port = addr.ss_family == AF_INET6
                       ? ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port)
                       : ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(SystemError("cannot create a pipe"));
  impl_->wakeRead = pipeFds[0];
  impl_->wakeWrite = pipeFds[1];
  impl_->quit = false;
  impl_->thread = std::thread(&Impl::Loop, impl_.get());
  port_ = port;
  running_ = true;
  return true;
}

void TcpServer::Stop() {
  if (!running_) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->quit = true;
  }
  impl_->Wake();
  impl_->thread.join();
  {
    std::lock_guard lock(impl_->mutex);  // Send may be queueing right now
    impl_->CloseAll();
  }
  port_ = 0;
  running_ = false;
}

void TcpServer::Send(std::string_view line) {
  bool queued = false;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& c : impl_->clients) {
      // A client already at the limit gets nothing more: the poll thread drops it.
      if (c.out.size() >= kTcpMaxUnsent) continue;
      c.out.append(line).append("\r\n");
      queued = true;
    }
    if (queued) impl_->Wake();  // under the lock: Stop closes the pipe only after the thread
  }
}

std::size_t TcpServer::ClientCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->clients.size();
}

}  // namespace quirlo
