// CPrtcModBusRTU: Modbus RTU register reads (0x03) and writes (0x06 for one
// register, 0x10 for several), and the Modbus exception reply check.
#pragma once

#include "linkhub/prtcbase.h"

// Modbus RTU function codes.
constexpr BYTE kModbusReadHolding = 0x03;
constexpr BYTE kModbusWriteSingle = 0x06;
constexpr BYTE kModbusWriteMultiple = 0x10;

// Largest register count whose read reply (2N + 5 bytes) fits an _AppBuf.
constexpr int kMaxReadRegisters = (kAppBufSize - 5) / 2;
// Largest register count of a several-register write: its byte count (2N)
// is one byte on the wire.
constexpr int kMaxWriteRegisters = 127;
// A Modbus exception reply carries the request's function code with this bit set.
constexpr BYTE kModbusExceptionFlag = 0x80;
// Bytes of a request that a Modbus write reply echoes: station, function,
// address and the value (one register) or the register count (several).
constexpr int kModbusWriteEchoLen = 6;

class CPrtcModBusRTU : public CPrtcBase {
 public:
  explicit CPrtcModBusRTU(CJadrIOBase* link = nullptr);
  ~CPrtcModBusRTU() override;

  // station, read function, address, N, CRC (8 bytes); reply 2N + 5.
  int BuildReadCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // N = 1: station, write function, address, 2 data bytes, CRC (8 bytes);
  // N > 1: station, multi-write function, address, N, 2N, data, CRC (2N + 9).
  // Reply 8. N = 0 or N above kMaxWriteRegisters builds nothing (-1).
  int BuildWriteCmmd(const _RegCmd& cmd, _AppBuf& out) override;
  // CRC check, then out := the byte-count bytes from byte 3.
  int ParseReadEcho(const _AppBuf& reply, _EchoData& out) override;
  // CRC check of the echo (its content is compared with the request by MatchReply).
  int ParseWriteEcho(const _AppBuf& reply, _EchoData& out) override;
  // Examines only a reply of the error-reply length: byte 2 is the exception code.
  int ParseErrorEcho(const _AppBuf& reply) override;
  // The request's station, and its function code or the exception form of
  // it (function | 0x80); a read reply's byte count must be 2N, a write
  // reply must echo the request's first 6 bytes (station, function, address
  // and value, or address and count).
  bool MatchReply(const _AppBuf& request, const _AppBuf& reply) override;

  virtual BYTE GetReadFuncCode() { return kModbusReadHolding; }
  virtual BYTE GetWriteFuncCode() { return kModbusWriteSingle; }
  virtual BYTE GetMultiWriteFuncCode() { return kModbusWriteMultiple; }

 protected:
  // The read request layout with a given function code; returns 2N + 5 or -1.
  int BuildReadFrame(const _RegCmd& cmd, BYTE function, _AppBuf& out);
  // The several-register write layout with a given function code; returns 8 or -1.
  int BuildMultiWriteFrame(const _RegCmd& cmd, BYTE function, _AppBuf& out);
  // Copies `count` value bytes starting at `first` of a CRC-checked reply
  // into out; -1 when they run past the reply's data.
  static int TakeEchoBytes(const _AppBuf& reply, int first, int count, _EchoData& out);
  // Station and function of reply and request agree (or the reply carries the
  // exception form of the function, *exception := true).
  static bool SameStationAndFunction(const _AppBuf& request, const _AppBuf& reply, bool* exception);
  // The first `count` bytes of reply and request are the same.
  static bool Echoes(const _AppBuf& request, const _AppBuf& reply, int count);
};
