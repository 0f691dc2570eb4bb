/*
 * Keeps a TCP client connection that is set up without blocking and can come back after the peer
 * closes. OpenTcpCli stores the target, makes a socket bound to the server and starts the connect.
 * The I/O thread then asks CompleteConnect for the outcome and goes on to OnConnectComplete, which
 * starts the reading. A refused attempt returns through PostFisrtAsynBuf when the server's retry
 * falls due.
 */
#include "portlayer/jadrtcpclient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "log/log.h"
#include "portlayer/jadriomsgserver.h"
#include "sockutil.h"

CJadrTcpClient::CJadrTcpClient() { m_IOType = IOOBJ_NONE; }

CJadrTcpClient::~CJadrTcpClient() {
  ReleaseFromIOServer();
  CloseSocket();
}

bool CJadrTcpClient::MakeSocket() {
  // A negative local port counts as 0, which by socket convention leaves the choice to the system.
  const int wanted = std::max(0, GetLocalPort());
  int bound = wanted;
  const int fd = portlayer::MakeBoundSocket(SOCK_STREAM, QString(), wanted, false, &bound);
  if (fd < 0) return false;
  SetHandle(fd);
  m_bConnectTried = false;
  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  if (!server || !server->BindIO2Comport(this)) {
    CloseSocket();
    return false;
  }
  return true;
}

int CJadrTcpClient::OpenTcpCli(const QString& ip, int port, int localPort, bool reconnect) {
  m_nPeerPort = port;
  m_nLocalPort = localPort;
  m_strPeerIP = ip;
  m_bReconnect = reconnect;
  sockaddr_in peer{};
  if (!portlayer::MakeAddress(ip, port, &peer)) return -1;
  CloseSocket();
  if (!MakeSocket()) return -1;
  if (!PostFisrtAsynBuf()) return -1;
  CLog::Instance()->Debug("Test");
  return 0;
}

bool CJadrTcpClient::CloseInt() { return CloseSocket(); }

bool CJadrTcpClient::PostFisrtAsynBuf() { return PostConnectEx(); }

bool CJadrTcpClient::PostConnectEx() {
  // A socket whose connect failed cannot connect again: take a fresh one.
  if (GetHandle() < 0 || m_bConnectTried) {
    CloseSocket();
    if (!MakeSocket()) return false;
  }
  sockaddr_in peer{};
  if (!portlayer::MakeAddress(m_strPeerIP, m_nPeerPort, &peer)) {
    CloseSocket();
    return false;
  }
  m_ReadCtx.operation = IOCP_CONNECT;
  m_ReadCtx.link = this;
  m_bConnectTried = true;
  // Clears the refusal of the previous attempt, which CompleteConnect would otherwise report
  // again.
  m_nConnectError = 0;
  if (::connect(GetHandle(), reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
    if (errno == ECONNREFUSED)
      m_nConnectError = ECONNREFUSED;  // reported by the completion, as a later refusal would be
    else if (errno != EINPROGRESS) {
      CloseSocket();
      return false;
    }
  }
  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  // Posted after an immediate success or refusal too, so that all three outcomes reach Dispatch by
  // the same path.
  if (!server || !server->PostOperation(this, IOCP_CONNECT)) {
    CloseSocket();
    return false;
  }
  return true;
}

// Returns 0 once connected, otherwise an errno value that Dispatch acts on: ECONNREFUSED schedules
// a retry and EINPROGRESS arms the socket again.
int CJadrTcpClient::CompleteConnect() {
  if (m_nConnectError != 0) return m_nConnectError;
  int error = 0;
  socklen_t len = sizeof(error);
  if (::getsockopt(GetHandle(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  if (error != 0) return error;
  // A readiness event that came before the connect was under way (a fresh
  // socket reports a hang-up) proves nothing: connected means a peer is known.
  sockaddr_in peer{};
  socklen_t peerLen = sizeof(peer);
  if (::getpeername(GetHandle(), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
    return errno == ENOTCONN ? EINPROGRESS : errno;
  return 0;
}

void CJadrTcpClient::OnConnectComplete() {
  SetIntState(true);
  // Reading starts here because the connect used up the one-shot event.
  PostAsynReadBuf();
}

void CJadrTcpClient::OnReadComplete() {
  if (m_ReadCtx.transferred > 0) {
    CJadrTcpSrvCli::OnReadComplete();
    return;
  }
  CloseSocket();
  // Runs on the I/O thread, with the stored target and a fresh socket.
  if (m_bReconnect) OpenTcpCli(m_strPeerIP, m_nPeerPort, m_nLocalPort, m_bReconnect);
}
