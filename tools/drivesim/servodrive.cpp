/*
 * Simulates a servo drive behind the line's function handlers: register reads and writes,
 * oscilloscope blocks and streams, and analysis recordings. The handlers pass each request to one
 * shared Core, which brings its registers up to date and then dispatches by function code. A
 * register is looked for in the cam table, then in the drive's own regs map, then in the register
 * model. Starting the oscilloscope or an analysis notes a start time, and later requests work out
 * the progress from the clock. The Core's mutex is shared with the stream thread.
 */
#include "drivesim/servodrive.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "drivesim/axistimeline.h"
#include "drivesim/camtable.h"
#include "drivesim/drivesim.h"
#include "drivesim/framestream.h"
#include "drivesim/functionhandler.h"
#include "drivesim/mechanismaxis.h"
#include "drivesim/servoanalyses.h"
#include "drivesim/servoaxis.h"
#include "drivesim/servojog.h"
#include "drivesim/servotuning.h"
#include "drivesim/writelog.h"

namespace drivesim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr BYTE kRead = 0x03;
constexpr BYTE kWriteOne = 0x06;
constexpr BYTE kWriteMany = 0x10;
constexpr BYTE kSector = 0x7B;
constexpr BYTE kSectorTag = 0xAD;
constexpr BYTE kSectorLength = 0x40;  // byte 5 of a sector request
constexpr BYTE kStreamMark[] = {0x7B, 0xAA, 0x0F, 0x55, 0xF0};

constexpr int kFixedRequestLen = 8;
constexpr int kMultiWriteHeaderLen = 7;
constexpr int kCrcLen = 2;
constexpr int kMaxCount = 125;

constexpr int kSectors = 64;
constexpr int kSectorBytes = 128;
constexpr int kStreamFrameBytes = 137;  // station, mark, frame number, 128 data bytes, check sum
constexpr int kSectorErrorSampling = 32;
constexpr int kSectorErrorNoSector = 8;
constexpr int kSectorErrorLength = 6;

// H3220 values; H3221 states.
constexpr WORD kOscStart = 1;
constexpr WORD kOscStop = 2;
constexpr WORD kBlockRecording = 0;
constexpr WORD kBlockAlmost = 1;
constexpr WORD kBlockReady = 2;
// Analysis registers besides those of the header.
constexpr WORD kServoAnalysisEnableRegister = 0x2F08;  // H2F08
constexpr WORD kBeatRun = 50;
constexpr WORD kBeatEnd = 40;
constexpr WORD kAnalysisStateReady = 1 << 14;
constexpr WORD kAnalysisDefaultRate = 8000;
constexpr WORD kAnalysisDataReady = 0x3;
constexpr WORD kAnalysisDataBad = 0x4;
constexpr int kAnalysisMode = 3;
constexpr WORD kAnalysisNewTests = 0x1;  // H2F60 bit 0: the drive offers the newer tests
// H2F28 of a drive whose axis runs: servo ready, servo on, running.
constexpr WORD kAxisStatusBits = 0x0007;
// H2F28's fault bit (bit 10, the definitions' "Fault" of the status word).
constexpr WORD kStatusFaultBit = 0x0400;
// The tuning axis's state-word fault a drive fault shows (bits 15-14 = 00).
constexpr char kDriveFaultStateWord = 'A';
constexpr WORD kFaultResetCommand = 1;  // H0C-51 := 1
// A block records this long unless told otherwise (the counter signals); the
// axis records for as long as its samples take.
constexpr int kCounterRecordMs = 30;
constexpr double kMicrosPerSecond = 1e6;
constexpr const char* kSignalsCounter = "counter";
constexpr const char* kSignalsAxis = "axis";
constexpr const char* kSignalsMechanism = "mechanism";
constexpr const char* kRatedTorqueAxis = "rated_torque_nm";  // the axis model's name of the plant's rated_torque

// Sampling modes (H3210): block or stream, each channel's width in bytes,
// samples per channel; the channels follow each other, little-endian.
struct Mode {
  bool stream;
  int width[4];
  int samples;
};
// A mode number is an index into this table. Each block mode adds up to 8192 bytes, which is 64
// sectors of 128 (four channels of 2 bytes by 1024 samples, for instance), and each stream mode to
// the 128 data bytes of a frame. Sector slicing relies on the first sum, so a new mode has to keep
// it.
constexpr Mode kModes[] = {
    {false, {2, 2, 2, 2}, 1024}, {false, {4, 0, 2, 2}, 1024}, {false, {4, 0, 4, 0}, 1024}, {false, {2, 0, 0, 0}, 4096},
    {false, {4, 0, 0, 0}, 2048}, {true, {2, 2, 2, 2}, 16},    {true, {4, 0, 2, 2}, 16},    {true, {4, 0, 4, 0}, 16},
    {true, {2, 0, 0, 0}, 64},    {true, {4, 0, 0, 0}, 32},
};
constexpr int kModeCount = static_cast<int>(std::size(kModes));

// The mode comes from a register that takes any word, so the range test has to stand before the
// table access.
bool IsBlockMode(int mode) { return mode >= 0 && mode < kModeCount && !kModes[mode].stream; }
bool IsStreamMode(int mode) { return mode >= 0 && mode < kModeCount && kModes[mode].stream; }

WORD WordAt(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

void PutLittle(std::vector<BYTE>& out, std::int32_t value, int width) {
  // Shifting the unsigned value keeps the shift free of sign effects; 0x0102 at width 2 goes out
  // as 02 01.
  for (int i = 0; i < width; ++i) out.push_back(static_cast<BYTE>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// The channels of a mode, each sample given by `sample(channel, index, width)`.
template <class Sample>
std::vector<BYTE> Channels(const Mode& mode, Sample sample) {
  std::vector<BYTE> out;
  for (int ch = 0; ch < 4; ++ch) {
    // A channel of width 0 is absent and adds no bytes, so the next channel follows directly.
    for (int i = 0; i < mode.samples && mode.width[ch] > 0; ++i)
      PutLittle(out, sample(ch, i, mode.width[ch]), mode.width[ch]);
  }
  return out;
}

std::vector<BYTE> ServoError(BYTE station, BYTE function, BYTE code) {
  // Unlike a Modbus exception reply, the function code comes back without its high bit set, and
  // the servo's own code is the last byte.
  return {station, function, 0x80, 0x01, 0x00, code};
}

// The register model answers a write to a code that is not writable with the device failure
// exception, hence its translation to the read-only error. An exception without a case of its own
// becomes a command error.
BYTE ServoCodeOf(BYTE modbusException) {
  switch (modbusException) {
    case kExceptionIllegalAddress: return kServoErrorAddress;
    case kExceptionIllegalValue: return kServoErrorParameter;
    case kExceptionDeviceFailure: return kServoErrorReadOnly;
    default: return modbusException == kExceptionNone ? 0 : kServoErrorCommand;
  }
}

// Refusals of registers: the code and how many are left (-1: for good).
using Refusals = std::map<WORD, std::pair<BYTE, int>>;

// Sets or (code 0 or times 0) clears the refusals of `address`.
void SetRefusal(Refusals& refusals, WORD address, BYTE code, int times) {
  if (code == 0 || times == 0) refusals.erase(address);
  else refusals[address] = {code, times};
}

// Takes one refusal of `address`: its code, or 0 when it is not refused.
BYTE TakeRefusal(Refusals& refusals, WORD address) {
  const auto it = refusals.find(address);
  if (it == refusals.end()) return 0;
  const BYTE code = it->second.first;
  // A count of 2 refuses twice: the first call leaves 1, the second erases the entry. A negative
  // count is not touched and refuses until it is cleared. The code is copied beforehand because
  // erase invalidates the iterator.
  if (it->second.second > 0 && --it->second.second == 0) refusals.erase(it);
  return code;
}

}  // namespace

std::int32_t ServoBlockSample(int block, int channel, int index, int width) {
  // The value tells where a sample belongs, so a misplaced one can be recognised. At width 4,
  // block 1, channel 0, index 5 gives 0x01010005; at width 2, block 1, channel 2, index 3 gives
  // 8192 + 4096 + 3 = 12291.
  if (width == 4) return 0x01000000 * (channel + 1) + block * 0x10000 + index;
  return static_cast<std::int32_t>((block * 8192 + channel * 2048 + index) & 0xFFFF);
}

std::int32_t ServoStreamSample(int frame, int channel, int index, int width) {
  // The stream's counterpart of ServoBlockSample. At width 2, frame 3, channel 1, index 2 gives
  // 192 + 16 + 2 = 210, and the values repeat after 1024 frames, as 1024 * 64 = 65536.
  if (width == 4) return 0x01000000 * (channel + 1) + (frame & 0xFFFF) * 64 + index;
  return static_cast<std::int32_t>((frame * 64 + channel * 16 + index) & 0xFFFF);
}

// ---- the drive's state ---------------------------------------------------------------

struct CServoDrive::Core {
  // Writing 1 to the go register while the enable register is 1 leads to Running from any state.
  // UpdateAnalysis moves Running on to Ready or Failed, and a beat of kBeatEnd or a go of 0 takes
  // Running back to Idle. Ready and Failed stay until the next start.
  enum class Analysis { Idle, Running, Ready, Failed };

  explicit Core(CRegisterModel& m)
      : model(m),
        tune(
            [this](WORD a) {
              // A register the model lacks reads as 0 to the tuning model. These callbacks run
              // inside the Core's calls to tune and take just the model's own lock.
              qint64 v = 0;
              model.GetValue(a, v);
              return static_cast<std::int64_t>(v);
            },
            [this](WORD a, std::int64_t v) { model.SetValue(a, v); }) {
    // An entry in regs, even one of value 0, is what makes a register the drive's own: Read and
    // Write test for its presence before they turn to the model. A register left out here would be
    // looked for in the model.
    for (WORD r : {kServoUnlockRegister, kServoWordOrderRegister, kServoBlockIndexRegister, kServoOscControlRegister,
                   kServoOscStateRegister, kServoTriggerPointRegister}) {
      regs[r] = 0;
    }
    for (WORD r = kServoModeRegister; r <= kServoTriggerPositionRegister; ++r) regs[r] = 0;
    for (WORD r : {kServoBeatRegister, WORD{0x2F01}, kServoAnalysisEnableRegister}) regs[r] = 0;
    for (WORD r = 0x2F34; r <= 0x2F39; ++r) regs[r] = 0;
    regs[kServoDistortionRegister] = 0;
    regs[kServoStateRegister] = 0;  // H30-00: the jog model's state word
    regs[kServoAnalysisStateRegister] = kAnalysisStateReady;
    regs[kServoAnalysisRateRegister] = kAnalysisDefaultRate;
  }

  std::vector<BYTE> Handle(const BYTE* request) {
    std::lock_guard<std::mutex> lock(mutex);
    // The order matters: the set of wide codes must match the loaded model before any register is
    // translated, and the axis and tuning registers must show the present moment before a read
    // takes them.
    Refresh();
    if (axis) RefreshAxisRegisters();
    tune.Advance(Now());
    const BYTE station = request[0];
    const BYTE function = request[1];
    // Sector requests leave before the forced error is counted, so errorNext is used up by
    // register reads and writes. Sectors have their own table of faults.
    if (function == kSector) return Sector(request);
    if (errorNext > 0) {
      --errorNext;
      return ServoError(station, function, errorCode);
    }
    const WORD first = WordAt(request + 2);
    if (function == kRead) return Read(station, first, WordAt(request + 4));
    std::vector<WORD> values;
    if (function == kWriteOne) {
      values.push_back(WordAt(request + 4));
    } else {
      const WORD count = WordAt(request + 4);
      // The byte count has to agree with the register count: three registers need 6. With at most
      // 125 registers it stays within one byte.
      if (count < 1 || count > kMaxCount || request[6] != 2 * count)
        return ServoError(station, function, kServoErrorParameter);
      for (int i = 0; i < count; ++i) values.push_back(WordAt(request + kMultiWriteHeaderLen + 2 * i));
    }
    const BYTE code = Write(first, values);
    if (code != 0) return ServoError(station, function, code);
    return std::vector<BYTE>(request, request + 6);  // the echo (0x06), or station, function, address, count (0x10)
  }

  // ---- registers ------------------------------------------------------------------------

  bool LowWordFirst() const {
    const auto it = regs.find(kServoWordOrderRegister);
    return it != regs.end() && it->second == 1;
  }

  // The 32-bit codes of the model (their first registers), and the heartbeat
  // register when the model has none.
  void Refresh() {
    // The number of codes is the sign that a model was loaded or reloaded. knownCodes starts at
    // the largest size_t, which makes the first request do this work, and SetFirmwareVersion puts
    // it back there to have it repeated.
    if (model.CodeCount() == knownCodes) return;
    knownCodes = model.CodeCount();
    wide.clear();
    for (const tagSimCode& c : model.Codes()) {
      if (c.width == 32) wide.insert(c.address);
    }
    // The firmware version: H01-00 of the model, or the heartbeat register
    // the drive keeps itself when the model has none.
    if (!model.SetValue(kServoFirmwareRegister, firmware)) regs.emplace(kServoHeartbeatRegister, firmware);
    // The analyses' capability bits: H2F-60 of the model, or a register of
    // the drive's own.
    SetCapability(capability);
  }

  void SetCapability(WORD value) {
    capability = value;
    // Once the drive holds the register itself, it keeps it, because an own entry hides the
    // model's code from Read. The model's code is tried while there is no such entry.
    if (!regs.count(kServoCapabilityRegister) && model.SetValue(kServoCapabilityRegister, value)) return;
    regs[kServoCapabilityRegister] = value;
  }

  // ---- signals --------------------------------------------------------------------------

  double Now() const {
    // An installed clock replaces real time for the axis, the tuning model and the start step.
    // Recording and analysis progress use the steady clock directly.
    if (clock) return clock();
    return std::chrono::duration<double>(Clock::now() - born).count();
  }

  double BaseHz() const {
    qint64 hz = 0;
    // Callers divide by this value, so a missing or zero base frequency falls back to the default.
    return model.GetValue(kServoBaseFrequencyRegister, hz) && hz > 0 ? static_cast<double>(hz) : kServoDefaultBaseHz;
  }

  int Coefficient() const {
    const auto it = regs.find(kServoDividerRegister);
    // The divider is the number of base periods from one sample to the next; 0 counts as 1, or all
    // samples would fall on the same step.
    return it == regs.end() || it->second == 0 ? 1 : it->second;
  }

  // Another axis model with the present one's parameters and profile: the
  // two-mass mechanism (its plant from the analyses', its loop from the
  // drive's parameters now) or the first-order lag.
  void InstallAxisModel(bool twoMass) {
    // A reference into the timeline, so the old model must be read completely before SetModel
    // replaces it at the end.
    const CAxisModel& old = timeline.Model();
    std::unique_ptr<CAxisModel> next;
    if (twoMass) next = std::make_unique<CMechanismAxisModel>(analyses.Params(), CServoAnalyses::LoopSettings(model));
    else next = std::make_unique<CAxisModel>();
    // Common parameters are carried over first and the plant's values are set after them, so for
    // the mechanism the analyses' plant wins where both have a name.
    for (const std::string& name : old.ParameterNames()) next->SetParameter(name, old.Parameter(name));
    next->SetProfile(old.Profile());
    if (twoMass) {
      const tagMechanismParams plant = analyses.Params();
      for (const QString& line : MechanismParamLines(plant)) {
        // Each line is split at its space into a name and a value, and rated_torque is renamed to
        // what the axis model calls it.
        const QStringList nv = line.split(' ');
        const std::string name = nv[0] == "rated_torque" ? kRatedTorqueAxis : nv[0].toStdString();
        next->SetParameter(name, nv[1].toDouble());
      }
      next->SetParameter(kRatedTorqueAxis, plant.ratedTorque);  // exactly, not as printed
    }
    mechanismAxis = twoMass;
    // The cached bytes were sampled from the model that is about to go.
    blockCache.clear();
    timeline.SetModel(std::move(next));
  }

  // The axis's time grid follows the drive's base period.
  void SyncAxisStep() { timeline.SetStepSeconds(1.0 / BaseHz()); }

  // The live registers of the model from the axis at the drive's time.
  void RefreshAxisRegisters() {
    SyncAxisStep();
    tagAxisOutputs now = timeline.At(Now());
    // A fault outranks the jog, and an enabled jog outranks the background profile. The timeline
    // itself runs on in all three cases; only the copy shown in the registers changes.
    if (fault != 0) now = AtRest(now);
    else if (jog.Enabled()) now = Jogging(now, jog.SpeedRpm());
    for (const tagServoAxisRegister& r : ServoAxisRegisters()) {
      std::int64_t value = 0;
      if (ServoAxisRegisterValue(r.address, now, value)) model.SetValue(r.address, value);
    }
    ShowFaultState();
  }

  // The channels' variable ids (H3212 = 1 << 8 | 2, H3213 = 3 << 8 | 4).
  int ChannelVariable(int channel) const {
    const auto it = regs.find(static_cast<WORD>(kServoModeRegister + 2 + channel / 2));
    const WORD word = it == regs.end() ? 0 : it->second;
    return channel % 2 == 0 ? word >> 8 : word & 0xFF;
  }

  // The axis at each of `count` samples from sample `first` of the run.
  std::vector<tagAxisOutputs> AxisSamples(std::int64_t first, int count) {
    std::vector<tagAxisOutputs> out;
    out.reserve(static_cast<std::size_t>(count));
    // Samples lie oscCoef steps apart from the step noted at the start: with a coefficient of 4,
    // sample 2 is 8 steps into the run. Both values were fixed when the run began, so a later
    // write to the divider does not shift its samples.
    for (int i = 0; i < count; ++i) out.push_back(timeline.AtStep(oscStartStep + (first + i) * oscCoef));
    return out;
  }

  // A channel's sample of the axis, as `width` bytes carry it.
  std::int32_t AxisSample(const tagAxisOutputs& at, int channel, int width) const {
    const std::int32_t v = ServoAxisVariable(ChannelVariable(channel), at);
    return width == 4 ? v : static_cast<std::int32_t>(v & 0xFFFF);
  }

  // A channel's sample of the register its variable names, as `width` bytes carry it.
  std::int32_t RegisterSample(int channel, int width) const {
    WORD address = 0;
    qint64 value = 0;
    // A variable id without a register, or a register the model lacks, gives a sample of 0.
    if (!ServoVariableRegister(ChannelVariable(channel), address) || !model.GetValue(address, value)) return 0;
    const auto v = static_cast<std::int32_t>(value);
    return width == 4 ? v : static_cast<std::int32_t>(v & 0xFFFF);
  }

  // H0B-50 while the drive is in fault.
  void ShowFaultState() {
    if (fault != 0) model.SetValue(kServoRunStateRegister, kServoRunStateFault);
  }

  // The axis as a faulted drive shows it: standing where the fault stopped it.
  tagAxisOutputs AtRest(const tagAxisOutputs& now) const {
    tagAxisOutputs rest = now;
    rest.speedRef = rest.speed = rest.torque = rest.current = rest.deviation = 0;
    rest.pos = rest.posRef = faultPosition;
    return rest;
  }

  // The axis as the speed jog drives it: at the jog's speed (0 while the
  // servo is on and no jog button is held), not the background profile.
  static tagAxisOutputs Jogging(const tagAxisOutputs& now, int rpm) {
    tagAxisOutputs jogging = now;
    jogging.speedRef = jogging.speed = rpm;
    jogging.torque = jogging.current = jogging.deviation = 0;
    return jogging;
  }

  // The drive's fault (0: none). It shows where a drive shows it: H0B-51,
  // H0B-50 "fault" (the state before it comes back when it is cleared),
  // H2F-28 (fault bit, neither ready nor on), H2F-50 and the speed jog's
  // H30-00; with `newestRecord` H0B-34 holds it too. It stops every motion:
  // the tuning pages' servo and the speed jog's go off, the axis stands.
  void SetFault(WORD code, bool newestRecord) {
    // State and position are kept at the change from no fault to a fault. A second code raised on
    // top of the first must not replace them, as the state register then already says "fault".
    if (code != 0 && fault == 0) {
      if (stateBeforeFault < 0) model.GetValue(kServoRunStateRegister, stateBeforeFault);
      faultPosition = axis ? timeline.At(Now()).pos : 0.0;
    }
    fault = code;
    model.SetValue(kServoCurrentFaultRegister, code);
    if (newestRecord) model.SetValue(kServoFaultRegister, code);
    // Brings the tuning model up to the present before its fault changes, so the time until now
    // still counts under the old condition.
    tune.Advance(Now());
    if (code != 0) {
      // A fault the tuning axis already has is left alone, and tuneFaultOfDrive notes who set the
      // present one. Clearing the drive's fault then does not remove a fault set through
      // SetJogFault.
      if (tune.Fault() == 0) {
        tune.SetFault(kDriveFaultStateWord);
        tuneFaultOfDrive = true;
      }
      jog.SetFault(true);
      ShowFaultState();
      return;
    }
    if (tuneFaultOfDrive) tune.SetFault(0);
    tuneFaultOfDrive = false;
    jog.SetFault(false);
    if (stateBeforeFault >= 0) {
      // The axis writes its own state at the next request.
      model.SetValue(kServoRunStateRegister, axis ? kServoStateRunning : stateBeforeFault);
      stateBeforeFault = -1;
    }
  }

  // The frame period of a stream: as fixed, or the time its samples take.
  int StreamPeriodUs() const { return framePeriodUs > 0 ? framePeriodUs : autoPeriodUs; }

  int RecordMs() const {
    if (recordMs >= 0) return recordMs;
    if (!axis || !IsBlockMode(oscMode)) return kCounterRecordMs;
    // The time the samples really take: 1024 samples with a coefficient of 2 at 8000 Hz last 256
    // ms.
    return static_cast<int>(kModes[oscMode].samples * oscCoef * 1000.0 / BaseHz());
  }

  // The model register that carries wire register r.
  WORD ModelRegister(WORD r) const {
    // The model stores the high word first, so with the low word first the two halves of a 32-bit
    // code trade places. For one at 0x0201, wire register 0x0201 reads model register 0x0202 and
    // the other way round; 16-bit codes keep their address. The test for r > 0 stops r - 1 from
    // wrapping to 0xFFFF.
    if (!LowWordFirst()) return r;
    if (wide.count(r)) return static_cast<WORD>(r + 1);
    if (r > 0 && wide.count(static_cast<WORD>(r - 1))) return static_cast<WORD>(r - 1);
    return r;
  }

  std::vector<BYTE> Read(BYTE station, WORD first, WORD count) {
    if (count < 1 || count > kMaxCount) return ServoError(station, kRead, kServoErrorParameter);
    std::vector<BYTE> reply = {station, kRead, static_cast<BYTE>(2 * count)};
    // Registers are fetched one at a time because a range may cross from one store to another. The
    // first one that fails turns the whole reply into an error, and a counted refusal is used up
    // only when the loop gets to its register.
    for (int i = 0; i < count; ++i) {
      const WORD r = static_cast<WORD>(first + i);
      WORD value = 0;
      if (const BYTE refused = TakeRefusal(refusedReads, r)) return ServoError(station, kRead, refused);
      if (CServoCamTable::Owns(r)) {
        value = cam.Read(r);
      } else if (regs.count(r)) {
        value = ReadOwn(r);
      } else {
        std::vector<WORD> one;
        const BYTE ex = model.ReadRegisters(ModelRegister(r), 1, one);
        if (ex != kExceptionNone) return ServoError(station, kRead, ServoCodeOf(ex));
        value = one[0];
      }
      reply.push_back(static_cast<BYTE>(value >> 8));
      reply.push_back(static_cast<BYTE>(value));
    }
    return reply;
  }

  // 0 or the servo error code.
  BYTE Write(WORD first, const std::vector<WORD>& values) {
    const auto n = static_cast<WORD>(values.size());
    // While locked, the drive accepts a write of the unlock register alone; a longer write that
    // merely begins there is refused too.
    if (locked && !(n == 1 && first == kServoUnlockRegister)) return kServoErrorLocked;
    bool own = false;
    for (WORD i = 0; i < n; ++i) {
      const WORD r = static_cast<WORD>(first + i);
      // Refusals are taken for the whole range before anything is stored, so a refused write
      // changes no register.
      if (const BYTE code = TakeRefusal(refused, r)) return code;
      own = own || regs.count(r) != 0 || CServoCamTable::Owns(r);
    }
    BYTE code = 0;
    // A write that lies wholly in the model goes there in one call, which keeps it all-or-nothing
    // and tells the model's observer once. A mixed range, or the low word first, goes piece by
    // piece below; it stops at the first error, and the pieces before that stay written.
    if (!own && !LowWordFirst()) {
      code = ServoCodeOf(model.WriteRegisters(first, values));
    } else {
      for (WORD i = 0; i < n && code == 0; ++i) {
        const WORD r = static_cast<WORD>(first + i);
        if (CServoCamTable::Owns(r)) {
          code = cam.Write(r, values[i]);
        } else if (regs.count(r)) {
          code = WriteOwn(r, values[i]);
        } else if (LowWordFirst() && wide.count(r) && i + 1 < n && !regs.count(static_cast<WORD>(r + 1))) {
          // The wire brings the low half first: 0x00012345 arrives as 0x2345, 0x0001 and is handed
          // over as 0x0001, 0x2345. In a single call the model checks the range on the new value,
          // not on a mix of old and new halves, and the extra step of i skips the second half.
          code = ServoCodeOf(model.WriteRegisters(r, {values[i + 1], values[i]}));  // both halves at once
          ++i;
        } else {
          code = ServoCodeOf(model.WriteRegisters(ModelRegister(r), {values[i]}));
        }
      }
    }
    // Logs, jog and tuning hear of a write only when all of it succeeded.
    if (code == 0) {
      for (WORD i = 0; i < n; ++i) {
        const auto r = static_cast<WORD>(first + i);
        writes[r].push_back(values[i]);
        writeLog.Add(r, values[i]);
        if (r == kServoControlWordRegister) jog.OnControlWord(values[i]);
        if (r == kServoJogSpeedRegister) jog.OnJogSpeed(values[i]);
        if (r == kServoOnRegister) jog.OnServoCommand(values[i]);
        // A reset acts when there is a fault, and passing true clears the newest record along with
        // the present fault.
        if (r == kServoFaultResetRegister && values[i] == kFaultResetCommand && fault != 0) SetFault(0, true);
      }
      for (WORD i = 0; i < n; ++i) tune.OnWrite(static_cast<WORD>(first + i), values[i], Now());
    }
    return code;
  }

  WORD ReadOwn(WORD r) {
    // The analysis advances when somebody looks, so its state has to be settled before a register
    // that depends on it is read.
    UpdateAnalysis();
    switch (r) {
      case kServoOscStateRegister: {
        // Without a started block recording the stored word is returned. Otherwise the state
        // follows from elapsed time: with 30 ms it is recording up to 15 ms, almost done up to 30
        // ms, then ready.
        if (!oscStarted || !IsBlockMode(oscMode)) return regs[r];
        const auto elapsed = Clock::now() - oscStart;
        if (elapsed >= std::chrono::milliseconds(RecordMs())) return kBlockReady;
        return elapsed >= std::chrono::milliseconds(RecordMs() / 2) ? kBlockAlmost : kBlockRecording;
      }
      case kServoAnalysisStateRegister: {
        // The axis's drive is ready, on and running beside the analysis's bit;
        // a faulted drive is none of them and says "fault".
        if (fault != 0) return static_cast<WORD>(tune.StateWord(regs[r]) | kStatusFaultBit);
        return tune.StateWord(axis ? static_cast<WORD>(regs[r] | kAxisStatusBits) : regs[r]);
      }
      case kServoStateRegister: return jog.StateWord();
      case kServoAnalysisDataRegister:
        // Ready and Failed replace the stored word; in the other states the register shows what it
        // holds.
        if (analysis == Analysis::Ready) return kAnalysisDataReady;
        if (analysis == Analysis::Failed) return kAnalysisDataBad;
        return regs[r];
      default: return regs[r];
    }
  }

  // Returns 0 after storing the word, or an error code with the register left as it was. Side
  // effects come first, so the cases still see the old content of regs[r].
  BYTE WriteOwn(WORD r, WORD value) {
    switch (r) {
      case kServoUnlockRegister:
        if (value != unlockWord) return kServoErrorPassword;
        locked = false;
        break;
      case kServoOscStateRegister:
      case kServoStateRegister: return kServoErrorReadOnly;
      case kServoOscControlRegister:
        if (value == kOscStart) {
          oscStarted = true;
          // Mode and divider are copied at the start, so later writes to their registers do not
          // affect a run in progress.
          oscMode = regs[kServoModeRegister];
          oscStart = Clock::now();
          oscCoef = Coefficient();
          // The step length must follow the base frequency before StepOf turns the present time
          // into a step number.
          SyncAxisStep();
          oscStartStep = timeline.StepOf(Now());
          blockCache.clear();
          if (IsStreamMode(oscMode)) {
            // The time one frame's samples take, in microseconds: 16 samples with a coefficient of
            // 4 at 8000 Hz give 16 * 4 * 1000000 / 8000 = 8000. The next line raises a shorter
            // period to the minimum.
            autoPeriodUs =
                static_cast<int>(std::lround(kModes[oscMode].samples * oscCoef * kMicrosPerSecond / BaseHz()));
            autoPeriodUs = std::max(kMinFramePeriodUs, autoPeriodUs);
          }
          regs[kServoTriggerPointRegister] = static_cast<WORD>(triggerPoint);
          // Starting in a block mode, or in a number outside the table, also ends a stream that
          // was running. The notification lets the stream thread look at its condition again.
          streaming = IsStreamMode(oscMode);
          frameNumber = 0;
          streamCv.notify_all();
        } else if (value == kOscStop) {
          oscStarted = false;
          streaming = false;
          streamCv.notify_all();
        } else {
          return kServoErrorParameter;
        }
        break;
      case kServoBeatRegister:
        if (value == kBeatRun) {
          // A beat keeps a running analysis alive through lastBeat. The end value cancels one that
          // is still running and leaves a finished result in place.
          ++beats;
          lastBeat = Clock::now();
        } else if (value == kBeatEnd && analysis == Analysis::Running) {
          analysis = Analysis::Idle;
        }
        break;
      case kServoAnalysisGoRegister:
        UpdateAnalysis();
        // The enable register must already hold 1; a go without it is stored and starts nothing.
        if (value == 1 && regs[kServoAnalysisEnableRegister] == 1) {
          analysis = Analysis::Running;
          analysisStart = lastBeat = Clock::now();
          // The whole recording is computed here at once, and the delay until Ready is simulated
          // by the clock. A clipped recording sets the distortion register, which replaces a value
          // set by hand.
          regs[kServoDistortionRegister] = analyses.Start(regs, model) ? 1 : 0;
          // A new record may be asked for under the same mode and block index, which the cache
          // alone could not tell apart.
          blockCache.clear();
        } else if (value == 0 && analysis == Analysis::Running) {
          analysis = Analysis::Idle;
        }
        break;
      default: break;
    }
    regs[r] = value;
    return 0;
  }

  void UpdateAnalysis() {
    if (analysis != Analysis::Running) return;
    const auto now = Clock::now();
    // Silence is tested first, so when both limits have passed by the time of the call the
    // analysis counts as failed. Nothing happens between calls; each reader of the state calls
    // this beforehand.
    if (now - lastBeat > std::chrono::milliseconds(beatTimeoutMs)) {
      analysis = Analysis::Failed;
    } else if (now - analysisStart >= std::chrono::milliseconds(analysisMs)) {
      analysis = dataError ? Analysis::Failed : Analysis::Ready;
    }
  }

  // ---- sectors -----------------------------------------------------------------------------

  std::vector<BYTE> SectorError(const BYTE* request, int code) {
    return {
        request[0], kSector, kSectorTag, request[3], 0x00, 0x00, static_cast<BYTE>(code >> 8), static_cast<BYTE>(code)};
  }

  std::vector<BYTE> Sector(const BYTE* request) {
    ++sectorRequests;
    if (request[2] != kSectorTag) return {};  // not a sector request: dropped
    const int sector = request[3];
    const auto fault = sectorFaults.find(sector);
    // A planned fault is taken before any other check and counted down. A negative code stands for
    // no answer at all, another code is sent as the sector error.
    if (fault != sectorFaults.end() && fault->second.first > 0) {
      --fault->second.first;
      if (fault->second.second < 0) return {};
      return SectorError(request, fault->second.second);
    }
    if (request[5] != kSectorLength) return SectorError(request, kSectorErrorLength);
    UpdateAnalysis();
    // A finished analysis has priority over an oscilloscope block, and stays in front until its
    // state changes.
    const bool analysisData = analysis == Analysis::Ready;
    const bool recorded =
        oscStarted && IsBlockMode(oscMode) && Clock::now() - oscStart >= std::chrono::milliseconds(RecordMs());
    if (!analysisData && !recorded) return SectorError(request, kSectorErrorSampling);
    if (sector >= kSectors) return SectorError(request, kSectorErrorNoSector);
    const int mode = analysisData ? kAnalysisMode : oscMode;
    // Only analyses have several blocks, chosen by the index register; the oscilloscope's single
    // recording is block 0.
    const int block = analysisData ? regs[kServoBlockIndexRegister] : 0;
    // The block is built once per mode and index and then sliced. This keeps the sectors of one
    // recording consistent, above all when the samples are live register values that may change
    // between two requests.
    if (blockCache.empty() || blockMode != mode || blockIndex != block) {
      if (analysisData && analyses.FromMechanism()) {
        blockCache = analyses.BlockBytes(block);
      } else if (axis && !analysisData) {
        const std::vector<tagAxisOutputs> at = AxisSamples(0, kModes[mode].samples);
        blockCache = Channels(kModes[mode], [&](int ch, int i, int w) { return AxisSample(at[i], ch, w); });
      } else if (scopeFromRegisters && !analysisData) {
        blockCache = Channels(kModes[mode], [&](int ch, int, int w) { return RegisterSample(ch, w); });
      } else {
        blockCache = Channels(kModes[mode], [&](int ch, int i, int w) { return ServoBlockSample(block, ch, i, w); });
      }
      blockMode = mode;
      blockIndex = block;
    }
    std::vector<BYTE> reply = {request[0], kSector, kSectorTag, static_cast<BYTE>(sector), 0x00, 0x80, 0x00};
    // Sector 3 covers bytes 384 to 511. The check against kSectors above and the equal size of the
    // block modes keep the slice inside the cache.
    const auto from = blockCache.begin() + sector * kSectorBytes;
    reply.insert(reply.end(), from, from + kSectorBytes);
    return reply;
  }

  // ---- the stream ----------------------------------------------------------------------------

  std::vector<BYTE> NextStreamFrame(BYTE station) {
    // Takes no lock itself although it changes the Core, so the caller has to hold the mutex. The
    // count runs on while the frame carries its low byte: frame 256 is sent as 0.
    const int f = frameNumber++;
    std::vector<BYTE> frame;
    frame.reserve(kStreamFrameBytes);
    frame.push_back(station);
    for (BYTE b : kStreamMark) frame.push_back(b);
    frame.push_back(static_cast<BYTE>(f));
    std::vector<BYTE> samples;
    if (axis) {
      const Mode& m = kModes[oscMode];
      // The position comes from the full count, so samples continue without a gap when the byte on
      // the wire wraps. Frame 2 of 16 samples begins at sample 32.
      const std::vector<tagAxisOutputs> at = AxisSamples(static_cast<std::int64_t>(f) * m.samples, m.samples);
      samples = Channels(m, [&](int ch, int i, int w) { return AxisSample(at[i], ch, w); });
    } else if (scopeFromRegisters) {
      samples = Channels(kModes[oscMode], [&](int ch, int, int w) { return RegisterSample(ch, w); });
    } else {
      samples = Channels(kModes[oscMode], [&](int ch, int i, int w) { return ServoStreamSample(f, ch, i, w); });
    }
    frame.insert(frame.end(), samples.begin(), samples.end());
    // Brings the frame to 135 bytes ahead of the check sum, padding with zeros if the samples fall
    // short.
    frame.resize(kStreamFrameBytes - kCrcLen, 0);
    WORD sum = 0;
    // The check sum adds all bytes before it, station and mark included, modulo 65536, and goes
    // out low byte first.
    for (BYTE b : frame) sum = static_cast<WORD>(sum + b);
    BYTE lo = static_cast<BYTE>(sum);
    BYTE hi = static_cast<BYTE>(sum >> 8);
    if (corruptFrames > 0) {
      --corruptFrames;
      // Swapping two equal bytes would leave the sum correct, so one is changed first to make the
      // frame wrong in each case.
      if (lo == hi) ++lo;
      std::swap(lo, hi);
    }
    frame.push_back(lo);
    frame.push_back(hi);
    ++framesSent;
    // A credit of -1 means no bound and is left alone; a positive one runs down to 0, where the
    // stream's condition turns false.
    if (streamCredit > 0) --streamCredit;
    return frame;
  }

  CRegisterModel& model;
  mutable std::mutex mutex;
  std::condition_variable streamCv;

  std::map<WORD, WORD> regs;  // the servo's own registers
  std::size_t knownCodes = static_cast<std::size_t>(-1);
  // First registers of the model's 32-bit codes, rebuilt by Refresh; word order handling depends
  // on it.
  std::set<WORD> wide;
  WORD unlockWord = kServoDefaultUnlockWord;
  bool locked = true;
  Refusals refused;  // of writes
  int errorNext = 0;
  BYTE errorCode = 0;
  // The values of successful writes by register, oldest first.
  std::map<WORD, std::vector<int>> writes;
  CServoCamTable cam;
  CDriveWriteLog writeLog;
  Refusals refusedReads;
  CServoJogModel tune;  // the tuning pages' enable, watchdog, jog, runs and self-adaptation (servotuning.h)
  CServoJog jog;        // the control word, the jog speed, the state word and the keep-alive watchdog

  int recordMs = -1;  // -1: as the signals record
  int triggerPoint = 0;
  bool oscStarted = false;
  int oscMode = 0;
  Clock::time_point oscStart;
  // A count of 0 leaves the entry without effect, and a negative code makes the drive stay silent.
  std::map<int, std::pair<int, int>> sectorFaults;  // sector: times, code
  int sectorRequests = 0;
  std::vector<BYTE> blockCache;
  // Mode and index for which blockCache was built; an empty cache is rebuilt whatever these say.
  int blockMode = -1;
  int blockIndex = -1;

  bool streaming = false;
  bool streamPaused = false;
  int streamCredit = -1;  // frames the stream may still send (-1: no bound)
  int framePeriodUs = 0;  // 0: each frame when its samples are taken
  int autoPeriodUs = kServoFullRateFramePeriodUs;
  int frameNumber = 0;
  int corruptFrames = 0;
  int framesSent = 0;

  CServoAnalyses analyses;  // what an analysis records
  Analysis analysis = Analysis::Idle;
  Clock::time_point analysisStart;
  Clock::time_point lastBeat;
  int analysisMs = 300;
  int beatTimeoutMs = 2000;
  bool dataError = false;
  int beats = 0;

  bool axis = false;
  bool mechanismAxis = false;  // the axis model is the two-mass mechanism
  CAxisTimeline timeline{1.0 / kServoDefaultBaseHz};
  std::function<double()> clock;
  Clock::time_point born = Clock::now();
  std::int64_t oscStartStep = 0;
  int oscCoef = 1;
  WORD firmware = kServoDefaultFirmware;
  WORD capability = kAnalysisNewTests;
  bool scopeFromRegisters = false;
  WORD fault = 0;
  qint64 stateBeforeFault = -1;   // H0B-50 when the fault came, -1 none kept
  double faultPosition = 0;       // where the axis stood when the fault came
  bool tuneFaultOfDrive = false;  // the tuning axis's state-word fault is the drive fault's
};

// ---- the handlers ----------------------------------------------------------------------------

namespace {

class CServoHandler : public IFunctionHandler {
 public:
  CServoHandler(BYTE function, std::shared_ptr<CServoDrive::Core> core) : function_(function), core_(std::move(core)) {}
  BYTE FunctionCode() const override { return function_; }
  int RequestLength(const BYTE* request, int have) const override {
    if (function_ != kWriteMany) return kFixedRequestLen;
    // Returns 0 until the byte count at index 6 has arrived. A write of two registers then has 7 +
    // 4 + 2 = 13 bytes.
    return have < kMultiWriteHeaderLen ? 0 : kMultiWriteHeaderLen + request[6] + kCrcLen;
  }
  std::vector<BYTE> Handle(const BYTE* request, int, CRegisterModel&) override { return core_->Handle(request); }

 private:
  const BYTE function_;
  std::shared_ptr<CServoDrive::Core> core_;  // the handler may outlive the CServoDrive
};

}  // namespace

// ---- CServoDrive -----------------------------------------------------------------------------

CServoDrive::CServoDrive(CDriveSim& line) : line_(line), core_(std::make_shared<Core>(line.Model())) {
  // One handler per function code, all with the same Core, so a write through one is seen by a
  // read through another.
  for (BYTE f : {kRead, kWriteOne, kWriteMany, kSector})
    line.Responder().AddHandler(std::make_unique<CServoHandler>(f, core_));
  Core& c = *core_;
  // The callbacks hold plain references to the Core and to this object, so both must outlive the
  // stream thread. Using the Core's mutex and condition lets the write that starts a stream wake
  // it.
  stream_ = std::make_unique<CFrameStreamThread>(
      line, c.mutex, c.streamCv,
      tagFrameStream{[&c] { return c.streaming && !c.streamPaused && c.streamCredit != 0; },
                     [&c] { return c.StreamPeriodUs(); },
                     [this, &c] { return c.NextStreamFrame(line_.Responder().Station()); }});
}

CServoDrive::~CServoDrive() = default;

void CServoDrive::SetUnlockWord(WORD word) {
  Changing(*core_, [&](Core& c) { c.unlockWord = word; });
}
void CServoDrive::SetWordOrder(int value) {
  Changing(*core_, [&](Core& c) { c.regs[kServoWordOrderRegister] = static_cast<WORD>(value); });
}
void CServoDrive::Lock() {
  Changing(*core_, [](Core& c) { c.locked = true; });
}
void CServoDrive::SetRecordMs(int ms) {
  Changing(*core_, [&](Core& c) { c.recordMs = ms; });
}
void CServoDrive::SetTriggerPoint(int point) {
  Changing(*core_, [&](Core& c) { c.triggerPoint = point; });
}
void CServoDrive::SetFramePeriodUs(int us) {
  // Zero or less returns to the period worked out from the samples; a positive value is raised to
  // the minimum.
  Changing(*core_, [&](Core& c) { c.framePeriodUs = us <= 0 ? 0 : std::max(kMinFramePeriodUs, us); });
}
void CServoDrive::CorruptNextStreamFrames(int n) {
  Changing(*core_, [&](Core& c) { c.corruptFrames = n; });
}
void CServoDrive::FailSector(int sector, int times, int code) {
  Changing(*core_, [&](Core& c) { c.sectorFaults[sector] = {times, code}; });
}
void CServoDrive::RefuseWritesTo(WORD address, BYTE code, int times) {
  Changing(*core_, [&](Core& c) { SetRefusal(c.refused, address, code, times); });
}
void CServoDrive::SetAnalysisMs(int ms) {
  Changing(*core_, [&](Core& c) { c.analysisMs = ms; });
}
void CServoDrive::SetBeatTimeoutMs(int ms) {
  Changing(*core_, [&](Core& c) { c.beatTimeoutMs = ms; });
}
void CServoDrive::SetAnalysisDataError(bool on) {
  Changing(*core_, [&](Core& c) { c.dataError = on; });
}
void CServoDrive::SetRegister(WORD address, WORD value) {
  // Creates the entry if there is none, and from then on the register is the drive's own and hides
  // a model code at the same address.
  Changing(*core_, [&](Core& c) { c.regs[address] = value; });
}
void CServoDrive::ServoErrorNext(int count, BYTE code) {
  Changing(*core_, [&](Core& c) {
    c.errorNext = count;
    c.errorCode = code;
  });
}
void CServoDrive::PauseStream(bool paused) {
  Changing(*core_, [&](Core& c) { c.streamPaused = paused; });
}
void CServoDrive::AllowStreamFrames(int frames) {
  Changing(*core_, [&](Core& c) { c.streamCredit = frames < 0 ? -1 : frames; });
}

bool CServoDrive::Locked() const {
  return Reading(*core_, [](const Core& c) { return c.locked; });
}
WORD CServoDrive::Register(WORD address) const {
  return Reading(*core_, [&](const Core& c) { return Entry(c.regs, address); });
}
std::vector<int> CServoDrive::Writes(WORD address) const {
  return Reading(*core_, [&](const Core& c) { return Entry(c.writes, address); });
}
int CServoDrive::SectorRequests() const {
  return Reading(*core_, [](const Core& c) { return c.sectorRequests; });
}
int CServoDrive::StreamFramesSent() const {
  return Reading(*core_, [](const Core& c) { return c.framesSent; });
}
bool CServoDrive::Streaming() const {
  return Reading(*core_, [](const Core& c) { return c.streaming && !c.streamPaused; });
}
bool CServoDrive::Analysing() const {
  return Reading(*core_, [](Core& c) {
    // Without this a finished analysis would still count as running until the next request.
    c.UpdateAnalysis();
    return c.analysis == Core::Analysis::Running;
  });
}
tagJogAxis CServoDrive::JogAxis() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->tune.Advance(core_->Now());
  return core_->tune.Axis();
}
void CServoDrive::RefuseReadsOf(WORD address, BYTE code, int times) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  SetRefusal(core_->refusedReads, address, code, times);
}
int CServoDrive::ReadRefusalsLeft(WORD address) const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  const auto it = core_->refusedReads.find(address);
  // 0 means not refused, and a negative number a refusal without end.
  return it == core_->refusedReads.end() ? 0 : it->second.second;
}
void CServoDrive::SetJogWatchdogSeconds(double s) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->tune.SetWatchdogSeconds(s);
}
void CServoDrive::SetJogAdaptMoves(int n) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->tune.SetAdaptMoves(n);
}
void CServoDrive::SetJogTrueInertiaRatio(double ratio) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->tune.SetTrueInertiaRatio(ratio);
}
void CServoDrive::SetJogUnstableInertia(bool on) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->tune.SetUnstableInertia(on);
}
void CServoDrive::SetJogFault(char fault) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->tune.Advance(core_->Now());
  core_->tune.SetFault(fault);
}

bool CServoDrive::Exciting() const {
  return Reading(*core_, [](const Core& c) {
    const auto at = [&](WORD r) {
      const auto it = c.regs.find(r);
      return it == c.regs.end() ? 0 : it->second;
    };
    // Looks at the two registers and not at the analysis state, so it remains true after the
    // recording is done until one of them is written to another value.
    return at(kServoAnalysisGoRegister) == 1 && at(kServoAnalysisEnableRegister) == 1;
  });
}
CServoCamTable& CServoDrive::CamTable() { return core_->cam; }

bool CServoDrive::SetServoState(const QString& name) {
  EServoState state{};
  if (!ServoStateByName(name, state)) return false;
  Changing(*core_, [&](Core& c) { c.jog.SetState(state); });
  return true;
}
void CServoDrive::SetJogWatchdog(int periodMs, int periods) {
  Changing(*core_, [&](Core& c) { c.jog.SetWatchdog(periodMs, periods); });
}
bool CServoDrive::JogEnabled() const {
  return Reading(*core_, [](Core& c) { return c.jog.Enabled(); });
}
int CServoDrive::JogSpeedRpm() const {
  return Reading(*core_, [](Core& c) { return c.jog.SpeedRpm(); });
}
bool CServoDrive::JogTripped() const {
  return Reading(*core_, [](Core& c) { return c.jog.Tripped(); });
}
CDriveWriteLog& CServoDrive::WriteLog() { return core_->writeLog; }
bool CServoDrive::LowWordFirst() const {
  return Reading(*core_, [](const Core& c) { return c.LowWordFirst(); });
}
int CServoDrive::BeatCount() const {
  return Reading(*core_, [](const Core& c) { return c.beats; });
}

bool CServoDrive::SetAnalysisSource(const QString& name) {
  return Reading(*core_, [&](Core& c) { return c.analyses.SetSource(name); });
}
QString CServoDrive::AnalysisSource() const {
  return Reading(*core_, [](const Core& c) { return c.analyses.Source(); });
}
bool CServoDrive::SetMechanismParam(const QString& name, double value) {
  return Reading(*core_, [&](Core& c) {
    if (!drivesim::SetMechanismParam(c.analyses.Params(), name, value)) return false;
    if (c.mechanismAxis) c.InstallAxisModel(true);  // the monitor's mechanism is the analyses'
    return true;
  });
}
tagMechanismParams CServoDrive::MechanismParams() const {
  return Reading(*core_, [](const Core& c) { return c.analyses.Params(); });
}
tagLoopSettings CServoDrive::LoopSettings() const {
  return Reading(*core_, [](const Core& c) { return CServoAnalyses::LoopSettings(c.model); });
}
void CServoDrive::SetAnalysisCapability(WORD bits) {
  Changing(*core_, [&](Core& c) { c.SetCapability(bits); });
}
tagAnalysisRecord CServoDrive::LastRecording() const {
  return Reading(*core_, [](const Core& c) { return c.analyses.Last(); });
}

// ---- signals ---------------------------------------------------------------------------------

void CServoDrive::SetFault(WORD code, bool newestRecord) {
  Changing(*core_, [&](Core& c) { c.SetFault(code, newestRecord); });
}

WORD CServoDrive::Fault() const {
  return Reading(*core_, [](const Core& c) { return c.fault; });
}

void CServoDrive::SetScopeFromRegisters(bool on) {
  Changing(*core_, [&](Core& c) { c.scopeFromRegisters = on; });
}

void CServoDrive::SetFirmwareVersion(WORD raw) {
  Changing(*core_, [&](Core& c) {
    c.firmware = raw;
    c.knownCodes = static_cast<std::size_t>(-1);  // the next request writes it
    // An own heartbeat register has to be set here, because the emplace in Refresh would keep its
    // old value.
    if (c.regs.count(kServoHeartbeatRegister)) c.regs[kServoHeartbeatRegister] = raw;
  });
}

bool CServoDrive::SetSignals(const QString& name) {
  if (name != kSignalsCounter && name != kSignalsAxis && name != kSignalsMechanism) return false;
  Changing(*core_, [&](Core& c) {
    c.axis = name != kSignalsCounter;
    const bool twoMass = name == kSignalsMechanism;
    // Going to or leaving the mechanism builds a new model. A change between the counter and the
    // plain axis keeps the present one with its parameters.
    if (twoMass || c.mechanismAxis) c.InstallAxisModel(twoMass);
    c.blockCache.clear();
  });
  return true;
}

QString CServoDrive::Signals() const {
  return Reading(*core_, [](const Core& c) {
    return QString(!c.axis ? kSignalsCounter : c.mechanismAxis ? kSignalsMechanism : kSignalsAxis);
  });
}

bool CServoDrive::SetAxisParameter(const std::string& name, double value) {
  return Reading(*core_, [&](Core& c) {
    c.blockCache.clear();
    // A name or value the axis model rejects returns here, before the analyses' plant is touched,
    // so the two stay alike.
    if (!c.timeline.SetParameter(name, value)) return false;
    if (c.mechanismAxis) {  // a plant parameter: the analyses' plant too (one mechanism)
      const QString plant = name == kRatedTorqueAxis ? QStringLiteral("rated_torque") : QString::fromStdString(name);
      drivesim::SetMechanismParam(c.analyses.Params(), plant, value);
    }
    return true;
  });
}

double CServoDrive::AxisParameter(const std::string& name) const {
  return Reading(*core_, [&](const Core& c) { return c.timeline.Parameter(name); });
}

bool CServoDrive::SetAxisProfile(const std::vector<double>& levelsRpm) {
  return Reading(*core_, [&](Core& c) {
    c.blockCache.clear();
    return c.timeline.SetProfile(levelsRpm);
  });
}

void CServoDrive::SetAxisModel(std::unique_ptr<CAxisModel> model) {
  Changing(*core_, [&](Core& c) {
    c.blockCache.clear();
    c.timeline.SetModel(std::move(model));
  });
}

void CServoDrive::SetAxisClock(std::function<double()> seconds) {
  Changing(*core_, [&](Core& c) { c.clock = std::move(seconds); });
}

double CServoDrive::AxisTime() const {
  return Reading(*core_, [](const Core& c) { return c.Now(); });
}

tagAxisOutputs CServoDrive::AxisAtStep(std::int64_t k) const {
  return Reading(*core_, [&](Core& c) {
    // The step number has a meaning only on the present grid, so the grid is matched to the base
    // frequency first.
    c.SyncAxisStep();
    return c.timeline.AtStep(k);
  });
}

double CServoDrive::AxisStepSeconds() const {
  return Reading(*core_, [](const Core& c) { return 1.0 / c.BaseHz(); });
}

std::int64_t CServoDrive::OscStartStep() const {
  return Reading(*core_, [](const Core& c) { return c.oscStartStep; });
}

int CServoDrive::OscCoefficient() const {
  return Reading(*core_, [](const Core& c) { return c.oscCoef; });
}

// What the stream sends at this place, worked out again for comparison. The choice of source must
// follow the same order as NextStreamFrame: axis, then registers, then counter pattern. An absent
// channel or a mode that is not a stream gives 0.
std::int32_t CServoDrive::StreamSample(int frame, int channel, int index) const {
  return Reading(*core_, [&](Core& c) -> std::int32_t {
    if (!IsStreamMode(c.oscMode) || channel < 0 || channel > 3) return 0;
    const Mode& m = kModes[c.oscMode];
    if (m.width[channel] == 0) return 0;
    if (!c.axis && c.scopeFromRegisters) return c.RegisterSample(channel, m.width[channel]);
    if (!c.axis) return ServoStreamSample(frame, channel, index, m.width[channel]);
    // Index counts within the frame: index 3 of frame 2 with 16 samples each is sample 35 of the
    // run.
    const auto at = c.AxisSamples(static_cast<std::int64_t>(frame) * m.samples + index, 1);
    return c.AxisSample(at[0], channel, m.width[channel]);
  });
}

std::int32_t CServoDrive::BlockSample(int channel, int index) const {
  return Reading(*core_, [&](Core& c) -> std::int32_t {
    if (!IsBlockMode(c.oscMode) || channel < 0 || channel > 3) return 0;
    const Mode& m = kModes[c.oscMode];
    if (m.width[channel] == 0) return 0;
    if (!c.axis && c.scopeFromRegisters) return c.RegisterSample(channel, m.width[channel]);
    // Block 0, the one Sector uses for oscilloscope data; the order of the sources matches it too.
    if (!c.axis) return ServoBlockSample(0, channel, index, m.width[channel]);
    const auto at = c.AxisSamples(index, 1);
    return c.AxisSample(at[0], channel, m.width[channel]);
  });
}

}  // namespace drivesim
