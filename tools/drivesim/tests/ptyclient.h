// A minimal raw client of a pty's slave side for the drive tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <vector>

#include "win/types.h"

// Owns the descriptor and closes it when destroyed, so an object must not be copied.
class PtyClient {
 public:
  explicit PtyClient(const QString& path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    // Raw mode turns off echo, line buffering and character translation, which would change or
    // hold back binary frames.
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~PtyClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsOpen() const { return fd_ >= 0; }
  // A partial write counts as a failure.
  bool Write(const std::vector<BYTE>& b) { return ::write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }
  // Reads until `n` bytes came or `timeoutMs` passed.
  std::vector<BYTE> Read(std::size_t n, int timeoutMs) {
    std::vector<BYTE> got;
    // One deadline for the whole call: bytes that trickle in do not extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      BYTE buf[512];
      // Takes no more than is still wanted, so the start of a following frame stays in the pty for
      // the next Read.
      const ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

 private:
  int fd_ = -1;
};
