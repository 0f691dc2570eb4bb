/*
 * Keeps the list of recently used project folders in a text file, one folder per line with the
 * newest last. The changing methods edit a copy of list_ and pass it to Write, which takes it over
 * only once the file is closed without error. read_ records whether list_ reflects the file;
 * adding and deleting go through EnsureRead first, so that an unreadable list is not overwritten
 * with a shorter one.
 */
#include "recentprojects.h"

#include <QDir>
#include <QFileInfo>

#include "log/log.h"
#include "utilbox/iutilbox.h"
#include "utilbox/textfile.h"
#include "win/paths.h"
#include "win/singleton.h"

const char* const CRecentProjects::kFileName = "projList.dat";

namespace {

CIUtilBox* Util() { return CSingleton<CIUtilBox>::Instance(); }

int LastSeparator(const QString& entry) {
  return static_cast<int>(std::max(entry.lastIndexOf('/'), entry.lastIndexOf('\\')));
}

}  // namespace

// The file name is appended directly, so the folder has to end with a separator.
CRecentProjects::CRecentProjects(const QString& projectsFolder) : path_(projectsFolder + kFileName) {}

QString CRecentProjects::NameOf(const QString& entry) {
  // "./Projects/A" gives "A", and an entry without a separator is its own name. An entry that ends
  // with a separator gives an empty name.
  const int sep = LastSeparator(entry);
  return sep > 0 ? entry.mid(sep + 1) : entry;
}

QString CRecentProjects::ProjectFileOf(const QString& entry) { return entry + "/" + NameOf(entry) + ".inx"; }

// The callers' lists are appended to, not cleared, and either may be null. Names and folders keep
// the same index.
int CRecentProjects::GetRecentlyProjPath(QStringList* names, QStringList* folders) {
  list_.clear();
  QStringList lines;
  if (!Util()->OpenAndGetAllFileData(path_, &lines)) {
    // A missing file is an empty list; one that is there but unreadable is not.
    read_ = !QFileInfo::exists(win::ResolvePath(path_));
    return 0;
  }
  read_ = true;
  for (const QString& entry : lines) {
    list_.append(entry);
    if (folders) folders->append(entry);
    if (names) names->append(NameOf(entry));
  }
  return 1;
}

bool CRecentProjects::EnsureRead() {
  if (read_) return true;
  GetRecentlyProjPath(nullptr, nullptr);
  if (!read_)
    CLog::Instance()->Error("recent-project list %s cannot be read; it is not rewritten", qUtf8Printable(path_));
  return read_;
}

bool CRecentProjects::Write(const QStringList& list) {
  CTextFile file;
  if (!Util()->OpenSelectFile(true, path_, &file)) {
    CLog::Instance()->Error("recent-project list %s cannot be written", qUtf8Printable(path_));
    return false;
  }
  Util()->SaveDataInFile(&list, &file);
  if (!file.Close()) {
    CLog::Instance()->Error("recent-project list %s could not be written; the old list stays", qUtf8Printable(path_));
    return false;
  }
  list_ = list;
  return true;
}

// Opening a listed project moves it to the end: A, B, C becomes B, C, A when A is added again.
int CRecentProjects::AddRecentProject(const QString& folder) {
  if (!EnsureRead()) return 0;
  QStringList list = list_;
  list.removeOne(folder);  // the first equal entry, case-sensitive
  list.append(folder);
  return Write(list) ? 1 : 0;
}

int CRecentProjects::DeleteCurrentProjPath(unsigned index) {
  if (!EnsureRead()) return 0;
  QStringList list = list_;
  // An index past the end removes nothing; the unchanged list is written and the call still
  // succeeds.
  if (index < static_cast<unsigned>(list.size())) list.removeAt(static_cast<qsizetype>(index));
  return Write(list) ? 1 : 0;
}

// Needs no EnsureRead because the old content is replaced as a whole. Null writes an empty list.
int CRecentProjects::ReplaceRecProjPath(const QStringList* folders) {
  QStringList list;
  if (folders) Util()->CopyStringArray(&list, folders);
  if (!Write(list)) return 0;
  read_ = true;
  return 1;
}

int CRecentProjects::DeleteProjSys(const QString& folder) {
  QString path = win::ResolvePath(folder);
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  const QString name = NameOf(path);
  const QString projectFile = path + "/" + name + ".inx";
  // The folder must hold a project file of its own name, "A/A.inx" for "A", before anything is
  // deleted. The recent list is not touched here.
  if (name.isEmpty() || !win::IsSafePathComponent(name) || !QFileInfo(path).isDir() ||
      !QFileInfo(projectFile).isFile()) {
    CLog::Instance()->Error("%s is not a project folder (it holds no %s.inx); it is not deleted",
                            qUtf8Printable(folder), qUtf8Printable(name));
    return 0;
  }
  return Util()->DeleteFolder(path, false);
}
