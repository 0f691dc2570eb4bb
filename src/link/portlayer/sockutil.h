// IPv4 socket helpers of the socket links (private to PortLayer).
#pragma once

#include <netinet/in.h>

#include <QString>

namespace portlayer {

// A non-blocking IPv4 socket of `type` (SOCK_STREAM or SOCK_DGRAM) bound to
// `address` (empty or "0.0.0.0": any) at `port` (0: a free port), with
// SO_REUSEADDR and, when asked, SO_BROADCAST. Returns the descriptor or -1;
// `boundPort` receives the port actually bound.
int MakeBoundSocket(int type, const QString& address, int port, bool broadcast, int* boundPort);

// Parses a dotted IPv4 address; false when it is not one.
bool ParseIPv4(const QString& text, in_addr* out);

// An IPv4 socket address of a dotted address and a port; false for a bad address.
bool MakeAddress(const QString& text, int port, sockaddr_in* out);

QString AddressText(const sockaddr_in& address);

}  // namespace portlayer
