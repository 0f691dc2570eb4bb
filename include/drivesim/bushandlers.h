// The function codes of the maker's module bus, as a simulated bus station
// answers them (see busstation.h for the station's state):
//   0x6A read (the Modbus read layout), 0x69 write (the several-register
//   layout, any count), 0x68 broadcast (two data bytes, no reply), 0x45
//   nameplate, 0x6B data block, 0x43 multi-command, 0x46 operator-panel clock.
#pragma once

#include "drivesim/functionhandler.h"
#include "drivesim/modbushandlers.h"

namespace drivesim {

class CBusStation;

constexpr BYTE kBusReadFunction = 0x6A;
constexpr BYTE kBusWriteFunction = 0x69;
constexpr BYTE kBusBroadcastFunction = 0x68;
constexpr BYTE kNameplateFunction = 0x45;
constexpr BYTE kDataBlockFunction = 0x6B;
constexpr BYTE kMultiCommandFunction = 0x43;
constexpr BYTE kClockFunction = 0x46;
// The multi-command frame's refusal: 0xC3 with code 1 (not supported).
constexpr BYTE kMultiCommandRefused = 0xC3;
constexpr BYTE kMultiCommandNotSupported = 0x01;

class CBusReadHandler : public CReadHoldingHandler {
 public:
  BYTE FunctionCode() const override { return kBusReadFunction; }
};

class CBusWriteHandler : public CWriteMultipleHandler {
 public:
  BYTE FunctionCode() const override { return kBusWriteFunction; }
};

// Base of the handlers that reach their station's state.
class CStationHandler : public IFunctionHandler {
 public:
  explicit CStationHandler(CBusStation& station) : station_(station) {}

 protected:
  CBusStation& station_;
};

// 0x00, 0x68, data hi, data lo, CRC: start, stop or clear the module
// oscilloscope, or a baud.
class CBroadcastHandler : public CStationHandler {
 public:
  using CStationHandler::CStationHandler;
  BYTE FunctionCode() const override { return kBusBroadcastFunction; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
};

// station, 0x45, 0x0010, N, CRC -> station, 0x45, 2N, the nameplate's 2N bytes.
class CNameplateHandler : public CStationHandler {
 public:
  using CStationHandler::CStationHandler;
  BYTE FunctionCode() const override { return kNameplateFunction; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
};

// station, 0x6B, block, frame number, CRC -> station, 0x6B, frame number,
// n, n data bytes; or station, 0xEB, error code.
class CDataBlockHandler : public CStationHandler {
 public:
  using CStationHandler::CStationHandler;
  BYTE FunctionCode() const override { return kDataBlockFunction; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
};

// station, 0x43, n, then n entries (0x03 address: read a code; 0x06 address,
// byte count, 2 data bytes: write one register), CRC over the first 6 bytes
// high byte first. Reply: station, 0x43, n, per entry 0x03 address, byte
// count, value | 0x06 address | 0x83 or 0x86 address, error code; a station
// without the frame refuses it with 0xC3 0x01.
class CMultiCommandHandler : public CStationHandler {
 public:
  using CStationHandler::CStationHandler;
  BYTE FunctionCode() const override { return kMultiCommandFunction; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
  bool CheckCrc(const BYTE* request, int length) const override;
};

// 0xF7, 0x46, 0x0080, 7 registers, 14 bytes (0x14, year - 2000, month, day of
// week, day, hour, minute, second), CRC over the first 8 bytes -> the first 6
// bytes back.
class CClockHandler : public CStationHandler {
 public:
  using CStationHandler::CStationHandler;
  BYTE FunctionCode() const override { return kClockFunction; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
  bool CheckCrc(const BYTE* request, int length) const override;
};

}  // namespace drivesim
