// CKelqInverter: the run model of a simulated Kelq inverter module (KQ-I200,
// KQ-I400) behind a bus station whose registers hold the module's
// definitions.
//
//   drivesim::CBusStation& s = bus.AddStation(2);    // loaded with the KQ-I200 definitions
//   drivesim::CKelqInverter inverter(s);             // runs; destroyed before the station
//
// The axis registers (A0): the run command A0-02 (0x0D05, 1 run, 0 stop)
// takes effect on the command strobe A0-01 (0x0D00) := 1; the status word
// A0-03 (0x1D12) reports ready (bits 12-13 = 01); the axis state A0-00
// (0x0200) is 0 stopped, 1 running. The workbench's monitor stop (register
// 0x2800 := 0, which the definitions do not list) stops the module too.
//
// While running the output frequency ramps at 10 Hz/s to 50.00 Hz, and to 0
// when stopped; the monitor values follow it: U0-04 output frequency (0.01
// Hz), U0-05 motor speed (30 rpm per Hz), U0-01 output current (0.1 A, 2.0 A
// + 0.1 A/Hz while the output is on), U0-00 bus voltage 537.4 V, U0-02 heat
// sink temperature (0.1 C, 25 C + 1.5 C/A). A thread of its own recomputes
// them every 20 ms. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "win/types.h"

namespace drivesim {

class CBusStation;

constexpr WORD kKelqAxisState = 0x0200;    // A0-00
constexpr WORD kKelqStrobe = 0x0D00;       // A0-01
constexpr WORD kKelqRunCommand = 0x0D05;   // A0-02
constexpr WORD kKelqStatusWord = 0x1D12;   // A0-03
constexpr WORD kKelqOutputHz = 0x3004;     // U0-04, 0.01 Hz
constexpr WORD kKelqStopAll = 0x2800;      // the monitor's stop command
constexpr WORD kKelqReadyStatus = 0x1000;  // bits 12-13 = 01

class CKelqInverter {
 public:
  static constexpr int kTickMs = 20;
  static constexpr double kTargetHz = 50.0;
  static constexpr double kRampHzPerS = 10.0;

  explicit CKelqInverter(CBusStation& station);
  ~CKelqInverter();
  CKelqInverter(const CKelqInverter&) = delete;
  CKelqInverter& operator=(const CKelqInverter&) = delete;

  bool Running() const;
  double OutputHz() const;
  int Strobes() const;  // run commands taken (strobes)

 private:
  void OnWrite(WORD first, const std::vector<WORD>& values);
  void Update();
  void Loop();

  CBusStation& station_;
  mutable std::mutex mutex_;
  bool running_ = false;
  double hz_ = 0.0;
  double last_ = -1.0;
  int strobes_ = 0;
  std::mutex waitMutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace drivesim
