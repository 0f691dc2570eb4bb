// CCodeIndex: constant-time lookups of a code list by number and by register
// address. Two open-addressing tables of positions in the list, built in one
// pass; the first code of a number or address wins, as a linear search from
// the start of the list would find it. Rebuilt whenever the list changes.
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
  const std::vector<CFunCode*>* codes_ = nullptr;
  std::vector<std::int32_t> numbers_;    // slots: position in the list, or kEmpty
  std::vector<std::int32_t> addresses_;
  std::size_t mask_ = 0;
};
