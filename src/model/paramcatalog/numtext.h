// Number reading and printing shared by the parameter model: the lenient
// readers of typed and defined texts (they never fail: what cannot be read
// counts as 0) and the decimal and hexadecimal value formats.
#pragma once

#include <QString>
#include <cstdint>

namespace numtext {

// Most decimal places a value text is printed with; definitions give 0 to 4.
constexpr int kMaxDecimals = 9;

// 10^n for 0 <= n <= kMaxDecimals (n is clamped to that range).
double Pow10(int n);

// The decimal number at the start of the text (after blanks): sign, digits,
// point, digits, exponent. Hexadecimal is not read; no number gives 0.
double LeadingDouble(const QString& text);

// The decimal integer at the start of the text (after blanks, one sign);
// stops at the first other character; no digits give 0. Saturates at the
// 64-bit range.
long long LeadingInt(const QString& text);

// Hexadecimal digits at the start of the text, most significant first; stops
// at the first character that is not 0-9, A-F or a-f. Arithmetic wraps at 32 bits.
std::uint32_t LeadingHex(const QString& text);

// A register address or code text: "0x"/"0X" then hexadecimal, else decimal.
std::uint32_t AddressText(const QString& text);

// floor(value x 10^decimals + 0.5), saturated to the 64-bit range.
long long ScaleRound(double value, int decimals);

// The decimal value format: value / 10^decimals + 5e-7 printed with
// "%.<decimals>f".
QString DecimalText(long long value, int decimals);
// The hexadecimal value format: "0x" + the low 32 bits in upper case, padded
// to width/4 digits.
QString HexText(long long value, int width);

}  // namespace numtext
