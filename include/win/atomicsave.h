// Atomic saves and what a killed one leaves behind.
//
// A save writes a temporary file beside its target, ".<file>.<12 hex>.tmp",
// and renames it over the target only when the whole file was written and
// synced: a failure leaves the old file and removes the temporary. A save
// killed before its rename leaves the temporary; the next save of the same
// target removes it. A running save holds its temporary (an advisory lock
// that ends when the save ends or its process does), so that a save of the
// same file by another thread or program is never disturbed.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace win {

// A fresh temporary path beside `path` (same folder).
QString TemporaryPathBeside(const QString& path);
// The file name whose save gives its temporary the name `name`, or an empty
// text when `name` is no save's temporary.
QString SaveTemporaryTarget(const QString& name);

struct StaleTemporaries {
  QStringList removed;  // paths removed
  QStringList kept;     // paths that could not be removed
};

// Removes the temporaries of saves of `path` that no running save holds.
// Other files are never touched; symbolic links are not followed. Each file
// removed is logged (category "zelk.save").
StaleTemporaries RemoveStaleSaveTemporaries(const QString& path);
// The same for every target in `folder` whose file name `isTarget` accepts.
StaleTemporaries RemoveStaleSaveTemporariesIn(const QString& folder,
                                              const std::function<bool(const QString&)>& isTarget);

// One atomic save of a file:
//   CAtomicSave save(path);
//   if (!save.Open(&error)) ...;
//   save.File().write(bytes);            // or a library writes TemporaryPath()
//   if (!save.Commit(&error)) ...;       // the old file stays
// A save neither committed nor cancelled is cancelled when it goes.
class CAtomicSave {
 public:
  // A symbolic link is saved through: the file it names is replaced.
  explicit CAtomicSave(const QString& path);
  ~CAtomicSave();
  CAtomicSave(const CAtomicSave&) = delete;
  CAtomicSave& operator=(const CAtomicSave&) = delete;

  // Removes the leftovers of earlier saves of the file, then creates and
  // holds the temporary. False (with a reason) when it cannot be made.
  bool Open(QString* error);
  QFile& File() { return temp_; }
  const QString& TemporaryPath() const { return tempPath_; }
  const QString& Path() const { return path_; }
  // Writes what File() holds to disk, gives the temporary the permissions
  // of the file it replaces and renames it over that file. False (with a
  // reason) when any step fails; the temporary is then removed.
  bool Commit(QString* error);
  // Removes the temporary; the file stays as it was.
  void Cancel();

 private:
  QString path_;
  QString tempPath_;
  QFile temp_;
  bool open_ = false;
};

// Writes `bytes` to `path` atomically.
bool SaveBytesAtomically(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace win
