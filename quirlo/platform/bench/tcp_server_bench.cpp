// Cost of TcpServer::Send on the publishing thread: it must stay a queue append whatever the
// clients do, here with one client reading and one that never reads (until it is dropped)
// and with the full sixteen clients reading.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "quirlo/platform/tcp_server.h"

namespace {

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

// A live line of 24 values as the recorder writes it.
std::string LiveLine() {
  std::string line = "14:03:07";
  for (int i = 0; i < 24; ++i) line += ",1234.567";
  return line;
}

void RunSend(benchmark::State& state, int readers, bool withStuckClient) {
  quirlo::TcpServer server;
  std::string error;
  if (!server.Start({"127.0.0.1", 0}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::atomic<bool> done{false};
  std::vector<int> fds;
  std::vector<std::thread> threads;
  for (int i = 0; i < readers; ++i) {
    const int fd = Connect(server.Port());
    fds.push_back(fd);
    threads.emplace_back([fd, &done] {
      char buf[65536];
      while (!done && ::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    });
  }
  if (withStuckClient) fds.push_back(Connect(server.Port()));
  while (server.ClientCount() < fds.size()) std::this_thread::yield();

  // Paced at 5000 lines a second, far above the live line's rate, so readers keep up and
  // only the stuck client falls behind; only the Send call itself is timed.
  const std::string line = LiveLine();
  std::vector<double> ns;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    server.Send(line);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(took.count());
    ns.push_back(took.count() * 1e9);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::sort(ns.begin(), ns.end());
  state.counters["p99_ns"] = ns[ns.size() * 99 / 100];
  state.counters["max_ns"] = ns.back();
  state.counters["clients_left"] = static_cast<double>(server.ClientCount());

  done = true;
  for (int fd : fds) ::shutdown(fd, SHUT_RDWR);
  for (auto& t : threads) t.join();
  for (int fd : fds) ::close(fd);
}

void BM_SendOneReaderOneStuck(benchmark::State& state) { RunSend(state, 1, true); }
BENCHMARK(BM_SendOneReaderOneStuck)->UseManualTime()->Iterations(10000)->Unit(benchmark::kNanosecond);

void BM_SendSixteenReaders(benchmark::State& state) { RunSend(state, 16, false); }
BENCHMARK(BM_SendSixteenReaders)->UseManualTime()->Iterations(10000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
