// How a raw oscilloscope sample becomes a value, the same for every
// oscilloscope: the low 16 bits as a signed number for a signed variable,
// else the raw value as it came (a 16-bit word, 0..65535); then divided by
// 10, 100, 1000 or 10000 for 1, 2, 3 or 4 decimals (other decimals leave it).
#pragma once

#include <cstdint>

namespace famsample {

inline double Divisor(int decimals) {
  switch (decimals) {
    case 1: return 10.0;
    case 2: return 100.0;
    case 3: return 1000.0;
    case 4: return 10000.0;
    default: return 1.0;
  }
}

inline float Value(std::int32_t raw, bool isSigned, int decimals) {
  const double d = Divisor(decimals);
  if (isSigned) {
    const auto v = static_cast<std::int16_t>(raw & 0xFFFF);
    return d == 1.0 ? static_cast<float>(v) : static_cast<float>(v / d);
  }
  return d == 1.0 ? static_cast<float>(raw) : static_cast<float>(raw / d);
}

}  // namespace famsample
