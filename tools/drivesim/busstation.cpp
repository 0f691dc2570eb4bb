/*
 * Holds the state of one simulated station and ties it to a register model and a responder.
 * Requests reach it through the handlers registered in the constructor, which call back for
 * nameplate, data blocks, broadcasts and clock. Broadcasts start, stop and reset the oscilloscope
 * stream, whose frames NextOscFrame builds from the channel registers and the running counters.
 * One mutex guards the station's own fields; the register model is used outside its protection or
 * before it is taken. Loading another model must go through LoadModel, which puts the station's
 * own registers back.
 */
#include "drivesim/busstation.h"

#include <algorithm>

#include "drivesim/bushandlers.h"
#include "drivesim/definitionloader.h"
#include "portlayer/crc16.h"
#include "win/paths.h"

namespace drivesim {
namespace {

// The nameplate of a new station: key 0x0001, type 0x000B / 0x01 0x12,
// then the module part; the serial number in bytes 43..48; the rest reads 0xFF.
constexpr BYTE kDefaultNameplate[] = {0x00, 0x01, 0x00, 0x0B, 0x01, 0x12, 0x00, 0x05,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x19, 0x00, 0x02};
constexpr BYTE kUnsetByte = 0xFF;
constexpr int kSerialFirstByte = 43;  // six digits: 1, then the station in five
constexpr int kSerialBase = 100000;
constexpr int kSampleChannelStep = 0x1000;  // channel c's samples start at c x 0x1000
constexpr int kSampleCounterMask = 0x0FFF;

}  // namespace

void AppendModbusCrc(std::vector<BYTE>& bytes) {
  // The sum is taken before the two bytes are appended, so it does not cover itself. The low byte
  // goes first.
  const WORD c = portlayer::Crc16Modbus(bytes.data(), bytes.size());
  bytes.push_back(LOBYTE(c));
  bytes.push_back(HIBYTE(c));
}

CBusStation::CBusStation(BYTE station) : station_(station), responder_(model_) {
  nameplate_.assign(std::begin(kDefaultNameplate), std::end(kDefaultNameplate));
  // The vector has to reach its full size before the serial digits are stored, since the default
  // part is only 16 bytes long.
  nameplate_.resize(kNameplateBytes, kUnsetByte);
  // The base keeps the number at six digits for every station: 7 gives "100007" and 255 gives
  // "100255", stored as ASCII.
  const QByteArray serial = QByteArray::number(kSerialBase + station);
  for (int i = 0; i < serial.size(); ++i)
    nameplate_[static_cast<std::size_t>(kSerialFirstByte + i)] = static_cast<BYTE>(serial[i]);
  responder_.SetStation(station);
  responder_.AddModbusHandlers();
  responder_.AddHandler(std::make_unique<CBusReadHandler>());
  responder_.AddHandler(std::make_unique<CBusWriteHandler>());
  responder_.AddHandler(std::make_unique<CBroadcastHandler>(*this));
  responder_.AddHandler(std::make_unique<CNameplateHandler>(*this));
  responder_.AddHandler(std::make_unique<CDataBlockHandler>(*this));
  responder_.AddHandler(std::make_unique<CMultiCommandHandler>(*this));
  responder_.AddHandler(std::make_unique<CClockHandler>(*this));
  AddOwnRegisters();
}

CBusStation::~CBusStation() = default;

// Runs after the constructor and after each load. AddCode refuses a register that another code
// holds, so definitions loaded earlier win over the ones added here.
void CBusStation::AddOwnRegisters() {
  model_.AddCode({QStringLiteral("HEARTBEAT"), kBusHeartbeatRegister, 16, false, 0, 0xFFFF, kBusHeartbeatValue, false});
  // The module command register 0x7001 is only a module's whose definitions
  // hold it: any other module refuses a write to it (0x02), as a real one does.
  // The stop command every drive module takes from the workbench's monitor
  // (0 stops); a module that gives the register a meaning of its own keeps it.
  model_.AddCode({QStringLiteral("STOPALL"), kBusStopAllRegister, 16, false, 0, 0xFFFF, 0, true});
  for (WORD r = kOscBaudRegister; r <= kOscLastConfigRegister; ++r) {
    model_.AddCode({QStringLiteral("OSC-%1").arg(r), r, 16, false, 0, 0xFFFF, 0, true});
  }
}

bool CBusStation::LoadModel(IRegisterModelLoader& loader, QString* error) {
  const bool ok = loader.Load(model_, error);
  // Also needed when the load failed: the definition loader clears the model before it looks for
  // its file, and the station would otherwise lose its heartbeat register.
  AddOwnRegisters();
  return ok;
}

bool CBusStation::LoadSampleModel(QString* error) {
  CDefinitionModelLoader loader(win::ProgramFolder() + QString::fromLatin1(kBusModuleDefinition),
                                QString::fromLatin1(kBusModuleFamily));
  return LoadModel(loader, error);
}

void CBusStation::SetNameplate(const std::vector<BYTE>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored at whatever length it comes; NameplateBytes pads or cuts it when it is read.
  nameplate_ = bytes;
}

std::vector<BYTE> CBusStation::NameplateBytes(int registers) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The answer has exactly the size asked for. A shorter nameplate leaves 0xFF at the end, a
  // longer one is cut, and a negative count gives an empty result.
  std::vector<BYTE> out(static_cast<std::size_t>(std::max(0, 2 * registers)), kUnsetByte);
  std::copy_n(nameplate_.begin(), std::min(out.size(), nameplate_.size()), out.begin());
  return out;
}

void CBusStation::SetDataBlock(int block, std::vector<BYTE> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  blocks_[block] = std::move(bytes);
}

void CBusStation::SetDataBlockBusy(bool busy) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockBusy_ = busy;
}

void CBusStation::SetDataBlockSource(BlockSource source) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockSource_ = std::move(source);
}

void CBusStation::SetOscSampleSource(SampleSource source) {
  std::lock_guard<std::mutex> lock(mutex_);
  sampleSource_ = std::move(source);
}

// A source, if set, is asked first and its answer stands when it returns true, even while the
// blocks are marked busy. Otherwise the stored blocks answer.
BYTE CBusStation::DataFrame(int block, int frame, std::vector<BYTE>& out) const {
  BlockSource source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The source is copied and then called without the lock, so it may itself call the station's
    // locking methods; std::mutex cannot be taken twice by one thread.
    source = blockSource_;
  }
  BYTE error = 0;
  out.clear();
  if (source && source(block, frame, out, error)) return error;
  std::lock_guard<std::mutex> lock(mutex_);
  // A source that declined may have left bytes behind.
  out.clear();
  if (blockBusy_) return kDataBlockBusy;
  const auto b = blocks_.find(block);
  if (b == blocks_.end()) return kDataBlockNoSuchBlock;
  const std::size_t first = static_cast<std::size_t>(frame) * kDataFrameBytes;
  // A frame past the end is no error but comes back empty. A block of one and a half frames gives
  // a full frame 0, a half frame 1 and an empty frame 2.
  if (first < b->second.size()) {
    const std::size_t n = std::min<std::size_t>(kDataFrameBytes, b->second.size() - first);
    out.assign(b->second.begin() + static_cast<std::ptrdiff_t>(first),
               b->second.begin() + static_cast<std::ptrdiff_t>(first + n));
  }
  return 0;
}

void CBusStation::SetMultiCommandSupported(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  multiCommand_ = on;
}

bool CBusStation::MultiCommandSupported() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return multiCommand_;
}

int CBusStation::CodeWidthAt(WORD address) const {
  for (const tagSimCode& c : model_.Codes()) {
    // Only the first address of a code matches. The second register of a 32-bit code yields 0
    // unless another code starts there.
    if (c.address == address) return c.width;
  }
  return 0;
}

void CBusStation::OnBroadcast(WORD value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before it is acted on, so a stop that is ignored still shows in BroadcastCount.
  ++broadcasts_[value];
  switch (value) {
    case kBroadcastOscClear:
      // Clearing resets the numbering but leaves a running stream running.
      frameNumber_ = 0;
      sampleNumber_ = 0;
      break;
    case kBroadcastOscStart: oscRunning_ = true; break;
    case kBroadcastOscStop:
      if (!ignoresStop_) oscRunning_ = false;
      break;
    // Whatever is not one of the three commands is taken as a baud value.
    default: baud_ = value; break;
  }
}

void CBusStation::SetIgnoresStop(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  ignoresStop_ = on;
}

int CBusStation::BroadcastCount(WORD command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = broadcasts_.find(command);
  return it == broadcasts_.end() ? 0 : it->second;
}

WORD CBusStation::LastBroadcastBaud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return baud_;
}

void CBusStation::SetStreamEvery(int periods) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Zero and negative values become 1, so a caller never gets a step of nothing from here.
  streamEvery_ = std::max(1, periods);
}

int CBusStation::StreamEvery() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streamEvery_;
}

void CBusStation::SetStreamSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  streamSilent_ = silent;
}

bool CBusStation::StreamSilent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streamSilent_;
}

bool CBusStation::OscRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return oscRunning_;
}

std::vector<int> CBusStation::EnabledChannels() const {
  std::vector<WORD> addresses;
  model_.ReadRegisters(kOscChannelRegister, kOscChannels, addresses);
  std::vector<int> channels;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // A channel is on when its register holds a non-zero address, and channels count from 1:
    // registers 0x10, 0, 0x12 give channels 1 and 3.
    if (addresses[i] != 0) channels.push_back(static_cast<int>(i) + 1);
  }
  return channels;
}

int CBusStation::OscFramePeriodMs() const {
  const std::size_t channels = EnabledChannels().size();
  qint64 interval = 0;
  if (channels == 0 || !model_.GetValue(kOscIntervalRegister, interval) || interval <= 0) return 0;
  // The division comes first, to agree with the whole samples per channel that NextOscFrame sends.
  // With 100 words, 3 channels and an interval of 2, that is 33 x 2 = 66. A result of 0 means
  // there is no period.
  return kOscSampleBytes / 2 / static_cast<int>(channels) * static_cast<int>(interval);
}

std::vector<BYTE> CBusStation::NextOscFrame(bool corrupt) {
  const std::vector<int> channels = EnabledChannels();
  std::vector<WORD> variables;
  model_.ReadRegisters(kOscChannelRegister, kOscChannels, variables);
  // The lock is held to the end, also while sampleSource_ is called; such a source must not call
  // the station's locking methods, unlike a data block source.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!oscRunning_ || channels.empty()) return {};
  const int perChannel = kOscSampleBytes / 2 / static_cast<int>(channels.size());
  // The frames the "skip_frames" fault keeps off the line are taken all the
  // same: their numbers and samples pass.
  while (skipCount_ > 0 && frameNumber_ >= skipAt_) {
    sampleNumber_ += perChannel;
    frameNumber_ = (frameNumber_ + 1) & 0xFFFF;
    ++framesSkipped_;
    --skipCount_;
  }
  std::vector<BYTE> frame = {station_, kOscDataTag, static_cast<BYTE>((frameNumber_ >> 8) & 0xFF),
                             static_cast<BYTE>(frameNumber_ & 0xFF)};
  // The sample number advances once per round, so samples of different channels in a round share
  // it.
  for (int n = 0; n < perChannel; ++n, ++sampleNumber_) {
    for (int c : channels) {
      // Without a source the value shows its origin: channel 2 at sample 0x1234 gives 0x2000 +
      // 0x234 = 0x2234. Samples go low byte first, while the frame number in the header goes high
      // byte first.
      const int v = sampleSource_ ? sampleSource_(variables[static_cast<std::size_t>(c - 1)], sampleNumber_)
                                  : c * kSampleChannelStep + (sampleNumber_ & kSampleCounterMask);
      frame.push_back(static_cast<BYTE>(v & 0xFF));
      frame.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
    }
  }
  frame.resize(kOscFrameHeader + kOscSampleBytes, 0);  // channel counts that leave bytes over
  AppendModbusCrc(frame);
  // Flipped after the CRC was added, so the check is certain to fail while the data stay intact.
  // The frame still uses up its number.
  if (corrupt) frame.back() ^= 0xFF;
  frameNumber_ = (frameNumber_ + 1) & 0xFFFF;
  ++framesMade_;
  return frame;
}

bool CBusStation::SetStreamFault(const std::string& name, int at, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (name == "none") {
    skipCount_ = 0;
    return true;
  }
  // A refused call leaves a fault set earlier in force.
  if (name != "skip_frames" || count < 1 || at < 0) return false;
  skipAt_ = at;
  skipCount_ = count;
  return true;
}

int CBusStation::FramesSkipped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesSkipped_;
}

int CBusStation::FramesMade() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesMade_;
}

QDateTime CBusStation::LastClock() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clock_;
}

int CBusStation::ClockCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clockCount_;
}

void CBusStation::OnClock(const QDateTime& time) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = time;
  ++clockCount_;
}

}  // namespace drivesim
