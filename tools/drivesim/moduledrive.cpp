/*
 * Simulates a rectifier, inverter or servo module behind a bus station. Register writes reach
 * OnWrite, which only changes the run, fault and call state; a background thread calls Update at a
 * fixed tick, and this turns the state and the elapsed time into register values. Both sides meet
 * under mutex_, while waitMutex_ guards just the stop flag of the thread. The constructor loads
 * the model and sets the observer before the thread starts, and the destructor joins the thread
 * before it takes the observer away.
 */
#include "drivesim/moduledrive.h"

#include <chrono>
#include <cmath>

#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/tq470module.h"
#include "win/paths.h"

namespace drivesim {

namespace {

constexpr BYTE kReadFunction = 0x03;
constexpr BYTE kNameplateFunction = 0x45;
// Raw scales of the registers (value x scale = raw).
constexpr double kHzScale = 100.0;
constexpr double kTenths = 10.0;
constexpr double kOne = 1.0;

}  // namespace

QString ModuleDefinition(EModuleKind kind) {
  switch (kind) {
    case EModuleKind::Rectifier:
      return QStringLiteral("device/Inv_ProductLine/Module/Rectifier/470_Rec/FuncCodeInf 1.0/FunCodeInf.xml");
    case EModuleKind::Inverter:
      return QStringLiteral("device/Inv_ProductLine/Module/Inverter/470_Inv/FuncCodeInf 1.1/FunCodeInf.xml");
    case EModuleKind::Servo:
      return QStringLiteral("device/Inv_ProductLine/Module/Servo/470_Sev/FuncCodeInf 1.0/FunCodeInf.xml");
  }
  return {};
}

bool ModuleKindFromWord(const QString& word, EModuleKind& out) {
  // The word is matched without regard to case; an unknown one returns false and leaves out as it
  // was.
  const QString w = word.toLower();
  if (w == QLatin1String("rectifier")) out = EModuleKind::Rectifier;
  else if (w == QLatin1String("inverter")) out = EModuleKind::Inverter;
  else if (w == QLatin1String("servo")) out = EModuleKind::Servo;
  else return false;
  return true;
}

CModuleDrive::CModuleDrive(CBusStation& station, EModuleKind kind) : station_(station), kind_(kind) {
  CDefinitionModelLoader loader(win::ProgramFolder() + ModuleDefinition(kind), QString());
  loaded_ = station_.LoadModel(loader);
  if (kind_ != EModuleKind::Rectifier)
    station_.Model().SetValue(kModuleStatusFirst + 1, std::lround(kDefaultReferenceHz * kHzScale));
  // The serial number in nameplate bytes 43..48: "470" and the station, six digits.
  std::vector<BYTE> plate = station_.NameplateBytes(kNameplateBytes / 2);
  // Station 7 gives 470007, stored as ASCII digits; the loop stops early if the plate is shorter.
  const QByteArray serial = QByteArray::number(470000 + station_.Station());
  for (int i = 0; i < serial.size() && 43 + i < static_cast<int>(plate.size()); ++i)
    plate[43 + static_cast<std::size_t>(i)] = static_cast<BYTE>(serial[i]);
  station_.SetNameplate(plate);
  station_.Model().AddCode({QStringLiteral("STOPALL"), kModuleStopAll, 16, false, 0, 0xFFFF, 0, true});
  station_.Model().SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  // Fills the status registers once before the constructor returns, so they don't have to wait for
  // the thread's first pass.
  Update();
  thread_ = std::thread([this] { Loop(); });
}

CModuleDrive::~CModuleDrive() {
  {
    // The flag changes under the mutex the thread waits with. Without it the thread could test
    // stop_, miss the notification and sleep for a whole tick more.
    std::lock_guard<std::mutex> lock(waitMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  station_.Model().SetWriteObserver(nullptr);
}

void CModuleDrive::SetClock(std::function<double()> seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(seconds);
  // A negative last_ makes the next Update take a step of 0 s, so the gap between the old and the
  // new clock doesn't move the ramp.
  last_ = -1.0;
  lastRequestAt_ = 0.0;  // the watchdog starts again on the new clock
}

// Takes no lock itself: clock_ is guarded by mutex_, which Update already holds when it calls
// this.
double CModuleDrive::Now() const {
  if (clock_) return clock_();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void CModuleDrive::Loop() {
  std::unique_lock<std::mutex> lock(waitMutex_);
  while (!stop_) {
    // Released during the update, so the destructor can set stop_ without waiting for the pass to
    // end.
    lock.unlock();
    Update();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] { return stop_; });
  }
}

bool CModuleDrive::WithMechanismTest() {
  if (kind_ == EModuleKind::Rectifier) return false;
  if (mechanism_) return true;
  // The test takes the station's write observer: this module's comes back
  // and hands the writes on.
  mechanism_ = std::make_unique<CTQ470Module>(station_);
  station_.Model().SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  return true;
}

// Looks at each word of the write, so a command inside a longer block also acts: in a write that
// begins one register before kModuleCommand it is values[1]. The mechanism gets the whole write
// first, before mutex_ is taken here.
void CModuleDrive::OnWrite(WORD first, const std::vector<WORD>& values) {
  if (mechanism_) mechanism_->OnWrite(first, values);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (first + i == kModuleStopAll && values[i] == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      continue;
    }
    if (first + i != kModuleCommand) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    switch (values[i]) {
      case kModuleCall: ++calls_; break;
      case kModuleRun:
        // A faulted module ignores the run command until a reset has cleared the fault. The reset
        // also leaves it stopped, so a new run command is needed after it.
        if (!fault_) running_ = true;
        break;
      case kModuleStop: running_ = false; break;
      case kModuleReset:
        fault_ = 0;
        running_ = false;
        break;
      default: break;
    }
  }
}

void CModuleDrive::Store(WORD address, double value, double scale) {
  // Rounds to the nearest raw step: 49.996 Hz at scale 100 is stored as 5000.
  station_.Model().SetValue(address, std::lround(value * scale));
}

// The watchdog comes before the state and the measured values, so a trip shows in the registers in
// the same pass.
void CModuleDrive::Update() {
  std::lock_guard<std::mutex> lock(mutex_);
  const double now = Now();
  // The first pass, or a clock that went back, counts as no elapsed time.
  const double dt = last_ < 0 ? 0.0 : std::max(0.0, now - last_);
  last_ = now;
  // The watchdog counts every request to the station.
  const unsigned long long seen = station_.Responder().Requests();
  // A lastRequestAt_ of 0 means the watchdog has no starting point yet, so it takes the present
  // time.
  if (seen != requests_ || lastRequestAt_ == 0.0) {
    requests_ = seen;
    lastRequestAt_ = now;
  }
  // Only a running module can trip. With a limit of 1000 ms, a last request at 5.0 s and the clock
  // at 6.2 s, 1200 ms have passed and the fault is set.
  if (running_ && (now - lastRequestAt_) * 1000.0 > watchdogMs_.load()) {
    running_ = false;
    fault_ = kFaultCommLost;
    hz_ = 0.0;  // the output is switched off at once
  }
  CRegisterModel& m = station_.Model();
  int state = fault_ ? kModuleFaulted : kModuleStopped;
  if (kind_ == EModuleKind::Rectifier) {
    if (running_) state = kModuleRunning;
    // The rectifier has no ramp: its voltage, current and power follow running_ at once.
    const double p = running_ ? kRectifierKw : 0.0;
    Store(kModuleStatusFirst + 0, running_ ? kBusVolts : 0.0, kTenths);
    Store(kModuleStatusFirst + 1, running_ ? kRectifierAmps : 0.0, kTenths);
    Store(kModuleStatusFirst + 2, kLineVolts, kOne);
    Store(kModuleStatusFirst + 3, p, kTenths);
    Store(kModuleStatusFirst + 4, kAmbientC + kDegreesPerKw * p, kOne);
  } else {
    qint64 raw = 0;
    // The reference is read back from its register in each pass, so a value written over the bus
    // takes effect in the next one. Raw 5000 is 50.00 Hz.
    m.GetValue(kModuleStatusFirst + 1, raw);
    const double ref = static_cast<double>(raw) / kHzScale;
    const double target = running_ ? ref : 0.0;
    const double step = kRampHzPerS * dt;
    // The min and max keep the last step from passing the target: at 10 Hz/s and 0.05 s the step
    // is 0.5 Hz, and from 49.8 Hz towards 50 Hz the output lands on 50 exactly.
    if (hz_ < target) hz_ = std::min(target, hz_ + step);
    else if (hz_ > target) hz_ = std::max(target, hz_ - step);
    // After a stop the output stays on until the ramp reaches zero, so the module still reports
    // running while it slows down.
    const bool outputOn = running_ || hz_ > 0.0;
    if (outputOn && !fault_) state = kModuleRunning;
    const double amps = outputOn ? kMagnetisingA + kAmpsPerHz * hz_ : 0.0;
    Store(kModuleStatusFirst + 0, hz_, kHzScale);
    Store(kModuleStatusFirst + 2, amps, kTenths);
    Store(kModuleStatusFirst + 3, kBusVolts, kTenths);
    Store(kModuleStatusFirst + 4, kAmbientC + kDegreesPerAmp * amps, kOne);
  }
  m.SetValue(kModuleRunState, state);
  m.SetValue(kModuleFaultCode, fault_);
}

bool CModuleDrive::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}
int CModuleDrive::RunState() const {
  qint64 v = 0;
  // Comes from the register and so tells the state of the last Update; during the ramp down it can
  // still be running when Running() is already false.
  station_.Model().GetValue(kModuleRunState, v);
  return static_cast<int>(v);
}
int CModuleDrive::Fault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}
double CModuleDrive::OutputHz() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hz_;
}
int CModuleDrive::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int CModuleDrive::Reads(WORD address) const {
  int n = 0;
  // The logged address must be equal: a read logged under another address isn't counted, even if
  // its range covers this one.
  for (const tagLoggedRequest& r : station_.Responder().RequestLog().Entries())
    if (r.function == kReadFunction && r.address == address) ++n;
  return n;
}

int CModuleDrive::NameplateReads() const {
  int n = 0;
  for (const tagLoggedRequest& r : station_.Responder().RequestLog().Entries())
    if (r.function == kNameplateFunction) ++n;
  return n;
}

int CModuleDrive::Requests() const { return static_cast<int>(station_.Responder().Requests()); }

}  // namespace drivesim
