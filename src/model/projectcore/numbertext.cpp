/*
 * Reads numbers from the front of a text and ignores what follows them. Both functions skip blanks
 * and accept one sign; Int then builds its value digit by digit, while Double only finds the end
 * of the number and lets Qt convert that piece.
 */
#include "numbertext.h"

#include <QByteArray>
#include <climits>

namespace numbertext {

namespace {

bool IsBlank(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }

}  // namespace

int Int(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  // One more than INT_MAX, so that "-2147483648" can still reach INT_MIN exactly.
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i].unicode() - '0');
    // Clamping after each digit keeps v small enough that the next multiplication by 10 cannot
    // overflow, however long the text is.
    if (v > kLimit) v = kLimit;
  }
  v = negative ? -v : v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double Double(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    ++i;
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      ++i;
      digits = true;
    }
  }
  if (!digits) return 0.0;
  qsizetype end = i;
  // The exponent counts only if a digit follows it: "2e+" gives 2, "-3.5e2kg" gives -350.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    qsizetype j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      end = j;
    }
  }
  return text.mid(start, end - start).toLatin1().toDouble();  // C locale
}

}  // namespace numbertext
