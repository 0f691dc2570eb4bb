// CJadrTcpSrvCli: the stream link. As a link of its own it is one accepted TCP
// connection of a CJadrTcpSrvListen; as a base it gives every link below it
// (serial, USB, TCP client, UDP, CAN) the common read, peek and write on the
// application ring:
//  - WriteBuf posts the frame (PostAsynWriteBuf): len on success, else -1; a
//    frame is at most kIoContextBytes bytes.
//  - ReadBuf waits for len bytes of the application ring, at most timeoutMs
//    from its start (steady clock), woken by the receive path rather than by
//    polling: -1 at once when the link is not open, -1 when no byte came,
//    else the count (below len after a time-out, which logs
//    "读接收缓冲区数据超时"); a count above 0 is dumped with the heading
//    "App Parse Read (Len=%3d Byte): ".
//  - PeekBuf copies what waits without taking it (0 when nothing waits).
#pragma once

#include "portlayer/jadriobase.h"

// Log texts of a read of the oscilloscope ring (USB and CAN links).
inline constexpr const char kOscReadTimeoutLine[] = "读接收示波器缓冲区数据超时\n";
inline constexpr const char kOscReadDumpHeading[] = "App Osc Parse Read (Len=%3d Byte): ";

class CJadrTcpSrvCli : public CJadrIOBase {
 public:
  // An accepted connection to peerIp:peerPort (IO type 3), open at once; its
  // handle is set by the listener (SetHandle) before OpenTcpSrvForCli.
  // An accepted connection: its peer and the listener's local port.
  CJadrTcpSrvCli(const QString& peerIp, int peerPort, int localPort = -1);
  ~CJadrTcpSrvCli() override;

  // Stores the local port, binds the handle to the I/O server and posts the
  // first read; 0 or -1.
  int OpenTcpSrvForCli(unsigned localPort) override;
  // Closes the socket; true unless the close fails.
  bool CloseInt() override;
  QString GetPeerIP() override { return m_strPeerIP; }
  int GetPeerPort() override { return m_nPeerPort; }

  int WriteBuf(const BYTE* buf, int len) override;
  int ReadBuf(BYTE* out, int len, unsigned timeoutMs) override;
  int PeekBuf(BYTE* out, int len) override;

  // Posts a read (PostAsynReadBuf) and returns its result.
  bool PostFisrtAsynBuf() override;
  // n > 0: the bytes go to the application ring, back to the peer in echo
  // mode, and the next read is posted; n = 0 (peer closed): the link closes.
  void OnReadComplete() override;

  virtual bool PostAsynReadBuf();
  virtual bool PostAsynWriteBuf(const BYTE* buf, int len);

 protected:
  // For the links derived from the stream link: closed, IO type 0.
  CJadrTcpSrvCli();

  // The stream read of ReadBuf on any ring, with its own time-out line and
  // dump heading (ReadOscBuf of the USB and CAN links).
  int ReadRing(CRingBuffer& ring, BYTE* out, int len, unsigned timeoutMs, const char* timeoutLine,
               const char* dumpHeading);
  static int PeekRing(CRingBuffer& ring, BYTE* out, int len);
  // Prepares the read context for a posted read of up to `len` bytes and
  // posts it to the I/O server.
  bool PostRead(int len);
  // Copies the frame (at most kIoContextBytes) into the write context and
  // writes it whole on the calling thread, one write per link at a time
  // (waiting at most the write time-out for the peer), as one datagram when
  // `to` is given; on success the write completes (OnWriteComplete,
  // notification 4). False when it was not taken.
  bool SendFrame(const BYTE* buf, int len, bool socket, const sockaddr_in* to = nullptr);
  // Closes the socket handle after releasing it from the I/O server; false
  // when the close fails.
  bool CloseSocket();

  // Serialises the writes of the link (the write context is single).
  std::mutex m_writeMutex;
  QString m_strPeerIP;
  int m_nPeerPort = 0;
};
