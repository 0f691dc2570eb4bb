// CMechanismAxisModel: the servo axis as the two-mass mechanism of the
// analyses (servomechanism.h) instead of the first-order lag of CAxisModel.
// The speed reference profile drives the PI speed loop, the notch filters,
// the current loop and the motor and load on their elastic shaft, stepped
// at the timeline's rate; the monitor and the oscilloscope then show the
// same mechanism that the frequency-response analyses record.
//
// Parameters: those of CAxisModel (the profile's step_s, pulses_per_rev,
// rated_torque_nm, rated_current_a, bus_voltage_v are used; the lag's
// time_constant_s, inertia_kgm2, viscous and load terms are not) and the
// plant's own, named as SetMechanismParam names them: j1, j2, k, c, b1, b2,
// tau_i (rated_torque is rated_torque_nm here). The speed loop's settings
// (gain, integral time, inertia ratio, notches) are given at construction,
// from the drive's parameters.
//
//   drivesim::CServoDrive servo(line);
//   servo.SetSignals("mechanism");     // the monitor follows the mechanism
#pragma once

#include <memory>
#include <optional>

#include "drivesim/axismodel.h"
#include "drivesim/servomechanism.h"

namespace drivesim {

class CMechanismAxisModel : public CAxisModel {
 public:
  CMechanismAxisModel(const tagMechanismParams& params, const tagLoopSettings& loop);

  std::unique_ptr<CAxisModel> Clone() const override;
  void Reset() override;
  // One period of the mechanism (dt is the rate's period; the mechanism is
  // discretised at the rate of the first step after a reset).
  void Step(double dt) override;
  tagAxisOutputs Outputs() const override;

  // The plant as the parameters now hold it.
  tagMechanismParams Params() const;
  const tagLoopSettings& Loop() const { return loop_; }

 private:
  tagLoopSettings loop_;
  std::optional<CServoMechanism> mech_;  // built at the first step
  tagMechanismSample last_{};            // the state after the last step
};

}  // namespace drivesim
