// CPrtcServoNew: Modbus RTU as the servo drives speak it, whose error reply is
// their own 8-byte frame (byte 2 0x80, byte 3 0x01, error code in byte 5).
#pragma once

#include "linkhub/prtcmodbusrtu.h"

// Length of the servo drives' error reply.
constexpr int kServoErrorReplyLen = 8;
// How long the check waits for the rest of a short servo error reply.
constexpr unsigned kServoErrorTailTimeoutMs = 1000;

class CPrtcServoNew : public CPrtcModBusRTU {
 public:
  explicit CPrtcServoNew(CJadrIOBase* link = nullptr);
  ~CPrtcServoNew() override;

  // An error reply sets the log's last error code 7811 and, for codes 1 and
  // above, the error's text; a reply shorter than 8 bytes is completed from
  // the link when the link holds the missing bytes.
  int ParseErrorEcho(const _AppBuf& reply) override;
  int ErrorEchoCode(const _AppBuf& reply) const override;
  // As Modbus, and the servo error frame answers a request of its station
  // and function.
  bool MatchReply(const _AppBuf& request, const _AppBuf& reply) override;

  int GetServoErrorEchoLen() const { return m_nServoErrorEchoLen; }

 private:
  int m_nServoErrorEchoLen = kServoErrorReplyLen;
};
