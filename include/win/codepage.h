// Conversion between Unicode and the "ANSI" code page of the original
// platform's Chinese locale: GBK (code page 936), through glibc's iconv.
//
// Bytes that are not valid GBK decode to U+FFFD; characters GBK cannot hold
// encode to '?'. Neither direction ever fails or throws.
#pragma once

#include <QByteArray>
#include <QString>

namespace win {

QByteArray UnicodeToAnsi(const QString& text);
QString AnsiToUnicode(const QByteArray& bytes);
QString AnsiToUnicode(const char* bytes, qsizetype len);

// True when the bytes are well-formed UTF-8 (an empty array is).
bool IsValidUtf8(const QByteArray& bytes);

// The number of bytes at the start of `p` (`n` bytes) that are whole,
// well-formed UTF-8 sequences; -1 at the first malformed one. A sequence cut
// by the end is left out (text read in pieces: the next piece completes it).
qsizetype ValidUtf8Prefix(const unsigned char* p, qsizetype n);

// Decodes a text file's bytes: UTF-8 (with or without BOM) when they are valid
// UTF-8, otherwise GBK. `wasAnsi` (optional) tells which one was taken.
QString DecodeText(const QByteArray& bytes, bool* wasAnsi = nullptr);

}  // namespace win
