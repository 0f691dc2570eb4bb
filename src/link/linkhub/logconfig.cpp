#include "linkhub/logconfig.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/paths.h"

namespace {

constexpr int kLogConfigMaxChars = 16383;  // characters read from the file at most
constexpr int kValueMaxChars = 31;         // characters of a value that count
constexpr char kConfigSection[] = "Config";
constexpr unsigned char kEndOfText = 0xFF;  // a byte that ends the text like the end of the file

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// True when `part` (of length n) is a leading part of `whole`.
bool IsLeadingPart(const char* part, std::size_t n, const char* whole) {
  return n <= std::strlen(whole) && std::strncmp(part, whole, n) == 0;
}

}  // namespace

QString LogConfigPath() { return win::ProgramFolder() + QStringLiteral("config/LogConfig.ini"); }

int ScanLogConfigValue(const QByteArray& text, const char* key) {
  const char* s = text.constData();
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    if (s[i] != '[' || (i > 0 && !IsLineBreak(s[i - 1]))) continue;
    // A section header: its name runs up to ']'.
    int close = i + 1;
    while (close < n && s[close] != ']' && !IsLineBreak(s[close])) ++close;
    if (close >= n || s[close] != ']') continue;
    if (!IsLeadingPart(s + i + 1, static_cast<std::size_t>(close - i - 1), kConfigSection)) continue;
    int p = close + 1;
    while (p < n && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
    // The section's lines, until the next header or the end of the text.
    while (p < n && s[p] != '[') {
      int end = p;
      while (end < n && !IsLineBreak(s[end])) ++end;
      if (s[p] != ';') {
        const char* eq = static_cast<const char*>(std::memchr(s + p, '=', static_cast<std::size_t>(end - p)));
        if (eq && eq > s + p && IsLeadingPart(s + p, static_cast<std::size_t>(eq - (s + p)), key)) {
          const int valueStart = static_cast<int>(eq - s) + 1;
          const int len = std::min(end - valueStart, kValueMaxChars);
          const std::string value(s + valueStart, static_cast<std::size_t>(std::max(0, len)));
          return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        }
      }
      p = end;
      while (p < n && IsLineBreak(s[p])) ++p;
    }
    i = p - 1;  // a later Config section is searched too
  }
  return -1;
}

int ReadLogConfigValue(const char* key) {
  QFile file(LogConfigPath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
  QByteArray text = file.read(kLogConfigMaxChars);
  const int stop = text.indexOf(static_cast<char>(kEndOfText));
  if (stop >= 0) text.truncate(stop);
  return ScanLogConfigValue(text, key);
}
