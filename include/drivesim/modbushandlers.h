// The Modbus RTU function codes of the simulated drive: read holding
// registers (0x03), write one register (0x06), write several (0x10).
#pragma once

#include "drivesim/functionhandler.h"

namespace drivesim {

// Modbus limits on the registers of one request.
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;

class CReadHoldingHandler : public IFunctionHandler {
 public:
  BYTE FunctionCode() const override { return 0x03; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
};

class CWriteSingleHandler : public IFunctionHandler {
 public:
  BYTE FunctionCode() const override { return 0x06; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
};

class CWriteMultipleHandler : public IFunctionHandler {
 public:
  BYTE FunctionCode() const override { return 0x10; }
  int RequestLength(const BYTE* request, int have) const override;
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override;
};

}  // namespace drivesim
