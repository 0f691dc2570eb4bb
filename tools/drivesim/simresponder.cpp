#include "drivesim/simresponder.h"

#include <algorithm>

#include "drivesim/modbushandlers.h"

namespace drivesim {
namespace {

constexpr int kMinFrameLen = 4;  // station, function, CRC

}  // namespace

CSimResponder::CSimResponder(CRegisterModel& model) : model_(model) {}
CSimResponder::~CSimResponder() = default;

void CSimResponder::AddHandler(std::unique_ptr<IFunctionHandler> handler) {
  const BYTE code = handler->FunctionCode();
  handlers_[code] = std::move(handler);
}

void CSimResponder::AddModbusHandlers() {
  AddHandler(std::make_unique<CReadHoldingHandler>());
  AddHandler(std::make_unique<CWriteSingleHandler>());
  AddHandler(std::make_unique<CWriteMultipleHandler>());
}

void CSimResponder::Feed(const BYTE* data, std::size_t len, std::vector<tagSimReply>& replies) {
  pending_.insert(pending_.end(), data, data + len);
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

bool CSimResponder::TakeOne(std::vector<tagSimReply>& replies) {
  const int have = static_cast<int>(pending_.size());
  if (have < 2) return false;
  auto h = handlers_.find(pending_[1]);
  if (h == handlers_.end()) {
    // A function code we do not speak: a drive cannot frame it either, so
    // everything collected is one unusable frame.
    pending_.clear();
    ++dropped_;
    return false;
  }
  const int need = h->second->RequestLength(pending_.data(), have);
  if (need == 0 || (need > 0 && need > have && need <= kMaxRequestBytes)) return false;
  if (need < kMinFrameLen || need > kMaxRequestBytes || !h->second->CheckCrc(pending_.data(), need)) {
    pending_.clear();  // corrupt: resynchronise on the next request
    ++dropped_;
    return false;
  }
  std::vector<BYTE> request(pending_.begin(), pending_.begin() + need);
  pending_.erase(pending_.begin(), pending_.begin() + need);
  Answer(request.data(), need, replies);
  return true;
}

void CSimResponder::Answer(const BYTE* request, int length, std::vector<tagSimReply>& replies) {
  const BYTE station = request[0];
  IFunctionHandler& handler = *handlers_[request[1]];
  if (!handler.AcceptsStation(station, Station())) return;  // another drive's request
  ++requests_;
  std::vector<BYTE> pdu = handler.Handle(request, length, model_);
  if (station == kBroadcastStation || pdu.empty()) return;
  tagSimReply reply = ApplyFault(std::move(pdu), handler);
  if (reply.bytes.empty()) return;
  ++replies_;
  replies.push_back(std::move(reply));
}

tagSimReply CSimResponder::ApplyFault(std::vector<BYTE> pdu, const IFunctionHandler& handler) {
  const BYTE function = handler.FunctionCode();
  tagSimReply reply;
  switch (faults_.Take()) {
    case SimFault::None:
      break;
    case SimFault::Silence:
      return reply;
    case SimFault::ErrorReply:
      pdu = ExceptionReply(pdu[0], function, faults_.ErrorCode());
      break;
    case SimFault::LongReply:
      pdu.insert(pdu.end(), static_cast<std::size_t>(std::max(0, faults_.LongBy())), 0x00);
      break;
    case SimFault::LateReply:
      reply.delayMs = std::max(0, faults_.LateMs());
      break;
    case SimFault::BadCrc:
      handler.AppendCrc(pdu);
      pdu.back() ^= 0xFF;
      reply.bytes = std::move(pdu);
      return reply;
    case SimFault::ShortReply: {
      handler.AppendCrc(pdu);
      const auto cut = static_cast<std::size_t>(std::clamp(faults_.ShortBy(), 0, static_cast<int>(pdu.size()) - 1));
      pdu.resize(pdu.size() - cut);
      reply.bytes = std::move(pdu);
      return reply;
    }
  }
  handler.AppendCrc(pdu);
  reply.bytes = std::move(pdu);
  return reply;
}

}  // namespace drivesim
