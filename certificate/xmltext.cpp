/*
 * Parses XML text for its callers and helps them locate nodes and read numbers. Parse leaves the
 * bytes in the caller's buffer because LineOf counts the newlines before a node's offset in them,
 * so node and buffer must come from the same parse.
 */
#include "xmltext.h"

#include <climits>

#include "log/log.h"

namespace xmltext {

bool Parse(const QString& text, const char* what, QByteArray& buffer, pugi::xml_document& doc) {
  buffer = text.toUtf8();
  const pugi::xml_parse_result r =
      doc.load_buffer(buffer.constData(), static_cast<size_t>(buffer.size()), pugi::parse_default, pugi::encoding_utf8);
  if (r) return true;
  CLog::Instance()->Error("%s: not well-formed XML (%s at byte %lld); not loaded", what, r.description(),
                          static_cast<long long>(r.offset));
  return false;
}

int LineOf(const QByteArray& buffer, pugi::xml_node node) {
  int line = 1;
  const ptrdiff_t off = node ? node.offset_debug() : -1;
  // An unknown offset is -1, so the loop does not run and the line stays 1.
  for (qsizetype i = 0; i < off && i < buffer.size(); ++i)
    if (buffer.at(i) == '\n') ++line;
  return line;
}

bool ParseInt(const char* text, int& out) {
  QByteArray digits = QByteArray(text).trimmed();
  bool negative = false;
  if (digits.startsWith('-') || digits.startsWith('+')) {
    negative = digits.startsWith('-');
    digits.remove(0, 1);
  }
  int base = 10;
  if (digits.startsWith("0x") || digits.startsWith("0X")) {
    base = 16;
    digits.remove(0, 2);
  }
  // Refuses a second sign, as in "--5" or "0x-5", which toLongLong would otherwise accept.
  if (digits.isEmpty() || digits.startsWith('-') || digits.startsWith('+')) return false;
  bool ok = false;
  const qlonglong v = digits.toLongLong(&ok, base);
  if (!ok) return false;
  // Negating in 64 bits lets "-2147483648" through, though 2147483648 alone exceeds an int.
  const qlonglong value = negative ? -v : v;
  if (value < INT_MIN || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace xmltext
