// The arithmetic of the bit and segment editors.
#include <gtest/gtest.h>

#include "editorvalues.h"

using namespace editorvalues;

namespace {

// The line break comes after bit 8, so the first line holds nine bits and the second seven.
// Counting ": 1  " proves that exactly one bit reads as set, whichever line it is on.
TEST(EditorValues, DefaultBitsTextBreaksAfterBitEight) {
  const QString text = DefaultBitsText(1);
  EXPECT_TRUE(text.startsWith("Bit0: 1  Bit1: 0  "));
  EXPECT_TRUE(text.contains("Bit8: 0  \nBit9: 0  "));
  EXPECT_TRUE(text.endsWith("Bit15: 0  "));
  EXPECT_EQ(text.count(": 1  "), 1);
  EXPECT_EQ(DefaultBitsText(0x8000).count(": 1  "), 1);
  EXPECT_TRUE(DefaultBitsText(0x18000).contains("Bit15: 1  "));  // bits above 15 are not shown
}

// Place 0 is the lowest digit, so the expected lists read backwards: 0x1A2 gives 2, 10, 1 and then
// zeros for the unused places.
TEST(EditorValues, DigitsAndBitsOfAValue) {
  struct Case {
    unsigned value;
    int base;
    std::vector<int> digits;  // places 0..4
  } cases[] = {
      {12345, 10, {5, 4, 3, 2, 1}},
      {4321, 10, {1, 2, 3, 4, 0}},
      {0x1A2, 16, {2, 10, 1, 0, 0}},
      {0xFEDCB, 16, {11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    for (int p = 0; p < kPlaceCount; ++p)
      EXPECT_EQ(DigitOf(c.value, c.base, p), c.digits[p]) << c.value << " place " << p;
  }
  // 0x50: digit 5 at place 1 is 0101 in bits 0..3.
  const int bits[4] = {1, 0, 1, 0};
  for (int b = 0; b < 4; ++b) EXPECT_EQ(BitOfDigit(0x50, 16, 1, b), bits[b]);
  EXPECT_EQ(DigitOf(123, 0, 1), 0) << "no base divides by nothing";
  EXPECT_EQ(DigitBase(1), 10);
  EXPECT_EQ(DigitBase(2), 16);
  EXPECT_EQ(DigitBase(7), 16) << "the parameter model reads any other radix as hexadecimal";
}

// Only the exact powers of ten from 1 to 10000 name a place. 100000 would be a sixth place and
// gives -1, as do 5 and 0.
TEST(EditorValues, OptionValuesNamePlaces) {
  const std::pair<int, int> cases[] = {{1, 0},     {10, 1}, {100, 2}, {1000, 3},
                                       {10000, 4}, {5, -1}, {0, -1},  {100000, -1}};
  for (auto [value, place] : cases) EXPECT_EQ(PlaceOfOptionValue(value), place) << value;
}

TEST(EditorValues, AssembledValues) {
  // The index in the vector is the bit number: entries 0 and 3 give 1 + 8 = 9.
  EXPECT_EQ(AssembleCheckedBits({true, false, false, true}), 9u);
  std::vector<bool> all(16, true);
  EXPECT_EQ(AssembleCheckedBits(all), 0xFFFFu);

  // Boxes without a selection add nothing.
  EXPECT_EQ(AssembleBits({{0, 1}, {1, 1}, {4, 0}}), 3u);
  EXPECT_EQ(AssembleBits({{0, 1}, {3, std::nullopt}, {15, 1}}), 0x8001u);

  EXPECT_EQ(AssembleDigits({{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}}, 10), 12345u);
  EXPECT_EQ(AssembleDigits({{0, 1}, {1, 2}, {2, 3}}, 10), 321u);
  EXPECT_EQ(AssembleDigits({{0, 2}, {1, 10}, {2, 1}}, 16), 0x1A2u);
  // A place without a selection counts as zero, so only the units digit 2 is left.
  EXPECT_EQ(AssembleDigits({{0, 2}, {1, std::nullopt}}, 10), 2u);

  // k = 4 x place + bit.
  EXPECT_EQ(AssembleDigitBits({{4, 1}, {5, 0}, {6, 1}, {7, 0}}, 16), 0x50u);
  // Positions 4 and 6 are bits 0 and 2 of place 1. They make the digit 5, which base 10 weighs as
  // 5 * 10 = 50.
  EXPECT_EQ(AssembleDigitBits({{4, 1}, {6, 1}}, 10), 50u);
  // Position 20 is 4 * 5 + 0, a place past the last valid one, 4.
  EXPECT_EQ(AssembleDigitBits({{20, 1}}, 10), 0u) << "a position beyond the fifth place adds nothing";
}

}  // namespace
