/*
 * Opens a UDP socket that may send broadcasts and keeps a remote address and port as the default
 * target. A write that names no address goes to that target, and fails if the stored text is not a
 * valid IPv4 address.
 */
#include "portlayer/jadrudpbroadcast.h"

#include <sys/socket.h>

#include "sockutil.h"

CJadrUdpBroadCast::CJadrUdpBroadCast() = default;

CJadrUdpBroadCast::~CJadrUdpBroadCast() {
  ReleaseFromIOServer();
  CloseSocket();
}

bool CJadrUdpBroadCast::InitBind() { return BindSocket(true); }

int CJadrUdpBroadCast::OpenUdpBroCast(int localPort, int remotePort, const QString& ip) {
  CloseSocket();
  m_nLocalPort = localPort;
  m_nRemotePort = remotePort;
  m_strRemoteIP = ip;
  if (!InitBind()) return -1;
  return StartReading();
}

bool CJadrUdpBroadCast::PostAsynWriteDgram(const BYTE* buf, int len, sockaddr_in* to) {
  if (to) return SendDgram(buf, len, *to);
  sockaddr_in stored{};
  if (!portlayer::MakeAddress(m_strRemoteIP, m_nRemotePort, &stored)) return false;
  return SendDgram(buf, len, stored);
}
