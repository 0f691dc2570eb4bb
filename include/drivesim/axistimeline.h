// CAxisTimeline: an axis model as a function of time. The model is stepped
// from rest in fixed steps of `stepSeconds` (the drive's base sampling
// period), so the axis at step k is always the same, whichever order the
// steps are asked for in: the monitor's registers, the oscilloscope stream
// and the recorded blocks all read one history.
//
//   drivesim::CAxisTimeline axis(1.0 / 8000);
//   double rpm = axis.AtStep(8000).speed;   // one second after the start
//   double same = axis.At(1.0).speed;
//
// The timeline keeps the state it last reached and a checkpoint every
// kCheckpointSteps steps (the last kCheckpoints of them), so going forward
// costs the steps in between and going back a little costs at most one
// checkpoint's worth. Not thread-safe: its owner serialises the calls.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "drivesim/axismodel.h"

namespace drivesim {

class CAxisTimeline {
 public:
  static constexpr std::int64_t kCheckpointSteps = 4096;
  static constexpr std::size_t kCheckpoints = 64;

  // A timeline of `model` (a new CAxisModel when null) in steps of
  // stepSeconds (> 0).
  explicit CAxisTimeline(double stepSeconds, std::unique_ptr<CAxisModel> model = nullptr);
  ~CAxisTimeline();
  CAxisTimeline(const CAxisTimeline&) = delete;
  CAxisTimeline& operator=(const CAxisTimeline&) = delete;

  double StepSeconds() const { return step_; }
  // A new step length: the history is computed again from rest.
  void SetStepSeconds(double stepSeconds);
  // The step nearest to t seconds (t < 0 gives step 0).
  std::int64_t StepOf(double t) const;

  // The axis after k steps (k < 0 gives step 0).
  tagAxisOutputs AtStep(std::int64_t k);
  // The axis at the step nearest to t.
  tagAxisOutputs At(double t) { return AtStep(StepOf(t)); }

  // The model's parameters and profile; every change starts the history again.
  bool SetParameter(const std::string& name, double value);
  double Parameter(const std::string& name) const;
  bool SetProfile(const std::vector<double>& levelsRpm);
  const CAxisModel& Model() const { return *prototype_; }
  // Another model (a derived one, with its parameters as set); null keeps
  // the present one. The history starts again from its rest.
  void SetModel(std::unique_ptr<CAxisModel> model);

 private:
  void Restart();

  double step_;
  std::unique_ptr<CAxisModel> prototype_;  // parameters, at rest
  std::unique_ptr<CAxisModel> cursor_;     // the state after cursorStep_ steps
  std::int64_t cursorStep_ = 0;
  struct Checkpoint {
    std::int64_t step;
    std::unique_ptr<CAxisModel> state;
  };
  std::deque<Checkpoint> checkpoints_;  // oldest first
};

}  // namespace drivesim
