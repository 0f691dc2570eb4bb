/*
 * Turns a raw integer parameter into display text: the sign is settled first, then the radix picks
 * hexadecimal, plain decimal or fixed-point output. An unknown radix, or a decimal count outside 0
 * to 4, gives an empty string.
 */
#include "office/rawvalue.h"

#include <cstdint>
#include <cstdio>

namespace office {

namespace {
constexpr int kRadixDecimal = 1;
constexpr int kRadixHex = 2;
constexpr int kMaxDecimals = 4;
constexpr int kSigned16Max = 0x7FFF;
constexpr int kSigned16Span = 0x10000;
constexpr double kRoundingNudge = 0.000005;  // added before printing, as the exchanged files always had it
}  // namespace

QString FormatRawParameterValue(int raw, bool isSigned, int width, int radix, int decimals) {
  int value = raw;
  // Two's complement by hand: 0xFFFE (65534) becomes -2.
  if (isSigned && width == 16 && value > kSigned16Max) value -= kSigned16Span;
  char buf[64];
  if (radix == kRadixHex) {
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    return QString::fromLatin1(buf);
  }
  if (radix != kRadixDecimal) return {};
  if (decimals == 0) {
    std::snprintf(buf, sizeof buf, "%d", value);
    return QString::fromLatin1(buf);
  }
  if (decimals < 1 || decimals > kMaxDecimals) return {};
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  // With at most four decimals the nudge stays below half a unit of the last digit.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value / scale + kRoundingNudge);
  return QString::fromLatin1(buf);
}

}  // namespace office
