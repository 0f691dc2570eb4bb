// CServoDrive: the simulated drive answers as a servo drive: its Modbus
// requests with the servo's own 8-byte error frame, the access word, the
// word order of 32-bit parameters, the oscilloscope (H3210 to H3222 with
// recorded blocks read back in sectors by function 0x7B, and the stream of
// 137-byte frames in every stream mode) and the state machine of the
// mechanical-characteristic analyses.
//
//   drivesim::CDriveSim line;
//   drivesim::CServoDrive servo(line);   // before line.Start(); destroyed before the line
//   line.LoadModel(definitions); line.Start();
//
// Parameters other than the servo's own registers below come from the
// line's register model; with the word order "low half first" (H0C26 = 1)
// the two registers of every 32-bit code are swapped on the wire.
//
// The drive is locked until the access word is written to H0241: every other
// write is refused with error 7 ("system locked"), a wrong word with error 1.
//
// Oscilloscope: H3220 := 1 starts it in the mode of H3210. A block mode
// records for SetRecordMs (H3221 reads 0, then 1, then 2 when the block is
// ready; H3222 then holds the trigger point) and answers sector requests
// (sector 0 to 63; error 32 while nothing is recorded, 8 for a sector
// beyond). A stream mode sends one frame per frame period until H3220 := 2.
//
// Analysis: H2F28 reads ready (bit 14); H2F51 the analysis rate; H2F54 := 1
// with H2F08 = 1 starts it; it needs H2F00 := 50 at least every
// SetBeatTimeoutMs, else its data go bad (H2F55 bit 2); after SetAnalysisMs
// H2F55 reads 3 and the blocks of the analysis (H3207 picks one) can be read.
// The blocks are the responses of the simulated mechanism (servoanalyses.h,
// servomechanism.h), or the counter blocks when SetAnalysisSource("counter").
//
// Samples come from the drive's signals, chosen by name (SetSignals):
//  - "counter" (the default): a block sample is ServoBlockSample(block,
//    channel, index, width), a stream sample ServoStreamSample(frame,
//    channel, index, width) (channel from 0), and the registers keep what
//    they were set to;
//  - "axis": the axis model (axismodel.h, servoaxis.h) moves the motor. The
//    monitor registers of group H0B show the axis at the drive's time, and
//    the oscilloscope samples the channels' variables every H3211 base
//    periods (1 / H32-09) from the base period at which it started.
// Either way StreamSample and BlockSample give what the drive sends, so
// tests know every value.
//
// The stream sends one frame each time its samples are taken: a frame of n
// samples a channel goes out every n * H3211 / H32-09 seconds (unless
// SetFramePeriodUs fixes the period).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivesim/axismodel.h"
#include "drivesim/servojog.h"
#include "drivesim/servomechanism.h"
#include "drivesim/servotuning.h"
#include "win/types.h"

namespace drivesim {

class CFrameStreamThread;
class CServoCamTable;
class CDriveWriteLog;

class CDriveSim;

// The servo's own registers.
constexpr WORD kServoHeartbeatRegister = 0x0100;        // H0100 (when the model has none)
constexpr WORD kServoUnlockRegister = 0x0229;           // H0241
constexpr WORD kServoWordOrderRegister = 0x0C1A;        // H0C26
constexpr WORD kServoBlockIndexRegister = 0x3207;       // H3207
constexpr WORD kServoModeRegister = 0x320A;             // H3210 .. H3219 = 0x320A .. 0x3213
constexpr WORD kServoTriggerPositionRegister = 0x3213;  // H3219
constexpr WORD kServoOscControlRegister = 0x3214;       // H3220: 1 start, 2 stop
constexpr WORD kServoOscStateRegister = 0x3215;         // H3221
constexpr WORD kServoTriggerPointRegister = 0x3216;     // H3222
constexpr WORD kServoBeatRegister = 0x2F00;             // H2F00
constexpr WORD kServoAnalysisStateRegister = 0x2F1C;    // H2F28
constexpr WORD kServoAnalysisRateRegister = 0x2F33;     // H2F51
constexpr WORD kServoAnalysisGoRegister = 0x2F36;       // H2F54
constexpr WORD kServoAnalysisDataRegister = 0x2F37;     // H2F55
constexpr WORD kServoBaseFrequencyRegister = 0x3209;    // H32-09, the oscilloscope's base frequency in Hz
constexpr WORD kServoDividerRegister = 0x320B;          // H3211, the sampling coefficient
constexpr WORD kServoFirmwareRegister = 0x0100;         // H01-00, the firmware version (two decimals)
constexpr WORD kServoFaultRegister = 0x0B22;            // H0B-34, the fault code the fault recorder reads
constexpr WORD kServoRunStateRegister = 0x0B32;         // H0B-50: 0 not ready, 1 ready, 2 running, 3 fault
constexpr WORD kServoCurrentFaultRegister = 0x0B33;     // H0B-51, the fault the drive reports now
constexpr WORD kServoFaultResetRegister = 0x0C33;       // H0C-51 := 1 resets the fault (the monitor's Fault reset)
constexpr WORD kServoRunStateFault = 3;
// The base frequency when the model has no H32-09, and the firmware version
// the drive reports unless told otherwise (1.00).
constexpr int kServoDefaultBaseHz = 8000;
constexpr WORD kServoDefaultFirmware = 100;
// The access word the drive expects unless told otherwise (the workbench's default).
constexpr WORD kServoDefaultUnlockWord = 0x2F5D;
// Frame period of a stream at the full rate of a 115200-baud line (137
// bytes of 10 bits each), in microseconds.
constexpr int kServoFullRateFramePeriodUs = 137 * 10 * 1000000 / 115200;

// The servo's error codes (byte 5 of its error frame).
enum : BYTE {
  kServoErrorPassword = 1,
  kServoErrorCommand = 2,
  kServoErrorCrc = 3,
  kServoErrorAddress = 4,
  kServoErrorParameter = 5,
  kServoErrorReadOnly = 6,
  kServoErrorLocked = 7,
  kServoErrorEeprom = 8,
};

std::int32_t ServoBlockSample(int block, int channel, int index, int width);
std::int32_t ServoStreamSample(int frame, int channel, int index, int width);

class CServoDrive {
 public:
  // Installs the servo's handlers (0x03, 0x06, 0x10, 0x7B) on the line's own
  // station; the stream goes out on the line. Before line.Start().
  explicit CServoDrive(CDriveSim& line);
  ~CServoDrive();  // ends the stream; the handlers stay usable
  CServoDrive(const CServoDrive&) = delete;
  CServoDrive& operator=(const CServoDrive&) = delete;

  // ---- settings ------------------------------------------------------------------
  void SetUnlockWord(WORD word);
  // H0C26 as the drive reports it (0 high half first, 1 low half first, any
  // other value is invalid and leaves the wire order high half first).
  void SetWordOrder(int value);
  void Lock();
  bool Locked() const;
  void SetRecordMs(int ms);         // a recorded block is ready this long after the start
  void SetTriggerPoint(int point);  // H3222 after a recording
  // The stream's frame period; 0 (the default): each frame goes out when its
  // samples are taken (n samples * H3211 / H32-09).
  void SetFramePeriodUs(int us);
  void PauseStream(bool paused);  // a streaming drive falls silent (or goes on)
  // A reader's flow control: from now on the stream sends at most `frames`
  // more frames, then falls silent until allowed more (-1, the default: no
  // bound). A reader that takes each allowance whole before the next loses
  // nothing on the line, however slowly it runs.
  void AllowStreamFrames(int frames);
  void CorruptNextStreamFrames(int n);  // check sums swapped
  // The next `times` requests of `sector` are answered with error `code`
  // (a 10-byte answer), or not at all when code < 0.
  void FailSector(int sector, int times, int code);
  // The next `count` parameter requests get the servo error frame with `code`.
  void ServoErrorNext(int count, BYTE code);
  // The next `times` writes to `address` (-1: all) are refused with `code`
  // (0: accepted again).
  void RefuseWritesTo(WORD address, BYTE code, int times = -1);
  // The next `times` reads of `address` (-1: all) are refused with `code`
  // (0: answered again).
  void RefuseReadsOf(WORD address, BYTE code, int times = -1);
  int ReadRefusalsLeft(WORD address) const;  // -1: for good
  void SetAnalysisMs(int ms);                // the analysis's data are ready this long after its start
  void SetBeatTimeoutMs(int ms);             // without a heartbeat for this long the data go bad
  void SetAnalysisDataError(bool on);
  // A servo register's raw value (H2F28, H2F51, H3221 ... as the tests need).
  void SetRegister(WORD address, WORD value);
  // The firmware version H01-00 reports (raw, two decimals: 100 is 1.00).
  void SetFirmwareVersion(WORD raw);

  // ---- faults -----------------------------------------------------------------------
  // The drive's present fault (0: none). H0B-51 reports it and H0B-50 says
  // "fault" while there is one (the state before it comes back when it is
  // cleared); with `newestRecord` H0B-34, the code of the newest fault record,
  // holds it too (a drive that keeps its own records leaves H0B-34 to them).
  // The servo state word H2F-28 reads neither ready nor on with its fault
  // bit (0x0400), H2F-50 reads 3 and the speed jog's H30-00 "fault"; a fault
  // stops every motion: the tuning pages' servo and the speed jog's go off
  // (the jog's stays off until 65 or 128 after the fault), and the axis
  // stands where it was (its live registers; the oscilloscope's samples go
  // on). H0C-51 := 1, the monitor's Fault reset, clears it as SetFault(0).
  void SetFault(WORD code, bool newestRecord = true);
  WORD Fault() const;

  // ---- signals ----------------------------------------------------------------------
  // Without an axis model the oscilloscope sends a counter pattern; with
  // this on it samples the registers of the variables instead (servoaxis.h:
  // variable 3 is H0B-00, the motor speed), as a drive whose registers are
  // kept by someone else (the RZ330's shaft) shows them.
  void SetScopeFromRegisters(bool on);
  // "counter", "axis" (above) or "mechanism" (the axis is the two-mass
  // mechanism of the analyses, mechanismaxis.h); false for another name.
  bool SetSignals(const QString& name);
  QString Signals() const;
  // The axis model's parameters by name and its profile (axismodel.h); its
  // history starts again from rest. False for an unknown name or a value
  // out of range.
  bool SetAxisParameter(const std::string& name, double value);
  double AxisParameter(const std::string& name) const;
  bool SetAxisProfile(const std::vector<double>& levelsRpm);
  // Another axis model (a class derived from CAxisModel); null keeps the
  // present one. Its history starts again from rest.
  void SetAxisModel(std::unique_ptr<CAxisModel> model);
  // The drive's time in seconds, which the axis model runs on: by default
  // the time since the drive was made; tests may hand in their own clock.
  void SetAxisClock(std::function<double()> seconds);
  double AxisTime() const;
  // The axis after k base periods, and the length of one (1 / H32-09).
  tagAxisOutputs AxisAtStep(std::int64_t k) const;
  double AxisStepSeconds() const;
  // The base period at which the oscilloscope last started, and its
  // sampling coefficient then (H3211, at least 1).
  std::int64_t OscStartStep() const;
  int OscCoefficient() const;
  // What the drive sends in the mode of the last start: sample `index` of
  // `channel` (0..3) in stream frame `frame` (from 0), or in the recorded
  // block; 0 for a channel the mode does not carry.
  std::int32_t StreamSample(int frame, int channel, int index) const;
  std::int32_t BlockSample(int channel, int index) const;

  // ---- the tuning pages' axis (servotuning.h): enable, watchdog, jog, runs, self-adaptation ----
  tagJogAxis JogAxis() const;  // at the drive's time now
  void SetJogWatchdogSeconds(double s);
  void SetJogAdaptMoves(int n);
  void SetJogTrueInertiaRatio(double ratio);  // load / motor
  void SetJogUnstableInertia(bool on);
  // A state-word fault 'A' (bits 00) or 'B' (bits 11), or 0 for none; a fault
  // switches the servo off.
  void SetJogFault(char fault);

  // ---- what the drive saw ---------------------------------------------------------------
  WORD Register(WORD address) const;
  // The values written to a register, oldest first (accepted writes only).
  std::vector<int> Writes(WORD address) const;
  int SectorRequests() const;
  int StreamFramesSent() const;
  bool Streaming() const;
  bool Analysing() const;  // an analysis runs (not yet ready or abandoned)
  // The drive is set to excite the motor: H2F54 (the analysis start) and
  // H2F08 (the analysis enable) both 1. A test's end writes both back to 0.
  bool Exciting() const;
  int BeatCount() const;  // H2F00 := 50 writes
  // The cam table (camtable.h) and the time-stamped log of every register
  // write the drive accepted (writelog.h).
  CServoCamTable& CamTable();
  // ---- the speed jog (servojog.h) ------------------------------------------------------------
  // The state H30-00 reports by name: "not_ready", "ready" (the default),
  // "son_terminal", "fault"; false for another name.
  bool SetServoState(const QString& name);
  // The keep-alive watchdog: `periods` silent periods of `periodMs` stop and
  // disable the servo (0 ms: no watchdog). 3 × 500 ms unless set.
  void SetJogWatchdog(int periodMs, int periods = 3);
  bool JogEnabled() const;  // the servo is on
  int JogSpeedRpm() const;  // the motor's speed: ±H46-04 while jogging, else 0
  bool JogTripped() const;  // the watchdog stopped it (until 65 or 128)
  CDriveWriteLog& WriteLog();
  bool LowWordFirst() const;  // the word order H0C26 gives

  // ---- the mechanism of the analyses (servoanalyses.h) ---------------------------------
  bool SetAnalysisSource(const QString& name);  // "mechanism" (the default) or "counter"
  QString AnalysisSource() const;
  bool SetMechanismParam(const QString& name, double value);  // j1, j2, k, c, b1, b2, tau_i, rated_torque
  tagMechanismParams MechanismParams() const;
  tagLoopSettings LoopSettings() const;     // from the drive's parameters now
  tagAnalysisRecord LastRecording() const;  // the blocks of the last analysis started
  // H2F60 (bit 0: the newer tests; 1 by default): the model's H2F-60 when
  // its definitions have one, else the drive's own register.
  void SetAnalysisCapability(WORD bits);

  struct Core;

 private:
  CDriveSim& line_;
  std::shared_ptr<Core> core_;
  std::unique_ptr<CFrameStreamThread> stream_;  // after core_: stops first
};

}  // namespace drivesim
