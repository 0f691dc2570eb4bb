/*
 * Finds the program and user folders and provides the path rules built on them. Folders are
 * returned with a trailing slash, so callers can append a name directly. Environment variables are
 * read at each call, while the executable's folder is determined once.
 */
#include "win/paths.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace win {
namespace {

std::mutex g_mutex;
QString g_programOverride;

QString executableFolder() {
  static const QString folder = [] {
    char buf[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return QDir::currentPath();
    buf[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(buf)).absolutePath();
  }();
  return folder;
}

QString envFolder(const char* name) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? QString() : QString::fromLocal8Bit(v);
}

// Canonical form of a path that may not exist yet: the deepest existing
// ancestor is canonicalised (symbolic links followed) and the rest appended.
QString canonicalAsFarAsExists(const QString& path) {
  QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString head = clean;
  QString tail;
  // Moves missing parts from head to tail. If only /a exists, /a/x/y ends with head /a and tail
  // x/y.
  while (!head.isEmpty() && !QFileInfo::exists(head)) {
    const qsizetype slash = head.lastIndexOf('/');
    if (slash <= 0) {
      tail = head.mid(slash + 1) + (tail.isEmpty() ? QString() : "/" + tail);
      head = "/";
      break;
    }
    tail = head.mid(slash + 1) + (tail.isEmpty() ? QString() : "/" + tail);
    head = head.left(slash);
  }
  QString canon = QFileInfo(head).canonicalFilePath();
  if (canon.isEmpty()) canon = head;
  if (tail.isEmpty()) return canon;
  return QDir::cleanPath(canon + "/" + tail);
}

}  // namespace

QString WithTrailingSeparator(const QString& folder) {
  // An empty folder stays empty, since adding a slash would turn it into the root.
  if (folder.isEmpty() || folder.endsWith('/')) return folder;
  return folder + '/';
}

// The override comes first, then ZELK_HOME, then the executable's folder.
QString ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_programOverride.isEmpty()) return g_programOverride;
  }
  const QString env = envFolder("ZELK_HOME");
  if (!env.isEmpty()) return WithTrailingSeparator(QDir(env).absolutePath());
  return WithTrailingSeparator(executableFolder());
}

void SetProgramFolder(const QString& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_programOverride = folder.isEmpty() ? QString() : WithTrailingSeparator(QDir(folder).absolutePath());
}

QString UserFolder() {
  QString f = envFolder("ZELK_USER_DIR");
  if (f.isEmpty()) {
    const QString state = envFolder("XDG_STATE_HOME");
    if (!state.isEmpty()) {
      f = state + "/zelk";
    } else {
      const QString home = envFolder("HOME");
      f = (home.isEmpty() ? QDir::tempPath() : home) + "/.local/state/zelk";
    }
  }
  f = WithTrailingSeparator(QDir(f).absolutePath());
  QDir().mkpath(f);
  return f;
}

QString UserLogFolder() {
  const QString f = UserFolder() + "log/";
  QDir().mkpath(f);
  return f;
}

QString ResolvePath(const QString& path) {
  // Backslashes become slashes first, so ".\language" also resolves against the program folder.
  // Other relative paths stay relative.
  QString p = path;
  p.replace('\\', '/');
  while (p.contains("//")) p.replace("//", "/");
  if (p == ".") return ProgramFolder();
  if (p.startsWith("./")) return ProgramFolder() + p.mid(2);
  return p;
}

QString JoinPath(const QString& folder, const QString& part) {
  QString a = folder;
  a.replace('\\', '/');
  QString b = part;
  b.replace('\\', '/');
  if (a.isEmpty()) return b;
  while (b.startsWith('/')) b.remove(0, 1);
  return WithTrailingSeparator(a) + b;
}

// Accepts a single name that can be appended to a folder without leading out of it; separators,
// "." and ".." are refused, as are colons, control characters and outer blanks.
bool IsSafePathComponent(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  if (name.front().isSpace() || name.back().isSpace()) return false;
  for (const QChar c : name) {
    if (c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

bool IsInsideFolder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  const QString p = canonicalAsFarAsExists(ResolvePath(path));
  const QString f = canonicalAsFarAsExists(ResolvePath(folder));
  if (p == f) return true;
  // The added slash keeps /data/ab from counting as inside /data/a. The root already ends in one,
  // and "//" would match nothing.
  return p.startsWith(f == "/" ? f : f + "/");
}

}  // namespace win
