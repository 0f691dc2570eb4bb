/*
 * Simulates a servo drive's jog, positioning run and self-adaptation behind a register interface.
 * OnWrite() first advances the axis to the time of the write, then changes mode or targets;
 * Advance() runs fixed steps in which Step() integrates speed and position. When a move arrives,
 * FinishMove() reports its measurements, may complete the adaptation and chooses the next phase.
 * Motion needs a repeated command beat, and losing it ends in Disable(). Results go out through
 * the write callback, settings come in through Read().
 */
#include "drivesim/servotuning.h"

#include <algorithm>
#include <cmath>

namespace drivesim {
namespace {
constexpr double kUnitsPerRev = 10000.0;                  // position unit: 0.0001 rev
constexpr double kUnitsPerRpmSecond = kUnitsPerRev / 60;  // units per second at 1 rpm
constexpr double kRadPerRpmSecond = 2 * 3.14159265358979323846 / 60;
constexpr double kRampBaseRpm = 1000.0;  // a ramp time is the time of 1000 rpm
constexpr double kMinRampMs = 1.0;
constexpr int kBeatJog = 60;
constexpr int kBeatAnalysis = 50;
constexpr int kCommandOff = 40;
constexpr WORD kStateOn = 0x8000;
constexpr WORD kStateReadyOff = 0x4000;
constexpr WORD kStateMask = 0xC000;
constexpr WORD kAdaptDone = 1 << 6;
constexpr WORD kAdaptFailed = 1 << 7;
constexpr WORD kAdaptUnstable = 1 << 0;
constexpr int kReadyValue = 1;
constexpr int kFaultReadyValue = 3;
constexpr double kVibrationPerMismatch = 50;  // 0.1 % at full mismatch

// Gains of the self-adaptation by response speed 0..2 (low, medium, high).
struct ResponseGains {
  int speedGain;      // H08-00, 0.1 Hz
  int speedIntegral;  // H08-01, 0.01 ms
  int positionGain;   // H08-02, 0.1 Hz
  int torqueFilter;   // H07-05, 0.01 ms
  int feedForward;    // H08-19, 0.1 %
};
constexpr ResponseGains kResponseGains[] = {
    {180, 4500, 300, 100, 300},
    {300, 2700, 500, 60, 500},
    {480, 1700, 800, 40, 700},
};
}  // namespace

CServoJogModel::CServoJogModel(Reader read, Writer write) : read_(std::move(read)), write_(std::move(write)) {}

void CServoJogModel::SetFriction(double forwardPct, double reversePct, double gravityPct) {
  forwardFrictionPct_ = forwardPct;
  reverseFrictionPct_ = reversePct;
  gravityPct_ = gravityPct;
}

// A fault disables the axis at once. Passing 0 clears it but does not enable again; that takes a
// new enable write.
void CServoJogModel::SetFault(char fault) {
  fault_ = fault;
  if (fault_ != 0) Disable();
  Publish();
}

WORD CServoJogModel::StateWord(WORD base) const {
  // Until the first jog beat or a fault, the caller's word passes through unchanged. After that
  // the top two bits are replaced: base 0x1234 with the axis enabled becomes 0x9234.
  if (!engaged_ && fault_ == 0) return base;
  WORD bits = axis_.enabled ? kStateOn : kStateReadyOff;
  if (fault_ == 'A') bits = 0;
  if (fault_ == 'B') bits = kStateMask;
  return static_cast<WORD>((base & ~kStateMask) | bits);
}

double CServoJogModel::Ramp(WORD reg) const {
  // The register holds the time to reach 1000 rpm, so 200 ms gives 5000 rpm/s. The floor of 1 ms
  // prevents a division by zero.
  const double ms = std::max(kMinRampMs, Read(reg));
  return kRampBaseRpm / (ms / 1000.0);
}

void CServoJogModel::Disable() {
  // Losing the enable during an adaptation counts as a failure, but a result already reported is
  // kept.
  if (adapting_ && adaptState_ == 0) adaptState_ = kAdaptFailed;
  // The speed is not zeroed here: Step() brings a moving axis down with the quick-stop ramp.
  axis_.enabled = false;
  jogDir_ = 0;
  if (mode_ == Mode::Run) write_(jogreg::kRun, 0);
  mode_ = Mode::Idle;
}

void CServoJogModel::StartMove(double target) {
  target_ = target;
  // Resets the figures FinishMove() reports, so it has to run at the start of each leg.
  moveStart_ = static_cast<double>(step_) * kStepSeconds;
  movePeak_ = 0;
  loadIntegral_ = 0;
}

void CServoJogModel::OnWrite(WORD address, int value, double t) {
  // Steps up to t must still run with the old mode and target, so the write takes effect at its
  // own time.
  Advance(t);
  switch (address) {
    case jogreg::kCommand:
      lastCommand_ = value;
      if (value == kBeatJog) engaged_ = true;
      if (value == kBeatJog || value == kBeatAnalysis) {
        // A beat extends an existing enable but does not create one.
        if (axis_.enabled) lastBeat_ = t;
      } else if (value == kCommandOff) {
        Disable();
      }
      break;
    case jogreg::kEnable:
      if (value == 1) {
        // Enabling requires that the last command was a beat and that no fault is active. The
        // enable itself counts as the first beat, which gives the watchdog a fresh start.
        if ((lastCommand_ == kBeatJog || lastCommand_ == kBeatAnalysis) && fault_ == 0) {
          axis_.enabled = true;
          axis_.tripped = false;
          lastBeat_ = t;
        }
      } else if (value == 0) {
        Disable();
      }
      break;
    case jogreg::kJog:
      if (!axis_.enabled || mode_ == Mode::Run) break;
      if (value == 1 || value == 2) {
        mode_ = Mode::Jog;
        jogDir_ = value == 1 ? 1 : -1;
      } else if (value == 0) {
        // The mode stays Jog so that Step() can ramp down and keep tracking the limits; it turns
        // Idle at standstill.
        jogDir_ = 0;
      }
      break;
    case jogreg::kLimitReset:
      // Both limits collapse onto the current position, and later jogging widens them again.
      if (value == 1) forwardLimit_ = reverseLimit_ = axis_.position;
      break;
    case jogreg::kRun:
      if (value == 1 || value == 2) {
        // A run starts from standstill only, since its start position is also the target of the
        // way back.
        if (!axis_.enabled || mode_ == Mode::Run || std::abs(axis_.speedRpm) > 0) break;
        mode_ = Mode::Run;
        runDir_ = value == 1 ? 1 : -1;
        continuous_ = Read(jogreg::kRunType) == 1;
        runStart_ = axis_.position;
        phase_ = Phase::Out;
        StartMove(runStart_ + runDir_ * Read(jogreg::kDistance));
      } else if (value == 0 && mode_ == Mode::Run) {
        // The run ramp brings the axis to rest first; Step() then clears the run register.
        phase_ = Phase::Stopping;
      }
      break;
    case jogreg::kServoOn:
      if (value == 0) Disable();  // the servo-off command: as H2F-08 := 0
      break;
    case jogreg::kAdapt:
      adapting_ = value == 1;
      // Moves made before this write do not count towards the adaptation.
      adaptStartMoves_ = axis_.moves;
      adaptState_ = 0;
      break;
    default: break;
  }
  Publish();
}

// Step times are derived from an integer count, so rounding does not build up over long runs. A
// remainder shorter than one step waits for the next call.
void CServoJogModel::Advance(double t) {
  while (static_cast<double>(step_ + 1) * kStepSeconds <= t) Step();
  Publish();
}

void CServoJogModel::Step() {
  ++step_;
  const double t = static_cast<double>(step_) * kStepSeconds;
  const double dt = kStepSeconds;
  if (axis_.enabled && t - lastBeat_ > watchdogSeconds_) {
    axis_.tripped = true;
    Disable();
  }
  double vt = 0;
  // This quick-stop rate applies when the axis is disabled while still turning; the enabled modes
  // replace it with their own ramp.
  double accel = kRampBaseRpm / (kQuickStopMsPer1000Rpm / 1000.0);
  bool moving = false;  // a positioning move is under way
  if (axis_.enabled) {
    if (mode_ == Mode::Jog) {
      vt = jogDir_ * Read(jogreg::kJogSpeed);
      accel = Ramp(jogreg::kJogRamp);
    } else if (mode_ == Mode::Run) {
      accel = Ramp(jogreg::kRunRamp);
      if (phase_ == Phase::Out || phase_ == Phase::Back) {
        moving = true;
        const double r = target_ - axis_.position;
        const double aUnits = accel * kUnitsPerRpmSecond;
        // The highest speed from which the axis can still stop in the remaining distance, v =
        // sqrt(2 a r). With 5000 rpm/s and 10000 units left it is about 775 rpm, so a 1000 rpm
        // move is already braking.
        const double allowed = std::sqrt(2 * aUnits * std::abs(r)) / kUnitsPerRpmSecond;
        vt = (r >= 0 ? 1 : -1) * std::min(Read(jogreg::kRunSpeed), allowed);
      } else if (phase_ == Phase::WaitOut || phase_ == Phase::WaitBack) {
        waitLeft_ -= dt;
        if (waitLeft_ <= 0) {
          if (phase_ == Phase::WaitOut) {
            phase_ = Phase::Back;
            StartMove(runStart_);
          } else {
            phase_ = Phase::Out;
            StartMove(runStart_ + runDir_ * Read(jogreg::kDistance));
          }
        }
      }
    } else {
      accel = Ramp(jogreg::kJogRamp);
    }
  }
  const double v0 = axis_.speedRpm;
  const double dv = std::clamp(vt - v0, -accel * dt, accel * dt);
  double v1 = v0 + dv;
  double next = axis_.position + (v0 + v1) / 2 * kUnitsPerRpmSecond * dt;  // exact under constant acceleration
  bool arrived = false;
  if (moving) {
    const double before = target_ - axis_.position;
    const double after = target_ - next;
    // A move ends on the target, on crossing it, or within half a unit. Snapping to the target
    // stops repeated moves from drifting, and the first test lets a move of zero length finish.
    if (before == 0 || (before > 0) != (after > 0) || std::abs(after) < 0.5) {
      next = target_;
      v1 = 0;
      arrived = true;
    }
  }
  if (moving) {
    const double alpha = (v1 - v0) / dt * kRadPerRpmSecond;
    const double friction = (v1 >= 0 ? forwardFrictionPct_ : reverseFrictionPct_) / 100.0 * kRatedTorque;
    // Accelerating torque for motor and load together, plus friction that opposes the motion.
    const double torque = (1 + trueRatio_) * kMotorInertia * alpha + (v1 >= 0 ? friction : -friction);
    loadIntegral_ += std::abs(torque) / kRatedTorque * dt;
    movePeak_ = std::max(movePeak_, std::abs(v1));
  }
  if (v0 != 0 && v1 == 0) axis_.restAt = t;
  axis_.speedRpm = v1;
  axis_.position = next;
  if (mode_ == Mode::Jog) {
    if (v1 > 0) forwardLimit_ = std::max(forwardLimit_, next);
    if (v1 < 0) reverseLimit_ = std::min(reverseLimit_, next);
    if (jogDir_ == 0 && v1 == 0) mode_ = Mode::Idle;
  }
  if (mode_ == Mode::Run && phase_ == Phase::Stopping && v1 == 0) {
    mode_ = Mode::Idle;
    write_(jogreg::kRun, 0);
  }
  // Comes last because the report and the next phase rely on the state this step has just stored.
  if (arrived) FinishMove();
}

void CServoJogModel::FinishMove() {
  const double t = static_cast<double>(step_) * kStepSeconds;
  const double moveTime = std::max(kStepSeconds, t - moveStart_);
  ++axis_.moves;
  ++monitorCount_;
  const double set = Read(jogreg::kInertiaRatio) / 100.0;
  // Relative error of the configured inertia ratio: 150 % set against a true ratio of 3 gives 0.5
  // and a vibration value of 25. trueRatio_ must not be zero.
  const double mismatch = std::abs(set - trueRatio_) / trueRatio_;
  write_(jogreg::kMonitorCount, monitorCount_ & 0xFFFF);
  write_(jogreg::kMoveTime, std::lround(moveTime * 1000));
  write_(jogreg::kVibration, std::lround(kVibrationPerMismatch * mismatch));
  // Mean absolute torque over the move in 0.1 % of rated torque.
  write_(jogreg::kLoadRate, std::lround(1000 * loadIntegral_ / moveTime));
  write_(jogreg::kOvershoot, std::lround(kOvershootPulses * mismatch * movePeak_ / kRampBaseRpm) & 0xFFFF);

  // Needs a continuous run and enough moves since the adaptation began. Both outcomes make
  // adaptState_ nonzero, so the gains are written once per start.
  if (adapting_ && adaptState_ == 0 && continuous_ && axis_.moves - adaptStartMoves_ >= adaptMoves_) {
    if (unstable_) {
      adaptState_ = kAdaptFailed | kAdaptUnstable;
    } else {
      const int response = std::clamp(static_cast<int>(Read(jogreg::kResponse)), 0, 2);
      const bool positioning = Read(jogreg::kLoadMode) == 2;
      const bool second = response >= 1;
      // Codes 1 to 4 combine the gain set with the load mode. High response with positioning gives
      // 4, and the state becomes 64 + (4 << 3) = 96.
      const int code = (second ? 3 : 1) + (positioning ? 1 : 0);
      const ResponseGains& g = kResponseGains[response];
      const int ratio = static_cast<int>(std::lround(trueRatio_ * 100));
      write_(jogreg::kInertiaEstimate, ratio);
      write_(jogreg::kInertiaRatio, ratio);
      write_(jogreg::kSpeedGain, g.speedGain);
      write_(jogreg::kSpeedIntegral, g.speedIntegral);
      write_(jogreg::kPositionGain, g.positionGain);
      write_(jogreg::kTorqueFilter, g.torqueFilter);
      write_(jogreg::kGainMode2, second ? 1 : 0);
      write_(jogreg::kGainSwitch, second ? 2 : 0);  // switch on the position deviation
      if (second) {
        // The second set is half as strong again: at response 1 the speed gain goes from 300 to
        // 450 and the integral time from 2700 to 1800.
        write_(jogreg::kSpeedGain2, g.speedGain * 3 / 2);
        write_(jogreg::kSpeedIntegral2, g.speedIntegral * 2 / 3);
        write_(jogreg::kPositionGain2, g.positionGain * 3 / 2);
        write_(jogreg::kFeedForward, g.feedForward);
      }
      const int fwd = static_cast<int>(std::lround(forwardFrictionPct_ * 10));
      const int rev = static_cast<int>(std::lround(reverseFrictionPct_ * 10));
      const int grav = static_cast<int>(std::lround(gravityPct_ * 10));
      write_(jogreg::kForwardEstimate, fwd);
      write_(jogreg::kReverseEstimate, rev);
      write_(jogreg::kGravityEstimate, grav);
      // The estimates are reported in either case, but they become active compensation settings
      // for load mode 2 alone.
      if (positioning) {
        write_(jogreg::kForwardFriction, fwd);
        write_(jogreg::kReverseFriction, rev);
        write_(jogreg::kGravity, grav);
      }
      adaptState_ = static_cast<WORD>(kAdaptDone | (code << 3));
    }
  }

  switch (phase_) {
    case Phase::Out:
      phase_ = Phase::WaitOut;
      waitLeft_ = Read(jogreg::kWait) / 1000.0;
      break;
    case Phase::Back:
      // A single run is out, wait and back, so it counts as two moves; a continuous one waits and
      // goes out again.
      if (continuous_) {
        phase_ = Phase::WaitBack;
        waitLeft_ = Read(jogreg::kWait) / 1000.0;
      } else {
        mode_ = Mode::Idle;
        write_(jogreg::kRun, 0);
      }
      break;
    default: break;
  }
}

void CServoJogModel::Publish() {
  write_(jogreg::kPosition, std::llround(axis_.position));
  write_(jogreg::kForwardLimit, std::llround(forwardLimit_));
  write_(jogreg::kReverseLimit, std::llround(reverseLimit_));
  // The state registers are written when they change, so a test may set them.
  if (adaptState_ != publishedAdaptState_) write_(jogreg::kAdaptState, publishedAdaptState_ = adaptState_);
  const int ready = fault_ != 0 ? kFaultReadyValue : kReadyValue;
  // Remembering the last published value limits this write to real changes.
  if (ready != publishedReady_) write_(jogreg::kReady, publishedReady_ = ready);
}

}  // namespace drivesim
