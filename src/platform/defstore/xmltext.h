// Helpers of the queryers that read an XML text handed to them (the
// deciphered user store and rights files) rather than a file: parsing, the
// line of a node for fault messages, and 32-bit numbers.
#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace defstore {

// Parses `text` (as UTF-8, whatever its declaration says) into `doc`, keeping
// its bytes in `buffer` for TextLineOf. A text that is not well-formed is
// logged as "<what>: not well-formed XML ..." and gives false.
bool ParseXmlText(const QString& text, const char* what, QByteArray& buffer, pugi::xml_document& doc);

// 1-based line of `node` in the parsed buffer (1 when unknown).
int TextLineOf(const QByteArray& buffer, pugi::xml_node node);

// A number as ParseInt64 reads it that fits 32 bits signed.
bool ParseInt32(const char* text, int& out);

}  // namespace defstore
