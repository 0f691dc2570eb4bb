// Leading-number parsers of the oscilloscope's files, independent of the
// process locale: blanks skipped, an optional sign, then as many characters
// as make a number; text without a number gives 0.
#pragma once

#include <cfloat>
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

// A header number of a waveform file: leading decimal digits with an
// optional sign and fraction ("12.5", "-3", ".5"); what follows them is not
// read ("1e39" is 1). Text that is no such number ("nan", "inf", "abc")
// gives 0, and so does one beyond a float's range.
inline float LeadingDecimal(const char* p, const char* end) {
  p = SkipBlanks(p, end);
  const char* start = p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* digits = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  bool any = p > digits;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    any = any || p > fraction;
  }
  if (!any) return 0.0f;
  if (*start == '+') ++start;
  double value = 0.0;
  const auto r = std::from_chars(start, p, value, std::chars_format::fixed);
  if (r.ec != std::errc() || !(value <= FLT_MAX && value >= -FLT_MAX)) return 0.0f;
  return static_cast<float>(value);
}

// Unsigned hexadecimal digits (after a "0x" the caller skipped).
inline unsigned long long LeadingHex(const char* p, const char* end) {
  unsigned long long value = 0;
  const auto r = std::from_chars(p, end, value, 16);
  return r.ec == std::errc() ? value : 0;
}

}  // namespace scope
