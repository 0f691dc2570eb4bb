/*
 * Simulates the oscilloscope of a drive. Writing 1 to the run code arms it; Arm then searches
 * synthetic signals for the trigger condition held in the registers, or waits for Fault if the
 * trigger object is the drive's fault. Record fills words_ with rows around the trigger, and
 * OnFrame hands them out in frames once the record delay is over. The code addresses must be set
 * first, by LoadAppConfig or SetCodeAddress, as a run address of 0 makes OnWrite ignore writes.
 * State is shared under mutex_, which callers release before Record because Record locks it
 * itself.
 */
#include "drivesim/recordingscope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <iterator>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/definitionloader.h"
#include "drivesim/simfault.h"

namespace drivesim {

namespace {
// The trigger search's bound: a condition the signal never meets leaves the
// recording waiting (the drive keeps answering error 10).
constexpr long long kTriggerSearchSamples = 1000000;
// The numbers index addresses_. The four channels take 2 to 5, so Record reaches them as kChannel1
// + ch.
enum : int {
  kRun = 1,
  kChannel1 = 2,
  kCoef = 6,
  kObjectA = 7,
  kConditionA = 8,
  kLevelA = 9,
  kObjectB = 10,
  kConditionB = 11,
  kLevelB = 12,
  kCombination = 13,
  kFaultCode = 15
};

bool Meets(int object, int condition, int level, long long n) {
  // Signal and level are both compared as signed 16-bit values, so a level register of 0xFF9C
  // means -100.
  const auto w = static_cast<std::int16_t>(OscVariableSample(object, n));
  const auto l = static_cast<std::int16_t>(level & 0xFFFF);
  switch (condition) {
    case 0: return w > l;
    case 1: return w == l;
    case 2: return w < l;
    default: return false;
  }
}
}  // namespace

bool LoadRecordingDrive(CBusStation& station, const QString& definitionFile, QString* error) {
  CDefinitionModelLoader loader(definitionFile, QString::fromLatin1(kTq210PlusFamily));
  // A failed load returns before the nameplate or the version code is touched.
  if (!station.LoadModel(loader, error)) return false;
  // The drive's own nameplate: key 0x0001, inverter 0x0002, TQ210Plus series
  // 0x02, TQ210Plus inverter 0x01, version 1.00; the rest reads 0xFF.
  std::vector<BYTE> plate(kNameplateBytes, 0xFF);
  const BYTE head[] = {0x00, 0x01, 0x00, 0x02, 0x02, 0x01, 0x00, 0x64};
  std::copy(std::begin(head), std::end(head), plate.begin());
  station.SetNameplate(plate);
  // Its software version code F7-11 (two decimals) tells the same 1.00.
  station.Model().SetValue(kTq210PlusVersionRegister, 100);
  return true;
}

// A triangle from 0 up to twice the amplitude and back, a pure function of id and n, so trigger
// search and recording see the same signal. Id 1 has period 120 and amplitude 550: sample 30 is
// 550, sample 60 is 1100, sample 90 is 550 again.
WORD OscVariableSample(int id, long long n) {
  const long long period = 100 + 20LL * id;
  const long long amplitude = 500 + 50LL * id;
  long long t = n % period;
  // The remainder of a negative n is negative or zero in C++; sample -1 with period 120 becomes
  // 119. Rows before the trigger need this.
  if (t < 0) t += period;
  const long long half = period / 2;
  const long long v = t < half ? 2 * amplitude * t / half : 2 * amplitude - 2 * amplitude * (t - half) / half;
  return static_cast<WORD>(static_cast<std::int16_t>(v));
}

WORD ModuleStreamSample(int station, int id, long long n) {
  // The same waveform, shifted in time by the station number, so one variable can be told apart
  // between stations.
  return OscVariableSample(id, n + static_cast<long long>(kStationPhaseSamples) * station);
}

QString CRecordingScope::AppConfigOf(const QString& definitionFile) {
  // The node folder is two levels above the definition file.
  return QFileInfo(definitionFile).dir().absolutePath() + "/../OscAppConfig.cfg";
}

CRecordingScope::CRecordingScope(CBusStation& station, int emptyChannelId)
    : station_(station), emptyChannelId_(emptyChannelId) {
  // The write observer and the block source keep this pointer, so the destructor has to remove
  // them, and the station must outlive this object.
  station_.Model().SetWriteObserver([this](WORD first, const std::vector<WORD>& values) { OnWrite(first, values); });
  station_.SetDataBlockSource(
      [this](int block, int frame, std::vector<BYTE>& out, BYTE& error) { return OnFrame(block, frame, out, error); });
  station_.SetOscSampleSource(
      [](int variable, long long n) { return static_cast<int>(OscVariableSample(variable, n)); });
}

CRecordingScope::~CRecordingScope() {
  station_.Model().SetWriteObserver(nullptr);
  station_.SetDataBlockSource(nullptr);
  station_.SetOscSampleSource(nullptr);
}

bool CRecordingScope::LoadAppConfig(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  QTextStream in(&file);
  in.readLine();  // the header
  std::lock_guard<std::mutex> lock(mutex_);
  while (!in.atEnd()) {
    // The first column is the code number and the third its address, in hex with 0x or in decimal;
    // the second isn't used. Shorter lines are passed over.
    const QStringList tokens = in.readLine().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    if (tokens.size() < 3) continue;
    const int id = tokens[0].toInt();
    bool ok = false;
    const int address =
        tokens[2].startsWith("0x", Qt::CaseInsensitive) ? tokens[2].mid(2).toInt(&ok, 16) : tokens[2].toInt(&ok, 10);
    // A first column that isn't a number converts to 0 and is dropped by the range test. Codes
    // that the file doesn't name keep their address.
    if (ok && id >= 1 && id <= kCodes) addresses_[id] = static_cast<WORD>(address);
  }
  return true;
}

void CRecordingScope::SetCodeAddress(int id, WORD address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (id >= 1 && id <= kCodes) addresses_[id] = address;
}

WORD CRecordingScope::CodeAddress(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return id >= 1 && id <= kCodes ? addresses_[id] : 0;
}

void CRecordingScope::SetRows(int rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At least one row is kept; the new size counts from the next Record, not for a finished
  // recording.
  rows_ = std::max(1, rows);
}

void CRecordingScope::SetRecordDelayMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  recordDelayMs_ = std::max(0, ms);
}

// Takes no lock, because Arm, Fault and Record call it with mutex_ held and a second lock on it
// would hang. The value stays 0 if the model delivers none.
qint64 CRecordingScope::Code(int id) const {
  qint64 v = 0;
  station_.Model().GetValue(addresses_[id], v);
  return v;
}

void CRecordingScope::OnWrite(WORD first, const std::vector<WORD>& values) {
  WORD run = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    run = addresses_[kRun];
  }
  // The run code may lie anywhere in the written block: a write of 4 words from 0x100 covers run
  // address 0x102, and the value is values[2].
  if (run == 0 || first > run || first + values.size() <= run) return;
  // The lock is already released here, since Arm takes it itself.
  if (values[run - first] == 1) Arm();
  else {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;  // a stop keeps a complete recording readable
  }
}

void CRecordingScope::Arm() {
  int objectA = 0;
  {
    // Drops the former recording and the frame counts together, so FrameRequests counts from the
    // latest arming.
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
    triggered_ = false;
    recorded_ = false;
    words_.clear();
    frameRequests_.clear();
    objectA = static_cast<int>(Code(kObjectA));
  }
  if (objectA == kFaultObject) return;  // waits for the drive's fault
  const int a = objectA;
  const int ca = static_cast<int>(Code(kConditionA));
  const int la = static_cast<int>(Code(kLevelA));
  const int b = static_cast<int>(Code(kObjectB));
  const int cb = static_cast<int>(Code(kConditionB));
  const int lb = static_cast<int>(Code(kLevelB));
  const int combination = static_cast<int>(Code(kCombination));
  // The search starts at sample 0 and takes the first hit. For object 1 with condition 0 and level
  // 500 that is sample 28, with the value 513; sample 27 gives only 495.
  for (long long n = 0; n < kTriggerSearchSamples; ++n) {
    const bool fireA = Meets(a, ca, la, n);
    const bool fireB = Meets(b, cb, lb, n);
    // Combination 0 looks at condition A alone, 1 at B alone, and other values need both in the
    // same sample.
    const bool fire = combination == 0 ? fireA : combination == 1 ? fireB : (fireA && fireB);
    if (fire) {
      Record(n, 0);
      return;
    }
  }
}

bool CRecordingScope::LoadFaultRegister(const QString& definitionFile, QString* error) {
  const QString path = QFileInfo(definitionFile).dir().absoluteFilePath("FunCodeInf_SPECIAL.xml");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  // Takes the address of the first Fault entry, in hex or decimal: 0x2000 and 8192 name the same
  // register.
  const QRegularExpression entry(QStringLiteral(R"re(<Fault\s[^>]*\baddress="(0x[0-9A-Fa-f]+|\d+)")re"));
  const QRegularExpressionMatch m = entry.match(QString::fromUtf8(file.readAll()));
  bool ok = false;
  const QString text = m.hasMatch() ? m.captured(1) : QString();
  const uint address = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok);
  // Besides a missing or unreadable number, an address that doesn't fit 16 bits is refused, so the
  // cast below loses nothing.
  if (!ok || address > 0xFFFF) {
    if (error) *error = "no fault entry in " + path;
    return false;
  }
  SetFaultRegister(static_cast<WORD>(address));
  return true;
}

void CRecordingScope::SetFaultRegister(WORD address) {
  std::lock_guard<std::mutex> lock(mutex_);
  faultRegister_ = address;
}

WORD CRecordingScope::FaultRegister() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faultRegister_;
}

// Sets the fault register, if one is known, and fires a recording that waits for the fault. Code 0
// is still written to the register but triggers nothing. The result is false only when there was
// neither a register to set nor a recording to fire.
bool CRecordingScope::Fault(int code) {
  bool fires = false;
  WORD faultRegister = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Decided under the lock but acted on after it, because Record locks mutex_ again.
    fires = armed_ && !triggered_ && Code(kObjectA) == kFaultObject;
    faultRegister = faultRegister_;
  }
  if (faultRegister != 0) station_.Model().SetValue(faultRegister, code);
  if (!fires || code == 0) return faultRegister != 0;
  station_.Model().SetValue(addresses_[kFaultCode], code);
  Record(0, code);
  return true;
}

void CRecordingScope::Record(long long triggerSample, int) {
  std::lock_guard<std::mutex> lock(mutex_);
  triggered_ = true;
  channels_.clear();
  for (int ch = 0; ch < 4; ++ch) {
    const int id = static_cast<int>(Code(kChannel1 + ch));
    // Empty channels are left out, so a row has one word for each channel in use, not always four.
    if (id != emptyChannelId_) channels_.push_back(id);
  }
  // A factor of 0 would put the same sample in each row, so 1 is the least.
  coef_ = std::max<int>(1, static_cast<int>(Code(kCoef)));
  // Leaves kRowsAfterTrigger rows behind the trigger row: if that were 200, 1000 rows would put it
  // at 799. A recording too short for this has its trigger in row 0.
  triggerRow_ = std::max(0, rows_ - 1 - kRowsAfterTrigger);
  words_.clear();
  // With nothing_ set the recording still completes, but with no words, and frame 0 then reports a
  // count of 0.
  if (!nothing_) {
    words_.reserve(static_cast<std::size_t>(rows_) * channels_.size());
    for (int r = 0; r < rows_; ++r) {
      // Rows are coef_ samples apart, counted from the trigger row. With trigger sample 28, factor
      // 5 and trigger row 799, row 800 shows sample 33 and row 0 sample -3967. The words lie row
      // by row, channels side by side.
      const long long n = triggerSample + static_cast<long long>(r - triggerRow_) * coef_;
      for (int id : channels_) words_.push_back(OscVariableSample(id, n));
    }
  }
  recorded_ = true;
  readyAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(recordDelayMs_);
}

// The caller must hold mutex_. The words exist as soon as Record ends, but the bus sees them only
// after readyAt_.
bool CRecordingScope::ReadyLocked() const { return recorded_ && std::chrono::steady_clock::now() >= readyAt_; }

bool CRecordingScope::OnFrame(int block, int frame, std::vector<BYTE>& out, BYTE& error) {
  // False leaves other blocks unanswered by this source; true means the request was dealt with, be
  // it with data or an error code.
  if (block != 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame >= static_cast<int>(frameRequests_.size())) frameRequests_.resize(static_cast<std::size_t>(frame) + 1, 0);
  // Counted before the checks, so requests answered with an error are included.
  ++frameRequests_[static_cast<std::size_t>(frame)];
  out.clear();
  // Comes before the ready test, so a busy header gives its own error even while the recording
  // isn't finished.
  if (frame == 0 && headerBusy_) {
    error = kUnsupported;
    return true;
  }
  if (!ReadyLocked()) {
    error = kNotReady;
    return true;
  }
  error = 0;
  if (frame == 0) {
    // The header is the number of words, not bytes, as 32 bits with the high byte first: 70000
    // gives 00 01 11 70.
    const auto n = static_cast<std::uint32_t>(words_.size());
    out = {static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
    return true;
  }
  if (silenceFrom_ > 0 && frame >= silenceFrom_) station_.Faults().Set(SimFault::Silence, 1);
  // Each request for this frame uses up one count, so with a count of 2 the third request for it
  // gets no bad CRC from here.
  if (frame == checksumFrame_ && checksumCount_ > 0) {
    --checksumCount_;
    station_.Faults().Set(SimFault::BadCrc, 1);
  }
  // Data frames start at 1. If kFrameBytes were 200, a frame would hold 100 words and frame 3
  // would start at word 200. The last frame may be shorter, and one past the end is empty.
  const std::size_t first = static_cast<std::size_t>(frame - 1) * kFrameBytes / 2;
  for (std::size_t i = first; i < words_.size() && out.size() < static_cast<std::size_t>(kFrameBytes); ++i) {
    out.push_back(static_cast<BYTE>(words_[i] >> 8));
    out.push_back(static_cast<BYTE>(words_[i] & 0xFF));
  }
  return true;
}

bool CRecordingScope::SetFault(const QString& name, int frame, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The faults have separate fields and can be active together; only this name clears them. An
  // unknown name returns false and changes nothing.
  if (name == QLatin1String("none")) {
    checksumFrame_ = -1;
    checksumCount_ = 0;
    headerBusy_ = false;
    silenceFrom_ = -1;
    nothing_ = false;
  } else if (name == QLatin1String("osc_checksum")) {
    checksumFrame_ = frame;
    checksumCount_ = count;
  } else if (name == QLatin1String("osc_header_busy")) {
    headerBusy_ = true;
  } else if (name == QLatin1String("osc_silence")) {
    silenceFrom_ = frame;
  } else if (name == QLatin1String("osc_nothing")) {
    // Read by Record, so it affects the next recording and leaves a finished one as it is.
    nothing_ = true;
  } else {
    return false;
  }
  return true;
}

bool CRecordingScope::Armed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return armed_;
}
bool CRecordingScope::Triggered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return triggered_;
}
bool CRecordingScope::Recorded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Includes the record delay, unlike Words, which returns the data as soon as it is recorded.
  return ReadyLocked();
}
std::vector<WORD> CRecordingScope::Words() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorded_ ? words_ : std::vector<WORD>();
}
std::vector<int> CRecordingScope::Channels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return channels_;
}
int CRecordingScope::TriggerRow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return triggerRow_;
}
int CRecordingScope::FrameRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (int k : frameRequests_) n += k;
  return n;
}
int CRecordingScope::FrameRequests(int frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A frame outside the counted range was not requested since the last arming and gives 0.
  return frame >= 0 && frame < static_cast<int>(frameRequests_.size()) ? frameRequests_[static_cast<std::size_t>(frame)]
                                                                       : 0;
}

}  // namespace drivesim
