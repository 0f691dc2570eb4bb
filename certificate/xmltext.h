// Helpers of the queryers that read an XML text (not a file): the line of a
// node for fault messages, and strict 32-bit numbers.
#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace xmltext {

// Parses `text` (as UTF-8, whatever its declaration says) into `doc`, keeping
// its bytes in `buffer` for LineOf. A text that is not well-formed is logged
// as "<what>: not well-formed XML ..." and gives false.
bool Parse(const QString& text, const char* what, QByteArray& buffer, pugi::xml_document& doc);

// 1-based line of `node` in the parsed buffer (1 when unknown).
int LineOf(const QByteArray& buffer, pugi::xml_node node);

// Blanks around, an optional sign, then decimal digits or "0x" and
// hexadecimal digits; nothing else. False on anything else or beyond 32 bits.
bool ParseInt(const char* text, int& out);

}  // namespace xmltext
