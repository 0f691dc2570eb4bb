#include "portlayer/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

using portlayer::Crc16Modbus;

TEST(Crc16Modbus, CheckValueAndKnownFrames) {
  const char* check = "123456789";
  EXPECT_EQ(Crc16Modbus(check, std::strlen(check)), portlayer::kCrc16ModbusCheck);
  EXPECT_EQ(Crc16Modbus(check, 0), 0xFFFF);
  EXPECT_EQ(Crc16Modbus(nullptr, 5), 0xFFFF);
  // Read of 2 registers at 0x0C26 from station 1: CRC goes low byte first.
  const unsigned char read[] = {0x01, 0x03, 0x0C, 0x26, 0x00, 0x02};
  const std::uint16_t crc = Crc16Modbus(read, sizeof(read));
  // Appending the CRC low byte first makes the CRC of the whole frame 0.
  unsigned char frame[8];
  std::memcpy(frame, read, 6);
  frame[6] = static_cast<unsigned char>(crc & 0xFF);
  frame[7] = static_cast<unsigned char>(crc >> 8);
  EXPECT_EQ(Crc16Modbus(frame, 8), 0);
  // A well-known frame: 01 03 00 00 00 01 -> 84 0A.
  const unsigned char known[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(Crc16Modbus(known, 6), 0x0A84);
}

TEST(Crc16Modbus, UpdateContinuesAcrossPieces) {
  const char* text = "123456789";
  const std::uint16_t part = Crc16Modbus(text, 4);
  EXPECT_EQ(portlayer::Crc16ModbusUpdate(part, text + 4, 5), portlayer::kCrc16ModbusCheck);
}
