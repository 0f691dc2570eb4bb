#include "drivesim/tq170drive.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "drivesim/drivesim.h"
#include "drivesim/framestream.h"
#include "drivesim/functionhandler.h"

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

constexpr int kRequestLen = 8;  // every frame: station, function, 4 bytes, CRC
constexpr int kReplyBody = 6;   // a reply before its CRC
constexpr int kFrameWords = 32;
constexpr int kFrameNumbers = 256;
constexpr BYTE kNoiseByte = 0x5A;  // neither a frame mark nor the station

WORD AddressOf(const BYTE* request) { return static_cast<WORD>(request[2] | (request[3] << 8)); }

std::vector<BYTE> Echo(const BYTE* request) { return std::vector<BYTE>(request, request + kReplyBody); }

}  // namespace

WORD Tq170FrameWord(int frame, int word) { return static_cast<WORD>((frame & 0xFF) * 64 + word); }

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
  explicit Core(CRegisterModel& m) : model(m) { regs[kTq170DriveHeartbeatRegister] = 0; }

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

  std::vector<BYTE> Error(const BYTE* request, BYTE code) {
    const BYTE function = request[1] == kRead ? kReadError : kWriteError;
    return {request[0], function, request[2], request[3], code, 0x00};
  }

  static BYTE CodeOf(BYTE modbusException) {
    switch (modbusException) {
      case kExceptionIllegalValue: return kTq170ErrorValue;
      case kExceptionDeviceFailure: return kTq170ErrorReadOnly;
      default: return kTq170ErrorAddress;
    }
  }

  std::vector<BYTE> Parameter(const BYTE* request) {
    ++parameterRequests;
    const WORD address = AddressOf(request);
    if (request[1] == kRead) ++reads[address];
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
    if (const auto own = regs.find(address); own != regs.end()) {
      own->second = value;
    } else {
      const BYTE ex = model.WriteRegisters(address, {value});
      if (ex != kExceptionNone) return Error(request, CodeOf(ex));
    }
    writes[address].push_back(value);
    return Echo(request);
  }

  std::vector<BYTE> Command(const BYTE* request) {
    const BYTE function = request[1];
    commands[function].push_back({request[2], request[3], request[4], request[5]});
    if (function == kStart) {
      streaming = true;
      frameNumber = firstNumber;
      streamCv.notify_all();
    } else if (function == kStop) {
      streaming = false;
      streamCv.notify_all();
    }
    return Echo(request);
  }

  // The next thing the stream sends: a data frame, or noise.
  std::vector<BYTE> NextFrame() {
    if (noise) return std::vector<BYTE>(kTq170DriveFrameBytes, kNoiseByte);
    if (skipCount > 0 && frameNumber == skipAt) {
      frameNumber = (frameNumber + skipCount) % kFrameNumbers;
      skipCount = 0;
    }
    const int n = frameNumber;
    frameNumber = (frameNumber + 1) % kFrameNumbers;
    ++framesSent;
    return Tq170DataFrame(n);
  }

  CRegisterModel& model;
  mutable std::mutex mutex;
  std::condition_variable streamCv;

  std::map<WORD, WORD> regs;  // the drive's own registers
  std::map<WORD, int> reads;
  std::map<WORD, std::vector<int>> writes;
  std::map<BYTE, std::vector<std::array<BYTE, 4>>> commands;
  int parameterRequests = 0;
  int errorNext = 0;
  BYTE errorCode = 0;

  bool streaming = false;
  bool paused = false;
  bool noise = false;
  int framePeriodUs = kTq170FullRateFramePeriodUs;
  int firstNumber = 0;
  int frameNumber = 0;
  int skipAt = -1;
  int skipCount = 0;
  int framesSent = 0;
};

// ---- the handlers ----------------------------------------------------------------------------

namespace {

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

}  // namespace

// ---- CTq170Drive -----------------------------------------------------------------------------

CTq170Drive::CTq170Drive(CDriveSim& line) : line_(line), core_(std::make_shared<Core>(line.Model())) {
  for (BYTE f : {kRead, kWrite, kChannels, kRate, kStart, kStop}) {
    line.Responder().AddHandler(std::make_unique<CTq170Handler>(f, core_));
  }
  Core& c = *core_;
  stream_ = std::make_unique<CFrameStreamThread>(
      line, c.mutex, c.streamCv,
      tagFrameStream{[&c] { return c.streaming && !c.paused; }, [&c] { return c.framePeriodUs; },
                     [&c] { return c.NextFrame(); }});
}

CTq170Drive::~CTq170Drive() = default;

void CTq170Drive::SetFramePeriodUs(int us) {
  Changing(*core_, [&](Core& c) { c.framePeriodUs = std::max(kMinFramePeriodUs, us); });
}
void CTq170Drive::SetFirstFrameNumber(int number) {
  Changing(*core_, [&](Core& c) { c.firstNumber = ((number % kFrameNumbers) + kFrameNumbers) % kFrameNumbers; });
}
void CTq170Drive::SkipFrames(int at, int count) {
  Changing(*core_, [&](Core& c) {
    c.skipAt = at;
    c.skipCount = std::clamp(count, 0, kFrameNumbers - 1);
  });
}
void CTq170Drive::SendNoise(bool on) {
  Changing(*core_, [&](Core& c) { c.noise = on; });
}
void CTq170Drive::PauseStream(bool paused) {
  Changing(*core_, [&](Core& c) { c.paused = paused; });
}
void CTq170Drive::ErrorNext(int count, BYTE code) {
  Changing(*core_, [&](Core& c) {
    c.errorNext = count;
    c.errorCode = code;
  });
}
void CTq170Drive::SetRegister(WORD address, WORD value) {
  Changing(*core_, [&](Core& c) { c.regs[address] = value; });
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
int CTq170Drive::ParameterRequests() const {
  return Reading(*core_, [](const Core& c) { return c.parameterRequests; });
}
int CTq170Drive::FramesSent() const {
  return Reading(*core_, [](const Core& c) { return c.framesSent; });
}
bool CTq170Drive::Streaming() const {
  return Reading(*core_, [](const Core& c) { return c.streaming && !c.paused; });
}

}  // namespace drivesim
