// The PDO mapping words of a drive's entry: encoding, decoding, which codes
// can be mapped, the 64-bit rule of a group and the widths the PDO lists take
// from the definitions.
#include <gtest/gtest.h>

#include <random>

#include "fixture.h"
#include "paramcatalog/pdomapping.h"

using testsupport::DefinitionFixture;

namespace {

struct EncodeCase {
  unsigned address;
  unsigned word1;
  unsigned word2;
};

TEST(PdoMapping, EncodingGivesTheObjectIndexAndSubIndexWithLength16) {
  const EncodeCase cases[] = {
      {0x0E12, 0x200E, 0x1310},  // group 0x0E, index 0x12
      {0x0000, 0x0000, 0x0000},  // no mapping
      {0x0100, 0x2001, 0x0110},  {0x30FE, 0x2030, 0xFF10},
      {0x11FF, 0x2011, 0x0010},   // the sub-index 0x100 does not fit: cut to 16 bits
      {0x12E12, 0x202E, 0x1310},  // only the low 16 bits of an address count
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.address);
    const pdo::tagEntryWords w = pdo::EncodeEntry(c.address);
    EXPECT_EQ(w.word1, c.word1);
    EXPECT_EQ(w.word2, c.word2);
  }
}

TEST(PdoMapping, DecodingNamesOnlyTheCodeTheEntryMaps) {
  struct Case {
    unsigned word1, word2;
    std::optional<unsigned> address;
  };
  const Case cases[] = {
      {0x200E, 0x1310, 0x0E12},       {0x200E, 0x1320, 0x0E12},  // a 32-bit length byte maps the same code
      {0x200E, 0x1308, 0x0E12},                                  // so does a length byte below 0x10
      {0x2000, 0x0110, 0x0000},                                  // group 0, index 0 (a code no list holds)
      {0x20FF, 0xFF10, 0xFFFE},                                  //
      {0x0000, 0x0000, std::nullopt},                            // no mapping
      {0x2011, 0x0010, std::nullopt},                            // sub-index 0: the cut word of an index byte 0xFF
      {0x1F0E, 0x1310, std::nullopt},                            // a word 1 below 0x2000
      {0x210E, 0x1310, std::nullopt},                            // and above 0x20FF
      {0x600E, 0x1310, std::nullopt},                            // an object index of another range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word1 << "/" << c.word2);
    EXPECT_EQ(pdo::DecodeEntry(c.word1, c.word2), c.address);
  }
}

TEST(PdoMapping, EveryMappableAddressDecodesBackAndTheOthersAreRefused) {
  int mappable = 0;
  for (unsigned a = 0; a <= 0xFFFF; ++a) {
    const pdo::tagEntryWords w = pdo::EncodeEntry(a);
    const bool roundTrip = pdo::DecodeEntry(w.word1, w.word2) == std::optional<unsigned>(a);
    ASSERT_EQ(pdo::IsMappableAddress(a), roundTrip && a != 0) << std::hex << a;
    if (pdo::IsMappableAddress(a)) {
      ++mappable;
      ASSERT_EQ(w.word2 & 0xFF, pdo::kLengthByte) << std::hex << a;
    }
  }
  EXPECT_EQ(mappable, 0x10000 - 256 - 1) << "all but index byte 0xFF and address 0";
  EXPECT_FALSE(pdo::IsMappableAddress(0x10E12)) << "an address beyond 16 bits names another register";
}

TEST(PdoMapping, AGroupCarriesAtMost64Bits) {
  using W = std::array<int, 4>;
  EXPECT_TRUE(pdo::GroupAllows(W{16, 16, 16, 0}, 3, 16));
  EXPECT_TRUE(pdo::GroupAllows(W{32, 0, 0, 0}, 1, 32));
  EXPECT_FALSE(pdo::GroupAllows(W{32, 32, 0, 0}, 2, 32)) << "a third 32-bit code";
  EXPECT_FALSE(pdo::GroupAllows(W{32, 16, 16, 0}, 3, 16));
  EXPECT_TRUE(pdo::GroupAllows(W{32, 32, 0, 0}, 1, 16)) << "the replaced code's width no longer counts";
  EXPECT_TRUE(pdo::GroupAllows(W{32, 32, 0, 0}, 1, 0));
  EXPECT_FALSE(pdo::GroupAllows(W{}, 4, 16));
  EXPECT_FALSE(pdo::GroupAllows(W{}, -1, 16));

  // Random choose, replace and clear runs: a choice is allowed exactly when
  // the group's sum afterwards is at most 64, and the sum is always the sum
  // of the codes present.
  std::mt19937 random(40);
  W group{};
  for (int step = 0; step < 2000; ++step) {
    const int row = static_cast<int>(random() % 4);
    const int width = std::array<int, 3>{0, 16, 32}[random() % 3];
    W next = group;
    next[static_cast<std::size_t>(row)] = width;
    const bool allowed = pdo::GroupAllows(group, row, width);
    ASSERT_EQ(allowed, next[0] + next[1] + next[2] + next[3] <= 64);
    if (allowed) group = next;
    ASSERT_LE(pdo::GroupBits(group), 64);
  }
}

TEST(PdoMapping, FormatHex4GivesAtLeastFourDigits) {
  EXPECT_EQ(pdo::FormatHex4(0x10), "0x0010");
  EXPECT_EQ(pdo::FormatHex4(0), "0x0000");
  EXPECT_EQ(pdo::FormatHex4(0xF), "0x000F");
  EXPECT_EQ(pdo::FormatHex4(0xFF), "0x00FF");
  EXPECT_EQ(pdo::FormatHex4(0xABC), "0x0ABC");
  EXPECT_EQ(pdo::FormatHex4(0x200E), "0x200E");
  EXPECT_EQ(pdo::FormatHex4(0x12345), "0x12345");
}

TEST(PdoMapping, ThePdoListsTakeTheirWidthsFromTheDefinitions) {
  DefinitionFixture def(R"(
    <Group number="H0E"><Code number="H0E-12" address="0x0E12"/><Code number="H0E-20" address="0x0E20" width="32"/></Group>)");
  def.Suffix("_DPFuntion.xml", R"(<DPFunction>
      <RxCodes><Code number="H0E-12" address="3602"/><Code number="H0E-20" address="3616"/><Code number="X" address="1"/></RxCodes>
    </DPFunction>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  const std::vector<CFunCode*>& rx = *set.GetRPParamGrid();
  ASSERT_EQ(rx.size(), 3u);
  EXPECT_EQ(rx[1]->width, 16) << "the list's own records carry no width";
  EXPECT_EQ(pdo::DefinitionWidth(set, *rx[0]), 16);
  EXPECT_EQ(pdo::DefinitionWidth(set, *rx[1]), 32);
  EXPECT_EQ(pdo::DefinitionWidth(set, *rx[2]), 16) << "a number the definitions lack";
}

}  // namespace
