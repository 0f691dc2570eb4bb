#include "win/profile.h"

#include <sys/stat.h>

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "win/atomicsave.h"
#include "win/codepage.h"
#include "win/paths.h"

namespace {

Q_LOGGING_CATEGORY(lcProfile, "zelk.profile")

// Every profile access goes through one lock: reads are short, and a write
// must not interleave with another write of the same file. The lock also
// guards the cache of parsed files.
std::mutex g_profileMutex;

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");
// Line endings and the empty text, shared by every line that has them.
const QByteArray kCrLf("\r\n");
const QByteArray kLf("\n");
const QByteArray kEmpty("");

struct IniLine {
  enum Kind { Other, Section, Key };
  Kind kind = Other;
  QString text;   // a line made by a write, decoded (without its ending); empty for a read line
  QString name;   // section name or key name, trimmed
  QString value;  // key value, trimmed and unquoted
  // The line's bytes as they stand in the file (for a read line, a view of
  // its file's source, which the file keeps); null for a line made by a write.
  QByteArray bytes;
  QByteArray ending;  // the line ending that followed it in the file ("" for a last line without one)
};

struct IniFile {
  // The bytes the file was read from (after its byte-order mark): the read
  // lines' bytes point into them, so they live as long as any copy of the file.
  QByteArray source;
  std::vector<IniLine> lines;
  bool exists = false;
  bool tooLarge = false;    // over kMaxProfileFileBytes: not read
  bool ansi = false;        // the file was GBK, not UTF-8
  QByteArray bom;           // the UTF-8 byte-order mark the file began with, if any
  QByteArray utf16;         // the UTF-16 byte-order mark of a UTF-16 file (its text is held as UTF-8)
  QByteArray eol = "\r\n";  // the line ending of lines a write adds
  // Each section name (case-folded) to its first header line, made once when
  // a file is read; empty and unused once a write changes the lines.
  QHash<QString, qsizetype> sectionIndex;
  bool indexed = false;
};

// A parsed file kept while it does not change: its identity at the read.
struct CachedFile {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::shared_ptr<const IniFile> file;
};

// Files whose modification time lies closer than this to the moment they are
// read are not kept: a later change within the same time-stamp tick (coarse
// on many file systems) could not be told from the state that was read.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;
// The cache keeps at most this many files and this many bytes of them.
constexpr int kMaxCachedFiles = 32;
constexpr qint64 kMaxCachedBytes = 64LL * 1024 * 1024;

QHash<QString, CachedFile> g_cache;
qint64 g_cachedBytes = 0;

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringView unquote(QStringView v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

// (views of the line's text: only the name and the value are copied)
IniLine parseLine(const QString& text) {
  IniLine l;
  l.text = text;
  const QStringView t = QStringView(text).trimmed();
  if (t.isEmpty() || t.startsWith(u';')) return l;
  if (t.startsWith(u'[')) {
    const qsizetype close = t.indexOf(u']');
    l.kind = IniLine::Section;
    l.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed().toString();
    return l;
  }
  l.kind = IniLine::Key;
  const qsizetype eq = t.indexOf(u'=');
  if (eq < 0) {
    l.name = t.toString();
  } else {
    l.name = t.left(eq).trimmed().toString();
    l.value = unquote(t.mid(eq + 1).trimmed()).toString();
  }
  if (l.name.isEmpty()) l.kind = IniLine::Other;
  return l;
}

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Parses the file's bytes. Each line keeps its own bytes and ending, so that
// a write puts back every line it does not change exactly as it was, whatever
// bytes it holds.
IniFile parse(const QByteArray& all) {
  IniFile f;
  f.exists = true;
  QByteArray body = all;
  if (body.startsWith(kUtf8Bom) && win::IsValidUtf8(body.mid(kUtf8Bom.size()))) {
    f.bom = kUtf8Bom;
    body.remove(0, kUtf8Bom.size());
  } else if (body.startsWith(kUtf16LeBom) || body.startsWith(kUtf16BeBom)) {
    // A UTF-16 file is read as the same text in UTF-8 and written back in
    // UTF-16 with its mark; bytes marked so that are none stay bytes.
    const QByteArray mark = body.left(2);
    QStringDecoder decode(mark == kUtf16LeBom ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                          QStringDecoder::Flag::Stateless);
    const QString text = decode(QByteArrayView(body).sliced(2));
    if (!decode.hasError() && body.size() % 2 == 0) {
      f.utf16 = mark;
      body = text.toUtf8();
    }
  }
  f.source = body;
  f.ansi = !win::IsValidUtf8(body);
  f.eol = body.contains("\r\n") || !body.contains('\n') ? "\r\n" : "\n";
  // Room for every line at once: the lines are never moved while read.
  f.lines.reserve(static_cast<std::size_t>(body.count('\n')) + 1);
  f.sectionIndex.reserve(static_cast<qsizetype>(body.count('[')));
  qsizetype start = 0;
  while (start < body.size()) {
    const qsizetype lf = body.indexOf('\n', start);
    const qsizetype stop = lf < 0 ? body.size() : lf;
    qsizetype textEnd = stop;
    if (lf >= 0 && textEnd > start && body.at(textEnd - 1) == '\r') --textEnd;
    // A view of the source, not a copy: one allocation less for every line.
    const QByteArray bytes = QByteArray::fromRawData(f.source.constData() + start, textEnd - start);
    IniLine l = parseLine(f.ansi ? win::AnsiToUnicode(bytes) : QString::fromUtf8(bytes));
    l.text = QString();  // a read line is written back from its bytes
    l.bytes = bytes.isNull() ? kEmpty : bytes;
    l.ending = lf < 0 ? kEmpty : (textEnd < lf ? kCrLf : kLf);
    if (l.kind == IniLine::Section) {
      const QString folded = l.name.toCaseFolded();
      if (!f.sectionIndex.contains(folded)) f.sectionIndex.insert(folded, static_cast<qsizetype>(f.lines.size()));
    }
    f.lines.push_back(std::move(l));
    start = lf < 0 ? body.size() : lf + 1;
  }
  f.indexed = true;
  return f;
}

// The file's bytes, memory taken as they come (from the size it had when it
// was looked at): at most kMaxProfileFileBytes + 1, so that a file that grew
// past the limit shows it.
QByteArray readBounded(QFile& file, qint64 expected) {
  constexpr qint64 kPieceBytes = 64 * 1024;
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(std::min(expected, kMaxProfileFileBytes) + 1));
  char piece[kPieceBytes];
  while (bytes.size() <= kMaxProfileFileBytes) {
    const qint64 want = std::min(kPieceBytes, kMaxProfileFileBytes + 1 - bytes.size());
    const qint64 got = file.read(piece, want);
    if (got <= 0) break;
    bytes.append(piece, static_cast<qsizetype>(got));
  }
  return bytes;
}

void forget(const QString& path) {
  const auto it = g_cache.find(path);
  if (it == g_cache.end()) return;
  g_cachedBytes -= it->size;
  g_cache.erase(it);
}

// The file parsed, from the cache while the file is unchanged. Called with
// the profile lock held.
std::shared_ptr<const IniFile> load(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    forget(path);
    return std::make_shared<const IniFile>();
  }
  if (st.st_size > kMaxProfileFileBytes) {
    forget(path);
    qCWarning(lcProfile, "profile file %s is %lld bytes, over the limit of %lld bytes: it is not read",
              qUtf8Printable(path), static_cast<long long>(st.st_size), static_cast<long long>(kMaxProfileFileBytes));
    auto f = std::make_shared<IniFile>();
    f->exists = true;
    f->tooLarge = true;
    return f;
  }
  const auto it = g_cache.constFind(path);
  if (it != g_cache.cend() && it->device == st.st_dev && it->inode == st.st_ino && it->size == st.st_size &&
      nanoseconds(it->modified) == nanoseconds(st.st_mtim))
    return it->file;

  forget(path);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::make_shared<const IniFile>();
  const QByteArray bytes = readBounded(file, st.st_size);
  if (bytes.size() > kMaxProfileFileBytes) {  // grew since it was looked at
    qCWarning(lcProfile, "profile file %s is over the limit of %lld bytes: it is not read", qUtf8Printable(path),
              static_cast<long long>(kMaxProfileFileBytes));
    auto f = std::make_shared<IniFile>();
    f->exists = true;
    f->tooLarge = true;
    return f;
  }
  auto parsed = std::make_shared<const IniFile>(parse(bytes));
  const bool settled = nanoseconds(now) - nanoseconds(st.st_mtim) > kRacyWindowNs;
  if (settled && bytes.size() == st.st_size && bytes.size() <= kMaxCachedBytes) {
    if (g_cache.size() >= kMaxCachedFiles || g_cachedBytes + bytes.size() > kMaxCachedBytes) {
      g_cache.clear();
      g_cachedBytes = 0;
    }
    g_cache.insert(path, CachedFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, parsed});
    g_cachedBytes += st.st_size;
  }
  return parsed;
}

// The bytes of a line a write makes, in the file's encoding; false when the
// text has a character the encoding cannot hold (it would not read back).
bool encode(const IniFile& f, const QString& text, QByteArray& out) {
  if (f.ansi) {
    out = win::UnicodeToAnsi(text);
    return win::AnsiToUnicode(out) == text;
  }
  out = text.toUtf8();
  return QString::fromUtf8(out) == text;
}

bool save(const QString& path, const IniFile& f) {
  QByteArray bytes = f.bom;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    const IniLine& l = f.lines[i];
    if (!l.bytes.isNull()) {
      bytes += l.bytes;
    } else {
      QByteArray encoded;
      if (!encode(f, l.text, encoded)) {
        qCWarning(lcProfile, "profile file %s is not written: \"%s\" cannot be written in its encoding (%s)",
                  qUtf8Printable(path), qUtf8Printable(l.text), f.ansi ? "GBK" : "UTF-8");
        return false;
      }
      bytes += encoded;
    }
    // A line keeps its own ending; a line made by the write, and a last line
    // without an ending that another line now follows, get the file's.
    const bool keepsNone = l.ending.isEmpty() && !l.bytes.isNull() && i + 1 == f.lines.size();
    bytes += !l.ending.isEmpty() || keepsNone ? l.ending : f.eol;
  }
  if (!f.utf16.isEmpty()) {
    QStringEncoder encode(f.utf16 == kUtf16LeBom ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                          QStringEncoder::Flag::Stateless);
    bytes = f.utf16 + QByteArray(encode(QString::fromUtf8(bytes)));
  }
  QString why;
  if (!win::SaveBytesAtomically(path, bytes, &why)) {
    qCWarning(lcProfile, "profile file %s is not written: %s", qUtf8Printable(path), qUtf8Printable(why));
    return false;
  }
  return true;
}

// Index of the first section header with that name, or -1.
qsizetype findSection(const IniFile& f, const QString& section) {
  if (f.indexed) return f.sectionIndex.value(section.toCaseFolded(), -1);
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

// Gives the key line a new value. The key keeps its own bytes (without the
// blanks around it), so a name the encoding cannot say again stays as it
// was; false when the value cannot be written in the file's encoding.
bool replaceValue(const IniFile& f, IniLine& line, const QString& value) {
  QByteArray encodedValue;
  if (!encode(f, value, encodedValue)) return false;
  const qsizetype eq = line.bytes.indexOf('=');  // never part of a GBK or UTF-8 sequence
  const QByteArray keyBytes = (eq < 0 ? line.bytes : line.bytes.left(eq)).trimmed();
  IniLine changed = parseLine(line.name + "=" + value);
  changed.bytes = keyBytes + "=" + encodedValue;
  changed.ending = line.ending;
  line = std::move(changed);
  return true;
}

// Writes the changed file; the cache forgets it (the next read sees the new
// file).
BOOL commit(const QString& path, const IniFile& f) {
  forget(path);
  return save(path, f) ? TRUE : FALSE;
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def, const QString& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const std::shared_ptr<const IniFile> f = load(win::ResolvePath(file));
  const IniLine* l = findKey(*f, section, key);
  return l ? l->value : def;
}

CProfileSnapshot::CProfileSnapshot(const QString& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  file_ = load(win::ResolvePath(file));
}

QStringList CProfileSnapshot::SectionNames() const {
  const auto f = std::static_pointer_cast<const IniFile>(file_);
  QStringList names;
  if (!f) return names;
  QSet<QString> seen;
  for (const IniLine& l : f->lines) {
    if (l.kind != IniLine::Section) continue;
    const QString folded = l.name.toCaseFolded();
    if (!seen.contains(folded)) {
      seen.insert(folded);
      names << l.name;
    }
  }
  return names;
}

QString CProfileSnapshot::String(const QString& section, const QString& key, const QString& def) const {
  const auto f = std::static_pointer_cast<const IniFile>(file_);
  const IniLine* l = f ? findKey(*f, section, key) : nullptr;
  return l ? l->value : def;
}

int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file) {
  return ProfileIntValue(GetPrivateProfileString(section, key, QString(), file), def);
}

int ProfileIntValue(const QString& v, int def) {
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
  return static_cast<int>(negative ? 0u - u : u);
}

namespace {

enum class Applied { Failed, Unchanged, Changed };

// Applies one write to the parsed file (see WritePrivateProfileString).
// Failed when its value cannot be written in the file's encoding.
Applied applyWrite(IniFile& f, const QString& section, const QString& key, const QString& value, const QString& path) {
  const QString sec = oneLine(section).trimmed();
  const qsizetype h = findSection(f, sec);

  if (key.isNull()) {  // delete the section
    if (h < 0) return Applied::Unchanged;
    f.lines.erase(f.lines.begin() + h, f.lines.begin() + static_cast<qsizetype>(sectionEnd(f, h)));
    return Applied::Changed;
  }
  const QString k = oneLine(key).trimmed();
  const QString line = k + "=" + oneLine(value);

  if (h < 0) {
    if (value.isNull()) return Applied::Unchanged;
    f.lines.push_back(parseLine("[" + sec + "]"));
    f.lines.push_back(parseLine(line));
    return Applied::Changed;
  }

  const size_t end = sectionEnd(f, h);
  size_t lastKey = static_cast<size_t>(h);
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    IniLine& l = f.lines[i];
    if (l.kind != IniLine::Key) continue;
    if (sameName(l.name, k)) {
      if (value.isNull()) {
        f.lines.erase(f.lines.begin() + static_cast<qsizetype>(i));
      } else if (!replaceValue(f, l, oneLine(value))) {
        qCWarning(lcProfile, "profile file %s is not written: \"%s\" cannot be written in its encoding (%s)",
                  qUtf8Printable(path), qUtf8Printable(value), f.ansi ? "GBK" : "UTF-8");
        return Applied::Failed;
      }
      return Applied::Changed;
    }
    lastKey = i;
  }
  if (value.isNull()) return Applied::Unchanged;
  f.lines.insert(f.lines.begin() + static_cast<qsizetype>(lastKey) + 1, parseLine(line));
  return Applied::Changed;
}

}  // namespace

BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file) {
  return WritePrivateProfileStrings({{section, key, value}}, file);
}

BOOL WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const QString& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const QString path = win::ResolvePath(file);
  const std::shared_ptr<const IniFile> loaded = load(path);
  if (loaded->tooLarge) return FALSE;  // never rewritten from a part of it
  IniFile f = *loaded;
  f.sectionIndex.clear();  // the writes move lines: sections are looked up line by line
  f.indexed = false;
  bool changed = false;
  for (const ProfileWrite& w : writes) {
    switch (applyWrite(f, w.section, w.key, w.value, path)) {
      case Applied::Failed: return FALSE;  // nothing of the set is written
      case Applied::Changed: changed = true; break;
      case Applied::Unchanged: break;
    }
  }
  return changed ? commit(path, f) : TRUE;
}

QStringList GetPrivateProfileSectionNames(const QString& file) { return CProfileSnapshot(file).SectionNames(); }

namespace {
template <class Fn>
void forEachKey(const QString& section, const QString& file, Fn fn) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const std::shared_ptr<const IniFile> f = load(win::ResolvePath(file));
  const qsizetype h = findSection(*f, section);
  if (h < 0) return;
  for (size_t i = static_cast<size_t>(h) + 1, e = sectionEnd(*f, h); i < e; ++i)
    if (f->lines[i].kind == IniLine::Key) fn(f->lines[i]);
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

QStringList GetPrivateProfileSection(const QString& section, const QString& file) {
  QStringList rows;
  forEachKey(section, file, [&](const IniLine& l) { rows << l.name + "=" + l.value; });
  return rows;
}
