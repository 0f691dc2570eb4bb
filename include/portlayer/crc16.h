// CRC-16/MODBUS, the checksum that ends every frame on a drive link.
//
// Initial value 0xFFFF, reflected polynomial 0xA001, no final XOR; the check
// value of the ASCII text "123456789" is 0x4B37. On the wire the CRC goes low
// byte first unless a frame says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace portlayer {

constexpr std::uint16_t kCrc16ModbusInit = 0xFFFF;   // initial register value
constexpr std::uint16_t kCrc16ModbusPoly = 0xA001;   // 0x8005 reflected
constexpr std::uint16_t kCrc16ModbusCheck = 0x4B37;  // CRC of "123456789"

// The CRC of the first `len` bytes of `data` (0xFFFF for len 0 or null data).
std::uint16_t Crc16Modbus(const void* data, std::size_t len);

// Continues a CRC over further bytes: Crc16Modbus(a+b) ==
// Crc16ModbusUpdate(Crc16Modbus(a), b).
std::uint16_t Crc16ModbusUpdate(std::uint16_t crc, const void* data, std::size_t len);

}  // namespace portlayer
