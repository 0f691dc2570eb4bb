/*
 * Carries one connected stream socket. Arriving bytes move from the read context into a ring
 * buffer, where callers collect them with a timeout, while outgoing frames are written at once
 * from a shared write context. Reads form a chain through the I/O server: each completion stores
 * its bytes and posts the next read, and a failed post closes the link. The ring and frame helpers
 * take the ring, the log texts and the target address as parameters, which lets the datagram and
 * USB links use them too.
 */
#include "portlayer/jadrtcpsrvcli.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fdio.h"
#include "log/log.h"
#include "portlayer/jadriomsgserver.h"

namespace {
const char kReadTimeoutLine[] = "读接收缓冲区数据超时\n";
const char kReadDumpHeading[] = "App Parse Read (Len=%3d Byte): ";
}  // namespace

CJadrTcpSrvCli::CJadrTcpSrvCli() = default;

CJadrTcpSrvCli::CJadrTcpSrvCli(const QString& peerIp, int peerPort, int localPort)
    : m_strPeerIP(peerIp), m_nPeerPort(peerPort) {
  m_nLocalPort = localPort;
  m_IOType = IOOBJ_TCP_ACCEPTED;
  SetIntState(true);
}

CJadrTcpSrvCli::~CJadrTcpSrvCli() { CloseSocket(); }

int CJadrTcpSrvCli::OpenTcpSrvForCli(unsigned localPort) {
  m_nLocalPort = static_cast<int>(localPort);
  return BindAndPostFirst() ? 0 : -1;
}

bool CJadrTcpSrvCli::CloseSocket() {
  // The link leaves the I/O server before its descriptor is closed, so that no operation runs on a
  // number the system may already have given to another file.
  ReleaseFromIOServer();
  // The exchange hands the descriptor to one caller only. A second or concurrent close finds -1
  // and returns true without closing anything twice.
  const int fd = m_hHandle.exchange(-1);
  SetIntState(false);
  if (fd < 0) return true;
  return ::close(fd) == 0;
}

bool CJadrTcpSrvCli::CloseInt() { return CloseSocket(); }

int CJadrTcpSrvCli::WriteBuf(const BYTE* buf, int len) { return PostAsynWriteBuf(buf, len) ? len : -1; }

int CJadrTcpSrvCli::ReadBuf(BYTE* out, int len, unsigned timeoutMs) {
  return ReadRing(m_AppRing, out, len, timeoutMs, kReadTimeoutLine, kReadDumpHeading);
}

int CJadrTcpSrvCli::PeekBuf(BYTE* out, int len) { return PeekRing(m_AppRing, out, len); }

int CJadrTcpSrvCli::ReadRing(CRingBuffer& ring, BYTE* out, int len, unsigned timeoutMs, const char* timeoutLine,
                             const char* dumpHeading) {
  // A closed link answers -1 even when its ring still holds bytes.
  if (!GetIntState()) return -1;
  // The deadline is fixed once, so bytes that trickle in do not prolong the wait. With len 8 and 5
  // bytes present, the loop takes 5, waits for the other 3 and returns 5 if time runs out; -1
  // means that nothing came at all.
  const auto deadline = CRingBuffer::Clock::now() + std::chrono::milliseconds(timeoutMs);
  int got = 0;
  while (out && got < len) {
    got += ring.Read(len - got, out + got);
    if (got >= len) break;
    // A link that has hung up brings nothing more: the read ends at once.
    if (!ring.WaitForCount(1, deadline, &m_bHungUp)) {
      CLog::Instance()->Error("%s", timeoutLine);
      break;
    }
  }
  if (got <= 0) return -1;
  CLog::Instance()->Dump(&ring == &m_AppRing ? m_AppReadDump : m_OscReadDump, out, static_cast<std::size_t>(got),
                         dumpHeading, got);
  return got;
}

int CJadrTcpSrvCli::PeekRing(CRingBuffer& ring, BYTE* out, int len) { return ring.Peek(len, out); }

bool CJadrTcpSrvCli::PostFisrtAsynBuf() { return PostAsynReadBuf(); }

bool CJadrTcpSrvCli::PostRead(int len) {
  m_ReadCtx.operation = IOCP_READ;
  m_ReadCtx.link = this;
  m_ReadCtx.transferred = static_cast<DWORD>(len);
  m_ReadCtx.wsaBuf.len = static_cast<ULONG>(std::min(len, kIoContextBytes));
  m_ReadCtx.moreData = false;
  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  return server && server->PostOperation(this, IOCP_READ);
}

bool CJadrTcpSrvCli::PostAsynReadBuf() {
  if (PostRead(kIoContextBytes)) return true;
  CloseSocket();
  return false;
}

bool CJadrTcpSrvCli::SendFrame(const BYTE* buf, int len, bool socket, const sockaddr_in* to) {
  if (!buf || len < 0 || len > kIoContextBytes) return false;
  {
    // The write context is shared by all writers of this link, so copying the frame in and sending
    // it happen under one lock; otherwise two frames could mix.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    const int fd = GetHandle();
    if (fd < 0) return false;
    m_WriteCtx.operation = IOCP_WRITE;
    m_WriteCtx.link = this;
    std::memcpy(m_WriteCtx.data, buf, static_cast<std::size_t>(len));
    m_WriteCtx.wsaBuf.len = static_cast<ULONG>(len);
    if (!portlayer::WriteAll(fd, m_WriteCtx.data, static_cast<std::size_t>(len), portlayer::kWriteTimeoutMs, socket,
                             reinterpret_cast<const sockaddr*>(to), to ? sizeof(*to) : 0))
      return false;
    m_WriteCtx.transferred = static_cast<DWORD>(len);
    OnWriteComplete();
  }
  // Runs after the lock is released, so that a handler that answers with another write can take
  // m_writeMutex itself.
  NotifyWriteComplete();
  return true;
}

bool CJadrTcpSrvCli::PostAsynWriteBuf(const BYTE* buf, int len) {
  if (SendFrame(buf, len, true)) return true;
  CloseSocket();  // outside the write lock: closing may wait for a running read handler
  return false;
}

void CJadrTcpSrvCli::OnReadComplete() {
  const int n = static_cast<int>(m_ReadCtx.transferred);
  if (n > 0) {
    m_AppRing.Write(n, m_ReadCtx.data);
    // The echo has to come before the next read is posted, because that read may fill the same
    // buffer.
    if (GetTestEcho()) WriteBuf(m_ReadCtx.data, n);
    PostAsynReadBuf();
    return;
  }
  CloseSocket();
}
