// CBusStation: one module on the maker's module bus, as the simulated bus
// answers for it: its parameter registers, the heartbeat register, the
// oscilloscope configuration registers, a 64-byte nameplate, data blocks, the
// multi-command frame (0x43) and the module oscilloscope that streams
// 126-byte data frames after the start broadcast.
//
// Each station has its own responder (handlers, fault switches, counters),
// so one station can fall silent while the others answer. The operator panel
// is a station too (kPanelStation): it answers the clock frame and the
// configuration writes that go to it. Thread-safe: the line's thread answers
// requests while the stream thread takes frames and a test reads the state.
#pragma once

#include <QDateTime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drivesim/registermodel.h"
#include "drivesim/registermodelloader.h"
#include "drivesim/simresponder.h"

namespace drivesim {

// Station of the operator panel (clock frame, configuration writes).
constexpr BYTE kPanelStation = 0xF7;
// Register that a module heartbeat reads when the module has no code of its own.
constexpr WORD kBusHeartbeatRegister = 0xF000;
constexpr WORD kBusHeartbeatValue = 0x0001;
// The module command register: a command value (1, 2, 3 ...) whose meaning
// the module defines. Only a station whose parameters define it has it; any
// other refuses a write to it (exception 0x02).
constexpr WORD kModuleCommandRegister = 0x7001;
// The stop command of the workbench's monitor: 0 written here stops the
// module. A station keeps the last value written (a CStationWatch logs it).
constexpr WORD kBusStopAllRegister = 0x2800;

// Oscilloscope configuration registers of a module.
constexpr WORD kOscBaudRegister = 1;
constexpr WORD kOscIntervalRegister = 2;
constexpr WORD kOscChannelRegister = 3;  // 6 registers: the channels' variable addresses, 0 = off
constexpr int kOscChannels = 6;
constexpr WORD kOscRunModeRegister = 9;
constexpr WORD kOscTokenRegister = 10;
constexpr WORD kOscDestinationRegister = 11;  // 11 + 2i: bus id of destination i
constexpr WORD kOscBufferTimeRegister = 12;   // 12 + 2i: buffer time i
constexpr int kOscTableEntries = 100;
constexpr WORD kOscLastConfigRegister = kOscBufferTimeRegister + 2 * (kOscTableEntries - 1);

// Broadcast commands (the two data bytes of a 0x68 frame); any other value
// is a baud broadcast.
constexpr WORD kBroadcastOscStart = 0x0101;
constexpr WORD kBroadcastOscStop = 0x0102;
constexpr WORD kBroadcastOscClear = 0x0103;

// The module oscilloscope's data frame: station, 0x67, frame number (high
// first), 120 sample bytes (16-bit samples low byte first, interleaved in
// channel order), CRC.
constexpr BYTE kOscDataTag = 0x67;
constexpr BYTE kOscNotReadyTag = 0xE7;
constexpr int kOscFrameBytes = 126;
constexpr int kOscSampleBytes = 120;
constexpr int kOscFrameHeader = 4;
constexpr int kOscAnnounceBytes = 6;  // station, 0x67, frame number, CRC: sent before a data frame
constexpr int kOscNotReadyBytes = 5;  // station, 0xE7, code, CRC

// The sample bus I/O module's definitions, relative to the program folder.
inline constexpr const char* kBusModuleDefinition =
    "device/VivuZazudu_DEZir/Module/IOModule/BM-IO16/FuncCodeInf 1.0/FunCodeInf.xml";
inline constexpr const char* kBusModuleFamily = "BusModule";

// Nameplate registers (function 0x45 from register 0x0010) and the bytes a
// new station carries.
constexpr WORD kNameplateRegister = 0x0010;
constexpr int kNameplateBytes = 64;
// Bytes of data one data-block frame carries.
constexpr int kDataFrameBytes = 120;
// Data-block error codes.
constexpr BYTE kDataBlockNoSuchBlock = 10;
constexpr BYTE kDataBlockBusy = 11;

class CBusStation {
 public:
  // A station with the oscilloscope configuration and heartbeat registers
  // and the bus handlers; LoadModel adds a device's parameter registers.
  explicit CBusStation(BYTE station);
  ~CBusStation();
  CBusStation(const CBusStation&) = delete;
  CBusStation& operator=(const CBusStation&) = delete;

  BYTE Station() const { return station_; }
  // The parameter registers from `loader`, plus the station's own registers.
  bool LoadModel(IRegisterModelLoader& loader, QString* error = nullptr);
  // The sample bus module's registers (BM-IO16 of share/device).
  bool LoadSampleModel(QString* error = nullptr);
  CRegisterModel& Model() { return model_; }
  CSimResponder& Responder() { return responder_; }
  CFaultSwitch& Faults() { return responder_.Faults(); }

  // Nameplate: the bytes the station holds (registers beyond them read 0xFF).
  void SetNameplate(const std::vector<BYTE>& bytes);
  std::vector<BYTE> NameplateBytes(int registers) const;

  // Data blocks: frame k of a block carries its bytes from k x 120 on; a
  // frame past the end carries none. 0 and the bytes, or an error code.
  void SetDataBlock(int block, std::vector<BYTE> bytes);
  BYTE DataFrame(int block, int frame, std::vector<BYTE>& out) const;
  void SetDataBlockBusy(bool busy);
  // Answers the data-block requests in place of the blocks set (a recording
  // oscilloscope): true when it answered (`error` 0 and the frame's bytes, or
  // an error code); false leaves the request to the blocks.
  using BlockSource = std::function<bool(int block, int frame, std::vector<BYTE>& out, BYTE& error)>;
  void SetDataBlockSource(BlockSource source);
  // The values the module oscilloscope streams: sample n (counted from the
  // last clear) of the channel whose address register holds `variable`. Null
  // restores the counting pattern below.
  using SampleSource = std::function<int(int variable, long long n)>;
  void SetOscSampleSource(SampleSource source);

  // Whether the station speaks the multi-command frame (else it refuses it).
  void SetMultiCommandSupported(bool on);
  bool MultiCommandSupported() const;
  // The width (16 or 32) of the code at `address`; 0 when there is none.
  int CodeWidthAt(WORD address) const;

  // A station whose oscilloscope does not stop on the stop broadcast (it
  // counts it all the same).
  void SetIgnoresStop(bool on);
  // Broadcasts seen: a command's count, and the last baud broadcast.
  void OnBroadcast(WORD value);
  int BroadcastCount(WORD command) const;
  WORD LastBroadcastBaud() const;

  // The module oscilloscope's pace on the line: one data frame every
  // `periods` frame periods of the bus (1: every period; a slower module),
  // and a station that falls silent (sends no data frame while it runs).
  void SetStreamEvery(int periods);
  int StreamEvery() const;
  void SetStreamSilent(bool silent);
  bool StreamSilent() const;

  // A fault of the module oscilloscope's stream, by name: "skip_frames"
  // takes the `count` frames from frame number `at` on (numbers counted from
  // the last clear) off the line: their numbers and samples pass unsent, so
  // the next frame that goes out carries a number `count` higher than the one
  // before (once; a clear does not bring it back). "none" clears it. False
  // for another name or a count below 1.
  bool SetStreamFault(const std::string& name, int at = 0, int count = 1);
  // Frames the fault kept off the line.
  int FramesSkipped() const;

  // The module oscilloscope.
  bool OscRunning() const;
  // Channels 1 to 6 whose address register is not 0, in order.
  std::vector<int> EnabledChannels() const;
  // The module oscilloscope's own pace: it samples its enabled channels every
  // interval-register milliseconds, and a frame holds 120 / (2 c) samples a
  // channel (c enabled), so a frame is due every 120 / (2 c) x interval ms;
  // 0 while no channel or no interval is set.
  int OscFramePeriodMs() const;
  // The next data frame (126 bytes; `corrupt` spoils its CRC); empty when the
  // oscilloscope does not run or no channel is enabled. Channel c's sample n
  // (n counted from the last clear) is c x 0x1000 + n mod 0x1000.
  std::vector<BYTE> NextOscFrame(bool corrupt);
  int FramesMade() const;

  // The operator panel's clock: the last time set and how often.
  QDateTime LastClock() const;
  int ClockCount() const;
  void OnClock(const QDateTime& time);

 private:
  void AddOwnRegisters();

  const BYTE station_;
  CRegisterModel model_;
  CSimResponder responder_;
  mutable std::mutex mutex_;
  std::vector<BYTE> nameplate_;
  std::map<int, std::vector<BYTE>> blocks_;
  bool blockBusy_ = false;
  BlockSource blockSource_;
  SampleSource sampleSource_;
  bool multiCommand_ = true;
  std::map<WORD, int> broadcasts_;
  WORD baud_ = 0;
  bool oscRunning_ = false;
  bool ignoresStop_ = false;
  int streamEvery_ = 1;
  bool streamSilent_ = false;
  int frameNumber_ = 0;
  int sampleNumber_ = 0;
  int framesMade_ = 0;
  int skipAt_ = 0;     // "skip_frames": the first frame number left off
  int skipCount_ = 0;  // frames still to leave off from there (0: no fault)
  int framesSkipped_ = 0;
  QDateTime clock_;
  int clockCount_ = 0;
};

// Appends the CRC-16/MODBUS of `bytes`, low byte first (the frames a
// station sends of its own accord).
void AppendModbusCrc(std::vector<BYTE>& bytes);

}  // namespace drivesim
