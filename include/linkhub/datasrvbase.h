// CDataSrvBase: the data service of one device (a single drive, or a bus
// device whose modules share one station line). Every read and write of a
// drive parameter goes through it.
//
// It keeps the device's link address, takes the shared link from the link
// pool when it connects, tells whether the device and each module is online,
// and runs every read and write of a CFunCode as one locked request: the
// caller's thread takes the link lock (re-entrant for its holder), empties the
// receive ring, runs the protocol operation of the derived class, releases
// the lock and updates the code. The protocol itself (frames, replies,
// values) lives in the derived classes: the servo service, the TQ170
// oscilloscope service and the bus services.
//
// Beside the requests each service runs a real-time monitor thread that
// checks that the device (or each module) still answers, records every
// change between online and offline, and refreshes the codes that the
// windows monitor, a pass every monitor cycle (500 ms in production; every
// period is in the DataSrvTimings the service is made with). A station that
// answers is asked by a deadline of its own besides (CKeepAliveSchedule):
// within half the station watchdog of the timings, its heartbeat (or its
// monitored read) on the keep-alive lane, whatever else waits for the line. The thread is paused cooperatively: a pause
// is acknowledged at a safe point where the thread holds no lock, and a stop flag with a bounded join ends it; nothing
// is ever suspended or killed.
//
// Oscilloscope data go to the attached observers (IObServer) on the
// service's oscilloscope threads.
//
// Result codes: kSrvOk and the kSrv* codes of datasrvtypes.h.
//
// Services are made and destroyed by the data-service owner; callers keep raw
// pointers. The owner destroys a service with Destroy(), which ends every
// thread of the service (StopService) before the first destructor runs, so
// that no thread ever calls into a half-destroyed object. A service that is
// deleted otherwise stops its threads in its destructors (each class calls
// its own StopService first thing), which is safe only for the classes that
// override nothing the threads call.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "linkhub/appbuf.h"
#include "linkhub/datasrvtimings.h"
#include "linkhub/datasrvtypes.h"
#include "linkhub/iobserver.h"
#include "linkhub/keepaliveschedule.h"
#include "linkhub/lineledger.h"
#include "linkhub/pausegate.h"
#include "portlayer/commaddress.h"
#include "portlayer/workerthread.h"

class CFunCode;
class CJadrIOBase;
class CJadrMutex;
class CPrtcBase;
class CRingBuffer;

class CDataSrvBase {
 public:
  // The production periods (the defaults of DataSrvTimings; each service
  // uses the timings it was made with).
  static constexpr unsigned kMonitorCycleMs = DataSrvTimings{}.monitorCycleMs;
  static constexpr unsigned kMonitorPauseWaitMs = DataSrvTimings{}.monitorPauseWaitMs;
  // Read time-outs of the monitor's device and module codes (ms).
  static constexpr unsigned kMonitorDeviceReadMs = 500;
  static constexpr unsigned kMonitorModuleReadMs = 200;
  // How long the monitor thread gets to end when the service is destroyed.
  static constexpr unsigned kMonitorStopWaitMs = 3000;
  // Time-out of the single reads that replace a failed contiguous read (ms).
  static constexpr unsigned kFallbackReadMs = 200;
  // Time-out of a module group read's single reads; only reads with exactly
  // this time-out are recorded in the session journal.
  static constexpr unsigned kJournalReadMs = 299;
  // Time-out of a module's contiguous run of one code (ms).
  static constexpr unsigned kModuleSingleRunReadMs = 1000;
  // Pause between the drains of the receive ring after a stop (ms).
  static constexpr unsigned kStopDrainMs = 10;
  // Taking a reply off the line, as an RTU master keeps the line's silent
  // interval. A reply is complete as soon as the bytes its request announced
  // have come, and the line must be silent for the quiet time after it
  // before the next request goes out, so that nothing that follows the reply
  // is taken for the start of the next one. On a serial line of known baud
  // the quiet time is 3.5 characters at that baud (kSerialCharBits a
  // character: start, eight data and two stop bits), 0.33 ms at 115200 baud,
  // counted from the last byte received and kept before the next request:
  // the time the caller spends between two requests counts towards it. On
  // other links it is kReplyQuietMs, kept right after each reply.
  static constexpr unsigned kReplyQuietMs = 5;
  static constexpr unsigned kSerialCharBits = 11;
  static constexpr unsigned kRepeatMarginMs = CLineLedger::kRepeatMarginMs;
  // A reply is looked for in what the line brings (TakeReply): bytes that
  // cannot begin it are dropped as they come, an exception reply ends its
  // request as soon as its five bytes are in. A reply may still be a copy of
  // an earlier one taken for this request's answer while the true answer is
  // on its way: one that repeats the link's last reply (taken for another
  // request), on a line that has shown copies lately one that repeats any
  // reply taken within the copy window, and on a serial line whose replies
  // come as the wire carries them one that came whole sooner than its
  // request's and its own bytes take, is in doubt. A read confirms it
  // (ConfirmReadReply); a write's echo names its register and value. A reply
  // in doubt that nobody confirms (a sector of a sampling) is looked after:
  // the repeat quiet time must pass right after it (the true answer's wire
  // time and kRepeatMarginMs; kReplyQuietMs on a link without a baud)
  // without a frame that answers the same request with other bytes. A reply
  // that comes late is no sign of anything.
  // After a time-out the request's answer may still come until this long
  // after it: the next read waits for it (a write and a stop do not); what
  // follows a refused reply is discarded until the line has been silent this
  // long, and never longer than this in all.
  static constexpr unsigned kReplyGuardMs = 200;
  // Waits for the line to fall silent end after this long in all (a line
  // that never falls silent).
  static constexpr unsigned kReplyDrainLimitMs = 1000;
  // A line that has brought a copy of a reply (a frame repeating, byte for
  // byte, one the link took) may bring more, up to half a second after their
  // originals: for kTrustAfterMs after the last one, every reply that repeats
  // one taken within the copy window for another request is in doubt. A read
  // in doubt is confirmed once the line has been silent for the distrust
  // guard (longer than any copy's gap): the same request then asked meets no
  // copy, and its answer is the register's value. Only that read waits; no
  // other request is slowed, and a stop that asks for the line meanwhile
  // goes first.
  static constexpr unsigned kDistrustGuardMs = 600;
  // The longest gap between a reply and its copy that a line not yet
  // distrusted allows for (a repeater's copies come within a quarter second
  // of their originals); a distrusted line waits out the longer guard.
  static constexpr unsigned kCopyGapMs = CLineLedger::kCopyGapMs;
  static constexpr unsigned kTrustAfterMs = 5000;
  // A read whose confirmation gave way to a stop is asked again on a fresh
  // exchange this often before it fails.
  static constexpr int kAmbiguousRetries = 2;
  // A reply in doubt counts as sooner than the reply it repeats only when
  // it came at least this much sooner after its request.
  static constexpr unsigned kSoonerMarginMs = CLineLedger::kSoonerMarginMs;

  // The reply timings of one service (tests change them). quietMs 0: the
  // quiet times follow the line as above; otherwise every reply is followed
  // by that quiet time, repeated or not.
  struct tagReplyTimings {
    unsigned quietMs = 0;
    unsigned guardMs = kReplyGuardMs;
    unsigned drainLimitMs = kReplyDrainLimitMs;
    unsigned distrustGuardMs = kDistrustGuardMs;
    unsigned trustAfterMs = kTrustAfterMs;
  };

  // The quiet time after a reply on a line of `address`, and after a reply
  // that repeats the link's previous one (its request `requestBytes` long).
  static std::chrono::microseconds LineQuietTime(const _Comm_Address_& address);
  static std::chrono::microseconds RepeatQuietTime(const _Comm_Address_& address, int requestBytes, int replyBytes);

  // While one of these lives, the calling thread's requests are stops: each
  // goes ahead of every request that waits for the link and of a read's
  // confirmation, so it waits at most for the one request in flight, and it
  // waits for no answer an earlier exchange still owes.
  class CStopLane {
   public:
    CStopLane();
    ~CStopLane();
    CStopLane(const CStopLane&) = delete;
    CStopLane& operator=(const CStopLane&) = delete;

   private:
    bool before_;
  };
  // While one of these lives, the calling thread's requests are keep-alives
  // that have fallen due (a station's heartbeat, a jog's control word): each
  // goes ahead of every ordinary request that waits for the link and behind
  // the stops, so it waits for the request in flight and for stops only.
  class CKeepAliveLane {
   public:
    CKeepAliveLane();
    ~CKeepAliveLane();
    CKeepAliveLane(const CKeepAliveLane&) = delete;
    CKeepAliveLane& operator=(const CKeepAliveLane&) = delete;

   private:
    bool before_;
  };
  // While one lives, the calling thread's requests go to the station of
  // `module` of `srv` (-1: the device's): a keep-alive of that station that
  // waits for the link is served by them as well (CJadrMutex::Station).
  class CStationOfRequests {
   public:
    CStationOfRequests(const CDataSrvBase* srv, int module);
    ~CStationOfRequests();
    CStationOfRequests(const CStationOfRequests&) = delete;
    CStationOfRequests& operator=(const CStationOfRequests&) = delete;

   private:
    const void* beforeOwner_;  // the station named before
    int beforePart_;
  };
  // While one lives, a wait of the calling thread for the line to fall
  // silent (WaitForCopiesToPass) calls `keepOthersAlive` between its looks,
  // not from within another such call: the monitor's keep-alives of the
  // other stations go out while one station's read waits. It returns
  // whether it asked any.
  class CWhileLineWaits {
   public:
    explicit CWhileLineWaits(std::function<bool()> keepOthersAlive);
    ~CWhileLineWaits();
    CWhileLineWaits(const CWhileLineWaits&) = delete;
    CWhileLineWaits& operator=(const CWhileLineWaits&) = delete;

   private:
    std::function<bool()> keepOthersAlive_;
    const std::function<bool()>* before_;
  };
  // While one lives, the calling thread (an oscilloscope worker, a jog's
  // keep-alive) waits for the link lock, and for the reply of a request that
  // awaits one once the drive has had the time to answer, only as long as
  // `cancel` is clear: a stop that holds the lock can always join it, and a
  // request that a close made pointless leaves the line to the stop.
  class CLinkWaitCancel {
   public:
    explicit CLinkWaitCancel(const std::atomic<bool>* cancel);
    ~CLinkWaitCancel();
    CLinkWaitCancel(const CLinkWaitCancel&) = delete;
    CLinkWaitCancel& operator=(const CLinkWaitCancel&) = delete;

   private:
    const std::atomic<bool>* previous_;
  };
  CDataSrvBase(int deviceId, bool keepMonitor, const _Comm_Address_& address,
               const DataSrvTimings& timings = DataSrvTimings());
  virtual ~CDataSrvBase();
  // Stops the service (StopService) and then deletes it: every thread has
  // ended before the most-derived destructor begins. Null does nothing. A
  // service that a thread still holds (Hold) is stopped all the same, and
  // deleted when the last hold goes.
  static void Destroy(CDataSrvBase* service);
  // A hold on the service for a thread that uses it beside its owner and may
  // outlive the window that started it (a page's link worker): the object
  // stays while a copy of the returned pointer lives, whatever its owner
  // does; its release never deletes it while the owner keeps it. Once the
  // owner has destroyed it (Destroy), every request returns kSrvOffline at
  // once and the last hold's release deletes it, on the thread that lets go.
  // Taken where the service is known to exist (the owner's thread). Null for
  // null.
  static std::shared_ptr<CDataSrvBase> Hold(CDataSrvBase* service);
  // Ends every thread of the service (its oscilloscope's, analyses' and
  // monitor threads), stopping a sampling the drive still runs, and lets go
  // of the link. Safe to call more than once; the service answers no request
  // afterwards. Each class that runs threads of its own extends it.
  virtual void StopService();
  // True once StopService has run: no thread of the service runs any more.
  bool IsServiceStopped() const { return m_bShutDown && !m_MonitorThread.IsRunning(); }
  CDataSrvBase(const CDataSrvBase&) = delete;
  CDataSrvBase& operator=(const CDataSrvBase&) = delete;

  // ---- protocol slots (base behaviour in brackets) --------------------------
  virtual int SyncTavraTime();  // [0]
  // The oscilloscope set-up: each family of devices has its record (the bus
  // devices OSC_CONFIG, the servo SERVO_OSC_CONFIG and SERVO_OSC_TRIGGER, the
  // TQ170 TQ170_OSC_CONFIG); a service refuses the records of other families.
  virtual int SetOscConfig(OSC_CONFIG* record);                                                        // [-1]
  virtual int SetOscConfig(SERVO_OSC_CONFIG* record);                                                  // [-1]
  virtual int SetOscConfig(TQ170_OSC_CONFIG* record);                                                  // [-1]
  virtual int SetModuleOscConfig(int module, OSC_CONFIG* record);                                      // [-1]
  virtual int SetOscTrigger(SERVO_OSC_TRIGGER* record);                                                // [-1]
  virtual int SetModuleOscTrigger(int module, SERVO_OSC_TRIGGER* record);                              // [-1]
  virtual int StartCloseLoopRigAnaly(int* parameters, int* result);                                    // [-1]
  virtual int StartOpenLoopRigAnaly(SERVO_OPENLOOP_ANALY* record, int* result);                        // [-1]
  virtual int StartNewCloseLoopRigAnaly(int* parameters, int* result);                                 // [-1]
  virtual int SetBaudRate(_Comm_Address_* address);                                                    // [-1]
  virtual int ReadElecTag(int module, _AppBuf* out, int count, unsigned timeoutMs, bool checkOnline);  // [-2]
  virtual int ReadData(BYTE* buffer, unsigned short first, unsigned short second, unsigned timeoutMs,
                       bool checkOnline);  // [0]
  virtual int ReadModuleData(int module, BYTE* buffer, unsigned short first, unsigned short second, unsigned timeoutMs,
                             bool checkOnline);                                                          // [0]
  virtual bool HeartBeat();                                                                              // [true]
  virtual bool ModuleHeartBeat(int module);                                                              // [false]
  virtual int OnOfflineToOnline();                                                                       // [-1]
  virtual int DoReadFunCode(CFunCode* code, unsigned timeoutMs);                                         // [-1]
  virtual int DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs);                    // [-6]
  virtual int DoReadModuleFunCode(int module, CFunCode* code, unsigned timeoutMs);                       // [-1]
  virtual int DoReadModuleContinuFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs);  // [-6]
  virtual int DoWriteFunCode(CFunCode* code, unsigned timeoutMs, bool waitReply);                        // [-1]
  virtual int DoWriteModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool waitReply);      // [-1]
  // The amend value a DoWrite*FunCode puts into its frame, taken once and
  // noted as the value sent (an edit made while it is on the line stays
  // pending).
  static unsigned ValueToSend(const CFunCode& code);
  // Safe group requests of the bus services (results: one per code). The
  // read takes the link lock itself.
  virtual int ReadModuleSpecSafeFunCode(int module, std::vector<CFunCode*> codes, int* results,
                                        unsigned timeoutMs);  // [-1]
  virtual int WriteModuleSpecSafeFunCode(int module, std::vector<CFunCode*> codes, int* results,
                                         unsigned timeoutMs);  // [-1]
  virtual int StartOscSpec();
  virtual int DoStartOsc();                 // [-1]
  virtual int DoStopOsc(bool stopThreads);  // [-1]
  // False while requests must wait (the oscilloscope runs).
  virtual bool IsReady();  // [true]
  // Hands the link to the protocol objects.
  virtual void BindPrtcLinker();    // [nothing]
  virtual bool OnBeforeReadEcho();  // [false]

  // ---- address and modules (change them only while offline) ----------------
  void SetSysCommPara(const _Comm_Address_& address);
  void GetSysCommPara(_Comm_Address_& out) const;
  void SetNetBusPara(int& station);
  int GetNetBusPara() const { return m_nStation; }
  void SetModuleNetBusPara(int module, int& busId);
  // Bus id of the first module with that id; -1 when there is none.
  int GetModuleBusID(int module) const;
  // Appends the module; returns the number of modules.
  int AddModule2Dev(_ModuleInf& module);
  // Replaces the module list (closing and reopening an online connection).
  void ReSetMoudle(std::vector<_ModuleInf>& modules);
  std::vector<_ModuleInf> GetModuleList() const;

  // ---- connection ------------------------------------------------------------
  // 0 online (also when it was), -1 the link did not open, -2 no heartbeat.
  int OpenConnect();
  // Always 0; detaches from the link whenever the service is attached.
  int CloseConnect();
  int OpenLinkInt();
  int CloseLinkInt();
  // A device with modules: at least one module online. No I/O.
  bool GetConnectState();
  bool GetModuleConnectState(int module) const;
  int GetDeviceID() const { return m_nDevID; }

  // ---- requests (time-outs in ms) ----------------------------------------------
  int ReadFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline);
  int WriteFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply);
  int ReadModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool checkOnline);
  int WriteModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply);
  // Group reads: the codes are cut into address-contiguous runs (in the
  // order given), each read at once, with single reads when a run fails.
  int ReadMutiFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs, bool checkOnline);
  int ReadModuleMutiFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs, bool checkOnline);
  // One contiguous run (split into reads of at most kMaxRegistersPerRead).
  int ReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs, bool checkOnline);
  int ReadModuleContinuFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs, bool checkOnline);
  int ReadModuleMutiSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs,
                                bool checkOnline);
  int WriteModuleMutiSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs,
                                 bool checkOnline);
  int ReadUnRealData(BYTE* buffer, unsigned short first, unsigned short second, unsigned timeoutMs, bool checkOnline);
  int ReadModuleUnRealData(int module, BYTE* buffer, unsigned short first, unsigned short second, unsigned timeoutMs,
                           bool checkOnline);
  // Writes one code to each module in list order, stopping at the first error.
  int PollCastFunCode(CFunCode* code, unsigned timeoutMs, bool checkOnline, bool waitReply);

  // ---- real-time monitor --------------------------------------------------------
  int AddFunMonitor(CFunCode* code);
  // Adds the entry unless one with the same module and register address is
  // listed; returns the number of entries. Another code of that module and
  // address (the same register known to a page and to the monitor) is not
  // read again: it shares the listed entry's reads, and takes its last value
  // at once.
  int AddModuleFunMonitor(int module, CFunCode* code);
  void GetFunMonitor(std::vector<_RealFunCode>& out) const;
  // Empties the list; when it returns, the monitor touches none of the codes
  // that were listed.
  void ClearAllFunMonitor();
  // Takes every entry of `code` off the list (any module); when it returns,
  // the monitor touches that code no more, so its owner may free it.
  void RemoveFunMonitor(const CFunCode* code);
  // Pauses the monitor at its next safe point (waiting up to the timings'
  // monitorPauseWaitMs for it) and resumes it. 0, or -1 on failure.
  int SusPendSrvThread();
  int ResumeSrvThread();
  bool IsMonitorSuspended() const;
  // Replaces this service's reply timings (before its requests run).
  void SetReplyTimings(const tagReplyTimings& timings);
  tagReplyTimings GetReplyTimings() const;
  // True while the service's line has brought copies of replies lately (see kDistrustGuardMs).
  bool IsLineDistrusted() const;
  // CPU time the monitor thread has used, in seconds.
  double MonitorCpuSeconds() const { return m_MonitorThread.CpuSeconds(); }
  // 0, 2, 4 pause the monitor, 1, 3, 5 resume it; other values do nothing (0).
  int SendAppMessage(APPMSG msg);

  // ---- stops owed to modules ----------------------------------------------------------
  // A stop that a window could not get through (its module or the link
  // offline, the write refused or unanswered) is left with the service,
  // which outlives the window: the monitor writes it as soon as the module
  // answers again, before the module's codes are read, and keeps it until a
  // write is accepted. A write refused while the module answers counts as
  // one of `tries`; then the stop is given up, logged and handed to the
  // given-up handler (below). Offline passes do not count. A later stop of
  // the same module and register replaces the earlier one. A disconnect or the service's end writes every stop still
  // kept once more, on the stop lane, before the link goes: a module that
  // takes none of them then loses its link, and its own communication
  // time-out stops it.
  static constexpr int kKeptStopTries = 3;
  static constexpr unsigned kKeptStopWriteMs = 1000;
  //
  // A module that acts on a command word only when a second word tells it
  // to (a Kelq module's run command and its strobe) is given the stop with
  // that word as `then`: it goes right after the stop and only once the
  // stop was accepted in the same turn (the strobe would otherwise act on
  // the command the module still holds), and the stop stays kept until
  // both were accepted.
  struct tagKeptStop {
    int module = -1;
    unsigned regAddr = 0;
    unsigned value = 0;
    int triesLeft = 0;
    bool hasThen = false;  // the word that makes the module act on the stop
    unsigned thenRegAddr = 0;
    unsigned thenValue = 0;
  };
  // Keeps a copy of `stop` (its amend value is the value written) and of
  // `then` (may be null); `label` names the module to the user.
  void KeepModuleStop(int module, const CFunCode& stop, int tries = kKeptStopTries, const CFunCode* then = nullptr,
                      const QString& label = QString());
  // Told (on the monitor thread, no lock held) of a kept stop given up after
  // its tries: the module may still hold what the stop was to set back (a
  // run command), and the user must hear of it. One handler for the
  // process; an empty one removes it.
  using StopGivenUpHandler = std::function<void(const QString& label, const tagKeptStop& stop)>;
  static void SetStopGivenUpHandler(StopGivenUpHandler handler);
  // The kept stop of that module and register goes (its window wrote it, or
  // a new start of that register was asked for).
  void DropModuleStop(int module, unsigned regAddr);
  std::vector<tagKeptStop> KeptModuleStops() const;

  // ---- observers --------------------------------------------------------------------
  int AttachObServer(IObServer* observer);
  // Null removes every observer. Always 0.
  int DetachObServer(IObServer* observer);

  // ---- oscilloscope -----------------------------------------------------------------
  // -1 offline, -2 already running, else StartOscSpec's result.
  int StartOsc();
  // 0, or -1 when the stop failed. With reconnect the sampling threads are
  // stopped too, and the monitor resumed (or the connection reopened).
  int StopOsc(bool reconnect);
  bool GetOscRunnigState() const { return m_bOscRunning.load(); }

  // ---- settings ------------------------------------------------------------------------
  // SrvThreadFlg of config/LogConfig.ini: the monitor may run.
  static bool IsSrvThreadOn();
  // SimDataFlg, read when the service was built.
  bool IsSimulation() const { return m_bSimulation; }
  // The waiting periods the service was made with.
  const DataSrvTimings& Timings() const { return m_Timings; }

 protected:
  // SusPendSrvThread with a wait of its own for the safe point (ms).
  int PauseMonitor(unsigned waitMs);
  // Callers that wait for the monitor to reach its pause.
  int PauseWaiters() const { return m_MonitorGate.Waiting(); }
  // Stops sampling, closes the connection and ends the monitor thread; safe to
  // call more than once. Every derived destructor calls it first.
  void ShutdownService();
  // Hands the service's record to the observers (on an oscilloscope thread).
  void NotifyOscData(OSC_DATA* record);
  // Empties the record's channel map.
  void ClearOscData(OSC_DATA* record);
  // Records a change between online and offline (key 0: the device, else a
  // module's bus id).
  void UpdateOnlineState(bool online, int key);

  // The link in use (null before the first connect) and its lock.
  CJadrIOBase* Link() const { return m_pLinker.load(); }
  CJadrMutex* LinkMutex() const;
  // The running flag of the oscilloscope; clearing it wakes every sleep of
  // the oscilloscope threads (OscSleep) and the link's waiting readers.
  void SetOscRunning(bool running);
  // Sleeps up to ms while the oscilloscope runs; false when it stopped.
  bool OscSleep(unsigned ms);
  // A flag that is true while the oscilloscope does not run (for the rings'
  // cancellable waits).
  const std::atomic<bool>* OscStopFlag() const { return &m_bOscStopped; }
  // Wakes the waiting readers of the service's own rings (derived classes).
  virtual void WakeOscWaiters() {}
  // Stores one received oscilloscope frame of `bytes` bytes in `ring` whole,
  // or drops it (and says so in the log) when the ring has no room for all
  // of it: a part of one would shift every frame after it.
  static void StoreWholeFrame(CRingBuffer& ring, const BYTE* frame, int bytes);

  // One exchange under the link lock with the given lock lines: empties the
  // receive ring first (ClearLineBeforeRequest; awaitsReply: false for a
  // frame whose reply nobody waits for; awaitsOwed: false for a write,
  // which its echo tells from any earlier answer). -1 without a link; -2
  // when the calling service thread was asked to pause or stop before it
  // sent a request that awaits a reply.
  int LockedExchange(const char* lockLine, const char* unlockLine, const std::function<int()>& exchange,
                     bool awaitsReply = true, bool awaitsOwed = true);
  // Takes the link lock (re-entrant); false when the calling worker's cancel
  // flag is set before it got it.
  static bool LockLink(CJadrMutex* mutex);
  // The link lock for one exchange, taken as LockLink takes it and released
  // when the object goes; Owns() is false when the wait was given up.
  class CLinkLock {
   public:
    explicit CLinkLock(CJadrMutex* mutex);
    ~CLinkLock();
    CLinkLock(const CLinkLock&) = delete;
    CLinkLock& operator=(const CLinkLock&) = delete;
    bool Owns() const { return mutex_ != nullptr; }
    // Releases the lock before the object goes (once).
    void Unlock();

   private:
    CJadrMutex* mutex_;
  };
  // Slice of a worker's wait for the link lock between looks at its flag (ms).
  static constexpr unsigned kLinkWaitSliceMs = 10;
  // The code updates after a read (success: amend value and read flag) and
  // after a write of `sent` (success: current value := `sent`; see
  // CFunCode::AmendWritten).
  static void AfterRead(CFunCode* code, int result);
  static void AfterWrite(CFunCode* code, int result, unsigned sent);
  // LockedExchange for a write of `code`'s amend value; `sent` is what the
  // frame carried (ValueToSend), so that an edit made meanwhile stays
  // pending.
  int WriteExchange(const char* lockLine, const char* unlockLine, CFunCode* code, const std::function<int()>& exchange,
                    bool waitReply, unsigned& sent);
  // Logs a write that simulation keeps from the drive.
  void LogSimulatedWrite(const CFunCode* code, int module) const;

  // One register read of `registers` (1 to kMaxRegistersPerRead) registers from
  // `address` of `station` on `link`, through this service's protocol: sends the
  // read frame (a failed send logs sendErrorLine with the address), waits up to
  // timeoutMs for the reply and unpacks its data into echo. kSrvOk, kSrvOffline
  // without a link, kSrvNoReply when nothing was sent or nothing came back, else
  // kSrvBadReply (refused count, error frame, wrong length).
  int ReadRegisterRun(CJadrIOBase* link, int station, WORD address, int registers, unsigned timeoutMs,
                      const char* sendErrorLine, _EchoData& echo);

  // Writes the request `frame` whose reply TakeReply looks for next, noting
  // when it went out (the reply's latency counts from then). The bytes written.
  static int SendRequest(CJadrIOBase& link, const _AppBuf& frame);
  // Reads the reply to `request` (sent on `link` by `prtc`), `expected` bytes,
  // within timeoutMs: bytes that cannot begin it are dropped as they come, an
  // exception reply is taken as soon as its five bytes are in, and at the
  // time-out a start of the request's own frame is handed over as it is (a
  // short reply, a shorter error frame). kSrvNoReply when nothing came (the
  // answer is then owed: OweReply); kSrvBadReply when a whole, checked frame
  // of the reply's length answers another request (the line is drained, and
  // a read may ask again). kSrvOk with the reply, which may still be an error
  // reply or short: the caller checks it.
  int TakeReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, int expected, unsigned timeoutMs,
                _AppBuf& reply);
  // Discards what the line still brings until it has been silent for
  // silenceMs (0: the guard time), at most limitMs in all (0: the guard
  // time); the bytes discarded are appended to `discarded` when given, and
  // judged (NoteDiscarded).
  void DrainLine(CJadrIOBase& link, std::vector<BYTE>* discarded = nullptr, unsigned silenceMs = 0,
                 unsigned limitMs = 0);
  // The same without a judgement of the bytes; returns how many were discarded.
  int DrainLineFor(CJadrIOBase& link, std::vector<BYTE>* discarded, std::chrono::microseconds silence,
                   std::chrono::milliseconds limit);
  // The line brought bytes nobody asked for. Only a copy of a reply the
  // link took (duplicatedReply) marks the line as bringing copies for the
  // trust time (IsLineDistrusted); anything else is logged and costs nothing
  // more.
  void NoteStrayBytes(CJadrIOBase& link, bool duplicatedReply = false);
  // NoteStrayBytes for discarded bytes: a duplicated reply when they hold a
  // reply the link took lately, besides the echoes of writes that still owe
  // them (a write's late echo is no copy, whatever echo it repeats).
  void NoteDiscarded(CJadrIOBase& link, const std::vector<BYTE>& bytes);
  // `bytes` without the whole, checked frames among them that are echoes
  // still owed (OweEcho).
  std::vector<BYTE> WithoutOwedEchoes(const CJadrIOBase& link, const std::vector<BYTE>& bytes) const;
  // Takes (and returns) what waits in the receive ring now (a stream's
  // frames among it go to the stream: ReadOffLine).
  static std::vector<BYTE> TakeWhatWaits(CJadrIOBase& link);

  // ---- an oscilloscope stream that shares the line with the replies ----
  // A bus whose modules stream to the panel's station while requests go on
  // (the keep-monitor flag) brings the stream's frames and the replies in one
  // receive ring. While the streaming service has shared its line, every
  // exchange on the line hands the stream's whole frames it meets to that
  // service instead of dropping them as noise.
  void ShareLineWithStream(bool shared);
  // The stream's frame at `bytes` (n of them): its length when one has come
  // whole, -1 when one may begin there but has not come whole yet, 0 when
  // none begins there. The base streams nothing on a shared line.
  virtual int SharedStreamFrameAt(const BYTE* bytes, int n) const;
  // A whole frame of the stream that an exchange took off the line (with the
  // link lock held).
  virtual void TakeSharedStreamFrame(const BYTE* frame, int length);
  // Whether a service streams on `link` (ShareLineWithStream).
  static bool LineHasStream(const CJadrIOBase& link);
  // SharedStreamFrameAt of the service that streams on `link`; 0 when none does.
  static int LineStreamFrameAt(const CJadrIOBase& link, const BYTE* bytes, int n);
  // Reads the stream's frame of `length` bytes at the front of `link` and
  // hands it to the service that streams there.
  static void PassLineStreamFrame(CJadrIOBase& link, int length);
  // Reads at most max of the bytes that wait on `link` into out, handing the
  // whole frames of a stream among them on (PassLineStreamFrame); it stops
  // before a frame of the stream that has not come whole, which stays on the
  // line (its bytes then in *kept, when given; else 0). Returns the count
  // read into out.
  static int ReadOffLine(CJadrIOBase& link, BYTE* out, int max, int* kept = nullptr);
  // A reply (an echo) may still come within ms that nobody will take: the
  // next request that awaits a reply waits for it first (an exchange given
  // up, a write whose echo did not come within its window). After a
  // confirmation whose two answers differed (afterConfirmation), a frame
  // that comes for it distrusts the line: the first answer was a copy.
  // `request`, when given, is the request whose reply is owed, and
  // `replyLength` that reply's length (0: not known; given for an exchange
  // given up, whose late answer is kept as its reply: RememberLateAnswer;
  // not for a frame sent several times without waiting, whose echoes repeat
  // each other).
  void OweReply(CJadrIOBase& link, unsigned ms, bool afterConfirmation = false, const _AppBuf* request = nullptr,
                int replyLength = 0);
  // A confirmation sent at once went unanswered: besides its own answer, the
  // read's may still come (its first reply may have been a copy). When only
  // one of the two comes while the next read waits, the other is missed.
  static void OweTwice(const CJadrIOBase& link);
  // Keeps the whole, checked frames among `bytes` that answer `request` with
  // `length` bytes (an owed answer that came late) as that request's
  // replies, so that a copy of one that meets another request is in doubt.
  void RememberLateAnswer(CJadrIOBase& link, const _AppBuf& request, int length, const std::vector<BYTE>& bytes);
  // A write went out (`request`) that nobody waits for: its echo
  // (`echoLength` bytes) may still come within ms. Until then a request that
  // finds that echo before its own reply drops it as the write's, never as
  // another request's answer.
  static void OweEcho(CJadrIOBase& link, const _AppBuf& request, int echoLength, unsigned ms);
  // Whether `frame` (whole, with a valid check sum) is the echo of a write
  // that still owes it (OweEcho), as `prtc` matches replies.
  static bool IsOwedEcho(const CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& frame);
  // After a complete, accepted reply (`length` bytes at `reply`): true when
  // the line stays silent for the quiet time kept right after the reply (the
  // repeat quiet time when the reply repeats the link's previous reply; none
  // on a serial line of known baud, where the next request keeps it), or
  // when what follows is noise (it is discarded); false when what follows
  // holds another frame that answers the same request, so which of the two
  // is the answer cannot be told (the line is then drained as after a
  // refused reply, DrainLine).
  // A reply that may be a copy of an earlier one is in doubt: on a
  // distrusted line one that carries the bytes the link took within the copy
  // window for another request; on a trusted line one that repeats the
  // link's last reply or one taken within the copy gap (for another
  // request) and, on a paced line, one
  // that came sooner than the wire allows, or late. When `suspect` is given, such a reply is not looked
  // after: *suspect is set, and the caller confirms it (ConfirmReadReply);
  // otherwise it is looked after as a repeated one. An accepted reply is
  // kept, with its request, as the link's newest.
  bool ReplyStandsAlone(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply, int length,
                        bool* suspect = nullptr);
  // While one of these lives, the replies the thread takes are taken as they
  // come, never looked after: the drive follows them with data of its own at
  // once (the oscilloscope's stream after its start command), which would
  // otherwise be drained as unasked bytes for as long as the stream flows.
  class CStreamFollowsReply {
   public:
    CStreamFollowsReply();
    ~CStreamFollowsReply();
    CStreamFollowsReply(const CStreamFollowsReply&) = delete;
    CStreamFollowsReply& operator=(const CStreamFollowsReply&) = delete;

   private:
    bool before_;
  };
  // ReplyStandsAlone for the reply to the read `request` (sent, `expected`
  // bytes): a reply in doubt is confirmed by sending the request once more
  // after the line has been silent for the distrust guard; that answer is
  // the register's (`reply` replaced). A stop that waits for the link
  // meanwhile ends the read as ambiguous (asked again by ReadExchange after
  // the stop). kSrvOk, or why the read failed.
  int ConfirmReadReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, _AppBuf& reply, int expected,
                       unsigned timeoutMs);
  // The last exchange of the calling thread refused a frame as another
  // request's answer, or as ambiguous (NoteAmbiguous): a read may ask again
  // on a fresh exchange. TakeAmbiguous returns and clears the mark.
  static void NoteAmbiguous();
  static bool TakeAmbiguous();
  // LockedExchange for a read: asked again up to kAmbiguousRetries times
  // while it is refused as ambiguous.
  int ReadExchange(const char* lockLine, const char* unlockLine, const std::function<int()>& exchange);
  // Before a request is sent (under the link lock): what the line still
  // holds is discarded. On a serial line of known baud the line must also
  // have been silent for the quiet time since its last byte: what comes
  // meanwhile (the tail of a stray burst, a copy of a reply) is discarded
  // too, so that none of it is taken for the start of the request's reply.
  // Bounded by kReplyQuietMs in all for a line that keeps bringing bytes.
  // A request that awaits a reply of the shape of a read (awaitsOwed), and
  // is no stop (CJadrMutex::CUrgent), first waits for the answer an earlier
  // exchange still owes (OweReply: one that timed out, or that a pause or a
  // stop gave up), until it has come or that exchange's time-out and the
  // guard time have passed, so that it never meets this request. A write,
  // whose echo names its register and value, and a frame whose reply nobody
  // takes wait for nothing.
  void ClearLineBeforeRequest(CJadrIOBase& link, bool awaitsReply = true, bool awaitsOwed = true);
  // The reply to the write `frame` (sent): done (kSrvOk) only when its own
  // echo comes back whole and alone; kSrvNoReply when nothing came, else
  // kSrvBadReply (error reply, another request's echo, wrong length or CRC).
  int TakeWriteEcho(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& frame, int expected, unsigned timeoutMs,
                    WORD address);
  bool ModuleOnline(int module) const;
  void SetModuleOnline(std::size_t index, bool online);
  bool DeviceOnline() const { return m_bDevOnline.load(); }

  const bool m_bSimulation;
  int m_nStation = 0;
  std::vector<_ModuleInf> m_ModuleList;
  std::atomic<bool> m_bOscRunning{false};
  std::atomic<bool> m_bBusy{false};
  std::unique_ptr<CPrtcBase> m_pPrtc;  // made by the derived class
  OSC_DATA m_OscData;
  const bool m_bKeepMonitor;
  const int m_nDevID;
  const DataSrvTimings m_Timings;

 private:
  const CJadrIOBase* m_pStreamLine = nullptr;  // the line ShareLineWithStream shared (its thread only)

  bool ContiguousRun(const std::vector<CFunCode*>& codes) const;
  // Cuts codes into contiguous runs of at most kMaxRegistersPerRead registers.
  static std::vector<std::vector<CFunCode*>> CutIntoRuns(const std::vector<CFunCode*>& codes);
  int ReadRunAndFallBack(int module, std::vector<CFunCode*> run, unsigned timeoutMs);
  int ReadSingleForGroup(CFunCode* code, unsigned timeoutMs);
  void DetachFromLink();

  void MonitorMain();
  // False on the monitor thread once a pause or stop is asked for: a pass
  // cut short then publishes no online state (its requests may have given up
  // waiting for the link), and a close that went on meanwhile stays closed.
  bool MonitorMayPublish() const;
  void MonitorDevicePass(const std::vector<_RealFunCode>& entries);
  void MonitorModulePass(const std::vector<_RealFunCode>& entries);
  // The monitor's keep-alives: a connected station is asked within half the
  // station watchdog of the timings (CKeepAliveSchedule), its heartbeat on
  // the keep-alive lane, whatever else waits for the line.
  // The heartbeat of station `index` (a module, or the device when the
  // service has none) with its online state and a module's kept stops: 1
  // online, 0 offline, -1 a pause or stop cut it short.
  int BeatStation(std::size_t index);
  // Beats every connected station (but `skip`) whose keep-alive has fallen
  // due; false when a pause or stop wants the monitor.
  bool KeepStationsAlive(std::size_t skip = CKeepAliveSchedule::kNone);
  // KeepStationsAlive for the stations but `station` while a request of
  // `station` holds the line; whether any had fallen due.
  bool KeepOthersAlive(std::size_t station);
  // One monitored read of station `index` (`module`, -1: the device): the
  // station's keep-alive, on the keep-alive lane, when it has fallen due.
  int MonitorRead(std::size_t index, int module, CFunCode* code);
  // Sleeps ms, beating the stations (but `skip`) whose keep-alives fall due
  // meanwhile; false when a pause or stop ends it.
  bool SleepKeepingStationsAlive(unsigned ms, std::size_t skip = CKeepAliveSchedule::kNone);
  CKeepAliveSchedule m_KeepAlive{CKeepAliveSchedule::PeriodFor(m_Timings.stationWatchdogMs, m_Timings.keepAliveLeadMs)};

  std::atomic<CJadrIOBase*> m_pLinker{nullptr};
  // True when the quiet time after a reply is kept before the next request
  // (a serial line of known baud, and no fixed quiet time).
  bool QuietKeptBeforeRequest() const;
  // The quiet time kept right after a reply (zero when the next request keeps it).
  std::chrono::microseconds QuietAfterReply(bool repeated, int requestBytes, int replyBytes) const;
  std::atomic<unsigned> m_nReplyQuietMs{0};
  // How long the reply TakeReply took came after its request (-1: unknown);
  // used under the link lock only.
  std::chrono::microseconds m_ReplyLatency{-1};
  // When the request of the reply TakeReply took last was written (used under
  // the link lock only).
  std::chrono::steady_clock::time_point m_ReplyWrittenAt{};
  // Whether TakeReply dropped bytes before the reply it took (used under the
  // link lock only).
  bool m_ReplyAfterDropped = false;
  std::atomic<unsigned> m_nReplyGuardMs{kReplyGuardMs};
  std::atomic<unsigned> m_nReplyDrainLimitMs{kReplyDrainLimitMs};
  std::atomic<unsigned> m_nDistrustGuardMs{kDistrustGuardMs};
  std::atomic<unsigned> m_nTrustAfterMs{kTrustAfterMs};
  bool LineDistrusted(const CJadrIOBase& link) const;
  // How long the replies taken are remembered to tell a copy of one: the
  // longer of the distrust guard and the trust time.
  std::chrono::milliseconds CopyWindow() const;
  // Keeps `reply`, taken as the answer of `request` `latency` after it went
  // out (-1: not known), as the link's newest; `mayBeCopy`: it may have been
  // a copy of that request's last answer.
  void RememberTaken(CJadrIOBase& link, const _AppBuf& request, const BYTE* reply, int length,
                     std::chrono::microseconds latency = std::chrono::microseconds(-1), bool mayBeCopy = false);
  // The verdict on the reply JudgeReply last left in doubt, for its
  // confirmation (used under the link lock only).
  CLineLedger::Verdict m_Suspect;
  // Takes the whole, checked frames among `bytes` (discarded, or drained as
  // an owed answer) that answer requests which went unanswered as their late
  // answers (CLineLedger::CountLateAnswers).
  void CountLateAnswers(CJadrIOBase& link, const std::vector<BYTE>& bytes);
  // Whether `again`, the answer of a confirmation sent at once for the read
  // `request` (first written at `readWrittenAt`), may itself be a copy of a
  // reply taken for another request.
  bool ConfirmationInDoubt(const CJadrIOBase& link, const _AppBuf& request, const _AppBuf& again,
                           std::chrono::steady_clock::time_point readWrittenAt) const;
  // After `taken`, the answer to the read `request`: whether the line
  // brings, within `within` and the repeat margin, a frame that answers the
  // request with other bytes, or anything else than copies of `taken` (a
  // spoilt frame may be that answer); what comes is discarded.
  bool DriveAnswersStillComing(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, const _AppBuf& taken,
                               std::chrono::microseconds within);
  // ReplyStandsAlone; `timingDoubts` false: a reply's timing makes it looked
  // after only, never in doubt (a confirmation's answer).
  bool JudgeReply(CJadrIOBase& link, CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply, int length,
                  bool* suspect, bool timingDoubts);
  // Waits for (and discards) the reply owed by a given-up exchange.
  void WaitForOwedReply(CJadrIOBase& link);
  // Whether a reply owed failed to come while it was waited for and
  // `reply` (`length` bytes) has its shape (once: the read that meets it
  // takes the note): 0 not, 1 so, 2 so and it was one of two owed
  // (OweTwice).
  static int TakeOwedMissed(const CJadrIOBase& link, CPrtcBase& prtc, const BYTE* reply, int length);
  // Discards what the line brings until it has been silent for the distrust
  // guard (bounded by the guard and the drain limit); false, at once, when a
  // stop waits for the link meanwhile (CJadrMutex::CUrgent).
  // (`silence`, when longer than the guard, is waited for instead).
  // Never returns true before `notBefore`; `silenceOnly`: `silence` is
  // waited for even when shorter than the guard. A keep-alive that waits for
  // the link meanwhile has it first (CJadrMutex::LetKeepAlivesGo), unless the
  // caller is a keep-alive or a stop, or the keep-alive is of the station the
  // caller's request goes to while the wait is one that keep-alive would
  // wait as well (the distrust guard on a distrusted line, no later bound):
  // the request serves it. `beforeHandOver` then notes what the
  // caller's request may still bring and returns until when (it is waited
  // for too). So do the calling monitor's keep-alives of other stations
  // (CWhileLineWaits). Their answers break no silence when none could be
  // taken for `request`'s (null: not known).
  bool WaitForCopiesToPass(CJadrIOBase& link, std::chrono::milliseconds silence = std::chrono::milliseconds(0),
                           std::chrono::steady_clock::time_point notBefore = {}, bool silenceOnly = false,
                           const _AppBuf* request = nullptr,
                           const std::function<std::chrono::steady_clock::time_point()>& beforeHandOver = {});
  // ClearLineBeforeRequest on a trusted line.
  void KeepQuietBeforeRequest(CJadrIOBase& link);
  bool m_bAttached = false;  // counted in the link's attach count
  _Comm_Address_ m_DevAddr;
  std::atomic<bool> m_bDevOnline{false};

  std::mutex m_JournalMutex;
  // The state last recorded in the session journal, per key (0: the device,
  // else a module's bus id), so that each key's first state and then each
  // change is recorded once.
  std::map<int, bool> m_JournalOnline;

  std::mutex m_ObserverMutex;
  std::vector<IObServer*> m_ObServers;

  // Writes the kept stops of a module that answers (monitor thread).
  void WriteKeptStops(int module);
  // Writes every kept stop once (the monitor paused), before the link goes,
  // within one kept stop's write time-out in all.
  void FlushKeptStops();
  struct tagKeptStopEntry {
    int module;
    std::shared_ptr<CFunCode> code;
    int triesLeft;
    std::shared_ptr<CFunCode> then;  // null: the stop alone
    QString label;
  };
  static tagKeptStop KeptStopOf(const tagKeptStopEntry& e);
  // Writes a kept stop and, once it was accepted, its `then` word.
  int WriteKeptStop(const tagKeptStopEntry& e, unsigned timeoutMs);
  mutable std::mutex m_KeptStopMutex;
  std::vector<tagKeptStopEntry> m_KeptStops;

  mutable std::mutex m_MonitorListMutex;
  std::vector<_RealFunCode> m_RealFunList;    // the master list
  std::vector<_RealFunCode> m_SharedFunList;  // codes that share a listed entry's reads
  // After a monitored read of `code`: the codes that share its entry take its value.
  void ShareMonitorRead(int module, const CFunCode* code);
  // Whether a code sharing the entry of `code` is monitored (its entry is read for it).
  bool SharedWanted(int module, const CFunCode* code) const;
  std::mutex m_PassMutex;                   // held by the monitor thread during a pass
  std::atomic<bool> m_bListCleared{false};  // ends the running pass early
  CPauseGate m_MonitorGate{true};
  CWorkerThread m_MonitorThread{"monitor"};
  bool m_bShutDown = false;
  // Set once the service let go of its link at its stop: requests return
  // kSrvOffline from then on.
  std::atomic<bool> m_bLinkReleased{false};
  // Holds (Hold) and whether the owner destroyed the service meanwhile.
  std::mutex m_HoldMutex;
  int m_nHolds = 0;
  bool m_bDestroyed = false;
  void ReleaseHold();

  std::atomic<bool> m_bOscStopped{true};
  std::mutex m_OscWaitMutex;
  std::condition_variable m_OscWaitCv;
};
