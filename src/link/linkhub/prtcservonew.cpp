#include "linkhub/prtcservonew.h"

#include <algorithm>

#include "log/log.h"
#include "portlayer/jadriobase.h"
#include "textbank/lanservices.h"

namespace {

// The servo error frame: byte 2 0x80 and byte 3 0x01 mark it, byte 5 holds the code.
constexpr BYTE kServoErrorMark0 = 0x80;
constexpr BYTE kServoErrorMark1 = 0x01;
constexpr int kServoErrorCodeAt = 5;

// Texts of the servo error codes 1 to 8, left as the log's last error.
constexpr int kServoErrorTexts[] = {55730, 55731, 55732, 55733, 55734, 55735, 55736, 55737};  // text numbers
constexpr int kServoUndefinedError = 55738;

}  // namespace

CPrtcServoNew::CPrtcServoNew(CJadrIOBase* link) : CPrtcModBusRTU(link) {}
CPrtcServoNew::~CPrtcServoNew() = default;

int CPrtcServoNew::ParseErrorEcho(const _AppBuf& reply) {
  if (!HasUsableLength(reply)) return 0;
  // A servo answers a request it cannot carry out with its own error frame;
  // a refusal it gives as a plain Modbus exception reply is one too.
  if (reply.length < 4 || reply.data[2] != kServoErrorMark0 || reply.data[3] != kServoErrorMark1) {
    const bool exception = reply.length >= 2 && (reply.data[1] & kModbusExceptionFlag) != 0;
    return exception ? CPrtcModBusRTU::ParseErrorEcho(reply) : 0;
  }

  // The reply was read with the length the request expected; a servo error
  // frame may be longer than that, so its tail may still wait on the link.
  _AppBuf whole = reply;
  const int missing = m_nServoErrorEchoLen - whole.length;
  if (missing > 0 && m_pLinker && m_pLinker->GetBufLenth() >= missing) {
    const int got = m_pLinker->ReadBuf(whole.data + whole.length, missing, kServoErrorTailTimeoutMs);
    if (got > 0) whole.length += std::min(got, missing);
  }

  CLog::Instance()->SetLastError(kLastErrorServoErrorReply);
  if (whole.length <= kServoErrorCodeAt) return FailWith(LanText(kServoUndefinedError));
  const int code = whole.data[kServoErrorCodeAt];
  if (code == 0) return -1;
  const int known = static_cast<int>(std::size(kServoErrorTexts));
  return FailWith(LanText(code <= known ? kServoErrorTexts[code - 1] : kServoUndefinedError));
}

int CPrtcServoNew::ErrorEchoCode(const _AppBuf& reply) const {
  if (HasUsableLength(reply) && reply.length > kServoErrorCodeAt && reply.data[2] == kServoErrorMark0 &&
      reply.data[3] == kServoErrorMark1)
    return reply.data[kServoErrorCodeAt];
  return CPrtcModBusRTU::ErrorEchoCode(reply);
}

bool CPrtcServoNew::MatchReply(const _AppBuf& request, const _AppBuf& reply) {
  // The servo's own error frame keeps the request's station and function.
  if (HasUsableLength(reply) && reply.length >= 4 && reply.data[2] == kServoErrorMark0 &&
      reply.data[3] == kServoErrorMark1) {
    bool exception = false;
    return SameStationAndFunction(request, reply, &exception) && !exception;
  }
  return CPrtcModBusRTU::MatchReply(request, reply);
}
