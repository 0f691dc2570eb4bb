// CAxisModel: the mechanics of the simulated servo axis, a deterministic
// model that the simulated servo drive reads its live values from.
//
// A speed reference profile holds each of its levels for `step_s` seconds
// and then goes on to the next one, round and round. The motor speed follows
// the reference as a first-order lag with the time constant
// `time_constant_s` (a closed speed loop):
//
//   tau * dn/dt = n_ref - n
//
// Torque is what the mechanics need for that speed (inertia, viscous
// friction and a constant load), the phase current follows the torque, and
// the position counters integrate the reference and the speed. Their
// difference, the position deviation, is therefore tau * (n - n(0)) / 60
// revolutions: the following error of a position loop of gain 1 / tau.
//
// The model is a state with parameters set by name and a step that
// integrates it: Step(dt) holds the reference of the step's start over the
// step and integrates exactly (the exponential of the lag, the integrals of
// speed and reference in closed form), so a step that ends on a level change
// gives the same state as the continuous system, however long the step.
// Derived models (a finer mechanism, control loops, filters) override Step
// and Outputs, and add parameters with AddParameter.
//
//   drivesim::CAxisModel axis;
//   axis.SetParameter("time_constant_s", 0.1);
//   for (int k = 0; k < 8000; ++k) axis.Step(1.0 / 8000);   // one second
//   double rpm = axis.Outputs().speed;
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drivesim {

// What the axis shows at one moment.
struct tagAxisOutputs {
  double time = 0;        // s since the start of the model
  double speedRef = 0;    // rpm, the profile's level now
  double speed = 0;       // rpm
  double torque = 0;      // % of the rated torque (positive accelerates forward)
  double current = 0;     // A (rms phase current)
  double posRef = 0;      // pulses, the reference integrated since the start
  double pos = 0;         // pulses, the motor's position since the start
  double deviation = 0;   // pulses, posRef - pos
  double busVoltage = 0;  // V
};

class CAxisModel {
 public:
  CAxisModel();
  virtual ~CAxisModel();
  CAxisModel(const CAxisModel&) = default;
  CAxisModel& operator=(const CAxisModel&) = default;

  // A copy of the whole model: parameters and state (for checkpoints).
  virtual std::unique_ptr<CAxisModel> Clone() const;

  // ---- parameters ---------------------------------------------------------------
  // Sets a parameter by name; false (nothing changed) for an unknown name or
  // a value outside the parameter's range.
  bool SetParameter(const std::string& name, double value);
  // The parameter's value; 0 for an unknown name.
  double Parameter(const std::string& name) const;
  bool HasParameter(const std::string& name) const;
  std::vector<std::string> ParameterNames() const;
  // The speed levels in rpm, each held for step_s; false (nothing changed)
  // for an empty list.
  bool SetProfile(const std::vector<double>& levelsRpm);
  const std::vector<double>& Profile() const { return profile_; }
  // The reference the profile gives at time t (s, t >= 0). A level starts
  // at its time, within a microsecond, so steps that land on a level change
  // take the new level.
  double SpeedReference(double t) const;

  // ---- state --------------------------------------------------------------------
  // At rest at time 0.
  virtual void Reset();
  // Integrates the state over dt seconds (dt > 0).
  virtual void Step(double dt);
  double Time() const { return time_; }
  // The axis at the current time.
  virtual tagAxisOutputs Outputs() const;

 protected:
  // Declares a parameter with its default and its inclusive range.
  void AddParameter(const std::string& name, double value, double minimum, double maximum);
  double P(const std::string& name) const { return Parameter(name); }

  double time_ = 0;    // s
  double speed_ = 0;   // rpm
  double revRef_ = 0;  // revolutions of the reference since the start
  double rev_ = 0;     // revolutions of the motor since the start

 private:
  struct Param {
    double value;
    double minimum;
    double maximum;
  };
  std::map<std::string, Param> params_;
  std::vector<double> profile_;
};

}  // namespace drivesim
