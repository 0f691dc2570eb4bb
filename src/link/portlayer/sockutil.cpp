/*
 * Converts IPv4 addresses and makes bound, non-blocking sockets for the socket links. Callers use
 * dotted text and host-order ports; sockaddr_in holds both in network byte order.
 */
#include "sockutil.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace portlayer {

bool ParseIPv4(const QString& text, in_addr* out) {
  const QByteArray ascii = text.trimmed().toLatin1();
  return ::inet_pton(AF_INET, ascii.constData(), out) == 1;
}

bool MakeAddress(const QString& text, int port, sockaddr_in* out) {
  *out = sockaddr_in{};
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  return ParseIPv4(text, &out->sin_addr);
}

QString AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return QString::fromLatin1(text);
}

int MakeBoundSocket(int type, const QString& address, int port, bool broadcast, int* boundPort) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!address.isEmpty() && address != "0.0.0.0" && !ParseIPv4(address, &local.sin_addr)) {
    errno = EINVAL;
    return -1;
  }
  // Both flags are set in the creating call, leaving no moment in which another thread's fork and
  // exec could inherit the descriptor.
  const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if ((broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    // close may change errno, so the error that made the setup fail is saved and put back for the
    // caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (boundPort) {
    // For port 0 the number is known only after bind, so the socket is asked for it. If that
    // fails, the requested port is reported.
    sockaddr_in bound{};
    socklen_t len = sizeof(bound);
    *boundPort = ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0 ? ntohs(bound.sin_port) : port;
  }
  return fd;
}

}  // namespace portlayer
