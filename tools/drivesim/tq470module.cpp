/*
 * Puts a servo test module on a bus station: it adds its registers to the station's model, follows
 * writes to them and answers the oscilloscope's sample requests. Test state 1 starts a delay,
 * after which a thread raises the ready register; test state 2 with excitation on records a
 * simulated analysis, which Sample then plays back in a loop. The bus callbacks and the ready
 * thread share the plant, the loop settings, the recording and the flags under mutex_, while the
 * register values stay in the station's model.
 */
#include "drivesim/tq470module.h"

#include <cmath>

#include "drivesim/busstation.h"
#include "drivesim/registermodel.h"

namespace drivesim {
namespace {

constexpr int kClosedLoopType = 1;
constexpr int kOpenLoopType = 2;
constexpr int kPrepare = 1;
constexpr int kRun = 2;

struct TestRegister {
  WORD address;
  const char* name;
  bool isSigned;
  qint64 minimum, maximum, value;
};
constexpr TestRegister kRegisters[] = {
    {kTq470SpeedModeRegister, "A0-00", false, 0, 3, 0},
    {kTq470ReadyRegister, "A3-00", false, 0, 1, 0},
    {kTq470TestTypeRegister, "A3-01", false, 0, 2, 0},
    {kTq470AmplitudeRegister, "A3-02", false, 0, 10000, 0},
    {kTq470SpeedAmpRegister, "A3-03", false, 0, 65535, 0},
    {kTq470RateRegister, "A3-04", false, 1000, 16000, kTq470DefaultRate},
    {kTq470TestStateRegister, "A3-05", false, 0, 2, 0},
    {kTq470OffsetRegister, "A3-06", true, -10000, 10000, 0},
    {kTq470CommandSourceRegister, "F0-02", false, 0, 9, 0},
    {kTq470ExciteRegister, "2800", false, 0, 1, 0},
};

}  // namespace

// The anti-resonance depends on k and j2 alone: sqrt(10527.6 / 0.02) = 725.5 rad/s, or 115.5 Hz.
// Its damping is c / (2 sqrt(k j2)) = 2.9 / 29.0 = 0.10, so a new k or j2 needs a new c to keep
// it.
tagMechanismParams Tq470PlantParams() {
  tagMechanismParams p;
  p.j1 = 0.01;  // kg m^2
  p.j2 = 0.02;
  p.k = 10527.6;  // resonance sqrt(k (j1 + j2) / (j1 j2)) / 2 pi = 200 Hz, anti-resonance 115.5 Hz
  p.c = 2.9;      // damping 0.10 at the anti-resonance
  p.b1 = 0.05;
  p.b2 = 0.0;
  p.tauI = 2.0e-4;
  p.ratedTorque = 50.0;
  return p;
}

tagLoopSettings Tq470LoopSettings() {
  tagLoopSettings l;
  l.speedGainHz = 20.0;
  l.integralMs = 20.0;
  // Equals j2 / j1 of the default plant, 0.02 / 0.01.
  l.inertiaRatio = 2.0;
  return l;
}

CTQ470Module::CTQ470Module(CBusStation& station)
    : station_(station), params_(Tq470PlantParams()), loop_(Tq470LoopSettings()) {
  for (const TestRegister& r : kRegisters) {
    tagSimCode code;
    code.name = QString::fromLatin1(r.name);
    code.address = r.address;
    code.isSigned = r.isSigned;
    code.minimum = r.minimum;
    code.maximum = r.maximum;
    code.value = r.value;
    station_.Model().AddCode(code);
  }
  station_.Model().SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  station_.SetOscSampleSource([this](int variable, long long n) { return Sample(variable, n); });
  // Started last, when the registers and members it uses are in place.
  ready_ = std::thread([this] { ReadyMain(); });
}

// Both callbacks capture this, so they are unhooked before any member goes. stop_ is set under the
// mutex so the thread cannot miss it between its check and its wait.
CTQ470Module::~CTQ470Module() {
  station_.SetOscSampleSource(nullptr);
  station_.Model().SetWriteObserver(nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (ready_.joinable()) ready_.join();
}

qint64 CTQ470Module::Reg(WORD r) const {
  qint64 v = 0;
  station_.Model().GetValue(r, v);
  return v;
}

// Counts from the next prepare write; a delay already running keeps its deadline.
void CTQ470Module::SetReadyDelayMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  readyDelayMs_ = std::max(0, ms);
}

// Tries the three loop settings first and leaves any other name to SetMechanismParam, whose result
// tells whether it was accepted. A recording made earlier is not rebuilt.
bool CTQ470Module::SetPlantParam(const QString& name, double value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (name == QLatin1String("speed_gain_hz")) {
    loop_.speedGainHz = value;
    return true;
  }
  if (name == QLatin1String("integral_ms")) {
    loop_.integralMs = value;
    return true;
  }
  if (name == QLatin1String("inertia_ratio")) {
    loop_.inertiaRatio = value;
    return true;
  }
  return SetMechanismParam(params_, name, value);
}

tagMechanismParams CTQ470Module::Params() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return params_;
}

tagLoopSettings CTQ470Module::Loop() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loop_;
}

bool CTQ470Module::Exciting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exciting_;
}

int CTQ470Module::ExcitationStarts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

int CTQ470Module::Rate() const { return static_cast<int>(Reg(kTq470RateRegister)); }

// Params and Loop each take mutex_, which is not recursive, so the caller must not hold it.
std::complex<double> CTQ470Module::ClosedLoopResponse(double f) const {
  const CServoMechanism m(Params(), Loop(), Rate());
  return m.ClosedLoopResponse(f);
}

std::complex<double> CTQ470Module::OpenLoopResponse(double f) const {
  const CServoMechanism m(Params(), Loop(), Rate());
  return m.OpenLoopResponse(f);
}

QString CTQ470Module::Describe() const {
  const tagMechanismParams p = Params();
  const tagLoopSettings l = Loop();
  return QStringLiteral(
             "TQ470 module plant: j1 %1 kg m^2, j2 %2 kg m^2, k %3 N m/rad, c %4 N m s/rad, b1 %5, b2 %6, "
             "tau_i %7 s, rated torque %8 N m; speed loop %9 Hz, integral %10 ms, inertia ratio %11; "
             "rate %12 Hz")
      .arg(p.j1)
      .arg(p.j2)
      .arg(p.k)
      .arg(p.c)
      .arg(p.b1)
      .arg(p.b2)
      .arg(p.tauI)
      .arg(p.ratedTorque)
      .arg(l.speedGainHz)
      .arg(l.integralMs)
      .arg(l.inertiaRatio)
      .arg(Rate());
}

void CTQ470Module::OnWrite(WORD first, const std::vector<WORD>& values) {
  // One past the last register written: 3 values from 0x10 cover 0x10 to 0x12 and give 0x13.
  const WORD last = static_cast<WORD>(first + values.size());
  const auto touched = [&](WORD r) { return r >= first && r < last; };
  if (!touched(kTq470TestStateRegister) && !touched(kTq470ExciteRegister)) return;
  // Both registers are read back from the model because a write may touch just one of them, while
  // a run needs the pair. They can therefore be written in either order.
  const qint64 state = Reg(kTq470TestStateRegister);
  const qint64 excite = Reg(kTq470ExciteRegister);
  if (touched(kTq470TestStateRegister) && state == kPrepare) {
    std::lock_guard<std::mutex> lock(mutex_);
    readyPending_ = true;
    readyAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyDelayMs_);
    cv_.notify_all();
  }
  if (touched(kTq470TestStateRegister) && state == 0) station_.Model().SetValue(kTq470ReadyRegister, 0);
  const bool run = excite == 1 && state == kRun;
  std::lock_guard<std::mutex> lock(mutex_);
  // Records on the change to running only. Writes during a run neither restart it nor count as a
  // start, so a new amplitude or rate waits for the next one.
  if (run && !exciting_) {
    tagAnalysisSetup setup;
    // Any type other than 2 is recorded as closed loop, 0 included.
    const bool open = Reg(kTq470TestTypeRegister) == kOpenLoopType;
    setup.kind = open ? AnalysisKind::OpenLoop : AnalysisKind::NewClosedLoop;
    setup.rate = static_cast<int>(Reg(kTq470RateRegister));
    setup.amplitudeRpm = static_cast<double>(Reg(kTq470AmplitudeRegister));
    setup.currentPercent = static_cast<double>(Reg(kTq470AmplitudeRegister));
    recording_ = RecordAnalysis(params_, loop_, setup);
    ++starts_;
  }
  exciting_ = run;
}

int CTQ470Module::Sample(int variable, long long n) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!exciting_) return 0;
  const int at = static_cast<int>(n % kTq470Points);
  // Counts from 1, so a counter of 0 means that nothing is being excited.
  if (variable == kTq470CounterVariable) return at + 1;
  const int block = variable - kTq470FirstSignalVariable;
  if (block < 0 || block >= static_cast<int>(recording_.blocks.size())) return 0;
  const std::vector<std::int16_t>& b = recording_.blocks[static_cast<std::size_t>(block)];
  // Returns the 16-bit pattern without its sign: -1 goes out as 65535.
  return at < static_cast<int>(b.size()) ? (b[static_cast<std::size_t>(at)] & 0xFFFF) : 0;
}

void CTQ470Module::ReadyMain() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (!readyPending_) {
      cv_.wait(lock);
      continue;
    }
    if (cv_.wait_until(lock, readyAt_, [this] { return stop_; })) break;
    // Another prepare write may have moved the deadline during the wait, so it is checked again.
    if (!readyPending_ || std::chrono::steady_clock::now() < readyAt_) continue;
    readyPending_ = false;
    lock.unlock();
    // The test may have left the prepare state during the delay; ready is then not raised. The
    // model is called with mutex_ released, so sampling is not held up.
    if (Reg(kTq470TestStateRegister) == kPrepare) station_.Model().SetValue(kTq470ReadyRegister, 1);
    lock.lock();
  }
}

}  // namespace drivesim
