// CJadrIOMsgServer: the process-wide I/O server of PortLayer. One reactor
// thread (epoll) serves the reads, connects and accepts of every serial, TCP,
// UDP and USB link and tells the registered ILinkerObServer of each event.
//
// A link binds its handle once it is open (BindIO2Comport), then posts one
// operation at a time (PostOperation): the reactor waits until the handle is
// ready, lets the link perform the operation (CJadrIOBase::CompleteRead or
// CompleteConnect) and calls the link's completion handler on its thread, as a
// completion port would:
//   connect: OnConnectComplete, notify 1; refused: notify 6 and, after the
//            retry delay, PostFisrtAsynBuf (a TCP client connects again);
//   accept:  OnAcceptComplete (the listener notifies 2 itself);
//   read:    transferred := count, OnReadComplete; notify 5 for 0 bytes on a
//            link that is not serial, 3 for more; a truncated datagram sets
//            the context's more-data flag and notifies 7 instead;
//   any other failure: nothing (the link gets no further read until reopened).
// Writes do not pass through the reactor: a link writes on the calling thread
// and reports the completion (notify 4) itself.
//
// Reached through CJadrSingleton<CJadrIOMsgServer>::GetSingleton(); lives to
// the end of the process (its destructor stops and joins the thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "portlayer/jadrdoublelist.h"
#include "portlayer/jadriobase.h"
#include "portlayer/jadrsingleton.h"

class ILinkerObServer;

// A link's registration with the I/O server.
struct IOCP_KEY {
  CJadrIOBase* link;        // null once the link is released
  int fd;                   // the handle registered
  IOCP_OPERATION postedOp;  // the operation waiting for readiness
};

class CJadrIOMsgServer {
 public:
  // Time between a refused connect and the next attempt, in ms.
  static constexpr int kDefaultConnectRetryMs = 1000;

  CJadrIOMsgServer();   // starts the server (StartIOMsgServer)
  ~CJadrIOMsgServer();  // stops and joins the reactor thread
  CJadrIOMsgServer(const CJadrIOMsgServer&) = delete;
  CJadrIOMsgServer& operator=(const CJadrIOMsgServer&) = delete;

  // Registers the link's handle with the reactor (no operation posted yet);
  // true on success. A link bound before is released first.
  bool BindIO2Comport(CJadrIOBase* link);
  // Posts the link's next operation (IOCP_READ, IOCP_ACCEPT or IOCP_CONNECT);
  // false when the link is not bound or the handle cannot be watched.
  bool PostOperation(CJadrIOBase* link, IOCP_OPERATION op);
  // Stops serving the link: its handle is no longer watched, a pending retry
  // is dropped, and on return none of its handlers runs (from another thread
  // this waits for a running handler to end). Harmless for a link not bound.
  void Unbind(CJadrIOBase* link);

  // Appends an observer; returns the observer count.
  int AttachLinkerObServer(ILinkerObServer* observer);
  // Removes every entry equal to `observer`, or all when it is null; 0.
  int DetachObServer(ILinkerObServer* observer);
  // Calls every observer in list order.
  void OnAsynNotify(CJadrIOBase* link, IOCP_OPERATION event);

  // True on the reactor thread.
  bool IsServerThread() const { return std::this_thread::get_id() == threadId_; }
  bool IsRunning() const { return epollFd_ >= 0 && thread_.joinable(); }
  void SetConnectRetryDelay(int ms) { retryDelayMs_.store(ms < 0 ? 0 : ms); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Retry {
    Clock::time_point due;
    CJadrIOBase* link;
  };

  bool StartIOMsgServer();
  void StartWorkThread();
  bool StopIOMsgServer();
  void CompletionRoutine();
  void Dispatch(CJadrIOBase* link, IOCP_OPERATION op, std::uint32_t events);
  void RunDueRetries();
  int NextTimeoutMsLocked() const;
  void EndHandler();
  void Wake();

  int epollFd_ = -1;
  int wakeFd_ = -1;  // eventfd that interrupts epoll_wait
  std::thread thread_;
  std::thread::id threadId_;
  std::atomic<bool> stop_{false};
  std::atomic<int> retryDelayMs_{kDefaultConnectRetryMs};

  std::mutex mutex_;              // guards keys, retries and busyLink_
  std::condition_variable idle_;  // signalled when a handler ends
  CJadrDoubleList<IOCP_KEY, 1024> keyPool_;
  std::vector<IOCP_KEY*> retiredKeys_;  // recycled before the next wait
  std::vector<Retry> retries_;
  CJadrIOBase* busyLink_ = nullptr;  // the link whose handler runs now

  std::mutex observerMutex_;
  std::vector<ILinkerObServer*> observers_;
};
