/*
 * Reads and edits INI files under the Windows profile function names. Nothing is cached: a call
 * takes the lock, resolves the path and loads the whole file into a list of classified lines.
 * Readers search that list. A write changes or removes lines in it, then save() writes the full
 * list back through a temporary file, so comments, blank lines and order survive an edit. Loading
 * and saving happen under one hold of the lock, so two writes in this process cannot lose each
 * other's changes.
 */
#include "win/profile.h"

#include <QFile>
#include <QSaveFile>
#include <mutex>
#include <vector>

#include "win/codepage.h"
#include "win/paths.h"

namespace {

// Every profile access goes through one lock: reads are short, and a write
// must not interleave with another write of the same file.
std::mutex g_profileMutex;

// save() writes raw alone, so a new name or value reaches the file only if the line is rebuilt
// through parseLine(). Other marks lines that lookups skip: blanks, comments and lines without a
// key name.
struct IniLine {
  enum Kind { Other, Section, Key };
  Kind kind = Other;
  QString raw;    // the line as it stands in the file (without its ending)
  QString name;   // section name or key name, trimmed
  QString value;  // key value, trimmed and unquoted
};

// What load() noticed about the file's form, so that save() can write the same form back. The
// defaults serve a file that does not exist yet: UTF-8 without a mark, CRLF endings.
struct IniFile {
  std::vector<IniLine> lines;
  bool exists = false;
  bool ansi = false;     // the file was GBK, not UTF-8
  bool bom = false;      // the file began with a UTF-8 byte-order mark
  QString eol = "\r\n";  // the line ending the file uses
};

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString unquote(const QString& v) {
  // The size check keeps a value that is one quote character from matching itself as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

IniLine parseLine(const QString& raw) {
  IniLine l;
  l.raw = raw;
  const QString t = raw.trimmed();
  if (t.isEmpty() || t.startsWith(';')) return l;
  if (t.startsWith('[')) {
    const qsizetype close = t.indexOf(']');
    l.kind = IniLine::Section;
    // A header without its bracket still counts: "[abc" names the section abc. Text after the
    // bracket is ignored.
    l.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return l;
  }
  l.kind = IniLine::Key;
  const qsizetype eq = t.indexOf('=');
  // A line without '=' is a key with an empty value, so reading it gives an empty string and not
  // the default.
  if (eq < 0) {
    l.name = t;
  } else {
    l.name = t.left(eq).trimmed();
    // Trimming comes before unquoting, so blanks inside the quotes survive.
    l.value = unquote(t.mid(eq + 1).trimmed());
  }
  if (l.name.isEmpty()) l.kind = IniLine::Other;
  return l;
}

IniFile load(const QString& path) {
  IniFile f;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return f;
  f.exists = true;
  const QByteArray bytes = file.readAll();
  f.bom = bytes.startsWith("\xEF\xBB\xBF");
  const QString text = win::DecodeText(bytes, &f.ansi);
  // One CRLF anywhere makes the whole file CRLF on the next save; LF is kept only when no CRLF
  // occurs.
  f.eol = text.contains("\r\n") || !text.contains('\n') ? "\r\n" : "\n";
  QStringList rows = text.split('\n');
  // save() ends every line itself, so keeping this empty row would add a blank line at each write.
  if (!rows.isEmpty() && rows.back().isEmpty()) rows.pop_back();  // text ended with a line ending
  f.lines.reserve(static_cast<size_t>(rows.size()));
  for (QString& r : rows) {
    if (r.endsWith('\r')) r.chop(1);
    f.lines.push_back(parseLine(r));
  }
  return f;
}

bool save(const QString& path, const IniFile& f) {
  QString text;
  for (const IniLine& l : f.lines) {
    text += l.raw;
    text += f.eol;
  }
  QByteArray bytes;
  if (f.ansi) {
    bytes = win::UnicodeToAnsi(text);
  } else {
    if (f.bom) bytes = "\xEF\xBB\xBF";
    bytes += text.toUtf8();
  }
  // The old file is replaced only by commit(), so a failure before it leaves the old content in
  // place.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

// Index of the first section header with that name, or -1.
qsizetype findSection(const IniFile& f, const QString& section) {
  for (size_t i = 0; i < f.lines.size(); ++i)
    if (f.lines[i].kind == IniLine::Section && sameName(f.lines[i].name, section)) return static_cast<qsizetype>(i);
  return -1;
}

// One past the last line of the section whose header is at `header`.
size_t sectionEnd(const IniFile& f, qsizetype header) {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < f.lines.size() && f.lines[i].kind != IniLine::Section) ++i;
  return i;
}

// The pointer leads into f.lines: it is valid only while f lives and its lines are not changed.
const IniLine* findKey(const IniFile& f, const QString& section, const QString& key) {
  const qsizetype h = findSection(f, section);
  if (h < 0) return nullptr;
  for (size_t i = static_cast<size_t>(h) + 1, e = sectionEnd(f, h); i < e; ++i)
    if (f.lines[i].kind == IniLine::Key && sameName(f.lines[i].name, key)) return &f.lines[i];
  return nullptr;
}

// Line breaks inside a name or value would turn into lines of their own.
QString oneLine(QString s) {
  s.replace('\r', ' ');
  s.replace('\n', ' ');
  return s;
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const IniFile f = load(win::ResolvePath(file));
  const IniLine* l = findKey(f, section, key);
  return l ? l->value : def;
}

// Takes no lock of its own, because GetPrivateProfileString takes it and a std::mutex must not be
// locked twice by one thread. A missing key and an empty value both give def, but text without
// leading digits gives 0.
int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file) {
  const QString v = GetPrivateProfileString(section, key, QString(), file);
  if (v.isEmpty()) return def;
  qsizetype i = 0;
  while (i < v.size() && v[i].isSpace()) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  int base = 10;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  long long n = 0;
  for (; i < v.size(); ++i) {
    const char16_t c = v[i].toLower().unicode();
    const int d = (c >= u'0' && c <= u'9') ? c - u'0' : (base == 16 && c >= u'a' && c <= u'f') ? c - u'a' + 10 : -1;
    if (d < 0 || d >= base) break;
    n = n * base + d;
    if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;  // saturate; the result wraps to 32 bits as on Windows
  }
  const auto u = static_cast<std::uint32_t>(n);
  // Negating as unsigned wraps in a defined way: "-17" becomes 4294967279, which is -17 as an int.
  return static_cast<int>(negative ? 0u - u : u);
}

BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const QString path = win::ResolvePath(file);
  IniFile f = load(path);
  const QString sec = oneLine(section).trimmed();
  const qsizetype h = findSection(f, sec);

  // Null and empty differ here: a null key or value means delete, an empty value is written as
  // "key=".
  if (key.isNull()) {  // delete the section
    if (h < 0) return TRUE;
    // The comments and blank lines up to the next header go too.
    f.lines.erase(f.lines.begin() + h, f.lines.begin() + static_cast<qsizetype>(sectionEnd(f, h)));
    return save(path, f) ? TRUE : FALSE;
  }
  const QString k = oneLine(key).trimmed();
  const QString line = k + "=" + oneLine(value);

  if (h < 0) {
    if (value.isNull()) return TRUE;
    f.lines.push_back(parseLine("[" + sec + "]"));
    f.lines.push_back(parseLine(line));
    return save(path, f) ? TRUE : FALSE;
  }

  const size_t end = sectionEnd(f, h);
  // Starting at the header puts the first key of an empty section right below it. With [A], x=1, a
  // blank line and [B], lastKey ends at x=1, so a new key lands before the blank line.
  size_t lastKey = static_cast<size_t>(h);
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    IniLine& l = f.lines[i];
    if (l.kind != IniLine::Key) continue;
    if (sameName(l.name, k)) {
      if (value.isNull()) {
        f.lines.erase(f.lines.begin() + static_cast<qsizetype>(i));
      } else {
        l = parseLine(l.name + "=" + oneLine(value));  // the file's spelling of the key stays
      }
      return save(path, f) ? TRUE : FALSE;
    }
    lastKey = i;
  }
  if (value.isNull()) return TRUE;
  f.lines.insert(f.lines.begin() + static_cast<qsizetype>(lastKey) + 1, parseLine(line));
  return save(path, f) ? TRUE : FALSE;
}

QStringList GetPrivateProfileSectionNames(const QString& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const IniFile f = load(win::ResolvePath(file));
  QStringList names;
  for (const IniLine& l : f.lines) {
    if (l.kind != IniLine::Section) continue;
    bool seen = false;
    for (const QString& n : names) seen = seen || sameName(n, l.name);
    if (!seen) names << l.name;
  }
  return names;
}

namespace {
// fn runs while the lock is held, so it must not call a profile function.
template <class Fn>
void forEachKey(const QString& section, const QString& file, Fn fn) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const IniFile f = load(win::ResolvePath(file));
  const qsizetype h = findSection(f, section);
  if (h < 0) return;
  for (size_t i = static_cast<size_t>(h) + 1, e = sectionEnd(f, h); i < e; ++i)
    if (f.lines[i].kind == IniLine::Key) fn(f.lines[i]);
}
}  // namespace

QStringList GetPrivateProfileKeys(const QString& section, const QString& file) {
  QStringList keys;
  forEachKey(section, file, [&](const IniLine& l) {
    for (const QString& k : keys)
      if (sameName(k, l.name)) return;
    keys << l.name;
  });
  return keys;
}

// Repeated keys are all listed here, unlike in GetPrivateProfileKeys, and values come out without
// their quotes.
QStringList GetPrivateProfileSection(const QString& section, const QString& file) {
  QStringList rows;
  forEachKey(section, file, [&](const IniLine& l) { rows << l.name + "=" + l.value; });
  return rows;
}
