/*
 * Gives the model's outputs at any numbered step, forwards or backwards. The prototype holds the
 * settings and stays at rest, while the cursor is a clone that AtStep moves on, leaving further
 * clones behind as checkpoints to shorten the way back. Cursor and checkpoints reflect the
 * settings they ran with, so an accepted change of step time, model, parameter or profile ends in
 * Restart.
 */
#include "drivesim/axistimeline.h"

#include <cmath>

namespace drivesim {

CAxisTimeline::CAxisTimeline(double stepSeconds, std::unique_ptr<CAxisModel> model)
    : step_(stepSeconds > 0 ? stepSeconds : 1.0),
      prototype_(model ? std::move(model) : std::make_unique<CAxisModel>()) {
  prototype_->Reset();
  Restart();
}

CAxisTimeline::~CAxisTimeline() = default;

void CAxisTimeline::Restart() {
  cursor_ = prototype_->Clone();
  cursorStep_ = 0;
  checkpoints_.clear();
}

void CAxisTimeline::SetStepSeconds(double stepSeconds) {
  if (!(stepSeconds > 0) || stepSeconds == step_) return;
  step_ = stepSeconds;
  Restart();
}

std::int64_t CAxisTimeline::StepOf(double t) const {
  if (!(t > 0)) return 0;
  // Rounds to the nearest step: with steps of 0.1 s, t = 0.26 gives step 3.
  return static_cast<std::int64_t>(std::llround(t / step_));
}

tagAxisOutputs CAxisTimeline::AtStep(std::int64_t k) {
  if (k < 0) k = 0;
  if (k < cursorStep_) {
    // Back to the last checkpoint at or before k, or to rest.
    while (!checkpoints_.empty() && checkpoints_.back().step > k) checkpoints_.pop_back();
    if (checkpoints_.empty()) {
      cursor_ = prototype_->Clone();
      cursorStep_ = 0;
    } else {
      cursor_ = checkpoints_.back().state->Clone();
      cursorStep_ = checkpoints_.back().step;
    }
  }
  while (cursorStep_ < k) {
    // Every step ends on its own time, so rounding never piles up.
    const std::int64_t next = cursorStep_ + 1;
    cursor_->Step(static_cast<double>(next) * step_ - cursor_->Time());
    cursorStep_ = next;
    // Checkpoints stay in ascending order without duplicates, which lets the way back search from
    // the end alone.
    if (cursorStep_ % kCheckpointSteps == 0 && (checkpoints_.empty() || checkpoints_.back().step < cursorStep_)) {
      checkpoints_.push_back({cursorStep_, cursor_->Clone()});
      // The oldest goes first; a jump to before the oldest one kept replays from rest.
      if (checkpoints_.size() > kCheckpoints) checkpoints_.pop_front();
    }
  }
  return cursor_->Outputs();
}

void CAxisTimeline::SetModel(std::unique_ptr<CAxisModel> model) {
  if (!model) return;
  prototype_ = std::move(model);
  // The model handed in may already have run, and clones of the prototype must start at time 0.
  prototype_->Reset();
  Restart();
}

bool CAxisTimeline::SetParameter(const std::string& name, double value) {
  // A refused value leaves the cursor and checkpoints in use.
  if (!prototype_->SetParameter(name, value)) return false;
  Restart();
  return true;
}

double CAxisTimeline::Parameter(const std::string& name) const { return prototype_->Parameter(name); }

bool CAxisTimeline::SetProfile(const std::vector<double>& levelsRpm) {
  if (!prototype_->SetProfile(levelsRpm)) return false;
  Restart();
  return true;
}

}  // namespace drivesim
