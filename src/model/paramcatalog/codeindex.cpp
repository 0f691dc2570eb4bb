/*
 * Builds and searches two hash tables with linear probing, one keyed by number text and one by
 * register address. Both store positions in the caller's list, so that list must outlive the index
 * and be unchanged since Build.
 */
#include "codeindex.h"

#include "defstore/texthash.h"
#include "paramcatalog/funcode.h"

namespace {

std::size_t HashNumber(const QString& s) { return HashText(TextView(s)); }

// The multiplication spreads neighbouring addresses, and the shift keeps the well-mixed upper half
// of the 64-bit product.
std::size_t HashAddress(unsigned a) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ULL) >> 32);
}

}  // namespace

void CCodeIndex::Build(const std::vector<CFunCode*>& codes) {
  codes_ = &codes;
  // A power of two, so that `& mask_` can replace a modulo. Ten codes need at least 20 slots and
  // get 32; the free slots are also what ends an unsuccessful probe.
  std::size_t size = 16;
  while (size < codes.size() * 2) size *= 2;  // at most half full
  mask_ = size - 1;
  numbers_.assign(size, Slot{});
  addresses_.assign(size, Slot{});
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const CFunCode* c = codes[i];
    const std::int32_t code = static_cast<std::int32_t>(i);
    const std::size_t hash = HashNumber(c->number);
    // The low bits choose the slot and the upper half becomes the tag, so codes sharing a slot
    // usually still differ in tag.
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
      Slot& slot = numbers_[s];
      if (slot.code == kEmpty) {
        slot = {code, tag};
        break;
      }
      if (slot.key == tag && codes[static_cast<std::size_t>(slot.code)]->number == c->number)
        break;  // an earlier code has it
    }
    for (std::size_t s = HashAddress(c->regAddr) & mask_;; s = (s + 1) & mask_) {
      Slot& slot = addresses_[s];
      if (slot.code == kEmpty) {
        slot = {code, c->regAddr};
        break;
      }
      if (slot.key == c->regAddr) break;
    }
  }
}

CFunCode* CCodeIndex::ByNumber(const QString& number) const {
  if (!codes_ || numbers_.empty()) return nullptr;
  const std::size_t hash = HashNumber(number);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
    const Slot& slot = numbers_[s];
    if (slot.code == kEmpty) return nullptr;
    if (slot.key != tag) continue;
    CFunCode* c = (*codes_)[static_cast<std::size_t>(slot.code)];
    // Equal tags do not prove equal numbers, so the text decides; on a mismatch probing goes on.
    if (c->number == number) return c;
  }
}

CFunCode* CCodeIndex::ByAddress(unsigned address) const {
  if (!codes_ || addresses_.empty()) return nullptr;
  for (std::size_t s = HashAddress(address) & mask_;; s = (s + 1) & mask_) {
    const Slot& slot = addresses_[s];
    if (slot.code == kEmpty) return nullptr;
    if (slot.key == address) return (*codes_)[static_cast<std::size_t>(slot.code)];
  }
}
