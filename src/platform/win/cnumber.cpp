/*
 * Formats and parses numbers by the rules of the "C" locale, so the decimal point stays a dot
 * whatever locale the user has. CNumericScope switches the calling thread alone and restores its
 * earlier locale at the end, so scopes can nest.
 */
#include "win/cnumber.h"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace win {

namespace {

locale_t CLocale() {
  // Created once and kept for the life of the process. If creation fails, the callers work with
  // the current locale.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

CNumericScope::CNumericScope() : previous_(CLocale() ? uselocale(CLocale()) : nullptr) {}

CNumericScope::~CNumericScope() {
  if (previous_) uselocale(static_cast<locale_t>(previous_));
}

int CVsnprintf(char* buf, std::size_t size, const char* format, va_list args) {
  CNumericScope c;
  return std::vsnprintf(buf, size, format, args);
}

int CSnprintf(char* buf, std::size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = CVsnprintf(buf, size, format, ap);
  va_end(ap);
  return n;
}

std::string CVFormat(const char* format, va_list args) {
  CNumericScope c;
  char small[128];
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (n < 0) {
    va_end(again);
    return text;
  }
  // n excludes the terminator: 127 characters fit in the buffer, 128 need the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(n));
  } else {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

std::string CFormat(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = CVFormat(format, ap);
  va_end(ap);
  return text;
}

double CStrtod(const char* text, char** end) {
  if (const locale_t c = CLocale()) return strtod_l(text, end, c);
  return std::strtod(text, end);
}

double CAtof(const char* text) { return CStrtod(text, nullptr); }

int CAtoi(const char* text) {
  CNumericScope c;
  return std::atoi(text);
}

void PinNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace win
