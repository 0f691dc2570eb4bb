/*
 * Turns request bytes into the replies of a simulated drive. Feed collects a byte stream, from
 * which TakeOne cuts whole requests; FeedFrame takes one frame without check bytes. Both end in
 * Answer, which lets the handler of the function code work on the register model, and ApplyFault
 * then adds the check and any fault. The handler table has no lock, so it must not change while
 * another thread feeds requests.
 */
#include "drivesim/simresponder.h"

#include <algorithm>

#include "drivesim/modbushandlers.h"
#include "portlayer/crc16.h"

namespace drivesim {
namespace {

constexpr int kMinFrameLen = 4;  // station, function, CRC

}  // namespace

CSimResponder::CSimResponder(CRegisterModel& model) : model_(model) {}
CSimResponder::~CSimResponder() = default;

void CSimResponder::AddHandler(std::unique_ptr<IFunctionHandler> handler) {
  const BYTE code = handler->FunctionCode();
  // A second handler for the same code replaces the first; CStationWatch relies on this to put its
  // own write handlers in place.
  handlers_[code] = std::move(handler);
}

void CSimResponder::SetRequestTap(RequestTap tap) {
  std::lock_guard<std::mutex> lock(tapMutex_);
  tap_ = std::move(tap);
}

void CSimResponder::AddModbusHandlers() {
  AddHandler(std::make_unique<CReadHoldingHandler>());
  AddHandler(std::make_unique<CWriteSingleHandler>());
  AddHandler(std::make_unique<CWriteMultipleHandler>());
}

void CSimResponder::Feed(const BYTE* data, std::size_t len, std::vector<tagSimReply>& replies) {
  pending_.insert(pending_.end(), data, data + len);
  // One call may complete several requests, and their replies are appended in the order the
  // requests came. What is left is the start of an unfinished request, kept for the next call.
  while (!pending_.empty() && TakeOne(replies)) {
  }
  if (pending_.size() > static_cast<std::size_t>(kMaxRequestBytes)) DropPartial();
}

void CSimResponder::FeedFrame(const BYTE* frame, std::size_t len, std::vector<tagSimReply>& replies) {
  constexpr std::size_t kCheckBytes = 2;
  if (len < 2 || len + kCheckBytes > static_cast<std::size_t>(kMaxRequestBytes)) {
    ++dropped_;
    return;
  }
  // The handler frames the request as if it had its check bytes.
  std::vector<BYTE> request(frame, frame + len);
  request.resize(len + kCheckBytes, 0);
  const int length = static_cast<int>(request.size());
  const auto h = handlers_.find(frame[1]);
  // The length must match exactly: a 6-byte read request padded to 8 passes only if the handler
  // also expects 8. The zero padding is no real check, so CheckCrc is not called on this path.
  if (h == handlers_.end() || h->second->RequestLength(request.data(), length) != length) {
    ++dropped_;
    return;
  }
  Answer(request.data(), length, replies);
}

void CSimResponder::DropPartial() {
  if (pending_.empty()) return;
  pending_.clear();
  ++dropped_;
}

void CSimResponder::DropUnusableFrame() {
  ++dropped_;
  // A drive on a line finds the end of a frame by the silence after it. The
  // simulation may read late, with the next request already behind the
  // frame and the silence between them lost: the frame ends where its check
  // first holds. A frame without one takes everything collected with it.
  const std::size_t have = std::min(pending_.size(), static_cast<std::size_t>(kMaxRequestBytes));
  std::uint16_t crc = portlayer::kCrc16ModbusInit;
  for (std::size_t end = 2; end < have; ++end) {
    // The CRC grows by one byte per step and covers the bytes before the supposed check. For an
    // 8-byte frame the match comes at end 7, with the CRC over bytes 0 to 5 and its low byte
    // first.
    crc = portlayer::Crc16ModbusUpdate(crc, &pending_[end - 2], 1);
    const std::size_t length = end + 1;  // the frame ends with its check at end - 1, end
    if (length >= static_cast<std::size_t>(kMinFrameLen) && pending_[end - 1] == LOBYTE(crc) &&
        pending_[end] == HIBYTE(crc)) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
      return;
    }
  }
  pending_.clear();
}

// Returns true when it has removed something from pending_, so that Feed tries again, and false
// when more bytes are needed.
bool CSimResponder::TakeOne(std::vector<tagSimReply>& replies) {
  const int have = static_cast<int>(pending_.size());
  if (have < 2) return false;
  auto h = handlers_.find(pending_[1]);
  if (h == handlers_.end()) {
    // A function code we do not speak: the frame goes, not the requests
    // collected behind it.
    DropUnusableFrame();
    return true;
  }
  const int need = h->second->RequestLength(pending_.data(), have);
  // Zero means the length cannot be told yet, and a need of 8 with 5 collected also waits. A
  // negative or oversized need falls through and is dropped, so CheckCrc never reads past the
  // collected bytes.
  if (need == 0 || (need > 0 && need > have && need <= kMaxRequestBytes)) return false;
  if (need < kMinFrameLen || need > kMaxRequestBytes || !h->second->CheckCrc(pending_.data(), need)) {
    DropUnusableFrame();  // corrupt, or another protocol's frame: resynchronise on the next request
    return true;
  }
  std::vector<BYTE> request(pending_.begin(), pending_.begin() + need);
  pending_.erase(pending_.begin(), pending_.begin() + need);
  Answer(request.data(), need, replies);
  return true;
}

void CSimResponder::Answer(const BYTE* request, int length, std::vector<tagSimReply>& replies) {
  const BYTE station = request[0];
  IFunctionHandler& handler = *handlers_[request[1]];
  // This comes before the count, the log and the tap, so requests for other stations on a shared
  // line leave no trace here.
  if (!handler.AcceptsStation(station, Station())) return;  // another drive's request
  ++requests_;
  requestLog_.AddFrame(request, length);
  {
    std::lock_guard<std::mutex> lock(tapMutex_);
    // The tap runs under tapMutex_ and must not call SetRequestTap.
    if (tap_) tap_(request, length);
  }
  std::vector<BYTE> pdu = handler.Handle(request, length, model_);
  // A broadcast is still handled, so its write takes effect, but it gets no reply.
  if (station == kBroadcastStation || pdu.empty()) return;
  constexpr BYTE kReadRegisters = 0x03;
  // Address and count are high byte first: 0x12 and 0x34 make 0x1234. A silent read returns before
  // ApplyFault and so uses up no fault.
  if (request[1] == kReadRegisters && length >= 6 &&
      faults_.ReadIsSilent(static_cast<WORD>(request[2] << 8 | request[3]),
                           static_cast<WORD>(request[4] << 8 | request[5]))) {
    return;  // a register the drive cannot read: no answer
  }
  ApplyFault(std::move(pdu), handler, replies);
}

void CSimResponder::ApplyFault(std::vector<BYTE> pdu, const IFunctionHandler& handler,
                               std::vector<tagSimReply>& replies) {
  const BYTE function = handler.FunctionCode();
  tagSimReply reply;
  const auto send = [&](tagSimReply r) {
    if (r.bytes.empty()) return;
    ++replies_;
    replies.push_back(std::move(r));
  };
  const SimFault fault = faults_.TakeFor(function);
  // The delay is taken before the switch, so a silenced reply also moves the delay cycle on. A
  // late reply replaces it with its own delay.
  reply.delayMs = faults_.NextReplyDelayMs();  // the drive's own turn-around
  switch (fault) {
    case SimFault::None: break;
    case SimFault::Silence: return;
    // Cases that break get their check appended after the switch, so the altered reply carries a
    // matching check. Cases that return append the check first and then alter or repeat the
    // finished frame.
    case SimFault::ErrorReply: pdu = ExceptionReply(pdu[0], function, faults_.ErrorCode()); break;
    case SimFault::LongReply:
      pdu.insert(pdu.end(), static_cast<std::size_t>(std::max(0, faults_.LongBy())), 0x00);
      break;
    case SimFault::LateReply: reply.delayMs = std::max(0, faults_.LateMs()); break;
    case SimFault::BadCrc:
      handler.AppendCrc(pdu);
      pdu.back() ^= 0xFF;
      reply.bytes = std::move(pdu);
      send(std::move(reply));
      return;
    case SimFault::ShortReply: {
      handler.AppendCrc(pdu);
      // At least one byte stays: cutting 10 from a 7-byte reply removes only 6.
      const auto cut = static_cast<std::size_t>(std::clamp(faults_.ShortBy(), 0, static_cast<int>(pdu.size()) - 1));
      pdu.resize(pdu.size() - cut);
      reply.bytes = std::move(pdu);
      send(std::move(reply));
      return;
    }
    case SimFault::DuplicateReply: {
      handler.AppendCrc(pdu);
      tagSimReply again;
      again.bytes = pdu;
      again.delayMs = std::max(0, faults_.DuplicateGapMs());
      again.apart = faults_.DuplicateApart();
      reply.bytes = std::move(pdu);
      send(std::move(reply));
      // At least one copy follows the first reply, even when the number of copies is set to zero.
      for (int copy = 0; copy < std::max(1, faults_.DuplicateCopies()); ++copy) send(again);
      return;
    }
    case SimFault::StrayBefore:
    case SimFault::StrayAfter: {
      handler.AppendCrc(pdu);
      const std::vector<BYTE> stray = faults_.StrayBytes();
      pdu.insert(fault == SimFault::StrayBefore ? pdu.begin() : pdu.end(), stray.begin(), stray.end());
      reply.bytes = std::move(pdu);
      send(std::move(reply));
      return;
    }
    // Station 1 answers as 2, and 255 wraps to 0.
    case SimFault::OtherStation: pdu[0] = static_cast<BYTE>(pdu[0] + 1); break;
  }
  handler.AppendCrc(pdu);
  reply.bytes = std::move(pdu);
  send(std::move(reply));
}

}  // namespace drivesim
