/*
 * Connects the simulated bus to a CAN channel. A receiving thread collects frames, OnFrame
 * rebuilds a request for each station from single or segmented transfers, and Answer offers it to
 * the stations and sends their replies. Send does the reverse, cutting a serial frame into CAN
 * frames; it also serves what the bus emits by itself, so a mutex guards transmission. On the CAN
 * side the station number travels in the identifier and no CRC is carried, so both are added or
 * removed on the way.
 */
#include "drivesim/canbusbridge.h"

#include <algorithm>
#include <chrono>

#include "busadapter/canid.h"
#include "controlcan/controlcan.h"

namespace drivesim {
namespace {

constexpr int kReceiveFrames = 100;
constexpr int kReceiveWaitMs = 10;
constexpr int kCanDataBytes = 8;
constexpr int kCrcLen = 2;
constexpr int kLengthField = 4;  // bytes 4 to 7 of a first frame: the payload length, big-endian
// A transfer of more data frames than one transmit call carries is not sent.
constexpr std::size_t kMaxSendFrames = 100;

// Builds a frame from a drive towards the PC. The object starts zeroed, so bytes beyond len stay
// 0; len must not exceed 8, and data may be null when it is 0.
VCI_CAN_OBJ MakeFrame(BYTE source, BYTE destination, BYTE funIndex, bool dataFlag, const BYTE* data, int len) {
  _CANID id;
  id.source = source;
  id.destination = destination;
  id.funIndex = funIndex;
  id.dataFlag = dataFlag;
  id.toDrive = false;
  VCI_CAN_OBJ f{};
  f.ID = id.ToRaw();
  f.ExternFlag = 1;
  f.DataLen = static_cast<BYTE>(len);
  for (int i = 0; i < len; ++i) f.Data[i] = data[i];
  return f;
}

}  // namespace

CCanBusBridge::CCanBusBridge(CSimBus& bus) : bus_(bus) {}

CCanBusBridge::~CCanBusBridge() { Stop(); }

bool CCanBusBridge::Start(DWORD devType, DWORD devIndex, DWORD canIndex, QString* error) {
  if (thread_.joinable()) return true;
  // Set before the thread starts, because Run and Send read them without a lock.
  type_ = devType;
  device_ = devIndex;
  channel_ = canIndex;
  const VCI_INIT_CONFIG config{0, 0xFFFFFFFF, 0, 1, 0, 0x1C, 0};
  // The calls depend on each other in this order, and the chain stops at the first one that fails.
  if (VCI_OpenDevice(type_, device_, 0) != 1 || VCI_InitCAN(type_, device_, channel_, &config) != 1 ||
      VCI_StartCAN(type_, device_, channel_) != 1) {
    if (error)
      *error = QStringLiteral("the CAN channel %1/%2/%3 cannot be started").arg(devType).arg(devIndex).arg(canIndex);
    VCI_CloseDevice(type_, device_);
    return false;
  }
  // Reset before the thread is created; after an earlier Stop it would otherwise leave its loop at
  // once.
  stop_.store(false);
  thread_ = std::thread(&CCanBusBridge::Run, this);
  bus_.SetOutput([this](std::vector<BYTE> bytes) {
    if (!bytes.empty()) Send(bytes[0], bytes);
  });
  return true;
}

void CCanBusBridge::Stop() {
  if (!thread_.joinable()) return;
  // The callback holds this object, so it is withdrawn first. The device is closed only after the
  // thread that uses it has ended.
  bus_.SetOutput({});
  stop_.store(true);
  thread_.join();
  VCI_CloseDevice(type_, device_);
}

void CCanBusBridge::Run() {
  VCI_CAN_OBJ frames[kReceiveFrames];
  while (!stop_.load()) {
    const int n = VCI_Receive(type_, device_, channel_, frames, kReceiveFrames, kReceiveWaitMs);
    // A count of zero or less runs no iteration. The length is capped at 8 because it comes from
    // the line and Data holds no more.
    for (int i = 0; i < n; ++i) OnFrame(frames[i].ID, frames[i].Data, std::min<int>(frames[i].DataLen, kCanDataBytes));
  }
}

void CCanBusBridge::OnFrame(DWORD raw, const BYTE* data, int len) {
  const _CANID id = _CANID::FromRaw(raw);
  if (!id.toDrive || id.frameFlag != kCanFrameMark) return;  // another drive's frame
  const BYTE to = id.destination;
  if (id.dataFlag) {
    auto t = transfers_.find(to);
    if (t == transfers_.end()) return;
    t->second.bytes.insert(t->second.bytes.end(), data, data + len);
    // The first byte is the station number, which the announced length does not include.
    if (t->second.bytes.size() - 1 > t->second.announced) transfers_.erase(t);  // more than announced
    return;
  }
  switch (id.funIndex) {
    case kCanSingleFrame: {
      std::vector<BYTE> request = {to};
      request.insert(request.end(), data, data + len);
      Answer(request);
      break;
    }
    case kCanFirstFrame: {
      if (len < kLengthField + 4) return;
      // Widened before shifting, since a top byte of 0x80 or more would not fit in a signed int.
      const std::size_t announced = (static_cast<std::size_t>(data[4]) << 24) |
                                    (static_cast<std::size_t>(data[5]) << 16) |
                                    (static_cast<std::size_t>(data[6]) << 8) | data[7];
      // The limit counts the station byte and a CRC as well as the payload. An oversized
      // announcement also ends an earlier transfer to this station.
      if (announced + 1 + kCrcLen > static_cast<std::size_t>(kMaxRequestBytes)) {
        transfers_.erase(to);
        return;
      }
      // A new first frame replaces an unfinished transfer to the same station.
      transfers_[to] = Transfer{{to}, announced};
      break;
    }
    case kCanEndFrame: {
      auto t = transfers_.find(to);
      if (t == transfers_.end()) return;
      // Fewer bytes than announced means the request is dropped unanswered. The erase has to
      // follow Answer, which works on the stored bytes.
      if (t->second.bytes.size() - 1 == t->second.announced) Answer(t->second.bytes);
      transfers_.erase(t);
      break;
    }
    default: break;
  }
}

void CCanBusBridge::Answer(const std::vector<BYTE>& request) {
  ++requests_;
  std::vector<tagSimReply> replies;
  // The request is offered to all stations, as on a shared line, and carries no CRC.
  for (CBusStation* s : bus_.Stations()) s->Responder().FeedFrame(request.data(), request.size(), replies);
  for (const tagSimReply& r : replies) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.delayMs);
    // Waits in short slices so that Stop is not held up by a long delay. This is the receiving
    // thread, so no frames are read meanwhile.
    while (!stop_.load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kReceiveWaitMs));
    }
    if (!r.bytes.empty()) Send(r.bytes[0], r.bytes);
  }
}

void CCanBusBridge::Send(BYTE source, const std::vector<BYTE>& rtuFrame) {
  if (rtuFrame.size() < 1 + kCrcLen) return;
  // Drops the station byte and the CRC. A 13-byte frame leaves 10 bytes, sent as a first frame,
  // data frames of 8 and 2 bytes, and an end frame.
  const std::vector<BYTE> payload(rtuFrame.begin() + 1, rtuFrame.end() - kCrcLen);
  const BYTE pc = pcNode_.load();
  std::vector<VCI_CAN_OBJ> frames;
  const int n = static_cast<int>(payload.size());
  if (n <= kCanDataBytes) {
    frames.push_back(MakeFrame(source, pc, kCanSingleFrame, false, payload.data(), n));
  } else {
    const BYTE length[8] = {0,
                            0,
                            0,
                            0,
                            static_cast<BYTE>(n >> 24),
                            static_cast<BYTE>(n >> 16),
                            static_cast<BYTE>(n >> 8),
                            static_cast<BYTE>(n)};
    frames.push_back(MakeFrame(source, pc, kCanFirstFrame, false, length, kCanDataBytes));
    for (int at = 0, seq = 0; at < n; at += kCanDataBytes, ++seq) {
      // The sequence number is masked and starts over in long transfers.
      frames.push_back(MakeFrame(source, pc, static_cast<BYTE>(seq & kCanSequenceMask), true, payload.data() + at,
                                 std::min(kCanDataBytes, n - at)));
    }
    frames.push_back(MakeFrame(source, pc, kCanEndFrame, false, nullptr, 0));
  }
  // With first and end frame counted, 98 data frames fit, or 784 payload bytes. A longer reply is
  // dropped whole.
  if (frames.size() > kMaxSendFrames) return;
  // Replies and the bus's own output may come from different threads; one locked call per transfer
  // keeps their frames from mixing.
  std::lock_guard<std::mutex> lock(sendMutex_);
  VCI_Transmit(type_, device_, channel_, frames.data(), static_cast<ULONG>(frames.size()));
}

}  // namespace drivesim
