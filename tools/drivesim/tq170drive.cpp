/*
 * Simulates a TQ170 inverter on a simulated serial line, answering parameter requests, streaming
 * numbered data frames and showing a motor ramp in live registers. Function handlers pass requests
 * to one shared Core, which serves its own registers first and the line's register model for the
 * rest. Before a register request is answered, the Core copies the ramp's current outputs into the
 * model; a write to the command register drives that ramp. Start and stop requests switch the flag
 * that the stream thread polls for its frames. Handlers, stream and setters share the Core's
 * state, so its mutex must be held around it.
 */
#include "drivesim/tq170drive.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

#include "drivesim/bushandlers.h"
#include "drivesim/drivesim.h"
#include "drivesim/framestream.h"
#include "drivesim/functionhandler.h"
#include "drivesim/modbushandlers.h"
#include "drivesim/writelog.h"

namespace drivesim {
namespace {

constexpr BYTE kRead = 0x41;
constexpr BYTE kWrite = 0x42;
constexpr BYTE kReadError = 0xC1;
constexpr BYTE kWriteError = 0xC2;
constexpr BYTE kChannels = 0x31;
constexpr BYTE kRate = 0x32;
constexpr BYTE kStart = 0x33;
constexpr BYTE kStop = 0x34;
constexpr BYTE kModbusReadFunction = 0x03;
constexpr BYTE kModbusWriteMultiple = 0x10;

constexpr int kRequestLen = 8;  // every frame: station, function, 4 bytes, CRC
constexpr int kReplyBody = 6;   // a reply before its CRC
constexpr int kFrameWords = 32;
// The frame number travels in one byte, so it wraps from 255 to 0.
constexpr int kFrameNumbers = 256;
constexpr BYTE kNoiseByte = 0x5A;  // neither a frame mark nor the station

// The parameters the ramp reads, and the registers it shows.
constexpr WORD kPresetFrequency = 0xF008;   // F0-08, 0.01 Hz
constexpr WORD kDirection = 0xF009;         // F0-09, 1 reversed
constexpr WORD kMaxFrequency = 0xF00A;      // F0-10, 0.01 Hz
constexpr WORD kUpperFrequency = 0xF00C;    // F0-12, 0.01 Hz
constexpr WORD kAccelTime = 0xF011;         // F0-17, 0.1 s
constexpr WORD kDecelTime = 0xF012;         // F0-18, 0.1 s
constexpr WORD kRatedVoltage = 0xF102;      // F1-02, V
constexpr WORD kRatedCurrent = 0xF103;      // F1-03, 0.01 A
constexpr WORD kRatedFrequency = 0xF104;    // F1-04, 0.01 Hz
constexpr WORD kRunningFrequency = 0x7000;  // U0-00 .. U0-06
constexpr WORD kSetFrequency = 0x7001;
constexpr WORD kBusVoltage = 0x7002;
constexpr WORD kOutputVoltage = 0x7003;
constexpr WORD kOutputCurrent = 0x7004;
constexpr WORD kOutputPower = 0x7005;
constexpr WORD kOutputTorque = 0x7006;
constexpr WORD kDoStates = 0x7008;      // U0-08, bit 1 the relay
constexpr WORD kRunningState = 0x700A;  // U0-10
constexpr WORD kFaultCode = 0x700B;     // U0-11
constexpr int kStateFault = 3;          // U0-10 of a faulted inverter
constexpr WORD kRelayBit = 1 << 1;

using Clock = std::chrono::steady_clock;

// Rounds to nearest, because scaled doubles often land just under a whole number: 49.996 Hz * 100
// = 4999.6 must show as 5000, where a plain cast would give 4999.
std::int64_t Round(double v) { return static_cast<std::int64_t>(std::llround(v)); }

// The drive's own frames carry the address low byte first: bytes 0x08, 0xF0 give 0xF008. BusWord
// reads the opposite order for the bus and Modbus layouts, so the two must not be swapped.
WORD AddressOf(const BYTE* request) { return static_cast<WORD>(request[2] | (request[3] << 8)); }

// The acknowledgement of an accepted write or stream command: the request's first six bytes,
// without its CRC.
std::vector<BYTE> Echo(const BYTE* request) { return std::vector<BYTE>(request, request + kReplyBody); }

}  // namespace

// Makes each data word tell its origin: frame 3, word 5 gives 3 * 64 + 5 = 197, and 197 / 64 gives
// the frame back. With words 0 to 31 no two of the 256 frames share a value, and the largest, 255
// * 64 + 31 = 16351, fits a WORD.
WORD Tq170FrameWord(int frame, int word) { return static_cast<WORD>((frame & 0xFF) * 64 + word); }

// Lays out two mark bytes, the frame number, 32 words low byte first and a spare byte: 3 + 64 + 1
// = 68 bytes. A number above 255 keeps only its low byte, here and in the words.
std::vector<BYTE> Tq170DataFrame(int frame) {
  std::vector<BYTE> bytes = {0xA5, 0xCD, static_cast<BYTE>(frame)};
  bytes.reserve(kTq170DriveFrameBytes);
  for (int w = 0; w < kFrameWords; ++w) {
    const WORD v = Tq170FrameWord(frame, w);
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  }
  bytes.push_back(0x00);  // the spare byte
  return bytes;
}

// ---- the drive's state ---------------------------------------------------------------

struct CTq170Drive::Core {
  explicit Core(CRegisterModel& m) : model(m) {
    // Entries in this map are served from it and never reach the model, so these two registers
    // answer even when the loaded model does not define them.
    regs[kTq170DriveHeartbeatRegister] = 0;
    regs[kTq170CommandRegister] = 0;
  }

  // ---- the ramp -------------------------------------------------------------------------

  double Now() const { return clock ? clock() : std::chrono::duration<double>(Clock::now() - born).count(); }

  // Reads a parameter in real units: a raw 5000 with scale 0.01 gives 50.0. The fallback is
  // already in real units and is not scaled; it applies when the model has no value for the
  // address.
  double Value(WORD address, double scale, double fallback) const {
    qint64 v = 0;
    return model.GetValue(address, v) ? static_cast<double>(v) * scale : fallback;
  }

  // Built afresh from the model for each use, so a parameter written over the line takes effect at
  // the next look at the ramp. Parameters the model lacks keep the defaults of tagInverterSetup.
  tagInverterSetup Setup() const {
    tagInverterSetup s;
    s.presetHz = Value(kPresetFrequency, 0.01, s.presetHz);
    s.reverse = Value(kDirection, 1.0, 0.0) == 1.0;
    s.maxHz = Value(kMaxFrequency, 0.01, s.maxHz);
    s.upperHz = Value(kUpperFrequency, 0.01, s.upperHz);
    s.accelS = Value(kAccelTime, 0.1, s.accelS);
    s.decelS = Value(kDecelTime, 0.1, s.decelS);
    s.ratedVoltage = Value(kRatedVoltage, 1.0, s.ratedVoltage);
    s.ratedCurrent = Value(kRatedCurrent, 0.01, s.ratedCurrent);
    s.ratedHz = Value(kRatedFrequency, 0.01, s.ratedHz);
    return s;
  }

  // The model's live registers from the ramp now, and the firmware version.
  void RefreshOutput() {
    // A changed code count is taken as a sign that the model was loaded anew, which would lose the
    // firmware version. The starting value of -1 matches no real count, so the first refresh
    // always writes it.
    if (model.CodeCount() != knownCodes) {
      knownCodes = model.CodeCount();
      model.SetValue(kTq170FirmwareRegister, firmware);
    }
    // Sampled once, so all registers below describe the same instant.
    const tagInverterOutputs o = ramp.At(Now(), Setup());
    // The register shows magnitude only: -50.00 Hz in reverse reads 5000, the same as forward.
    model.SetValue(kRunningFrequency, Round(std::fabs(o.frequency) * 100.0));
    model.SetValue(kSetFrequency, Round(o.setFrequency * 100.0));
    model.SetValue(kBusVoltage, Round(o.busVoltage * 10.0));
    model.SetValue(kOutputVoltage, Round(o.outputVoltage));
    model.SetValue(kOutputCurrent, Round(o.current * 100.0));
    model.SetValue(kOutputPower, Round(o.power * 10.0));
    model.SetValue(kOutputTorque, Round(o.torque * 10.0));
    qint64 outputs = 0;
    if (model.GetValue(kDoStates, outputs)) {
      // Only the relay bit follows the ramp; the other output bits keep what the model holds. The
      // mask is widened to 64 bits before it is inverted so that the upper bits of the value
      // survive.
      model.SetValue(kDoStates, o.state != 0 ? (outputs | kRelayBit) : (outputs & ~qint64{kRelayBit}));
    }
    // A fault hides the ramp's own state until it is cleared.
    model.SetValue(kRunningState, fault != 0 ? kStateFault : o.state);
  }

  // The inverter's fault (0: none): U0-11 holds it and U0-10 reads "fault";
  // the output drops at once (a coast stop). Under lock.
  void SetFault(WORD code) {
    // The stop must come before the refresh below, or the registers would still show the output
    // from before the fault.
    if (code != 0) ramp.Command(CInverterRamp::kCoastStop, Now(), Setup());
    fault = code;
    model.SetValue(kFaultCode, code);
    RefreshOutput();
  }

  // A command written to 0x2000; false for a value that is no command. A
  // faulted inverter takes the stops and the fault reset (which clears the
  // fault) and starts nothing.
  bool RunCommand(WORD value) {
    // Clearing the fault first lets the reset pass the next check and reach the ramp as well.
    if (value == CInverterRamp::kFaultReset && fault != 0) SetFault(0);
    // A start during a fault is acknowledged like any other command but never reaches the ramp.
    // The range test relies on every start command, and no stop, lying between these two
    // constants.
    if (fault != 0 && value >= CInverterRamp::kRunForward && value <= CInverterRamp::kJogReverse) return true;
    return ramp.Command(value, Now(), Setup());
  }

  // Entry point for the drive's own frames. It takes the lock for the whole request; the mutex is
  // not recursive, so nothing called from here may lock it again, BusRead and BusWrite included.
  std::vector<BYTE> Handle(const BYTE* request) {
    std::lock_guard<std::mutex> lock(mutex);
    const BYTE function = request[1];
    switch (function) {
      case kRead:
      case kWrite: return Parameter(request);
      case kChannels:
      case kRate:
      case kStart:
      case kStop: return Command(request);
      default: return {};
    }
  }

  // An error reply repeats the address bytes as they came and puts the code where the value's low
  // byte would be. Any function other than a read gets the write error mark.
  std::vector<BYTE> Error(const BYTE* request, BYTE code) {
    const BYTE function = request[1] == kRead ? kReadError : kWriteError;
    return {request[0], function, request[2], request[3], code, 0x00};
  }

  // Translates the model's Modbus exceptions into the drive's own error codes; whatever is neither
  // a bad value nor a read-only register is reported as a bad address.
  static BYTE CodeOf(BYTE modbusException) {
    switch (modbusException) {
      case kExceptionIllegalValue: return kTq170ErrorValue;
      case kExceptionDeviceFailure: return kTq170ErrorReadOnly;
      default: return kTq170ErrorAddress;
    }
  }

  // Serves one register per request. The request and read counters rise even when the answer is an
  // error, while the write records below are filled only after a write succeeds.
  std::vector<BYTE> Parameter(const BYTE* request) {
    ++parameterRequests;
    RefreshOutput();
    const WORD address = AddressOf(request);
    if (request[1] == kRead) ++reads[address];
    // Forced errors use up one count per parameter request, read or write, and come before the
    // register is touched, so a refused write changes nothing. Stream commands and bus requests do
    // not pass here.
    if (errorNext > 0) {
      --errorNext;
      return Error(request, errorCode);
    }
    if (request[1] == kRead) {
      WORD value = 0;
      if (const auto own = regs.find(address); own != regs.end()) {
        value = own->second;
      } else {
        std::vector<WORD> one;
        const BYTE ex = model.ReadRegisters(address, 1, one);
        if (ex != kExceptionNone) return Error(request, CodeOf(ex));
        value = one[0];
      }
      return {request[0], kRead, request[2], request[3], static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    }
    const WORD value = static_cast<WORD>(request[4] | (request[5] << 8));
    // The command runs before the value is stored, so an invalid one is refused with the register,
    // the records and the log unchanged.
    if (address == kTq170CommandRegister && !RunCommand(value)) return Error(request, kTq170ErrorValue);
    if (const auto own = regs.find(address); own != regs.end()) {
      own->second = value;
    } else {
      const BYTE ex = model.WriteRegisters(address, {value});
      if (ex != kExceptionNone) return Error(request, CodeOf(ex));
    }
    writes[address].push_back(value);
    writeLog.Add(address, value);
    return Echo(request);
  }

  // A request of the maker's module bus at the line's own station (the
  // inverter on a line it shares with bus modules): the same registers,
  // live outputs and commands as its own frames reach. A Modbus exception
  // code, kExceptionNone when done.
  BYTE BusRead(WORD first, int count, std::vector<WORD>& out) {
    // One lock and one refresh cover the whole block, so registers read together belong to the
    // same moment. The block counts as one request, while each address in it counts as a read.
    std::lock_guard<std::mutex> lock(mutex);
    ++parameterRequests;
    RefreshOutput();
    out.clear();
    for (int i = 0; i < count; ++i) {
      // The cast wraps the address at 16 bits: the register after 0xFFFF is 0x0000.
      const WORD address = static_cast<WORD>(first + i);
      ++reads[address];
      if (const auto own = regs.find(address); own != regs.end()) {
        out.push_back(own->second);
        continue;
      }
      std::vector<WORD> one;
      const BYTE ex = model.ReadRegisters(address, 1, one);
      // One unreadable register fails the whole read; the caller then answers with the exception
      // and discards the values gathered so far.
      if (ex != kExceptionNone) return ex;
      out.push_back(one[0]);
    }
    return kExceptionNone;
  }
  // Applies the registers in order, each with the same steps as a single write. The first refusal
  // ends the loop, and the registers before it stay written and logged: if the third of four is
  // refused, the first two have taken effect.
  BYTE BusWrite(WORD first, const std::vector<WORD>& values) {
    std::lock_guard<std::mutex> lock(mutex);
    ++parameterRequests;
    RefreshOutput();
    for (std::size_t i = 0; i < values.size(); ++i) {
      const WORD address = static_cast<WORD>(first + i);
      const WORD value = values[i];
      if (address == kTq170CommandRegister && !RunCommand(value)) return kExceptionIllegalValue;
      if (const auto own = regs.find(address); own != regs.end()) {
        own->second = value;
      } else {
        const BYTE ex = model.WriteRegisters(address, {value});
        if (ex != kExceptionNone) return ex;
      }
      writes[address].push_back(value);
      writeLog.Add(address, value);
    }
    return kExceptionNone;
  }

  // Handles the four stream functions. The four payload bytes are recorded as received, and the
  // reply is always the echo.
  std::vector<BYTE> Command(const BYTE* request) {
    const BYTE function = request[1];
    commands[function].push_back({request[2], request[3], request[4], request[5]});
    if (function == kChannels) {
      channelsOn = 0;
      // Each nonzero payload byte counts as one enabled channel: 1, 1, 0, 0 gives 2. The count
      // sets the stream's pace through PeriodUs.
      for (int k = 2; k < 6; ++k) channelsOn += request[k] != 0 ? 1 : 0;
    } else if (function == kRate) {
      rateCode = request[3];
    }
    if (function == kStart) {
      streaming = true;
      // Every start restarts the numbering, even if the stream is already running. The framesSent
      // total carries on across starts.
      frameNumber = firstNumber;
      streamCv.notify_all();
    } else if (function == kStop) {
      streaming = false;
      streamCv.notify_all();
    }
    return Echo(request);
  }

  // A period set from outside wins over the one worked out from the channels and sample rate.
  int PeriodUs() const { return framePeriodUs > 0 ? framePeriodUs : Tq170FramePeriodUs(channelsOn, rateCode); }

  // The next thing the stream sends: a data frame, or noise.
  std::vector<BYTE> NextFrame() {
    // Noise replaces a frame without using up its number or adding to framesSent, so the numbering
    // continues without a gap once noise is switched off.
    if (noise) return std::vector<BYTE>(kTq170DriveFrameBytes, kNoiseByte);
    // Leaves one gap in the numbering: with skipAt 254 and skipCount 5, frame 253 is followed by
    // (254 + 5) % 256 = 3. Clearing the count makes the skip happen once.
    if (skipCount > 0 && frameNumber == skipAt) {
      frameNumber = (frameNumber + skipCount) % kFrameNumbers;
      skipCount = 0;
    }
    const int n = frameNumber;
    frameNumber = (frameNumber + 1) % kFrameNumbers;
    ++framesSent;
    return Tq170DataFrame(n);
  }

  // Held by reference, so the model must outlive every holder of the Core, handlers included.
  CRegisterModel& model;
  // Guards the state below, apart from the write log. The ramp is included, since requests and the
  // drive's accessors both use it.
  mutable std::mutex mutex;
  std::condition_variable streamCv;

  std::map<WORD, WORD> regs;  // the drive's own registers
  std::map<WORD, int> reads;
  std::map<WORD, std::vector<int>> writes;
  CDriveWriteLog writeLog;  // thread-safe of its own
  std::map<BYTE, std::vector<std::array<BYTE, 4>>> commands;
  int parameterRequests = 0;
  int errorNext = 0;
  BYTE errorCode = 0;

  bool streaming = false;
  bool paused = false;
  bool noise = false;
  int framePeriodUs = 0;  // 0: the drive's own pace (PeriodUs)
  int channelsOn = 0;     // channels enabled by the last 0x31
  int rateCode = 0;       // the last 0x32's sample-rate code
  int firstNumber = 0;
  int frameNumber = 0;
  // No frame has the number -1, so nothing is skipped until SkipFrames sets a place.
  int skipAt = -1;
  int skipCount = 0;
  int framesSent = 0;

  CInverterRamp ramp;
  // Seconds for the ramp; when empty, Now counts from the Core's creation.
  std::function<double()> clock;
  Clock::time_point born = Clock::now();
  std::size_t knownCodes = static_cast<std::size_t>(-1);
  WORD firmware = kTq170DefaultFirmware;
  WORD fault = 0;
};

// ---- the handlers ----------------------------------------------------------------------------

namespace {

// Binds one of the drive's own function codes to the Core. It fixes the frame length and the
// station; the Core tells the functions apart by the request's second byte. The model passed to
// Handle is ignored because the Core already refers to the line's model.
class CTq170Handler : public IFunctionHandler {
 public:
  CTq170Handler(BYTE function, std::shared_ptr<CTq170Drive::Core> core) : function_(function), core_(std::move(core)) {}
  BYTE FunctionCode() const override { return function_; }
  int RequestLength(const BYTE*, int) const override { return kRequestLen; }
  bool AcceptsStation(BYTE station, BYTE) const override { return station == kTq170DriveStation; }
  std::vector<BYTE> Handle(const BYTE* request, int, CRegisterModel&) override { return core_->Handle(request); }

 private:
  const BYTE function_;
  std::shared_ptr<CTq170Drive::Core> core_;  // the handler may outlive the CTq170Drive
};

// Bus and Modbus words come high byte first: 0x20, 0x00 give 0x2000.
WORD BusWord(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

// A read in the Modbus read layout at the line's own station: the module
// bus's (0x6A) and the plain Modbus read (0x03) that the line's service
// reads the registers with.
class CTq170BusRead : public CReadHoldingHandler {
 public:
  CTq170BusRead(BYTE function, std::shared_ptr<CTq170Drive::Core> core) : function_(function), core_(std::move(core)) {}
  BYTE FunctionCode() const override { return function_; }
  std::vector<BYTE> Handle(const BYTE* request, int, CRegisterModel&) override {
    const WORD first = BusWord(request + 2);
    const WORD count = BusWord(request + 4);
    // The limit also protects the reply's one-byte length field, which holds 2 * count.
    if (count < 1 || count > kMaxReadCount) return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
    std::vector<WORD> values;
    const BYTE ex = core_->BusRead(first, count, values);
    if (ex != kExceptionNone) return ExceptionReply(request[0], request[1], ex);
    std::vector<BYTE> reply = {request[0], request[1], static_cast<BYTE>(2 * count)};
    for (WORD v : values) {
      reply.push_back(static_cast<BYTE>(v >> 8));
      reply.push_back(static_cast<BYTE>(v & 0xFF));
    }
    return reply;
  }

 private:
  const BYTE function_;
  std::shared_ptr<CTq170Drive::Core> core_;
};

// A write of one register (0x06) at the line's own station.
class CTq170WriteSingle : public CWriteSingleHandler {
 public:
  explicit CTq170WriteSingle(std::shared_ptr<CTq170Drive::Core> core) : core_(std::move(core)) {}
  std::vector<BYTE> Handle(const BYTE* request, int, CRegisterModel&) override {
    // Goes through the same path as a block write of one value, so a command written this way also
    // runs the ramp and is logged.
    const BYTE ex = core_->BusWrite(BusWord(request + 2), {BusWord(request + 4)});
    if (ex != kExceptionNone) return ExceptionReply(request[0], request[1], ex);
    return std::vector<BYTE>(request, request + 6);  // the echo of the request
  }

 private:
  std::shared_ptr<CTq170Drive::Core> core_;
};

// A write in the several-register layout at the line's own station: the
// module bus's (0x69) and Modbus's (0x10).
class CTq170BusWrite : public CWriteMultipleHandler {
 public:
  CTq170BusWrite(BYTE function, std::shared_ptr<CTq170Drive::Core> core)
      : function_(function), core_(std::move(core)) {}
  BYTE FunctionCode() const override { return function_; }
  std::vector<BYTE> Handle(const BYTE* request, int, CRegisterModel&) override {
    const WORD first = BusWord(request + 2);
    const WORD count = BusWord(request + 4);
    // The byte count must match the register count, 4 for 2 registers, because the loop below
    // takes its data from byte 7 by register count alone.
    if (count < 1 || count > kMaxWriteCount || request[6] != 2 * count)
      return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
    std::vector<WORD> values;
    for (int i = 0; i < count; ++i) values.push_back(BusWord(request + 7 + 2 * i));
    const BYTE ex = core_->BusWrite(first, values);
    if (ex != kExceptionNone) return ExceptionReply(request[0], request[1], ex);
    return std::vector<BYTE>(request, request + 6);  // station, function, address, count
  }

 private:
  const BYTE function_;
  std::shared_ptr<CTq170Drive::Core> core_;
};

}  // namespace

int Tq170FramePeriodUs(int channels, int rateCode) {
  constexpr int kFrameDataWords = 32;
  // Before any channel or rate command both values are 0, so a stream started at once runs at the
  // full-rate pace.
  if (channels < 1 || channels > 4 || rateCode < 1) return kTq170FullRateFramePeriodUs;
  // A frame's 32 words are shared among the channels: 2 channels leave 16 samples each, and at
  // rate code 3 the frame lasts 16 * 3 = 48 sample units. With 3 channels the division drops the
  // remainder, giving 10.
  const int samplesPerChannel = kFrameDataWords / channels;
  return std::max(kMinFramePeriodUs, samplesPerChannel * rateCode * kTq170SampleUnitUs);
}

// ---- CTq170Drive -----------------------------------------------------------------------------

CTq170Drive::CTq170Drive(CDriveSim& line) : line_(line), core_(std::make_shared<Core>(line.Model())) {
  for (BYTE f : {kRead, kWrite, kChannels, kRate, kStart, kStop}) {
    line.Responder().AddHandler(std::make_unique<CTq170Handler>(f, core_));
  }
  // On a line shared with bus modules the workbench's line service asks the
  // inverter at its bus address with Modbus and the module bus's frames.
  line.Responder().AddHandler(std::make_unique<CTq170BusRead>(kBusReadFunction, core_));
  line.Responder().AddHandler(std::make_unique<CTq170BusRead>(kModbusReadFunction, core_));
  line.Responder().AddHandler(std::make_unique<CTq170WriteSingle>(core_));
  line.Responder().AddHandler(std::make_unique<CTq170BusWrite>(kBusWriteFunction, core_));
  line.Responder().AddHandler(std::make_unique<CTq170BusWrite>(kModbusWriteMultiple, core_));
  Core& c = *core_;
  // The three callbacks hold a plain reference to the Core rather than a share of it, so the
  // thread must have ended before the last share is released.
  stream_ = std::make_unique<CFrameStreamThread>(
      line, c.mutex, c.streamCv,
      tagFrameStream{[&c] { return c.streaming && !c.paused; }, [&c] { return c.PeriodUs(); },
                     [&c] { return c.NextFrame(); }});
}

CTq170Drive::~CTq170Drive() = default;

void CTq170Drive::SetFramePeriodUs(int us) {
  // Zero or less returns to the drive's own pace; other values are raised to the shortest period
  // allowed.
  Changing(*core_, [&](Core& c) { c.framePeriodUs = us <= 0 ? 0 : std::max(kMinFramePeriodUs, us); });
}
int CTq170Drive::StreamPeriodUs() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->PeriodUs();
}
void CTq170Drive::SetFirstFrameNumber(int number) {
  // Adding 256 between the two remainders brings negative numbers into range, since % keeps the
  // sign in C++: -1 becomes 255. The number takes effect at the next start command.
  Changing(*core_, [&](Core& c) { c.firstNumber = ((number % kFrameNumbers) + kFrameNumbers) % kFrameNumbers; });
}
void CTq170Drive::SkipFrames(int at, int count) {
  Changing(*core_, [&](Core& c) {
    c.skipAt = at;
    // At most 255, because skipping 256 numbers would land on the same number and leave no visible
    // gap.
    c.skipCount = std::clamp(count, 0, kFrameNumbers - 1);
  });
}
void CTq170Drive::SendNoise(bool on) {
  Changing(*core_, [&](Core& c) { c.noise = on; });
}
void CTq170Drive::PauseStream(bool paused) {
  // The start state and the next frame number are kept, so a resumed stream goes on where it
  // paused.
  Changing(*core_, [&](Core& c) { c.paused = paused; });
}
void CTq170Drive::ErrorNext(int count, BYTE code) {
  Changing(*core_, [&](Core& c) {
    c.errorNext = count;
    c.errorCode = code;
  });
}
void CTq170Drive::SetRegister(WORD address, WORD value) {
  // Once set here, an address is answered from the drive's own map and hides any model register
  // there. Setting the command register this way stores the value without running it or logging a
  // write.
  Changing(*core_, [&](Core& c) { c.regs[address] = value; });
}
void CTq170Drive::SetFirmwareVersion(WORD raw) {
  Changing(*core_, [&](Core& c) {
    c.firmware = raw;
    c.knownCodes = static_cast<std::size_t>(-1);  // the next request writes it
  });
}
void CTq170Drive::SetClock(std::function<double()> seconds) {
  // Requests call this function while holding the Core's mutex, so it must not call back into the
  // drive, which would deadlock. An empty function restores the built-in clock.
  Changing(*core_, [&](Core& c) { c.clock = std::move(seconds); });
}
void CTq170Drive::SetFault(WORD code) {
  Changing(*core_, [&](Core& c) { c.SetFault(code); });
}
WORD CTq170Drive::Fault() const {
  return Reading(*core_, [](const Core& c) { return c.fault; });
}
tagInverterOutputs CTq170Drive::Output() const {
  // Taken straight from the ramp, not from the registers: the frequency keeps its sign, and the
  // state is the ramp's own even during a fault.
  return Reading(*core_, [](Core& c) { return c.ramp.At(c.Now(), c.Setup()); });
}

std::vector<std::array<BYTE, 4>> CTq170Drive::Commands(BYTE function) const {
  return Reading(*core_, [&](const Core& c) { return Entry(c.commands, function); });
}
int CTq170Drive::Reads(WORD address) const {
  return Reading(*core_, [&](const Core& c) { return Entry(c.reads, address); });
}
std::vector<int> CTq170Drive::Writes(WORD address) const {
  return Reading(*core_, [&](const Core& c) { return Entry(c.writes, address); });
}
// Returned without the Core's lock, as the log does its own locking. The reference is valid only
// while the Core lives.
CDriveWriteLog& CTq170Drive::WriteLog() { return core_->writeLog; }
int CTq170Drive::ParameterRequests() const {
  return Reading(*core_, [](const Core& c) { return c.parameterRequests; });
}
int CTq170Drive::FramesSent() const {
  return Reading(*core_, [](const Core& c) { return c.framesSent; });
}
bool CTq170Drive::Streaming() const {
  // False while paused, even though the stream has been started and not stopped.
  return Reading(*core_, [](const Core& c) { return c.streaming && !c.paused; });
}

}  // namespace drivesim
