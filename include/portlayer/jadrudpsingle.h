// CJadrUdpSingle: a UDP link (IO type 5) bound to a local port.
//
// Every received datagram goes to the application ring and, with its sender,
// to the datagram list (ReadDgram takes the oldest). A datagram longer than
// kIoContextBytes keeps its first kIoContextBytes, is marked truncated and is
// notified as 7 instead of 3. At most kMaxWaitingDgrams datagrams wait; when
// nobody takes them the oldest gives way. Stream writes (WriteBuf) fail; use
// WriteDgram. In echo mode a datagram goes straight back to its sender and is
// not stored.
#pragma once

#include "portlayer/jadrtcpsrvcli.h"

class CJadrUdpSingle : public CJadrTcpSrvCli {
 public:
  // Datagrams kept until ReadDgram takes them.
  static constexpr int kMaxWaitingDgrams = 1024;

  CJadrUdpSingle();
  ~CJadrUdpSingle() override;

  // Binds a datagram socket to any address at localPort (0: a free port, then
  // GetLocalPort tells which) and posts the first read; 0 or -1.
  int OpenUdpSingle(int localPort) override;
  // The oldest datagram (a copy), or an all-zero one when none waits; `from`
  // is not used.
  _UDPDGRAM ReadDgram(sockaddr_in* from) override;
  // Sends one datagram of at most kIoContextBytes; 0 or -1 (null address).
  int WriteDgram(const BYTE* buf, int len, sockaddr_in* to) override;

  bool PostAsynReadBuf() override;
  // Always false: a datagram link has no stream writes.
  bool PostAsynWriteBuf(const BYTE* buf, int len) override;
  void OnReadComplete() override;
  IoResult CompleteRead(std::uint32_t events) override;

  virtual bool PostAsynWriteDgram(const BYTE* buf, int len, sockaddr_in* to);
  // Makes the datagram socket bound to the stored local port; false on failure.
  virtual bool InitBind();

 protected:
  // Binds the socket to the I/O server and posts the first read.
  int StartReading();
  // Makes the datagram socket at the stored local port (and stores the port
  // actually bound).
  bool BindSocket(bool broadcast);
  bool SendDgram(const BYTE* buf, int len, const sockaddr_in& to);
};
