/*
 * Reads an XML file into memory, parses it in place and turns its attributes into checked numbers
 * and texts. Nodes, attribute values and the pool's keys point into the loaded buffer, so the
 * CXmlFile must stay loaded while a reader or pool works on it. The checked readers share one
 * fault: on bad input they call Fail and leave their output alone, so a caller can read on, test
 * once at the end and then call Report.
 */
#include "xmlfile.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "win/paths.h"

namespace defstore {

// Clears the previous document first, so after a failed load Root() gives no node instead of one
// from an earlier file. The size is checked before anything is read; a file of exactly
// kMaxFileBytes still passes.
bool CXmlFile::Load(const QString& path) {
  path_ = win::ResolvePath(path);
  buffer_.clear();
  doc_.reset();
  QFile f(path_);
  if (!QFileInfo(f).isFile()) {
    CLog::Instance()->Debug("definition file %s is not present", qUtf8Printable(path_));
    return false;
  }
  if (f.size() > kMaxFileBytes) {
    CLog::Instance()->Error("definition file %s: %lld bytes, larger than the %lld allowed; not read",
                            qUtf8Printable(path_), static_cast<long long>(f.size()), kMaxFileBytes);
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    CLog::Instance()->Error("definition file %s cannot be opened: %s", qUtf8Printable(path_),
                            qUtf8Printable(f.errorString()));
    return false;
  }
  buffer_ = f.read(f.size());  // the size is bounded above; a file that grows meanwhile is cut there
  // Parsing writes into buffer_ (terminators, decoded entities), and the nodes keep pointers to
  // it, so buffer_ must not be changed or reallocated while doc_ is in use.
  const pugi::xml_parse_result r =
      doc_.load_buffer_inplace(buffer_.data(), static_cast<size_t>(buffer_.size()), pugi::parse_default,
                               pugi::encoding_auto);
  if (!r) {
    int line = 1;
    for (qsizetype i = 0; i < r.offset && i < buffer_.size(); ++i)
      if (buffer_[i] == '\n') ++line;
    CLog::Instance()->Error("definition file %s:%d: not well-formed XML (%s at byte %lld); not read",
                            qUtf8Printable(path_), line, r.description(), static_cast<long long>(r.offset));
    doc_.reset();
    buffer_.clear();
    return false;
  }
  if (!doc_.document_element()) {
    CLog::Instance()->Error("definition file %s holds no element; not read", qUtf8Printable(path_));
    return false;
  }
  return true;
}

// Scans from the start of the buffer on every call, so the cost grows with the node's position; it
// suits messages, not the reading of each entry.
int CXmlFile::LineOf(pugi::xml_node node) const {
  const ptrdiff_t off = node.offset_debug();
  if (off < 0 || off > buffer_.size()) return 0;
  int line = 1;
  const char* p = buffer_.constData();
  for (ptrdiff_t i = 0; i < off; ++i)
    if (p[i] == '\n') ++line;
  return line;
}

// ---- CTextPool -------------------------------------------------------------------

QString CTextPool::Get(const char* utf8) {
  // FNV-1a over the bytes (the length comes with it), then a mix so that the
  // low bits the mask keeps depend on every byte.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const char* p = utf8;
  // The same pass finds the terminating zero, so p - utf8 is the length without a separate strlen.
  for (; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001b3ULL;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 32;
  const std::size_t size = static_cast<std::size_t>(p - utf8);
  constexpr std::size_t kFirstSlots = 64;
  // The slot count must stay a power of two, 64 and then doubled by Grow, because size - 1 serves
  // as the bit mask.
  if (slots_.empty()) slots_.resize(kFirstSlots);
  for (;;) {
    const std::size_t mask = slots_.size() - 1;
    // Linear probing that wraps at the end of the table. It ends because at least half the slots
    // are free; the break below leads to Grow, after which the search starts again with the new
    // mask.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.key) {
        // Tested only when a new text needs a slot, so finding a known one never grows the table.
        // With 64 slots the 32nd text fits (64 is not above 64) and the 33rd makes it grow to 128.
        if ((used_ + 1) * 2 > slots_.size()) break;  // keep the table at most half full
        // Stores the pointer, not a copy of the bytes, so the text must outlive the pool's use of
        // it.
        s.key = utf8;
        s.size = size;
        s.hash = h;
        s.text = QString::fromUtf8(utf8, static_cast<qsizetype>(size));
        ++used_;
        return s.text;
      }
      // Hash and length are compared first, so the bytes are read only for a likely match; the
      // byte comparison then rules out colliding hashes.
      if (s.hash == h && s.size == size && std::memcmp(s.key, utf8, size) == 0) return s.text;
    }
    Grow();
  }
}

// Doubles the table and places every text anew, since its slot depends on the mask. The stored
// hashes are reused and no texts are compared, because the keys already differ from one another.
// used_ stays as it is.
void CTextPool::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  // After the swap slots_ is the empty table of double size and old holds the filled one.
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (Slot& s : old) {
    if (!s.key) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].key) i = (i + 1) & mask;
    slots_[i] = std::move(s);
  }
}

// ---- CXmlReader ---------------------------------------------------------------

namespace {

// More than kMaxTextChars characters (at most four UTF-8 bytes each) without reading past them.
bool TooLong(const char* s) {
  constexpr size_t kMaxBytes = static_cast<size_t>(kMaxTextChars) * 4;
  // The limit works out at 16384 bytes: strnlen looks at 16385 at most, and a text of exactly
  // 16384 still passes.
  return ::strnlen(s, kMaxBytes + 1) > kMaxBytes;
}

}  // namespace

// Gives a place such as: a.xml:12: <Code number="5">. The number is added only when the element
// has that attribute.
QString CXmlReader::Where(pugi::xml_node n) const {
  QString s = QString("%1:%2: <%3").arg(file_.Path()).arg(file_.LineOf(n)).arg(QString::fromUtf8(n.name()));
  if (const pugi::xml_attribute a = n.attribute("number")) s += QString(" number=\"%1\"").arg(QString::fromUtf8(a.value()));
  return s + ">";
}

void CXmlReader::Fail(pugi::xml_node at, const QString& what) {
  // Where scans the file for the line, so it runs for the first fault only; later ones are often
  // consequences of it and are dropped.
  if (fault_.isEmpty()) fault_ = Where(at) + ": " + what;
}

void CXmlReader::Report(const char* consequence) const {
  if (!fault_.isEmpty()) CLog::Instance()->Error("definition file %s; %s", qUtf8Printable(fault_), consequence);
}

// Logs at once and leaves fault_ alone, so an unknown attribute does not make the read fail.
void CXmlReader::Unknown(pugi::xml_node n, pugi::xml_attribute a) const {
  CLog::Instance()->Error("definition file %s: unknown attribute \"%s\" ignored", qUtf8Printable(Where(n)), a.name());
}

// Leaves out untouched on failure. An empty text, "0x" alone, "1.5" and "12 3" are all refused,
// while " -0x10 " gives -16.
bool ParseInt64(const char* s, long long& out) {
  // The usual case first: a short unsigned decimal.
  {
    long long v = 0;
    int n = 0;
    // Nine digits reach 999999999 at most, so no overflow check is needed. Anything else, such as
    // a tenth digit, a sign or a blank, is parsed again from the start below.
    for (; n < 9 && s[n] >= '0' && s[n] <= '9'; ++n) v = v * 10 + (s[n] - '0');
    if (n > 0 && s[n] == '\0') {
      out = v;
      return true;
    }
  }
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  unsigned long long v = 0;
  // Checked after every digit: v is at most 2^40 before the next step, so multiplying by 16 and
  // adding a digit cannot overflow 64 bits.
  constexpr unsigned long long kLimit = 1ULL << 40;  // far beyond 32 bits, far below overflow
  bool any = false;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
    for (;; ++s) {
      unsigned d;
      if (*s >= '0' && *s <= '9') d = static_cast<unsigned>(*s - '0');
      else if (*s >= 'a' && *s <= 'f') d = static_cast<unsigned>(*s - 'a' + 10);
      else if (*s >= 'A' && *s <= 'F') d = static_cast<unsigned>(*s - 'A' + 10);
      else break;
      v = v * 16 + d;
      any = true;
      if (v > kLimit) return false;
    }
  } else {
    for (; *s >= '0' && *s <= '9'; ++s) {
      v = v * 10 + static_cast<unsigned>(*s - '0');
      any = true;
      if (v > kLimit) return false;
    }
  }
  while (*s == ' ' || *s == '\t') ++s;
  // Needs at least one digit and nothing after the trailing blanks.
  if (!any || *s) return false;
  out = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

void CXmlReader::Int(pugi::xml_node n, pugi::xml_attribute a, int& out) {
  if (!a) return;
  long long v;
  // The order matters: v is set only when ParseInt64 succeeds. 0xFFFFFFFF is 4294967295 and so
  // refused here, though Unsigned accepts it.
  if (!ParseInt64(a.value(), v) || v < INT_MIN || v > INT_MAX) {
    Fail(n, QString("attribute %1=\"%2\" is not a 32-bit signed number")
                                   .arg(a.name(), QString::fromUtf8(a.value())));
    return;
  }
  out = static_cast<int>(v);
}

void CXmlReader::Unsigned(pugi::xml_node n, pugi::xml_attribute a, unsigned& out) {
  if (!a) return;
  long long v;
  if (!ParseInt64(a.value(), v) || v < 0 || v > static_cast<long long>(UINT_MAX)) {
    Fail(n, QString("attribute %1=\"%2\" is not a 32-bit unsigned number")
                                   .arg(a.name(), QString::fromUtf8(a.value())));
    return;
  }
  out = static_cast<unsigned>(v);
}

// Needs the whole text to be used up, so "1,5" and "0x1F" fail at the first character left over,
// while " +2.5 " gives 2.5.
bool ParseDouble(const char* s, double& out) {
  const char* end = s + std::strlen(s);
  const char* p = s;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // std::from_chars does not accept a leading plus sign, so it is skipped here.
  if (p < end && *p == '+') ++p;
  double v = 0;
  const std::from_chars_result r = std::from_chars(p, end, v);  // locale-independent
  const char* q = r.ptr;
  while (q < end && (*q == ' ' || *q == '\t')) ++q;
  // from_chars also reads "inf" and "nan", which isfinite turns away; a value beyond double's
  // range, such as 1e400, comes back as an error code.
  if (r.ec != std::errc() || q != end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void CXmlReader::Float(pugi::xml_node n, pugi::xml_attribute a, float& out) {
  if (!a) return;
  double v = 0;
  if (!ParseDouble(a.value(), v)) {
    Fail(n, QString("attribute %1=\"%2\" is not a number").arg(a.name(), QString::fromUtf8(a.value())));
    return;
  }
  out = static_cast<float>(v);
}

// Returns a pointer into the loaded document, not a copy. Null means either no attribute, which is
// no fault, or a text that is too long, which is recorded as one.
const char* CXmlReader::TextRef(pugi::xml_node n, pugi::xml_attribute a) {
  if (!a) return nullptr;
  const char* s = a.value();
  if (TooLong(s)) {
    Fail(n, QString("attribute %1 is longer than %2 characters").arg(a.name()).arg(kMaxTextChars));
    return nullptr;
  }
  return s;
}

void CXmlReader::Text(pugi::xml_node n, pugi::xml_attribute a, QString& out) {
  if (const char* s = TextRef(n, a)) out = QString::fromUtf8(s);
}

void CXmlReader::RequiredText(pugi::xml_node n, const char* name, QString& out) {
  const pugi::xml_attribute a = n.attribute(name);
  // An empty value counts as missing here. In RequiredInt and RequiredUnsigned only an absent
  // attribute does; an empty one goes on to the number check and fails there.
  if (!a || !*a.value()) {
    Fail(n, QString("attribute %1 is missing").arg(name));
    return;
  }
  Text(n, a, out);
}

void CXmlReader::RequiredInt(pugi::xml_node n, const char* name, int& out) {
  if (!n.attribute(name)) {
    Fail(n, QString("attribute %1 is missing").arg(name));
    return;
  }
  Int(n, n.attribute(name), out);
}

void CXmlReader::RequiredUnsigned(pugi::xml_node n, const char* name, unsigned& out) {
  if (!n.attribute(name)) {
    Fail(n, QString("attribute %1 is missing").arg(name));
    return;
  }
  Unsigned(n, n.attribute(name), out);
}

// The caller starts count at 0 for each list and must stop on false. Entry 65536 is still
// accepted; entry 65537 records the fault.
bool CXmlReader::Count(pugi::xml_node at, int& count) {
  if (++count <= kMaxListEntries) return true;
  Fail(at, QString("more than %1 entries in one list").arg(kMaxListEntries));
  return false;
}

bool CXmlReader::ExpectRoot(const char* name) {
  const pugi::xml_node root = file_.Root();
  // pugixml gives an empty name for a missing root, so a file without one ends as a fault too.
  if (std::strcmp(root.name(), name) == 0) return true;
  Fail(root, QString("the file is not a <%1> file").arg(name));
  return false;
}

}  // namespace defstore
