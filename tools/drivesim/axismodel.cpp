/*
 * Simulates an axis whose speed follows a repeating list of levels with a first-order lag. Step
 * advances the time, the speed and two revolution counts, one for the reference and one for the
 * motor; Outputs derives torque, current and pulse positions from them without changing anything.
 * Setting a parameter or profile does not touch this running state, so Reset is needed to begin
 * again from rest.
 */
#include "drivesim/axismodel.h"

#include <cmath>
#include <numbers>

namespace drivesim {
namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kRadPerSecPerRpm = 2.0 * std::numbers::pi / kSecondsPerMinute;
constexpr double kRpmPerKrpm = 1000.0;
constexpr double kPercent = 100.0;
// A level change is taken by a time this close before it (rounding of step times).
constexpr double kLevelSlack = 1e-6;

}  // namespace

CAxisModel::CAxisModel() {
  // The numbers are start value, minimum and maximum. Time constant, step and rated torque are
  // divisors later, so their minimums must stay above zero.
  AddParameter("time_constant_s", 0.05, 0.001, 10.0);
  AddParameter("step_s", 3.0, 0.01, 86400.0);
  AddParameter("inertia_kgm2", 0.00035, 1e-7, 100.0);
  AddParameter("rated_torque_nm", 2.39, 0.01, 1e5);
  AddParameter("viscous_nm_per_krpm", 0.08, 0.0, 1e4);
  AddParameter("load_nm", 0.3, -1e5, 1e5);
  AddParameter("rated_current_a", 4.7, 0.01, 1e4);
  AddParameter("pulses_per_rev", 10000.0, 1.0, 1e9);
  AddParameter("bus_voltage_v", 311.0, 1.0, 2000.0);
  profile_ = {0.0, 1000.0, 2000.0, 500.0, -1000.0, -2000.0, -500.0};
}

CAxisModel::~CAxisModel() = default;

// The copy carries the running state as well as the settings; the checkpoints of CAxisTimeline
// depend on that to resume in mid-run.
std::unique_ptr<CAxisModel> CAxisModel::Clone() const { return std::make_unique<CAxisModel>(*this); }

void CAxisModel::AddParameter(const std::string& name, double value, double minimum, double maximum) {
  params_[name] = {value, minimum, maximum};
}

bool CAxisModel::SetParameter(const std::string& name, double value) {
  const auto it = params_.find(name);
  // The finite test is needed beside the limits, because NaN compares false with both and would
  // pass them.
  if (it == params_.end() || !std::isfinite(value) || value < it->second.minimum || value > it->second.maximum) {
    return false;
  }
  it->second.value = value;
  return true;
}

double CAxisModel::Parameter(const std::string& name) const {
  const auto it = params_.find(name);
  return it == params_.end() ? 0.0 : it->second.value;
}

// Tells an unknown name from a parameter that is 0, since Parameter returns 0.0 for both.
bool CAxisModel::HasParameter(const std::string& name) const { return params_.count(name) != 0; }

std::vector<std::string> CAxisModel::ParameterNames() const {
  std::vector<std::string> names;
  for (const auto& [name, p] : params_) names.push_back(name);
  return names;
}

bool CAxisModel::SetProfile(const std::vector<double>& levelsRpm) {
  if (levelsRpm.empty()) return false;
  for (double v : levelsRpm) {
    if (!std::isfinite(v)) return false;
  }
  profile_ = levelsRpm;
  return true;
}

double CAxisModel::SpeedReference(double t) const {
  // With steps of 3 s, t = 7 gives level 2, so 2000 rpm in the default profile; t = 21 gives level
  // 7, which wraps to entry 0. The slack is a fraction of a level, here 3 µs.
  const double level = std::floor(std::max(0.0, t) / P("step_s") + kLevelSlack);
  const auto n = static_cast<double>(profile_.size());
  return profile_[static_cast<std::size_t>(std::fmod(level, n))];
}

void CAxisModel::Reset() {
  time_ = 0;
  speed_ = 0;
  revRef_ = 0;
  rev_ = 0;
}

void CAxisModel::Step(double dt) {
  // Written this way round so that NaN is turned away along with zero and negative times.
  if (!(dt > 0)) return;
  const double tau = P("time_constant_s");
  // The reference is read at the start and held for the whole step, so a level change inside a
  // step takes effect with the next one.
  const double ref = SpeedReference(time_);
  const double decay = std::exp(-dt / tau);
  const double gap = speed_ - ref;
  // The reference's and the motor's revolutions over the step, in closed form.
  revRef_ += ref * dt / kSecondsPerMinute;
  // The lag's exact integral, so accuracy does not depend on dt while the reference holds. From
  // rest towards 1000 rpm, with tau and dt both 0.05 s, the speed reaches about 632 rpm and the
  // motor turns 0.307 revolutions against the reference's 0.833.
  rev_ += (ref * dt + gap * tau * (1.0 - decay)) / kSecondsPerMinute;
  speed_ = ref + gap * decay;
  time_ += dt;
}

tagAxisOutputs CAxisModel::Outputs() const {
  tagAxisOutputs o;
  o.time = time_;
  o.speedRef = SpeedReference(time_);
  o.speed = speed_;
  // Acceleration follows from the remaining gap, so no earlier speed is needed. At rest with a
  // 1000 rpm reference the defaults give about 2094 rad/s², 1.03 Nm with the load, 43 % torque and
  // 2.0 A.
  const double accel = (o.speedRef - speed_) / P("time_constant_s") * kRadPerSecPerRpm;  // rad/s²
  const double torqueNm = P("inertia_kgm2") * accel + P("viscous_nm_per_krpm") * speed_ / kRpmPerKrpm + P("load_nm");
  o.torque = kPercent * torqueNm / P("rated_torque_nm");
  o.current = P("rated_current_a") * std::fabs(o.torque) / kPercent;
  o.posRef = revRef_ * P("pulses_per_rev");
  o.pos = rev_ * P("pulses_per_rev");
  o.deviation = o.posRef - o.pos;
  o.busVoltage = P("bus_voltage_v");
  return o;
}

}  // namespace drivesim
