/*
 * Tests SerialPort against pseudo-terminals: the port opens the slave side, and the test writes
 * and reads the master side directly. Bytes cross the pseudo-terminal asynchronously, so reads
 * wait with short sleeps for up to about a second. Other tests cover refused settings, failed
 * opens, the exists and in-use probes on a free, a held and a missing port, the sysfs UART check
 * against a fake tree, and COM number mapping through an INI file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <thread>

#include "quirlo/platform/pty.h"
#include "quirlo/platform/serial_port.h"
#include "temp_dir.h"

namespace quirlo {
namespace {

using namespace std::chrono_literals;

// Waits until the port reports at least n waiting bytes (the pty hands bytes over
// asynchronously), at most one second.
std::size_t WaitForBytes(const SerialPort& port, std::size_t n) {
  // Up to 200 rounds of 5 ms; it returns the last count seen, which may still be short of n.
  for (int i = 0; i < 200 && port.InBuffUsed() < n; ++i) std::this_thread::sleep_for(5ms);
  return port.InBuffUsed();
}

TEST(qplat_SerialPort, ReadsAndWritesThroughAPseudoTerminal) {
  PseudoTerminal pty;
  SerialPort port;
  port.SetDevicePath(pty.SlavePath());
  ASSERT_TRUE(port.SetBaud(57600));
  ASSERT_TRUE(port.Open()) << port.LastError();
  EXPECT_TRUE(port.IsOpen());

  unsigned char buf[16];
  EXPECT_EQ(port.InBuffUsed(), 0u);
  // The descriptor is non-blocking, so an empty line gives 0 at once instead of waiting.
  EXPECT_EQ(port.GetBlock(buf, sizeof buf), 0u);  // nothing waiting: returns at once

  const unsigned char sent[] = {0x16, 0x01, 0x00, 0x0A, 0xFF};
  ASSERT_EQ(::write(pty.MasterFd(), sent, sizeof sent), 5);
  ASSERT_EQ(WaitForBytes(port, 5), 5u);
  // A partial read: taking 2 of the 5 bytes leaves 3 waiting.
  EXPECT_EQ(port.GetBlock(buf, 2), 2u);
  EXPECT_EQ(port.InBuffUsed(), 3u);
  EXPECT_EQ(port.GetBlock(buf + 2, sizeof buf - 2), 3u);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5), std::vector<unsigned char>(sent, sent + 5));

  EXPECT_GT(port.OutBuffFree(), 0u);
  EXPECT_LE(port.OutBuffFree(), SerialPort::kDefaultOutBuffSize);
  const char line[] = "12.5,3\r\n";
  ASSERT_EQ(port.PutBlock(line, 8), 8u);
  char got[16] = {};
  std::size_t n = 0;
  // Reads the master until 8 bytes arrive or about a second passes; an empty or failed read sleeps
  // before the next try.
  for (int i = 0; i < 200 && n < 8; ++i) {
    const ssize_t r = ::read(pty.MasterFd(), got + n, sizeof got - n);
    if (r > 0) n += static_cast<std::size_t>(r); else std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(std::string(got, n), line);

  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.InBuffUsed(), 0u);
  // On a closed port, every call answers 0 without touching a descriptor.
  EXPECT_EQ(port.PutBlock(line, 8), 0u);
}

// A quiet line and a lost one both read nothing; only the lost one says so, and it stays
// lost until closed. Reopening on a fresh line clears it.
TEST(qplat_SerialPort, TellsALostLineFromAQuietOne) {
  auto pty = std::make_unique<PseudoTerminal>();
  SerialPort port;
  port.SetDevicePath(pty->SlavePath());
  ASSERT_TRUE(port.Open()) << port.LastError();
  unsigned char buf[8];
  EXPECT_EQ(port.GetBlock(buf, sizeof buf), 0u);
  EXPECT_FALSE(port.LineLost());

  pty.reset();  // the other side goes away
  // The read only returns nothing; it is LineLost's poll that finds the hang-up, and the second
  // call answers from the stored flag.
  EXPECT_EQ(port.GetBlock(buf, sizeof buf), 0u);
  EXPECT_TRUE(port.LineLost());
  EXPECT_TRUE(port.LineLost());
  EXPECT_NE(port.LastError(), "");

  port.Close();
  // Close clears the lost flag, and a closed port never reports itself lost.
  EXPECT_FALSE(port.LineLost());
  PseudoTerminal fresh;
  port.SetDevicePath(fresh.SlavePath());
  ASSERT_TRUE(port.Open()) << port.LastError();
  EXPECT_FALSE(port.LineLost());
}

TEST(qplat_SerialPort, TheFailedOpenKeepsItsReason) {
  testing::TempDir dir;
  const auto plain = dir.path() / "plain-file";
  std::ofstream(plain) << "x";
  SerialPort port;
  // Each failure leaves its own code: ENOENT from open for the missing path, ENOTTY from the
  // isatty check, and a nonzero code from the size check after tcsetattr.
  port.SetDevicePath((dir.path() / "missing").string());
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.LastErrorCode(), ENOENT);
  port.SetDevicePath(plain.string());
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.LastErrorCode(), ENOTTY);
  PseudoTerminal pty;  // a pseudo-terminal takes 8 data bits only
  port.SetDevicePath(pty.SlavePath());
  // The port is closed, so the setting is only stored, and the refusal comes at Open.
  ASSERT_TRUE(port.SetDataBits(7));
  EXPECT_FALSE(port.Open());
  EXPECT_NE(port.LastErrorCode(), 0);
  EXPECT_NE(port.LastError().find(pty.SlavePath()), std::string::npos) << port.LastError();
}

TEST(qplat_SerialPort, RefusesUnsupportedLineSettings) {
  SerialPort port;
  EXPECT_FALSE(port.SetBaud(12345));
  EXPECT_FALSE(port.SetDataBits(9));
  EXPECT_FALSE(port.SetStopBits(3));
  // Each refusal above leaves the default values in place, so the baud is still 9600.
  EXPECT_EQ(port.Baud(), 9600);
  PseudoTerminal pty;
  port.SetDevicePath(pty.SlavePath());
  ASSERT_TRUE(port.Open()) << port.LastError();
  // Applied to the open line at once, every parity included. A pseudo-terminal takes
  // 8 data bits only: its refusal keeps the old setting.
  EXPECT_FALSE(port.SetDataBits(7));
  // The refused change was rolled back, so the stored value matches the line again.
  EXPECT_EQ(port.DataBits(), 8);
  EXPECT_TRUE(port.SetStopBits(2));
  for (auto p : {Parity::Odd, Parity::Even, Parity::Mark, Parity::Space, Parity::None})
    EXPECT_TRUE(port.SetParity(p));
  EXPECT_TRUE(port.SetBaud(115200));
}

TEST(qplat_SerialPort, ExistsAndInUseForFreeHeldAndMissingPorts) {
  PseudoTerminal pty;
  const std::string path = pty.SlavePath();
  EXPECT_TRUE(SerialPort::ExistsPath(path));
  EXPECT_FALSE(SerialPort::InUsePath(path));

  SerialPort holder;
  holder.SetDevicePath(path);
  ASSERT_TRUE(holder.Open()) << holder.LastError();
  EXPECT_TRUE(SerialPort::ExistsPath(path));  // held ports still exist
  EXPECT_TRUE(SerialPort::InUsePath(path));
  SerialPort second;
  second.SetDevicePath(path);
  // The second opener is stopped by the holder's exclusive mode or by its flock, and the message
  // names the path.
  EXPECT_FALSE(second.Open());
  EXPECT_NE(second.LastError().find(path), std::string::npos) << second.LastError();

  holder.Close();
  EXPECT_FALSE(SerialPort::InUsePath(path));
  // Once Close drops both locks, the same object opens; its earlier failure leaves nothing behind.
  EXPECT_TRUE(second.Open()) << second.LastError();

  EXPECT_FALSE(SerialPort::ExistsPath("/dev/quirlo-no-such-port"));
  EXPECT_FALSE(SerialPort::InUsePath("/dev/quirlo-no-such-port"));
  SerialPort missing;
  missing.SetDevicePath("/dev/quirlo-no-such-port");
  EXPECT_FALSE(missing.Open());
}

TEST(qplat_SerialPort, APortListedWithoutAUartDoesNotExist) {
  testing::TempDir sys;
  // ttyS0 gets a nonzero type and ttyS3 a zero type, so only ttyS3 counts as having no UART.
  for (auto [name, type] : {std::pair{"ttyS0", "4\n"}, std::pair{"ttyS3", "0\n"}}) {
    std::filesystem::create_directories(sys.path() / name);
    std::ofstream(sys.path() / name / "type") << type;
  }
  EXPECT_FALSE(detail::SysfsSaysNoUart("/dev/ttyS0", sys.path()));
  EXPECT_TRUE(detail::SysfsSaysNoUart("/dev/ttyS3", sys.path()));
  // Resolving /dev/ttyUSB0 fails, so its own name is used, and with no type file under the fake
  // tree there is no verdict.
  EXPECT_FALSE(detail::SysfsSaysNoUart("/dev/ttyUSB0", sys.path()));  // not listed: no verdict
}

TEST(qplat_SerialPort, MapsComNumbersThroughThePortsSection) {
  testing::TempDir dir;
  const auto ini = dir.path() / "settings.ini";
  // The MAIN section is ignored; the lowercase key com12, written with spaces around the equals
  // sign, still maps COM12.
  std::ofstream(ini) << "[MAIN]\nDelimiter=,\n[PORTS]\nCOM3=/dev/ttyUSB0\ncom12 = /dev/pts/7\n";
  struct Case {
    int n;
    const char* path;
  } const cases[] = {
      {3, "/dev/ttyUSB0"}, {12, "/dev/pts/7"}, {1, "/dev/ttyS0"}, {4, "/dev/ttyS3"}, {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialPort::PathForCom(c.n, ini), c.path) << "COM" << c.n;
  // A missing file gives no mapping, so COM2 falls back to /dev/ttyS1.
  EXPECT_EQ(SerialPort::PathForCom(2, dir.path() / "missing.ini"), "/dev/ttyS1");
}

}  // namespace
}  // namespace quirlo
