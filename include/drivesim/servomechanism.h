// CServoMechanism: the simulated servo axis as the mechanism analyses
// measure it: a motor and a load coupled by an elastic shaft, torque through
// a first-order current loop, a PI speed loop on the motor speed with four
// notch filters on its torque command, all run at the analysis sample rate.
// The README (tools/drivesim/README.md, "The mechanism") gives the model,
// its transfer functions and how it is discretised.
//
//   drivesim::CServoMechanism m(params, loop, 8000.0);
//   tagMechanismSample s = m.StepClosedLoop(referenceRpm);   // one sample period
//   std::complex<double> h = m.ClosedLoopResponse(250.0);    // what a test measures at 250 Hz
//
// The analyses (RecordAnalysis) drive it with the drive's excitations and
// record the blocks that the servo drive uploads; the responses in closed
// form are what those recordings must show.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace drivesim {

using Complex = std::complex<double>;

// The plant, SI units. Settable by name (SetMechanismParam): the names
// are given beside each field.
struct tagMechanismParams {
  double j1 = 1.3e-4;         // j1: motor inertia, kg m^2
  double j2 = 1.3e-4;         // j2: load inertia, kg m^2
  double k = 1847.0;          // k: shaft stiffness, N m / rad
  double c = 0.098;           // c: shaft damping, N m s / rad
  double b1 = 2.6e-3;         // b1: viscous friction at the motor, N m s / rad
  double b2 = 0.0;            // b2: viscous friction at the load, N m s / rad
  double tauI = 1.0e-4;       // tau_i: current-loop time constant, s
  double ratedTorque = 2.39;  // rated_torque: the torque of 100 %, N m
};

// Sets one plant parameter by its name; false for an unknown name or a
// value that is not positive and finite (0 is allowed for c, b1 and b2).
bool SetMechanismParam(tagMechanismParams& p, const QString& name, double value);
// "name value" lines of every parameter.
QStringList MechanismParamLines(const tagMechanismParams& p);

// One notch filter on the torque command. Off when the width level is 0 or
// the frequency is 4000 Hz or more (the drive's "off") or not below half the
// sample rate. Width level w gives the damping w / 10 of the denominator,
// depth level d (0..99) the gain d / 100 at the notch frequency.
struct tagNotchSetting {
  double freqHz = 4000.0;
  int width = 0;
  int depth = 0;
};

// The drive's settings that shape the speed loop (its registers).
struct tagLoopSettings {
  double speedGainHz = 25.0;  // H08-00 (0.1 Hz)
  double integralMs = 31.83;  // H08-01 (0.01 ms); 0 or less: no integral action
  double inertiaRatio = 1.0;  // H08-15 (0.01): the load inertia the loop assumes, per motor inertia
  std::array<tagNotchSetting, 4> notch{};
};

// The values of one sample period, in the drive's units.
struct tagMechanismSample {
  double referenceRpm = 0;  // the speed reference (closed loop)
  double commandNm = 0;     // the torque command computed in this period
  double motorRpm = 0;      // motor speed at the start of the period
  double loadRpm = 0;       // load speed at the start of the period
  double torqueNm = 0;      // torque the current loop delivers at the start of the period
  double twistRad = 0;      // motor angle minus load angle
};

class CServoMechanism {
 public:
  CServoMechanism(const tagMechanismParams& params, const tagLoopSettings& loop, double rateHz);

  void Reset();  // at rest, every state 0
  double Rate() const { return rate_; }
  // One period with the speed loop: the reference and the motor speed give
  // the torque command (PI, then the notch filters), which the current loop
  // gets one period later (the drive's computation delay) and holds for one
  // period.
  tagMechanismSample StepClosedLoop(double referenceRpm);
  // One period with the speed loop off: the torque command is `commandNm`,
  // injected after the notch filters, with the same delay and hold.
  tagMechanismSample StepOpenLoop(double commandNm);
  // The state now (the start of the next period); referenceRpm and
  // commandNm are 0.
  tagMechanismSample State() const;

  // ---- responses in closed form (f in Hz) --------------------------------------
  // The sampled plant: held torque command -> motor speed one period later,
  // (rad/s) / (N m): C (zI - Phi)^-1 Gamma at z = e^(j 2 pi f / rate).
  Complex SampledPlant(double f) const;
  // What the open-loop test measures: the computation delay times the sampled plant.
  Complex OpenLoopResponse(double f) const;
  // What the closed-loop tests measure: speed reference -> motor speed.
  Complex ClosedLoopResponse(double f) const;
  // The speed controller and the notch chain at the sample rate.
  Complex ControllerResponse(double f) const;
  Complex NotchResponse(double f) const;
  // The continuous-time counterparts, without sampling, hold or delay.
  Complex ContinuousPlant(double f) const;
  Complex ContinuousClosedLoop(double f) const;

  // Speed loop gain (N m per rad/s): 2 pi * speed gain * J1 * (1 + inertia ratio).
  double ProportionalGain() const { return kp_; }

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
    double s1 = 0, s2 = 0;                          // transposed direct form II
    bool on = false;
    double Run(double x);
    Complex At(Complex zInv) const;
  };
  tagMechanismSample Step(double referenceRpm, double commandNm, bool closedLoop);
  void Advance(double appliedNm);
  Complex ContinuousNotch(double f) const;

  tagMechanismParams p_;
  tagLoopSettings loop_;
  double rate_;
  double kp_ = 0;
  double integralStep_ = 0;  // T / Ti
  std::array<std::array<double, 4>, 4> phi_{};
  std::array<double, 4> gamma_{};
  std::array<Biquad, 4> notch_{};
  // state: current-loop torque, motor speed, load speed, twist (SI)
  std::array<double, 4> x_{};
  double integral_ = 0;  // the PI's integral, rad/s
  double pending_ = 0;   // the command computed last period, applied this one
};

// ---- the analyses -------------------------------------------------------------------

enum class AnalysisKind { Classic, NewClosedLoop, OpenLoop };

struct tagAnalysisSetup {
  AnalysisKind kind = AnalysisKind::NewClosedLoop;
  int rate = 8000;            // H2F-51, Hz
  double amplitudeRpm = 0;    // H2F-52
  double offsetRpm = 0;       // H2F-53 (classic only)
  double currentPercent = 0;  // H2F-57 (open loop): torque amplitude in % of rated torque
};

// The blocks of one recording (kAnalysisBlockSamples 16-bit samples each),
// in the order the drive uploads them, and whether a sample was clipped.
struct tagAnalysisRecord {
  std::vector<std::vector<std::int16_t>> blocks;
  bool clipped = false;
};

constexpr int kAnalysisBlockSamples = 4096;
constexpr double kAnalysisWarmUpSeconds = 1.0;    // the excitation runs this long before the recording
constexpr double kSpeedCountsPerRpm = 10.0;       // speed samples: 0.1 rpm
constexpr double kTorqueCountsPerPercent = 10.0;  // torque samples: 0.1 % of rated torque
constexpr double kTwistCountsPerRad = 1.0e5;      // twist samples: 0.01 mrad

// The period of the classic test's excitation at a sample rate: 4096 samples
// at 10 kHz and above, 2048 at 6 and 8 kHz, 1024 below.
int ClassicPeriod(int rate);
// The excitations, one period: the classic test's Schroeder multisine
// (without its offset) of `period` samples, and the multisine of random
// phases of the other tests (kAnalysisBlockSamples samples), both with
// amplitude / sqrt(K) on every bin 1..K, K = period / 2 - 1.
std::vector<double> SchroederMultisine(int period, double amplitude);
std::vector<double> RandomPhaseMultisine(int period, double amplitude);
// The phase of bin k of the random-phase multisine (radians).
double RandomPhase(int k);

tagAnalysisRecord RecordAnalysis(const tagMechanismParams& params, const tagLoopSettings& loop,
                                 const tagAnalysisSetup& setup);

}  // namespace drivesim
