#include "linkhub/prtcpx.h"

#include <cstring>

namespace {

constexpr int kPxReadReplyExtra = 2;  // the PX read reply also echoes the register address
constexpr int kPxReadFirstValue = 5;  // station, 0x03, address hi, address lo, byte count
constexpr int kPxCommandPayload = 4;  // a command frame carries the first 4 data bytes
constexpr int kPxCommandReplyLen = 8;

// Station and function of the command frame of each write mode (index = mode).
struct PxCommand {
  bool ownStation;  // true: the request's station, false: kPxCommandStation
  BYTE function;
};
constexpr PxCommand kPxCommands[] = {
    {true, 0},  // mode 0: a Modbus write, not a command frame
    {true, 0x31},  {false, 0x32}, {false, 0x33}, {false, 0x34},
    {false, 0x31}, {false, 0x32}, {false, 0x33}, {false, 0x34},
};
constexpr int kPxModeCount = static_cast<int>(std::size(kPxCommands));

}  // namespace

CPrtcPX::CPrtcPX(CJadrIOBase* link) : CPrtcModBusRTU(link) {}
CPrtcPX::~CPrtcPX() = default;

int CPrtcPX::BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out) {
  if (cmd.count > kMaxReadRegisters - 1) return -1;  // the reply is 2 bytes longer than Modbus's
  const int reply = BuildReadFrame(cmd, kModbusReadHolding, out);
  return reply < 0 ? reply : reply + kPxReadReplyExtra;
}

int CPrtcPX::BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) {
  if (cmd.mode == 0) return CPrtcModBusRTU::BuildWriteCmmd(cmd, out);
  if (cmd.mode < 0 || cmd.mode >= kPxModeCount) return 0;
  const PxCommand& c = kPxCommands[cmd.mode];
  out.data[0] = c.ownStation ? cmd.station : kPxCommandStation;
  out.data[1] = c.function;
  std::memcpy(out.data + 2, cmd.data, kPxCommandPayload);
  AppendCrc(out, 2 + kPxCommandPayload);
  return kPxCommandReplyLen;
}

int CPrtcPX::ParseReadEcho(const _AppBuf& reply, _EchoData& out) {
  if (!HasValidCrc(reply) || reply.length < kPxReadFirstValue + 2) return -1;
  return TakeEchoBytes(reply, kPxReadFirstValue, reply.data[4], out);
}

bool CPrtcPX::MatchReply(const _AppBuf& request, const _AppBuf& reply) {
  bool exception = false;
  if (!SameStationAndFunction(request, reply, &exception)) return false;
  if (exception) return true;
  if (request.data[1] == kModbusReadHolding) {
    // station, 0x03, the request's address, byte count 2N
    if (request.length < 6 || reply.length < kPxReadFirstValue) return false;
    const int registers = (request.data[4] << 8) | request.data[5];
    return Echoes(request, reply, 4) && reply.data[4] == static_cast<BYTE>(2 * registers);
  }
  // Modbus writes echo address and value or count; the command frames echo
  // their 4 data bytes.
  return Echoes(request, reply, kModbusWriteEchoLen);
}
