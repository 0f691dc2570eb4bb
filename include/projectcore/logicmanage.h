// CLogicManage: the project and catalogue manager of the workbench, reached
// through CSingleton<CLogicManage>::Instance(). It loads the installed
// catalogues, opens, saves and edits the project, keeps the recent-project
// list and hands out the device database (IDeviceManage) of the open project:
//
//   CLogicManage* logic = CSingleton<CLogicManage>::Instance();
//   logic->LoadSoftwaveCollectInfo();                       // the boot lists
//   if (!logic->AutoLoadPrjFile()) {                        // the most recent project
//     logic->CleaeIProjForLoad();
//     logic->LoadProjFile("./projects/Line470/Line470.inx");
//   }
//   IDeviceManage* db = logic->GetIDeviceInterface();
//   ...
//   if (logic->CheckPrjAmend()) logic->SaveProjFile();
//
// The program folder (win::ProgramFolder(), taken when the object is made)
// holds:
//   projects/                 the projects, and the recent list projList.dat
//   device/EquipIntroduction/ EquipmentBoot.xml, ModuleBoot.xml and their pictures
//   device/IndustryApp/       IndustryBoot.xml, <industry key>/IndustryInfo.xml
//                             and <industry key>/<product line>/ (the industry's definitions)
//   device/<equipment>/       DeviceInfoBoot.xml, <detail>/ (a model's definitions),
//                             Module/ModuleInfoBoot.xml, Module/<type>/<detail>/
//   icon/, skin/              pictures of the workbench
// A project is a folder holding <name>.inx and one folder per node (the
// industry's and each device's) with FuncData/ and WaveData/.
//
// Results: int 1 success, 0 failure, unless an operation says otherwise;
// failures are also written to the log (CLog) with their reason. Everything
// runs on the user-interface thread; only the drive-observer list
// (ISubjectPrjState) has a lock. Catalogue texts follow the TextBank
// language of the time the object was made.
//
// Saves are atomic: a failed save leaves the project file as it was and the
// changes unsaved. Names read from project files and names given to devices
// and modules must be plain folder names (no separator, not "." or "..").
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "defstore/catalogrecords.h"
#include "modelcatalog/devicerecords.h"
#include "portlayer/commaddress.h"
#include "projectcore/amendcontent.h"
#include "projectcore/electagname.h"
#include "projectcore/subjectprjstate.h"
#include "win/singleton.h"

class IDeviceManage;
class IQueryerCreater;
class IXModelCatalog;
class IFunPageQueryer;
class ILanQueryer;
class CProjData;
class CCatalogues;
class CNodeLoader;
class CProjectFile;
class CDeviceAdder;
class COrDeviceInfo;
class CEditOps;
class CIndustrySetup;
class CProjectLoader;
class CNameplateCheck;

class CLogicManage : public CSingleton<CLogicManage>, public ISubjectPrjState {
 public:
  CLogicManage();
  ~CLogicManage() override;
  CLogicManage(const CLogicManage&) = delete;
  CLogicManage& operator=(const CLogicManage&) = delete;

  // ---- catalogues and project --------------------------------------------------------------
  // Sets up a new project of the industry's product line (named by its
  // display name), with its automatic devices; the project has no file until
  // it is saved (into projects/NewProj, NewProj_1 ...).
  virtual int LoadSoftwaveSpecifiedIndustry(QString industryKey, QString productLineKey);
  // Loads the three boot lists (industries, equipment, modules) with their
  // titles, descriptions and pictures resolved. Lists of more than one entry
  // are not loaded again.
  virtual void LoadSoftwaveCollectInfo();
  // Loads a project file (a path beginning with "./" or ".\" is relative to
  // the program folder) and moves it to the end of the recent list. Callers
  // run CleaeIProjForLoad first. A faulty file gives 0 and changes nothing on disk.
  virtual int LoadProjFile(QString path);
  // 1 when the open project has unsaved changes.
  virtual int CheckPrjAmend();
  // Saves the open project (a new one into a new folder of projects/).
  virtual int SaveProjFile();
  // Saves if needed, copies the project folder to `folder` and goes on with
  // the copy (its project file takes the folder's name).
  virtual int SavePrjInfoAsPath(QString folder);
  virtual QString GetProjName();

  // ---- recent projects ---------------------------------------------------------------------
  // Appends the recent projects' folders (oldest first) and names; 0 when
  // the list cannot be read.
  virtual int GetRecentlyProjPath(QStringList* names, QStringList* folders);
  virtual int DeleteCurrentProjPath(unsigned index);
  // Deletes a project folder (to the trash); refused unless it holds its
  // project file (<folder name>.inx). The recent list is not changed.
  virtual int DeleteProjSys(QString folder);
  virtual int ReplaceRecProjPath(QStringList* folders);

  // ---- folders and queryers ------------------------------------------------------------------
  virtual QString GetDeviceFolderPath();  // <program folder>/device/
  virtual QString GetIconFolderPath();    // <program folder>/icon/
  virtual QString GetSkinFolderPath();    // <program folder>/skin/
  virtual QString GetLoadedprojPath();    // the open project's folder with '/', "" when none
  // The device-catalogue queryer of CLogicManage's own factory.
  virtual IXModelCatalog* GetIXModelCatalog();
  // The flow page description queryer of CLogicManage's own factory.
  virtual IFunPageQueryer* GetIXFunPageQueryer();
  // The device database of the open project (never null).
  virtual IDeviceManage* GetIDeviceInterface();
  // The boot lists (empty until LoadSoftwaveCollectInfo); the caller only reads them.
  virtual std::vector<_IndustryEquipBoot_>* GetIndustryBootInfo();
  virtual std::vector<_EquipmentInfo_>* GetEquipmentInfo();
  virtual std::vector<_EquipmentInfo_>* GetAllSelectModuleInfo();
  // The device models the project's industry may take; null outside industry mode.
  virtual std::vector<_SelModelInfo>* GetDeviceBootForIndustry();
  // The module models a cascade device may take; null for other devices.
  virtual std::vector<_SelModelInfo>* GetModuleBootForDevice(QString device);

  // ---- adding -----------------------------------------------------------------------------------
  virtual int AddIndustryForProjFile(bool industryMode, QString name, QString industryKey, QString productLineKey,
                                     QString version);
  // 0 when a device bears exactly that name (case-sensitive), else 1.
  virtual int CheckNewNameisRepeated(QString name);
  // Adds a device of the model (its value: 0 integration, 1 cascade) under
  // `name`, with its default modules when `addDefaultModules`. The device
  // reaches the project file with the next save (or
  // AddSelectDeviceInPrjXmlImmediately).
  virtual int AddDeviceForProjFile(QString name, _DeviceModel model, int addDefaultModules);
  // Adds a module of the model to a cascade device under `module`.
  virtual int AddModuleForDeviceInProj(QString device, QString module, _DeviceModel model);
  // Does nothing.
  virtual void CloseAllComm() {}

  // ---- project life -----------------------------------------------------------------------------
  // Empties the project: devices deleted, paths and changes cleared, state 0.
  void CleaeIProjForLoad();
  // Loads the most recent project of the recent list.
  int AutoLoadPrjFile();
  // 1 while a project is loaded or newly set up.
  int GetProjState();
  // A window that holds a device's parameter codes or data service (and may
  // have started its drives) registers a hook: it runs on the user-interface
  // thread before any path frees them (CleaeIProjForLoad, deleting the
  // device or one of its modules, a parameter set loaded again) with the
  // device's name, or an empty name when every device goes. The window ends
  // what it started and lets go of the codes there. Returns the hook's id.
  int AddReleaseHook(std::function<void(const QString& device)> hook);
  void RemoveReleaseHook(int id);

  // ---- adding: names and checks -----------------------------------------------------------------
  // Default name of a new node: detail_address (modules, integration
  // devices), detail_A, detail_B ... (cascade devices).
  QString GetDefaultNameForDrive(const _DeviceModel* model);
  // 1 when an integration device's or module's bus address is in use.
  int CheckAddrWhenAddDevMod(_DeviceModel& model);
  // Writes the device into the project file at once (1 without writing
  // before the project's first save).
  int AddSelectDeviceInPrjXmlImmediately(bool withModules, QString device);

  // ---- deleting, renaming, amending ----------------------------------------------------------------
  int DeleteAllDeviceInfo();
  // Removes the device from the project file at once, then from the database.
  int DeleteSelectDevice(QString device);
  int DeleteSelectModuleInDevice(QString device, QString module);
  int IndustryRename(QString, QString) { return 1; }
  // 0 when the new name is taken or cannot name a folder.
  int DeviceRename(QString oldName, QString newName);
  // The longest name a user may give a device or module.
  static constexpr int kMaxNodeNameLen = 20;
  // The module is named newName + "_" + its address; newName receives the
  // full name; the drive observers are told. 0 (nothing changed) for a name
  // that is unchanged, empty, only blanks or longer than kMaxNodeNameLen, wherever the
  // rename comes from (the device tree, a home-page tile).
  int ModuleRename(QString oldName, QString& newName, QString device);
  int ModuleGroupRename(QString name, unsigned group, QString device);
  // Records that another window changed the device (or module).
  int AmendSelDeviceInfInPrjXml(amendProjXml kind, QString device, int moduleId);
  // -2 no version list, -1 no range holds the version, 0 the same version,
  // 1 definitions kept, 2 parameter definitions change, 3 function
  // definitions change, 4 both change (the caller reloads them).
  int MatchDeviceVersion(double version, QString device, int moduleId);
  // Reload a node's function tree, or its parameter set.
  int UpdataFunctionInfo(QString device, int moduleId);
  int UpdataFuncCodeInfo(QString device, int moduleId);
  // Stores the industry's link address (saved with the next save).
  int AmendIndustryCommInfInPrjXml(_Comm_Address_& address);
  int ResetIndustrySrvModVtInfo();
  int DeleteSelectDeviceInPrjXmlImmediately(QString device);

  // ---- nameplates found on a bus ---------------------------------------------------------------------
  int CheckElectTagWhenAutoSearch(std::vector<tagElecTagName> nameplates);
  int CheckInteDevElectTag(tagElecTagName& nameplate);
  int CheckCascDevElectTag(tagElecTagName& nameplate);
  int CheckCascModElectTag(tagElecTagName& nameplate, unsigned index);
  // index 0xFFFFFFFF: the drive itself; else the nameplate's module record.
  int CheckSpecElectTag(_DeviceModel& model, tagElecTagName& nameplate, unsigned index);
  // Replaces the project's devices by those found on the industry's bus.
  // The devices stay unless some nameplate is a model the industry may take.
  int AddDevArrayToIndustry(std::vector<tagElecTagName>& nameplates);
  int AddDevModToIndustry(tagElecTagName& nameplate);
  int AddModuleForScanSpecDev(QString device, tagElecTagName& nameplate);

 private:
  void ClearIXQueryer();

  std::unique_ptr<CProjData> data_;
  std::unique_ptr<CCatalogues> catalogues_;
  std::unique_ptr<CNodeLoader> nodes_;
  std::unique_ptr<CProjectFile> file_;
  std::unique_ptr<CDeviceAdder> adder_;
  std::unique_ptr<COrDeviceInfo> versions_;
  std::unique_ptr<CEditOps> edits_;
  std::unique_ptr<CIndustrySetup> industry_;
  std::unique_ptr<CProjectLoader> loader_;
  std::unique_ptr<CNameplateCheck> nameplates_;
  std::unique_ptr<IQueryerCreater> factory_;  // CLogicManage's own queryers
  IXModelCatalog* modelCatalog_ = nullptr;
  ILanQueryer* lanQueryer_ = nullptr;
  IFunPageQueryer* pageQueryer_ = nullptr;
};
