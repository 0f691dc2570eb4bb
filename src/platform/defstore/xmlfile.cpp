/*
 * Loads a definition file, parses it in place and turns attribute texts into checked numbers and
 * strings. Loading comes first, because the nodes and the pooled texts point into the loaded
 * buffer. A reader method that meets bad input leaves its output alone and hands the fault to one
 * place, which keeps the first until the caller has it logged. Load failures other than an absent
 * file, and reported reader faults, also go into a per-thread record that outlives both objects.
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

#include "defstore/definitionfault.h"
#include "log/log.h"
#include "win/paths.h"

namespace defstore {

// ---- the last fault -------------------------------------------------------------------------

namespace {
thread_local DefinitionFault lastFault;
}  // namespace

DefinitionFault LastDefinitionFault() { return lastFault; }
void ClearDefinitionFault() { lastFault = DefinitionFault(); }
// Keeps the first fault until ClearDefinitionFault is called, so a caller that wants the fault of
// one particular load must clear the record before it.
void NoteDefinitionFault(const QString& file, int line, const QString& reason) {
  if (!lastFault.IsSet()) lastFault = DefinitionFault{file, line, reason};
}

// ---- CXmlFile -------------------------------------------------------------------------------

bool CXmlFile::Load(const QString& path) {
  path_ = win::ResolvePath(path);
  buffer_.clear();
  doc_.reset();
  QFile f(path_);
  // An absent file, or a path that is a directory, leaves the fault record untouched, unlike the
  // failures below, so a caller that cleared it first can tell an absent definition from a broken
  // one.
  if (!QFileInfo(f).isFile()) {
    CLog::Instance()->Debug("definition file %s is not present", qUtf8Printable(path_));
    return false;
  }
  if (f.size() > kMaxFileBytes) {
    const QString why = QString("%1 bytes, larger than the %2 allowed").arg(f.size()).arg(kMaxFileBytes);
    CLog::Instance()->Error("definition file %s: %s; not read", qUtf8Printable(path_), qUtf8Printable(why));
    NoteDefinitionFault(path_, 0, why);
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    CLog::Instance()->Error("definition file %s cannot be opened: %s", qUtf8Printable(path_),
                            qUtf8Printable(f.errorString()));
    NoteDefinitionFault(path_, 0, QString("it cannot be opened: %1").arg(f.errorString()));
    return false;
  }
  buffer_ = f.read(f.size());  // the size is bounded above; a file that grows meanwhile is cut there
  // The parser writes terminators into buffer_ and keeps pointers into it, so buffer_ must stay
  // unchanged for as long as doc_ is in use.
  const pugi::xml_parse_result r = doc_.load_buffer_inplace(buffer_.data(), static_cast<size_t>(buffer_.size()),
                                                            pugi::parse_default, pugi::encoding_auto);
  if (!r) {
    int line = 1;
    for (qsizetype i = 0; i < r.offset && i < buffer_.size(); ++i)
      if (buffer_[i] == '\n') ++line;
    const QString why = QString("not well-formed XML (%1 at byte %2)")
                            .arg(QString::fromUtf8(r.description()))
                            .arg(static_cast<long long>(r.offset));
    CLog::Instance()->Error("definition file %s:%d: %s; not read", qUtf8Printable(path_), line, qUtf8Printable(why));
    NoteDefinitionFault(path_, line, why);
    // pugixml can leave a partial tree after a failed parse; resetting it makes Root() give a null
    // node instead of half a document.
    doc_.reset();
    buffer_.clear();
    return false;
  }
  if (!doc_.document_element()) {
    CLog::Instance()->Error("definition file %s holds no element; not read", qUtf8Printable(path_));
    NoteDefinitionFault(path_, 0, "it holds no element");
    return false;
  }
  return true;
}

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

namespace {

// A text read eight bytes at a time: its hash (the size is part of it, mixed
// so that the low bits a table mask keeps depend on every byte) and its first
// sixteen bytes as two zero-padded words, which are all two texts of at most
// sixteen bytes need to compare.
CTextPool::Key KeyOf(std::string_view s) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  CTextPool::Key k;
  std::uint64_t h = s.size() * kMul;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (i < 16) k.head[i / 8] = w;
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  }
  if (i < s.size()) {
    std::uint64_t w = 0;
    // The tail is gathered byte by byte because an eight-byte copy would read past the end of the
    // text; "ab" becomes 0x6261 with zeros above it.
    for (std::size_t b = 0; i + b < s.size(); ++b) w |= std::uint64_t{static_cast<unsigned char>(s[i + b])} << (8 * b);
    if (i < 16) k.head[i / 8] = w;
    h = (h ^ w) * kMul;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  k.hash = h ^ (h >> 32);
  return k;
}

}  // namespace

// Probes linearly from the hash's slot until it meets the same text or a free slot, and returns
// the index in texts_. Indexes survive later additions, but references into texts_ may not,
// because adding can reallocate it.
std::uint32_t CTextPool::Intern(std::string_view utf8) {
  const Key key = KeyOf(utf8);
  constexpr std::size_t kFirstSlots = 64;
  constexpr std::size_t kHeadBytes = sizeof key.head;
  if (slots_.empty()) slots_.resize(kFirstSlots);
  for (;;) {
    // The mask stands in for a modulo only while the slot count is a power of two: it starts at 64
    // and Grow doubles it.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.text) {
        // With 64 slots the 32nd text still fits (64 > 64 is false); the 33rd breaks out, grows
        // the table to 128 and probes again under the new mask. The free slots also guarantee that
        // every probe ends.
        if ((texts_.size() + 1) * 2 > slots_.size()) break;  // keep the table at most half full
        s.key = key;
        // The slot keeps a pointer into the document, not a copy, so the document must stay loaded
        // while the pool is in use.
        s.data = utf8.data();
        s.size = utf8.size();
        texts_.push_back(FromUtf8(utf8));
        s.text = static_cast<std::uint32_t>(texts_.size());
        return s.text - 1;
      }
      // Up to sixteen bytes, equal sizes and head words already prove equality; longer texts need
      // their remaining bytes compared, since hashes can collide.
      if (s.key.hash == key.hash && s.size == utf8.size() && s.key.head[0] == key.head[0] &&
          s.key.head[1] == key.head[1] &&
          (s.size <= kHeadBytes ||
           std::memcmp(s.data + kHeadBytes, utf8.data() + kHeadBytes, s.size - kHeadBytes) == 0))
        return s.text - 1;
    }
    Grow();
  }
}

void CTextPool::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  // After the swap, old holds the filled slots and slots_ the empty, doubled table. The entries
  // are distinct, so the loop only looks for a free slot, and the stored hash saves reading the
  // texts again.
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.text) continue;
    std::size_t i = s.key.hash & mask;
    while (slots_[i].text) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// ---- CXmlReader ---------------------------------------------------------------

QString CXmlReader::Where(pugi::xml_node n) const {
  QString s = QString("%1:%2: <%3").arg(file_.Path()).arg(file_.LineOf(n)).arg(QString::fromUtf8(n.name()));
  if (const pugi::xml_attribute a = n.attribute("number"))
    s += QString(" number=\"%1\"").arg(QString::fromUtf8(a.value()));
  return s + ">";
}

void CXmlReader::Fail(pugi::xml_node at, const QString& what) {
  if (!fault_.isEmpty()) return;
  fault_ = Where(at) + ": " + what;
  faultLine_ = file_.LineOf(at);
  // Path and line are kept separately, so they are cut off here: the search finds the colon before
  // the element, and adding 2 skips that colon and the blank.
  faultWhat_ = fault_.mid(fault_.indexOf(QLatin1String(": <")) + 2);  // the element and what is wrong
}

void CXmlReader::Report(const char* consequence) const {
  if (fault_.isEmpty()) return;
  CLog::Instance()->Error("definition file %s; %s", qUtf8Printable(fault_), consequence);
  NoteDefinitionFault(file_.Path(), faultLine_, faultWhat_);
}

void CXmlReader::Unknown(pugi::xml_node n, const char* name) const {
  CLog::Instance()->Error("definition file %s: unknown attribute \"%s\" ignored", qUtf8Printable(Where(n)), name);
}

void CXmlReader::NotANumber(pugi::xml_node at, const char* name, const char* value, const char* what) {
  Fail(at, QString("attribute %1=\"%2\" is not %3").arg(QString::fromUtf8(name), QString::fromUtf8(value), what));
}

void CXmlReader::TooLong(pugi::xml_node at, const char* name) {
  Fail(at, QString("attribute %1 is longer than %2 characters").arg(QString::fromUtf8(name)).arg(kMaxTextChars));
}

void CXmlReader::TooMany(pugi::xml_node at) {
  Fail(at, QString("more than %1 entries in one list").arg(kMaxListEntries));
}

// Takes the forms the inline ParseInt64 passes on, such as blanks, signs and longer digit runs,
// and writes out only on success. "-0x10" gives -16, while "0x", "- 5" and "12 3" fail.
bool ParseInt64Slow(const char* s, long long& out) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  unsigned long long v = 0;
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
      // Tested after each digit, so v is at most 2^40 before the next multiplication and cannot
      // wrap, however long the digit string is.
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
  if (!any || *s) return false;
  out = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

bool ParseDouble(const char* s, double& out) {
  const char* end = s + std::strlen(s);
  const char* p = s;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  double v = 0;
  const std::from_chars_result r = std::from_chars(p, end, v);  // locale-independent
  const char* q = r.ptr;
  while (q < end && (*q == ' ' || *q == '\t')) ++q;
  // from_chars also reads "inf" and "nan", which the finite test turns away; q short of end means
  // trailing text, as in "1.5x".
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

void CXmlReader::Text(pugi::xml_node n, pugi::xml_attribute a, QString& out) {
  if (a) TextValue(n, a.name(), a.value(), out);
}

void CXmlReader::RequiredText(pugi::xml_node n, const char* name, QString& out) {
  const pugi::xml_attribute a = n.attribute(name);
  // An empty value has to be caught here, because Text would accept it as a valid empty string.
  if (!a || !*a.value()) {
    Fail(n, QString("attribute %1 is missing").arg(name));
    return;
  }
  Text(n, a, out);
}

void CXmlReader::RequiredInt(pugi::xml_node n, const char* name, int& out) {
  // Only absence is tested; an empty value goes on to Int, where it fails as not a number.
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

bool CXmlReader::ExpectRoot(const char* name) {
  const pugi::xml_node root = file_.Root();
  if (std::strcmp(root.name(), name) == 0) return true;
  Fail(root, QString("the file is not a <%1> file").arg(name));
  return false;
}

}  // namespace defstore
