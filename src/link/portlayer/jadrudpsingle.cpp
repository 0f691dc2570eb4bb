/*
 * Exchanges datagrams over one UDP socket, reusing the stream link's read posting and frame
 * writing. Unless test echo sends it straight back, an arriving datagram goes two ways: its bytes
 * join the byte ring, and a record with sender, length and truncation flag is queued in a list of
 * fixed capacity. Opening closes any earlier socket, binds, marks the link open and posts the
 * first read. Each completion posts the next read, even after an empty datagram.
 */
#include "portlayer/jadrudpsingle.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "portlayer/jadriomsgserver.h"
#include "sockutil.h"

CJadrUdpSingle::CJadrUdpSingle() {
  m_IOType = IOOBJ_UDP;
  m_pDgramList = std::make_unique<CJadrDoubleList<_UDPDGRAM, kMaxWaitingDgrams>>();
}

CJadrUdpSingle::~CJadrUdpSingle() {
  // Released here, while the object is still complete: once the base destructor runs, virtual
  // calls reach the base versions of CompleteRead and OnReadComplete.
  ReleaseFromIOServer();
  CloseSocket();
}

bool CJadrUdpSingle::BindSocket(bool broadcast) {
  // A negative port counts as 0, which lets the system choose; m_nLocalPort then holds the port
  // really bound.
  const int wanted = std::max(0, GetLocalPort());
  int bound = wanted;
  const int fd = portlayer::MakeBoundSocket(SOCK_DGRAM, QString(), wanted, broadcast, &bound);
  if (fd < 0) return false;
  m_nLocalPort = bound;
  SetHandle(fd);
  return true;
}

bool CJadrUdpSingle::InitBind() { return BindSocket(false); }

int CJadrUdpSingle::StartReading() {
  SetIntState(true);
  if (!BindAndPostFirst()) {
    CloseSocket();
    return -1;
  }
  return 0;
}

int CJadrUdpSingle::OpenUdpSingle(int localPort) {
  CloseSocket();
  m_nLocalPort = localPort;
  if (!InitBind()) return -1;
  return StartReading();
}

bool CJadrUdpSingle::PostAsynReadBuf() {
  m_ReadCtx.peer = sockaddr_in{};
  return CJadrTcpSrvCli::PostAsynReadBuf();
}

// The socket is not connected, so bytes without a destination cannot be sent and the stream form
// of writing always fails.
bool CJadrUdpSingle::PostAsynWriteBuf(const BYTE*, int) { return false; }

IoResult CJadrUdpSingle::CompleteRead(std::uint32_t) {
  socklen_t len = sizeof(m_ReadCtx.peer);
  // MSG_TRUNC makes the call tell the datagram's real length; only the first
  // kIoContextBytes of a longer one are kept.
  const ssize_t n = ::recvfrom(GetHandle(), m_ReadCtx.data, sizeof(m_ReadCtx.data), MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&m_ReadCtx.peer), &len);
  IoResult r = IoResult::OfRead(n, errno);
  // The length is cut back to what the buffer holds, because later copies use it as their byte
  // count. MoreData records that the tail was lost.
  if (r.status == IoResult::Done && r.bytes > kIoContextBytes) {
    r.status = IoResult::MoreData;
    r.bytes = kIoContextBytes;
  }
  return r;
}

void CJadrUdpSingle::OnReadComplete() {
  const int n = std::min(static_cast<int>(m_ReadCtx.transferred), kIoContextBytes);
  if (GetTestEcho()) {
    SendDgram(m_ReadCtx.data, n, m_ReadCtx.peer);
  } else {
    m_AppRing.Write(n, m_ReadCtx.data);
    _UDPDGRAM* d = m_pDgramList->FreeCount() > 0 ? m_pDgramList->GetFree() : m_pDgramList->PopData();
    if (d) {  // with every record waiting, the oldest datagram gives way
      *d = _UDPDGRAM{};
      d->from = m_ReadCtx.peer;
      std::memcpy(d->data, m_ReadCtx.data, static_cast<std::size_t>(n));
      d->len = n;
      d->truncated = m_ReadCtx.moreData;
      m_pDgramList->PushData(d);
    }
  }
  PostAsynReadBuf();
}

_UDPDGRAM CJadrUdpSingle::ReadDgram(sockaddr_in*) {
  _UDPDGRAM out{};
  if (_UDPDGRAM* d = m_pDgramList->PopData()) {
    // Copied before the record returns to the pool, where the next arrival may overwrite it. With
    // nothing waiting, the caller gets a default record.
    out = *d;
    m_pDgramList->PutFree(d);
  }
  return out;
}

int CJadrUdpSingle::WriteDgram(const BYTE* buf, int len, sockaddr_in* to) {
  return PostAsynWriteDgram(buf, len, to) ? 0 : -1;
}

bool CJadrUdpSingle::PostAsynWriteDgram(const BYTE* buf, int len, sockaddr_in* to) {
  if (!to) return false;
  return SendDgram(buf, len, *to);
}

bool CJadrUdpSingle::SendDgram(const BYTE* buf, int len, const sockaddr_in& to) {
  if (!buf || len < 0 || len > kIoContextBytes) return false;
  if (SendFrame(buf, len, true, &to)) return true;
  // A failed send closes the link, whereas arguments refused above leave it open.
  CloseSocket();
  return false;
}
