/*
 * Looks up texts by number in the current language. The folder's languages.ini gives the list, the
 * *.txt files of a language give its table, and settings.ini in the user folder keeps the chosen
 * index. Loading is lazy: callers take the mutex and run EnsureLoadedLocked, which reads list and
 * table once, until SetLanguageFolder or LoadLanguageTexts asks for a fresh read. Folder,
 * ReadTexts and the functions ending in Locked take no lock themselves and rely on the caller's.
 */
#include "textbank/lanservices.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <mutex>

#include "log/log.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

constexpr int kMaxLanguages = 64;               // sections read from languages.ini
constexpr qint64 kMaxTextFileBytes = 16 << 20;  // a text file larger than this is refused

// Works in one pass from the left, so two backslashes followed by n give one backslash and the
// letter n, not a line break. Unknown escapes and a final backslash stay as written.
QString unescape(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const QChar n = s[i + 1];
      if (n == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (n == 't') {
        out += '\t';
        ++i;
        continue;
      }
      if (n == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

QString settingsFile() { return win::UserFolder() + "settings.ini"; }

}  // namespace

ISysLanServices::ISysLanServices() = default;
ISysLanServices::~ISysLanServices() = default;

QString ISysLanServices::Folder() const {
  return folder_.isEmpty() ? win::ProgramFolder() + "language/" : win::WithTrailingSeparator(folder_);
}

void ISysLanServices::SetLanguageFolder(const QString& folder) {
  std::unique_lock lock(mutex_);
  folder_ = folder;
  loaded_ = false;
}

bool ISysLanServices::LoadListLocked() {
  const QString ini = Folder() + "languages.ini";
  languages_.clear();
  for (int i = 0; i < kMaxLanguages; ++i) {
    const QString sec = QString("Language%1").arg(i);
    const QString folder = GetPrivateProfileString(sec, "Folder", QString(), ini);
    // The first section without a folder ends the list: with Language0 and Language2 present, only
    // Language0 is read. Stopping here and below, instead of skipping, keeps a position in
    // languages_ equal to its section number.
    if (folder.isEmpty()) break;
    if (!win::IsSafePathComponent(folder)) {
      CLog::Instance()->Error("language list %s: folder of [%s] is not a plain name", qUtf8Printable(ini),
                              qUtf8Printable(sec));
      break;
    }
    tagLanInfo l;
    l.folder = folder;
    l.name = GetPrivateProfileString(sec, "Name", folder, ini);
    l.fileName = GetPrivateProfileString(sec, "File", QString(), ini);
    l.suffix = GetPrivateProfileString(sec, "Suffix", QString(), ini);
    l.flag = static_cast<std::uint8_t>(GetPrivateProfileInt(sec, "Flag", 0, ini) != 0);
    l.id = GetPrivateProfileInt(sec, "Id", i, ini);
    languages_.push_back(l);
  }
  if (languages_.empty()) {
    CLog::Instance()->Error("no language is installed (%s)", qUtf8Printable(ini));
    return false;
  }
  int index = GetPrivateProfileInt("Language", "Index", -1, settingsFile());
  // A stored index can lie outside a list that has since become shorter. With nothing stored, -1
  // falls through to the list's default, and a default out of range falls to 0, so current_ is a
  // valid position when this returns true.
  if (index < 0 || index >= static_cast<int>(languages_.size()))
    index = GetPrivateProfileInt("Languages", "Default", 0, ini);
  if (index < 0 || index >= static_cast<int>(languages_.size())) index = 0;
  current_ = index;
  return true;
}

bool ISysLanServices::ReadTexts(const tagLanInfo& lang, TextTable& out) const {
  const QDir dir(Folder() + lang.folder);
  // Sorting by name settles which definition of a repeated number wins: a.txt is read before
  // b.txt.
  const QStringList files = dir.entryList({"*.txt"}, QDir::Files, QDir::Name);
  bool any = false;
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxTextFileBytes) {
      CLog::Instance()->Error("language texts %s cannot be read", qUtf8Printable(f.fileName()));
      continue;
    }
    // One readable file is enough for success, even if it holds no usable line.
    any = true;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    int lineNo = 0;
    for (QString line : lines) {
      ++lineNo;
      // Only the carriage return is cut from the text, because blanks at its end belong to it.
      if (line.endsWith('\r')) line.chop(1);
      const QString t = line.trimmed();
      if (t.isEmpty() || t.startsWith('#')) continue;
      const qsizetype eq = line.indexOf('=');
      bool ok = false;
      const int number = eq > 0 ? line.left(eq).trimmed().toInt(&ok) : 0;
      if (!ok) {
        CLog::Instance()->Error("%s:%d: not a \"number=text\" line", qUtf8Printable(f.fileName()), lineNo);
        continue;
      }
      if (!out.emplace(number, unescape(line.mid(eq + 1))).second)
        CLog::Instance()->Error("%s:%d: text %d is defined twice; the first stays", qUtf8Printable(f.fileName()),
                                lineNo, number);
    }
  }
  return any;
}

void ISysLanServices::EnsureLoadedLocked() {
  if (loaded_) return;
  // Set before reading, so that a failed load is not repeated at every lookup; texts_ is then
  // empty and lookups return "#" and the number.
  loaded_ = true;
  texts_.clear();
  if (!LoadListLocked()) return;
  ReadTexts(languages_[static_cast<size_t>(current_)], texts_);
}

int ISysLanServices::LoadLanguageTexts() {
  std::unique_lock lock(mutex_);
  loaded_ = false;
  EnsureLoadedLocked();
  return static_cast<int>(texts_.size());
}

QString ISysLanServices::GetLanText(int number) {
  {
    std::shared_lock lock(mutex_);
    if (loaded_) {
      const auto it = texts_.find(number);
      return it != texts_.end() ? it->second : QString("#%1").arg(number);
    }
  }
  // The shared lock cannot be upgraded and is released first. Another thread may load in between,
  // so EnsureLoadedLocked tests the flag again.
  std::unique_lock lock(mutex_);
  EnsureLoadedLocked();
  const auto it = texts_.find(number);
  return it != texts_.end() ? it->second : QString("#%1").arg(number);
}

int ISysLanServices::GetCurLanguage() {
  std::unique_lock lock(mutex_);
  EnsureLoadedLocked();
  return current_;
}

int ISysLanServices::SetCurLanguage(int index) {
  std::unique_lock lock(mutex_);
  EnsureLoadedLocked();
  if (index < 0 || index >= static_cast<int>(languages_.size())) return 0;
  // Filled apart from texts_, so that a folder without readable files leaves the current texts,
  // index and stored choice untouched.
  TextTable fresh;
  if (!ReadTexts(languages_[static_cast<size_t>(index)], fresh)) return 0;
  texts_.swap(fresh);
  current_ = index;
  WritePrivateProfileString("Language", "Index", QString::number(index), settingsFile());
  return 1;
}

// The pointer leads into the service's own vector, which the next reload clears and refills.
const std::vector<tagLanInfo>* ISysLanServices::GetLanguageList() {
  std::unique_lock lock(mutex_);
  EnsureLoadedLocked();
  return &languages_;
}

const tagLanInfo* ISysLanServices::GetCurLanguageInfo() {
  std::unique_lock lock(mutex_);
  EnsureLoadedLocked();
  if (languages_.empty()) return nullptr;
  return &languages_[static_cast<size_t>(current_)];
}

std::vector<int> ISysLanServices::TextNumbers(int index) {
  std::unique_lock lock(mutex_);
  EnsureLoadedLocked();
  std::vector<int> numbers;
  if (index < 0 || index >= static_cast<int>(languages_.size())) return numbers;
  TextTable table;
  if (index == current_) {
    table = texts_;
  } else {
    ReadTexts(languages_[static_cast<size_t>(index)], table);
  }
  numbers.reserve(table.size());
  for (const auto& kv : table) numbers.push_back(kv.first);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}
