// CRZ330Drive: the simulated RZ330 servo: the servo drive of servodrive.h
// with the RZ330's fault records, its parameter handshake and its motor
// calibrations, over a shaft that turns while a calibration runs.
//
//   drivesim::CDriveSim line;
//   simclient::LoadModel(line, drivesim::kRZ330Definition, drivesim::kServoFamily);
//   drivesim::CRZ330Drive rz(line);        // before line.Start(); destroyed before the line
//   line.Start();
//
// Registers (address = group x 256 + index):
//  - fault records: H0B-33 := r (0..9) selects record r; H0B-34 .. H0B-42
//    then hold its fault code, time, speed, currents, voltage and two words.
//    H02-31 := 2 clears every record; H0D-01 := 1 resets the fault (the
//    drive clears H0D-01 again).
//  - handshake: H0D-04 := 1 (commit) or 2 (load) is cleared to 0 by the
//    drive after SetCommandMs, unless the fault "h0d04_stuck" is on.
//  - calibrations: H0D-03 (electrical angle), H0D-08 (encoder) and H0D-12
//    (UV balance) := 1 start the shaft; after SetCalibrationMs the drive
//    leaves its result (H0D-03 := 0, or 1 for good with "init_fail"; H0D-08
//    := 0, or 2 with "correct_fail"; H0D-12 := 0 and H01-32 := the balance
//    of SetUvBalance) and the shaft runs down.
//  - stop: the command := 0 or H0D-05 := 0 (servo off) stops a run: the
//    shaft decelerates at the drive's ramp.
//  - H30-00 (state word, bits 12-13 = 1: ready) and H0D-06 (the function
//    switch) are settable; H0B-00 shows the shaft speed in rpm.
//  - servo state H0B-50: 1 ready, 2 switched on by H0D-05 := 1 (H0D-05 := 0
//    switches it off), 3 in fault. RaiseFault(code) makes code the present
//    fault (H0B-51) and record 0 (record 0 is the present fault, 0 without
//    one; records 1 to 9 the earlier faults, newest first): a fault not yet
//    reset moves down one first, the oldest goes. H0D-01 := 1 or
//    RaiseFault(0) clears the present fault: it moves down to record 1.
//  - the oscilloscope samples the registers (motor speed is H0B-00).
//
// The shaft: speed follows a linear ramp of RampRpmPerS towards the run
// speed (CalibrationRpm) while a run lasts and towards 0 otherwise, on the
// drive's clock (a tick every TickMs). A communication watchdog stops a
// running shaft when the line has carried no request for SetWatchdogMs.
// Every accepted write is in the servo's time-stamped write log.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "drivesim/servodrive.h"

namespace drivesim {

inline constexpr const char* kRZ330Definition = "device/Elehydraulic_ProductLine/RZ330/FuncCodeInf 1.0/FunCodeInf.xml";

// RZ330 registers.
constexpr WORD kRZ330Speed = 0x0B00;           // H0B-00
constexpr WORD kRZ330RecordSelect = 0x0B21;    // H0B-33
constexpr WORD kRZ330RecordFirst = 0x0B22;     // H0B-34 .. H0B-42 = 0x0B22 .. 0x0B2A
constexpr WORD kRZ330ClearRecords = 0x021F;    // H02-31
constexpr WORD kRZ330UvBalance = 0x0120;       // H01-32
constexpr WORD kRZ330Reset = 0x0D01;           // H0D-01
constexpr WORD kRZ330InitCommand = 0x0D03;     // H0D-03
constexpr WORD kRZ330Handshake = 0x0D04;       // H0D-04
constexpr WORD kRZ330ServoOn = 0x0D05;         // H0D-05
constexpr WORD kRZ330Function = 0x0D06;        // H0D-06
constexpr WORD kRZ330CorrectCommand = 0x0D08;  // H0D-08
constexpr WORD kRZ330UvCommand = 0x0D0C;       // H0D-12
constexpr WORD kRZ330State = 0x3000;           // H30-00
constexpr WORD kRZ330ServoState = 0x0B32;      // H0B-50: 1 ready, 2 on, 3 fault
constexpr WORD kRZ330PresentFault = 0x0B33;    // H0B-51
constexpr int kRZ330Records = 10;
constexpr int kRZ330RecordWords = 9;  // H0B-34 .. H0B-42

// One fault record: the words of H0B-34 .. H0B-42 at their registers
// (words 1 and 2 are the 32-bit time H0B-35, high half first).
struct tagRZ330Record {
  WORD words[kRZ330RecordWords] = {};
};

class CRZ330Drive {
 public:
  static constexpr double kCalibrationRpm = 60.0;
  static constexpr double kRampRpmPerS = 600.0;
  static constexpr int kTickMs = 2;

  explicit CRZ330Drive(CDriveSim& line);
  ~CRZ330Drive();
  CRZ330Drive(const CRZ330Drive&) = delete;
  CRZ330Drive& operator=(const CRZ330Drive&) = delete;

  CServoDrive& Servo() { return servo_; }

  // ---- settings ---------------------------------------------------------------
  void SetRecord(int index, const tagRZ330Record& record);
  tagRZ330Record Record(int index) const;
  void SetCommandMs(int ms);      // H0D-04 clears itself this long after a write
  void SetCalibrationMs(int ms);  // a calibration's result this long after its start
  void SetUvBalance(WORD raw);    // H01-32 after a UV run
  void SetWatchdogMs(int ms);     // 0: no watchdog
  // "h0d04_stuck", "init_fail", "correct_fail": on or off; false for another name.
  bool SetFault(const QString& name, bool on);
  // A fault of the drive (0 clears the present one).
  void RaiseFault(WORD code);
  WORD PresentFault() const;

  // ---- what the drive does -------------------------------------------------------
  double ShaftRpm() const;
  bool Running() const;  // a calibration runs
  int RunsStarted() const;
  int RunsStopped() const;  // ended by a stop command or the watchdog
  int WatchdogStops() const;
  WORD Register(WORD address) const;

 private:
  void OnWrite(WORD first, const std::vector<WORD>& values);
  void OnRegister(WORD address, WORD value);
  void Tick();
  void Run();
  void SelectRecord(int index);
  void StopShaft(bool byCommand);
  void ShowServoState();
  void ShiftRecords();
  void ClearPresentFault();
  void ShowRecords();

  CDriveSim& line_;
  CServoDrive servo_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  tagRZ330Record records_[kRZ330Records];
  int commandMs_ = 300;
  int calibrationMs_ = 1000;
  WORD uvBalance_ = 33000;
  int watchdogMs_ = 0;
  bool stuck_ = false;
  bool initFail_ = false;
  bool correctFail_ = false;
  bool servoOn_ = false;
  WORD fault_ = 0;
  // the shaft and the run
  double rpm_ = 0.0;
  WORD runCommand_ = 0;  // the register of the running calibration, 0 none
  double runEndS_ = 0.0;
  double handshakeEndS_ = -1.0;
  double resetEndS_ = -1.0;
  int starts_ = 0;
  int stops_ = 0;
  int watchdogStops_ = 0;
  std::uint64_t lastBytes_ = 0;
  double lastTrafficS_ = 0.0;
  double nowS_ = 0.0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace drivesim
