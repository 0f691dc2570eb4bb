/*
 * Splits a parameter value into bits, digits or bits of a digit, and puts such parts together
 * again. BitOf, DigitOf and BitOfDigit take values apart for display, and the Assemble functions
 * are their counterparts. Those that take BoxChoice entries skip one without a value or with a
 * position out of range.
 */
#include "editorvalues.h"

namespace editorvalues {

QString DefaultBitsText(unsigned value) {
  QString text;
  for (int j = 0; j < kBitCount; ++j) {
    text += QStringLiteral("Bit%1: %2  ").arg(j).arg(BitOf(value, j));
    if (j == 8) text += QLatin1Char('\n');
  }
  return text;
}

int DigitBase(int radixKind) { return radixKind == 1 ? 10 : 16; }

int PlaceOfOptionValue(int value) {
  switch (value) {
    case 1: return 0;
    case 10: return 1;
    case 100: return 2;
    case 1000: return 3;
    case 10000: return 4;
    default: return -1;
  }
}

unsigned long long Power(int base, int exponent) {
  unsigned long long p = 1;
  for (int i = 0; i < exponent; ++i) p *= static_cast<unsigned long long>(base);
  return p;
}

// The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
// count, is undefined in C++.
int BitOf(unsigned value, int bit) { return bit >= 0 && bit < 32 ? static_cast<int>((value >> bit) & 1u) : 0; }

int DigitOf(unsigned value, int base, int place) {
  if (base <= 1 || place < 0) return 0;
  // Dividing drops the lower places and the remainder drops the higher ones: 1234 in base 10 at
  // place 2 gives 12, then 2.
  return static_cast<int>((value / Power(base, place)) % static_cast<unsigned>(base));
}

int BitOfDigit(unsigned value, int base, int place, int bit) { return (DigitOf(value, base, place) >> bit) & 1; }

unsigned AssembleCheckedBits(const std::vector<bool>& checked) {
  unsigned v = 0;
  for (size_t i = 0; i < checked.size() && i < static_cast<size_t>(kBitCount); ++i) {
    if (checked[i]) v |= 1u << i;
  }
  return v;
}

unsigned AssembleBits(const std::vector<BoxChoice>& boxes) {
  // The sum runs in 64 bits, and only its low 32 bits are returned.
  unsigned long long v = 0;
  for (const BoxChoice& b : boxes) {
    if (b.value && b.position >= 0 && b.position < 32) v += static_cast<unsigned long long>(*b.value) << b.position;
  }
  return static_cast<unsigned>(v);
}

unsigned AssembleDigits(const std::vector<BoxChoice>& boxes, int base) {
  unsigned long long v = 0;
  for (const BoxChoice& b : boxes) {
    if (b.value && b.position >= 0 && b.position < kPlaceCount)
      v += Power(base, b.position) * static_cast<unsigned>(*b.value);
  }
  return static_cast<unsigned>(v);
}

unsigned AssembleDigitBits(const std::vector<BoxChoice>& boxes, int base) {
  unsigned long long v = 0;
  for (const BoxChoice& b : boxes) {
    if (!b.value || b.position < 0) continue;
    const int place = b.position / kBitsPerDigit;
    const int bit = b.position % kBitsPerDigit;
    if (place >= kPlaceCount) continue;
    // Position 6 is place 1, bit 2: in base 10 a value of 1 adds 10 * 4 = 40.
    v += Power(base, place) * (1ull << bit) * static_cast<unsigned>(*b.value);
  }
  return static_cast<unsigned>(v);
}

}  // namespace editorvalues
