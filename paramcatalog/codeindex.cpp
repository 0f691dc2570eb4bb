/*
 * Finds codes by number or register address through two hash tables with linear probing. Build
 * stores positions in the caller's vector, and lookups retrace its probe sequence to a match or an
 * empty slot. Only a pointer to the vector is kept, so it must outlive the index, and reordering
 * it or changing a code's number or address calls for another Build.
 */
#include "codeindex.h"


#include "defstore/texthash.h"
#include "paramcatalog/funcode.h"

namespace {

std::size_t HashNumber(const QString& s) { return HashText(TextView(s)); }

std::size_t HashAddress(unsigned a) {
  // The shift moves the product's upper half into the bits the mask keeps, so high address bits
  // count too.
  return static_cast<std::size_t>((static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ULL) >> 32);
}

}  // namespace

void CCodeIndex::Build(const std::vector<CFunCode*>& codes) {
  codes_ = &codes;
  // A power of two lets size - 1 serve as mask: 20 codes give 16, 32, then 64 slots.
  std::size_t size = 16;
  while (size < codes.size() * 2) size *= 2;  // at most half full
  mask_ = size - 1;
  numbers_.assign(size, kEmpty);
  addresses_.assign(size, kEmpty);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const CFunCode* c = codes[i];
    for (std::size_t s = HashNumber(c->number) & mask_;; s = (s + 1) & mask_) {
      if (numbers_[s] == kEmpty) {
        numbers_[s] = static_cast<std::int32_t>(i);
        break;
      }
      if (codes[static_cast<std::size_t>(numbers_[s])]->number == c->number) break;  // an earlier code has it
    }
    for (std::size_t s = HashAddress(c->regAddr) & mask_;; s = (s + 1) & mask_) {
      if (addresses_[s] == kEmpty) {
        addresses_[s] = static_cast<std::int32_t>(i);
        break;
      }
      // On a shared address the first code in the vector wins.
      if (codes[static_cast<std::size_t>(addresses_[s])]->regAddr == c->regAddr) break;
    }
  }
}

CFunCode* CCodeIndex::ByNumber(const QString& number) const {
  if (!codes_ || numbers_.empty()) return nullptr;
  for (std::size_t s = HashNumber(number) & mask_;; s = (s + 1) & mask_) {
    const std::int32_t i = numbers_[s];
    if (i == kEmpty) return nullptr;
    CFunCode* c = (*codes_)[static_cast<std::size_t>(i)];
    if (c->number == number) return c;
  }
}

CFunCode* CCodeIndex::ByAddress(unsigned address) const {
  if (!codes_ || addresses_.empty()) return nullptr;
  // Ends even for an unknown address, since Build leaves empty slots.
  for (std::size_t s = HashAddress(address) & mask_;; s = (s + 1) & mask_) {
    const std::int32_t i = addresses_[s];
    if (i == kEmpty) return nullptr;
    CFunCode* c = (*codes_)[static_cast<std::size_t>(i)];
    if (c->regAddr == address) return c;
  }
}
