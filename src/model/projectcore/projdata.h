// CProjData: the project record that every part of CLogicManage shares: the
// project's state and paths, the language, the device database and its
// accessors, the DefStore queryers, the folders of the program folder, the
// recent-project list, the serial ports, the rights table, the installed boot
// lists and the change log. The parts of CLogicManage hold a reference to it
// and keep no state of their own.
//
// Folders end with '/' and are joined by plain concatenation. A project that
// is open has projectState 1, its folder, file and name.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "changelog.h"
#include "defstore/catalogrecords.h"
#include "defstore/equipmentqueryer.h"
#include "defstore/funclimitqueryer.h"
#include "defstore/functionqueryer.h"
#include "defstore/industryqueryer.h"
#include "defstore/lanqueryer.h"
#include "defstore/projectqueryer.h"
#include "defstore/queryercreater.h"
#include "defstore/xmodelcatalog.h"
#include "modelcatalog/ideldeviceinfo.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/iindustryproc.h"
#include "recentprojects.h"
#include "textbank/lanservices.h"

class CProjData {
 public:
  CProjData();
  ~CProjData();
  CProjData(const CProjData&) = delete;
  CProjData& operator=(const CProjData&) = delete;

  // ---- project ------------------------------------------------------------------
  int projectState = 0;   // 1 while a project is loaded or newly created
  QString projectFolder;  // with a trailing '/'; empty when no project is open
  QString projectFile;    // full path of the ".inx" file
  QString projectName;    // the project file's name without its extension

  // ---- language (TextBank's; not owned) -----------------------------------------
  int languageIndex = 0;
  int languageCount = 0;
  const tagLanInfo* language = nullptr;
  const std::vector<tagLanInfo>* languages = nullptr;

  // ---- the device database --------------------------------------------------------
  std::unique_ptr<IDeviceManage> devices;
  IDelDeviceInfo* del = nullptr;
  IIndustryProc* industry = nullptr;

  // ---- folders of the program folder ------------------------------------------------
  QString installFolder;
  QString projectsFolder;     // install + "projects/"
  QString deviceFolder;       // install + "device/"
  QString equipmentBootFile;  // device + "EquipIntroduction/EquipmentBoot.xml"
  QString moduleBootFile;     // device + "EquipIntroduction/ModuleBoot.xml"
  QString industryBootFile;   // device + "IndustryApp/IndustryBoot.xml"
  QString iconFolder;         // install + "icon/"
  QString skinFolder;         // install + "skin/"

  std::unique_ptr<CRecentProjects> recent;
  QStringList serialPorts;  // "COM1" ...: the ports present when the record was made

  // ---- rights of the node loaded last -------------------------------------------------
  std::vector<tagFuncLimitInfo> rights;
  QString rightsFile;

  // ---- the installed boot lists ---------------------------------------------------------
  std::vector<_EquipmentInfo_> moduleList;
  std::vector<_EquipmentInfo_> equipmentList;
  std::vector<_IndustryEquipBoot_> industryList;

  CChangeLog changes;
  // Devices renamed since the project was last saved: each one's present name
  // to the name of the folder its files are in (moved at the save).
  std::map<QString, QString> folderOf;

  // ---- queryers ----------------------------------------------------------------------------
  // Made once and kept: the industry catalogue, the boot lists, the device and
  // module catalogues, the function tree, the function texts, the rights.
  IXIndustryQueryer* IndustryQueryer();
  IXEquipmentQueryer* BootQueryer();
  IXModelCatalog* ModelCatalog();
  IXModuleQueryer* ModuleQueryer();
  IXFunctionQueryer* FunctionQueryer();
  ILanQueryer* LanQueryer();
  IFuncLimitQueryer* RightsQueryer();
  // A new project reader for every load.
  IXProjectQueryer* NewProjectReader();
  // The project writer in use, and a new one replacing it.
  IXProjAmend* ProjectWriter();
  IXProjAmend* NewProjectWriter();
  // Drops cached queryers (made again when next asked for).
  void ForgetCatalogueQueryers();  // rights, boot lists, module and industry catalogues
  void ForgetAllQueryers();

  // ---- operations of the record ------------------------------------------------------------
  // Deletes every device (releasing their data services first) and empties
  // the project's name, folder, file and the rights. Change flags and the
  // project state stay.
  void Reset();
  // The hooks that run before a device's parameter codes or data service are
  // freed (CLogicManage::AddReleaseHook); device empty: every device.
  std::map<int, std::function<void(const QString&)>> releaseHooks;
  int nextReleaseHook = 1;
  void RunReleaseHooks(const QString& device);
  void ClearChangeFlags() { changes.ClearFlags(); }
  // Records a change of the named device (module -1: the device itself).
  bool RecordChange(int code, const QString& device, int moduleId);
  // Builds the change log for the devices now in the database.
  void BuildChangeLog();

  // The accessors of a device by its name (null when there is none).
  IGetDeviceInfo* Reader(const QString& device) const;
  ISetDeviceInfo* Writer(const QString& device) const;
  // The cascade accessors, which answer for every device.
  IGetDeviceInfo* CascadeReader() const;
  ISetDeviceInfo* CascadeWriter() const;
  // The names of every device, in the order of their ids.
  QStringList DeviceNames() const;
  bool InIndustryMode() const;
  // Takes the language service's current language (a project loads in it).
  void InitLanguage();

 private:
  void InitFolders();
  template <class Q>
  void Forget(Q*& cached);

  IQueryerCreater factory_;
  IXIndustryQueryer* industryQueryer_ = nullptr;
  IXEquipmentQueryer* bootQueryer_ = nullptr;
  IXProjectQueryer* projectReader_ = nullptr;
  IXProjAmend* projectWriter_ = nullptr;
  IXModelCatalog* modelCatalog_ = nullptr;
  IXModuleQueryer* moduleQueryer_ = nullptr;
  IXFunctionQueryer* functionQueryer_ = nullptr;
  ILanQueryer* lanQueryer_ = nullptr;
  IFuncLimitQueryer* rightsQueryer_ = nullptr;
};
