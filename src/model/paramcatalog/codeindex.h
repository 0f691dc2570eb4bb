// CCodeIndex: constant-time lookups of a code list by number and by register
// address. Two open-addressing tables of positions in the list, built in one
// pass; the first code of a number or address wins, as a linear search from
// the start of the list would find it. Rebuilt whenever the list changes.
// A slot keeps beside the position what tells codes apart without reading
// them (the number's hash, the address itself), so that probing past other
// codes does not touch their records.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class CFunCode;

class CCodeIndex {
 public:
  void Build(const std::vector<CFunCode*>& codes);
  CFunCode* ByNumber(const QString& number) const;
  CFunCode* ByAddress(unsigned address) const;

 private:
  static constexpr std::int32_t kEmpty = -1;
  struct Slot {
    std::int32_t code = kEmpty;  // position in the list, or kEmpty
    std::uint32_t key = 0;       // the upper half of the number's hash; the address
  };
  const std::vector<CFunCode*>* codes_ = nullptr;
  std::vector<Slot> numbers_;
  std::vector<Slot> addresses_;
  std::size_t mask_ = 0;
};
