// CDataSrvTQ170Osc: the data service of a TQ170 inverter.
//
// It is the servo service (CDataSrvServoNew) speaking the inverter's own
// frames: a parameter is read and written with the TQ170 frames of
// CPrtcTQ170Osc (station 0xAC, functions 0x41 and 0x42, one 16-bit register
// per request; a 32-bit code cannot be written and fails before anything is
// sent), and the oscilloscope is configured, started and stopped with the
// 8-byte command frames of CPrtcPX (0xAC, 0x31 to 0x34, four data bytes).
// The inverter needs no access word and no word order; contiguous reads are
// not provided, so group reads go code by code.
//
// While the oscilloscope runs, the drive streams 68-byte data frames
//   0xA5, 0xCD, frame number (0 to 255, wrapping), 64 data bytes, 1 spare
// whose 32 little-endian 16-bit words belong in turn to the enabled channels
// (channel order): 32, 16, 10 or 8 samples per channel for 1 to 4 channels
// (with three, the last two words are not used). Two threads carry them:
//  - the receive thread sorts the link's bytes: whole data frames go into the
//    oscilloscope buffer; command echoes and stray replies are dropped;
//  - the parse thread takes one frame at a time, fills lost frames (a jump
//    of the frame number) with copies of the frame that came next, so the
//    curves keep their time base, and hands each frame to the observers as a
//    stream record (OSC_KIND_STREAM) on the parse thread. A number below the
//    expected one (the drive started again, or the count wrapped) is taken
//    as it comes.
// A stream that brings no frame for the idle limit (the timings'
// streamIdleLimitMs, 3000 ms in production), or a frame that is not one, ends
// the sampling: the observers get a record with the abort flag, the drive is
// told to stop and the monitor resumes.
//
// Requests are refused (-4) while the oscilloscope runs, and so are
// configuration writes: the receive thread is then the only reader of the
// link. Both threads end by looking at the running flag; every wait inside
// them is cut short by a stop, and they are joined with a bound; nothing is
// ever killed.
//
// The mechanical-characteristic analyses are the servo service's, unchanged,
// on its own sampling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "linkhub/datasrvservonew.h"
#include "portlayer/ringbuffer.h"

class CPrtcPX;

// Baud codes of the TQ170 oscilloscope.
enum : std::int32_t { TQ170_BAUD_115200 = 1, TQ170_BAUD_57600 = 2, TQ170_BAUD_19200 = 3 };

// The data frame of the TQ170 stream.
constexpr int kTq170FrameBytes = 68;
constexpr BYTE kTq170FrameMark[2] = {0xA5, 0xCD};
constexpr int kTq170FrameNumberAt = 2;
constexpr int kTq170FrameDataAt = 3;
constexpr int kTq170FrameDataBytes = 64;
constexpr int kTq170FrameNumbers = 256;  // frame numbers wrap here
constexpr int kTq170Channels = 4;
// The oscilloscope's command frames (PX write modes) and their functions.
constexpr int kTq170CmdChannels = 5;  // 0x31: the four channel enables
constexpr int kTq170CmdRate = 6;      // 0x32: baud code, sample-rate code, 0, 0
constexpr int kTq170CmdStart = 7;     // 0x33
constexpr int kTq170CmdStop = 8;      // 0x34
constexpr BYTE kTq170FnChannels = 0x31;
constexpr BYTE kTq170FnRate = 0x32;
constexpr BYTE kTq170FnStart = 0x33;
constexpr BYTE kTq170FnStop = 0x34;
// The register read as the heartbeat when no heartbeat code was given.
constexpr WORD kTq170HeartbeatRegister = 0xA001;

// What the parse thread keeps between two frames.
struct TQ170_PARSE_STATE {
  bool channels[kTq170Channels] = {};  // the enables at the start of the sampling
  CRingBuffer* buffer = nullptr;       // the oscilloscope buffer (whole data frames)
  int expected = 0;                    // the next expected frame number
};

class CDataSrvTQ170Osc : public CDataSrvServoNew {
 public:
  // A command's reply time-out and the heartbeat read's time-out in
  // production (ms; each service uses its timings' tq170CommandReplyMs and
  // tq170HeartbeatReadMs).
  static constexpr unsigned kCommandReplyMs = DataSrvTimings{}.tq170CommandReplyMs;
  static constexpr unsigned kTq170HeartbeatMs = DataSrvTimings{}.tq170HeartbeatReadMs;
  // Stop commands (each followed by the timings' stopCommandGapMs).
  static constexpr int kStopCommands = 3;
  // How long a stop waits for each oscilloscope thread before it says so in
  // the log (it then waits on until the thread has ended).
  static constexpr unsigned kOscThreadJoinMs = 300;
  // The parse thread's look at the oscilloscope buffer (ms). How long a
  // stream may bring no frame before the sampling ends is the timings'
  // streamIdleLimitMs.
  static constexpr unsigned kFramePollMs = 5;
  // The receive thread: its look at the link, and the time-outs with which it
  // takes a frame and drops a reply (ms).
  static constexpr unsigned kReceivePollMs = 20;
  static constexpr unsigned kFrameReadMs = 1000;
  static constexpr unsigned kDropReadMs = 2000;
  static constexpr int kOscBufSize = 102401;

  CDataSrvTQ170Osc(int deviceId, const _Comm_Address_& address, CFunCode* heartbeat,
                   const DataSrvTimings& timings = DataSrvTimings());
  ~CDataSrvTQ170Osc() override;
  // Also joins the stream's receive and parse threads.
  void StopService() override;

  // ---- protocol slots -------------------------------------------------------------
  // WriteOscConfig with the record's four fields. The servo's records are
  // refused (-1): the TQ170 oscilloscope has its own commands and no trigger.
  using CDataSrvServoNew::SetOscConfig;
  int SetOscConfig(TQ170_OSC_CONFIG* record) override;
  // The baud of a serial address becomes the oscilloscope's baud code (19200,
  // 57600 or 115200; any other is refused before anything is sent; another
  // kind of address gives code 0); on success the connection is closed, and
  // the caller reconnects at the new rate.
  int SetBaudRate(_Comm_Address_* address) override;
  // Reads the heartbeat code (or register 0xA001) with the timings' tq170HeartbeatReadMs:
  // false only when the drive does not answer; an answer that is not a value
  // stops a running oscilloscope.
  bool HeartBeat() override;
  // The inverter needs no access word: only logged.
  int OnOfflineToOnline() override;
  // Not provided (-3): a group read falls back to single reads.
  int DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned timeoutMs) override;
  // Start: the start command, awaiting its reply. Stop: kStopCommands stop
  // commands, the timings' stopCommandGapMs apart, without awaiting replies;
  // the last result.
  int SendOscStartStop(bool start) override;
  // Starts the receive and the parse thread; false (and the log's last
  // error) when either could not start.
  bool StartOscThreads() override;
  // Joins the servo's threads and both oscilloscope threads, and empties the
  // oscilloscope buffer.
  void StopOscThreads() override;

  // ---- the oscilloscope's own operations ------------------------------------------------
  // Flags bit 0: the channel enables (bytes of `channels`); bits 1 and 2: the
  // baud and sample-rate command, with baudCode when bit 1 is set (else the
  // stored code) and rateCode when bit 2 is set (else the stored code).
  // 0; -1 at the first failed command; -4 while the oscilloscope runs.
  virtual int WriteOscConfig(int channels, int baudCode, int rateCode, int flags);
  virtual int GetChannelCfgCmd() { return kTq170CmdChannels; }
  virtual int GetRateCfgCmd() { return kTq170CmdRate; }
  virtual int GetStartCmd() { return kTq170CmdStart; }
  virtual int GetStopCmd() { return kTq170CmdStop; }
  // One flag per channel: its enable byte is non-zero.
  virtual void GetChannelEnables(bool out[kTq170Channels]);
  // Takes one frame from state.buffer into `record` (kind OSC_KIND_STREAM,
  // wComplete := the next expected frame number, one vector per enabled
  // channel), filling a gap with a copy of the frame that came. 0; -1 when
  // the sampling ends: stopped from outside (quietly), no frame for the idle
  // limit or a frame without its mark (the record's abort flag set, the
  // observers told).
  virtual int ParseOscFrames(TQ170_PARSE_STATE& state, OSC_DATA* record);

  // ---- state (no I/O) --------------------------------------------------------------------
  int GetBaudCode() const;
  int GetRateCode() const;
  // True while the receive or the parse thread runs.
  bool OscThreadsRunning() const;
  // How long a stream may bring no frame before the sampling ends (ms).
  unsigned IdleLimitMs() const { return m_Timings.streamIdleLimitMs; }

 protected:
  bool HasServoOscRegisters() const override { return false; }
  void WakeOscWaiters() override;

 private:
  // Sends one command frame (PX mode) with four data bytes; 0 or -1.
  int SendCommand(int mode, const BYTE data[4], bool waitReply);
  void ReceiveMain();
  void ParseMain();
  // Reads and drops up to `count` bytes of the link, waiting up to waitMs
  // (cut short by a stop) for them.
  void DropLinkBytes(CJadrIOBase& link, int count, unsigned waitMs);
  // Ends the sampling on bad or missing data: the observers are told.
  int AbortSampling(OSC_DATA* record);

  std::unique_ptr<CPrtcPX> m_pCmdPrtc;  // the oscilloscope's command frames
  // The first byte of the drive's replies (command echoes are dropped whole).
  const BYTE m_byOscStation;
  mutable std::mutex m_ConfigMutex;  // the stored configuration below
  BYTE m_byChannels[kTq170Channels] = {};
  int m_nBaudCode = 0;
  int m_nRateCode = 0;

  CRingBuffer m_OscBuf{kOscBufSize};
  CWorkerThread m_RecvThread{"tq170-receive"};
  CWorkerThread m_OscParseThread{"tq170-parse"};
};
