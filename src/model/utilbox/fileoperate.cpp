#include "fileoperate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "log/log.h"
#include "win/atomicsave.h"
#include "win/paths.h"

namespace {
// Bytes copied per read when a file is copied.
constexpr qint64 kCopyChunkBytes = 256 * 1024;

// Names tried in the trash for one item before giving up.
constexpr int kMaxTrashNameTries = 1000;

bool RemoveForGood(const QString& path) {
  const QFileInfo fi(path);
  if (fi.isDir() && !fi.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

// Moves an item into the user's trash (the freedesktop.org layout in the
// user's data folder: Trash/files/<name> and Trash/info/<name>.trashinfo).
// False, with nothing changed, when there is no usable trash or the item is
// on another file system than the trash.
bool MoveToUserTrash(const QString& path) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) return false;
  const QString trash = data + "/Trash";
  if (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info")) return false;
  QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  const QFileInfo fi(path);
  const QString base = fi.fileName();
  const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(fi.absoluteFilePath(), "/") +
                          "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
  for (int i = 1; i <= kMaxTrashNameTries; ++i) {
    const QString name = i == 1 ? base : QString("%1.%2").arg(base).arg(i);
    const QString target = trash + "/files/" + name;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
    QFile infoFile(trash + "/info/" + name + ".trashinfo");
    if (!infoFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;  // claimed by another item
    const bool written = infoFile.write(info) == info.size();
    infoFile.close();
    if (written && QDir().rename(path, target)) return true;
    infoFile.remove();
    return false;  // another file system, or the move failed
  }
  return false;
}
}  // namespace

bool CFileOperate::CreateFolder(const QString& path) const {
  if (path.isEmpty() || QFileInfo::exists(path)) return false;
  return QDir().mkdir(path);
}

bool CFileOperate::ListFolders(const QString& folder, QStringList& names) const {
  const QFileInfo fi(folder);
  if (folder.isEmpty() || !fi.isDir() || !fi.isReadable()) return false;
  QDir dir(folder);
  names.append(".");
  names.append("..");
  names.append(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name));
  return true;
}

bool CFileOperate::RemoveToTrash(const QString& folderOrFile) const {
  if (folderOrFile.isEmpty()) return false;
  const QString path = QDir::cleanPath(folderOrFile);  // no trailing separator: the item's own name
  const QFileInfo fi(path);
  if (!fi.exists() && !fi.isSymLink()) return false;
  if (QDir(path).isRoot()) return false;
  if (useTrash_ && !fi.isSymLink() && MoveToUserTrash(path)) return true;
  // No trash for this file system (or a link): delete for good, as the
  // desktop does when its recycle bin cannot take an item.
  return RemoveForGood(path);
}

bool CFileOperate::DeleteFiles(const QString& folder) const {
  QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return true;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& fi : entries) {
    if (fi.isDir() && !fi.isSymLink()) continue;
    if (!QFile::remove(fi.absoluteFilePath())) return false;
  }
  return true;
}

bool CFileOperate::Move(const QString& from, const QString& to) const {
  const QFileInfo fi(from);
  if (from.isEmpty() || to.isEmpty() || (!fi.exists() && !fi.isSymLink())) return false;
  return QDir().rename(from, to);
}

bool CFileOperate::CopyFileOver(const QString& from, const QString& to) const {
  QFile in(from);
  if (!QFileInfo(from).isFile() || !in.open(QIODevice::ReadOnly)) return false;
  win::CAtomicSave out(to);
  QString why;
  if (!out.Open(&why)) {
    CLog::Instance()->Error(QString("copy of %1 to %2 failed: %3").arg(from, to, why));
    return false;
  }
  QByteArray buf;
  bool ok = true;
  while (ok) {
    buf = in.read(kCopyChunkBytes);
    if (buf.isEmpty()) break;
    if (out.File().write(buf) != buf.size()) {
      why = out.File().errorString();
      ok = false;
    }
  }
  if (ok && in.error() != QFileDevice::NoError) {
    why = in.errorString();
    ok = false;
  }
  if (!ok || !out.Commit(&why)) {
    out.Cancel();
    CLog::Instance()->Error(QString("copy of %1 to %2 failed: %3").arg(from, to, why));
    return false;
  }
  QFile::setPermissions(to, in.permissions());
  return true;
}

bool CFileOperate::CopyTree(const QString& from, const QString& to) const {
  if (from.isEmpty() || to.isEmpty() || !QFileInfo(from).isDir()) return false;
  // A target inside the source would copy itself without end.
  if (win::IsInsideFolder(to, from)) {
    CLog::Instance()->Error(QString("folder %1 cannot be copied into itself (%2)").arg(from, to));
    return false;
  }
  bool anyFailure = false;
  const bool lastDirect = CopyTreeRec(from, to, anyFailure);
  return lastDirect && !anyFailure;
}

// Returns the result of the last file copied directly from `from` (false when
// none was); any failed copy in the tree sets `anyFailure`.
bool CFileOperate::CopyTreeRec(const QString& from, const QString& to, bool& anyFailure) const {
  QDir().mkpath(to);
  bool result = false;
  const QFileInfoList entries = QDir(from).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::DirsFirst);
  for (const QFileInfo& fi : entries) {
    const QString target = to + "/" + fi.fileName();
    if (fi.isDir()) {
      if (fi.isSymLink()) continue;  // never follow a linked folder (it may loop)
      CopyTreeRec(fi.absoluteFilePath(), target, anyFailure);
      continue;
    }
    result = CopyFileOver(fi.absoluteFilePath(), target);
    if (!result) anyFailure = true;
  }
  return result;
}
