// CServoJogModel (servotuning.h): the servo's enable, keep-alive watchdog, jog, positioning
// runs, motion monitor and self-adaptation, as the tuning pages command them.
// A pure function of the writes it is told about and of the drive's time: the
// drive (servodrive.h) tells it every accepted write and asks it for its
// registers before every request, and tests ask it for speed and enable.
//
// Enable. H2F-08 := 1 enables the servo while the last H2F-00 command was 60
// or 50 (the keep-alive of the jog and analysis pages); H2F-08 := 0 or
// H2F-00 := 40 disables it. While enabled, every H2F-00 := 60 or 50 feeds the
// watchdog; without one for WatchdogSeconds (default 5 s, more than twice the
// pages' 2 s period) the drive trips: it disables itself, reports "ready,
// off" in the state word and stays off until H2F-08 is written 1 again (a
// later keep-alive alone never re-enables it). A disable brings the axis to
// rest with the quick-stop ramp (kQuickStopMsPer1000Rpm). The workbench's
// servo command H0D-05 := 0 disables it as H2F-08 := 0 does (a run stops, a
// self-adaptation fails); H0D-05 := 1 enables nothing by itself.
//
// State word H2F-28, bits 15..14: 10 on, 01 ready and off; a commanded fault
// gives 00 (fault A) or 11 (fault B) and disables the servo. H2F-50 reads 1
// (ready), 3 under a fault.
//
// Kinematics. The axis follows a speed reference with a limited acceleration
// and ideal tracking: a ramp time T ms means 1000 rpm gained or lost in T ms.
// The position H2F-14 is in 0.0001 rev (10000 per revolution) and integrates
// the speed in fixed steps of kStepSeconds of the drive's time, so every value
// is known to the test.
//  - Jog: H2F-11 := 1 forward / 2 reverse runs at H2F-30 rpm with the ramp
//    H2F-31; H2F-11 := 0 decelerates to rest on the same ramp. While jogging
//    forward the drive records the largest position in H2F-24, while jogging
//    reverse the smallest in H2F-26; H2F-29 := 1 resets both records to the
//    present position.
//  - Positioning run: H2F-16 := 1 forward / 2 reverse moves H2F-34 units in
//    that direction at up to H2F-40 rpm on the ramp H2F-41 (a trapezoid that
//    stops exactly on its target), waits H2F-36 ms and moves back. A single
//    run (H2F-17 = 0) ends at its start position and clears H2F-16; a
//    continuous run (H2F-17 = 1) goes on until H2F-16 := 0, which brings the
//    axis to rest on the run's ramp.
//  - Motion monitor: every finished move adds 1 to the counter H2F-18 and
//    gives H2F-19 the move's time in ms (start to arrival), H2F-20 the
//    vibration level and H2F-22 the overshoot in pulses, both growing with
//    the mismatch m = |H08-15 - true ratio| / true ratio between the inertia
//    ratio set and the axis's true one (vibration 0.1 % = round(50 m),
//    overshoot = round(kOvershootPulses m v_peak / 1000 rpm)), and H2F-21 the
//    average load rate in 0.1 % of the rated torque: the mean over the move
//    of |(1 + ratio) J_motor alpha + friction| / rated torque.
//  - Self-adaptation: H2F-33 := 1 during a continuous run counts finished
//    moves; after AdaptMoves of them the drive sets H2F-05 bit 6 with the
//    result code in bits 3..5 (1 trajectory, 2 positioning, 3 trajectory with
//    the second gain set, 4 positioning with it; the second set comes with
//    response speed H2F-49 >= 1), writes the identified inertia ratio
//    (H2F-47 and H08-15, 0.01), the friction estimates (H2F-44/45, H09-33/34)
//    and gravity load (H2F-43, H09-32) and the gains of the response (H07-05,
//    H08-00 ... H08-19). With an unstable inertia (SetUnstableInertia) it sets
//    bits 7 and 0 instead; a trip or disable while adapting sets bit 7.
//    H2F-33 := 0 ends the adaptation and clears H2F-05.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "win/types.h"

namespace drivesim {

// The wire registers the model reads and writes.
namespace jogreg {
constexpr WORD kCommand = 0x2F00;          // H2F-00: 60/50 keep-alive, 40 off
constexpr WORD kOnFlag = 0x2F01;           // H2F-01
constexpr WORD kAdaptState = 0x2F05;       // H2F-05
constexpr WORD kEnable = 0x2F08;           // H2F-08
constexpr WORD kJog = 0x2F0B;              // H2F-11
constexpr WORD kLimitsSet = 0x2F0C;        // H2F-12
constexpr WORD kPosition = 0x2F0E;         // H2F-14 (32 bits)
constexpr WORD kRun = 0x2F10;              // H2F-16
constexpr WORD kRunType = 0x2F11;          // H2F-17
constexpr WORD kMonitorCount = 0x2F12;     // H2F-18
constexpr WORD kMoveTime = 0x2F13;         // H2F-19
constexpr WORD kVibration = 0x2F14;        // H2F-20
constexpr WORD kLoadRate = 0x2F15;         // H2F-21
constexpr WORD kOvershoot = 0x2F16;        // H2F-22
constexpr WORD kForwardLimit = 0x2F18;     // H2F-24 (32 bits)
constexpr WORD kReverseLimit = 0x2F1A;     // H2F-26 (32 bits)
constexpr WORD kStateWord = 0x2F1C;        // H2F-28
constexpr WORD kLimitReset = 0x2F1D;       // H2F-29
constexpr WORD kJogSpeed = 0x2F1E;         // H2F-30, rpm
constexpr WORD kJogRamp = 0x2F1F;          // H2F-31, ms per 1000 rpm
constexpr WORD kAdapt = 0x2F21;            // H2F-33
constexpr WORD kDistance = 0x2F22;         // H2F-34 (32 bits), 0.0001 rev
constexpr WORD kWait = 0x2F24;             // H2F-36, ms
constexpr WORD kRunSpeed = 0x2F28;         // H2F-40, rpm
constexpr WORD kRunRamp = 0x2F29;          // H2F-41, ms per 1000 rpm
constexpr WORD kGravityEstimate = 0x2F2B;  // H2F-43
constexpr WORD kForwardEstimate = 0x2F2C;  // H2F-44
constexpr WORD kReverseEstimate = 0x2F2D;  // H2F-45
constexpr WORD kResonance = 0x2F2E;        // H2F-46
constexpr WORD kInertiaEstimate = 0x2F2F;  // H2F-47, 0.01
constexpr WORD kResponse = 0x2F31;         // H2F-49
constexpr WORD kReady = 0x2F32;            // H2F-50
constexpr WORD kNoOvershoot = 0x2F3D;      // H2F-61
constexpr WORD kLoadMode = 0x2F3E;         // H2F-62: 1 trajectory, 2 positioning
constexpr WORD kServoOn = 0x0D05;          // H0D-05: 0 servo off (the workbench's servo command)
constexpr WORD kTorqueFilter = 0x0705;     // H07-05, 0.01 ms
constexpr WORD kSpeedGain = 0x0800;        // H08-00, 0.1 Hz
constexpr WORD kSpeedIntegral = 0x0801;    // H08-01, 0.01 ms
constexpr WORD kPositionGain = 0x0802;     // H08-02, 0.1 Hz
constexpr WORD kSpeedGain2 = 0x0803;       // H08-03
constexpr WORD kSpeedIntegral2 = 0x0804;   // H08-04
constexpr WORD kPositionGain2 = 0x0805;    // H08-05
constexpr WORD kGainMode2 = 0x0808;        // H08-08
constexpr WORD kGainSwitch = 0x0809;       // H08-09
constexpr WORD kInertiaRatio = 0x080F;     // H08-15, 0.01
constexpr WORD kFeedForward = 0x0813;      // H08-19, 0.1 %
constexpr WORD kGravity = 0x0920;          // H09-32
constexpr WORD kForwardFriction = 0x0921;  // H09-33
constexpr WORD kReverseFriction = 0x0922;  // H09-34
}  // namespace jogreg

struct tagJogAxis {
  bool enabled = false;
  bool tripped = false;  // the watchdog switched the servo off
  double speedRpm = 0;
  double position = 0;  // 0.0001 rev
  int moves = 0;        // finished moves of positioning runs
  double restAt = 0;    // the drive's time (s) the axis last came to rest
};

class CServoJogModel {
 public:
  static constexpr double kStepSeconds = 0.0005;        // integration step of the drive's time
  static constexpr double kQuickStopMsPer1000Rpm = 50;  // the ramp of a disable or trip
  static constexpr double kOvershootPulses = 60;        // overshoot at full mismatch and 1000 rpm
  static constexpr double kMotorInertia = 1.0e-4;       // kg m^2
  static constexpr double kRatedTorque = 1.27;          // N m

  // Reads a parameter of the drive (the register model); writes one.
  using Reader = std::function<std::int64_t(WORD address)>;
  using Writer = std::function<void(WORD address, std::int64_t value)>;
  CServoJogModel(Reader read, Writer write);

  // An accepted write at drive time t (seconds).
  void OnWrite(WORD address, int value, double t);
  // Runs the model up to drive time t and writes its outputs through the writer.
  void Advance(double t);
  // The state word's bits 15..14 over `base` (its other bits).
  // Until a jog page's keep-alive (H2F-00 := 60) or a fault engages the model,
  // `base` is returned as it is (the analyses keep their own bits).
  WORD StateWord(WORD base) const;

  tagJogAxis Axis() const { return axis_; }
  int MoveCount() const { return axis_.moves; }

  // Settings (tests, the program's command line).
  void SetWatchdogSeconds(double s) { watchdogSeconds_ = s; }
  double WatchdogSeconds() const { return watchdogSeconds_; }
  void SetAdaptMoves(int n) { adaptMoves_ = n < 1 ? 1 : n; }
  void SetTrueInertiaRatio(double r) { trueRatio_ = r; }  // load / motor
  void SetFriction(double forwardPct, double reversePct, double gravityPct);
  void SetUnstableInertia(bool on) { unstable_ = on; }
  // 'A', 'B' or 0 (none).
  void SetFault(char fault);
  char Fault() const { return fault_; }

 private:
  enum class Mode { Idle, Jog, Run };
  enum class Phase { Out, WaitOut, Back, WaitBack, Stopping };
  void Step();
  void Disable();
  void StartMove(double target);
  void FinishMove();
  void Publish();
  double Ramp(WORD reg) const;  // rpm per second
  double Read(WORD reg) const { return static_cast<double>(read_(reg)); }

  Reader read_;
  Writer write_;
  tagJogAxis axis_;
  std::int64_t step_ = 0;  // steps done since time 0
  double lastBeat_ = 0;
  int lastCommand_ = 0;
  bool engaged_ = false;
  char fault_ = 0;
  Mode mode_ = Mode::Idle;
  int jogDir_ = 0;
  // Positioning.
  Phase phase_ = Phase::Out;
  int runDir_ = 0;
  bool continuous_ = false;
  double runStart_ = 0;
  double target_ = 0;
  double waitLeft_ = 0;
  double moveStart_ = 0;
  double movePeak_ = 0;
  double loadIntegral_ = 0;
  // Limits.
  double forwardLimit_ = 0;
  double reverseLimit_ = 0;
  // Monitor.
  int monitorCount_ = 0;
  // Self-adaptation.
  bool adapting_ = false;
  int adaptStartMoves_ = 0;
  WORD adaptState_ = 0;
  int publishedAdaptState_ = -1;
  int publishedReady_ = -1;
  // Settings.
  double watchdogSeconds_ = 5.0;
  int adaptMoves_ = 4;
  double trueRatio_ = 3.0;
  double forwardFrictionPct_ = 4.0;
  double reverseFrictionPct_ = 3.5;
  double gravityPct_ = 0.0;
  bool unstable_ = false;
};

}  // namespace drivesim
