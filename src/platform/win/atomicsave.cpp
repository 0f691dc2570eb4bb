/*
 * Replaces a file in one step: the new content goes to a hidden temporary in the same folder,
 * which is then renamed over the target. The order is Open, writing through File(), then Commit;
 * Cancel or the destructor discards an unfinished save. A running save holds a lock on its
 * temporary, and Open uses the name pattern and that lock to find and remove those left by
 * interrupted saves.
 */
#include "win/atomicsave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>
#include <cstdio>

namespace win {

namespace {

Q_LOGGING_CATEGORY(lcSave, "zelk.save")

constexpr int kRandomChars = 12;  // hexadecimal digits of a temporary's name
const QLatin1String kEnding(".tmp");

bool IsHex(char16_t c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || (c >= u'0' && c <= u'9'); }

// True when no running save holds the file: its lock is free (taken and
// given back at once). A file that cannot be opened is left alone.
bool Unheld(const QString& path) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a pipe. The
  // lock belongs to this separate open of the file, so a save running in this same process also
  // counts as a holder.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool free = regular && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // gives the lock back
  return free;
}

}  // namespace

// The temporary shares the target's folder because rename cannot cross file systems. For a.txt the
// name is like .a.txt.0123456789ab.tmp. Passing the parts to one arg call keeps a "%1" inside a
// file name from being replaced.
QString TemporaryPathBeside(const QString& path) {
  const QFileInfo info(path);
  return info.absoluteDir().filePath(
      QStringLiteral(".%1.%2%3")
          .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(kRandomChars), kEnding));
}

QString SaveTemporaryTarget(const QString& name) {
  // ".<file>.<12 hex>.tmp"
  const qsizetype n = name.size();
  // The tail is 1 + 12 + 4 = 17 characters. For .a.txt.0123456789ab.tmp, n is 23, the dot is at 6,
  // the digits run from 7 to 18, and mid(1, 5) returns a.txt. An empty result means that the name
  // does not fit.
  const qsizetype tail = 1 + kRandomChars + kEnding.size();
  if (n <= tail + 1 || !name.startsWith(u'.') || !name.endsWith(kEnding) || name[n - tail] != u'.') return {};
  for (qsizetype i = n - tail + 1; i < n - kEnding.size(); ++i) {
    if (!IsHex(name[i].unicode())) return {};
  }
  return name.mid(1, n - tail - 1);
}

// The result lists files removed and files whose removal failed; one that is held or cannot be
// opened appears in neither list.
StaleTemporaries RemoveStaleSaveTemporariesIn(const QString& folder,
                                              const std::function<bool(const QString&)>& isTarget) {
  StaleTemporaries out;
  const QDir dir(folder);
  // No name filter: a file's name may hold the filter's wildcard characters.
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString& name : names) {
    const QString target = SaveTemporaryTarget(name);
    if (target.isEmpty() || !isTarget(target)) continue;
    const QString path = dir.filePath(name);
    if (!Unheld(path)) continue;  // a running save's
    if (QFile::remove(path)) {
      qCInfo(lcSave, "removed %s, left by a save of %s that did not finish", qUtf8Printable(path),
             qUtf8Printable(target));
      out.removed << path;
    } else {
      qCWarning(lcSave, "%s, left by a save of %s that did not finish, cannot be removed", qUtf8Printable(path),
                qUtf8Printable(target));
      out.kept << path;
    }
  }
  return out;
}

StaleTemporaries RemoveStaleSaveTemporaries(const QString& path) {
  const QFileInfo info(path);
  const QString fileName = info.fileName();
  if (fileName.isEmpty()) return {};
  return RemoveStaleSaveTemporariesIn(info.absolutePath(), [&](const QString& target) { return target == fileName; });
}

CAtomicSave::CAtomicSave(const QString& path) : path_(path) {
  const QFileInfo info(path);
  // Renaming over a symbolic link would replace the link itself, so the save works on the file it
  // points to.
  if (info.isSymLink()) {
    const QString target = info.symLinkTarget();
    if (!target.isEmpty()) path_ = target;
  }
}

CAtomicSave::~CAtomicSave() {
  if (open_) Cancel();
}

bool CAtomicSave::Open(QString* error) {
  if (open_) Cancel();
  if (path_.isEmpty()) {
    if (error) *error = QStringLiteral("no file name");
    return false;
  }
  if (QFileInfo(path_).isDir()) {
    if (error) *error = QStringLiteral("%1 is a folder").arg(path_);
    return false;
  }
  RemoveStaleSaveTemporaries(path_);
  tempPath_ = TemporaryPathBeside(path_);
  temp_.setFileName(tempPath_);
  // NewOnly fails rather than overwrite an existing file. Unbuffered passes each write straight to
  // the system, so errors show up at the write.
  if (!temp_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path_, temp_.errorString());
    return false;
  }
  ::flock(temp_.handle(), LOCK_EX | LOCK_NB);  // held until the save ends
  open_ = true;
  return true;
}

bool CAtomicSave::Commit(QString* error) {
  if (!open_) {
    if (error) *error = QStringLiteral("%1: the save was not opened").arg(path_);
    return false;
  }
  const auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("%1: %2").arg(path_, why);
    Cancel();
    return false;
  };
  if (!temp_.flush() || temp_.error() != QFileDevice::NoError) return fail(temp_.errorString());
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content.
  if (::fsync(temp_.handle()) != 0) return fail(QStringLiteral("the file cannot be written to disk"));
  struct stat old {};
  // The new file takes over the old one's permissions, with the mask dropping the file type:
  // 0100644 becomes 0644. Without an old file the temporary keeps its own mode.
  if (::stat(QFile::encodeName(path_).constData(), &old) == 0) ::fchmod(temp_.handle(), old.st_mode & 07777);
  // rename(2) replaces the target in one step; the lock goes with the close.
  if (std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0)
    return fail(QStringLiteral("cannot replace the file"));
  temp_.close();
  // Keeps the destructor from cancelling a finished save.
  open_ = false;
  return true;
}

void CAtomicSave::Cancel() {
  if (!open_) return;
  temp_.close();
  QFile::remove(tempPath_);
  open_ = false;
}

bool SaveBytesAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  CAtomicSave save(path);
  if (!save.Open(error)) return false;
  if (save.File().write(bytes) != bytes.size()) {
    // The message is built before Cancel closes the file.
    if (error) *error = QStringLiteral("%1: %2").arg(path, save.File().errorString());
    save.Cancel();
    return false;
  }
  return save.Commit(error);
}

}  // namespace win
