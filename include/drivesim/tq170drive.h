// CTq170Drive: the simulated drive answers as a TQ170 inverter: its
// parameter frames (station 0xAC, read 0x41 and write 0x42, address and value
// low byte first, error frames 0xC1 and 0xC2), the oscilloscope's command
// frames (0x31 channel enables, 0x32 baud and sample-rate codes, 0x33 start,
// 0x34 stop, each echoed) and, while the oscilloscope runs, the stream of
// 68-byte data frames:
//   0xA5, 0xCD, frame number (wrapping at 256), 32 little-endian words, 0x00.
//
//   drivesim::CDriveSim line;
//   drivesim::CTq170Drive tq(line);    // before line.Start(); destroyed before the line
//   line.LoadModel(TQ170 definitions); line.Start();
//
// On a line it shares with bus modules (Line470) the workbench's line
// service asks it at the line's own station with Modbus frames (0x03, 0x06,
// 0x10) and the module bus's (0x6A, 0x69): they reach the same registers,
// live outputs and commands as its own frames.
//
// Parameters come from the line's register model; register 0xA001 (the
// workbench's heartbeat when it has no heartbeat code) is the drive's own.
// Word w of the frame numbered n is Tq170FrameWord(n, w), so tests know
// every value the drive sends. The drive samples its enabled channels every
// rate code x 2 ms (the 0x32 command) and sends a frame when its samples
// are taken: with c channels enabled (0x31) a frame carries 64 / (2 c)
// samples a channel and goes out every 64 / (2 c) x code x 2 ms
// (Tq170FramePeriodUs), unless SetFramePeriodUs fixes the period; before a
// rate or a channel is set it streams at the line's full rate. Stream faults: a gap in the frame numbers
// (SkipFrames), a first frame number near the wrap (SetFirstFrameNumber),
// bytes that carry no frame (SendNoise), silence (PauseStream).
//
// The inverter runs (inverterramp.h): register 0x2000 takes its commands, in
// the drive's own parameter frame or as a Modbus write (0x06) of a line that
// speaks Modbus to it (1
// forward run, 2 reverse run, 3 and 4 the jogs, 5 coast stop, 6 ramp stop, 7
// fault reset; another value is refused with error 3), and the output
// frequency ramps with the parameters F0-08, F0-09, F0-10, F0-12, F0-17,
// F0-18 and the motor's F1-02 to F1-04. Every parameter request shows the
// output at the drive's time in U0-00 to U0-06, U0-08 (bit 1, the relay,
// while running) and U0-10 (0 stopped, 1 forward run, 2 reverse run, 3 in
// fault, see SetFault); F7-11 reports the firmware version.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "drivesim/inverterramp.h"
#include "win/types.h"

namespace drivesim {

class CFrameStreamThread;
class CDriveWriteLog;

class CDriveSim;

// The TQ170 sample inverter's definitions, relative to the program folder.
inline constexpr const char* kTq170Definition = "device/Inv_ProductLine/TQ170/FuncCodeInf 1.0/FunCodeInf.xml";
inline constexpr const char* kTq170Family = "TQ170";

constexpr BYTE kTq170DriveStation = 0xAC;
constexpr WORD kTq170DriveHeartbeatRegister = 0xA001;
constexpr WORD kTq170CommandRegister = 0x2000;
constexpr WORD kTq170FirmwareRegister = 0xF70B;  // F7-11, two decimals
constexpr WORD kTq170DefaultFirmware = 100;      // 1.00
constexpr int kTq170DriveFrameBytes = 68;
// Frame period of the stream at the full rate of a 115200-baud line (68
// bytes of 10 bits each), in microseconds.
constexpr int kTq170FullRateFramePeriodUs = kTq170DriveFrameBytes * 10 * 1000000 / 115200;

// Codes of the drive's error frames (byte 4), from its register model.
enum : BYTE {
  kTq170ErrorAddress = 2,   // no such register
  kTq170ErrorValue = 3,     // value out of range
  kTq170ErrorReadOnly = 4,  // read only
};

// The sample period of the drive's oscilloscope: rate code x 2 ms.
constexpr int kTq170SampleUnitUs = 2000;
// The frame period of the stream with `channels` channels enabled (1 to 4)
// at sample-rate code `rateCode` (1 or more): the time the samples of one
// frame take; the full rate otherwise.
int Tq170FramePeriodUs(int channels, int rateCode);

// Word `word` (0 to 31) of the data frame numbered `frame` (0 to 255).
WORD Tq170FrameWord(int frame, int word);
// The data frame numbered `frame` as the drive sends it.
std::vector<BYTE> Tq170DataFrame(int frame);

class CTq170Drive {
 public:
  // Installs the inverter's handlers on the line; the stream goes out on the
  // line. Before line.Start().
  explicit CTq170Drive(CDriveSim& line);
  ~CTq170Drive();  // ends the stream; the handlers stay usable
  CTq170Drive(const CTq170Drive&) = delete;
  CTq170Drive& operator=(const CTq170Drive&) = delete;

  // ---- settings ----------------------------------------------------------------------
  // A fixed frame period (tests that want frames fast); 0 returns to the
  // drive's own pace.
  void SetFramePeriodUs(int us);
  // The period the stream runs at now.
  int StreamPeriodUs() const;
  // The next start numbers its frames from `number` (0 by default).
  void SetFirstFrameNumber(int number);
  // When the frame numbered `at` is due, `count` numbers are left out (the
  // frame after the gap goes at once).
  void SkipFrames(int at, int count);
  // While on, each frame period brings 68 bytes that hold no frame.
  void SendNoise(bool on);
  void PauseStream(bool paused);
  // The next `count` parameter requests get the error frame with `code`.
  void ErrorNext(int count, BYTE code);
  // The value of one of the drive's own registers (0xA001); any other
  // register set here shadows the model's (and the ramp's) value.
  void SetRegister(WORD address, WORD value);
  // The firmware version F7-11 reports (raw, two decimals: 100 is 1.00).
  void SetFirmwareVersion(WORD raw);
  // The drive's time in seconds, which the ramp runs on: by default the time
  // since the drive was made; tests may hand in their own clock.
  void SetClock(std::function<double()> seconds);
  // The output at the drive's time now.
  tagInverterOutputs Output() const;
  // The inverter's fault (0 clears it): U0-11 holds it, U0-10 reads 3
  // (fault) and the output drops at once (a coast stop); while it lasts the
  // run and jog commands start nothing. The fault reset command (7) clears it.
  void SetFault(WORD code);
  WORD Fault() const;

  // ---- what the drive saw --------------------------------------------------------------
  // The data bytes of every command of `function` (0x31 to 0x34), oldest first.
  std::vector<std::array<BYTE, 4>> Commands(BYTE function) const;
  int Reads(WORD address) const;                // read requests of a register
  std::vector<int> Writes(WORD address) const;  // accepted writes, oldest first
  // Every accepted write with its time (writelog.h).
  CDriveWriteLog& WriteLog();
  int ParameterRequests() const;  // every 0x41 and 0x42 request
  int FramesSent() const;
  bool Streaming() const;

  struct Core;

 private:
  CDriveSim& line_;
  std::shared_ptr<Core> core_;
  std::unique_ptr<CFrameStreamThread> stream_;  // after core_: stops first
};

}  // namespace drivesim
