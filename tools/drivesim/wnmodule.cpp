/*
 * Simulates a module that ramps an output frequency up and down on a bus station. Register writes
 * reach OnWrite, which changes the run, identification and checking states; a ticker thread calls
 * Tick, which moves the frequency by the time passed, applies the communication time-out and
 * refreshes the monitor registers. Both work under mutex_, which also guards the event list.
 */
#include "drivesim/wnmodule.h"

#include <algorithm>
#include <cmath>

namespace drivesim {

namespace {
// The decimal number in a name is the low byte in hex: 17 gives 0xF011, 12 gives 0xF10C, 22 gives
// 0x7016.
constexpr WORD kF008 = 0xF008;  // preset frequency, 0.01 Hz
constexpr WORD kF017 = 0xF011;  // acceleration time, 0.1 s
constexpr WORD kF018 = 0xF012;  // deceleration time, 0.1 s
constexpr WORD kF108 = 0xF108;  // F1-08 .. F1-12
constexpr WORD kF112 = 0xF10C;  // no-load current, 0.1 A
constexpr WORD kAF15 = 0xAF0F;
constexpr WORD kU000 = 0x7000, kU001 = 0x7001, kU004 = 0x7004, kU022 = 0x7016, kU024 = 0x7018;
}  // namespace

CWnModule::CWnModule(CBusStation& station, int tickMs) : station_(station) {
  for (WORD a : {kWnStatusRegister, kWnCommandRegister, kWnStateRegister})
    station_.Model().AddCode({QStringLiteral("CMD-%1").arg(a, 4, 16), a, 16, false, 0, 0xFFFF, 0, true});
  station_.Model().SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  ticker_ = std::thread([this, tickMs] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      wake_.wait_for(lock, std::chrono::milliseconds(tickMs), [this] { return quit_; });
      if (quit_) break;
      // Tick takes mutex_ itself, and the mutex is not recursive.
      lock.unlock();
      Tick();
      lock.lock();
    }
  });
}

CWnModule::~CWnModule() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  station_.Model().SetWriteObserver({});
}

double CWnModule::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

qint64 CWnModule::Value(WORD address) const {
  qint64 v = 0;
  station_.Model().GetValue(address, v);
  return v;
}

void CWnModule::Set(WORD address, qint64 value) { station_.Model().SetValue(address, value); }

// Takes no lock: the caller holds mutex_. The stamp is in milliseconds since start_, so 1.5 s
// gives "1500 text".
void CWnModule::Event(const QString& text) {
  events_ << QStringLiteral("%1 %2").arg(static_cast<qint64>(Seconds() * 1000)).arg(text);
}

void CWnModule::SetIdentification(bool on, int identifyMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  identification_ = on;
  identifyMs_ = identifyMs;
}

// Restarts the silence clock, so a shorter time-out does not fire at once for time already passed.
// Zero or less turns it off.
void CWnModule::SetCommTimeoutMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  commTimeoutMs_ = ms;
  lastHeard_ = Seconds();
}

void CWnModule::SetRectifier(WORD u000, WORD u001, WORD u024) {
  std::lock_guard<std::mutex> lock(mutex_);
  rectifier_ = true;
  Set(kU000, u000);
  Set(kU001, u001);
  Set(kU024, u024);
}

// Stays true while the frequency runs down after a stop. The exact comparison works because the
// ramp in Tick is clamped to its target and so ends on 0.0 itself.
bool CWnModule::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ || frequency_ != 0.0;
}

QStringList CWnModule::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

void CWnModule::OnWrite(WORD first, const std::vector<WORD>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const WORD address = static_cast<WORD>(first + i);
    const WORD v = values[i];
    if (address == kWnCommandRegister) {
      Event(QStringLiteral("20-00 := %1").arg(v));
      // With identification on, a run command starts the measurement instead of the ramp: running_
      // is left alone.
      if (v == kWnRun && identification_) {
        identifying_ = true;
        identifyEnd_ = Seconds() + identifyMs_ / 1000.0;
        Set(kWnStateRegister, kWnStateTuning);
      } else if (v == kWnRun) {
        running_ = true;
        lastHeard_ = Seconds();
        lastRequests_ = station_.Responder().Requests();
        if (!rectifier_) Set(kWnStateRegister, 1);
      } else if (v == kWnStop) {
        // The frequency is left for Tick to ramp down; the time-out sets it to 0 at once.
        running_ = false;
        identifying_ = false;
        if (!rectifier_) Set(kWnStateRegister, 0);
      }
    } else if (address == kAF15) {
      Event(QStringLiteral("AF-15 := %1").arg(v));
      Set(kWnStateRegister, v == 2 ? kWnStateChecking : 0);
    }
  }
}

void CWnModule::Tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  const double now = Seconds();
  // Measured rather than taken from tickMs, so late ticks do not slow the ramp.
  const double dt = now - last_;
  last_ = now;
  // The communication time-out: a running module that hears nothing stops.
  const std::uint64_t requests = station_.Responder().Requests();
  if (requests != lastRequests_) {
    lastRequests_ = requests;
    lastHeard_ = now;
  }
  if ((running_ || identifying_) && commTimeoutMs_ > 0 && (now - lastHeard_) * 1000.0 >= commTimeoutMs_) {
    running_ = false;
    identifying_ = false;
    frequency_ = 0.0;
    if (!rectifier_) Set(kWnStateRegister, 0);
    Event(QStringLiteral("comm timeout: stopped"));
  }
  if (identifying_ && now >= identifyEnd_) {
    identifying_ = false;
    // The results are written before the tuned state, so a host that sees that state finds them in
    // place.
    for (int i = 0; i < 5; ++i) Set(static_cast<WORD>(kF108 + i), kWnIdentified[i]);
    Set(kWnStateRegister, kWnStateTuned);
    Event(QStringLiteral("identified"));
  }
  if (rectifier_) return;  // its values are the test's
  const double preset = Value(kF008) / 100.0;
  // The floor of 0.1 s keeps a zero setting from dividing by zero below.
  const double accel = std::max(0.1, Value(kF017) / 10.0);
  const double decel = std::max(0.1, Value(kF018) / 10.0);
  const double target = running_ ? preset : 0.0;
  const double ref = std::max(preset, 0.01);
  // The times are for the whole way between zero and the preset: 50 Hz with 10 s moves 5 Hz per
  // second, so a tick of 0.1 s adds 0.5 Hz.
  if (frequency_ < target) frequency_ = std::min(target, frequency_ + ref / accel * dt);
  else if (frequency_ > target) frequency_ = std::max(target, frequency_ - ref / decel * dt);
  const qint64 raw = std::llround(frequency_ * 100.0);
  Set(kU000, raw);
  Set(kU022, raw);
  const double noLoad = Value(kF112) / 10.0;
  // Grows by 1 % per Hz: 4.0 A no-load current at 50 Hz gives 6.0 A, written as 600.
  const double current = frequency_ > 0.0 ? noLoad * (1.0 + 0.01 * frequency_) : 0.0;
  Set(kU004, std::llround(current * 100.0));
  Set(kU001, 5400);
}

}  // namespace drivesim
