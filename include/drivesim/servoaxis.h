// The simulated servo's live values from its axis model (CAxisModel): the
// monitor registers of group H0B and the oscilloscope variables, as the
// sample servo's definitions number them.
//
// Registers (raw values, the definitions' units):
//   H0B-00 0x0B00 motor speed, rpm          H0B-01 0x0B01 speed reference, rpm
//   H0B-02 0x0B02 torque reference, 0.1 %   H0B-03 0x0B03 DI states (DI1 servo on)
//   H0B-05 0x0B05 DO states                 H0B-07 0x0B07 absolute position, p (32 bits)
//   H0B-12 0x0B0C average load, 0.1 %       H0B-13 0x0B0D position reference counter, p (32)
//   H0B-15 0x0B0F position deviation, p (32) H0B-17 0x0B11 feedback pulse counter, p (32)
//   H0B-19 0x0B13 power-on time, 0.1 s (32) H0B-21 0x0B15 AI1 voltage, 0.01 V
//   H0B-24 0x0B18 phase current, 0.01 A     H0B-26 0x0B1A bus voltage, 0.1 V
//   H0B-27 0x0B1B module temperature, °C    H0B-50 0x0B32 servo state (2 running)
//
// Oscilloscope variables (the byte the drive gets for a channel): 1 DI
// states, 2 DO states, 3 motor speed, 4 speed reference, 5 torque reference,
// 6 position deviation, 7 bus voltage, 8 phase current, 9 AI1 voltage, 10
// position reference counter (each the register's value above), and the bit
// channel 20, the state bits: 0 ready, 1 servo on, 2 running, 3 zero speed,
// 4 speed reached, 5 positioning complete, 8 brake released.
#pragma once

#include <cstdint>
#include <vector>

#include "drivesim/axismodel.h"
#include "win/types.h"

namespace drivesim {

// Thresholds of the state bits and outputs.
constexpr double kServoZeroSpeedRpm = 20.0;       // zero speed below this
constexpr double kServoSpeedReachedRpm = 20.0;    // speed reached within this of the reference
constexpr double kServoPositionedPulses = 100.0;  // positioning complete within this deviation
constexpr double kServoAiRpmPerVolt = 300.0;      // AI1 carries the reference: 10 V is 3000 rpm
constexpr int kServoModuleTemperature = 35;       // °C
constexpr int kServoStateRunning = 2;             // H0B-50

// The live registers of the table, in address order.
struct tagServoAxisRegister {
  WORD address;
  int width;  // 16 or 32
};
const std::vector<tagServoAxisRegister>& ServoAxisRegisters();

// The raw value of a live register from the axis (a 16-bit register's value
// as its code holds it, a 32-bit counter wrapped to 32 bits); false for a
// register that is not live.
bool ServoAxisRegisterValue(WORD address, const tagAxisOutputs& axis, std::int64_t& value);

// The state bits of bit channel 20.
WORD ServoAxisStateBits(const tagAxisOutputs& axis);

// The raw sample of oscilloscope variable `id` (0 for an id the drive does
// not know), as 32 bits; a 16-bit channel carries its low half.
std::int32_t ServoAxisVariable(int id, const tagAxisOutputs& axis);

// The register oscilloscope variable `id` samples (1 to 10); false for
// another id (the bit channel 20 has no register of its own).
bool ServoVariableRegister(int id, WORD& address);

}  // namespace drivesim
