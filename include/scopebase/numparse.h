// Leading-number parsers of the oscilloscope's files, independent of the
// process locale: blanks skipped, an optional sign, then as many characters
// as make a number; text without a number gives 0.
#pragma once

#include <charconv>
#include <cstdint>

namespace scope {

inline const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// Decimal floating point ("12.5", "-1e3", ".5").
inline double LeadingDouble(const char* p, const char* end) {
  p = SkipBlanks(p, end);
  if (p < end && *p == '+') ++p;
  double value = 0.0;
  const auto r = std::from_chars(p, end, value, std::chars_format::general);
  return r.ec == std::errc() ? value : 0.0;
}

// Decimal integer with an optional sign; saturates at the 64-bit limits.
inline long long LeadingInteger(const char* p, const char* end) {
  p = SkipBlanks(p, end);
  if (p < end && *p == '+') ++p;
  long long value = 0;
  const auto r = std::from_chars(p, end, value, 10);
  if (r.ec == std::errc::result_out_of_range) return (p < end && *p == '-') ? INT64_MIN : INT64_MAX;
  return r.ec == std::errc() ? value : 0;
}

// Unsigned hexadecimal digits (after a "0x" the caller skipped).
inline unsigned long long LeadingHex(const char* p, const char* end) {
  unsigned long long value = 0;
  const auto r = std::from_chars(p, end, value, 16);
  return r.ec == std::errc() ? value : 0;
}

}  // namespace scope
