// CDataSrvUnibus: the data service of a device built from modules on the
// maker's module bus. Each module has a module id inside the device and a bus
// id (its station on the line).
//
// It reads and writes codes per module (Modbus frames to the module's bus
// id), reads module nameplates and data blocks, sets the operator panel's
// clock, reads and writes up to kMaxSafeGroupCodes codes of one module in one
// multi-command exchange (0x43), configures the modules' oscilloscopes and
// streams their 126-byte data frames to the observers: a receive thread moves
// checked frames from the link into the service's own buffer, a parse thread
// splits them into channel samples and notifies the observers (one record
// per frame, kind OSC_KIND_STREAM).
//
// The keep-monitor flag of the constructors also changes three things here:
// the token-interval, destination and buffer-time writes go to the panel
// station 0xF7; the receive loop expects no announcing frame before each data
// frame; and requests are served while the oscilloscope runs.
//
// The variants (CDataSrvUnibusForCan, CDataSrvUnibusForTQ470,
// CDataSrvUnibusForSingle) change a few of the protocol slots. Services are
// made by CDevExterBusFrame.
//
// Threads: the monitor of the base; the receive and parse threads while
// sampling. Both end when sampling ends and are joined, with a bound, by
// StopOscThreads (and by the destructor); nothing is ever killed.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "linkhub/datasrvbase.h"
#include "portlayer/ringbuffer.h"

class CJadrIOBase;
class CPrtcUniBus;
class CPrtcUniBusBroCast;

// Size of the service's buffer of checked oscilloscope frames.
constexpr int kUnibusOscBufSize = 102401;
// One oscilloscope data frame: station, tag, frame number (high first), 120
// sample bytes (60 16-bit samples, low byte first), CRC.
constexpr int kUnibusOscFrameBytes = 126;
constexpr int kUnibusOscSampleBytes = 120;
constexpr int kUnibusOscSamples = kUnibusOscSampleBytes / 2;
constexpr BYTE kUnibusOscDataTag = 0x67;
constexpr BYTE kUnibusOscNotReadyTag = 0xE7;
constexpr BYTE kUnibusOscBadFrameTag = 0x00;  // the tag of a frame that failed its CRC
constexpr int kUnibusOscAnnounceBytes = 6;    // the frame that announces a data frame
constexpr int kUnibusOscNotReadyBytes = 5;
// Station of the operator panel: the clock frame, and the token-interval,
// destination and buffer-time writes of a service with the keep-monitor flag.
constexpr BYTE kUnibusPanelStation = 0xF7;
// Register that proves a module alive when it has no heartbeat code.
constexpr WORD kUnibusHeartbeatRegister = 0xF000;
// Most bytes a data-block reply carries (its length field is one byte); a
// buffer handed to ReadModuleData must hold this many.
constexpr int kUnibusDataBlockMaxBytes = 255;
// The simulated nameplate answers modules up to this id.
constexpr int kUnibusSimNameplateModules = 10;

class CDataSrvUnibus : public CDataSrvBase {
 public:
  // Time-outs and pauses of the bus (ms). A module's own heartbeat code's
  // read and a configuration write's reply: the production values (each
  // service uses its timings).
  static constexpr unsigned kHeartbeatCodeReadMs = DataSrvTimings{}.busHeartbeatCodeReadMs;
  static constexpr unsigned kHeartbeatRegisterReadMs = 200;  // register 0xF000
  static constexpr unsigned kClockReplyMs = 200;
  static constexpr unsigned kDataBlockFirstBytesMs = 200;
  static constexpr unsigned kConfigReplyMs = DataSrvTimings{}.busConfigReplyMs;
  static constexpr unsigned kAfterReplyMs = 2;    // after every answered request
  static constexpr unsigned kStartSettleMs = 10;  // between the start broadcast and the threads
  // Stop broadcasts at most, the pause between two, and the parse thread's
  // limit without frames: the production values (each service uses its timings).
  static constexpr int kStopBroadcasts = static_cast<int>(DataSrvTimings{}.busStopBroadcasts);
  static constexpr unsigned kStopPollMs = DataSrvTimings{}.busStopPollMs;
  // Looks in a row that must find the line silent before the modules count
  // as stopped (their time together longer than a frame period).
  static constexpr int kStopQuietLooks = 3;
  static constexpr unsigned kOscPollMs = 5;  // the receive loop's polling step
  static constexpr unsigned kParseIdleLimitMs = DataSrvTimings{}.busParseIdleLimitMs;
  static constexpr unsigned kOscThreadJoinMs = 300;

  // The full form: the module list becomes a copy of `modules`.
  CDataSrvUnibus(int deviceId, const _Comm_Address_& address, std::vector<_ModuleInf> modules, bool keepMonitor,
                 const DataSrvTimings& timings = DataSrvTimings());
  ~CDataSrvUnibus() override;
  // Also joins the oscilloscope's receive and parse threads.
  void StopService() override;

  // ---- protocol slots ---------------------------------------------------------------
  // The operator panel's clock from the local time: 0; -1 without a link or
  // offline, -2 the link is not the panel's, -3 not ready, -4 not sent, -5 no
  // reply, -6 a reply of the wrong length.
  int SyncTavraTime() override;
  // Broadcasts the baud when its write flag is set.
  using CDataSrvBase::SetOscConfig;
  int SetOscConfig(OSC_CONFIG* record) override;
  // One configuration write per write flag set; -1 at the first failure or
  // for a module not in the list.
  int SetModuleOscConfig(int module, OSC_CONFIG* record) override;
  // The module's nameplate of `count` registers into out (2 x count bytes).
  int ReadElecTag(int module, _AppBuf* out, int count, unsigned timeoutMs, bool checkOnline) override;
  // Frame `frameNumber` of data block `block` into buffer (which must hold
  // kUnibusDataBlockMaxBytes): the number of bytes, 0 at the end; -2 no
  // reply, -5 an error reply, -6 a bad check, -10 / -11 the module's codes.
  int ReadModuleData(int module, BYTE* buffer, unsigned short block, unsigned short frameNumber, unsigned timeoutMs,
                     bool checkOnline) override;
  bool HeartBeat() override;
  bool ModuleHeartBeat(int module) override;
  int DoReadModuleFunCode(int module, CFunCode* code, unsigned timeoutMs) override;
  int DoReadModuleContinuFunCode(int module, std::vector<CFunCode*> codes, unsigned timeoutMs) override;
  int DoWriteModuleFunCode(int module, CFunCode* code, unsigned timeoutMs, bool waitReply) override;
  int ReadModuleSpecSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs) override;
  int WriteModuleSpecSafeFunCode(int module, std::vector<CFunCode*> codes, int* results, unsigned timeoutMs) override;
  // Joins the threads of an ended run, then the base's start.
  int StartOscSpec() override;
  int DoStartOsc() override;
  int DoStopOsc(bool stopThreads) override;
  bool IsReady() override;

  // Checks a multi-command reply and takes its values: 0, or -1 (the reason
  // logged). results receives one result per code: 0, or the module's
  // error code. A reply that fails the check changes no code and no result.
  int ParseMultiSafeEcho(int module, const std::vector<CFunCode*>& codes, int* results, const _AppBuf& reply);

  // The start (clear and start broadcasts) or the stop (stop broadcasts
  // until the line falls silent): 0 or -1.
  virtual int SendOscStartStop(bool start);
  // Starts the receive and parse threads; false when they could not start.
  virtual bool StartOscThreads();
  // Ends and joins both threads (sampling must be off) and empties the
  // service's buffer.
  virtual void StopOscThreads();
  // Bus id of the module, -1 when it is not in the list.
  virtual int GetModuleBusAddr(int module);
  // Module id of a bus id, -1 when no module has it (the parse thread).
  virtual int GetModuleIdByBusAddr(int busId) const;

  // The stored configuration of a module (false when none was written).
  bool GetModuleOscConfig(int module, OSC_CONFIG& out) const;
  // The device configuration (its baud is that of the last broadcast).
  OSC_CONFIG GetOscConfig() const;
  // Frames in the service's buffer (tests, diagnostics).
  int OscBufferedBytes() const { return m_OscDataBuf.DataCount(); }
  // CPU time the receive and parse threads have used, in seconds.
  double ReceiveCpuSeconds() const { return m_RecvThread.CpuSeconds(); }
  double ParseCpuSeconds() const { return m_ParseThread.CpuSeconds(); }

 protected:
  // The short form of the variants: an empty module list.
  CDataSrvUnibus(int deviceId, bool keepMonitor, const _Comm_Address_& address, const DataSrvTimings& timings);

  // The receive loop (receive thread): moves data frames from the link into
  // the service's buffer while sampling.
  virtual void ParseOscData();
  // One configuration write: a broadcast, or a bus write (0x69) of `cmd`,
  // under the link lock, awaiting the reply when asked, after the settling
  // time unless the caller kept it. 0 or -1.
  int SendConfigCmd(bool broadcast, const _RegCmd& cmd, bool awaitReply, bool settle = true);
  // A one-register bus write to `station`, awaiting the reply.
  int WriteConfigRegister(int station, WORD reg, WORD value);
  // The receive loop's steps on the link's oscilloscope ring: false when
  // sampling stopped (waits) or the link gives nothing (takes); the loop then ends.
  bool WaitLinkBytes(CJadrIOBase& link, int count);
  bool TakeLinkFrame(CJadrIOBase& link, int count, BYTE* out);
  bool DropLinkByte(CJadrIOBase& link);
  // The frame that starts the link's oscilloscope ring: a data frame (tag
  // 0x67, left in place); a "not ready" frame (0xE7, taken and logged) or a
  // byte that starts no frame (dropped): Skipped; Ended when the link gave
  // nothing.
  enum class NextFrame { Data, Skipped, Ended };
  NextFrame LookAtNextFrame(CJadrIOBase& link);
  void PutFrame(const BYTE* frame);
  void WakeOscWaiters() override;
  // With the keep-monitor flag the modules' frames share the receive ring
  // with the replies of the requests that go on (on a serial or network
  // link): a data frame of a module of this service with a valid check sum.
  int SharedStreamFrameAt(const BYTE* bytes, int n) const override;
  void TakeSharedStreamFrame(const BYTE* frame, int length) override;

  CRingBuffer m_OscDataBuf{kUnibusOscBufSize};
  std::unique_ptr<CPrtcUniBus> m_pUniBus;
  std::unique_ptr<CPrtcUniBusBroCast> m_pBroCast;

 private:
  void Construct();
  void ParseThreadMain();
  // How long the parse thread waits for a frame before the sampling counts
  // as dead: the idle limit, or twice the slowest configured module's frame
  // period when that is longer.
  unsigned ParseIdleLimitMs() const;
  // The longest time a configured module takes to fill a frame (ms; 0
  // without a module with channels).
  unsigned SlowestFramePeriodMs() const;
  // Whether the link's receive ring or the service's buffer holds bytes (a
  // stop's look at the line).
  bool LineHoldsStream(CJadrIOBase* link) const;
  // Splits one frame into the record's channels; false when the frame's
  // module has no stored configuration or no channel.
  bool FillRecord(const BYTE* frame);
  void RecordModuleConfig(int module, const OSC_CONFIG& config, DWORD flag);
  int ModuleIndex(int module) const;
  int ReadModuleAnswer(int module, CFunCode* code, unsigned timeoutMs);
  // One Modbus read of `registers` registers of the module into echo.
  int ReadModuleRegisters(int module, WORD address, int registers, unsigned timeoutMs, const char* sendErrorLine,
                          _EchoData& echo);
  int RunMultiCommand(int module, const std::vector<CFunCode*>& codes, int* results, unsigned timeoutMs, bool write);

  mutable std::mutex m_OscConfigMutex;
  std::map<int, OSC_CONFIG> m_ModuleOscConfig;
  OSC_CONFIG m_DevOscConfig;
  CWorkerThread m_RecvThread{"unibus-receive"};
  CWorkerThread m_ParseThread{"unibus-parse"};
  int m_nSimFrameCount = 0;
};
