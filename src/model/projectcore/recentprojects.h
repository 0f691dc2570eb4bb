// CRecentProjects: the recent-project list "projList.dat" of the projects
// folder: one project folder per line (absolute, or relative to the program
// folder when it begins with "./" or ".\"), the oldest first, without limit.
// The project file of an entry is entry + "/" + its last component + ".inx".
//
// The list in memory is what the file held when it was last read, with the
// changes made since; every change writes the whole list back (atomically:
// a failed write leaves the file and the list as they were). The file is
// read before the first change, so a change made before anyone asked for
// the list never drops the entries already in the file.
#pragma once

#include <QString>
#include <QStringList>

class CRecentProjects {
 public:
  static const char* const kFileName;  // "projList.dat"

  // `projectsFolder` ends with a separator.
  explicit CRecentProjects(const QString& projectsFolder);

  // Reads the file: its entries are appended to `folders` and their last
  // components to `names` (the whole entry when it has no separator after
  // its first character). 0 (names untouched) when the file cannot be read.
  int GetRecentlyProjPath(QStringList* names, QStringList* folders);
  // Moves the folder to the end of the list (its first equal entry,
  // compared case-sensitively, is removed). 0 when the file cannot be written.
  int AddRecentProject(const QString& folder);
  // Removes the entry at the index (an index outside the list removes
  // nothing but still writes the list). 0 when the file cannot be written.
  int DeleteCurrentProjPath(unsigned index);
  // Replaces the whole list. 0 when the file cannot be written.
  int ReplaceRecProjPath(const QStringList* folders);
  // Deletes a project folder (to the trash when there is one). The folder
  // must hold its project file (last component + ".inx"); anything else is
  // refused with 0. The list is not changed.
  int DeleteProjSys(const QString& folder);

  // The list as last read or written.
  const QStringList& List() const { return list_; }
  QString FilePath() const { return path_; }

  // The last component of an entry, as GetRecentlyProjPath names it.
  static QString NameOf(const QString& entry);
  // The project file of an entry (entry + "/" + name + ".inx").
  static QString ProjectFileOf(const QString& entry);

 private:
  // Reads the file once before the first change; false when it exists but
  // cannot be read (nothing may then be written over it).
  bool EnsureRead();
  bool Write(const QStringList& list);

  QString path_;
  QStringList list_;
  bool read_ = false;
};
