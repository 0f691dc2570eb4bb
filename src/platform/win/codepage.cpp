#include "win/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace win {
namespace {

// One converter per thread and direction: iconv handles are not thread-safe,
// and opening one per call costs more than the conversion of a short text.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts as much as possible; returns false at an input sequence it
  // cannot take (with *in advanced to it).
  bool run(char** in, size_t* inLeft, std::vector<char>& out, size_t& used) {
    while (*inLeft > 0) {
      if (out.size() - used < 16) out.resize(out.size() * 2 + 32);
      char* o = out.data() + used;
      size_t oLeft = out.size() - used;
      size_t r = iconv(cd_, in, inLeft, &o, &oLeft);
      used = out.size() - oLeft;
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      return false;  // EILSEQ or EINVAL (truncated sequence)
    }
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& toGbk() {
  thread_local Converter c("GBK", "UTF-16LE");
  return c;
}
Converter& fromGbk() {
  thread_local Converter c("UTF-16LE", "GBK");
  return c;
}

void appendUtf16(std::vector<char>& out, size_t& used, char16_t ch) {
  if (out.size() - used < 2) out.resize(out.size() * 2 + 32);
  out[used++] = static_cast<char>(ch & 0xFF);
  out[used++] = static_cast<char>(ch >> 8);
}

}  // namespace

QByteArray UnicodeToAnsi(const QString& text) {
  if (text.isEmpty()) return QByteArray();
  Converter& c = toGbk();
  if (!c.ok()) return text.toLatin1();
  c.reset();
  // Work on UTF-16LE so that one unconvertible character is exactly two bytes
  // (or four for a surrogate pair) to skip.
  QByteArray src(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  char* in = src.data();
  size_t inLeft = static_cast<size_t>(src.size());
  std::vector<char> out(static_cast<size_t>(text.size()) * 2 + 16);
  size_t used = 0;
  while (!c.run(&in, &inLeft, out, used)) {
    if (inLeft < 2) break;
    const char16_t unit = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
    const size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) ? 4 : 2;
    in += skip;
    inLeft -= skip;
    if (out.size() - used < 1) out.resize(out.size() * 2 + 32);
    out[used++] = '?';
    c.reset();
  }
  return QByteArray(out.data(), static_cast<qsizetype>(used));
}

QString AnsiToUnicode(const char* bytes, qsizetype len) {
  if (!bytes || len <= 0) return QString();
  Converter& c = fromGbk();
  if (!c.ok()) return QString::fromLatin1(bytes, len);
  c.reset();
  std::vector<char> buf(bytes, bytes + len);
  char* in = buf.data();
  size_t inLeft = buf.size();
  std::vector<char> out(buf.size() * 2 + 16);
  size_t used = 0;
  while (!c.run(&in, &inLeft, out, used)) {
    // Skip one byte of a malformed or truncated sequence.
    ++in;
    --inLeft;
    appendUtf16(out, used, u'\uFFFD');
    c.reset();
  }
  return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(used / 2));
}

QString AnsiToUnicode(const QByteArray& bytes) { return AnsiToUnicode(bytes.constData(), bytes.size()); }

qsizetype ValidUtf8Prefix(const unsigned char* p, qsizetype n) {
  qsizetype i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    int extra;
    unsigned cp;
    if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return -1;
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n) return i;  // cut by the end
      if ((p[i + k] & 0xC0) != 0x80) return -1;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return -1;
    i += extra + 1;
  }
  return i;
}

bool IsValidUtf8(const QByteArray& bytes) {
  // A sequence cut by the end is not well-formed.
  return ValidUtf8Prefix(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()) == bytes.size();
}

QString DecodeText(const QByteArray& bytes, bool* wasAnsi) {
  QByteArray b = bytes;
  if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
  if (IsValidUtf8(b)) {
    if (wasAnsi) *wasAnsi = false;
    return QString::fromUtf8(b);
  }
  if (wasAnsi) *wasAnsi = true;
  return AnsiToUnicode(bytes);
}

}  // namespace win
