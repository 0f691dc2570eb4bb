// CPrtcPX: the PX drives' variant of Modbus RTU. Their read reply echoes the
// register address (station, 0x03, address hi, address lo, byte count, data,
// CRC), and a write's mode selects a Modbus write (0) or one of the 8-byte
// command frames (1 to 8) that carry the first 4 data bytes.
#pragma once

#include "linkhub/prtcmodbusrtu.h"

// Station of the PX command frames of modes 2 to 8.
constexpr BYTE kPxCommandStation = 0xAC;

class CPrtcPX : public CPrtcModBusRTU {
 public:
  explicit CPrtcPX(CJadrIOBase* link = nullptr);
  ~CPrtcPX() override;

  // The Modbus read frame; reply 2N + 7.
  int BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // By cmd.mode: 0 Modbus write; 1 station 0x31; 5 0xAC 0x31; 2, 6 0xAC 0x32;
  // 3, 7 0xAC 0x33; 4, 8 0xAC 0x34 (each with data bytes 0 to 3 and the CRC,
  // reply 8); any other mode builds nothing and returns 0.
  int BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // CRC check, then out := the byte-count bytes (byte 4) from byte 5.
  int ParseReadEcho(const _AppBuf& reply, _EchoData& out) override;
  // Station and function (or its exception form); a read reply echoes the
  // address and counts 2N bytes; writes and command frames echo their first
  // 6 bytes.
  bool MatchReply(const _AppBuf& request, const _AppBuf& reply) override;
};
