/*
 * Parses XML handed over as a string and supplies the line and number helpers for reading it. The
 * caller owns both buffer and document, and must keep the buffer unchanged for line lookups.
 */
#include "xmltext.h"

#include <climits>

#include "log/log.h"
#include "xmlfile.h"

namespace defstore {

bool ParseXmlText(const QString& text, const char* what, QByteArray& buffer, pugi::xml_document& doc) {
  buffer = text.toUtf8();
  // load_buffer parses a copy of its own, so the newlines in buffer stay intact for TextLineOf.
  const pugi::xml_parse_result r =
      doc.load_buffer(buffer.constData(), static_cast<size_t>(buffer.size()), pugi::parse_default, pugi::encoding_utf8);
  if (r) return true;
  CLog::Instance()->Error("%s: not well-formed XML (%s at byte %lld); not loaded", what, r.description(),
                          static_cast<long long>(r.offset));
  return false;
}

int TextLineOf(const QByteArray& buffer, pugi::xml_node node) {
  int line = 1;
  const ptrdiff_t off = node ? node.offset_debug() : -1;
  for (qsizetype i = 0; i < off && i < buffer.size(); ++i)
    if (buffer.at(i) == '\n') ++line;
  return line;
}

bool ParseInt32(const char* text, int& out) {
  long long v = 0;
  if (!text || !ParseInt64(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace defstore
