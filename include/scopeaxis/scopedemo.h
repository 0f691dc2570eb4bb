// The oscilloscope's simulator: without a drive the window shows generated
// demo curves. CScopeDemoGen makes the values of the four slots (a sawtooth,
// a sine and two small counters); CScopeDemoFeeder plays a stream source on
// its own thread, one sample of every slot a period, handing each sample to
// the sampler as the data service hands a drive's stream record. The demo
// curves therefore pass through the same frame list, decoder, consumer and
// redraw threads as a drive's samples.
//
//   CScopeDemoFeeder demo;
//   sampler.Start(layoutCode, true);
//   demo.Start(&sampler, channels, rand() % 100, periodMs);
//   ...
//   demo.Stop();      // joined
//   sampler.Stop();
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "scopeaxis/scopesampler.h"

class CScopeDemoGen {
 public:
  // The sawtooth's next value (a new sampling starts it anywhere below 100;
  // it falls to -20 once above 20).
  void SetSawPhase(float phase) { sawPhase_ = phase; }
  // slot 0: sawtooth -20..20 in steps of 1; slot 1: sine of amplitude 40 and
  // a period of 360 samples; slot 2: 20 + the counter mod 8 (the counter
  // advances); slot 3: 30 + the counter mod 8. Other slots: 0.
  float Value(int slot);
  // The raw sample a drive would send for `value` on a channel: an analog
  // variable counts in units of its last decimal, a DI, DO or bit channel
  // carries the value's integer bits.
  static std::int32_t ToRaw(float value, const SCOPE_CHANNEL& channel, int slot);

 private:
  float sawPhase_ = 0.f;
  float sineAngle_ = 0.f;
  std::int64_t counter_ = 0;
};

class CScopeDemoFeeder {
 public:
  CScopeDemoFeeder() = default;
  ~CScopeDemoFeeder() { Stop(); }
  CScopeDemoFeeder(const CScopeDemoFeeder&) = delete;
  CScopeDemoFeeder& operator=(const CScopeDemoFeeder&) = delete;

  // Starts feeding `sampler` (already started for a stream): every
  // `periodMs` one record with one sample of each of the four slots.
  void Start(CScopeSampler* sampler, const SCOPE_CHANNEL channels[4], float sawPhase, unsigned periodMs);
  // Ends the feeding thread and joins it. Safe when idle.
  void Stop();
  bool Running() const { return running_.load(); }
  // Samples fed since the start.
  std::uint64_t Cycles() const { return cycles_.load(); }
  CScopeDemoGen& Generator() { return gen_; }

 private:
  void Main();

  CScopeDemoGen gen_;
  CScopeSampler* sampler_ = nullptr;
  SCOPE_CHANNEL channels_[4];
  unsigned periodMs_ = 10;
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> cycles_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};
