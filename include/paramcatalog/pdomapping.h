// The process-data mapping entry of a multi-drive system's drive, as the
// drive keeps it: two 16-bit parameters (the entry's word 1 and word 2, named
// by a _PeerFun's mapCode and secondCode) that name the mapped function code
// by its register address A (high byte = parameter group, low byte = index
// within the group):
//
//   word 1 = 0x2000 + group            the object index
//   word 2 = (index + 1) << 8 | 0x10   sub-index, and length byte 0x10
//
// The length byte is 0x10 for every code, 32-bit codes included: the drives
// rely on it, so it is never "corrected" to the code's width. An entry that
// maps nothing holds 0 and 0.
//
// Both mapping pages (the fieldbus mapping page and its DP-bridge variant)
// encode, decode and check group widths through these functions only.
#pragma once

#include <QString>
#include <array>
#include <optional>

class CFunCode;
class CFunCodeInterface;

namespace pdo {

constexpr unsigned kObjectIndexBase = 0x2000;  // word 1 of group g: 0x2000 + g
constexpr unsigned kObjectIndexLast = 0x20FF;
constexpr unsigned kLengthByte = 0x10;  // the length byte every entry carries (16 bits)
constexpr unsigned kWordMask = 0xFFFF;
constexpr int kMaxGroupBits = 64;    // what one PDO of four entries may carry
constexpr int kEntriesPerGroup = 4;  // entries of one PDO
constexpr int kDefaultCodeWidth = 16;

struct tagEntryWords {
  unsigned word1 = 0;
  unsigned word2 = 0;
  bool operator==(const tagEntryWords&) const = default;
};

// The two words that map the code at `address` (0 and 0 for address 0). Only
// the low 16 bits of the address count, as on the drive.
tagEntryWords EncodeEntry(unsigned address);

// The address of the code that two words read from a drive map, or none:
// 0/0, a word 1 outside 0x2000..0x20FF, and a sub-index of 0 map nothing.
// The sub-index is word 2's high byte; its length byte is not looked at (a
// 32-bit length 0x20 maps the same code as 0x10).
std::optional<unsigned> DecodeEntry(unsigned word1, unsigned word2);

// Whether a code at `address` can be mapped: its words decode back to it.
// Address 0 (it would be written as "no mapping") and an index byte of 0xFF
// (its sub-index does not fit a byte) cannot.
bool IsMappableAddress(unsigned address);

// The width that counts for a mappable code of a set's PDO lists: the width
// of the code of the same number in the set's own definitions; 16 when the
// set defines no such code (the PDO lists themselves carry no widths).
int DefinitionWidth(const CFunCodeInterface& set, const CFunCode& code);

// The bit sum of a group whose rows carry codes of these widths (0 = none).
int GroupBits(const std::array<int, kEntriesPerGroup>& widths);
// Whether a group may carry `newWidth` in `row` with the other rows as they
// are: the sum stays at most kMaxGroupBits. A row outside 0..3 refuses.
bool GroupAllows(const std::array<int, kEntriesPerGroup>& widths, int row, int newWidth);

// A 16-bit word as the exports print it: "0x" and at least four upper-case
// hexadecimal digits ("0x0010", "0x200E", "0x12345").
QString FormatHex4(int value);

}  // namespace pdo
