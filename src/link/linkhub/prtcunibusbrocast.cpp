/*
 * Replaces the bus protocol's write with a broadcast frame of station 0, function, two data bytes
 * and CRC, without a register address, and returns 0 as the reply length.
 */
#include "linkhub/prtcunibusbrocast.h"

namespace {
constexpr BYTE kBroadcastStation = 0x00;
}

CPrtcUniBusBroCast::CPrtcUniBusBroCast(CJadrIOBase* link) : CPrtcUniBus(link) {}
CPrtcUniBusBroCast::~CPrtcUniBusBroCast() = default;

int CPrtcUniBusBroCast::BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) {
  out.data[0] = kBroadcastStation;
  out.data[1] = GetWriteFuncCode();
  out.data[2] = cmd.data[0];
  out.data[3] = cmd.data[1];
  AppendCrc(out, 4);
  return 0;
}
