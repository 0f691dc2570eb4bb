#include "drivesim/rz330drive.h"

#include <algorithm>
#include <chrono>

#include "drivesim/drivesim.h"

namespace drivesim {

CRZ330Drive::CRZ330Drive(CDriveSim& line) : line_(line), servo_(line) {
  line_.Model().SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  line_.Model().SetValue(kRZ330State, 0x1000);
  servo_.SetScopeFromRegisters(true);  // the shaft's speed, not a counter pattern
  thread_ = std::thread([this] { Run(); });
}

CRZ330Drive::~CRZ330Drive() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
  line_.Model().SetWriteObserver(nullptr);
}

void CRZ330Drive::SetRecord(int index, const tagRZ330Record& record) {
  if (index < 0 || index >= kRZ330Records) return;
  std::lock_guard<std::mutex> lock(mutex_);
  records_[index] = record;
}

tagRZ330Record CRZ330Drive::Record(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index >= 0 && index < kRZ330Records ? records_[index] : tagRZ330Record();
}

void CRZ330Drive::SetCommandMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandMs_ = std::max(0, ms);
}
void CRZ330Drive::SetCalibrationMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  calibrationMs_ = std::max(0, ms);
}
void CRZ330Drive::SetUvBalance(WORD raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  uvBalance_ = raw;
}
void CRZ330Drive::SetWatchdogMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  watchdogMs_ = std::max(0, ms);
}

bool CRZ330Drive::SetFault(const QString& name, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (name == QLatin1String("h0d04_stuck")) stuck_ = on;
  else if (name == QLatin1String("init_fail")) initFail_ = on;
  else if (name == QLatin1String("correct_fail")) correctFail_ = on;
  else return false;
  return true;
}

void CRZ330Drive::RaiseFault(WORD code) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (code == 0) {
    ClearPresentFault();
    return;
  }
  // A fault not yet reset goes to the history first.
  if (records_[0].words[0] != 0) ShiftRecords();
  tagRZ330Record r;
  const auto tenths = static_cast<std::uint32_t>(nowS_ * 10.0);  // H0B-35 in 0.1 s
  r.words[0] = code;
  r.words[1] = static_cast<WORD>(tenths >> 16);
  r.words[2] = static_cast<WORD>(tenths & 0xFFFF);
  r.words[3] = static_cast<WORD>(static_cast<std::int16_t>(rpm_ + 0.5));
  records_[0] = r;
  fault_ = code;
  StopShaft(false);  // a fault ends a calibration
  ShowRecords();
}

// Record 0 is the present fault; the older ones move down one, the oldest goes.
void CRZ330Drive::ShiftRecords() {
  for (int i = kRZ330Records - 1; i > 0; --i) records_[i] = records_[i - 1];
  records_[0] = tagRZ330Record();
}

// The present fault cleared (a reset): it becomes the newest of the history.
void CRZ330Drive::ClearPresentFault() {
  if (fault_ == 0) return;
  fault_ = 0;
  ShiftRecords();
  ShowRecords();
}

// The registers of the records and the present fault; under the lock.
void CRZ330Drive::ShowRecords() {
  qint64 sel = 0;
  line_.Model().GetValue(kRZ330RecordSelect, sel);
  SelectRecord(static_cast<int>(sel));
  line_.Model().SetValue(kRZ330PresentFault, fault_);
  ShowServoState();
}

WORD CRZ330Drive::PresentFault() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fault_;
}

// H0B-50 from the present fault and the servo command; under the lock.
void CRZ330Drive::ShowServoState() { line_.Model().SetValue(kRZ330ServoState, fault_ != 0 ? 3 : servoOn_ ? 2 : 1); }

double CRZ330Drive::ShaftRpm() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rpm_;
}
bool CRZ330Drive::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return runCommand_ != 0;
}
int CRZ330Drive::RunsStarted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}
int CRZ330Drive::RunsStopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stops_;
}
int CRZ330Drive::WatchdogStops() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return watchdogStops_;
}

WORD CRZ330Drive::Register(WORD address) const {
  qint64 v = 0;
  return line_.Model().GetValue(address, v) ? static_cast<WORD>(v) : 0;
}

// Told of every write the model accepted (outside the model's lock).
void CRZ330Drive::OnWrite(WORD first, const std::vector<WORD>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) OnRegister(static_cast<WORD>(first + i), values[i]);
}

void CRZ330Drive::SelectRecord(int index) {
  const tagRZ330Record r = index >= 0 && index < kRZ330Records ? records_[index] : tagRZ330Record();
  // Word 1 and 2 are the high and the low half of the 32-bit time H0B-35.
  for (int k = 0; k < kRZ330RecordWords; ++k) {
    if (k == 2) continue;
    const qint64 v = k == 1 ? (static_cast<qint64>(r.words[1]) << 16) | r.words[2] : r.words[k];
    line_.Model().SetValue(static_cast<WORD>(kRZ330RecordFirst + k), v);
  }
}

void CRZ330Drive::StopShaft(bool byCommand) {
  if (runCommand_ == 0) return;
  runCommand_ = 0;
  if (byCommand) ++stops_;
}

void CRZ330Drive::OnRegister(WORD address, WORD value) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (address) {
    case kRZ330RecordSelect: SelectRecord(value); break;
    case kRZ330ClearRecords:
      if (value == 2) {
        for (tagRZ330Record& r : records_) r = tagRZ330Record();
        qint64 sel = 0;
        line_.Model().GetValue(kRZ330RecordSelect, sel);
        SelectRecord(static_cast<int>(sel));
        line_.Model().SetValue(kRZ330ClearRecords, 0);
      }
      break;
    case kRZ330Reset:
      if (value == 1) {
        resetEndS_ = nowS_ + 0.05;
        ClearPresentFault();  // the simulated faults have no cause that outlasts a reset
      }
      break;
    case kRZ330Handshake: handshakeEndS_ = value != 0 && !stuck_ ? nowS_ + commandMs_ / 1000.0 : -1.0; break;
    case kRZ330ServoOn:
      if (value == 0) StopShaft(true);
      servoOn_ = value != 0;
      ShowServoState();
      break;
    case kRZ330InitCommand:
    case kRZ330CorrectCommand:
    case kRZ330UvCommand:
      if (value == 1) {
        runCommand_ = address;
        runEndS_ = nowS_ + calibrationMs_ / 1000.0;
        lastTrafficS_ = nowS_;
        ++starts_;
      } else if (value == 0 && runCommand_ == address) {
        StopShaft(true);
      }
      break;
    default: break;
  }
}

// One step of the drive's clock, under the lock.
void CRZ330Drive::Tick() {
  const double dt = kTickMs / 1000.0;
  nowS_ += dt;
  CRegisterModel& m = line_.Model();
  if (handshakeEndS_ >= 0 && nowS_ >= handshakeEndS_) {
    handshakeEndS_ = -1.0;
    m.SetValue(kRZ330Handshake, 0);
  }
  if (resetEndS_ >= 0 && nowS_ >= resetEndS_) {
    resetEndS_ = -1.0;
    m.SetValue(kRZ330Reset, 0);
  }
  // The watchdog: a turning shaft with a silent line.
  const std::uint64_t bytes = line_.BytesReceived();
  if (bytes != lastBytes_) {
    lastBytes_ = bytes;
    lastTrafficS_ = nowS_;
  }
  if (runCommand_ != 0 && watchdogMs_ > 0 && nowS_ - lastTrafficS_ > watchdogMs_ / 1000.0) {
    ++watchdogStops_;
    StopShaft(true);
  }
  if (runCommand_ != 0 && nowS_ >= runEndS_) {
    // The drive's own result; the shaft runs down.
    if (runCommand_ == kRZ330InitCommand) {
      if (!initFail_) m.SetValue(kRZ330InitCommand, 0);
    } else if (runCommand_ == kRZ330CorrectCommand) {
      m.SetValue(kRZ330CorrectCommand, correctFail_ ? 2 : 0);
    } else {
      m.SetValue(kRZ330UvBalance, uvBalance_);
      m.SetValue(kRZ330UvCommand, 0);
    }
    runCommand_ = 0;
  }
  const double target = runCommand_ != 0 ? kCalibrationRpm : 0.0;
  const double step = kRampRpmPerS * dt;
  if (rpm_ < target) rpm_ = std::min(target, rpm_ + step);
  else if (rpm_ > target) rpm_ = std::max(target, rpm_ - step);
  m.SetValue(kRZ330Speed, static_cast<qint64>(rpm_ + 0.5));
  ShowServoState();  // also where the model was loaded after the drive was made
}

void CRZ330Drive::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    next += std::chrono::milliseconds(kTickMs);
    if (cv_.wait_until(lock, next, [this] { return stop_; })) break;
    Tick();
  }
}

}  // namespace drivesim
