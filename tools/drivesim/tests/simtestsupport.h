// Shared helpers of the simulated drive's tests.
#pragma once

#include <vector>

#include "portlayer/crc16.h"
#include "win/types.h"

namespace drivesim {

using Bytes = std::vector<BYTE>;

// The bytes followed by their CRC-16/MODBUS, low byte first.
inline Bytes WithCrc(Bytes b) {
  const std::uint16_t crc = portlayer::Crc16Modbus(b.data(), b.size());
  b.push_back(static_cast<BYTE>(crc & 0xFF));
  b.push_back(static_cast<BYTE>(crc >> 8));
  return b;
}

}  // namespace drivesim
