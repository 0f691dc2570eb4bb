/*
 * Provides a recursive lock that serves its waiters by rank, and the base class that links build
 * on. Scope objects set thread-local flags, and LockUntil reads them to choose the lane a thread
 * queues in; the lock then goes to the earliest waiter of the highest lane. The link base answers
 * unsupported operations with a refusal, gives access to the receive ring, counts attached users
 * and connects the link to CJadrIOMsgServer, whose I/O thread calls the completion methods.
 */
#include "portlayer/jadriobase.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "log/log.h"
#include "portlayer/jadriomsgserver.h"

namespace {
// These are read once, when a thread joins the queue, so changing them later does not move a
// waiter to another lane.
thread_local bool t_urgent = false;
thread_local bool t_keepAlive = false;
thread_local CJadrMutex::Station t_station;
}  // namespace

// The earlier value is kept so that scopes can nest: when an inner scope ends inside an outer one,
// the thread stays urgent.
CJadrMutex::CUrgent::CUrgent() : before_(t_urgent) { t_urgent = true; }
CJadrMutex::CUrgent::~CUrgent() { t_urgent = before_; }
bool CJadrMutex::CallerUrgent() { return t_urgent; }
// Hands back the old value so the caller can restore it afterwards.
bool CJadrMutex::SetCallerUrgent(bool urgent) { return std::exchange(t_urgent, urgent); }

CJadrMutex::CKeepAlive::CKeepAlive() : before_(t_keepAlive) { t_keepAlive = true; }
CJadrMutex::CKeepAlive::~CKeepAlive() { t_keepAlive = before_; }
bool CJadrMutex::CallerKeepAlive() { return t_keepAlive; }
bool CJadrMutex::SetCallerKeepAlive(bool keepAlive) { return std::exchange(t_keepAlive, keepAlive); }
CJadrMutex::Station CJadrMutex::CallerStation() { return t_station; }
CJadrMutex::Station CJadrMutex::SetCallerStation(Station station) { return std::exchange(t_station, station); }

bool CJadrMutex::Lock(DWORD timeoutMs) {
  if (timeoutMs == kWaitInfinite) return LockUntil(std::chrono::steady_clock::time_point::max());
  return LockUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

// Never overtakes: even a free lock is refused while somebody is queued for it. The owner may
// re-enter, and each success needs its own Unlock.
bool CJadrMutex::try_lock() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return true;
  }
  if (depth_ > 0 || !waiters_.empty()) return false;  // it is somebody else's turn
  owner_ = self;
  depth_ = 1;
  return true;
}

// Call with mutex_ held. Equal rank does not replace the candidate, so of two urgent waiters with
// tickets 5 and 6, ticket 5 has the turn.
bool CJadrMutex::IsTurnOf(std::uint64_t ticket) const {
  // The first waiter of the highest lane: the queue is in the order of asking.
  const Waiter* first = nullptr;
  for (const Waiter& w : waiters_) {
    if (!first || w.rank > first->rank) first = &w;
    if (first->rank == kUrgent) break;
  }
  return first && first->ticket == ticket;
}

bool CJadrMutex::LockUnless(const std::atomic<bool>& cancel, unsigned sliceMs) {
  // A slice of 0 is raised to 1 ms, as otherwise the wait would turn into a busy loop.
  return LockUntil(std::chrono::steady_clock::time_point::max(), &cancel, std::max(sliceMs, 1u));
}

bool CJadrMutex::LockUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel,
                           unsigned sliceMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  // The owner must not queue: it would wait for a release that only it can make.
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return true;
  }
  const std::uint64_t ticket = nextTicket_++;
  const int rank = t_urgent ? kUrgent : t_keepAlive ? kKeepAlive : kOrdinary;
  // The station is recorded just for keep-alive waiters, the lane in which KeepAliveWaiting
  // compares it.
  waiters_.push_back({ticket, rank, rank == kKeepAlive ? t_station : Station{}});
  const auto mine = [&] { return depth_ == 0 && IsTurnOf(ticket); };
  bool taken = true;
  if (cancel) {
    // In slices, looking at the cancel flag between them, without leaving the queue.
    const auto slice = std::chrono::milliseconds(sliceMs);
    // The flag is looked at only after a slice has passed without the turn. A cancel can thus take
    // up to one slice to show, and a lock that comes free in time is taken even if the flag is
    // already set.
    while (!(taken = turn_.wait_for(lock, slice, mine))) {
      if (cancel->load() || std::chrono::steady_clock::now() >= deadline) break;
    }
  } else if (deadline == std::chrono::steady_clock::time_point::max()) {
    turn_.wait(lock, mine);
  } else {
    taken = turn_.wait_until(lock, deadline, mine);
  }
  if (!taken) {
    Leave(ticket);
    turn_.notify_all();  // the turn may have been this waiter's: the next one's now
    return false;
  }
  Seize(ticket);
  return true;
}

// Call with mutex_ held and with a ticket that is still in the queue; erasing a ticket that is not
// found would be undefined.
void CJadrMutex::Leave(std::uint64_t ticket) {
  waiters_.erase(std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.ticket == ticket; }));
}

void CJadrMutex::Seize(std::uint64_t ticket) {
  Leave(ticket);
  owner_ = std::this_thread::get_id();
  depth_ = 1;
}

void CJadrMutex::Unlock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (depth_ <= 0 || owner_ != std::this_thread::get_id()) return;  // not held by this thread
    // Inner levels just count down; the lock is handed on when the outermost one ends.
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
  }
  // All waiters are woken because just one of them has the turn. Waking a single one could pick
  // another, which would go back to sleep and leave the lock idle.
  turn_.notify_all();
}

bool CJadrMutex::UrgentWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(waiters_.begin(), waiters_.end(), [](const Waiter& w) { return w.rank == kUrgent; });
}

// Urgent waiters count here too. With a named servedBy, keep-alives for that same station are
// ignored, since the caller is already serving it; without a name, any keep-alive counts.
bool CJadrMutex::KeepAliveWaiting(Station servedBy) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(waiters_.begin(), waiters_.end(), [&](const Waiter& w) {
    if (w.rank == kUrgent) return true;
    return w.rank == kKeepAlive && (!servedBy.Named() || w.station != servedBy);
  });
}

bool CJadrMutex::LetKeepAlivesGo() { return LetGoAhead(kKeepAlive); }

bool CJadrMutex::LetStopsGo() { return LetGoAhead(kUrgent); }

// Gives the lock up and queues for it again, returning true once the caller holds it anew, so the
// state it guards may have changed meanwhile. A nested holder gets false and keeps the lock,
// because its outer levels still count on it. If nobody is ahead, the caller takes it straight
// back.
bool CJadrMutex::LetGoAhead(int rank) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (depth_ != 1 || owner_ != self) return false;
  // Queued on the lane behind those waiting now: the ones that ask later
  // come after the caller.
  const std::uint64_t ticket = nextTicket_++;
  waiters_.push_back({ticket, rank, Station{}});
  owner_ = std::thread::id();
  depth_ = 0;
  turn_.notify_all();
  turn_.wait(lock, [&] { return depth_ == 0 && IsTurnOf(ticket); });
  Seize(ticket);
  return true;
}

int CJadrMutex::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(waiters_.size());
}

CJadrIOBase::CJadrIOBase() {
  m_ReadCtx.link = this;
  m_WriteCtx.link = this;
}

// The derived part is already gone at this point. A class whose handlers use its own members must
// therefore release in its own destructor, as CJadrCom does.
CJadrIOBase::~CJadrIOBase() { ReleaseFromIOServer(); }

// Each way of opening fails by default, so a link type overrides just the ones it supports.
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
  // The flag is set before the wake-up, so a reader that wakes finds it and does not go back to
  // waiting.
  m_bHungUp.store(true, std::memory_order_release);
  // Readers waiting for a reply learn it now, not at their time-out.
  m_AppRing.NotifyWaiters();
  m_OscRing.NotifyWaiters();
}
void CJadrIOBase::WakeBufWaiters() const { m_AppRing.NotifyWaiters(); }
void CJadrIOBase::ResetSysBuf() {}

// By default the Osc calls share the ordinary buffer, so ResetOscBuf empties that one as well. A
// link with separate data overrides them.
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

// The last user to detach closes the link. CloseInt runs with m_attachMutex held, so neither it
// nor a handler it waits for may call the attach methods or GetAttachCount.
void CJadrIOBase::DetachDataSrv() {
  std::lock_guard<std::mutex> lock(m_attachMutex);
  --m_nAttachCount;
  CLog::Instance()->Debug("DetachDataSrv:%d\n", m_nAttachCount);
  if (m_nAttachCount <= 0) {
    CloseInt();
    // A surplus detach would leave -1, and the next attach would then count 0 instead of 1.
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
  // The requested length is capped by the context's buffer, so a larger request cannot write past
  // it.
  const std::size_t want = std::min<std::size_t>(m_ReadCtx.wsaBuf.len, sizeof(m_ReadCtx.data));
  const ssize_t n = ::read(fd, m_ReadCtx.data, want);
  return IoResult::OfRead(n, errno);
}

// The server's Dispatch does nothing further on this value, so a link without a connect step gets
// neither a callback nor a retry.
int CJadrIOBase::CompleteConnect() { return ENOTCONN; }

void CJadrIOBase::ReleaseFromIOServer() {
  // Without a server there is no binding to undo, hence the question before GetSingleton.
  if (CJadrSingleton<CJadrIOMsgServer>::Exists()) CJadrSingleton<CJadrIOMsgServer>::GetSingleton()->Unbind(this);
}

bool CJadrIOBase::BindAndPostFirst() {
  CJadrIOMsgServer* server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
  // The order matters: posting needs the key that binding stores in the link, and fails without
  // it.
  return server && server->BindIO2Comport(this) && PostFisrtAsynBuf();
}

// The server posts no epoll operation for writes and Dispatch has no case for them, so observers
// learn of a finished write through this call, on the caller's thread.
void CJadrIOBase::NotifyWriteComplete() {
  if (CJadrSingleton<CJadrIOMsgServer>::Exists())
    CJadrSingleton<CJadrIOMsgServer>::GetSingleton()->OnAsynNotify(this, IOCP_WRITE);
}
