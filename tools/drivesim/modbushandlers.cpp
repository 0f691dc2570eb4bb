/*
 * Answers three Modbus functions: reading registers, writing one and writing several.
 * RequestLength gives the size of the whole frame, and Handle then takes big-endian words from it,
 * passes them to the register model and builds the reply. The normal replies are built without a
 * CRC, and an error code from the model becomes an exception reply.
 */
#include "drivesim/modbushandlers.h"

namespace drivesim {
namespace {

constexpr int kFixedRequestLen = 8;      // station, function, 2 + 2 bytes, CRC
constexpr int kMultiWriteHeaderLen = 7;  // station, function, address, count, byte count
constexpr int kCrcLen = 2;

WORD WordAt(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
void PutWord(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v >> 8));
  out.push_back(static_cast<BYTE>(v & 0xFF));
}

}  // namespace

int CReadHoldingHandler::RequestLength(const BYTE*, int) const { return kFixedRequestLen; }

std::vector<BYTE> CReadHoldingHandler::Handle(const BYTE* request, int, CRegisterModel& model) {
  const WORD first = WordAt(request + 2);
  const WORD count = WordAt(request + 4);
  // Checked before the model is asked, since the reply gives its data length in one byte: 3
  // registers give 6.
  if (count < 1 || count > kMaxReadCount) return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
  std::vector<WORD> values;
  const BYTE ex = model.ReadRegisters(first, count, values);
  if (ex != kExceptionNone) return ExceptionReply(request[0], request[1], ex);
  std::vector<BYTE> reply = {request[0], request[1], static_cast<BYTE>(2 * count)};
  for (WORD v : values) PutWord(reply, v);
  return reply;
}

int CWriteSingleHandler::RequestLength(const BYTE*, int) const { return kFixedRequestLen; }

std::vector<BYTE> CWriteSingleHandler::Handle(const BYTE* request, int, CRegisterModel& model) {
  const BYTE ex = model.WriteRegisters(WordAt(request + 2), {WordAt(request + 4)});
  if (ex != kExceptionNone) return ExceptionReply(request[0], request[1], ex);
  return std::vector<BYTE>(request, request + 6);  // the echo of the request
}

int CWriteMultipleHandler::RequestLength(const BYTE* request, int have) const {
  // Zero tells that the length is still open: the byte count at offset 6 must arrive first. Two
  // registers carry 4 bytes, so 7 + 4 + 2 = 13.
  if (have < kMultiWriteHeaderLen) return 0;
  return kMultiWriteHeaderLen + request[6] + kCrcLen;
}

std::vector<BYTE> CWriteMultipleHandler::Handle(const BYTE* request, int, CRegisterModel& model) {
  const WORD first = WordAt(request + 2);
  const WORD count = WordAt(request + 4);
  // The byte count must match the register count, so the loop below stays within the data bytes
  // that RequestLength counted.
  if (count < 1 || count > kMaxWriteCount || request[6] != 2 * count) {
    return ExceptionReply(request[0], request[1], kExceptionIllegalValue);
  }
  std::vector<WORD> values;
  for (int i = 0; i < count; ++i) values.push_back(WordAt(request + kMultiWriteHeaderLen + 2 * i));
  const BYTE ex = model.WriteRegisters(first, values);
  if (ex != kExceptionNone) return ExceptionReply(request[0], request[1], ex);
  return std::vector<BYTE>(request, request + 6);  // station, function, address, count
}

}  // namespace drivesim
