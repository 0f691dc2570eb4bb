// CFileOperate: the folder and file operations of the utility object, on
// native paths (callers resolve "\" and ".\" first). Its only state is
// whether deletions may go to the desktop's trash.
#pragma once

#include <QString>
#include <QStringList>

class CFileOperate {
 public:
  CFileOperate() = default;
  virtual ~CFileOperate() = default;

  // Creates one folder (its parent must exist); false when it exists already.
  bool CreateFolder(const QString& path) const;

  // Appends ".", ".." and the name of every sub-folder (by name); false when
  // `folder` is not a folder that can be listed.
  bool ListFolders(const QString& folder, QStringList& names) const;

  // Removes a file or a folder tree, to the desktop's trash when it can take
  // it (and the trash is in use), else for good. Symbolic links are removed,
  // never followed.
  bool RemoveToTrash(const QString& path) const;
  void SetUseTrash(bool on) { useTrash_ = on; }

  // Deletes every file (not folder) directly in `folder`; stops with false at
  // the first one that cannot be deleted.
  bool DeleteFiles(const QString& folder) const;

  // Moves a file or folder; false when `from` is missing or the move failed.
  bool Move(const QString& from, const QString& to) const;

  // Copies a folder tree (see CIUtilBox::CopyFolder for the result).
  bool CopyTree(const QString& from, const QString& to) const;

  // Copies one file over an existing target, atomically: the target is
  // either the old file or the whole copy.
  bool CopyFileOver(const QString& from, const QString& to) const;

 private:
  bool CopyTreeRec(const QString& from, const QString& to, bool& anyFailure) const;
  bool useTrash_ = true;
};
