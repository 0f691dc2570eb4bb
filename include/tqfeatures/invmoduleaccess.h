// CInvModuleAccess: how the inverter-module analysis page reaches its device:
// the device's data service, the names and ids of its modules, and the
// parameters of one module read and written by register address (each
// failure told with the address).
//
//   CInvModuleAccess access;
//   access.SetDeviceName("TQ470_1");
//   access.Connect();
//   int mode = 0;
//   if (access.ReadModuleCode(module, 0xA000, mode)) ...;
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <map>

class CDataSrvBase;
class IDeviceManage;
class IObServer;
struct OSC_CONFIG;
class QWidget;

class CInvModuleAccess {
 public:
  static constexpr unsigned kTimeoutMs = 1000;
  static constexpr int kTextReadFailed = 1004;  // "%1" the address
  static constexpr int kTextWriteFailed = 995;  // "%1" the address
  static constexpr int kTextOffline = 350;

  // Where devices are looked up (tests hand in a project's database; null:
  // the process's CLogicManage).
  static void SetDeviceManage(IDeviceManage* devices);

  void SetDeviceName(const QString& name) { m_strDevName = name; }
  QString DeviceName() const { return m_strDevName; }
  void SetOwner(QWidget* owner) { m_pOwner = owner; }
  // What a code is for, named in a failure when the module's definitions do
  // not name it (a text number of the language files).
  void SetCodeName(unsigned address, int textId) { m_codeNames[address & 0xFFFF] = textId; }
  // 1 when the device's data service was found, else 0.
  int Connect();
  CDataSrvBase* DataSrv() const { return m_pDataSrv; }
  // The names of the device's modules that drive a motor, in module order
  // (a rectifier has nothing to analyse).
  QStringList GetModuleNames();
  int GetModuleIdByName(const QString& name);
  bool ReadModuleCode(int module, unsigned address, int& value);
  bool WriteModuleCode(int module, unsigned address, int value);
  // 0 connected; -1 (with text 350) when not, -1 silently without a service.
  int CheckConnected();
  int GetLinkBaudRate();
  // Sends the set-up to the first module that is online: 1 when it went (or
  // none is online), 0 when it failed.
  int SetOnlineModuleOscConfig(OSC_CONFIG* record);
  void AttachObserver(IObServer* observer);
  // Stops a running oscilloscope and detaches the observer.
  void Release();

  std::atomic<int> m_bReceiving{0};
  // Failed accesses are not told in boxes (the page is going).
  bool m_bQuiet = false;

 private:
  IDeviceManage* Devices() const;
  // "A0-00 (control mode)": the code of the address and its name, from the
  // module's definitions or the names set here; the bare code without either.
  QString CodeOf(int module, unsigned address) const;
  QString FailureText(int lead, int module, unsigned address, int result) const;
  QString m_strDevName;
  CDataSrvBase* m_pDataSrv = nullptr;
  IObServer* m_pObserver = nullptr;
  QWidget* m_pOwner = nullptr;
  std::map<unsigned, int> m_codeNames;
};
