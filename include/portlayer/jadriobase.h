// CJadrIOBase: the base of every drive link (serial port, TCP, UDP, USB HID,
// CAN adapter channel), with the records the links share.
//
// The base owns what all links have: the read and write contexts, the
// application ring (received request/reply bytes) and the oscilloscope ring,
// the link mutex with which a request holds the link for its whole send and
// reply, and the attach count with which several data services share one link.
// It declares the whole virtual interface of a link with defaults that do
// nothing or fail (-1), so callers never need to know the link's kind: a link
// implements only its own Open... operation.
//
// Reads are served by the one reactor thread of CJadrIOMsgServer: a link
// "posts" its read, the reactor performs it when the handle is readable
// (CompleteRead) and calls OnReadComplete on its thread. Writes are made by
// the calling thread, one at a time per link, and complete on that thread.
#pragma once

#include <netinet/in.h>

#include <QString>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "log/log.h"
#include "portlayer/commaddress.h"
#include "portlayer/jadrdoublelist.h"
#include "portlayer/ringbuffer.h"
#include "win/types.h"

class CJadrIOBase;
class CJadrIOMsgServer;
struct IOCP_KEY;

// Bytes of one I/O context: the largest frame a link sends or reads at once.
constexpr int kIoContextBytes = 1024;
// A wait without time-out (CJadrMutex::Lock).
constexpr DWORD kWaitInfinite = 0xFFFFFFFF;

// Link kinds (CJadrIOBase::GetIOObjType).
enum IOOBJ_TYPE : std::int32_t {
  IOOBJ_NONE = 0,          // the base; also the TCP client
  IOOBJ_COM = 1,           // CJadrCom
  IOOBJ_TCP_LISTEN = 2,    // CJadrTcpSrvListen
  IOOBJ_TCP_ACCEPTED = 3,  // CJadrTcpSrvCli built for an accepted peer
  IOOBJ_UDP = 5,           // CJadrUdpSingle, CJadrUdpBroadCast
  IOOBJ_CAN = 7,           // CZLGCan
  IOOBJ_USB = 8,           // CJadrUSB
};

// Operations and notifications of the I/O server. 1 to 4 are the posted
// operations; 5 to 7 are notifications only.
enum IOCP_OPERATION : std::int32_t {
  IOCP_NONE = 0,
  IOCP_CONNECT = 1,
  IOCP_ACCEPT = 2,
  IOCP_READ = 3,
  IOCP_WRITE = 4,
  IOCP_PEER_CLOSED = 5,  // a read of 0 bytes on a link that is not serial
  IOCP_REFUSED = 6,      // a connect was refused
  IOCP_MORE_DATA = 7,    // a datagram was longer than the read context
};

// One direction's I/O context of a link.
struct IOCP_CONTEXT {
  BYTE data[kIoContextBytes] = {};      // the read lands here; a frame to send is copied here
  DWORD transferred = kIoContextBytes;  // byte count of the last completion
  struct {
    ULONG len = kIoContextBytes;  // bytes the posted operation may move
    BYTE* buf = nullptr;
  } wsaBuf;
  IOCP_OPERATION operation = IOCP_NONE;  // the posted operation
  CJadrIOBase* link = nullptr;           // the link that posted it
  sockaddr_in peer = {};                 // source of a received datagram
  bool moreData = false;                 // the datagram did not fit

  IOCP_CONTEXT() { wsaBuf.buf = data; }
  IOCP_CONTEXT(const IOCP_CONTEXT&) = delete;
  IOCP_CONTEXT& operator=(const IOCP_CONTEXT&) = delete;
};

// One received datagram.
struct _UDPDGRAM {
  sockaddr_in from;
  BYTE data[kIoContextBytes];
  std::int32_t len;
  bool truncated;  // the datagram was longer than kIoContextBytes
};

// A station on the link, as its requester names it (an opaque owner and a
// number within it); the default names none.
struct CJadrStation {
  const void* owner = nullptr;
  int part = 0;
  bool Named() const { return owner != nullptr; }
  bool operator==(const CJadrStation& o) const { return owner == o.owner && part == o.part; }
  bool operator!=(const CJadrStation& o) const { return !(*this == o); }
};

// The link mutex: held by a data-service request for its whole send and reply,
// so that one link carries one request at a time. The thread that holds it may
// take it again. Satisfies the standard TimedLockable requirements.
//
// The mutex is fair: threads get it in the order they asked for it, so a
// thread that requests in a loop (a page's poll) never starves another one.
// Two lanes go ahead of that order. A thread that sends a stop marks its
// requests urgent (CUrgent): its wait goes ahead of every other waiter, so a
// stop waits at most for the one request in flight. A thread that sends a
// keep-alive that has fallen due (a station's heartbeat, a jog's control
// word) marks it so (CKeepAlive): its wait goes ahead of the ordinary
// waiters, behind the urgent ones, so a station is asked by its deadline
// however many pages poll the line. A station's keep-alive names its station
// (SetCallerStation): any request to that station serves it as well, so a
// request to the same station that waits for the line to fall silent need
// not hand the line over to it (KeepAliveWaiting).
class CJadrMutex {
 public:
  using Station = CJadrStation;
  // While one of these lives, the calling thread's waits for any link mutex
  // go ahead of every other waiter (in their own order among urgent ones).
  class CUrgent {
   public:
    CUrgent();
    ~CUrgent();
    CUrgent(const CUrgent&) = delete;
    CUrgent& operator=(const CUrgent&) = delete;

   private:
    bool before_;
  };
  // While one of these lives, the calling thread's waits go ahead of the
  // ordinary waiters and behind the urgent ones (in their own order among
  // keep-alives). An urgent thread stays urgent.
  class CKeepAlive {
   public:
    CKeepAlive();
    ~CKeepAlive();
    CKeepAlive(const CKeepAlive&) = delete;
    CKeepAlive& operator=(const CKeepAlive&) = delete;

   private:
    bool before_;
  };
  // True while the calling thread's requests are urgent.
  static bool CallerUrgent();
  // Marks the calling thread's requests urgent or not; returns the mark it had.
  static bool SetCallerUrgent(bool urgent);
  // The same for the keep-alive lane.
  static bool CallerKeepAlive();
  static bool SetCallerKeepAlive(bool keepAlive);
  // The station the calling thread's requests go to (none: not named);
  // Set returns the one named before.
  static Station CallerStation();
  static Station SetCallerStation(Station station);

  // Takes the mutex, waiting at most timeoutMs (kWaitInfinite: no limit);
  // true when taken.
  bool Lock(DWORD timeoutMs = kWaitInfinite);
  // Takes the mutex, waiting without limit but giving up once *cancel is
  // set (looked at every sliceMs); its place in the order is kept meanwhile.
  bool LockUnless(const std::atomic<bool>& cancel, unsigned sliceMs);
  void Unlock();

  void lock() { Lock(kWaitInfinite); }
  bool try_lock();
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& d) {
    return LockUntil(std::chrono::steady_clock::now() + std::chrono::ceil<std::chrono::steady_clock::duration>(d));
  }
  template <class C, class D>
  bool try_lock_until(const std::chrono::time_point<C, D>& t) {
    return LockUntil(std::chrono::steady_clock::now() +
                     std::chrono::ceil<std::chrono::steady_clock::duration>(t - C::now()));
  }
  void unlock() { Unlock(); }

  // Threads waiting now (tests).
  int Waiting() const;
  // Whether an urgent request waits for the mutex now.
  bool UrgentWaiting() const;
  // Whether a keep-alive or an urgent request waits for the mutex now. The
  // keep-alives of `servedBy` (when named) do not count: a request to that
  // station serves them as well.
  bool KeepAliveWaiting(Station servedBy = {}) const;
  // Held once by the calling thread: the keep-alives and urgent requests
  // waiting now take the mutex first, in their order, and the caller takes
  // it back after them, ahead of every ordinary waiter. False, with the
  // mutex kept, when the caller does not hold it exactly once.
  bool LetKeepAlivesGo();
  // The same for the urgent requests alone: the caller takes the mutex back
  // after those waiting now, ahead of every keep-alive and ordinary waiter.
  bool LetStopsGo();

 private:
  // The lanes, in the order they are served.
  enum ERank : int { kOrdinary = 0, kKeepAlive = 1, kUrgent = 2 };
  struct Waiter {
    std::uint64_t ticket;
    int rank;         // ERank
    Station station;  // a keep-alive's station (none: only its own request serves it)
  };
  // Waits until the mutex is this thread's or `deadline` (max: none) passes.
  bool LockUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel = nullptr,
                 unsigned sliceMs = 0);
  // Under mutex_: whether `ticket` is the waiter whose turn it is (the
  // first of the highest lane that waits).
  bool IsTurnOf(std::uint64_t ticket) const;
  // Under mutex_: `ticket` leaves the queue; with Seize, its thread then
  // holds the mutex once.
  void Leave(std::uint64_t ticket);
  void Seize(std::uint64_t ticket);
  // LetKeepAlivesGo and LetStopsGo: the caller queues again on lane `rank`.
  bool LetGoAhead(int rank);

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::thread::id owner_;
  int depth_ = 0;
  std::uint64_t nextTicket_ = 0;
  std::deque<Waiter> waiters_;  // in the order they asked
};

// What the reactor's read step found (CJadrIOBase::CompleteRead).
struct IoResult {
  enum Status {
    Done,      // `bytes` were read (0: end of stream)
    MoreData,  // a datagram did not fit: `bytes` were kept, the rest lost
    Again,     // nothing to read after all; the read stays posted
    Failed,    // the read failed; the link gets no further read until reopened
  };
  Status status = Failed;
  int bytes = 0;
  int error = 0;  // errno of a failure

  // The outcome of a non-blocking read call that returned n (with errno
  // `error` when n < 0): Done, Again for "would block" or an interrupt,
  // else Failed.
  static IoResult OfRead(long n, int error) {
    IoResult r;
    if (n >= 0) {
      r.status = Done;
      r.bytes = static_cast<int>(n);
    } else if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
      r.status = Again;
    } else {
      r.error = error;
    }
    return r;
  }
};

class CJadrIOBase {
 public:
  // Size of the rings of every link.
  static constexpr int kRingSize = CRingBuffer::kLinkRingSize;

  CJadrIOBase();
  virtual ~CJadrIOBase();
  CJadrIOBase(const CJadrIOBase&) = delete;
  CJadrIOBase& operator=(const CJadrIOBase&) = delete;

  // Kind-specific open operations: each link implements its own; the others
  // return -1.
  virtual int OpenCom(int port, int baud, int byteSize, int parity, int stopBits);
  virtual int OpenTcpSrv(unsigned port, const QString& ip);
  virtual int OpenTcpSrvForCli(unsigned localPort);
  virtual int OpenTcpCli(const QString& ip, int port, int localPort, bool reconnect);
  virtual int OpenUdpSingle(int localPort);
  virtual int OpenUdpBroCast(int localPort, int remotePort, const QString& ip);
  virtual int OpenCan(_ECanDevType& type, unsigned deviceIndex, unsigned channelIndex, _CanBaudrate& rate, int node);
  virtual int OpenUSB();

  // Test echo mode: every received block is written straight back.
  virtual void SetTestEcho(bool echo);
  // Closes the link; the base does nothing and returns false.
  virtual bool CloseInt();
  virtual QString GetPeerIP();
  virtual int GetPeerPort();
  // 1 for a USB link to the operator panel, else 0.
  virtual int IsTavraLinker();

  // Request/reply traffic on the application ring (base: -1).
  virtual int WriteBuf(const BYTE* buf, int len);
  virtual int ReadBuf(BYTE* out, int len, unsigned timeoutMs);
  virtual int PeekBuf(BYTE* out, int len);
  virtual int GetBufLenth();
  virtual void ResetBuf();
  // Waits until at least `count` bytes wait in the application ring (true),
  // or timeoutMs passes, `cancel` is set or the link hangs up first (false).
  bool WaitBufCount(int count, unsigned timeoutMs, const std::atomic<bool>* cancel = nullptr) const;
  // The same with a time-out finer than a millisecond.
  virtual bool WaitBufCount(int count, std::chrono::microseconds timeout,
                            const std::atomic<bool>* cancel = nullptr) const;
  // When the application ring last received bytes (a default time point
  // before the first).
  virtual CRingBuffer::Clock::time_point LastArrival() const { return m_AppRing.LastWrite(); }
  // The time of the link's clock, by which its waits and arrivals are told
  // (the steady clock; a line whose time is driven by its owner tells its own).
  virtual CRingBuffer::Clock::time_point Now() const { return CRingBuffer::Clock::now(); }
  // Wakes every WaitBufCount so that it looks at its cancel flag again.
  void WakeBufWaiters() const;
  // Empties the receive buffer of the device itself (the CAN link's adapter).
  virtual void ResetSysBuf();
  // Oscilloscope traffic; the base uses the application ring.
  virtual int ReadOscBuf(BYTE* out, int len, unsigned timeoutMs);
  virtual int PeekOscBuf(BYTE* out, int len);
  virtual int GetOscBufLenth();
  virtual void ResetOscBuf();
  // Datagrams (base: an all-zero datagram and -1).
  virtual _UDPDGRAM ReadDgram(sockaddr_in* from);
  virtual int WriteDgram(const BYTE* buf, int len, sockaddr_in* to);

  // The first asynchronous operation after opening (a read, a connect or an
  // accept); false in the base.
  virtual bool PostFisrtAsynBuf();
  // Completion handlers, called on the I/O server's thread (writes: on the
  // writing thread).
  virtual void OnAcceptComplete();
  virtual void OnConnectComplete();
  virtual void OnReadComplete();
  virtual void OnWriteComplete();

  IOOBJ_TYPE GetIOObjType() const { return m_IOType; }
  int GetHandle() const { return m_hHandle.load(std::memory_order_acquire); }
  void SetHandle(int handle) { m_hHandle.store(handle, std::memory_order_release); }
  bool GetIntState() const { return m_bOpen.load(std::memory_order_acquire); }
  // True once a read of the open link failed for good (the line hung up, the
  // device went away): nothing sent on it will be answered. Cleared when the
  // link is opened again.
  bool HasHungUp() const { return m_bHungUp.load(std::memory_order_acquire); }
  int GetLocalPort() const { return m_nLocalPort.load(std::memory_order_acquire); }
  CJadrMutex* GetLinkMutex() { return &m_LinkMutex; }
  bool GetTestEcho() const { return m_bEcho.load(std::memory_order_relaxed); }

  // Attach count of the data services that share the link.
  void InitAttachCount();
  // +1, Log "AttachDataSrv:%d".
  void AttachDataSrv();
  // -1, Log "DetachDataSrv:%d"; at 0 or below the link is closed (CloseInt)
  // and the count stays 0.
  void DetachDataSrv();
  int GetAttachCount() const;

  // Reactor hooks (used by CJadrIOMsgServer). CompleteRead performs the read
  // that the link posted, into the read context, once the handle is readable;
  // `events` are the readiness flags (EPOLL*). CompleteConnect gives the
  // outcome (0 or an errno) of a posted connect once the handle is writable.
  virtual IoResult CompleteRead(std::uint32_t events);
  virtual int CompleteConnect();
  IOCP_CONTEXT& ReadContext() { return m_ReadCtx; }
  IOCP_CONTEXT& WriteContext() { return m_WriteCtx; }

 protected:
  void SetIntState(bool open) {
    if (open) m_bHungUp.store(false, std::memory_order_release);
    m_bOpen.store(open, std::memory_order_release);
  }
  // Stops the I/O server from serving this link; afterwards no handler of it
  // runs (unless it is bound again). Every link class calls it first thing in
  // its destructor and before it closes its handle.
  void ReleaseFromIOServer();
  // Binds the handle to the I/O server and posts the first operation
  // (PostFisrtAsynBuf); false when either fails.
  bool BindAndPostFirst();
  // Tells the I/O server's observers that a write of this link completed.
  void NotifyWriteComplete();
  // A read of the open link failed for good: sets the hang-up flag and wakes
  // every reader waiting on the link's rings.
  void MarkHungUp();

  std::atomic<int> m_hHandle{-1};     // file or socket descriptor, -1 when closed
  std::atomic<int> m_nLocalPort{-1};  // set by socket links
  std::atomic<bool> m_bOpen{false};
  std::atomic<bool> m_bEcho{false};
  std::atomic<bool> m_bHungUp{false};  // set by the I/O server when a read fails
  IOCP_CONTEXT m_ReadCtx;
  IOCP_CONTEXT m_WriteCtx;
  CRingBuffer m_AppRing{kRingSize};  // request/reply bytes
  // Received datagrams; made only by the datagram links (others never use it).
  std::unique_ptr<CJadrDoubleList<_UDPDGRAM, 1024>> m_pDgramList;
  IOOBJ_TYPE m_IOType = IOOBJ_NONE;
  CJadrMutex m_LinkMutex;
  mutable std::mutex m_attachMutex;
  std::int32_t m_nAttachCount = 0;
  CRingBuffer m_OscRing{kRingSize};  // oscilloscope bytes (USB and CAN links)
  // Byte dumps of the received bytes as they arrive, and as the application
  // and oscilloscope rings are read: each a stream of its own, so that a
  // secret split between two pieces is masked all the same.
  CLog::CDumpStream m_ArrivedDump;
  CLog::CDumpStream m_AppReadDump;
  CLog::CDumpStream m_OscReadDump;

 private:
  friend class CJadrIOMsgServer;
  IOCP_KEY* m_pIoKey = nullptr;  // registration with the I/O server (its mutex guards it)
};
