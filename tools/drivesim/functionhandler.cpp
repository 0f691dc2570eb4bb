/*
 * Checks and appends the Modbus CRC of a frame, low byte first, and builds exception replies.
 */
#include "drivesim/functionhandler.h"

#include "portlayer/crc16.h"

namespace drivesim {
namespace {
constexpr int kCrcLen = 2;
}  // namespace

bool IFunctionHandler::CheckCrc(const BYTE* request, int length) const {
  // A shorter request would give a negative CRC length and an index before the buffer.
  if (length < kCrcLen) return false;
  const WORD c = portlayer::Crc16Modbus(request, static_cast<std::size_t>(length - kCrcLen));
  return request[length - 2] == LOBYTE(c) && request[length - 1] == HIBYTE(c);
}

void IFunctionHandler::AppendCrc(std::vector<BYTE>& reply) const {
  const WORD c = portlayer::Crc16Modbus(reply.data(), reply.size());
  reply.push_back(LOBYTE(c));
  reply.push_back(HIBYTE(c));
}

// Function 0x03 is answered as 0x83; the three bytes carry no CRC yet.
std::vector<BYTE> ExceptionReply(BYTE station, BYTE function, BYTE code) {
  return {station, static_cast<BYTE>(function | 0x80), code};
}

}  // namespace drivesim
