/*
 * Translates a 16-bit parameter address into the two words of a mapping entry and back, and checks
 * that the mapped widths of a group fit its limit. EncodeEntry and DecodeEntry must stay exact
 * inverses, because IsMappableAddress decides by a round trip through both.
 */
#include "paramcatalog/pdomapping.h"

#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"

namespace pdo {

namespace {
constexpr unsigned kByteMask = 0xFF;
constexpr int kByteBits = 8;
constexpr int kHexDigits = 4;
constexpr int kHexBase = 16;
}  // namespace

tagEntryWords EncodeEntry(unsigned address) {
  const unsigned a = address & kWordMask;
  if (a == 0) return {};
  const unsigned word1 = kObjectIndexBase + (a >> kByteBits);
  // The low byte is stored plus one, since DecodeEntry takes sub-index 0 as no entry. A low byte
  // of 0xFF becomes 0x100, which the mask cuts off, so such an address fails the round trip.
  const unsigned word2 = ((((a & kByteMask) + 1) << kByteBits) | kLengthByte) & kWordMask;
  return {word1, word2};
}

std::optional<unsigned> DecodeEntry(unsigned word1, unsigned word2) {
  word1 &= kWordMask;
  word2 &= kWordMask;
  if (word1 < kObjectIndexBase || word1 > kObjectIndexLast) return std::nullopt;
  const unsigned subIndex = word2 >> kByteBits;
  if (subIndex == 0) return std::nullopt;
  return ((word1 & kByteMask) << kByteBits) | (subIndex - 1);
}

bool IsMappableAddress(unsigned address) {
  if (address == 0 || address > kWordMask) return false;
  const tagEntryWords w = EncodeEntry(address);
  const std::optional<unsigned> back = DecodeEntry(w.word1, w.word2);
  return back && *back == address;
}

int DefinitionWidth(const CFunCodeInterface& set, const CFunCode& code) {
  // The width comes from the set's definition, not from the code passed in; an unknown number gets
  // the default.
  const CFunCode* defined = set.GetFunCodePtrByNum(code.number);
  return defined ? defined->width : kDefaultCodeWidth;
}

int GroupBits(const std::array<int, kEntriesPerGroup>& widths) {
  int sum = 0;
  for (int w : widths) sum += w;
  return sum;
}

bool GroupAllows(const std::array<int, kEntriesPerGroup>& widths, int row, int newWidth) {
  if (row < 0 || row >= kEntriesPerGroup || newWidth < 0) return false;
  std::array<int, kEntriesPerGroup> next = widths;
  // The new width replaces the row's old one, which therefore does not count against the limit.
  next[static_cast<std::size_t>(row)] = newWidth;
  return GroupBits(next) <= kMaxGroupBits;
}

QString FormatHex4(int value) {
  // Padding never shortens: 0x2AF gives "0x02AF", a negative value eight digits.
  return QStringLiteral("0x") +
         QString::number(static_cast<unsigned>(value), kHexBase).toUpper().rightJustified(kHexDigits, u'0');
}

}  // namespace pdo
