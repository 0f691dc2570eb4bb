// Numbers read from texts the way the catalogues and projects give them:
// leading blanks, one sign, then digits up to the first other character; a
// text without digits is 0.
#pragma once

#include <QString>

namespace numbertext {

// Decimal integer (clamped to 32 bits).
int Int(const QString& text);
// Decimal number with an optional fraction and exponent.
double Double(const QString& text);

}  // namespace numbertext
