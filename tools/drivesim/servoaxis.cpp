/*
 * Translates one moment of the simulated axis into the integers that the drive's registers and
 * oscilloscope channels show. ServoAxisRegisterValue holds the scaling of each register, and
 * ServoAxisVariable reaches the same values through a table from variable id to register, so a
 * scope sample and a register of the same moment agree. Nothing here keeps changing state; the
 * caller chooses the moment.
 */
#include "drivesim/servoaxis.h"

#include <cmath>

namespace drivesim {
namespace {

constexpr WORD kSpeed = 0x0B00;
constexpr WORD kSpeedRef = 0x0B01;
constexpr WORD kTorque = 0x0B02;
constexpr WORD kDiStates = 0x0B03;
constexpr WORD kDoStates = 0x0B05;
constexpr WORD kAbsolutePosition = 0x0B07;
constexpr WORD kLoadRate = 0x0B0C;
constexpr WORD kPositionRef = 0x0B0D;
constexpr WORD kDeviation = 0x0B0F;
constexpr WORD kFeedback = 0x0B11;
constexpr WORD kPowerOnTime = 0x0B13;
constexpr WORD kAi1 = 0x0B15;
constexpr WORD kPhaseCurrent = 0x0B18;
constexpr WORD kBusVoltage = 0x0B1A;
constexpr WORD kTemperature = 0x0B1B;
constexpr WORD kServoState = 0x0B32;

constexpr int kStateBitsChannel = 20;

// The oscilloscope variables by id: the register each one samples.
struct Variable {
  int id;
  WORD address;
};
constexpr Variable kVariables[] = {{1, kDiStates}, {2, kDoStates},    {3, kSpeed},      {4, kSpeedRef},
                                   {5, kTorque},   {6, kDeviation},   {7, kBusVoltage}, {8, kPhaseCurrent},
                                   {9, kAi1},      {10, kPositionRef}};

// State bits (bit channel 20) and DO terminals (H0B-05).
enum : WORD {
  kBitReady = 1 << 0,
  kBitServoOn = 1 << 1,
  kBitRunning = 1 << 2,
  kBitZeroSpeed = 1 << 3,
  kBitSpeedReached = 1 << 4,
  kBitPositioned = 1 << 5,
  kBitBrakeReleased = 1 << 8,
};
enum : WORD { kDoReady = 1 << 0, kDoZeroSpeed = 1 << 1, kDoSpeedReached = 1 << 2, kDoPositioned = 1 << 3 };
constexpr WORD kDiServoOn = 1 << 0;

std::int64_t Round(double v) { return static_cast<std::int64_t>(std::llround(v)); }
// Keeps the low 32 bits as a signed number, as a register pair would: 2147483648 becomes
// -2147483648.
std::int64_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// These three tests feed both the state bits and the DO terminals, which keeps the two views
// consistent.
bool ZeroSpeed(const tagAxisOutputs& a) { return std::fabs(a.speed) < kServoZeroSpeedRpm; }
bool SpeedReached(const tagAxisOutputs& a) { return std::fabs(a.speed - a.speedRef) <= kServoSpeedReachedRpm; }
bool Positioned(const tagAxisOutputs& a) { return std::fabs(a.deviation) <= kServoPositionedPulses; }

}  // namespace

const std::vector<tagServoAxisRegister>& ServoAxisRegisters() {
  // A register listed here also needs a case in ServoAxisRegisterValue, since the drive's refresh
  // skips an address for which that returns false.
  static const std::vector<tagServoAxisRegister> table = {
      {kSpeed, 16},        {kSpeedRef, 16},         {kTorque, 16},      {kDiStates, 16},
      {kDoStates, 16},     {kAbsolutePosition, 32}, {kLoadRate, 16},    {kPositionRef, 32},
      {kDeviation, 32},    {kFeedback, 32},         {kPowerOnTime, 32}, {kAi1, 16},
      {kPhaseCurrent, 16}, {kBusVoltage, 16},       {kTemperature, 16}, {kServoState, 16},
  };
  return table;
}

WORD ServoAxisStateBits(const tagAxisOutputs& a) {
  // These four bits are set whatever the axis does; the rest follow from its outputs.
  WORD bits = kBitReady | kBitServoOn | kBitRunning | kBitBrakeReleased;
  if (ZeroSpeed(a)) bits |= kBitZeroSpeed;
  if (SpeedReached(a)) bits |= kBitSpeedReached;
  if (Positioned(a)) bits |= kBitPositioned;
  return bits;
}

// Returns false and leaves value untouched for an address the axis does not drive.
bool ServoAxisRegisterValue(WORD address, const tagAxisOutputs& a, std::int64_t& value) {
  switch (address) {
    case kSpeed: value = Round(a.speed); return true;
    case kSpeedRef: value = Round(a.speedRef); return true;
    // In tenths: a torque of 12.34 gives 123.
    case kTorque: value = Round(a.torque * 10.0); return true;
    case kDiStates: value = kDiServoOn; return true;
    case kDoStates:
      value = kDoReady | (ZeroSpeed(a) ? kDoZeroSpeed : 0) | (SpeedReached(a) ? kDoSpeedReached : 0) |
              (Positioned(a) ? kDoPositioned : 0);
      return true;
    case kAbsolutePosition:
    case kFeedback: value = Wrap32(Round(a.pos)); return true;
    case kLoadRate: value = Round(std::fabs(a.torque) * 10.0); return true;
    case kPositionRef: value = Wrap32(Round(a.posRef)); return true;
    // The rounded positions are subtracted, so the deviation equals reference minus feedback as
    // the registers show them. With 10.6 and 10.4 that is 11 - 10 = 1, where rounding the
    // difference would give 0.
    case kDeviation: value = Wrap32(Round(a.posRef) - Round(a.pos)); return true;
    // Tenths of a second, rounded down: 1.29 s reads 12, so a tenth counts once it has passed.
    case kPowerOnTime: value = Wrap32(static_cast<std::int64_t>(std::floor(a.time * 10.0))); return true;
    case kAi1: value = Round(a.speedRef / kServoAiRpmPerVolt * 100.0); return true;
    case kPhaseCurrent: value = Round(a.current * 100.0); return true;
    case kBusVoltage: value = Round(a.busVoltage * 10.0); return true;
    case kTemperature: value = kServoModuleTemperature; return true;
    case kServoState: value = kServoStateRunning; return true;
    default: return false;
  }
}

bool ServoVariableRegister(int id, WORD& address) {
  for (const Variable& v : kVariables) {
    if (v.id != id) continue;
    address = v.address;
    return true;
  }
  return false;
}

std::int32_t ServoAxisVariable(int id, const tagAxisOutputs& a) {
  // The state bits are no register's value, so this channel is answered before the table.
  if (id == kStateBitsChannel) return ServoAxisStateBits(a);
  for (const Variable& v : kVariables) {
    std::int64_t value = 0;
    if (v.id == id && ServoAxisRegisterValue(v.address, a, value)) return static_cast<std::int32_t>(value);
  }
  return 0;
}

}  // namespace drivesim
