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

  // Whether a request to `station` is for this drive (station `own`); by
  // default its own station and the broadcast station 0. Frames to a fixed
  // station (0xAC, 0xF7) override it.
  virtual bool AcceptsStation(BYTE station, BYTE own) const { return station == own || station == 0; }
  // Whether the request's CRC holds; by default the CRC of every byte before
  // the last two, low byte first. Frames whose CRC covers part of the frame
  // override it.
  virtual bool CheckCrc(const BYTE* request, int length) const;
  // The reply's CRC appended to `reply`; by default over the whole reply, low byte first.
  virtual void AppendCrc(std::vector<BYTE>& reply) const;
};

// The exception reply {station, function | 0x80, code}.
std::vector<BYTE> ExceptionReply(BYTE station, BYTE function, BYTE code);

}  // namespace drivesim
