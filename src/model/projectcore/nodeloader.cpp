/*
 * Loads function trees, rights, texts and parameter definitions from the installed files into the
 * nodes of the project. LoadDeviceTree and LoadIndustryFunctions each fill a Target with callbacks
 * for their node, and LoadTree runs the same walk over either. The walk goes from the tree file
 * through the root entry, the rights and the entries to the text tables, and stops with 0 at the
 * first step the node refuses. The rights pass through the shared record: ReadRightsFile fills
 * them and CompleteEntry applies them to each entry.
 */
#include "nodeloader.h"

#include <QFileInfo>
#include <functional>

#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "win/singleton.h"

namespace {

const char* const kRightsFile = "FuncLimit.xml";
const char* const kToolImage = "T.bmp";
const char* const kLargeImage = "L.bmp";
const char* const kSmallIcon = "S.ico";
const char* const kRootPicture = "DeviceIcon";
const char* const kPageExtension = ".xml";

}  // namespace

// How the walk reaches one node.
struct CNodeLoader::Target {
  QString name;      // the root entry's name
  int moduleId = 0;  // carried by every entry (the industry's: 0)
  // Gives the file or folder of the node for one of the kPath kinds.
  std::function<QString(int kind)> path;
  std::function<int(const _FunctionInfo_&)> setRoot;
  std::function<int(const _FunctionInfo_&)> add;
  // The walk fills the list behind this pointer in place; null makes the load fail.
  std::function<std::vector<std::vector<QString>>*()> refList;
  std::function<int(const std::vector<QString>*)> setTexts;
};

const std::vector<tagFuncLimitInfo>* CNodeLoader::ReadRightsFile(const QString& path) {
  if (path.isEmpty()) return nullptr;
  // The path is noted and the table emptied before the file is looked for, so a node without a
  // rights file cannot inherit the rights of the node loaded before it.
  d_.rightsFile = path;
  d_.rights.clear();
  if (!QFileInfo::exists(win::ResolvePath(path))) {
    CLog::Instance()->Debug("rights file %s is not present; the entries keep their states", qUtf8Printable(path));
    return nullptr;
  }
  QString text;
  if (!CSingleton<CIUtilBox>::Instance()->DecryptFileToStrAES(path, text, CIUtilBox::GetStorePassPhrase()))
    return nullptr;
  IFuncLimitQueryer* q = d_.RightsQueryer();
  // The order matters: the text must be loaded before the limits can be listed, and the short
  // circuit skips the listing when loading fails.
  if (!q || !q->LoadFromText(text) || !q->GetLimitList(&d_.rights)) {
    CLog::Instance()->Error(
        "rights file %s cannot be read (damaged or enciphered under another pass phrase); "
        "the entries keep their states",
        qUtf8Printable(path));
    // A listing that fails may have left some rows behind; clearing them keeps the table either
    // complete or empty.
    d_.rights.clear();
    return nullptr;
  }
  return &d_.rights;
}

void CNodeLoader::CompleteEntry(_FunctionInfo_& e, const QString& iconFolder, const QString& infoFolder,
                                int moduleId) const {
  // The entry arrives with the bare picture name in strToolImage, and that field is overwritten
  // below with a full path, so the name is kept first. With picture "Run" and icon folder "i/" the
  // three results are "i/RunS.ico", "i/RunL.bmp" and "i/RunT.bmp".
  const QString picture = e.strToolImage;
  e.strSmallIcon = iconFolder + picture + kSmallIcon;
  e.strLargeImage = iconFolder + picture + kLargeImage;
  e.strToolImage = iconFolder + picture + kToolImage;
  e.strPageFile = infoFolder + e.strPageFile + kPageExtension;
  e.nModuleId = moduleId;
  // Both halves of the key must agree, and the first matching row wins. An entry without a row
  // keeps the states it had in the tree file.
  for (const tagFuncLimitInfo& r : d_.rights)
    if (r.keyLow == e.nKeyLow && r.keyHigh == e.nKeyHigh) {
      e.nState1 = r.stateValue1;
      e.nState2 = r.stateValue2;
      break;
    }
}

int CNodeLoader::LoadTree(const Target& t, bool withRoot) {
  IXFunctionQueryer* tree = d_.FunctionQueryer();
  const QString treeFile = t.path(kPathFuncInfoBoot);
  if (!tree || treeFile.isEmpty() || !tree->LoadFile(treeFile)) {
    CLog::Instance()->Error("function tree %s of %s cannot be read", qUtf8Printable(treeFile), qUtf8Printable(t.name));
    return 0;
  }
  // The folders are joined to file names without a separator, so they must end with one.
  const QString iconFolder = t.path(kPathPageIconFolder);
  const QString infoFolder = t.path(kPathFuncInfoFolder);
  if (withRoot) {
    _FunctionInfo_ root;
    root.strName = t.name;
    root.nModuleId = t.moduleId;
    root.strToolImage = iconFolder + kRootPicture + kToolImage;
    root.strLargeImage = iconFolder + kRootPicture + kLargeImage;
    root.strSmallIcon = iconFolder + kRootPicture + kSmallIcon;
    if (!t.setRoot(root)) return 0;
  }
  // Must come before the entries are walked, because CompleteEntry looks up their states in the
  // table read here. The result is ignored on purpose.
  ReadRightsFile(infoFolder + kRightsFile);  // missing rights keep the tree's states
  // Adds the entries level by level, the lowest level number first. The first level that is empty
  // or cannot be counted ends the walk, and kMaxFunctionDepth bounds it in any case.
  for (int level = 0; level < kMaxFunctionDepth; ++level) {
    int count = 0;
    if (!tree->GetFunctionCount(level, &count) || count == 0) break;
    for (int i = 0; i < count; ++i) {
      _FunctionInfo_ e;
      // A failure here returns at once, and the entries already added stay in the node.
      if (!tree->GetFunction(i, level, &e)) return 0;
      CompleteEntry(e, iconFolder, infoFolder, t.moduleId);
      if (!t.add(e)) return 0;
    }
  }
  std::vector<std::vector<QString>>* tables = t.refList();
  if (!tables) return 0;
  const QString lanFolder = t.path(kPathLanguageFolder);
  ILanQueryer* lan = d_.LanQueryer();
  tables->clear();  // one table per language, at the language's position
  if (d_.languages) {
    for (const tagLanInfo& language : *d_.languages) {
      // The table is added even when the file of its language cannot be loaded, which keeps
      // positions in step with the language list. If the second of three languages fails, index 2
      // still selects the third.
      tables->emplace_back();
      if (lan && lan->LoadFile(lanFolder + language.fileName)) lan->GetLanguageTexts(&tables->back());
    }
  }
  // Also catches a missing language list, since no tables are made then and no index is in range.
  if (d_.languageIndex < 0 || d_.languageIndex >= static_cast<int>(tables->size())) {
    CLog::Instance()->Error("no installed language gives the texts of %s", qUtf8Printable(t.name));
    return 0;
  }
  // The pointer refers to an element of the node's own list, so it stays valid only until that
  // list is cleared or grows, as happens when the node is loaded again.
  return t.setTexts(&(*tables)[static_cast<size_t>(d_.languageIndex)]);
}

int CNodeLoader::LoadDeviceTree(int moduleId, const QString& device, bool withRoot) {
  IGetDeviceInfo* get = d_.Reader(device);
  ISetDeviceInfo* set = d_.Writer(device);
  if (!get || !set) return 0;
  Target t;
  // A negative id means the device itself, which is then named by the device name.
  t.name = moduleId < 0 ? device : get->GetModuleName(moduleId, device);
  t.moduleId = moduleId;
  // These callbacks capture by value, so each holds its own copy of the device name and the
  // accessor pointers.
  t.path = [=](int kind) { return get->GetNodePath(kind, device, moduleId); };
  t.setRoot = [=](const _FunctionInfo_& e) { return set->SetFunctionInfo(e, device, moduleId); };
  t.add = [=](const _FunctionInfo_& e) { return set->AddFunctionInfo(e, device, moduleId); };
  t.refList = [=] { return get->GetNodeRefList(device, moduleId); };
  t.setTexts = [=](const std::vector<QString>* table) { return set->SetFunctionTexts(table, device, moduleId); };
  return LoadTree(t, withRoot);
}

int CNodeLoader::LoadNodeFunctions(int moduleId, const QString& device) {
  return LoadDeviceTree(moduleId, device, true);
}

int CNodeLoader::ReloadNodeFunctions(int moduleId, const QString& device) {
  return LoadDeviceTree(moduleId, device, false);
}

int CNodeLoader::LoadIndustryFunctions() {
  IIndustryProc* ind = d_.industry;
  if (!ind) return 0;
  Target t;
  t.name = ind->GetIndustryName();
  t.moduleId = 0;
  t.path = [ind](int kind) { return ind->GetIndustryPath(kind); };
  t.setRoot = [ind](const _FunctionInfo_& e) { return ind->SetIndustryRootFunction(e); };
  t.add = [ind](const _FunctionInfo_& e) { return ind->AddIndustryFunction(e); };
  t.refList = [ind] { return ind->GetIndustryRefList(); };
  t.setTexts = [ind](const std::vector<QString>* table) { return ind->SetIndustryFunctionTexts(table); };
  return LoadTree(t, true);
}

int CNodeLoader::LoadNodeFunCodes(int moduleId, const QString& device) {
  ISetDeviceInfo* set = d_.Writer(device);
  if (!set) return 0;
  // The definitions for the current language have to be in place before the variables are bound to
  // them below.
  if (!set->SetFunCodeInterfaceAt(d_.languageIndex, device, moduleId)) {
    CLog::Instance()->Error("parameter definitions of %s (module %d) cannot be loaded", qUtf8Printable(device),
                            moduleId);
    return 0;
  }
  // Both variants must be rebound; when the first fails, the second is not tried.
  return set->RebindGlobalsVariable2(false, device, moduleId) && set->RebindGlobalsVariable2(true, device, moduleId)
             ? 1
             : 0;
}
