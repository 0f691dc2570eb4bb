// CPrtcUniBus: the maker's module bus. Reads are Modbus reads with function
// 0x6A, writes always use the several-register layout with function 0x69,
// and the bus adds data-block reads (0x6B) and the multi-command frame (0x43)
// that reads or writes several codes of one module in one exchange.
#pragma once

#include "linkhub/prtcmodbusrtu.h"

constexpr BYTE kBusRead = 0x6A;
constexpr BYTE kBusBroadcast = 0x68;
constexpr BYTE kBusWrite = 0x69;
constexpr BYTE kBusDataBlock = 0x6B;
constexpr BYTE kBusMultiCommand = 0x43;
// The multi-command frame's error reply: 0xC3 with code 1 (not supported).
constexpr BYTE kBusMultiCommandError = 0xC3;

class CPrtcUniBus : public CPrtcModBusRTU {
 public:
  explicit CPrtcUniBus(CJadrIOBase* link = nullptr);
  ~CPrtcUniBus() override;

  // station, 0x69, address, N, 2N, data, CRC (2N + 9 bytes, any N >= 1); reply 8.
  int BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // Examines only a 5-byte reply: 0xC3 with code 1 is an error reply.
  int ParseMultiCmmdErrorEcho(const _AppBuf& reply) override;
  // station, 0x6B, block, frame number, CRC; returns 0 (the reply's length
  // is in the reply).
  int BuildReadDataCmmd(_AppBuf& out, int station, int frameNumber, int block) override;
  // First station, 0x43, n, then per request 0x03, address; CRC over the
  // first 6 bytes, high byte first. Reply 4n + 5 plus 2 per one-register
  // request and 4 per other. An empty list (or one whose reply would not fit
  // an _AppBuf) builds nothing (-1).
  int BuildMultiReadCmmd(const std::vector<_RegCmd>& cmds, _AppBuf& out) override;
  // First station, 0x43, n, then per request 0x06, address, 2 x count, data
  // bytes 0 and 1; CRC over the first 6 bytes, high byte first. Reply 3n + 5.
  int BuildMultiWriteCmmd(const std::vector<_RegCmd>& cmds, _AppBuf& out) override;

  BYTE GetReadFuncCode() override { return kBusRead; }
  BYTE GetWriteFuncCode() override { return kModbusWriteSingle; }
  BYTE GetMultiWriteFuncCode() override { return kBusWrite; }

 protected:
  // Writes the CRC of the first 6 bytes, high byte first, at `at`.
  void PlaceMultiCommandCrc(_AppBuf& out, int at);
};
