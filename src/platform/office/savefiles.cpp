// Atomic saves and the written paths of workbooks and documents.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "office/officefiles.h"
#include "win/atomicsave.h"

namespace office {

namespace {

// Compares in lower case but returns the chosen spelling, so keep, want and legacy must be given
// in lower case. want must also begin with legacy, because just the missing tail is appended:
// "plan.xls" gains "x", and "PLAN.XLS" becomes "PLAN.XLSx".
QString WithExtension(const QString& chosen, const QString& want, const QString& legacy, const QStringList& keep) {
  const QString lower = chosen.toLower();
  for (const QString& ext : keep) {
    if (lower.endsWith(ext)) return chosen;
  }
  if (lower.endsWith(want)) return chosen;
  if (lower.endsWith(legacy)) return chosen + want.mid(legacy.size());
  return chosen + want;
}

}  // namespace

QString WorkbookPathFor(const QString& chosen) {
  return WithExtension(chosen, QStringLiteral(".xlsx"), QStringLiteral(".xls"), {QStringLiteral(".csv")});
}

QString DocumentPathFor(const QString& chosen) {
  return WithExtension(chosen, QStringLiteral(".docx"), QStringLiteral(".doc"), {});
}

// An existing file under the given name wins over the .xlsx one; if neither exists, the given path
// comes back unchanged.
QString ExistingWorkbookPath(const QString& path) {
  if (QFileInfo::exists(path)) return path;
  const QString written = WorkbookPathFor(path);
  return QFileInfo::exists(written) ? written : path;
}

QString TemporaryPathBeside(const QString& path) { return win::TemporaryPathBeside(path); }

// rename works within one file system, hence temporaries beside the target. On failure the
// temporary is removed and the target stays.
bool ReplaceWithTemporary(const QString& temporary, const QString& path, QString* error) {
  // rename(2) replaces the target in one step.
  if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
    if (error) *error = QStringLiteral("%1: cannot replace the file").arg(path);
    QFile::remove(temporary);
    return false;
  }
  return true;
}

// Probes with a new temporary in the same folder, so an existing file at path is neither opened
// nor truncated.
bool CanCreateFileAt(const QString& path, QString* error) {
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("no file name");
    return false;
  }
  if (QFileInfo(path).isDir()) {
    if (error) *error = QStringLiteral("%1 is a folder").arg(path);
    return false;
  }
  QFile probe(TemporaryPathBeside(path));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, probe.errorString());
    return false;
  }
  probe.close();
  probe.remove();
  return true;
}

bool SaveBytesAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  return win::SaveBytesAtomically(path, bytes, error);
}

}  // namespace office
