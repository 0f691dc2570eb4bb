// Small helpers for the non-blocking descriptors of the links (private to
// PortLayer).
#pragma once

#include <sys/socket.h>

#include <cstddef>

namespace portlayer {

// Time a write may wait for the peer to take the bytes, in ms (the serial
// write total time-out of the links).
constexpr int kWriteTimeoutMs = 2000;

// Sets O_NONBLOCK; false on failure.
bool SetNonBlocking(int fd);

// Writes all `len` bytes to a non-blocking descriptor, waiting for it to become
// writable at most `timeoutMs` in all. Sockets are written with MSG_NOSIGNAL.
// With `to` the bytes go as one datagram to that address. True when every
// byte was taken; errno tells why not.
bool WriteAll(int fd, const void* data, std::size_t len, int timeoutMs, bool socket, const sockaddr* to = nullptr,
              socklen_t toLen = 0);

}  // namespace portlayer
