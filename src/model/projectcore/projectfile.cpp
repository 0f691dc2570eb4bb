#include "projectfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "projectcore/amendcontent.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "win/singleton.h"

namespace {

const char* const kNewProjectName = "NewProj";
const char* const kProjectExtension = ".inx";
const char* const kFuncData = "FuncData";
const char* const kWaveData = "WaveData";
constexpr int kTextFolderStays = 61406;  // %1 device, %2 its folder, %3 the folder it could not become

CIUtilBox* Util() { return CSingleton<CIUtilBox>::Instance(); }

// The parameter numbers of a variable list: the active entries' texts, or
// for first-list entries (whose text is empty) the number of their code.
QStringList Numbers(const std::vector<_GlobalsVariable_>* list) {
  QStringList out;
  if (!list) return out;
  for (const _GlobalsVariable_& v : *list) {
    if (!v.byActive) continue;  // a variable taken off the list is not saved
    if (!v.strText.isEmpty()) out.append(v.strText);
    else if (v.pFunCode) out.append(v.pFunCode->number);
  }
  return out;
}

QString WithoutTrailingSeparator(QString folder) {
  while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\'))) folder.chop(1);
  return folder;
}

}  // namespace

bool CProjectFile::ProjectFileExists() const {
  return !d_.projectFile.isEmpty() && QFileInfo(win::ResolvePath(d_.projectFile)).isFile();
}

QString CProjectFile::RecentEntryOf(const QString& folder) const {
  const QString f = WithoutTrailingSeparator(win::ResolvePath(folder));
  if (f.startsWith(d_.installFolder)) return "./" + f.mid(d_.installFolder.size());
  return f;
}

// ---- the save ----------------------------------------------------------------------------------

int CProjectFile::SaveProjFile() {
  IXProjAmend* w = d_.ProjectWriter();
  if (!w) return 0;
  const bool newProject = d_.changes.ProjectFlag(CChangeLog::kFlagNewProject);
  if (newProject) {
    if (!SaveNewProject()) return 0;
  } else {
    // Only a project that loaded whole is written back: after a failed load
    // the database holds part of the file (and the change log another
    // project's devices), and writing that would drop the rest.
    if (d_.projectState != 1) {
      CLog::Instance()->Error("no project is open (the last load failed); %s is not saved",
                              qUtf8Printable(d_.projectFile));
      return 0;
    }
    if (!w->OpenProjFile(d_.projectFile)) {
      CLog::Instance()->Error("project %s is not saved: its file cannot be read, so it is left as it is",
                              qUtf8Printable(d_.projectFile));
      CLog::Instance()->SetLastError(QString("project file %1 cannot be read; not saved").arg(d_.projectFile));
      return 0;
    }
    if (d_.changes.ProjectFlag(CChangeLog::kFlagIndustryComm)) {
      _Comm_Address_ address;
      d_.industry->GetIndustryCommAddress(address);
      if (!w->SetIndustryComm(address)) return 0;
    }
    if (d_.changes.ProjectFlag(CChangeLog::kFlagIndustryName) && !w->SetIndustryName(d_.industry->GetIndustryName()))
      return 0;
    if (!RewriteDevices()) return 0;
  }
  w = d_.ProjectWriter();            // a new project has a writer of its own
  if (!w->SaveProjFile()) return 0;  // the flags stay: the changes are still unsaved
  MoveRenamedFolders();
  // A new project enters the recent list once its file holds it, so that a
  // failed first save leaves no entry that opens an empty project.
  if (newProject) d_.recent->AddRecentProject(RecentEntryOf(d_.projectFolder));
  d_.ClearChangeFlags();
  return 1;
}

int CProjectFile::RewriteDevices() {
  IXProjAmend* w = d_.ProjectWriter();
  std::set<int> written;
  for (const tagDeviceAmendContent& rec : d_.changes.Devices()) {
    if (!written.insert(rec.nDeviceId).second) continue;  // a device with several records is written once
    QString name;
    // A device deleted since the load left the file with its deletion; the
    // save never removes an entry it does not write again.
    if (!d_.devices->GetSelectDeviceNameById(name, static_cast<unsigned>(rec.nDeviceId), -1)) continue;
    w->RemoveDevice(rec.nDeviceId);
    if (!WriteDeviceEntry(true, name)) return 0;
  }
  return 1;
}

int CProjectFile::WriteDeviceEntry(bool withModules, const QString& device) {
  IXProjAmend* w = d_.ProjectWriter();
  IGetDeviceInfo* get = d_.Reader(device);
  if (!w || !get) return 0;
  _DeviceModel model;
  if (!get->GetDeviceModel(model, device, -1) || !w->AddDevice(device, model)) return 0;
  _Comm_Address_ address;
  get->GetCommAddress(address, device);
  if (!w->AddDeviceComm(address)) return 0;
  const std::vector<_ExAppendixInfo_>* appendix = get->GetExAppendixInfo(device, -1);
  if (!appendix || !w->AddDeviceAppendix(*appendix)) return 0;
  if (!w->AddVariables(Numbers(get->GetGlobalsVariable(device, -1))) ||
      !w->AddVariables2(Numbers(get->GetGlobalsVariable2(device, -1))))
    return 0;
  std::vector<_moduleGroupInfo> groups;
  if (get->GetModuleGroupInfo(groups, device) && !w->AddModuleGroups(groups)) return 0;
  if (withModules) {
    std::vector<unsigned> ids;
    get->GetModuleIdArrayById(ids, static_cast<unsigned>(model.nUniqueId));
    for (unsigned id : ids)
      if (!WriteModuleEntry(model.nUniqueId, device, static_cast<int>(id))) return 0;
  }
  // A renamed device's folder is moved once the file names it (MoveRenamedFolders).
  if (!d_.folderOf.count(device)) CreateNodeFolder(device);
  return 1;
}

void CProjectFile::MoveRenamedFolders() {
  const std::map<QString, QString> renamed = std::move(d_.folderOf);
  d_.folderOf.clear();
  const QStringList devices = d_.DeviceNames();
  for (const auto& [name, folder] : renamed) {
    if (!devices.contains(name)) continue;  // deleted since: its folder stays as it was
    const QString from = win::ResolvePath(d_.projectFolder + folder);
    const QString to = win::ResolvePath(d_.projectFolder + name);
    if (!d_.projectFolder.isEmpty() && win::IsSafePathComponent(folder) && QFileInfo(from).isDir()) {
      // Never over another folder: the recorded data stay where they are.
      if (QFileInfo::exists(to) || !QDir().rename(from, to)) {
        const QString why = QFileInfo::exists(to) ? QStringLiteral("a folder of that name exists")
                                                  : QStringLiteral("the folder cannot be renamed");
        CLog::Instance()->Error("device %s is renamed, but its folder %s stays (not moved to %s: %s)",
                                qUtf8Printable(name), qUtf8Printable(from), qUtf8Printable(to), qUtf8Printable(why));
        CLog::Instance()->SetLastError(
            LanText(kTextFolderStays).arg(name, QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
      }
    }
    CreateNodeFolder(name);  // the device's folder with its parts, whether moved or new
  }
}

int CProjectFile::WriteModuleEntry(int deviceId, const QString& device, int moduleId) {
  IXProjAmend* w = d_.ProjectWriter();
  IGetDeviceInfo* get = d_.CascadeReader();
  const QString name = get->GetModuleName(moduleId, device);
  _DeviceModel model;
  if (name.isEmpty() || !get->GetDeviceModelByName(model, device, name)) return 0;
  if (!w->AddModule(moduleId, name, deviceId, model)) return 0;
  const std::vector<_ExAppendixInfo_>* appendix = get->GetExAppendixInfo(device, moduleId);
  return appendix && w->AddModuleAppendix(*appendix) &&
                 w->AddModuleVariables(Numbers(get->GetGlobalsVariable(device, moduleId))) &&
                 w->AddModuleVariables2(Numbers(get->GetGlobalsVariable2(device, moduleId)))
             ? 1
             : 0;
}

int CProjectFile::RemoveDeviceEntry(int deviceId) {
  IXProjAmend* w = d_.ProjectWriter();
  return w && w->RemoveDevice(deviceId) ? 1 : 0;
}

void CProjectFile::CreateNodeFolder(const QString& name) const {
  if (d_.projectFolder.isEmpty() || !win::IsSafePathComponent(name)) return;
  Util()->CreateFolder(d_.projectFolder, name);  // an existing folder keeps its content
  const QString node = d_.projectFolder + name + "/";
  Util()->CreateFolder(node, kFuncData);
  Util()->CreateFolder(node, kWaveData);
}

// ---- a project set up in memory -------------------------------------------------------------

QString CProjectFile::NewProjectFolder() const {
  QString candidate = d_.projectsFolder + kNewProjectName;
  for (int n = 1; QFileInfo::exists(win::ResolvePath(candidate)); ++n)
    candidate = d_.projectsFolder + QString("%1_%2").arg(kNewProjectName).arg(n);
  return candidate;
}

int CProjectFile::CreateProject() {
  const QString folder = NewProjectFolder();
  if (!Util()->CreateFolder(folder, QString())) {
    CLog::Instance()->Error("project folder %s cannot be made; the project is not saved", qUtf8Printable(folder));
    return 0;
  }
  const QString name = folder.mid(folder.lastIndexOf('/') + 1);
  const QString file = folder + "/" + name + kProjectExtension;
  IXProjAmend* w = d_.NewProjectWriter();
  if (!w || !w->NewProjFile(file) || !w->SaveProjFile()) return 0;
  d_.projectFile = file;
  d_.projectFolder = folder + "/";
  d_.projectName = name;
  d_.projectState = 1;
  return 1;
}

int CProjectFile::WriteIndustryEntry() {
  IXProjAmend* w = d_.ProjectWriter();
  _IndustryRecord_ record;
  d_.industry->GetIndustryRecord(record);
  _Comm_Address_ address;
  d_.industry->GetIndustryCommAddress(address);
  const QString name = d_.industry->GetIndustryName();
  if (!w->AddIndustry(name, record) || !w->AddIndustryComm(address)) return 0;
  CreateNodeFolder(name);
  for (const QString& device : d_.DeviceNames()) CreateNodeFolder(device);
  return 1;
}

int CProjectFile::SaveNewProject() {
  const QString industry = d_.industry->GetIndustryName();
  if (!win::IsSafePathComponent(industry)) {
    CLog::Instance()->Error("industry name \"%s\" cannot name a folder; the project is not saved",
                            qUtf8Printable(industry));
    return 0;
  }
  if (!CreateProject()) return 0;
  if (!WriteIndustryEntry()) return 0;
  for (const QString& device : d_.DeviceNames()) {
    WriteDeviceEntry(true, device);
    if (ISetDeviceInfo* set = d_.Writer(device)) set->BuildNodePaths(d_.deviceFolder, d_.projectFolder, device, -1);
  }
  return 1;
}

// ---- save as ------------------------------------------------------------------------------------

int CProjectFile::SavePrjInfoAsPath(const QString& folder) {
  if (d_.projectState != 1 || d_.projectFolder.isEmpty() || folder.isEmpty()) return 0;
  if (CheckPrjAmend() && !SaveProjFile()) return 0;
  const QString target = WithoutTrailingSeparator(win::ResolvePath(folder));
  const QString source = WithoutTrailingSeparator(win::ResolvePath(d_.projectFolder));
  if (!Util()->CopyFolder(source, target)) {
    CLog::Instance()->Error("project folder %s could not be copied to %s; the project stays where it was",
                            qUtf8Printable(source), qUtf8Printable(target));
    return 0;
  }
  // The copy's project file takes the name of its folder, so that the
  // recent list can open it again.
  const QString name = target.mid(target.lastIndexOf('/') + 1);
  const QString copiedFile = target + "/" + d_.projectName + kProjectExtension;
  const QString file = target + "/" + name + kProjectExtension;
  if (copiedFile != file && !QFile::rename(copiedFile, file)) {
    CLog::Instance()->Error("project file %s could not be renamed to %s", qUtf8Printable(copiedFile),
                            qUtf8Printable(file));
    return 0;
  }
  d_.recent->AddRecentProject(folder);
  for (const QString& device : d_.DeviceNames())
    if (ISetDeviceInfo* set = d_.Writer(device)) set->BuildDataFolders(target + "/", device);
  d_.projectFolder = target + "/";
  d_.projectFile = file;
  d_.projectName = name;
  return 1;
}

// ---- immediate entries -------------------------------------------------------------------------

int CProjectFile::AddSelectDeviceInPrjXmlImmediately(bool withModules, const QString& device) {
  IXProjAmend* w = d_.ProjectWriter();
  if (!w) return 0;
  if (!ProjectFileExists()) return 1;
  if (!w->OpenProjFile(d_.projectFile)) return 0;
  const int id = d_.devices->GetDeviceIdForName(device);
  if (id >= 0) w->RemoveDevice(id);  // one entry per device
  if (!WriteDeviceEntry(withModules, device)) return 0;
  return w->SaveProjFile();
}

int CProjectFile::DeleteSelectDeviceInPrjXmlImmediately(const QString& device) {
  IXProjAmend* w = d_.ProjectWriter();
  if (!w) return 0;
  if (!ProjectFileExists()) return 1;
  if (!w->OpenProjFile(d_.projectFile)) return 0;
  if (!RemoveDeviceEntry(d_.devices->GetDeviceIdForName(device))) return 0;
  return w->SaveProjFile();
}
