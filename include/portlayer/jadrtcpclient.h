// CJadrTcpClient: a TCP client link (IO type 0) to an IPv4 peer.
//
// OpenTcpCli makes a non-blocking socket bound to the local port (0: any),
// binds it to the I/O server and posts the connect (PostConnectEx). The link
// is open once the connect completes (notification 1) and then keeps one read
// posted. A refused connect is notified (6) and tried again after the I/O
// server's retry delay, for as long as the link is not closed. When the peer
// closes, the link closes and, with the reconnect flag, opens again with the
// stored address.
#pragma once

#include "portlayer/jadrtcpsrvcli.h"

class CJadrTcpClient : public CJadrTcpSrvCli {
 public:
  CJadrTcpClient();
  ~CJadrTcpClient() override;

  // 0 when the connect was posted, -1 on any failure (bad address, socket,
  // bind). Logs "Test" after a successful open.
  int OpenTcpCli(const QString& ip, int port, int localPort, bool reconnect) override;
  bool CloseInt() override;
  // Posts the connect (PostConnectEx).
  bool PostFisrtAsynBuf() override;
  // Marks the link open and posts a read.
  void OnConnectComplete() override;
  // n > 0 as the stream link; n = 0: closes, and opens again with the
  // reconnect flag.
  void OnReadComplete() override;
  int CompleteConnect() override;

  // Starts a connect to the stored peer on a fresh socket when the last one
  // was used; false (socket closed) when it cannot be started.
  bool PostConnectEx();
  bool GetReconnect() const { return m_bReconnect; }

 private:
  bool MakeSocket();

  bool m_bReconnect = false;
  bool m_bConnectTried = false;  // the socket has been used by a connect
  int m_nConnectError = 0;       // error of a connect that failed at once
};
