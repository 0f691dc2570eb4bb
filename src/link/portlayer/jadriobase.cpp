#include "portlayer/jadriobase.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "log/log.h"
#include "portlayer/jadriomsgserver.h"

namespace {
// How often a timed lock looks again under ThreadSanitizer (µs).
[[maybe_unused]] constexpr int kTsanLockPollUs = 200;
}  // namespace

bool CJadrMutex::Lock(DWORD timeoutMs) {
  if (timeoutMs == kWaitInfinite) {
    mutex_.lock();
    return true;
  }
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see the timed lock libstdc++ takes here
  // (pthread_mutex_clocklock), so it would take the later unlock for the
  // unlock of a free mutex and miss the order the lock gives. Under it the
  // wait is made of try-locks, which it sees.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (mutex_.try_lock()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(kTsanLockPollUs));
  }
#else
  return mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs));
#endif
}

CJadrIOBase::CJadrIOBase() {
  m_ReadCtx.link = this;
  m_WriteCtx.link = this;
}

CJadrIOBase::~CJadrIOBase() { ReleaseFromIOServer(); }

int CJadrIOBase::OpenCom(int, int, int, int, int) { return -1; }
int CJadrIOBase::OpenTcpSrv(unsigned, const QString&) { return -1; }
int CJadrIOBase::OpenTcpSrvForCli(unsigned) { return -1; }
int CJadrIOBase::OpenTcpCli(const QString&, int, int, bool) { return -1; }
int CJadrIOBase::OpenUdpSingle(int) { return -1; }
int CJadrIOBase::OpenUdpBroCast(int, int, const QString&) { return -1; }
int CJadrIOBase::OpenCan(_ECanDevType&, unsigned, unsigned, _CanBaudrate&, int) { return -1; }
int CJadrIOBase::OpenUSB() { return -1; }

void CJadrIOBase::SetTestEcho(bool echo) { m_bEcho.store(echo, std::memory_order_relaxed); }
bool CJadrIOBase::CloseInt() { return false; }
QString CJadrIOBase::GetPeerIP() { return QString(); }
int CJadrIOBase::GetPeerPort() { return 0; }
int CJadrIOBase::IsTavraLinker() { return 0; }

int CJadrIOBase::WriteBuf(const BYTE*, int) { return -1; }
int CJadrIOBase::ReadBuf(BYTE*, int, unsigned) { return -1; }
int CJadrIOBase::PeekBuf(BYTE*, int) { return -1; }
int CJadrIOBase::GetBufLenth() { return m_AppRing.DataCount(); }
void CJadrIOBase::ResetBuf() { m_AppRing.Reset(); }
bool CJadrIOBase::WaitBufCount(int count, unsigned timeoutMs, const std::atomic<bool>* cancel) const {
  return WaitBufCount(count, std::chrono::milliseconds(timeoutMs), cancel);
}
bool CJadrIOBase::WaitBufCount(int count, std::chrono::microseconds timeout, const std::atomic<bool>* cancel) const {
  // A link that has hung up brings nothing more: the wait ends at once.
  return m_AppRing.WaitForCount(count, CRingBuffer::Clock::now() + timeout, cancel, &m_bHungUp);
}
void CJadrIOBase::MarkHungUp() {
  m_bHungUp.store(true, std::memory_order_release);
  // Readers waiting for a reply learn it now, not at their time-out.
  m_AppRing.NotifyWaiters();
  m_OscRing.NotifyWaiters();
}
void CJadrIOBase::WakeBufWaiters() const { m_AppRing.NotifyWaiters(); }
void CJadrIOBase::ResetSysBuf() {}

int CJadrIOBase::ReadOscBuf(BYTE* out, int len, unsigned timeoutMs) { return ReadBuf(out, len, timeoutMs); }
int CJadrIOBase::PeekOscBuf(BYTE* out, int len) { return PeekBuf(out, len); }
int CJadrIOBase::GetOscBufLenth() { return GetBufLenth(); }
void CJadrIOBase::ResetOscBuf() { ResetBuf(); }

_UDPDGRAM CJadrIOBase::ReadDgram(sockaddr_in*) { return _UDPDGRAM{}; }
int CJadrIOBase::WriteDgram(const BYTE*, int, sockaddr_in*) { return -1; }

bool CJadrIOBase::PostFisrtAsynBuf() { return false; }
void CJadrIOBase::OnAcceptComplete() {}
void CJadrIOBase::OnConnectComplete() {}
void CJadrIOBase::OnReadComplete() {}
void CJadrIOBase::OnWriteComplete() { std::memset(m_WriteCtx.data, 0, sizeof(m_WriteCtx.data)); }

void CJadrIOBase::InitAttachCount() {
  std::lock_guard<std::mutex> lock(m_attachMutex);
  m_nAttachCount = 0;
}

void CJadrIOBase::AttachDataSrv() {
  std::lock_guard<std::mutex> lock(m_attachMutex);
  ++m_nAttachCount;
  CLog::Instance()->Debug("AttachDataSrv:%d\n", m_nAttachCount);
}

void CJadrIOBase::DetachDataSrv() {
  std::lock_guard<std::mutex> lock(m_attachMutex);
  --m_nAttachCount;
  CLog::Instance()->Debug("DetachDataSrv:%d\n", m_nAttachCount);
  if (m_nAttachCount <= 0) {
    CloseInt();
    m_nAttachCount = 0;
  }
}

int CJadrIOBase::GetAttachCount() const {
  std::lock_guard<std::mutex> lock(m_attachMutex);
  return m_nAttachCount;
}

IoResult CJadrIOBase::CompleteRead(std::uint32_t) {
  const int fd = GetHandle();
  if (fd < 0) return IoResult{};
  const std::size_t want = std::min<std::size_t>(m_ReadCtx.wsaBuf.len, sizeof(m_ReadCtx.data));
  const ssize_t n = ::read(fd, m_ReadCtx.data, want);
  return IoResult::OfRead(n, errno);
}

int CJadrIOBase::CompleteConnect() { return ENOTCONN; }

void CJadrIOBase::ReleaseFromIOServer() {
  if (CJadrSingleton<CJadrIOMsgServer>::Exists()) CJadrSingleton<CJadrIOMsgServer>::GetSingleton()->Unbind(this);
}

bool CJadrIOBase::BindAndPostFirst() {
  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  return server && server->BindIO2Comport(this) && PostFisrtAsynBuf();
}

void CJadrIOBase::NotifyWriteComplete() {
  if (CJadrSingleton<CJadrIOMsgServer>::Exists())
    CJadrSingleton<CJadrIOMsgServer>::GetSingleton()->OnAsynNotify(this, IOCP_WRITE);
}
