// The arithmetic of the bit and segment editors: which bit or digit of a
// value a box shows, and the value a set of box selections assembles.
// Powers are exact integer powers; nothing here divides by a base of 0.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class CFunCode;

namespace editorvalues {

constexpr int kBitCount = 16;     // bits a bit editor shows
constexpr int kPlaceCount = 5;    // digit places of a segment code (units .. ten-thousands)
constexpr int kBitsPerDigit = 4;  // bits of one digit a bit-per-digit editor shows

// "Bit0: 1  Bit1: 0  ..." of the low 16 bits, a line break after bit 8.
QString DefaultBitsText(unsigned value);
// 10 for a decimal code, 16 otherwise (the parameter model reads any radix
// other than decimal as hexadecimal).
int DigitBase(int radixKind);
// The place (0..4) a five-segment option's value names (1, 10, ... 10000); -1 otherwise.
int PlaceOfOptionValue(int value);
unsigned long long Power(int base, int exponent);
int BitOf(unsigned value, int bit);
int DigitOf(unsigned value, int base, int place);
int BitOfDigit(unsigned value, int base, int place, int bit);

// One box's part of the assembled value: its position and its selected
// entry's value (none: the box contributes nothing).
struct BoxChoice {
  int position = 0;
  std::optional<int> value;
};
// Sum of 2^i over the checked boxes i (0..15).
unsigned AssembleCheckedBits(const std::vector<bool>& checked);
// Sum of value x 2^bit.
unsigned AssembleBits(const std::vector<BoxChoice>& boxes);
// Sum of value x base^place.
unsigned AssembleDigits(const std::vector<BoxChoice>& boxes, int base);
// Sum of value x base^(k / 4) x 2^(k % 4).
unsigned AssembleDigitBits(const std::vector<BoxChoice>& boxes, int base);

}  // namespace editorvalues
