/*
 * Models an inverter's output frequency over time and derives voltage, torque, current and power
 * from it. There is no timer: Command and At first call Advance, which moves the frequency from
 * the last time seen to the given one. Positive frequency is forward and negative is reverse, and
 * the ramp's direction is kept for the torque calculation.
 */
#include "drivesim/inverterramp.h"

#include <algorithm>
#include <cmath>

namespace drivesim {
namespace {

constexpr double kFanLoadPercent = 50.0;
constexpr double kRampTorquePercent = 30.0;
constexpr double kNoLoadCurrent = 0.3;
constexpr double kLoadCurrent = 0.7;
constexpr double kPowerFactor = 0.85;
constexpr double kSqrt3 = 1.7320508075688772;

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

double CInverterRamp::Target(const tagInverterSetup& s) const {
  if (!running_) return 0.0;
  const double magnitude = std::max(0.0, std::min({s.presetHz, s.upperHz, s.maxHz}));
  return direction_ * (s.reverse ? -1 : 1) * magnitude;
}

void CInverterRamp::Advance(double t, const tagInverterSetup& s) {
  double dt = t - time_;
  // A time that is not later than the last one changes nothing, so several calls with the same
  // time are harmless.
  if (dt <= 0) return;
  time_ = t;
  const double target = Target(s);
  slope_ = 0;
  while (dt > 0 && frequency_ != target) {
    // Away from 0 Hz towards a target of the same side: the acceleration
    // ramp; otherwise towards 0 Hz (or a smaller target on the same side).
    const bool sameSide = frequency_ == 0.0 || Sign(frequency_) == Sign(target);
    const bool speedingUp = sameSide && std::fabs(target) > std::fabs(frequency_);
    // A reversal takes two passes: from 10 Hz to a target of -20 Hz, the first decelerates to 0,
    // the second accelerates to -20 with the time left over.
    const double goal = sameSide ? target : 0.0;
    const double seconds = speedingUp ? s.accelS : s.decelS;
    const double distance = std::fabs(goal - frequency_);
    if (seconds <= 0 || s.maxHz <= 0) {
      frequency_ = goal;
      continue;
    }
    // Ramp times refer to the full range: 50 Hz maximum in 10 s gives 5 Hz/s, so a 20 Hz change
    // takes 4 s.
    const double rate = s.maxHz / seconds;
    slope_ = speedingUp ? 1 : -1;
    if (distance <= rate * dt) {
      dt -= distance / rate;
      frequency_ = goal;
      if (frequency_ == target) slope_ = 0;
    } else {
      frequency_ += Sign(goal - frequency_) * rate * dt;
      dt = 0;
    }
  }
}

bool CInverterRamp::Command(int command, double t, const tagInverterSetup& s) {
  switch (command) {
    case kRunForward:
    case kJogForward:
    case kRunReverse:
    case kJogReverse:
      // The time before the command must be ramped under the old running state and direction, so
      // this comes before they change.
      Advance(t, s);
      running_ = true;
      direction_ = command == kRunReverse || command == kJogReverse ? -1 : 1;
      return true;
    case kCoastStop:
      Advance(t, s);
      running_ = false;
      frequency_ = 0.0;
      slope_ = 0;
      return true;
    case kRampStop:
      Advance(t, s);
      running_ = false;
      return true;
    case kFaultReset: Advance(t, s); return true;
    default: return false;
  }
}

tagInverterOutputs CInverterRamp::At(double t, const tagInverterSetup& s) {
  Advance(t, s);
  tagInverterOutputs o;
  o.frequency = frequency_;
  o.setFrequency = std::max(0.0, std::min({s.presetHz, s.upperHz, s.maxHz}));
  o.busVoltage = kBusVoltage;
  if (!Running()) return o;
  const int side = frequency_ != 0.0 ? Sign(frequency_) : direction_ * (s.reverse ? -1 : 1);
  o.state = side < 0 ? 2 : 1;
  const double ratio = s.ratedHz > 0 ? std::fabs(frequency_) / s.ratedHz : 0.0;
  o.outputVoltage = std::min(s.ratedVoltage, s.ratedVoltage * ratio);
  // Load torque grows with the square of the speed: at half the rated frequency it is 12.5 %,
  // while accelerating 42.5 %, while decelerating -17.5 %.
  o.torque = kFanLoadPercent * ratio * ratio + slope_ * kRampTorquePercent;
  o.current = s.ratedCurrent * (kNoLoadCurrent + kLoadCurrent * std::fabs(o.torque) / 100.0);
  o.power = kSqrt3 * o.outputVoltage * o.current * kPowerFactor / 1000.0;
  return o;
}

}  // namespace drivesim
