// One loaded XML definition file and the checked readers of its attributes.
//
// Faults are reported once per read operation: a reader collects the first
// fault (file, line, element, what is wrong) and the caller logs it and
// drops what it read.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace defstore {

// Bounds on what a definition file may make us hold.
constexpr qint64 kMaxFileBytes = 64LL << 20;  // larger files are refused
constexpr int kMaxListEntries = 65536;        // codes per file, entries per list
constexpr int kMaxOptionDepth = 3;            // option, sub-option, sub-sub-option
constexpr int kMaxTextChars = 4096;           // one attribute text

// A UTF-8 text of a document, measured already, as a QString.
inline QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class CXmlFile {
 public:
  // Loads the file. A missing file gives false and a debug line; a file that
  // cannot be read, is too large or is not well-formed XML gives false and
  // an error line.
  bool Load(const QString& path);
  const QString& Path() const { return path_; }
  pugi::xml_node Root() const { return doc_.document_element(); }
  // 1-based line of a node (0 when unknown).
  int LineOf(pugi::xml_node node) const;

 private:
  QString path_;
  QByteArray buffer_;  // parsed in place: the document's texts point into it
  pugi::xml_document doc_;
};

// Identical texts of one file (units, default texts, option texts) converted
// once and shared: every record that takes one holds a plain copy of the same
// QString (Qt's implicit sharing). The keys point into the loaded document; an
// open-addressing table with a word-wise hash finds them (a definition asks
// tens of thousands of times).
class CTextPool {
 public:
  // The text `utf8` of the document as a QString, converted on its first request.
  const QString& Text(std::string_view utf8) { return texts_[Intern(utf8)]; }

  struct Key {
    std::uint64_t hash = 0;
    std::uint64_t head[2] = {0, 0};  // the first sixteen bytes
  };

 private:
  struct Slot {
    Key key;
    const char* data = nullptr;  // the text in the document
    std::size_t size = 0;
    std::uint32_t text = 0;  // 1 + index in texts_; 0: the slot is free
  };
  std::uint32_t Intern(std::string_view utf8);
  void Grow();

  std::vector<Slot> slots_;
  std::vector<QString> texts_;
};

// Strict number parsing: optional blanks, sign, decimal digits, or "0x"/"0X"
// and hexadecimal digits; nothing else. False on anything else or overflow.
bool ParseInt64Slow(const char* s, long long& out);
inline bool ParseInt64(const char* s, long long& out) {
  // The usual cases inline: a short unsigned decimal, a hexadecimal address.
  long long v = 0;
  int n = 0;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    const char* d = s + 2;
    for (; n < 8; ++n) {
      const char c = d[n];
      if (c >= '0' && c <= '9') v = v * 16 + (c - '0');
      else if (c >= 'a' && c <= 'f') v = v * 16 + (c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v = v * 16 + (c - 'A' + 10);
      else break;
    }
    if (n == 0 || d[n] != '\0') return ParseInt64Slow(s, out);
  } else {
    for (; n < 9 && s[n] >= '0' && s[n] <= '9'; ++n) v = v * 10 + (s[n] - '0');
    if (n == 0 || s[n] != '\0') return ParseInt64Slow(s, out);
  }
  out = v;
  return true;
}
// A finite decimal number (blanks around it and a leading '+' allowed), read
// without regard to the locale. False on anything else.
bool ParseDouble(const char* s, double& out);

// Checked reading of one file's attributes. The first fault is kept; later
// reads still return defaults so that callers can go on without branching.
class CXmlReader {
 public:
  explicit CXmlReader(const CXmlFile& file) : file_(file) {}

  const QString& Path() const { return file_.Path(); }
  bool Ok() const { return fault_.isEmpty(); }
  const QString& Fault() const { return fault_; }
  // Records a fault at a node (only the first is kept).
  void Fail(pugi::xml_node at, const QString& what);
  // Logs the fault as an error line: "<file>:<line>: <what>; <consequence>",
  // and notes it as the last definition fault (defstore/definitionfault.h).
  void Report(const char* consequence) const;

  // Scalar readers: `out` is changed only when the attribute is present and valid.
  // `a` is an attribute of node `n` (null: nothing is read).
  void Int(pugi::xml_node n, pugi::xml_attribute a, int& out) {  // decimal or 0x hexadecimal, 32-bit signed
    if (a) IntValue(n, a.name(), a.value(), out);
  }
  void Unsigned(pugi::xml_node n, pugi::xml_attribute a, unsigned& out) {  // decimal or 0x hexadecimal, 32-bit unsigned
    if (a) UnsignedValue(n, a.name(), a.value(), out);
  }
  void Float(pugi::xml_node n, pugi::xml_attribute a, float& out);
  void Text(pugi::xml_node n, pugi::xml_attribute a, QString& out);
  // The same, looked up by name on a node.
  void Int(pugi::xml_node n, const char* name, int& out) { Int(n, n.attribute(name), out); }
  void Unsigned(pugi::xml_node n, const char* name, unsigned& out) { Unsigned(n, n.attribute(name), out); }
  void Float(pugi::xml_node n, const char* name, float& out) { Float(n, n.attribute(name), out); }
  void Text(pugi::xml_node n, const char* name, QString& out) { Text(n, n.attribute(name), out); }
  // A required attribute: a fault when it is missing or empty.
  void RequiredText(pugi::xml_node n, const char* name, QString& out);
  void RequiredInt(pugi::xml_node n, const char* name, int& out);
  void RequiredUnsigned(pugi::xml_node n, const char* name, unsigned& out);

  // The same checks on the text `value` of attribute `name` of element `at`,
  // as the walks over a node's attributes find them.
  void IntValue(pugi::xml_node at, const char* name, const char* value, int& out) {
    long long v;
    if (ParseInt64(value, v) && v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int>(v);
    else NotANumber(at, name, value, "a 32-bit signed number");
  }
  void UnsignedValue(pugi::xml_node at, const char* name, const char* value, unsigned& out) {
    long long v;
    if (ParseInt64(value, v) && v >= 0 && v <= UINT32_MAX) out = static_cast<unsigned>(v);
    else NotANumber(at, name, value, "a 32-bit unsigned number");
  }
  // The UTF-8 text as it stands in the document, valid while the file is
  // loaded; false, with a fault, when it is too long.
  bool TextValue(pugi::xml_node at, const char* name, const char* value, std::string_view& out) {
    constexpr size_t kMaxBytes = static_cast<size_t>(kMaxTextChars) * 4;  // at most four UTF-8 bytes a character
    const size_t size = ::strnlen(value, kMaxBytes + 1);
    if (size <= kMaxBytes) {
      out = std::string_view(value, size);
      return true;
    }
    TooLong(at, name);
    return false;
  }
  void TextValue(pugi::xml_node at, const char* name, const char* value, QString& out) {
    std::string_view s;
    if (TextValue(at, name, value, s)) out = FromUtf8(s);
  }
  // A text that many entries of the file repeat (a unit, an option text):
  // converted once per file, shared by the records.
  void SharedTextValue(pugi::xml_node at, const char* name, const char* value, QString& out) {
    std::string_view s;
    if (TextValue(at, name, value, s)) out = pool_.Text(s);
  }
  CTextPool& Pool() { return pool_; }

  // Counts a list entry; a fault once a list grows beyond kMaxListEntries.
  bool Count(pugi::xml_node at, int& count) {
    if (++count <= kMaxListEntries) return true;
    TooMany(at);
    return false;
  }
  // The root must be the named element.
  bool ExpectRoot(const char* name);
  // An attribute this schema does not know (logged, not a fault).
  void Unknown(pugi::xml_node n, pugi::xml_attribute a) const { Unknown(n, a.name()); }
  void Unknown(pugi::xml_node n, const char* name) const;

 private:
  QString Where(pugi::xml_node n) const;
  void NotANumber(pugi::xml_node at, const char* name, const char* value, const char* what);
  void TooLong(pugi::xml_node at, const char* name);
  void TooMany(pugi::xml_node at);

  const CXmlFile& file_;
  QString fault_;
  int faultLine_ = 0;
  QString faultWhat_;
  CTextPool pool_;
};

// True when a NUL-terminated name equals the literal; stops at the first
// difference, so it never reads past the end of either.
template <size_t N>
inline bool Is(const char* name, const char (&literal)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name[i] != literal[i]) return false;
  return true;
}

// An attribute's name for comparisons with literals. In a document parsed in
// place and left unchanged (every CXmlFile) the bytes from an attribute's name
// up to its value are the document's own: the name, its terminating zero and
// at least '=' and the opening quote. A comparison reads the literal's length
// at once when it lies within that span, one byte at a time otherwise.
class AttrName {
 public:
  AttrName(const char* name, const char* value) : p_(name), span_(Span(name, value)) {}
  const char* c_str() const { return p_; }

  template <size_t N>
  bool Is(const char (&literal)[N]) const {
    return span_ >= N ? std::memcmp(p_, literal, N) == 0 : defstore::Is(p_, literal);
  }

 private:
  static size_t Span(const char* name, const char* value) {
    const auto n = reinterpret_cast<std::uintptr_t>(name);
    const auto v = reinterpret_cast<std::uintptr_t>(value);
    return v > n ? v - n : 0;
  }
  const char* p_;
  size_t span_;
};

template <size_t N>
inline bool Is(const AttrName& name, const char (&literal)[N]) {
  return name.Is(literal);
}

// Walks the child elements named `name` of a node:
//   for (NamedChildren c(group, "Code"); c; c.Next()) Read(c.Node());
// It keeps whether it found one, so that a walk asks pugixml only for each
// node's name and next sibling (a node without a name is a text node or none:
// only then is pugixml asked which).
template <size_t N>
class NamedChildren {
 public:
  NamedChildren(pugi::xml_node parent, const char (&name)[N]) : name_(name) { Find(parent.first_child()); }
  explicit operator bool() const { return found_; }
  pugi::xml_node Node() const { return node_; }
  void Next() { Find(node_.next_sibling()); }

 private:
  void Find(pugi::xml_node n) {
    for (;; n = n.next_sibling()) {
      const char* s = n.name();
      if (Is(s, name_)) {
        node_ = n;
        found_ = true;
        return;
      }
      if (!*s && !n) {
        node_ = {};
        found_ = false;
        return;
      }
    }
  }

  const char (&name_)[N];
  pugi::xml_node node_;
  bool found_ = false;
};

// Reads every <tag> child of `parent` into a list with `read(node, T&)`;
// stops at the first fault (the reader keeps it) or at kMaxListEntries.
template <class T, class Read>
std::vector<T> ReadEach(CXmlReader& rd, pugi::xml_node parent, const char* tag, Read read) {
  std::vector<T> out;
  int count = 0;
  for (pugi::xml_node n : parent.children(tag)) {
    if (!rd.Count(n, count)) break;
    T item{};
    read(n, item);
    if (!rd.Ok()) break;
    out.push_back(std::move(item));
  }
  return out;
}

// Hands what was read to the caller when the reader saw no fault (1);
// otherwise logs the fault with its consequence and
// leaves the target as it was (0).
template <class T>
int Deliver(CXmlReader& rd, T&& value, std::remove_reference_t<T>* target, const char* consequence) {
  if (!rd.Ok()) {
    rd.Report(consequence);
    return 0;
  }
  *target = std::forward<T>(value);
  return 1;
}

}  // namespace defstore
