// Numbers as files and value texts carry them: always with '.' as the decimal
// point and without grouping, whatever locale the user's environment sets
// (QApplication sets the process locale from it, and the C library's printf
// and strtod families follow that locale).
//
// Every formatter and reader of numbers in files and value texts goes through
// these instead of the plain C library calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace win {

// snprintf / vsnprintf in the "C" locale (same results and return values).
int CSnprintf(char* buf, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int CVsnprintf(char* buf, std::size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// The whole formatted text, however long.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CVFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// strtod / atof / atoi in the "C" locale.
double CStrtod(const char* text, char** end);
double CAtof(const char* text);
int CAtoi(const char* text);

// While one lives, the calling thread's C library functions use the "C"
// locale; the thread's previous locale comes back when it ends.
class CNumericScope {
 public:
  CNumericScope();
  ~CNumericScope();
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  void* previous_;
};

// Sets the process's LC_NUMERIC to "C" (call right after QApplication is made).
void PinNumericLocale();

}  // namespace win
