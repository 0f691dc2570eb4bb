// CDataSrvServoNew: the data service of a servo drive on a Modbus line.
//
// Parameters are read and written with Modbus RTU frames whose error reply
// is the servo's own (CPrtcServoNew). A 32-bit parameter travels as two
// registers in the drive's word order, read from H0C26 every time the drive
// comes online, right after the access word has been written to H0241. The
// drive's parameters are also named by their number text ("H3210"), which
// ParamNumberToAddress turns into a register address.
//
// The drive's oscilloscope is configured with H3210 to H3219 and started and
// stopped with H3220. A sampling thread then brings the samples home:
//  - block modes (0 to 4): the drive records 8192 bytes after a trigger; the
//    thread waits for H3221 = 2 and reads the block back in 64 sectors of 128
//    bytes (function 0x7B), one notification per sector for a progress
//    display and a last one with every channel (kind OSC_KIND_BLOCK);
//  - stream modes (5 to 9): the drive sends 137-byte frames on its own; the
//    sampling thread sorts them out of the link into the stream buffer and a
//    parse thread splits each into channels and hands it to the observers
//    (kind OSC_KIND_STREAM), on the parse thread.
// The mechanical-characteristic analyses (closed loop, open loop, second
// closed loop) prepare the drive with parameter writes, keep an interaction
// heartbeat (H2F00 := 50 every 600 ms) going on their own thread while the
// drive works, and read one, five or two blocks.
//
// Requests are refused (-4) while a stream runs; during a block sampling they
// pass (the busy flag). Every thread ends by looking at the running flag (the
// interaction heartbeat at its own flag) and is joined with a bound; nothing
// is ever killed. Sampling waits are cancelled when the oscilloscope stops.
//
// The access word is a setting: [Servo] UnlockWord= of config/Security.ini in
// the program folder (decimal, or hexadecimal with 0x), kDefaultUnlockWord
// when missing. Byte dumps of the log never show it.
//
// CDataSrvTQ170Osc derives from this class: it replaces the protocol object,
// the start and stop frames and the oscilloscope threads (the virtual
// operations below) and inherits the parameter access and the analyses,
// which always run on this class's own sampling thread.
#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "linkhub/datasrvbase.h"
#include "portlayer/ringbuffer.h"

class CFunCode;

// One sampling mode (the H3210 value): block or stream, each channel's
// sample width in bytes (0: the channel is not sampled), samples per channel.
struct tagServoSampleMode {
  bool stream;
  int width[4];
  int samples;
};
constexpr int kServoSampleModeCount = 10;
extern const tagServoSampleMode kServoSampleModes[kServoSampleModeCount];

// Wire layouts of the servo oscilloscope.
constexpr int kServoBlockBytes = 8192;   // one recorded block
constexpr int kServoSectors = 64;        // sectors of a block
constexpr int kServoSectorBytes = 128;   // data bytes of one sector
constexpr int kServoSectorAnswer = 137;  // answer to a sector request
constexpr int kServoSectorError = 10;    // error answer to a sector request
constexpr int kServoSectorDataAt = 7;    // first data byte of a sector answer or stream frame
constexpr int kServoStreamFrame = 137;   // one stream frame
constexpr int kServoStreamDataBytes = 128;
constexpr BYTE kServoSectorFunction = 0x7B;
constexpr BYTE kServoSectorTag = 0xAD;
// Bytes 1 to 5 of a stream frame.
constexpr BYTE kServoStreamMark[5] = {0x7B, 0xAA, 0x0F, 0x55, 0xF0};
// Sector error codes (bytes 6 and 7 of an error answer) that end a block at once.
constexpr int kSectorErrorCrc = 4;
constexpr int kSectorErrorLength = 6;
constexpr int kSectorErrorNoSector = 8;
constexpr int kSectorErrorSampling = 32;
// Log last-error code of an analysis asked for while the oscilloscope runs.
constexpr int kLastErrorAnalysisOscRunning = 7712;

class CDataSrvServoNew : public CDataSrvBase {
 public:
  // Time-out of the reads and writes by parameter number in production (ms;
  // each service uses its timings' servoParamTimeoutMs).
  static constexpr unsigned kParamTimeoutMs = DataSrvTimings{}.servoParamTimeoutMs;
  // The heartbeat read's time-out in production (each service uses its
  // timings' servoHeartbeatReadMs).
  static constexpr unsigned kHeartbeatMs = DataSrvTimings{}.servoHeartbeatReadMs;
  // Stop writes of H3220 := 2 (each followed by the timings' stopCommandGapMs).
  static constexpr int kStopWrites = 3;
  // How long a stop waits for the sampling and the parse thread (ms) before
  // it says so in the log (it then waits on until they have ended).
  static constexpr unsigned kSampleThreadJoinMs = 1000;
  static constexpr unsigned kParseThreadJoinMs = 500;
  static constexpr unsigned kBeatThreadJoinMs = 200;
  // Waiting for a recorded block: H3221 is read every servoBlockPollMs of the
  // timings, every kBlockAlmostPollMs once it reads 1; H2F55 every
  // servoAnalysisPollMs.
  static constexpr unsigned kBlockAlmostPollMs = 20;
  // Failed reads of H2F55 in a row after which the wait gives up, and the
  // pause after each.
  static constexpr int kAnalysisReadFailures = 10;
  static constexpr unsigned kAnalysisRetryMs = 50;
  // A sector: the pause after taking the link (ms) and the answer's time-out
  // in production (each service uses its timings' servoSectorSettleMs and
  // servoSectorAnswerMs), the silence that ends an answer once it has begun,
  // failures per block.
  static constexpr unsigned kSectorSettleMs = DataSrvTimings{}.servoSectorSettleMs;
  static constexpr unsigned kSectorAnswerMs = DataSrvTimings{}.servoSectorAnswerMs;
  static constexpr unsigned kSectorAnswerGapMs = 100;
  static constexpr int kSectorFailures = 3;
  // The stream: the receive loop's look at the link (ms), the time-out of a
  // frame's rest, and the production silence after which the parse thread
  // gives up (each service uses its timings' streamIdleLimitMs).
  static constexpr unsigned kStreamPollMs = 20;
  static constexpr unsigned kStreamRestMs = 2000;
  static constexpr unsigned kStreamIdleLimitMs = DataSrvTimings{}.streamIdleLimitMs;
  static constexpr int kStreamBufSize = 102401;
  static constexpr int kSectorBufSize = 10241;
  // Analyses: the interaction heartbeat's period in production (each service
  // uses its timings' servoBeatPeriodMs), and its values.
  static constexpr unsigned kBeatPeriodMs = DataSrvTimings{}.servoBeatPeriodMs;
  static constexpr int kBeatValue = 50;
  static constexpr int kBeatEndValue = 40;
  // The access word when the setting is missing.
  static constexpr int kDefaultUnlockWord = 0x2F5D;

  // Analysis kinds.
  enum : int { ANALY_CLOSE_LOOP = 0, ANALY_OPEN_LOOP = 1, ANALY_NEW_CLOSE_LOOP = 2 };

  CDataSrvServoNew(int deviceId, const _Comm_Address_& address, int station, CFunCode* heartbeat,
                   const DataSrvTimings& timings = DataSrvTimings());
  ~CDataSrvServoNew() override;
  // Ends an analysis the drive still runs (while it can be told), then the
  // monitor, the sampling, parse and interaction-heartbeat threads.
  void StopService() override;

  // ---- protocol slots -------------------------------------------------------------
  // Mode, divider and channels by the record's flags; -1 at the first failed
  // write (the log's last error names it), or without the servo's
  // oscilloscope registers (HasServoOscRegisters).
  using CDataSrvBase::SetOscConfig;
  int SetOscConfig(SERVO_OSC_CONFIG* record) override;
  // The six trigger values by the record's flags; -1 at the first failed
  // write, or without the servo's oscilloscope registers.
  int SetOscTrigger(SERVO_OSC_TRIGGER* record) override;
  // The analyses: 0 started (*result := H2F51), -1 offline, -2 the
  // oscilloscope runs, -3 the drive refused or a thread did not start.
  // parameters: [0] H2F52, [1] H2F53; the open loop takes its record.
  int StartCloseLoopRigAnaly(int* parameters, int* result) override;
  int StartOpenLoopRigAnaly(SERVO_OPENLOOP_ANALY* record, int* result) override;
  int StartNewCloseLoopRigAnaly(int* parameters, int* result) override;
  // Reads the heartbeat code (or H0100): false only when the drive does not
  // answer; an answer that is not a value stops a running oscilloscope.
  bool HeartBeat() override;
  // Writes the access word, then reads the word order. -1 when the word was refused.
  int OnOfflineToOnline() override;
  int DoReadFunCode(CFunCode* code, unsigned timeoutMs) override;
  int DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs) override;
  int DoWriteFunCode(CFunCode* code, unsigned timeoutMs, bool waitReply) override;
  // Joins the threads of an ended run before the base's start.
  int StartOscSpec() override;
  int DoStartOsc() override;
  int DoStopOsc(bool stopThreads) override;
  // False only while a stream runs.
  bool IsReady() override;
  void BindPrtcLinker() override;

  // ---- oscilloscope operations of the servo family ----------------------------------
  // Start: H3220 := 1, awaiting the reply. Stop: H3220 := 2 kStopWrites
  // times without awaiting replies, whatever the results; the last result.
  virtual int SendOscStartStop(bool start);
  // Starts the sampling thread; false (and the log's last error) when it
  // could not start.
  virtual bool StartOscThreads();
  // Joins the sampling and parse threads (they end when the running flag
  // falls) and empties both buffers. A derived class that overrides it calls
  // this one too: the analyses run on these threads.
  virtual void StopOscThreads();

  // ---- parameters by number -----------------------------------------------------------
  // The register of a number text "HGGNN": GG hexadecimal x 256 + NN
  // decimal; further characters are ignored. -1 when the text has no such form.
  static int ParamNumberToAddress(const QString& number);
  // Writes `value` to the parameter (16 or 32 bits) through WriteFunCode
  // with the timings' servoParamTimeoutMs; the online test is made when useCheckOnline and
  // checkOnlineArg are both set.
  int WriteParamByNumber(const QString& number, int value, bool is16Bit = true, bool checkOnlineArg = true,
                         bool waitReply = true, bool useCheckOnline = true);
  // Reads the parameter into *out. locked: through ReadFunCode (with the
  // online test when checkOnline); else the same locked exchange without the
  // online and ready tests (the sampling thread's reads).
  int ReadParamByNumber(const QString& number, int* out, bool is16Bit = true, bool checkOnline = true,
                        bool locked = true);

  // ---- state (no I/O) ----------------------------------------------------------------------
  // True: a 32-bit value travels with its low 16 bits first.
  bool GetWordOrder() const { return m_bWordOrder.load(); }
  int GetSampleMode() const { return m_nSampleMode.load(); }
  int GetAnalyKind() const { return m_nAnalyKind.load(); }
  bool IsAnalysing() const { return m_bAnalysis.load(); }
  bool InteractionBeatRunning() const { return m_nBeatFlag.load() != 0; }
  SERVO_OSC_CONFIG GetOscConfig() const;
  SERVO_OSC_TRIGGER GetOscTrigger() const;
  // CPU time of the parse thread and of the sampling thread (seconds; the
  // current run or the last).
  double ParseCpuSeconds() const { return m_ParseThread.CpuSeconds(); }
  double SamplingCpuSeconds() const { return m_SampleThread.CpuSeconds(); }

  // The access word from the settings.
  static int UnlockWord();

  // Splits one block of kServoBlockBytes (mode 0 to 4) into the record's
  // channels, rotated so that each starts at the trigger: offset t - p
  // (+ samples when not positive), none when p is 0. False for a stream mode.
  static bool SplitBlock(int mode, const BYTE* block, int triggerPosition, int triggerPoint, OSC_DATA& record);
  // Splits the kServoStreamDataBytes of a stream frame (mode 5 to 9) into
  // the record's channels. False for a block mode.
  static bool SplitStreamFrame(int mode, const BYTE* data, OSC_DATA& record);
  // True when a stream frame's check sum (the 16-bit sum of bytes 0 to 134,
  // low byte first) holds.
  static bool StreamChecksumOk(const BYTE* frame);

 protected:
  // True when the family sets its oscilloscope up through the servo's
  // registers H3210 to H3219 (SetOscConfig with SERVO_OSC_CONFIG,
  // SetOscTrigger); a family with an oscilloscope of its own says false.
  virtual bool HasServoOscRegisters() const { return true; }
  // What a heartbeat read's result says: not alive when nothing answered or
  // there is no link; alive while the oscilloscope runs (the drive sends data,
  // not answers); alive when the drive answered, but an answer that is not a
  // value (its oscilloscope may hold it) stops a running oscilloscope.
  bool HeartBeatAlive(int result);
  // Ends and joins the interaction heartbeat.
  void StopInteractionBeat();
  // The analysis writes of the end of an analysis sampling: H2F54 := 0,
  // H2F08 := 0, the heartbeat stopped, H2F00 := 40. False at the first
  // failed write.
  bool EndAnalysisWrites();
  // An analysis whose interaction heartbeat still runs (stopped, failed or
  // destroyed before its data came): its end is written and the heartbeat
  // stopped, whether the writes succeed or not.
  void AbandonAnalysis();
  void WakeOscWaiters() override;

  std::atomic<bool> m_bWordOrder{false};
  CFunCode* const m_pHeartBeat;
  std::atomic<int> m_nSampleMode{0};
  std::atomic<int> m_nAnalyKind{ANALY_CLOSE_LOOP};
  std::atomic<bool> m_bAnalysis{false};

 private:
  enum class SamplingKind { Single, OpenLoop, NewCloseLoop };

  int StartAnalysis(int kind, const int* parameters, std::int32_t openLoopParameter, int* result);
  int PrepareAnalysis(int* h2f51);
  int WriteStep(const char* number, int value);
  bool StartSamplingThread(SamplingKind kind);
  void SamplingMain(SamplingKind kind);
  void BlockSampling();
  void MultiBlockSampling(int blocks);
  void ReportBlockResult(int result);
  void NotifyAbort();
  bool WaitForBlock();
  int ReadBlockSectors(int block);
  int ReadSectorAnswer(CJadrIOBase& link, BYTE* out);
  void StreamReception();
  bool TakeStreamFrame(CJadrIOBase& link, BYTE* frame);
  void ParseMain();
  void BeatMain();
  bool BeatSleep(unsigned ms);
  void JoinServoThreads();
  // The oscilloscope setting writes of SetOscConfig and SetOscTrigger.
  int WriteSettings(const struct tagSettingStep* steps, std::size_t count, unsigned flags,
                    const std::function<void(std::size_t)>& stored);
  // A stand-in code for a parameter named by number ("H0C26"): its register
  // address and width. False for a number that names no register.
  static bool CodeOfNumber(const QString& number, bool is16Bit, CFunCode& code);
  // One read exchange of `registers` registers from `address`; the data
  // bytes into echo.
  int ReadRegisters(WORD address, int registers, unsigned timeoutMs, const char* sendErrorLine, _EchoData& echo);
  unsigned ValueOf(const BYTE* bytes, int count) const;

  mutable std::mutex m_SettingsMutex;  // the stored configuration and trigger
  SERVO_OSC_CONFIG m_OscConfig;
  SERVO_OSC_TRIGGER m_OscTrigger;

  CWorkerThread m_SampleThread{"servo-sampling"};
  CWorkerThread m_ParseThread{"servo-parse"};
  CWorkerThread m_BeatThread{"servo-interaction"};
  std::atomic<int> m_nBeatFlag{0};
  std::atomic<bool> m_bBeatStop{true};  // set: the heartbeat's waits end
  std::mutex m_BeatMutex;
  std::condition_variable m_BeatCv;

  CRingBuffer m_SectorBuf{kSectorBufSize};
  CRingBuffer m_StreamBuf{kStreamBufSize};
};
