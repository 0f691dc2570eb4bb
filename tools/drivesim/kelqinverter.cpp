/*
 * Runs an inverter model behind a bus station's registers. Writes from the bus reach OnWrite,
 * which only switches the running flag; a thread calls Update at each tick to ramp the frequency
 * towards the target or zero and publish the derived values. One mutex guards the run state, a
 * second one only the thread's stop flag and wait.
 */
#include "drivesim/kelqinverter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "drivesim/busstation.h"

namespace drivesim {

namespace {
constexpr WORD kKelqBusVoltage = 0x3000;     // U0-00, 0.1 V
constexpr WORD kKelqOutputCurrent = 0x3001;  // U0-01, 0.1 A
constexpr WORD kKelqTemperature = 0x3002;    // U0-02, 0.1 C
constexpr WORD kKelqMotorSpeed = 0x3005;     // U0-05, rpm
constexpr double kKelqBusVolts = 537.4;
constexpr double kKelqRpmPerHz = 30.0;
constexpr double kKelqIdleAmps = 2.0;
constexpr double kKelqAmpsPerHz = 0.1;
constexpr double kKelqAmbientC = 25.0;
constexpr double kKelqCPerAmp = 1.5;

double KelqSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

CKelqInverter::CKelqInverter(CBusStation& station) : station_(station) {
  CRegisterModel& m = station_.Model();
  m.AddCode({QStringLiteral("STOPALL"), kKelqStopAll, 16, false, 0, 0xFFFF, 0, true});
  m.SetValue(kKelqStatusWord, kKelqReadyStatus);
  m.SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  // The registers get their first values here, before the thread starts.
  Update();
  thread_ = std::thread([this] { Loop(); });
}

CKelqInverter::~CKelqInverter() {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The observer captures this object, so it must be removed before the object goes.
  station_.Model().SetWriteObserver(nullptr);
}

bool CKelqInverter::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}
double CKelqInverter::OutputHz() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hz_;
}
int CKelqInverter::Strobes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return strobes_;
}

void CKelqInverter::OnWrite(WORD first, const std::vector<WORD>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const WORD address = static_cast<WORD>(first + i);
    if (address == kKelqStopAll && values[i] == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
    } else if (address == kKelqStrobe && values[i] == 1) {
      qint64 run = 0;
      // The run command takes effect only when the strobe is written as 1; any run value other
      // than 1 then stops the motor. The model is read before mutex_ is taken, so the two are not
      // locked one inside the other here.
      station_.Model().GetValue(kKelqRunCommand, run);
      std::lock_guard<std::mutex> lock(mutex_);
      ++strobes_;
      running_ = run == 1;
    }
  }
}

void CKelqInverter::Update() {
  double hz = 0.0;
  bool running = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = KelqSeconds();
    // A negative last_ marks the first update, which has no elapsed time and so does not move the
    // frequency.
    const double dt = last_ < 0 ? 0.0 : std::max(0.0, now - last_);
    last_ = now;
    const double target = running_ ? kTargetHz : 0.0;
    const double step = kRampHzPerS * dt;
    // The step is clamped at the target, so a long tick cannot overshoot it.
    hz_ = hz_ < target ? std::min(target, hz_ + step) : std::max(target, hz_ - step);
    hz = hz_;
    running = running_;
  }
  // After a stop the current continues until the ramp reaches 0 Hz, though the axis state already
  // reads 0.
  const bool on = running || hz > 0.0;
  const double amps = on ? kKelqIdleAmps + kKelqAmpsPerHz * hz : 0.0;
  CRegisterModel& m = station_.Model();
  m.SetValue(kKelqBusVoltage, std::lround(kKelqBusVolts * 10.0));
  // At 50 Hz the current is 2.0 + 0.1 * 50 = 7.0 A, stored as 70; the temperature is 25 + 1.5 * 7
  // = 35.5 C, stored as 355.
  m.SetValue(kKelqOutputCurrent, std::lround(amps * 10.0));
  m.SetValue(kKelqTemperature, std::lround((kKelqAmbientC + kKelqCPerAmp * amps) * 10.0));
  m.SetValue(kKelqOutputHz, std::lround(hz * 100.0));
  m.SetValue(kKelqMotorSpeed, std::lround(hz * kKelqRpmPerHz));
  m.SetValue(kKelqAxisState, running ? 1 : 0);
}

void CKelqInverter::Loop() {
  std::unique_lock<std::mutex> lock(waitMutex_);
  while (!stop_) {
    // Update runs without waitMutex_, so the destructor can set stop_ meanwhile; the wait's
    // predicate then sees it even if the notification came earlier.
    lock.unlock();
    Update();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] { return stop_; });
  }
}

}  // namespace drivesim
