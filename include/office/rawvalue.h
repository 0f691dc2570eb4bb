// The display text of a raw parameter value, as the office documents print
// it: the raw value is a signed 32-bit number (a signed 16-bit value above
// 32767 is taken as negative); radix 2 prints upper-case hexadecimal without
// prefix or padding; radix 1 prints decimals 0 as an integer and decimals 1
// to 4 as the value divided by 10^decimals (plus 0.000005) with that many
// digits after the point; any other radix or decimals give an empty text.
#pragma once

#include <QString>

namespace office {

QString FormatRawParameterValue(int raw, bool isSigned, int width, int radix, int decimals);

}  // namespace office
