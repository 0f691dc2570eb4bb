// CJadrTcpSrvListen: a TCP listener (IO type 2). Every accepted connection
// becomes a CJadrTcpSrvCli (IO type 3) that takes the listener's echo mode;
// the observers are told of it (notification 2 with the new connection) before
// it is opened and reads.
//
// The listener owns the connections it created: they live until the listener
// is closed or destroyed, except that a connection whose peer has closed is
// deleted when a later connection is accepted (an observer that keeps a
// connection must drop it at its peer-closed notification 5).
#pragma once

#include <memory>
#include <vector>

#include "portlayer/jadrtcpsrvcli.h"

class CJadrTcpSrvListen : public CJadrIOBase {
 public:
  // Backlog of pending connections.
  static constexpr int kBacklog = 20;

  CJadrTcpSrvListen();
  ~CJadrTcpSrvListen() override;

  // Listens on ip:port ("0.0.0.0": every address; port 0: a free port, then
  // GetLocalPort tells which); 0 or -1.
  int OpenTcpSrv(unsigned port, const QString& ip) override;
  // Closes the listening socket and every connection it accepted; false when
  // the close fails.
  bool CloseInt() override;
  // Posts the next accept (PostAcceptEx).
  bool PostFisrtAsynBuf() override;
  // Takes the waiting connection, creates its link, notifies 2, opens it and
  // posts the next accept.
  void OnAcceptComplete() override;

  bool PostAcceptEx();
  // The connections accepted and not yet deleted.
  std::vector<CJadrTcpSrvCli*> GetConnections() const;

 private:
  void DropClosedConnections();

  QString m_strListenIP;
  mutable std::mutex m_connMutex;
  std::vector<std::unique_ptr<CJadrTcpSrvCli>> m_connections;
};
