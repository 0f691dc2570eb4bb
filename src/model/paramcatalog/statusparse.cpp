/*
 * Decodes the current values of status codes into the state fields of the terminal codes, with the
 * parsing class chosen by family key. One scheme sets terminal and function state from the same
 * bit; the other takes function states from separate codes and looks them up by the function
 * number each terminal holds. Parsing uses the values already stored, so it has to run again after
 * they change.
 */
#include "statusparse.h"

#include <vector>

namespace {

constexpr int kTermsPerEntry = 16;  // terminals covered by one status code
constexpr int kBitsPerValue = 32;
constexpr int kLogicOffset = 1000;  // a function number above this is the inverted-logic form

// Terminal p + k (k = 0 .. end of the list) receives bit (k mod 32) of the value.
template <class Set>
void Spread(unsigned value, std::vector<CFunCode*>& terms, size_t from, Set set) {
  // Writes to the end of the list, not just 16 terminals. The next entry overwrites from its own
  // start, so entries must be handled in order; after the last one, later terminals keep bits 16
  // to 31 and then start again at bit 0.
  for (size_t i = from; i < terms.size(); ++i)
    set(terms[i], static_cast<int>((value >> ((i - from) % kBitsPerValue)) & 1u));
}

}  // namespace

std::unique_ptr<CFunCodeManage> CreateFamilyManage(const QString& familyKey) {
  if (familyKey == "RZ") return std::make_unique<CTStateParseRZ210>();
  if (familyKey == "PX") return std::make_unique<CTStateParsePX60>();
  return std::make_unique<CTStateParseTQ170>();  // "TQ", "Kelq", "WN" and any other key
}

void CTStateParseTQ170::Parse(int kind, std::vector<CFunCode*>& terms) {
  size_t p = 0;
  for (const tagTermsStatusFCode& e : termsStatus_) {
    // A skipped entry does not advance p, so the next matching one takes its 16 terminals.
    if (e.kind != kind || !e.code) continue;
    Spread(e.code->GetCurValue(), terms, p, [](CFunCode* t, int bit) { t->termState = t->termFunState = bit; });
    p += kTermsPerEntry;
  }
}

void CTStateParseTQ170::ParseDITermsState() { Parse(1, diTerms_); }
void CTStateParseTQ170::ParseDOTermsState() { Parse(2, doTerms_); }

void CTStateParsePX60::Parse(int stateKind, int secondKind, int funKind, std::vector<CFunCode*>& terms,
                             std::vector<CFunCode*>& secondTerms) {
  // Terminal states.
  size_t p1 = 0;
  size_t p2 = 0;
  auto setState = [](CFunCode* t, int bit) { t->termState = bit; };
  for (const tagTermsStatusFCode& e : termsStatus_) {
    if (!e.code) continue;
    if (e.kind == stateKind) {
      Spread(e.code->GetCurValue(), terms, p1, setState);
      p1 += kTermsPerEntry;
    } else if (e.kind == secondKind) {
      Spread(e.code->GetCurValue(), secondTerms, p2, setState);
      p2 += kTermsPerEntry;
    }
  }
  // Function states: 16 per status entry, numbered from the first entry's first function.
  const long long base = termsFunStatus_.empty() ? 0 : termsFunStatus_.front().firstFunction;
  std::vector<int> active;
  for (const tagTermsStatusFCode& e : termsFunStatus_) {
    if (e.kind != funKind || !e.code) continue;
    const unsigned v = e.code->GetCurValue();
    for (int i = 0; i < kTermsPerEntry; ++i) active.push_back(static_cast<int>((v >> i) & 1u));
  }
  auto assign = [&](CFunCode* t) {
    // Held in a signed type because n - base may be negative.
    long long n = t->GetCurValue();
    t->termLogicFlag = n > kLogicOffset ? 1 : 0;
    // With base 1, the value 1005 sets the logic flag and leaves n = 5, which reads active[4].
    // Exactly 1000 is not the inverted form.
    if (n > kLogicOffset) n -= kLogicOffset;
    const long long pos = n - base;
    t->termFunState =
        n != 0 && pos >= 0 && pos < static_cast<long long>(active.size()) && active[static_cast<size_t>(pos)] ? 1 : 0;
  };
  for (CFunCode* t : terms) assign(t);
  for (CFunCode* t : secondTerms) assign(t);
}

void CTStateParsePX60::ParseDITermsState() { Parse(1, 3, 1, diTerms_, di2Terms_); }
void CTStateParsePX60::ParseDOTermsState() { Parse(2, 4, 2, doTerms_, do2Terms_); }
