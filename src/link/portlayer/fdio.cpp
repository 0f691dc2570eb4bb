/*
 * Writes to non-blocking descriptors under one overall time limit: each pass tries the write first
 * and polls for room only when the descriptor would block.
 */
#include "fdio.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace portlayer {

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool WriteAll(int fd, const void* data, std::size_t len, int timeoutMs, bool socket, const sockaddr* to,
              socklen_t toLen) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  // The second condition lets an empty datagram go out once; an empty stream write succeeds
  // without a system call.
  while (done < len || (len == 0 && to)) {
    ssize_t n;
    if (to) n = ::sendto(fd, p, len, MSG_NOSIGNAL, to, toLen);
    else if (socket) n = ::send(fd, p + done, len - done, MSG_NOSIGNAL);
    else n = ::write(fd, p + done, len - done);
    if (n >= 0) {
      if (to) return true;  // a datagram goes whole or not at all
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The time left is cut to whole milliseconds, so less than 1 ms counts as expired; a limit of
    // 0 still gets one attempt.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    pollfd pfd{fd, POLLOUT, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return false;
    // poll reports these conditions in revents without setting errno, so the caller's error code
    // is set here.
    if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
      errno = EIO;
      return false;
    }
  }
  return true;
}

}  // namespace portlayer
