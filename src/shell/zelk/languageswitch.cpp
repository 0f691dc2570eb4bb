/*
 * Switches the texts of the open project to the language table at a given index.
 * ApplyLanguageToProject handles an active industry first, then each device and its modules
 * through ApplyToNode, and returns how many of these changed.
 */
#include "languageswitch.h"

#include <QStringList>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "win/singleton.h"

namespace shell {

namespace {

// The language-dependent texts of a code, from its parameter set's code.
void CopyTexts(const CFunCode& from, CFunCode* to) {
  // Only texts are copied; other fields, such as the code's number, stay as they are.
  to->name = from.name;
  to->groupName = from.groupName;
  to->remark = from.remark;
  to->unit = from.unit;
  to->options = from.options;
  to->changeAttrText = from.changeAttrText;
  to->attributeText = from.attributeText;
}

// One node (a device, -1, or one of its modules): its function texts, its
// parameter set, and the copies of codes its monitor list keeps. A node
// without a table of that language keeps its texts.
bool ApplyToNode(IGetDeviceInfo* get, ISetDeviceInfo* set, const QString& device, int moduleId, int index) {
  bool changed = false;
  if (std::vector<std::vector<QString>>* tables = get->GetNodeRefList(device, moduleId)) {
    // An index out of range or an empty table leaves the function texts alone, but the parameter
    // set below is still switched.
    if (index >= 0 && index < static_cast<int>(tables->size()) && !(*tables)[static_cast<size_t>(index)].empty())
      changed = set->SetFunctionTexts(&(*tables)[static_cast<size_t>(index)], device, moduleId) != 0;
  }
  CFunCodeInterface* codes = get->GetFunCodeInterface(device, moduleId);
  if (!codes) return changed;
  // ChangeLanguage stands on the left of the || so that it runs even when changed is already true.
  changed = codes->ChangeLanguage(index) != 0 || changed;
  if (std::vector<_GlobalsVariable_>* monitored = get->GetGlobalsVariable(device, moduleId)) {
    for (_GlobalsVariable_& entry : *monitored) {
      if (!entry.pFunCode) continue;
      // Runs after ChangeLanguage, because the new texts are read from the parameter set. An entry
      // that points at the set's own code already has them.
      if (const CFunCode* code = codes->GetFunCodePtrByNum(entry.pFunCode->number); code && code != entry.pFunCode)
        CopyTexts(*code, entry.pFunCode);
    }
  }
  return changed;
}

}  // namespace

int ApplyLanguageToProject(int index) {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  if (!logic->GetProjState()) return 0;
  IDeviceManage* db = logic->GetIDeviceInterface();
  if (!db) return 0;
  int changed = 0;
  if (IIndustryProc* industry = db->CreateIIndustryIndo(); industry && industry->GetIndustryEffect()) {
    if (std::vector<std::vector<QString>>* tables = industry->GetIndustryRefList()) {
      if (index >= 0 && index < static_cast<int>(tables->size()) && !(*tables)[static_cast<size_t>(index)].empty())
        changed += industry->SetIndustryFunctionTexts(&(*tables)[static_cast<size_t>(index)]) != 0;
    }
  }
  QStringList devices;
  db->GetAllDeviceName(&devices);
  for (const QString& device : devices) {
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device);
    ISetDeviceInfo* set = db->CreateISetDeviceInfo(device);
    if (!get || !set) continue;
    // The device and each module count separately, so a device with three modules adds up to 4.
    changed += ApplyToNode(get, set, device, -1, index);
    const int modules = get->GetModuleNum(device);
    for (int i = 0; i < modules; ++i)
      changed += ApplyToNode(get, set, device, get->GetModuleIdByIndex(device, i), index);
  }
  return changed;
}

}  // namespace shell
