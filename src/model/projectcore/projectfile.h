// CProjectFile: writing the open project: the save (a project set up in
// memory gets a new folder "NewProj", "NewProj_1" ... under the projects
// folder; a project that came from a file is amended in place, every device
// of the change log written again), save-as into another folder, the
// unsaved-change test, and the immediate entry or removal of one device in
// the project file.
//
// Every write of the project file goes through the project writer, which
// replaces the file atomically. A save never writes a document it could not
// read first: when the project file cannot be read for amendment the save
// fails and the file stays as it is. After a failed load (project state 0)
// neither the save nor save-as writes anything.
#pragma once

#include <QString>

#include "projdata.h"

class CProjectFile {
 public:
  explicit CProjectFile(CProjData& data) : d_(data) {}

  int SaveProjFile();
  int CheckPrjAmend() const { return d_.changes.HasUnsavedChanges() ? 1 : 0; }
  int SavePrjInfoAsPath(const QString& folder);

  // Writes the device's entry (and, with `withModules`, its modules' entries)
  // into the writer's document and makes its folder with "FuncData" and "WaveData".
  int WriteDeviceEntry(bool withModules, const QString& device);
  // Removes the device's entry from the writer's document (its folder stays).
  int RemoveDeviceEntry(int deviceId);
  // Writes the device into the project file at once (1 without writing when
  // the project has no file yet); an entry it had there is replaced.
  int AddSelectDeviceInPrjXmlImmediately(bool withModules, const QString& device);
  // Removes the device from the project file at once (1 when there is no file yet).
  int DeleteSelectDeviceInPrjXmlImmediately(const QString& device);

  // "./" + the folder below the program folder, or the folder itself when it
  // lies elsewhere (without a trailing separator): how the recent list names it.
  QString RecentEntryOf(const QString& folder) const;

 private:
  int SaveNewProject();
  int CreateProject();
  QString NewProjectFolder() const;
  int WriteIndustryEntry();
  void CreateNodeFolder(const QString& name) const;
  // Moves the folder of each device renamed since the last save to its new
  // name; one that cannot move (the target exists, the disk refuses) stays,
  // logged and told as the last error.
  void MoveRenamedFolders();
  int RewriteDevices();
  int WriteModuleEntry(int deviceId, const QString& device, int moduleId);
  bool ProjectFileExists() const;

  CProjData& d_;
};
