// The selected-device context of the shell.
//
// CProjProc (one per process, CSingleton) holds the device database of the
// open project, the accessors for the selected device's kind, its name, kind
// and module count, and the data service it is reached through. The device
// tree and the control dialog select, connect and disconnect only through it;
// pages take the selected device's name and accessors from it. CProjWnd
// remembers the main frame's panes for the tree's commands.
//
// Everything runs on the user-interface thread; there is no lock. Results:
// as each operation says; boxes are shown only where it says so (TextBank
// texts, top-most, without owner, empty caption).
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "modelcatalog/funcqueryer.h"
#include "modelcatalog/nodekinds.h"
#include "projectcore/logicmanage.h"
#include "win/singleton.h"

class CDataSrvBase;
class IDelDeviceInfo;
class IDeviceManage;
class IGetDeviceInfo;
class IIndustryProc;
class ISetDeviceInfo;
class QWidget;
class CRealMonitorWnd;
class CControlPanel;
class CControlDialog;

// Result of OpenConnect when the firmware loader holds the device's port:
// nothing was opened.
constexpr int kConnectRefusedByLoader = -10;
// Result of OpenConnect without a device database to connect through.
constexpr int kConnectNoDatabase = -100;
// Result of OpenConnect when the drive on the link is of another model than
// the device's: the link was closed again, nothing was written.
constexpr int kConnectOtherModel = -11;

// The selection fields and their binding, shared by the context, the pane
// holder and the page manager.
class CProjBase {
 public:
  CProjBase() = default;
  virtual ~CProjBase() = default;

  // Binds the context to the open project (accessors, device count); keeps a
  // selected device selected, or selects the line in industry mode.
  void InitProj();
  void SelectIndustry();
  // Makes `device` the selected one; nothing changes for a device the
  // database does not know.
  void SelectDevice(const QString& device);
  // Forgets the project's accessors and selection (its database is going).
  void Clear();

  bool m_bIndustryMode = false;
  int m_nDeviceNum = 0;
  int m_nModuleNum = 0;
  IDelDeviceInfo* m_pDelDevice = nullptr;
  IDeviceManage* m_pDeviceManage = nullptr;
  IIndustryProc* m_pIndustry = nullptr;
  IGetDeviceInfo* m_pGetDevice = nullptr;
  ISetDeviceInfo* m_pSetDevice = nullptr;
  QString m_strIndustryName;
  QString m_strSelectDevice;
  deviceType m_DeviceType = Integration;
  CDataSrvBase* m_pDataSrv = nullptr;  // borrowed from the data-service owner
};

// One node whose software version did not fit its installed definitions.
struct _UpdataDeviceRecord_ {
  bool bList = true;
  int nMatch = 0;
  QString strDevice;
  int nModuleId = -1;
  QString strModule;
  QString strMessage;
};

class CProjProc : public CProjBase, public CSingleton<CProjProc> {
 public:
  // In industry mode 1 without a change; else the database's selection, 0 when refused.
  int SetSelectDevice(const QString& device);

  QString GetSelectDeviceName() const { return m_strSelectDevice; }
  QString GetIndustryName() const { return m_strIndustryName; }
  IGetDeviceInfo* GetDeviceInfo(const QString& device);
  void GetDeviceType(int& out, const QString& device);
  // The devices of the project (asked anew); box 788 with warn when none.
  int GetDeviceNum(bool warn);
  // 1 with an open project; box 787 with warn when none.
  int CheckProjState(bool warn);
  // 1 when the selected service is online; with warn a box names the device.
  int CheckDeviceOnline(bool warn);
  // 1 (after box 789) when the line's service samples; takes that service as the selection's.
  int CheckOscRunning();
  // -1 no project, -2 no devices, -3 oscilloscope running, 0 otherwise (boxes shown).
  int CheckOperable();
  int GetSelectDeviceDocPath(QString& out);
  int GetFunctionsAtName(const QString& name, FunctionList*& out);
  int GetDeviceFunctionsAtName(const QString& name, FunctionList*& out);
  int GetFunctionNames(const QString& device, std::vector<std::int32_t>& depths, QStringList& names,
                       QStringList& icons);
  // -2, -1, 0 or 1 (the device's kind), 2 a cascade module, 3 the industry.
  int GetNodeKind(const QStringList* path);

  // Opens the selected device's (or the line's) link after asking the
  // firmware loader: 0 online, kConnectRefusedByLoader when the loader holds
  // the port, kConnectNoDatabase without accessors, kConnectOtherModel (with
  // a box naming both models) when the drive's nameplate names another model,
  // else the open's code.
  int OpenConnect(bool warn);
  int OpenDeviceConnect(bool warn);
  int OpenIndustryConnect(bool warn);
  // 1 closed, 0 not.
  int CloseConnect();
  int CloseDeviceConnect();
  int CloseIndustryConnect();
  int SyncIndustryClock();
  int ResetDataSrv(const QString& device);
  int ResetDeviceDataSrv(const QString& device);
  int ResetIndustryDataSrv();

  // 1 written; 0 not (the code keeps its values; box 132 offline, 134 failed).
  int WriteSelectFunCode(const QString& number, const QString& value);
  int DeviceRename(const QString& oldName, QString& newName);
  int ModuleRename(const QString& device, int moduleId, QString& newName);
  int DeleteDevice(const QString& device);
  bool CheckVersion();
  int UpdataDevices();

  // The longest device or module name.
  static constexpr int kMaxNodeNameLen = CLogicManage::kMaxNodeNameLen;
  // Pauses after a close and around a rebuilt line service (ms); tests shorten them.
  static void SetSettleMs(unsigned ms);

  std::vector<_UpdataDeviceRecord_> m_Records;
  int m_nIndustryResetPending = 0;

 private:
  static int ConnectText(int result);
  // After an open of the selected device: the text that says the drive is not
  // of the device's model, filled into `said`: 798 when its nameplate names
  // another model, 799 when it answers none. 0 when it names the device's
  // own model, or when the device's link gives no nameplates to check (the
  // drive is then taken on trust).
  int OtherModelText(QString& said);
  // A close may go ahead: a project with devices, a main window, no sampling
  // oscilloscope (boxes 787, 788 or 789 otherwise).
  bool MayClose();
};

class CProjWnd : public CProjBase, public CSingleton<CProjWnd> {
 public:
  // Keeps the main window and its panes; 0 at the first one missing.
  int InitWnd();
  int RefreshMonitor();
  int RefreshButtonTable();

  QPointer<QWidget> m_hMainWnd;
  CRealMonitorWnd* m_pMonitor = nullptr;
  CControlPanel* m_pCaptionBar = nullptr;
  CControlDialog* m_pControlDlg = nullptr;
};
