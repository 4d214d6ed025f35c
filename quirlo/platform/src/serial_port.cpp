/*
 * Wraps one serial line for non-blocking byte input and output. Line settings live in the object,
 * and the Set* methods check them; when the port is open, Change pushes them to the device through
 * ApplyLine and rolls back if the device refuses. Open resolves the path (an explicit one, or a
 * COM number mapped through the settings file's PORTS section), takes an advisory flock and
 * TIOCEXCL, then applies the settings. GetBlock and PutBlock never wait, and a non-transient error
 * marks the line lost until Close. Static helpers probe whether a port exists or is held elsewhere
 * without keeping it open.
 */
#include "quirlo/platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "quirlo/platform/profile_file.h"
#include "quirlo/platform/program_folder.h"

namespace quirlo {
namespace {

struct BaudEntry {
  int baud;
  speed_t speed;
};
// Only these rates are accepted; SetBaud refuses any other number, for example 12345.
constexpr BaudEntry kBauds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {921600, B921600},
};

// Linear lookup that leaves speed untouched when the rate is not in the table; ApplyLine relies on
// this to keep its B9600 default.
bool SpeedFor(int baud, speed_t& speed) {
  for (const auto& e : kBauds)
    if (e.baud == baud) {
      speed = e.speed;
      return true;
    }
  return false;
}

std::string ErrorText(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// Errors that only say "nothing now": everything else means the line is gone.
bool Transient(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

SerialPort::~SerialPort() { Close(); }

// The new value is stored first because ApplyLine reads the members, and on a closed port only the
// stored value changes. When the device refuses, the old value goes back and ApplyLine runs again,
// so the line matches the members once more; lastError_ keeps the refusal's text, because a
// successful ApplyLine does not clear it.
template <class T>
bool SerialPort::Change(T& setting, T value) {
  const T before = setting;
  setting = value;
  if (!IsOpen() || ApplyLine()) return true;
  setting = before;  // the line refused it (a pseudo-terminal takes 8 data bits only)
  ApplyLine();
  return false;
}

// Choosing a COM number drops any explicit path, so DevicePath falls back to the COM mapping.
void SerialPort::SetComNumber(int n) {
  com_ = n;
  explicitPath_.clear();
}

void SerialPort::SetDevicePath(std::string path) { explicitPath_ = std::move(path); }

std::string SerialPort::DevicePath() const {
  return explicitPath_.empty() ? PathForCom(com_) : explicitPath_;
}

// The speed is looked up only to validate the rate; Change stores the number itself.
bool SerialPort::SetBaud(int baud) {
  speed_t unused;
  if (!SpeedFor(baud, unused)) return false;
  return Change(baud_, baud);
}

bool SerialPort::SetDataBits(int bits) {
  if (bits < 5 || bits > 8) return false;
  return Change(dataBits_, bits);
}

bool SerialPort::SetStopBits(int bits) {
  if (bits != 1 && bits != 2) return false;
  return Change(stopBits_, bits);
}

bool SerialPort::SetParity(Parity parity) {
  return Change(parity_, parity);
}

// Rebuilds the whole termios state from the members on each call. VMIN and VTIME at 0 make read
// return at once with whatever is waiting, which matches the non-blocking descriptor.
bool SerialPort::ApplyLine() {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) {
    lastErrno_ = errno;
    lastError_ = ErrorText("cannot read line settings of", DevicePath(), lastErrno_);
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // SetDataBits keeps dataBits_ in 5..8, so the index is 0..3; for example, 7 bits picks CS7.
  tio.c_cflag |= kSizes[dataBits_ - 5];
  if (stopBits_ == 2) tio.c_cflag |= CSTOPB;
  switch (parity_) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
    // With CMSPAR, PARODD fixes the parity bit at 1 (mark); without PARODD, as in the Space case,
    // it is fixed at 0.
    case Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
  }
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  speed_t speed = B9600;
  SpeedFor(baud_, speed);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    lastErrno_ = errno;
    lastError_ = ErrorText("cannot set line settings of", DevicePath(), lastErrno_);
    return false;
  }
  // tcsetattr succeeds when any part of the request was applied; a line that kept
  // another character size (a pseudo-terminal keeps 8 bits) refused what matters most.
  termios now{};
  // If this re-read fails, the size check is skipped and the call still succeeds.
  if (::tcgetattr(fd_, &now) == 0 && (now.c_cflag & CSIZE) != (tio.c_cflag & CSIZE)) {
    lastErrno_ = EINVAL;
    lastError_ = ErrorText("cannot set " + std::to_string(dataBits_) + " data bits on",
                           DevicePath(), lastErrno_);
    return false;
  }
  return true;
}

bool SerialPort::Open() {
  // Any earlier descriptor is closed first, so a reopen on the same object starts clean; every
  // failure below leaves fd_ at -1.
  Close();
  const std::string path = DevicePath();
  if (path.empty()) {
    lastErrno_ = ENOENT;
    lastError_ = "no serial port chosen";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastErrno_ = errno;
    lastError_ = ErrorText("cannot open", path, lastErrno_);
    return false;
  }
  // The flock stops every cooperating opener (root included); TIOCEXCL stops the rest.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere is reported as EBUSY, the same code InUsePath looks for when open
    // fails.
    lastErrno_ = errno == EWOULDBLOCK ? EBUSY : errno;
    lastError_ = ErrorText("cannot open", path, lastErrno_);
    ::close(fd);
    return false;
  }
  if (!::isatty(fd)) {
    lastErrno_ = ENOTTY;
    lastError_ = path + " is not a serial device";
    ::close(fd);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  // Set before ApplyLine because it works on fd_; if it fails, Close releases TIOCEXCL and the
  // descriptor.
  fd_ = fd;
  if (!ApplyLine()) {
    Close();
    return false;
  }
  ::tcflush(fd_, TCIOFLUSH);
  lastError_.clear();
  lastErrno_ = 0;
  lost_ = false;
  return true;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also drops the flock
  fd_ = -1;
  lost_ = false;
}

void SerialPort::NoteFailure(int err) {
  // Transient errors change nothing. Any other error sets lost_, which only Close or a successful
  // Open clears, and it overwrites lastError_.
  if (Transient(err)) return;
  lost_ = true;
  lastError_ = ErrorText("lost", DevicePath(), err);
}

bool SerialPort::LineLost() {
  if (fd_ < 0) return false;
  if (lost_) return true;
  // A zero-timeout poll looks for a hang-up without reading, and the result sticks in lost_, so
  // later calls answer true without polling.
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    lost_ = true;
    lastError_ = DevicePath() + " hung up";
  }
  return lost_;
}

std::size_t SerialPort::InBuffUsed() const {
  int n = 0;
  // A closed port, a failed FIONREAD or a negative count all read as nothing waiting.
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::size_t>(n);
}

std::size_t SerialPort::GetBlock(void* buf, std::size_t n) {
  if (fd_ < 0 || n == 0) return 0;
  std::size_t got = 0;
  auto* out = static_cast<unsigned char*>(buf);
  // Reads until n bytes or until the non-blocking read runs dry, and returns the count actually
  // read, which may be short. A read of 0 ends the loop without marking the line lost; LineLost's
  // poll finds that hang-up instead.
  while (got < n) {
    const ssize_t r = ::read(fd_, out + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      if (r < 0) NoteFailure(errno);  // EAGAIN: nothing more waiting; others: line lost
      break;
    }
  }
  return got;
}

std::size_t SerialPort::PutBlock(const void* buf, std::size_t n) {
  if (fd_ < 0 || n == 0) return 0;
  std::size_t put = 0;
  const auto* in = static_cast<const unsigned char*>(buf);
  while (put < n) {
    const ssize_t w = ::write(fd_, in + put, n - put);
    if (w > 0) {
      put += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      if (w < 0) NoteFailure(errno);  // EAGAIN: the line's buffer is full; others: lost
      break;
    }
  }
  return put;
}

std::size_t SerialPort::OutBuffFree() const {
  if (fd_ < 0) return 0;
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  const auto q = static_cast<std::size_t>(queued);
  // The free space is outBuffSize_ minus what is queued, floored at zero; for example, with a size
  // of 4096 and 1000 bytes queued it returns 3096.
  return q >= outBuffSize_ ? 0 : outBuffSize_ - q;
}

std::string SerialPort::PathForCom(int n) { return PathForCom(n, SettingsIniPath()); }

std::string SerialPort::PathForCom(int n, const std::filesystem::path& iniFile) {
  // COM numbers below 1 map to no path. A PORTS entry wins; otherwise COMn becomes /dev/ttyS(n-1),
  // so COM4 gives /dev/ttyS3.
  if (n < 1) return {};
  const std::string key = "COM" + std::to_string(n);
  std::string mapped = profile::ReadString(iniFile, "PORTS", key, "");
  if (!mapped.empty()) return mapped;
  return "/dev/ttyS" + std::to_string(n - 1);
}

bool SerialPort::Exists(int n) { return ExistsPath(PathForCom(n)); }

bool SerialPort::ExistsPath(const std::string& path) {
  struct stat st {};
  // A character device counts as existing unless sysfs reports type 0 for it.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
         !detail::SysfsSaysNoUart(path, "/sys/class/tty");
}

namespace detail {
bool SysfsSaysNoUart(const std::string& devicePath, const std::filesystem::path& sysClassTty) {
  std::error_code ec;
  // If resolving the links fails, the path's own final component is used as the tty name.
  const auto real = std::filesystem::canonical(devicePath, ec);  // follows /dev/serial/... links
  const auto name = (ec ? std::filesystem::path(devicePath) : real).filename();
  std::ifstream type(sysClassTty / name / "type");
  int value = -1;
  // Only a readable integer equal to 0 yields true; a missing type file or unparsable content
  // gives no verdict, which is false.
  return type >> value && value == 0;
}
}  // namespace detail

bool SerialPort::InUse(int n) { return InUsePath(PathForCom(n)); }

bool SerialPort::InUsePath(const std::string& path) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // Opening briefly is the probe: EBUSY means another holder set TIOCEXCL, and any other failure,
  // for example a missing path, counts as not in use.
  if (fd < 0) return errno == EBUSY;  // TIOCEXCL held by someone else
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

}  // namespace quirlo
