// IFunctionHandler: how the simulated drive answers one function code. The
// responder frames requests with RequestLength, checks station and CRC, and
// hands each complete request to the handler of its function code.
#pragma once

#include <vector>

#include "drivesim/registermodel.h"

namespace drivesim {

class IFunctionHandler {
 public:
  virtual ~IFunctionHandler() = default;
  // The function code (request byte 1) this handler answers.
  virtual BYTE FunctionCode() const = 0;
  // The request's whole length including its CRC, judged from the first
  // `have` bytes (have >= 2): 0 when more bytes are needed to tell, -1 when
  // the bytes cannot start a valid request.
  virtual int RequestLength(const BYTE* request, int have) const = 0;
  // The reply to a CRC-checked request, without CRC (station first); an empty
  // reply sends nothing.
  virtual std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) = 0;
};

// The exception reply {station, function | 0x80, code}.
std::vector<BYTE> ExceptionReply(BYTE station, BYTE function, BYTE code);

}  // namespace drivesim
