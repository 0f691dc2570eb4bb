#include "linkhub/prtcmodbusrtu.h"

#include <cstring>

#include "log/log.h"
#include "textbank/lanservices.h"

namespace {

constexpr int kWriteReplyLen = 8;        // a write is answered by an echo of its first 6 bytes and the CRC
constexpr int kReadReplyOverhead = 5;    // station, function, byte count, CRC
constexpr int kReadReplyFirstValue = 3;  // values start after station, function and byte count

// Modbus exception codes and the texts left as the log's last error.
struct ExceptionText {
  int code;
  int text;  // text number
};
constexpr ExceptionText kExceptionTexts[] = {
    {1, 55720}, {2, 55721}, {3, 55722}, {4, 55723}, {6, 55724},
};

void PutHeader(_AppBuf& out, const _RegCmd& cmd, BYTE function) {
  out.data[0] = cmd.station;
  out.data[1] = function;
  out.data[2] = HIBYTE(cmd.address);
  out.data[3] = LOBYTE(cmd.address);
}

}  // namespace

CPrtcModBusRTU::CPrtcModBusRTU(CJadrIOBase* link) : CPrtcBase(link) {}
CPrtcModBusRTU::~CPrtcModBusRTU() = default;

int CPrtcModBusRTU::BuildReadFrame(const _RegCmd& cmd, BYTE function, _AppBuf& out) {
  if (cmd.count > kMaxReadRegisters) return -1;
  PutHeader(out, cmd, function);
  out.data[4] = HIBYTE(cmd.count);
  out.data[5] = LOBYTE(cmd.count);
  AppendCrc(out, 6);
  return 2 * cmd.count + kReadReplyOverhead;
}

int CPrtcModBusRTU::BuildMultiWriteFrame(const _RegCmd& cmd, BYTE function, _AppBuf& out) {
  if (cmd.count == 0 || cmd.count > kMaxWriteRegisters) return -1;
  const int bytes = 2 * cmd.count;
  PutHeader(out, cmd, function);
  out.data[4] = HIBYTE(cmd.count);
  out.data[5] = LOBYTE(cmd.count);
  out.data[6] = static_cast<BYTE>(bytes);
  std::memcpy(out.data + 7, cmd.data, static_cast<std::size_t>(bytes));
  AppendCrc(out, 7 + bytes);
  return kWriteReplyLen;
}

int CPrtcModBusRTU::BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out) {
  return BuildReadFrame(cmd, GetReadFuncCode(), out);
}

int CPrtcModBusRTU::BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) {
  if (cmd.count != 1) return BuildMultiWriteFrame(cmd, GetMultiWriteFuncCode(), out);
  PutHeader(out, cmd, GetWriteFuncCode());
  out.data[4] = cmd.data[0];
  out.data[5] = cmd.data[1];
  AppendCrc(out, 6);
  return kWriteReplyLen;
}

int CPrtcModBusRTU::TakeEchoBytes(const _AppBuf& reply, int first, int count, _EchoData& out) {
  // The values must end before the CRC; count is one byte, so it fits out.data.
  if (first + count > reply.length - 2) {
    CLog::Instance()->Debug("reply announces %d value bytes, %d bytes received", count, reply.length);
    return -1;
  }
  std::memcpy(out.data, reply.data + first, static_cast<std::size_t>(count));
  out.length = count;
  return 0;
}

int CPrtcModBusRTU::ParseReadEcho(const _AppBuf& reply, _EchoData& out) {
  if (!HasValidCrc(reply)) {
    CLog::Instance()->Debug("校验和错误\n");
    return -1;
  }
  if (reply.length < kReadReplyOverhead) return -1;
  return TakeEchoBytes(reply, kReadReplyFirstValue, reply.data[2], out);
}

int CPrtcModBusRTU::ParseWriteEcho(const _AppBuf& reply, _EchoData&) {
  // The echo's content is compared with its request by MatchReply; here it
  // must be whole.
  if (!HasValidCrc(reply)) {
    CLog::Instance()->Debug("校验和错误\n");
    return -1;
  }
  return 0;
}

bool CPrtcModBusRTU::SameStationAndFunction(const _AppBuf& request, const _AppBuf& reply, bool* exception) {
  *exception = false;
  if (!HasUsableLength(reply) || !HasUsableLength(request) || reply.length < 2 || request.length < 2) return false;
  if (reply.data[0] != request.data[0]) return false;  // another station's reply
  if (reply.data[1] == (request.data[1] | kModbusExceptionFlag)) {
    *exception = true;
    return true;
  }
  return reply.data[1] == request.data[1];
}

bool CPrtcModBusRTU::Echoes(const _AppBuf& request, const _AppBuf& reply, int count) {
  return reply.length >= count && request.length >= count &&
         std::memcmp(reply.data, request.data, static_cast<std::size_t>(count)) == 0;
}

bool CPrtcModBusRTU::MatchReply(const _AppBuf& request, const _AppBuf& reply) {
  bool exception = false;
  if (!SameStationAndFunction(request, reply, &exception)) return false;
  if (exception) return true;  // the exception check reads its code
  const BYTE function = request.data[1];
  if (function == GetReadFuncCode() || function == kElecTagFunction) {
    // The request asks for N registers (bytes 4 and 5); the reply counts 2N bytes.
    if (request.length < 6 || reply.length < 3) return false;
    const int registers = (request.data[4] << 8) | request.data[5];
    return reply.data[2] == static_cast<BYTE>(2 * registers);
  }
  if (function == GetWriteFuncCode() || function == GetMultiWriteFuncCode()) {
    return Echoes(request, reply, kModbusWriteEchoLen);
  }
  return true;
}

int CPrtcModBusRTU::ParseErrorEcho(const _AppBuf& reply) {
  if (reply.length != m_nErrorEchoLen || m_nErrorEchoLen < 3) return 0;
  const int code = reply.data[2];
  for (const ExceptionText& e : kExceptionTexts) {
    if (e.code == code) return FailWith(LanText(e.text));
  }
  return 0;
}
