/*
 * Turns epoll readiness into completion callbacks for links, on one worker thread. BindIO2Comport
 * gives a link a key in the epoll set, PostOperation arms it for a single event, and
 * CompletionRoutine takes that event and lets Dispatch call the link and then the observers.
 * mutex_ guards keys, retries and busyLink_, and is released while a handler runs. Keys of unbound
 * links are retired first and reused only before the next wait, because events already fetched may
 * still point to them.
 */
#include "portlayer/jadriomsgserver.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "log/log.h"
#include "portlayer/linkerobserver.h"

namespace {

constexpr int kMaxEventsPerWait = 64;  // readiness events taken per epoll_wait
// Marks the wake-up eventfd among the epoll events (never a key address).
void* const kWakeTag = nullptr;

// One-shot mode disarms the descriptor after an event, so a link gets no second event until it
// posts again. A connect is finished when the socket becomes writable; the other operations wait
// for something to read.
std::uint32_t EventsFor(IOCP_OPERATION op) {
  const std::uint32_t ready = op == IOCP_CONNECT ? EPOLLOUT : EPOLLIN;
  return ready | EPOLLONESHOT;
}

}  // namespace

CJadrIOMsgServer::CJadrIOMsgServer() { StartIOMsgServer(); }

CJadrIOMsgServer::~CJadrIOMsgServer() {
  // The thread must have ended before the keys are returned and the descriptors closed, since its
  // loop uses both.
  StopIOMsgServer();
  {
    std::lock_guard<std::mutex> lock(observerMutex_);
    observers_.clear();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (IOCP_KEY* key : retiredKeys_) keyPool_.PutFree(key);
  retiredKeys_.clear();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
  wakeFd_ = epollFd_ = -1;
}

bool CJadrIOMsgServer::StartIOMsgServer() {
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epollFd_ >= 0) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = kWakeTag;
    if (wakeFd_ < 0 || ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
      if (wakeFd_ >= 0) ::close(wakeFd_);
      ::close(epollFd_);
      // It is both descriptors or neither: with epollFd_ at -1, BindIO2Comport refuses every link.
      wakeFd_ = epollFd_ = -1;
    }
  }
  if (epollFd_ < 0) {
    CLog::Instance()->Debug("创建完成端口对象:%d 失败\n", 0);
    return false;
  }
  StartWorkThread();
  CLog::Instance()->Debug("创建完成端口对象:%d 成功\n", epollFd_);
  return true;
}

void CJadrIOMsgServer::StartWorkThread() {
  thread_ = std::thread([this] { CompletionRoutine(); });
  threadId_ = thread_.get_id();
  CLog::Instance()->Debug("创建工程线程:%d,线程句柄%lu\n", 0, static_cast<unsigned long>(thread_.native_handle()));
}

bool CJadrIOMsgServer::StopIOMsgServer() {
  // Set before the wake-up, so that the loop finds it when epoll_wait returns. A repeated stop
  // does no harm, as a joined thread is not joined again.
  stop_.store(true, std::memory_order_release);
  Wake();
  if (thread_.joinable()) thread_.join();
  return true;
}

void CJadrIOMsgServer::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // The eventfd stays readable until it is read, so a wake-up sent just before the thread starts
  // to wait is not lost.
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof(one));
}

bool CJadrIOMsgServer::BindIO2Comport(CJadrIOBase* link) {
  if (!link || epollFd_ < 0) return false;
  const int fd = link->GetHandle();
  if (fd < 0) return false;
  // Drops an older binding, so a link has at most one key. It must stand outside the lock below,
  // because Unbind takes mutex_ itself.
  Unbind(link);
  IOCP_KEY* key = keyPool_.GetFree();
  if (!key) return false;
  key->link = link;
  key->fd = fd;
  key->postedOp = IOCP_NONE;
  epoll_event ev{};
  ev.events = EPOLLONESHOT;  // watched for nothing until an operation is posted
  ev.data.ptr = key;
  std::lock_guard<std::mutex> lock(mutex_);
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    keyPool_.PutFree(key);
    return false;
  }
  link->m_pIoKey = key;
  return true;
}

bool CJadrIOMsgServer::PostOperation(CJadrIOBase* link, IOCP_OPERATION op) {
  if (!link) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  IOCP_KEY* key = link->m_pIoKey;
  if (!key) return false;
  // The operation is recorded and the descriptor armed under one lock. The I/O thread takes the
  // same lock before it reads postedOp, so it cannot meet the event without its operation. A link
  // has one posted operation at a time; a new one replaces the old.
  key->postedOp = op;
  epoll_event ev{};
  ev.events = EventsFor(op);
  ev.data.ptr = key;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, key->fd, &ev) != 0) {
    key->postedOp = IOCP_NONE;
    return false;
  }
  return true;
}

// When this returns, no handler for the link is running on the I/O thread and none will start from
// the old key. A caller on another thread must not hold a lock that the handler needs.
void CJadrIOMsgServer::Unbind(CJadrIOBase* link) {
  if (!link) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (IOCP_KEY* key = link->m_pIoKey) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, key->fd, nullptr);
    key->link = nullptr;
    key->postedOp = IOCP_NONE;
    retiredKeys_.push_back(key);  // an event already taken may still name it
    link->m_pIoKey = nullptr;
  }
  // A reconnect left in the list would later be run on a link that may have been destroyed.
  retries_.erase(std::remove_if(retries_.begin(), retries_.end(), [link](const Retry& r) { return r.link == link; }),
                 retries_.end());
  // On the I/O thread itself the handler being waited for could be the caller, and the wait would
  // never end.
  if (!IsServerThread()) idle_.wait(lock, [&] { return busyLink_ != link; });
}

int CJadrIOMsgServer::AttachLinkerObServer(ILinkerObServer* observer) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  observers_.push_back(observer);
  return static_cast<int>(observers_.size());
}

// A null observer detaches all of them.
int CJadrIOMsgServer::DetachObServer(ILinkerObServer* observer) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  if (!observer) observers_.clear();
  else observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  return 0;
}

void CJadrIOMsgServer::OnAsynNotify(CJadrIOBase* link, IOCP_OPERATION event) {
  std::vector<ILinkerObServer*> observers;
  {
    std::lock_guard<std::mutex> lock(observerMutex_);
    // Observers are called from a copy, without the mutex, so a callback may itself attach or
    // detach.
    observers = observers_;
  }
  for (ILinkerObServer* observer : observers)
    if (observer) observer->OnAsynNotify(link, event);
}

// Gives the epoll_wait time-out: -1 waits without limit, 0 just polls. The conversion cuts off
// fractions, so 2.7 ms left becomes 2 and then 3, which keeps the wait from ending shortly before
// the retry is due.
int CJadrIOMsgServer::NextTimeoutMsLocked() const {
  if (retries_.empty()) return -1;
  auto due = retries_.front().due;
  for (const Retry& r : retries_) due = std::min(due, r.due);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left) + 1;
}

void CJadrIOMsgServer::EndHandler() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    busyLink_ = nullptr;
  }
  idle_.notify_all();
}

void CJadrIOMsgServer::RunDueRetries() {
  for (;;) {
    CJadrIOBase* link = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto now = Clock::now();
      auto it = std::find_if(retries_.begin(), retries_.end(), [now](const Retry& r) { return r.due <= now; });
      // The list is searched afresh for each retry, because the handler below runs without the
      // lock and may change it.
      if (it == retries_.end()) return;
      link = it->link;
      retries_.erase(it);
      busyLink_ = link;
    }
    // Runs unlocked, since posting and binding take mutex_ themselves. busyLink_ makes an Unbind
    // from another thread wait meanwhile.
    link->PostFisrtAsynBuf();
    EndHandler();
  }
}

void CJadrIOMsgServer::CompletionRoutine() {
  epoll_event events[kMaxEventsPerWait];
  while (!stop_.load(std::memory_order_acquire)) {
    int timeoutMs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Keys released before this wait can no longer appear in its events.
      for (IOCP_KEY* key : retiredKeys_) keyPool_.PutFree(key);
      retiredKeys_.clear();
      timeoutMs = NextTimeoutMsLocked();
    }
    const int n = ::epoll_wait(epollFd_, events, kMaxEventsPerWait, timeoutMs);
    if (stop_.load(std::memory_order_acquire)) break;
    // An interrupted wait returns -1, which skips this loop, and the next round waits again.
    for (int i = 0; i < n; ++i) {
      if (events[i].data.ptr == kWakeTag) {
        std::uint64_t count = 0;
        // Reading resets the counter; otherwise the eventfd would stay readable and end every
        // following wait at once.
        [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof(count));
        continue;
      }
      auto* key = static_cast<IOCP_KEY*>(events[i].data.ptr);
      CJadrIOBase* link = nullptr;
      IOCP_OPERATION op = IOCP_NONE;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        link = key->link;
        // The link was unbound after the event was fetched, perhaps by an earlier handler of the
        // same batch.
        if (!link) continue;
        op = key->postedOp;
        key->postedOp = IOCP_NONE;
        // Set under the same lock that read key->link, so an Unbind either clears the key first or
        // sees the link as busy and waits.
        busyLink_ = link;
      }
      Dispatch(link, op, events[i].events);
      EndHandler();
    }
    RunDueRetries();
  }
}

void CJadrIOMsgServer::Dispatch(CJadrIOBase* link, IOCP_OPERATION op, std::uint32_t events) {
  switch (op) {
    case IOCP_CONNECT: {
      const int error = link->CompleteConnect();
      if (error == 0) {
        link->OnConnectComplete();
        OnAsynNotify(link, IOCP_CONNECT);
      } else if (error == ECONNREFUSED) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Queued before the observers hear of the refusal, so an observer that unbinds the link
          // removes the retry as well. No wake-up is needed: this is the I/O thread, and it works
          // out its next time-out afterwards.
          retries_.push_back({Clock::now() + std::chrono::milliseconds(retryDelayMs_.load()), link});
        }
        OnAsynNotify(link, IOCP_REFUSED);
      } else if (error == EINPROGRESS || error == EAGAIN) {
        // The outcome is still open, and the one-shot event is used up, so the descriptor has to
        // be armed again.
        PostOperation(link, IOCP_CONNECT);
      }
      break;
    }
    case IOCP_ACCEPT: link->OnAcceptComplete(); break;
    case IOCP_READ: {
      const IoResult r = link->CompleteRead(events);
      IOCP_CONTEXT& ctx = link->ReadContext();
      if (r.status == IoResult::Again) {
        PostOperation(link, IOCP_READ);
      } else if (r.status == IoResult::Failed) {
        link->MarkHungUp();  // no further read until reopened
      } else if (r.status == IoResult::MoreData) {
        ctx.moreData = true;
        ctx.transferred = static_cast<DWORD>(r.bytes);
        link->OnReadComplete();
        OnAsynNotify(link, IOCP_MORE_DATA);
      } else if (r.status == IoResult::Done) {
        ctx.transferred = static_cast<DWORD>(r.bytes);
        const bool serial = link->GetIOObjType() == IOOBJ_COM;
        link->OnReadComplete();
        // Zero bytes mean that the peer has closed, except on a serial port, which has no peer and
        // may simply have nothing to deliver.
        if (r.bytes == 0 && !serial) OnAsynNotify(link, IOCP_PEER_CLOSED);
        if (r.bytes > 0) OnAsynNotify(link, IOCP_READ);
      }
      break;
    }
    default: break;  // a readiness event with nothing posted (a hang-up before the first post)
  }
}
