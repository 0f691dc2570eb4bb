/*
 * Turns a project file into the contents of the device database. LoadProjFile opens the file with
 * a new reader and takes the industry first, then the devices one after another, and a cascade
 * device's modules from within its device. For a device the order matters: folder check, node,
 * model, variables, paths, and last the definitions, which are found through those paths. The
 * methods share d_ and hand a fault upward as false, which stops the loops at once. projectState
 * becomes 1 only after the industry and the devices have loaded; CleaeIProjForLoad sets it to 0,
 * and CProjectFile does not write an existing project back unless it is 1.
 */
#include "projectloader.h"

#include <QDir>
#include <QFileInfo>

#include "defstore/definitionfault.h"
#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "numbertext.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "win/singleton.h"

namespace {

const char* const kKindCascade = "Cascade";
const char* const kKindIntegration = "Integration";
const char* const kFuncData = "FuncData";
const char* const kWaveData = "WaveData";
constexpr int kPortNumberOffset = 3;  // "COM3": the number after "COM"
// The reasons a user is told (the log keeps the same text).
constexpr int kTextNotAProject = 31201;
constexpr int kTextUnknownKind = 31202;    // %1 device, %2 kind
constexpr int kTextNoDefinitions = 31203;  // %1 device, %2 model
constexpr int kTextFolderMissing = 31204;  // %1 folder
constexpr int kTextSameNames = 31205;
constexpr int kTextNoModuleDefinitions = 31206;  // %1 device
constexpr int kTextNoFile = 31207;
constexpr int kTextUnreadable = 31208;
constexpr int kTextDamagedDefinitions = 61404;  // %1 device, %2 file, %3 line, %4 reason

// Why the definitions of a device did not load: the damaged file, its line
// and the fault when a file was refused, else `otherwise`.
QString DefinitionsRefusal(const QString& device, const QString& otherwise) {
  // The fault record outlives a single load, so the answer fits this device only because
  // LoadDevice clears the record before it loads the definitions.
  const defstore::DefinitionFault f = defstore::LastDefinitionFault();
  if (!f.IsSet()) return otherwise;
  return LanText(kTextDamagedDefinitions)
      .arg(device, QDir::toNativeSeparators(f.file), QString::number(f.line), f.reason);
}

// Module detail texts that name a model family's variants load as the family.
QString NormalisedDetail(const QString& detail) {
  if (detail == "470_RecA") return "470_Rec";
  if (detail == "470_InvA") return "470_Inv";
  return detail;
}

// The texts of a model that become parts of paths: equipment and detail
// (and a module's type) always, the version suffixes when given.
bool PlainModelTexts(const _DeviceModel& m, bool module) {
  // An empty equipment or detail text is left to IsSafePathComponent to judge, while an empty
  // version suffix is accepted here. The type is checked for modules only, since LoadDevice does
  // not fill it for a device.
  if (!win::IsSafePathComponent(m.strEquipment) || !win::IsSafePathComponent(m.strDetail)) return false;
  if (module && !win::IsSafePathComponent(m.strType)) return false;
  for (const QString& suffix : {m.strVersion, m.strFuncCodeVersion, m.strFuncInfoVersion})
    if (!suffix.isEmpty() && !win::IsSafePathComponent(suffix)) return false;
  return true;
}

// "QS7/QS7_1 1.0": where the workbench looks for the model's definitions.
QString ModelText(const _DeviceModel& m) {
  QString text = m.strEquipment + "/" + m.strDetail;
  if (!m.strFuncCodeVersion.isEmpty()) text += " " + m.strFuncCodeVersion;
  return text;
}

}  // namespace

// Returns false so that a caller can report and leave in one statement. The log line names
// d_.projectFile, which therefore has to be set before the first call.
bool CProjectLoader::Fail(const QString& why) const {
  CLog::Instance()->Error("project %s is not loaded: %s", qUtf8Printable(d_.projectFile), qUtf8Printable(why));
  CLog::Instance()->SetLastError(why);  // what the user is told beside the file name
  return false;
}

// With ports "COM3" and "COM5", an address on 5 stays as it is, while one on 4 becomes 3, the
// number of the first port in the list.
void CProjectLoader::RepairSerialPort(_Comm_Address_& address, const QStringList& ports) {
  if (ports.isEmpty()) return;
  for (const QString& p : ports)
    if (numbertext::Int(p.mid(kPortNumberOffset)) == address.nComPort) return;
  address.nComPort = numbertext::Int(ports.first().mid(kPortNumberOffset));
}

// The name is checked before it is joined to a path. The node's own folder must already exist
// beside the project file, or the load ends; only the two data folders below it are made here.
bool CProjectLoader::NodeFolderReady(const QString& name) const {
  if (!win::IsSafePathComponent(name)) return Fail(QString("the name \"%1\" is not a plain folder name").arg(name));
  CIUtilBox* util = CSingleton<CIUtilBox>::Instance();
  if (!util->FindChooseFolder(d_.projectFolder, name)) return Fail(LanText(kTextFolderMissing).arg(name));
  const QString node = d_.projectFolder + name + "/";
  util->CreateFolder(node, kWaveData);
  util->CreateFolder(node, kFuncData);
  return true;
}

// LoadProjFile does not reset the database itself, so this belongs before a load. AutoLoadPrjFile
// also calls it after a failed one, to drop the nodes that were added before the fault.
void CProjectLoader::CleaeIProjForLoad() {
  d_.Reset();
  d_.ClearChangeFlags();
  d_.projectState = 0;
}

int CProjectLoader::LoadProjFile(const QString& path) {
  d_.InitLanguage();  // the language may have been switched since the last load
  QString full = path;
  // Drops the two leading characters: with the program folder "C:/Tool/", "./Projects/A/A.inx"
  // becomes "C:/Tool/Projects/A/A.inx". This is the reverse of what RecentEntryOf does for the
  // recent list.
  if (full.startsWith('.')) full = d_.installFolder + full.mid(2);
  full = QDir::cleanPath(win::ResolvePath(full));
  IXProjectQueryer* q = d_.NewProjectReader();
  // Set before the file is opened because Fail writes this name into the log; the failure branch
  // clears it again afterwards.
  d_.projectFile = full;
  if (!q || !q->LoadProjFile(full)) {
    d_.ForgetCatalogueQueryers();
    const QFileInfo file(full);
    // A path that does not exist gets the "no file" text, and a folder or a file without read
    // permission the "unreadable" one. What remains is a readable file whose content the reader
    // refused.
    Fail(LanText(!file.exists()                         ? kTextNoFile
                 : !file.isFile() || !file.isReadable() ? kTextUnreadable
                                                        : kTextNotAProject));
    d_.projectFile.clear();
    return 0;
  }
  // "C:/P/NewProj/NewProj.inx" gives the folder "C:/P/NewProj/" and the name "NewProj". The
  // trailing slash must stay, since node names are appended to the folder directly.
  d_.projectFolder = full.left(full.lastIndexOf('/') + 1);
  const QString fileName = full.mid(full.lastIndexOf('/') + 1);
  d_.projectName = fileName.contains('.') ? fileName.left(fileName.lastIndexOf('.')) : QString();

  bool ok = LoadIndustry(q);
  if (ok) {
    int count = 0;
    QStringList names, kinds, ids;
    ok = q->GetDeviceList(&count, &names, &kinds, &ids);
    // removeDuplicates works on a copy and returns how many names it removed, so anything but 0
    // means that two devices share a name. They would also share a folder, and the database looks
    // devices up by name.
    if (ok && QStringList(names).removeDuplicates() != 0) ok = Fail(LanText(kTextSameNames));
    for (int i = 0; ok && i < count; ++i) ok = LoadDevice(q, names.at(i), kinds.at(i), ids.at(i));
  }
  if (!ok) {
    d_.ForgetAllQueryers();
    return 0;
  }
  if (d_.InIndustryMode() && !d_.industry->CreateIndustryDataSrv()) return 0;
  d_.projectState = 1;
  // Comes after the device loop, so that the change log is built from the complete set of devices.
  d_.BuildChangeLog();
  if (!industry_.LoadIndustryCatalogue()) {
    Fail("the industry's catalogue entry cannot be read");
    return 0;
  }
  // The recent list gets the folder as the caller wrote it, not the resolved one, so
  // "./Projects/A/A.inx" is listed as "./Projects/A" and stays relative to the program folder. A
  // path without a separator falls back to the project folder without its trailing slash.
  const qsizetype sep = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  d_.recent->AddRecentProject(sep > 0 ? path.left(sep) : d_.projectFolder.left(d_.projectFolder.size() - 1));
  return 1;
}

// A project without industry information is valid: the industry is switched off and the load goes
// on with the devices.
bool CProjectLoader::LoadIndustry(IXProjectQueryer* q) {
  IIndustryProc* ind = d_.industry;
  QString name, productLine, key, version;
  if (!q->GetIndustryInfo(&name, &productLine, &key, &version)) {
    ind->SetIndustryEffect(false);
    return true;
  }
  ind->SetIndustryEffect(true);
  if (!NodeFolderReady(name)) return false;
  // These three texts are checked before they enter the record, because the industry's paths are
  // built after it is set.
  if (!win::IsSafePathComponent(key) || !win::IsSafePathComponent(productLine) || !win::IsSafePathComponent(version))
    return Fail("the industry's keys are not plain folder names");
  _IndustryRecord_ record;
  record.byIndustryMode = 1;
  record.strName = name;
  record.strIndustryFolder = key;
  record.strAppFolder = productLine;
  record.strFuncInfoVersion = version;
  ind->SetIndustryRecord(record);
  _Comm_Address_ address;
  if (!q->GetIndustryComm(&address)) return Fail("the industry has no link address");
  if (address.nType == COMM_TYPE_SERIAL) RepairSerialPort(address, d_.serialPorts);
  if (!ind->SetIndustryCommAddress(address)) return false;
  ind->BuildIndustryPaths(d_.deviceFolder, d_.projectFolder);
  if (!loader_.LoadIndustryFunctions()) return Fail("the industry's function tree cannot be loaded");
  return true;
}

// Serves devices (moduleId -1) and modules alike; `module` chooses only the count call.
// GetVariableText takes nothing but an index, so the count call before each loop is what tells the
// reader which list is meant. Keep each loop directly behind its count.
bool CProjectLoader::LoadVariables(IXProjectQueryer* q, ISetDeviceInfo* set, const QString& device, int moduleId,
                                   bool module) {
  int count = 0;
  if (!(module ? q->GetModuleVariableCount(&count) : q->GetVariableCount(&count))) return false;
  for (int i = 0; i < count; ++i) {
    QString number;
    q->GetVariableText(i, &number);
    set->AddGlobalsVariable(number, device, moduleId);
  }
  if (!(module ? q->GetModuleVariable2Count(&count) : q->GetVariable2Count(&count))) return false;
  for (int i = 0; i < count; ++i) {
    _GlobalsVariable_ v;
    // The save skips entries that are not active, so without this flag the variable would be
    // missing from the file after the next save.
    v.byActive = 1;
    q->GetVariableText(i, &v.strText);
    set->AddGlobalsVariable2(v, device, moduleId);
  }
  return true;
}

bool CProjectLoader::LoadDevice(IXProjectQueryer* q, const QString& name, const QString& kindText,
                                const QString& idText) {
  if (!NodeFolderReady(name)) return false;
  deviceType type;
  if (kindText == kKindCascade) type = Cascade;
  else if (kindText == kKindIntegration) type = Integration;
  else return Fail(LanText(kTextUnknownKind).arg(name, kindText));
  ISetDeviceInfo* set = d_.devices->CreateISetDeviceInfo(type);
  // SelectDevice points the reader at this device; the queries below carry no device name and
  // depend on it. A negative result of AddNode means that the node was refused.
  if (!set || set->AddNode(type, name, QString(), numbertext::Int(idText)) < 0 || !q->SelectDevice(name))
    return Fail(QString("device %1 cannot be added").arg(name));

  _DeviceModel model;
  if (!q->GetDeviceTexts(&model.strEquipment, &model.strModel, &model.strDetail, &model.strAddress)) return false;
  model.nValue = type;
  if (!q->GetDeviceModel(&model)) return false;
  // Must come before SetDeviceModel and BuildNodePaths, so that a text with path characters does
  // not reach a definition path.
  if (!PlainModelTexts(model, false))
    return Fail(QString("device %1 names its definitions with path characters").arg(name));
  set->SetDeviceModel(model, name, -1);
  _Comm_Address_ address;
  if (!q->GetDeviceComm(&address)) return false;
  if (address.nType == COMM_TYPE_SERIAL) RepairSerialPort(address, d_.serialPorts);
  set->SetCommAddress(address, name);
  std::vector<_ExAppendixInfo_> appendix;
  if (!q->GetDeviceAppendix(&appendix)) return false;
  for (const _ExAppendixInfo_& x : appendix) set->AddExAppendixInfo(x, name, -1);

  // Both kinds keep their variables (the save writes a cascade device's too).
  if (!LoadVariables(q, set, name, -1, false)) return false;
  if (type == Cascade) {
    int modules = 0;
    if (!q->GetModuleCount(&modules)) return false;
    for (int i = 0; i < modules; ++i)
      if (!LoadModule(q, set, name, i)) return false;
    // Runs after the module loop because the modules bring their group numbers with them. The
    // names from the file are then put on the groups by number; the result of GetModuleGroups is
    // not tested, so a file without group names still loads.
    set->RebuildModuleGroups(name);
    std::vector<_moduleGroupInfo> groups;
    q->GetModuleGroups(&groups);
    for (const _moduleGroupInfo& g : groups) set->SetModuleGroupName(g.strGroupName, g.nGroupId, name);
  }
  if (!set->BuildNodePaths(d_.deviceFolder, d_.projectFolder, name, -1))
    return Fail(QString("the definition paths of device %1 cannot be built").arg(name));

  // Without this, a fault left by an earlier device would be reported as the reason for this one.
  defstore::ClearDefinitionFault();
  const QString noDefinitions = LanText(kTextNoDefinitions).arg(name, ModelText(model));
  if (type == Integration) {
    if (!loader_.LoadNodeFunCodes(-1, name) || !loader_.LoadNodeFunctions(-1, name))
      return Fail(DefinitionsRefusal(name, noDefinitions));
  } else {
    // A cascade device loads only functions at its own level; the function codes belong to its
    // modules, and each module loads its codes before its functions. An integration device has no
    // modules and loads both for itself.
    if (!loader_.LoadNodeFunctions(-1, name)) return Fail(DefinitionsRefusal(name, noDefinitions));
    std::vector<unsigned> ids;
    d_.CascadeReader()->GetModuleIdArray(ids, name);
    for (unsigned id : ids)
      if (!loader_.LoadNodeFunCodes(static_cast<int>(id), name) ||
          !loader_.LoadNodeFunctions(static_cast<int>(id), name))
        return Fail(DefinitionsRefusal(name, LanText(kTextNoModuleDefinitions).arg(name)));
  }
  // Outside industry mode every device has a data service of its own (the
  // industry's shared one serves them all otherwise).
  if (!d_.InIndustryMode() && !set->CreateDataSrv(name))
    return Fail(QString("the data service of device %1 cannot be made").arg(name));
  return true;
}

// `index` is the module's position in the file, while the id returned by AddNode is what the
// database calls below use. GetModuleEntry comes first, as the later module queries take no index.
bool CProjectLoader::LoadModule(IXProjectQueryer* q, ISetDeviceInfo* set, const QString& device, int index) {
  QString name, idText;
  if (!q->GetModuleEntry(index, &name, &idText)) return false;
  if (!win::IsSafePathComponent(name)) return Fail(QString("the module name \"%1\" is not a plain name").arg(name));
  const int id = set->AddNode(kNodeModule, name, device, numbertext::Int(idText));
  if (id < 0) return Fail(QString("module %1 of device %2 cannot be added").arg(name, device));
  _DeviceModel model;
  model.nValue = kNodeModule;
  if (!q->GetModuleTexts(&model.strType, &model.strEquipment, &model.strModel, &model.strDetail, &model.strAddress))
    return false;
  // Done before the model is checked and stored, so the database and the definition paths see
  // "470_Rec" where the file says "470_RecA".
  model.strDetail = NormalisedDetail(model.strDetail);
  QString group;
  // The group number is optional: without one the model keeps its default group and the load
  // continues.
  if (q->GetModuleGroupNumber(&group)) model.nModuleGroup = numbertext::Int(group);
  if (!q->GetModuleModel(&model)) return false;
  if (!PlainModelTexts(model, true))
    return Fail(QString("module %1 of device %2 names its definitions with path characters").arg(name, device));
  set->SetDeviceModel(model, device, id);
  std::vector<_ExAppendixInfo_> appendix;
  if (!q->GetModuleAppendix(&appendix)) return false;
  for (const _ExAppendixInfo_& x : appendix) set->AddExAppendixInfo(x, device, id);
  if (!LoadVariables(q, set, device, id, true)) return false;
  if (!set->BuildNodePaths(d_.deviceFolder, d_.projectFolder, device, id))
    return Fail(QString("the definition paths of module %1 cannot be built").arg(name));
  return true;
}

int CProjectLoader::AutoLoadPrjFile() {
  QStringList names, folders;
  if (!d_.recent->GetRecentlyProjPath(&names, &folders) || folders.isEmpty()) return 0;
  // The last entry is the newest, because AddRecentProject appends. The entry "./Projects/A" with
  // the name "A" gives "./Projects/A/A.inx", which LoadProjFile resolves against the program
  // folder.
  const QString path = folders.last() + "/" + names.last() + ".inx";
  if (LoadProjFile(path)) return 1;
  CleaeIProjForLoad();
  return 0;
}
