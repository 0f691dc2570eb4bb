// IDeviceManage: the device database of the open project.
//
// An in-memory tree of one industry, its devices (integration devices: one
// drive; cascade devices: a head with bus modules) and their modules. The
// project code creates one per project context, fills it while a project
// loads and hands it out; every library asks it for the accessor interfaces of
// a device and for lists of devices, names, ids and bus addresses:
//
//   IDeviceManage db;                                     // (owned by the project code)
//   db.SetSelectLanInfo(currentLanguage);                 // before nodes are added
//   ISetDeviceInfo* set = db.CreateISetDeviceInfo(Cascade);
//   int id = set->AddNode(Cascade, "Line_A", "", 0);
//   IGetDeviceInfo* get = db.CreateIGetDeviceInfo("Line_A");
//   CDataSrvBase* srv = get->GetDataSrv("Line_A");
//
// The accessors belong to the IDeviceManage and live as long as it does; the
// caller never deletes them. Names compare case-sensitively and the first
// match wins; an empty device name means the selected device. Destroying the
// IDeviceManage releases every data service it created, then frees every node.
//
// The database computes paths and folders but never reads or writes a file.
// It takes no locks: the user-interface thread changes it; a caller that
// changes it while another thread reads must serialise the two.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "modelcatalog/funcqueryer.h"
#include "modelcatalog/nodekinds.h"

class CDeviceStore;
class IGetDeviceInfo;
class ISetDeviceInfo;
class IDelDeviceInfo;
class IIndustryProc;
struct tagLanInfo;

class IDeviceManage {
 public:
  IDeviceManage();
  ~IDeviceManage();
  IDeviceManage(const IDeviceManage&) = delete;
  IDeviceManage& operator=(const IDeviceManage&) = delete;

  // The current language record (its flag selects the "_W" function-information
  // folders, its suffix the help files), handed to every node added afterwards.
  // Kept by pointer: the caller keeps it alive.
  void SetSelectLanInfo(const tagLanInfo* lan);

  // ---- accessors (owned here; null when there is nothing to serve) ---------------------------
  IGetDeviceInfo* CreateIGetDeviceInfo(deviceType type);        // null for any other value
  IGetDeviceInfo* CreateIGetDeviceInfo(unsigned deviceId);      // by the device's kind; null: no such device
  IGetDeviceInfo* CreateIGetDeviceInfo(const QString& device);  // by the device's kind; null: no such device
  ISetDeviceInfo* CreateISetDeviceInfo(deviceType type);
  ISetDeviceInfo* CreateISetDeviceInfo(unsigned deviceId);
  ISetDeviceInfo* CreateISetDeviceInfo(const QString& device);
  IDelDeviceInfo* CreateIDelDeviceInfo();
  IIndustryProc* CreateIIndustryIndo();

  // Industry mode: 1 on, 0 off.
  int GetIndustryEffect();
  // Function-tree searches by name path (see IGetDeviceInfo::GetFunctionNodeAtName).
  int GetFunctionNodeAtName(QStringList* namePath, _FunctionInfo_& out);
  FunctionList* GetFunctionAtName(QStringList* namePath);

  // ---- selection ------------------------------------------------------------------------------
  // Makes the device the one an empty name means. In industry mode only the
  // name is remembered (an empty name then finds no device). 1, 0 unknown device.
  int SetSelectDevice(const QString& device);
  // Remembers the name and the id of the module selected in the workbench
  // (-1: none); 1 when the id is below the device's node count, else 0 (the
  // name stays remembered).
  int SetSelectDevice(const QString& device, int moduleId);
  int GetSelectDeviceName(QString& out);  // 1 when out is not empty
  // The id of the module selected in the workbench (-1: none).
  int GetSelectModuleId();
  // The name of the device with that id (module id below 0) or of its module;
  // 1, 0 (out unchanged) when there is none.
  int GetSelectDeviceNameById(QString& out, unsigned deviceId, int moduleId);

  // ---- the devices -------------------------------------------------------------------------------
  // Empties `out`, then the name of every device in ascending id order; 1
  // when at least one name was appended.
  int GetAllDeviceName(QStringList* out);
  // Appends (without emptying) the bus addresses of every device in ascending
  // id order: an integration device's own address, a cascade device's module
  // addresses. 1.
  int GetCurAllDevModAddrArray(std::vector<unsigned>& out);
  // Empties `out`, then every device's unique id in the order they were added. 1.
  int GetAllDeviceUniqueId(std::vector<unsigned>& out);
  unsigned GetAllDeviceNum();
  // -1 when no device has the name.
  int GetDeviceIdForName(const QString& device);
  // 1 and out = the device's kind; 0 (out unchanged) when there is no such device.
  int GetDeviceType(deviceType& out, unsigned deviceId);
  int GetDeviceType(deviceType& out, const QString& device);

  // Reserved: do nothing, 0.
  int SetComprSPAppFuncodeValue(const QString&) { return 0; }
  int SetComprSPAppFuncodeValue(unsigned) { return 0; }

 private:
  IGetDeviceInfo* ReadAccessorOfKind(int kind);
  ISetDeviceInfo* WriteAccessorOfKind(int kind);

  std::unique_ptr<CDeviceStore> store_;
  std::unique_ptr<IGetDeviceInfo> getCascade_;
  std::unique_ptr<IGetDeviceInfo> getIntegration_;
  std::unique_ptr<ISetDeviceInfo> setCascade_;
  std::unique_ptr<ISetDeviceInfo> setIntegration_;
  std::unique_ptr<IDelDeviceInfo> del_;
  std::unique_ptr<IIndustryProc> industry_;
};
