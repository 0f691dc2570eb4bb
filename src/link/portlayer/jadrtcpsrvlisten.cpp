/*
 * Listens on a TCP port and owns a connection object for each peer it accepts. Opening binds,
 * listens and registers with the I/O server; an accept completion then takes one peer, clears out
 * connections that have closed, starts the new one and posts the next accept. m_connMutex guards
 * the connection list. Raw pointers to its entries go to the notification handler and to callers
 * of GetConnections, and they are good only until the entry is dropped or the listener closes.
 */
#include "portlayer/jadrtcpsrvlisten.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "portlayer/jadriomsgserver.h"
#include "sockutil.h"

CJadrTcpSrvListen::CJadrTcpSrvListen() { m_IOType = IOOBJ_TCP_LISTEN; }

CJadrTcpSrvListen::~CJadrTcpSrvListen() {
  ReleaseFromIOServer();
  CloseInt();
}

int CJadrTcpSrvListen::OpenTcpSrv(unsigned port, const QString& ip) {
  m_strListenIP = ip;
  if (GetIntState()) CloseInt();
  // With port 0 the system picks a free port; bound then carries the real number into
  // m_nLocalPort.
  int bound = static_cast<int>(port);
  const int fd = portlayer::MakeBoundSocket(SOCK_STREAM, ip, static_cast<int>(port), false, &bound);
  if (fd < 0) return -1;
  if (::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  m_nLocalPort = bound;
  SetHandle(fd);
  SetIntState(true);
  if (!BindAndPostFirst()) {
    CloseInt();
    return -1;
  }
  return 0;
}

bool CJadrTcpSrvListen::CloseInt() {
  ReleaseFromIOServer();
  std::vector<std::unique_ptr<CJadrTcpSrvCli>> connections;
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    // Only the swap happens under the lock. Destroying a connection closes its socket and may wait
    // for a running handler, which must not be made to wait for this mutex in turn.
    connections.swap(m_connections);
  }
  connections.clear();  // each connection closes its socket
  const int fd = m_hHandle.exchange(-1);
  if (fd >= 0 && ::close(fd) != 0) return false;
  SetIntState(false);
  return true;
}

bool CJadrTcpSrvListen::PostFisrtAsynBuf() { return PostAcceptEx(); }

bool CJadrTcpSrvListen::PostAcceptEx() {
  m_ReadCtx.operation = IOCP_ACCEPT;
  m_ReadCtx.link = this;
  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  if (server && server->PostOperation(this, IOCP_ACCEPT)) return true;
  // Without a pending accept no new peer would be taken, so a failed post closes the listener
  // together with its accepted connections.
  CloseInt();
  return false;
}

void CJadrTcpSrvListen::DropClosedConnections() {
  // Declared outside the lock scope so that the closed connections are destroyed after the mutex
  // is released. The open ones keep their order in m_connections.
  std::vector<std::unique_ptr<CJadrTcpSrvCli>> closed;
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    auto firstClosed = std::stable_partition(m_connections.begin(), m_connections.end(),
                                             [](const auto& c) { return c->GetIntState(); });
    std::move(firstClosed, m_connections.end(), std::back_inserter(closed));
    m_connections.erase(firstClosed, m_connections.end());
  }
}

void CJadrTcpSrvListen::OnAcceptComplete() {
  sockaddr_in peer{};
  socklen_t len = sizeof(peer);
  const int fd = ::accept4(GetHandle(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    // Nothing waited after all, or the peer gave up before we took it.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) PostAcceptEx();
    return;
  }
  DropClosedConnections();
  auto connection =
      std::make_unique<CJadrTcpSrvCli>(portlayer::AddressText(peer), ntohs(peer.sin_port), m_nLocalPort.load());
  CJadrTcpSrvCli* link = connection.get();
  link->SetHandle(fd);
  link->SetTestEcho(GetTestEcho());
  {
    std::lock_guard<std::mutex> lock(m_connMutex);
    m_connections.push_back(std::move(connection));
  }
  // The accept notice goes out before the first read is posted, so the handler learns of the
  // connection before any of its data arrives.
  if (CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton())
    server->OnAsynNotify(link, IOCP_ACCEPT);
  link->OpenTcpSrvForCli(static_cast<unsigned>(m_nLocalPort));
  PostAcceptEx();
}

std::vector<CJadrTcpSrvCli*> CJadrTcpSrvListen::GetConnections() const {
  std::lock_guard<std::mutex> lock(m_connMutex);
  std::vector<CJadrTcpSrvCli*> out;
  for (const auto& c : m_connections) out.push_back(c.get());
  return out;
}
