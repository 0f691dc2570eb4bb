// CRecordingScope: the recording oscilloscope of a drive on the module bus
// (the single-device bus drive and every bus station). It is set up through
// its 16 application codes, registers of the station's model at the
// addresses of the device's OscAppConfig.cfg:
//   1 start (1) / stop (0)   2..5 channel variables   6 sampling coefficient
//   7..9 trigger A object, condition (0 >, 1 =, 2 <), level
//   10..12 trigger B          13 combination (0 A, 1 B, 2 A and B)
//   14 carrier frequency (read)  15 fault code of the last fault trigger  16 time base
// Writing 1 to code 1 arms it. A trigger on object 1 fires on the drive's
// own fault (Fault(code); code 15 then holds it); any other object fires at
// the first sample of the drive's clock at which the object variable's
// signal meets the condition. The recording is `rows` rows of every channel
// whose variable is not the empty one, the trigger at row rows - 101, each
// row `coefficient` samples after the one before; a row's words are
// OscVariableSample of the channel variables.
//
// The recording is read as data block 0: frame 0 carries the number of
// words, big-endian in its first four bytes; frames 1, 2, ... carry the
// words (big-endian, row by row in channel order), kFrameBytes each; a frame
// past the end is empty. Until the recording is complete every frame is
// refused with error 10. The module oscilloscope's stream carries the same
// signals (OscVariableSample per channel variable).
//
// Faults by name (SetFault): "osc_checksum" frame k's check fails `count`
// times; "osc_header_busy" the header is refused with error 11; "osc_silence"
// no answer from frame k on; "osc_nothing" the recording holds no word.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "win/types.h"

namespace drivesim {

class CBusStation;

// The TQ210Plus sample inverter: a single drive spoken to with the bus
// protocol at station 1.
inline constexpr const char* kTq210PlusDefinition = "device/Inv_ProductLine/TQ210Plus/FuncCodeInf 1.0/FunCodeInf.xml";
// F7-11, the TQ210Plus's software version (two decimals), as its nameplate's.
inline constexpr WORD kTq210PlusVersionRegister = 0xF70B;
inline constexpr const char* kTq210PlusFamily = "Inv_ProductLine";
constexpr BYTE kTq210PlusStation = 1;
// Loads a drive's registers from its definitions onto a bus station.
bool LoadRecordingDrive(CBusStation& station, const QString& definitionFile, QString* error = nullptr);

// The drive's signal of oscilloscope variable `id` at sample `n` of its clock
// (n may be negative), as a 16-bit word: a triangle of period 100 + 20 x id
// samples between 0 and 2A, A = 500 + 50 x id, rising from 0 at n = 0
// (integer arithmetic: with P the period, t = n mod P in 0..P-1 and
// h = P / 2, the value is t < h ? 2At / h : 2A - 2A(t - h) / h, division
// truncating). Never negative, it reads the same on a signed and an
// unsigned variable.
WORD OscVariableSample(int id, long long n);
// The stream of a module of a rack: each station's signals are its own,
// the same triangles shifted by 25 samples per station number:
// ModuleStreamSample(station, id, n) = OscVariableSample(id, n + 25 x station).
constexpr int kStationPhaseSamples = 25;
WORD ModuleStreamSample(int station, int id, long long n);

class CRecordingScope {
 public:
  static constexpr int kCodes = 16;
  static constexpr int kDefaultRows = 1000;
  static constexpr int kRowsAfterTrigger = 100;
  static constexpr int kFrameBytes = 240;
  static constexpr int kFaultObject = 1;
  static constexpr BYTE kNotReady = 10;
  static constexpr BYTE kUnsupported = 11;
  // The default OscAppConfig.cfg of a drive definition's node folder.
  static QString AppConfigOf(const QString& definitionFile);

  // Attaches to the station: its writes, its data blocks and its stream.
  explicit CRecordingScope(CBusStation& station, int emptyChannelId = 10);
  ~CRecordingScope();
  CRecordingScope(const CRecordingScope&) = delete;
  CRecordingScope& operator=(const CRecordingScope&) = delete;

  // The registers of the codes from an OscAppConfig.cfg (ids 1..16).
  bool LoadAppConfig(const QString& path, QString* error = nullptr);
  void SetCodeAddress(int id, WORD address);
  WORD CodeAddress(int id) const;
  void SetRows(int rows);
  // How long after its trigger a recording becomes readable (ms).
  void SetRecordDelayMs(int ms);

  // The register of the drive's fault code (the definition's monitor fault
  // entry, FunCodeInf_SPECIAL.xml beside the definition file; U0-11 of the
  // TQ210Plus); 0 for none.
  bool LoadFaultRegister(const QString& definitionFile, QString* error = nullptr);
  void SetFaultRegister(WORD address);
  WORD FaultRegister() const;
  // The drive's fault: its fault register holds `code` (0 clears it) whether
  // or not a recording is armed, and a recording armed on object 1 fires
  // (code 15 then holds the code as well). False when neither happened (no
  // fault register, nothing armed on the fault).
  bool Fault(int code);
  // Faults of the upload: "osc_checksum" (frame, count), "osc_header_busy",
  // "osc_silence" (frame), "osc_nothing", "none"; false for another name.
  bool SetFault(const QString& name, int frame = 0, int count = 1);

  bool Armed() const;
  bool Triggered() const;
  bool Recorded() const;
  // The recording's words (empty until it is complete).
  std::vector<WORD> Words() const;
  // The channel variables and coefficient of the last recording.
  std::vector<int> Channels() const;
  int TriggerRow() const;
  // Requests of data block 0 since the recording was armed, in all and of each frame.
  int FrameRequests() const;
  int FrameRequests(int frame) const;

 private:
  void OnWrite(WORD first, const std::vector<WORD>& values);
  bool OnFrame(int block, int frame, std::vector<BYTE>& out, BYTE& error);
  void Arm();
  void Record(long long triggerSample, int faultCode);
  bool ReadyLocked() const;
  qint64 Code(int id) const;

  CBusStation& station_;
  const int emptyChannelId_;
  WORD addresses_[kCodes + 1] = {};
  WORD faultRegister_ = 0;
  mutable std::mutex mutex_;
  bool armed_ = false;
  bool triggered_ = false;
  bool recorded_ = false;
  int rows_ = kDefaultRows;
  int recordDelayMs_ = 20;
  std::chrono::steady_clock::time_point readyAt_;
  std::vector<WORD> words_;
  std::vector<int> channels_;
  int coef_ = 1;
  int triggerRow_ = 0;
  // Faults.
  int checksumFrame_ = -1;
  int checksumCount_ = 0;
  bool headerBusy_ = false;
  int silenceFrom_ = -1;
  bool nothing_ = false;
  std::vector<int> frameRequests_;
};

}  // namespace drivesim
