// CPrtcTQ170Osc: the TQ170 inverters' oscilloscope protocol. Frames go to
// station 0xAC with the address and the value low byte first; the drive
// answers an error with function 0xC1 (read) or 0xC2 (write).
#pragma once

#include "linkhub/prtcbase.h"

constexpr BYTE kTq170Station = 0xAC;
constexpr BYTE kTq170Read = 0x41;
constexpr BYTE kTq170Write = 0x42;
constexpr BYTE kTq170ReadError = 0xC1;
constexpr BYTE kTq170WriteError = 0xC2;

class CPrtcTQ170Osc : public CPrtcBase {
 public:
  explicit CPrtcTQ170Osc(CJadrIOBase* link = nullptr);
  ~CPrtcTQ170Osc() override;

  // 0xAC, 0x41, address lo, address hi, 0, 0, CRC; reply 8.
  int BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // 0xAC, 0x42, address lo, address hi, data byte 1, data byte 0, CRC; reply
  // 8. Only one register (N = 1); any other N builds nothing (-1).
  int BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // CRC (7810), error function (7808), then out := the value high byte first.
  int ParseReadEcho(const _AppBuf& reply, _EchoData& out) override;
  int ParseWriteEcho(const _AppBuf& reply, _EchoData& out) override;
  int ParseErrorEcho(const _AppBuf& reply) override;
  // Station, function or its error form, the address, and a write's value.
  bool MatchReply(const _AppBuf& request, const _AppBuf& reply) override;
};
