/*
 * Builds and checks the TQ170 frames: 6 content bytes and a CRC, with address and value sent low
 * byte first. _RegCmd and _EchoData hold values high byte first, so the bytes are swapped in both
 * directions. Both parse methods go through one check, which leaves the cause of a failure as the
 * log's last error.
 */
#include "linkhub/prtctq170osc.h"

#include "log/log.h"

namespace {

constexpr int kTq170ReplyLen = 8;
// The read reply carries the value low byte first at bytes 4 and 5.
constexpr int kTq170ValueLowAt = 4;
constexpr int kTq170ValueHighAt = 5;

void PutTq170Header(_AppBuf& out, BYTE function, WORD address) {
  out.data[0] = kTq170Station;
  out.data[1] = function;
  out.data[2] = LOBYTE(address);
  out.data[3] = HIBYTE(address);
}

// The CRC is tested before the function byte, since a damaged reply could look like an error
// frame. Returns 0 when neither test fails.
int CheckTq170Reply(const _AppBuf& reply, BYTE errorFunction) {
  if (!CPrtcBase::HasValidCrc(reply)) {
    CLog::Instance()->SetLastError(kLastErrorTq170BadCrc);
    return -1;
  }
  if (reply.length >= 2 && reply.data[1] == errorFunction) {
    CLog::Instance()->SetLastError(kLastErrorTq170ErrorReply);
    return -1;
  }
  return 0;
}

}  // namespace

CPrtcTQ170Osc::CPrtcTQ170Osc(CJadrIOBase* link) : CPrtcBase(link) {}
CPrtcTQ170Osc::~CPrtcTQ170Osc() = default;

int CPrtcTQ170Osc::BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out) {
  PutTq170Header(out, kTq170Read, cmd.address);
  // A read has no value to send, so two zero bytes keep the frame at its fixed size. cmd.count is
  // not consulted; the reply brings one register.
  out.data[4] = 0x00;
  out.data[5] = 0x00;
  AppendCrc(out, 6);
  return kTq170ReplyLen;
}

int CPrtcTQ170Osc::BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) {
  if (cmd.count != 1) return -1;
  PutTq170Header(out, kTq170Write, cmd.address);
  out.data[4] = cmd.data[1];  // the value goes low byte first
  out.data[5] = cmd.data[0];
  AppendCrc(out, 6);
  return kTq170ReplyLen;
}

int CPrtcTQ170Osc::ParseReadEcho(const _AppBuf& reply, _EchoData& out) {
  if (CheckTq170Reply(reply, kTq170ReadError) != 0) return -1;
  if (reply.length < kTq170ReplyLen) return -1;
  // Reply bytes 4 and 5 of 0x34 0x12 come out as 0x12 0x34.
  out.data[0] = reply.data[kTq170ValueHighAt];
  out.data[1] = reply.data[kTq170ValueLowAt];
  out.length = 2;
  return 0;
}

int CPrtcTQ170Osc::ParseWriteEcho(const _AppBuf& reply, _EchoData&) { return CheckTq170Reply(reply, kTq170WriteError); }

// The read and write parsers detect error frames themselves through CheckTq170Reply, so nothing is
// reported here.
int CPrtcTQ170Osc::ParseErrorEcho(const _AppBuf&) { return 0; }

bool CPrtcTQ170Osc::MatchReply(const _AppBuf& request, const _AppBuf& reply) {
  // Replies keep the station and the address (bytes 2 and 3); a write's
  // reply echoes the value too; an error frame has the error function.
  constexpr int kAddressEnd = 4;
  constexpr int kEchoEnd = 6;
  // The lengths come first because the comparisons below read the reply up to its address and the
  // request up to its value.
  if (!HasUsableLength(reply) || reply.length < kAddressEnd || request.length < kEchoEnd) return false;
  if (reply.data[0] != request.data[0]) return false;
  const BYTE function = request.data[1];
  const BYTE error = function == kTq170Read ? kTq170ReadError : kTq170WriteError;
  if (reply.data[1] != function && reply.data[1] != error) return false;
  if (reply.data[2] != request.data[2] || reply.data[3] != request.data[3]) return false;
  // Only a normal write reply is held to the value; a read reply or an error frame matches on
  // station, function and address.
  if (function == kTq170Write && reply.data[1] == function) {
    return reply.length >= kEchoEnd && reply.data[4] == request.data[4] && reply.data[5] == request.data[5];
  }
  return true;
}
