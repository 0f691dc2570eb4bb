// CJadrUdpBroadCast: a UDP link that may broadcast (IO type 5). As
// CJadrUdpSingle, with the broadcast option on; a datagram written without an
// address goes to the stored remote address and port.
#pragma once

#include "portlayer/jadrudpsingle.h"

class CJadrUdpBroadCast : public CJadrUdpSingle {
 public:
  CJadrUdpBroadCast();
  ~CJadrUdpBroadCast() override;

  // Stores the ports and the remote address text; binds a broadcast-capable
  // socket at localPort and posts the first read; 0 or -1.
  int OpenUdpBroCast(int localPort, int remotePort, const QString& ip) override;
  bool PostAsynWriteDgram(const BYTE* buf, int len, sockaddr_in* to) override;
  bool InitBind() override;

  int GetRemotePort() const { return m_nRemotePort; }
  QString GetRemoteIP() const { return m_strRemoteIP; }

 private:
  int m_nRemotePort = 0;
  QString m_strRemoteIP;
};
