// CModuleDrive: a drive module of a multi-drive rack (the TQ470's rectifier,
// inverter and servo modules) behind a bus station: its definitions, its
// module command and a run model that computes the monitor registers.
//
//   drivesim::CSimBus bus;
//   drivesim::CBusStation& s = bus.AddStation(3);
//   drivesim::CModuleDrive inverter(s, drivesim::EModuleKind::Inverter);   // loads and runs
//   bus.AttachTo(line); line.Start();
//   ...                      // destroyed before the bus
//
// The module command (H70-01, register 0x7001): 1 call (counted, nothing
// moves), 5 run, 2 reset a fault, 3 stop. The register keeps the last value.
// The stop command of the workbench's monitor (register 0x2800, which the
// module definitions do not list): 0 stops the module as H70-01 := 3 does;
// another value is kept and moves nothing.
//
// The run model (t in seconds of the model's clock; values are raw register
// values with the definitions' decimals):
//   inverter and servo
//     reference f_ref = U0-01 (0.01 Hz; 50.00 Hz unless set)
//     output frequency f ramps at 10 Hz/s towards f_ref while running and
//       towards 0 when stopped (U0-00, 0.01 Hz)
//     output current I = 2.0 A + 0.1 A/Hz x f while the output is on (running
//       or ramping down), else 0 (U0-02, 0.1 A)
//     bus voltage U = 537.4 V, the rectified 380 V line (U0-03, 0.1 V)
//     temperature T = 25 C + 1.5 C/A x I (U0-04)
//   rectifier
//     bus voltage 537.4 V while running, else 0 (U0-00); input current
//     0.3 A while running (U0-01); line voltage 380 V (U0-02); input power
//     0.2 kW while running (U0-03); temperature 25 C + 10 C/kW x P (U0-04)
//   all: run state U0-05 (0 stopped, 1 running, 2 fault), fault code U0-06.
// Communication watchdog: a running module that gets no request for the
// watchdog time (1000 ms unless set) switches its output off at once and
// reports fault 0x31 (communication lost); Reset clears it.
//
// A thread of its own recomputes the registers every tick (20 ms). Thread-safe.
//
// WithMechanismTest() gives an inverter or servo module the mechanism test
// of tq470module.h as well (its A0/A3 registers, 0x2800 exciting, the test's
// oscilloscope signals), as the drive program's modules have it.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "win/types.h"

namespace drivesim {

class CBusStation;
class CTQ470Module;

enum class EModuleKind { Rectifier, Inverter, Servo };

// Registers of the module definitions (share/device/Inv_ProductLine/Module).
constexpr WORD kModuleStatusFirst = 0x3000;  // U0-00 .. U0-06
constexpr WORD kModuleRunState = 0x3005;
constexpr WORD kModuleFaultCode = 0x3006;
constexpr WORD kModuleCommand = 0x7001;  // H70-01
constexpr WORD kModuleStopAll = 0x2800;  // the monitor's stop command
// Values of the module command.
constexpr WORD kModuleCall = 1;
constexpr WORD kModuleReset = 2;
constexpr WORD kModuleStop = 3;
constexpr WORD kModuleRun = 5;
// Run states and the fault of a lost link.
constexpr int kModuleStopped = 0;
constexpr int kModuleRunning = 1;
constexpr int kModuleFaulted = 2;
constexpr int kFaultCommLost = 0x31;

// The definition file of a module kind, relative to the program folder.
QString ModuleDefinition(EModuleKind kind);
// "rectifier", "inverter", "servo" (the --bus words); false for another word.
bool ModuleKindFromWord(const QString& word, EModuleKind& out);

class CModuleDrive {
 public:
  static constexpr int kTickMs = 20;
  static constexpr int kDefaultWatchdogMs = 1000;
  static constexpr double kRampHzPerS = 10.0;
  static constexpr double kDefaultReferenceHz = 50.0;
  static constexpr double kMagnetisingA = 2.0;
  static constexpr double kAmpsPerHz = 0.1;
  static constexpr double kBusVolts = 537.4;
  static constexpr double kAmbientC = 25.0;
  static constexpr double kDegreesPerAmp = 1.5;
  static constexpr double kRectifierAmps = 0.3;
  static constexpr double kLineVolts = 380.0;
  static constexpr double kRectifierKw = 0.2;
  static constexpr double kDegreesPerKw = 10.0;

  // Loads the kind's definitions into the station and starts the model;
  // Loaded() tells whether the definitions were found.
  CModuleDrive(CBusStation& station, EModuleKind kind);
  ~CModuleDrive();
  CModuleDrive(const CModuleDrive&) = delete;
  CModuleDrive& operator=(const CModuleDrive&) = delete;

  bool Loaded() const { return loaded_; }
  // The module also answers the mechanism test (not a rectifier: false);
  // before the line runs. The test, or null.
  bool WithMechanismTest();
  CTQ470Module* MechanismTest() const { return mechanism_.get(); }
  EModuleKind Kind() const { return kind_; }
  CBusStation& Station() { return station_; }
  void SetWatchdogMs(int ms) { watchdogMs_.store(ms); }
  // The model's clock in seconds (tests hand in their own; null: steady time).
  void SetClock(std::function<double()> seconds);
  // Recomputes the registers now (the thread does it every tick).
  void Update();

  bool Running() const;
  int RunState() const;
  int Fault() const;
  double OutputHz() const;
  int Calls() const;
  // Requests that read `address` (function 0x03), and nameplate reads (0x45).
  int Reads(WORD address) const;
  int NameplateReads() const;
  // Every request the station took.
  int Requests() const;

 private:
  void OnWrite(WORD first, const std::vector<WORD>& values);
  void Loop();
  double Now() const;
  void Store(WORD address, double value, double scale);

  CBusStation& station_;
  const EModuleKind kind_;
  bool loaded_ = false;
  mutable std::mutex mutex_;
  std::function<double()> clock_;
  bool running_ = false;
  int fault_ = 0;
  int calls_ = 0;
  double hz_ = 0.0;
  double last_ = -1.0;          // model time of the last update
  double lastRequestAt_ = 0.0;  // model time the last request was seen
  unsigned long long requests_ = 0;
  std::atomic<int> watchdogMs_{kDefaultWatchdogMs};
  std::mutex waitMutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
  std::unique_ptr<CTQ470Module> mechanism_;  // its writes pass through OnWrite
};

}  // namespace drivesim
