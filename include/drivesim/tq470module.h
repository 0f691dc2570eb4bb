// CTQ470Module: the mechanism test of one TQ470 inverter module on the
// simulated bus. It gives a bus station the module's test parameters and
// answers them physically:
//
//   A0-00 (0xA000)  control mode, 0 = speed mode (the test needs it)
//   A3-00 (0xA300)  reads 1 once the module is ready, SetReadyDelayMs after A3-05 := 1
//   A3-01 (0xA301)  test type: 1 speed closed loop, 2 speed open loop
//   A3-02 (0xA302)  excitation amplitude: rpm (closed loop) or % of rated torque (open loop)
//   A3-03 (0xA303)  speed amplitude (kept; the model does not use it)
//   A3-04 (0xA304)  the sample rate of the recording, Hz (8000)
//   A3-05 (0xA305)  1 prepare, 2 run, 0 end
//   A3-06 (0xA306)  current offset (kept: a constant carries no frequency response)
//   F0-02 (0xF002)  command source
//   0x2800          1 excites (with A3-05 = 2), 0 ends
//
// When 0x2800 = 1 and A3-05 = 2 the module records one period of the test
// from the plant below (after its warm-up) and, while its oscilloscope
// streams, sends it round and round: variable 0x294 carries the counter
// 1..4096 of the point, 0x295 .. 0x299 the signals in the channel convention
// of the frequency-response maths (probekit.h): closed loop 0x295 the speed
// reference, 0x296 the motor speed; open loop 0x295 the torque command,
// 0x296 the motor speed, 0x297 the load speed, 0x298 the torque delivered,
// 0x299 the shaft's twist. While it does not excite, every variable reads 0.
//
// The plant is the two-mass mechanism with a PI speed loop of
// servomechanism.h (README "The mechanism"), with the parameters of a larger
// machine (kInverterPlant): resonance ~200 Hz, anti-resonance ~115 Hz, speed
// loop 20 Hz. Its responses are known in closed form (ClosedLoopResponse,
// OpenLoopResponse at A3-04).
#pragma once

#include <QString>
#include <atomic>
#include <complex>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drivesim/servomechanism.h"
#include "win/types.h"

namespace drivesim {

class CBusStation;

constexpr WORD kTq470SpeedModeRegister = 0xA000;
constexpr WORD kTq470ReadyRegister = 0xA300;
constexpr WORD kTq470TestTypeRegister = 0xA301;
constexpr WORD kTq470AmplitudeRegister = 0xA302;
constexpr WORD kTq470SpeedAmpRegister = 0xA303;
constexpr WORD kTq470RateRegister = 0xA304;
constexpr WORD kTq470TestStateRegister = 0xA305;
constexpr WORD kTq470OffsetRegister = 0xA306;
constexpr WORD kTq470CommandSourceRegister = 0xF002;
constexpr WORD kTq470ExciteRegister = 0x2800;
constexpr int kTq470CounterVariable = 0x294;
constexpr int kTq470FirstSignalVariable = 0x295;
constexpr int kTq470Points = 4096;
constexpr int kTq470DefaultRate = 8000;

// The inverter module's machine.
tagMechanismParams Tq470PlantParams();
tagLoopSettings Tq470LoopSettings();

class CTQ470Module {
 public:
  // Adds the test registers to `station` (which must outlive the module) and
  // answers them; replaces the station's write observer and sample source.
  explicit CTQ470Module(CBusStation& station);
  ~CTQ470Module();
  CTQ470Module(const CTQ470Module&) = delete;
  CTQ470Module& operator=(const CTQ470Module&) = delete;

  void SetReadyDelayMs(int ms);
  // A plant parameter (servomechanism.h names) or a loop setting
  // ("speed_gain_hz", "integral_ms", "inertia_ratio"); false for another name.
  bool SetPlantParam(const QString& name, double value);
  tagMechanismParams Params() const;
  tagLoopSettings Loop() const;
  // Whether the module excites (0x2800 = 1 and A3-05 = 2), and how often it began.
  bool Exciting() const;
  int ExcitationStarts() const;
  // What the tests measure at f Hz, at the rate A3-04 holds.
  std::complex<double> ClosedLoopResponse(double f) const;
  std::complex<double> OpenLoopResponse(double f) const;  // (rad/s) / (N m)
  int Rate() const;
  // The plant's parameters as text (README table order).
  QString Describe() const;

 private:
  friend class CModuleDrive;  // a drive module with the test hands its writes on
  void OnWrite(WORD first, const std::vector<WORD>& values);
  int Sample(int variable, long long n);
  void ReadyMain();
  qint64 Reg(WORD r) const;

  CBusStation& station_;
  mutable std::mutex mutex_;
  tagMechanismParams params_;
  tagLoopSettings loop_;
  tagAnalysisRecord recording_;
  bool exciting_ = false;
  int starts_ = 0;
  int readyDelayMs_ = 0;
  // The readiness of A3-00 after A3-05 := 1.
  std::thread ready_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool readyPending_ = false;
  std::chrono::steady_clock::time_point readyAt_;
};

}  // namespace drivesim
