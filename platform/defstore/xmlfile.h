// One loaded XML definition file and the checked readers of its attributes.
//
// Faults are reported once per read operation: a reader collects the first
// fault (file, line, element, what is wrong) and the caller logs it and
// drops what it read.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <type_traits>
#include <utility>
#include <vector>
#include <pugixml.hpp>

namespace defstore {

// Bounds on what a definition file may make us hold.
constexpr qint64 kMaxFileBytes = 64LL << 20;   // larger files are refused
constexpr int kMaxListEntries = 65536;         // codes per file, entries per list
constexpr int kMaxOptionDepth = 3;             // option, sub-option, sub-sub-option
constexpr int kMaxTextChars = 4096;            // one attribute text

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

// Identical texts of one file (units, option texts, group names) converted
// once and shared. The keys point into the loaded document. An open-addressing
// table with a byte hash: a definition asks it tens of thousands of times.
class CTextPool {
 public:
  QString Get(const char* utf8);

 private:
  struct Slot {
    const char* key = nullptr;  // null: free
    std::size_t size = 0;
    std::size_t hash = 0;
    QString text;
  };
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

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
  // Logs the fault as an error line: "<file>:<line>: <what>; <consequence>".
  void Report(const char* consequence) const;

  // Scalar readers: `out` is changed only when the attribute is present and valid.
  // `a` is an attribute of node `n` (null: nothing is read).
  void Int(pugi::xml_node n, pugi::xml_attribute a, int& out);            // decimal or 0x hexadecimal, 32-bit signed
  void Unsigned(pugi::xml_node n, pugi::xml_attribute a, unsigned& out);  // decimal or 0x hexadecimal, 32-bit unsigned
  void Float(pugi::xml_node n, pugi::xml_attribute a, float& out);
  void Text(pugi::xml_node n, pugi::xml_attribute a, QString& out);
  // A text that many entries of the file repeat (a unit, an option text): converted once per file.
  void SharedText(pugi::xml_node n, pugi::xml_attribute a, QString& out) {
    if (const char* s = TextRef(n, a)) out = pool_.Get(s);
  }
  CTextPool& Pool() { return pool_; }
  // The same, looked up by name on a node.
  void Int(pugi::xml_node n, const char* name, int& out) { Int(n, n.attribute(name), out); }
  void Unsigned(pugi::xml_node n, const char* name, unsigned& out) { Unsigned(n, n.attribute(name), out); }
  void Float(pugi::xml_node n, const char* name, float& out) { Float(n, n.attribute(name), out); }
  void Text(pugi::xml_node n, const char* name, QString& out) { Text(n, n.attribute(name), out); }
  // The UTF-8 text of an attribute as it stands in the document (null when
  // the attribute is absent or, with a fault, too long); valid while the file is loaded.
  const char* TextRef(pugi::xml_node n, pugi::xml_attribute a);
  // A required attribute: a fault when it is missing or empty.
  void RequiredText(pugi::xml_node n, const char* name, QString& out);
  void RequiredInt(pugi::xml_node n, const char* name, int& out);
  void RequiredUnsigned(pugi::xml_node n, const char* name, unsigned& out);

  // Counts a list entry; a fault once a list grows beyond kMaxListEntries.
  bool Count(pugi::xml_node at, int& count);
  // The root must be the named element.
  bool ExpectRoot(const char* name);
  // An attribute this schema does not know (logged, not a fault).
  void Unknown(pugi::xml_node n, pugi::xml_attribute a) const;

 private:
  QString Where(pugi::xml_node n) const;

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

// The first element from `n` on (n itself, then its following siblings) named `name`.
template <size_t N>
inline pugi::xml_node NextNamed(pugi::xml_node n, const char (&name)[N]) {
  for (; n; n = n.next_sibling())
    if (Is(n.name(), name)) return n;
  return {};
}

// Iterates the child elements named `name`: for (auto c = FirstNamed(g, "Code"); c; c = AfterNamed(c, "Code")).
template <size_t N>
inline pugi::xml_node FirstNamed(pugi::xml_node parent, const char (&name)[N]) {
  return NextNamed(parent.first_child(), name);
}
template <size_t N>
inline pugi::xml_node AfterNamed(pugi::xml_node n, const char (&name)[N]) {
  return NextNamed(n.next_sibling(), name);
}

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
// otherwise logs the fault with its consequence and leaves the target as it was (0).
template <class T>
int Deliver(CXmlReader& rd, T&& value, std::remove_reference_t<T>* target, const char* consequence) {
  if (!rd.Ok()) {
    rd.Report(consequence);
    return 0;
  }
  *target = std::forward<T>(value);
  return 1;
}

// Strict number parsing: optional blanks, sign, decimal digits, or "0x"/"0X"
// and hexadecimal digits; nothing else. False on anything else or overflow.
bool ParseInt64(const char* s, long long& out);
// A finite decimal number (blanks around it and a leading '+' allowed), read
// without regard to the locale. False on anything else.
bool ParseDouble(const char* s, double& out);

}  // namespace defstore
