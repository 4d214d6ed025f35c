#include "quirlo/tools/pending_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quirlo::tools {
namespace {

std::string Drain(int fd) {
  std::string out;
  char buf[1024];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// Output is taken whole or not at all up to the limit; a line that takes nothing (a full
// pipe) keeps it for the next flush, in order.
TEST(qplat_PendingOutput, BoundedAndKeptUntilTheLineTakesIt) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  PendingOutput pending;
  const std::string first(PendingOutput::kLimit - 100, 'a');
  EXPECT_TRUE(pending.Append(first));
  EXPECT_FALSE(pending.Append(std::string(101, 'x')));
  EXPECT_TRUE(pending.Append(std::string(100, 'b')));
  EXPECT_FALSE(pending.Append("c"));

  // Fill the pipe so that it takes nothing more.
  const std::string block(4096, 'z');
  std::string filler;
  while (::write(fds[1], block.data(), block.size()) > 0) filler += block;
  pending.Flush(fds[1]);
  EXPECT_EQ(Drain(fds[0]), filler);
  EXPECT_FALSE(pending.Append("c"));  // still held

  pending.Flush(fds[1]);
  EXPECT_EQ(Drain(fds[0]), first + std::string(100, 'b'));
  EXPECT_TRUE(pending.Append("c"));
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace quirlo::tools
