/*
 * Converts between texts and raw parameter numbers: the readers take the longest usable start of a
 * text, ScaleRound turns a decimal number into a scaled integer, and DecimalText and HexText print
 * one back. Reading a typed decimal therefore runs through LeadingDouble and then ScaleRound with
 * the same decimals that DecimalText later divides by. The functions share only constant tables
 * and hold no state.
 */
#include "numtext.h"
#include "win/cnumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace numtext {

namespace {

constexpr double kPow10[kMaxDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double kRoundUp = 5e-7;  // added before printing so that 0.1-type values do not print as 0.0999
constexpr int kMaxHexDigits = 8;   // 32-bit values

// Keeps every index into kPow10 inside the table, whatever a definition gives.
int ClampDecimals(int n) { return std::clamp(n, 0, kMaxDecimals); }

qsizetype SkipBlanks(const QString& t) {
  qsizetype i = 0;
  while (i < t.size() && t[i].isSpace()) ++i;
  return i;
}

}  // namespace

double Pow10(int n) { return kPow10[ClampDecimals(n)]; }

double LeadingDouble(const QString& text) {
  // Collect the longest prefix that looks like a decimal number, then let the
  // C library convert it in the "C" locale.
  std::string s;
  qsizetype i = SkipBlanks(text);
  auto at = [&](qsizetype k) { return k < text.size() ? text[k].unicode() : 0; };
  if (at(i) == '+' || at(i) == '-') s += static_cast<char>(at(i++));
  bool digits = false;
  while (at(i) >= '0' && at(i) <= '9') {
    s += static_cast<char>(at(i++));
    digits = true;
  }
  if (at(i) == '.') {
    s += '.';
    ++i;
    while (at(i) >= '0' && at(i) <= '9') {
      s += static_cast<char>(at(i++));
      digits = true;
    }
  }
  if (!digits) return 0.0;
  if (at(i) == 'e' || at(i) == 'E') {
    qsizetype k = i + 1;
    std::string e = "e";
    if (at(k) == '+' || at(k) == '-') e += static_cast<char>(at(k++));
    bool expDigits = false;
    while (at(k) >= '0' && at(k) <= '9') {
      e += static_cast<char>(at(k++));
      expDigits = true;
    }
    // An 'e' without digits after it is not part of the number, so "2e" reads as 2.
    if (expDigits) s += e;
  }
  double v = 0.0;
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), v);  // locale-independent
  // A number too large for a double, such as 1e999, counts as 0.
  return std::isfinite(v) ? v : 0.0;
}

long long LeadingInt(const QString& text) {
  qsizetype i = SkipBlanks(text);
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  long long v = 0;
  constexpr long long kMax = std::numeric_limits<long long>::max() / 10 - 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Tested before multiplying, so v * 10 + 9 still fits. The digits read so far are then the
    // result.
    if (v > kMax) break;  // saturate instead of overflowing
    v = v * 10 + (text[i].unicode() - '0');
  }
  return neg ? -v : v;
}

std::uint32_t LeadingHex(const QString& text) {
  std::uint32_t v = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    std::uint32_t d;
    if (u >= '0' && u <= '9') d = u - '0';
    else if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
    else if (u >= 'a' && u <= 'f') d = u - 'a' + 10;
    else break;
    v = v * 16 + d;
  }
  return v;
}

std::uint32_t AddressText(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith("0x", Qt::CaseInsensitive)) return LeadingHex(t.mid(2));
  return static_cast<std::uint32_t>(LeadingInt(t));
}

long long ScaleRound(double value, int decimals) {
  // 0.29 * 100 is slightly below 29 in binary, and adding one half before floor still gives 29.
  // Negative halves round upward: -2.5 gives -2.
  const double x = std::floor(value * Pow10(decimals) + 0.5);
  constexpr double kLimit = 9.2e18;  // inside the 64-bit range
  // Written as a negated comparison so that a NaN is caught here too and never reaches the integer
  // conversion.
  if (!(x > -kLimit)) return static_cast<long long>(-kLimit);
  if (!(x < kLimit)) return static_cast<long long>(kLimit);
  return static_cast<long long>(x);
}

QString DecimalText(long long value, int decimals) {
  const int d = ClampDecimals(decimals);
  const double x = static_cast<double>(value) / kPow10[d] + kRoundUp;
  char buf[64];
  win::CSnprintf(buf, sizeof buf, "%.*f", d, x);
  return QString::fromLatin1(buf);
}

QString HexText(long long value, int width) {
  // The precision is a minimum, so 16 bits give four digits but a larger value prints in full.
  const int digits = std::clamp(width / 4, 0, kMaxHexDigits);
  char buf[32];
  win::CSnprintf(buf, sizeof buf, "0x%.*X", digits, static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return QString::fromLatin1(buf);
}

}  // namespace numtext
