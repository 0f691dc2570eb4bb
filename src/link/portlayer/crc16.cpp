/*
 * Computes the Modbus CRC-16 a byte at a time from a table built at compile time. The running
 * value can be passed from call to call, so data in pieces gives the same result as one block.
 */
#include "portlayer/crc16.h"

#include <array>

namespace portlayer {
namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc =
          (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ kCrc16ModbusPoly) : static_cast<std::uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t Crc16ModbusUpdate(std::uint16_t crc, const void* data, std::size_t len) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Null data leaves the running value as it was, whatever the length.
  if (!p) return crc;
  for (std::size_t i = 0; i < len; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ p[i]) & 0xFF]);
  return crc;
}

std::uint16_t Crc16Modbus(const void* data, std::size_t len) { return Crc16ModbusUpdate(kCrc16ModbusInit, data, len); }

}  // namespace portlayer
