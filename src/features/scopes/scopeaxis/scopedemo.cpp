/*
 * Feeds a sampler with made-up curves from a thread of its own, one record per period, as a
 * drive's stream would. Main asks the generator for four slot values, turns them into raw numbers
 * and hands them to OnOscData. Start and Stop are meant for one controlling thread.
 */
#include "scopeaxis/scopedemo.h"

#include <chrono>
#include <cmath>

#include "linkhub/iobserver.h"
#include "scopeaxis/scopedecode.h"

namespace {
constexpr float kSawTop = 20.f;
constexpr float kSawBottom = -20.f;
constexpr float kSineAmplitude = 40.f;
constexpr float kDegreesLast = 359.f;
constexpr double kPi = 3.1415925;  // the generator's own constant: its sine repeats exactly every 360 samples
constexpr int kCounterCycle = 8;
constexpr float kCounterBase[2] = {20.f, 30.f};
}  // namespace

float CScopeDemoGen::Value(int slot) {
  switch (slot) {
    case 0: {
      float value = sawPhase_;
      // The value 20 is still returned, then 21 wraps to -20, so the saw repeats every 41 samples.
      if (sawPhase_ > kSawTop) value = kSawBottom;
      sawPhase_ = value + 1.f;
      return value;
    }
    case 1: {
      if (sineAngle_ > kDegreesLast) sineAngle_ = 0.f;
      const float value = static_cast<float>(std::sin(sineAngle_ * kPi / 180.0) * kSineAmplitude);
      sineAngle_ += 1.f;
      return value;
    }
    // Only slot 2 advances the counter, so it must be asked before slot 3, which then lies exactly
    // 10 above: 21 and 31 for a counter of 9.
    case 2: ++counter_; return static_cast<float>(counter_ % kCounterCycle) + kCounterBase[0];
    case 3: return static_cast<float>(counter_ % kCounterCycle) + kCounterBase[1];
    default: return 0.f;
  }
}

// The reverse of RawToValue: with one decimal, 12 becomes 120. Slots 0 and 1 are scaled whatever
// their channel's kind.
std::int32_t CScopeDemoGen::ToRaw(float value, const SCOPE_CHANNEL& channel, int slot) {
  const int kind = slot < 2 ? scope::CHN_VARIABLE : channel.kind;
  if (kind != scope::CHN_VARIABLE) return static_cast<std::int32_t>(value);
  double scaled = value;
  for (int i = 0; i < channel.decimals && i < 3; ++i) scaled *= 10.0;
  return static_cast<std::int32_t>(std::lround(scaled));
}

void CScopeDemoFeeder::Start(CScopeSampler* sampler, const SCOPE_CHANNEL channels[4], float sawPhase,
                             unsigned periodMs) {
  // Ends a previous thread first: assigning to a joinable std::thread would terminate the program,
  // and the fields below are read by Main without a lock.
  Stop();
  sampler_ = sampler;
  for (int i = 0; i < 4; ++i) channels_[i] = channels[i];
  periodMs_ = periodMs;
  gen_.SetSawPhase(sawPhase);
  cycles_ = 0;
  running_ = true;
  thread_ = std::thread(&CScopeDemoFeeder::Main, this);
}

void CScopeDemoFeeder::Stop() {
  {
    // The lock keeps the change from falling between Main's test of running_ and its wait, where
    // the wake-up would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CScopeDemoFeeder::Main() {
  OSC_DATA record;
  record.nKind = OSC_KIND_STREAM;
  for (BYTE number = 1; number <= 4; ++number) record.channels[number].resize(1);
  auto next = std::chrono::steady_clock::now();
  while (running_.load()) {
    for (int slot = 0; slot < 4; ++slot) {
      const float v = gen_.Value(slot);
      record.channels[static_cast<BYTE>(slot + 1)][0] = CScopeDemoGen::ToRaw(v, channels_[slot], slot);
    }
    sampler_->OnOscData(&record);
    ++cycles_;
    // Counted from the previous deadline, not from now, so the time spent in OnOscData does not
    // add up to a drift.
    next += std::chrono::milliseconds(periodMs_);
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, next, [this] { return !running_.load(); });
  }
}
