// One loaded XML definition file and the checked readers of its attributes.
//
// Faults are reported once per read operation: a reader collects the first
// fault (file, line, element, what is wrong) and the caller logs it and
// drops what it read.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <pugixml.hpp>

#include "defstore/textcopies.h"

namespace defstore {

// Bounds on what a definition file may make us hold.
constexpr qint64 kMaxFileBytes = 64LL << 20;   // larger files are refused
constexpr int kMaxListEntries = 65536;         // codes per file, entries per list
constexpr int kMaxOptionDepth = 3;             // option, sub-option, sub-sub-option
constexpr int kMaxTextChars = 4096;            // one attribute text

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

// ---- Walking a loaded document -------------------------------------------------------
//
// Every pugixml accessor (next sibling, name, value, ...) is a call into the
// shared library. Walking a definition of thousands of codes with a dozen
// attributes each through them costs more than parsing it, so the readers of
// the large files walk through XmlNode and XmlAttr, which read pugixml's node
// and attribute records directly. Those records are opaque in pugixml's
// header; the fields the views read (mirrored in xmlrecord below) have kept
// their places through the 1.x releases built without PUGIXML_COMPACT. The
// layout is compared with pugixml's own accessors on a small document once per
// process: when it differs, the views use the accessors, which costs speed only.
namespace xmlrecord {

// The leading fields of pugixml's attribute and node records.
struct Attr {
  std::uintptr_t header;
  char* name;
  char* value;
  Attr* prevCyclic;
  Attr* next;
};
struct Node {
  std::uintptr_t header;
  char* name;
  char* value;
  Node* parent;
  Node* firstChild;
  Node* prevCyclic;
  Node* next;
  Attr* firstAttr;
};

// Reads a field of a record by copying its bytes (the record is pugixml's object, not one of these).
template <class T>
inline T Field(const void* record, std::size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
  return v;
}

// True when the layout of this process's pugixml matched the mirror above.
bool Readable();
// True when the records are read directly (the layout matched); false: through the accessors.
extern bool g_direct __attribute__((visibility("hidden")));
inline bool Direct() { return g_direct; }
// Tests walk both ways: false uses the accessors; true reads the records again
// when the layout matched. Returns the previous setting.
bool UseRecords(bool on);

// A text field of record `p` ("" for none): read directly, or through the
// `accessor` of pugixml's handle type Handle.
template <class Handle, class Record>
inline const char* Text(Record* p, std::size_t offset, const char* (Handle::*accessor)() const) {
  if (!Direct()) return (Handle(p).*accessor)();
  const char* s = Field<const char*>(p, offset);
  return s ? s : "";
}
// A link field of record `p` (another record, or null): read directly, or
// through the `accessor` of pugixml's handle type Handle.
template <class Handle, class Record, class Target>
inline auto Link(Record* p, std::size_t offset, Target (Handle::*accessor)() const) {
  if (!Direct()) return (Handle(p).*accessor)().internal_object();
  return Field<decltype(std::declval<Target>().internal_object())>(p, offset);
}

}  // namespace xmlrecord

// An attribute of a loaded document, or none. Name, Value and Next are asked
// of an attribute, never of none.
class XmlAttr {
 public:
  XmlAttr() = default;
  explicit XmlAttr(pugi::xml_attribute a) : p_(a.internal_object()) {}
  explicit operator bool() const { return p_ != nullptr; }
  const char* Name() const { return xmlrecord::Text(p_, offsetof(xmlrecord::Attr, name), &pugi::xml_attribute::name); }
  const char* Value() const { return xmlrecord::Text(p_, offsetof(xmlrecord::Attr, value), &pugi::xml_attribute::value); }
  XmlAttr Next() const {
    return XmlAttr(xmlrecord::Link(p_, offsetof(xmlrecord::Attr, next), &pugi::xml_attribute::next_attribute));
  }

 private:
  friend class XmlNode;
  explicit XmlAttr(pugi::xml_attribute_struct* p) : p_(p) {}
  pugi::xml_attribute_struct* p_ = nullptr;
};

// A node of a loaded document, or none. Name ("" for a text node),
// FirstChild, Next and FirstAttr are asked of a node, never of none.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node n) : p_(n.internal_object()) {}
  explicit operator bool() const { return p_ != nullptr; }
  const char* Name() const { return xmlrecord::Text(p_, offsetof(xmlrecord::Node, name), &pugi::xml_node::name); }
  XmlNode FirstChild() const {
    return XmlNode(xmlrecord::Link(p_, offsetof(xmlrecord::Node, firstChild), &pugi::xml_node::first_child));
  }
  XmlNode Next() const { return XmlNode(xmlrecord::Link(p_, offsetof(xmlrecord::Node, next), &pugi::xml_node::next_sibling)); }
  XmlAttr FirstAttr() const {
    return XmlAttr(xmlrecord::Link(p_, offsetof(xmlrecord::Node, firstAttr), &pugi::xml_node::first_attribute));
  }
  pugi::xml_node Pugi() const { return pugi::xml_node(p_); }

 private:
  explicit XmlNode(pugi::xml_node_struct* p) : p_(p) {}
  pugi::xml_node_struct* p_ = nullptr;
};

// Identical texts of one file (units, default texts, option texts) converted
// once and shared. The keys point into the loaded document; an open-addressing
// table with a word-wise hash finds them (a definition asks tens of thousands
// of times). Records get their texts through Defer and Flush, which updates
// each text's reference count once for all the records it is written to (see
// defstore/textcopies.h). A deferred target must stay where it is until
// Flush: a list holding targets flushes before it grows (Append).
class CTextPool {
 public:
  // Gives `target` the text `utf8` when Flush runs.
  void Defer(QString* target, std::string_view utf8) { pending_.push_back({Intern(utf8), target}); }
  // Writes the deferred texts in the order they were deferred, then forgets them.
  void Flush();

  struct Key {
    std::uint64_t hash = 0;
    std::uint64_t head[2] = {0, 0};  // the first sixteen bytes
  };

 private:
  struct Slot {
    Key key;
    const char* data = nullptr;  // the text in the document
    std::size_t size = 0;
    std::uint32_t text = 0;      // 1 + index in texts_; 0: the slot is free
  };
  struct Pending {
    std::uint32_t text;
    QString* target;
  };
  std::uint32_t Intern(std::string_view utf8);
  void Grow();

  std::vector<Slot> slots_;
  std::vector<QString> texts_;
  std::vector<Pending> pending_;
  std::vector<qsizetype> uses_;       // per text, while flushing
  std::vector<CTextCopies> copies_;   // per text, while flushing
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
  void Fail(XmlNode at, const QString& what) { Fail(at.Pugi(), what); }
  // Logs the fault as an error line: "<file>:<line>: <what>; <consequence>".
  void Report(const char* consequence) const;

  // Scalar readers: `out` is changed only when the attribute is present and valid.
  // `a` is an attribute of node `n` (null: nothing is read).
  void Int(pugi::xml_node n, pugi::xml_attribute a, int& out) {            // decimal or 0x hexadecimal, 32-bit signed
    if (a) IntValue(XmlNode(n), a.name(), a.value(), out);
  }
  void Unsigned(pugi::xml_node n, pugi::xml_attribute a, unsigned& out) {  // decimal or 0x hexadecimal, 32-bit unsigned
    if (a) UnsignedValue(XmlNode(n), a.name(), a.value(), out);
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
  // as the walks through XmlNode and XmlAttr find them.
  void IntValue(XmlNode at, const char* name, const char* value, int& out) {
    long long v;
    if (ParseInt64(value, v) && v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int>(v);
    else NotANumber(at, name, value, "a 32-bit signed number");
  }
  void UnsignedValue(XmlNode at, const char* name, const char* value, unsigned& out) {
    long long v;
    if (ParseInt64(value, v) && v >= 0 && v <= UINT32_MAX) out = static_cast<unsigned>(v);
    else NotANumber(at, name, value, "a 32-bit unsigned number");
  }
  // The UTF-8 text as it stands in the document, valid while the file is
  // loaded; false, with a fault, when it is too long.
  bool TextValue(XmlNode at, const char* name, const char* value, std::string_view& out) {
    constexpr size_t kMaxBytes = static_cast<size_t>(kMaxTextChars) * 4;  // at most four UTF-8 bytes a character
    const size_t size = ::strnlen(value, kMaxBytes + 1);
    if (size <= kMaxBytes) {
      out = std::string_view(value, size);
      return true;
    }
    TooLong(at, name);
    return false;
  }
  void TextValue(XmlNode at, const char* name, const char* value, QString& out) {
    std::string_view s;
    if (TextValue(at, name, value, s)) out = FromUtf8(s);
  }
  // A text that many entries of the file repeat (a unit, an option text):
  // converted once per file and written by Pool().Flush().
  void SharedTextValue(XmlNode at, const char* name, const char* value, QString& out) {
    std::string_view s;
    if (TextValue(at, name, value, s)) pool_.Defer(&out, s);
  }
  CTextPool& Pool() { return pool_; }

  // Counts a list entry; a fault once a list grows beyond kMaxListEntries.
  bool Count(pugi::xml_node at, int& count) { return Count(XmlNode(at), count); }
  bool Count(XmlNode at, int& count) {
    if (++count <= kMaxListEntries) return true;
    TooMany(at);
    return false;
  }
  // The root must be the named element.
  bool ExpectRoot(const char* name);
  // An attribute this schema does not know (logged, not a fault).
  void Unknown(pugi::xml_node n, pugi::xml_attribute a) const { Unknown(XmlNode(n), a.name()); }
  void Unknown(XmlNode n, const char* name) const;

 private:
  QString Where(pugi::xml_node n) const;
  void NotANumber(XmlNode at, const char* name, const char* value, const char* what);
  void TooLong(XmlNode at, const char* name);
  void TooMany(XmlNode at);

  const CXmlFile& file_;
  QString fault_;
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

// The first element from `n` on (n itself, then its following siblings) named `name`.
template <size_t N>
inline XmlNode NextNamed(XmlNode n, const char (&name)[N]) {
  for (; n; n = n.Next())
    if (Is(n.Name(), name)) return n;
  return {};
}

// Iterates the child elements named `name`: for (auto c = FirstNamed(g, "Code"); c; c = AfterNamed(c, "Code")).
template <size_t N>
inline XmlNode FirstNamed(XmlNode parent, const char (&name)[N]) {
  return NextNamed(parent.FirstChild(), name);
}
template <size_t N>
inline XmlNode AfterNamed(XmlNode n, const char (&name)[N]) {
  return NextNamed(n.Next(), name);
}

// Reads every <tag> child of `parent` into a list with `read(node, T&)`;
// stops at the first fault (the reader keeps it) or at kMaxListEntries.
// Each item is filled in place and then moved into the list, so `read` must
// not defer a text into a field of the item itself (the pointer would dangle
// after the move); a text deferred into a list the item owns is fine (moving
// keeps its memory). Lists whose own elements take deferred texts grow
// through Append.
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

// Appends a default element to a list whose elements may be targets of
// deferred texts: when the list must grow (and so move its elements) the
// deferred texts are written first.
template <class T>
T& Append(CXmlReader& rd, std::vector<T>& list) {
  if (list.size() == list.capacity()) rd.Pool().Flush();
  return list.emplace_back();
}

// Hands what was read to the caller when the reader saw no fault (1), its
// deferred texts written; otherwise logs the fault with its consequence and
// leaves the target as it was (0).
template <class T>
int Deliver(CXmlReader& rd, T&& value, std::remove_reference_t<T>* target, const char* consequence) {
  if (!rd.Ok()) {
    rd.Report(consequence);
    return 0;
  }
  rd.Pool().Flush();
  *target = std::forward<T>(value);
  return 1;
}

}  // namespace defstore
