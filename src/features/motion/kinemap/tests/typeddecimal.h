// The tests' reference for typed decimals: the register value of a decimal
// text times 10^digits, truncated toward zero, in exact decimal arithmetic
// (no double on the way).
#pragma once

#include <cstdint>
#include <string>

namespace kinemap {

inline std::int64_t TruncatedDecimal(const std::string& text, int digits) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::int64_t v = 0;
  for (; i < text.size() && text[i] != '.'; ++i) v = v * 10 + (text[i] - '0');
  if (i < text.size()) ++i;
  for (int d = 0; d < digits; ++d, ++i) v = v * 10 + (i < text.size() ? text[i] - '0' : 0);
  return negative ? -v : v;
}

}  // namespace kinemap
