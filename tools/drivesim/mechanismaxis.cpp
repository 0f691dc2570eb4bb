#include "drivesim/mechanismaxis.h"

#include <cmath>

namespace drivesim {
namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kPercent = 100.0;

struct PlantName {
  const char* name;
  double tagMechanismParams::*field;
  double minimum;
  double maximum;
};
constexpr PlantName kPlant[] = {
    {"j1", &tagMechanismParams::j1, 1e-9, 100.0},    {"j2", &tagMechanismParams::j2, 1e-9, 100.0},
    {"k", &tagMechanismParams::k, 1e-6, 1e9},        {"c", &tagMechanismParams::c, 0.0, 1e6},
    {"b1", &tagMechanismParams::b1, 0.0, 1e6},       {"b2", &tagMechanismParams::b2, 0.0, 1e6},
    {"tau_i", &tagMechanismParams::tauI, 1e-7, 1.0},
};

}  // namespace

CMechanismAxisModel::CMechanismAxisModel(const tagMechanismParams& params, const tagLoopSettings& loop) : loop_(loop) {
  for (const PlantName& n : kPlant) AddParameter(n.name, params.*n.field, n.minimum, n.maximum);
  SetParameter("rated_torque_nm", params.ratedTorque);
}

std::unique_ptr<CAxisModel> CMechanismAxisModel::Clone() const { return std::make_unique<CMechanismAxisModel>(*this); }

tagMechanismParams CMechanismAxisModel::Params() const {
  tagMechanismParams p;
  for (const PlantName& n : kPlant) p.*n.field = P(n.name);
  p.ratedTorque = P("rated_torque_nm");
  return p;
}

void CMechanismAxisModel::Reset() {
  CAxisModel::Reset();
  mech_.reset();
  last_ = {};
}

void CMechanismAxisModel::Step(double dt) {
  if (!(dt > 0)) return;
  // The timeline's steps are equal (a new length starts it again from
  // rest), so the first step's length is the period.
  if (!mech_) mech_.emplace(Params(), loop_, 1.0 / dt);
  const double ref = SpeedReference(time_);
  const double before = last_.motorRpm;
  mech_->StepClosedLoop(ref);
  last_ = mech_->State();
  revRef_ += ref * dt / kSecondsPerMinute;
  rev_ += 0.5 * (before + last_.motorRpm) * dt / kSecondsPerMinute;  // trapezoid
  speed_ = last_.motorRpm;
  time_ += dt;
}

tagAxisOutputs CMechanismAxisModel::Outputs() const {
  // Time, reference, speed, counters and bus voltage as the lag's model
  // gives them from the common state; torque and current from the mechanism.
  tagAxisOutputs o = CAxisModel::Outputs();
  o.torque = kPercent * last_.torqueNm / P("rated_torque_nm");
  o.current = P("rated_current_a") * std::fabs(o.torque) / kPercent;
  return o;
}

}  // namespace drivesim
