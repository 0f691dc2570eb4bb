// CDeviceParamAccess: a motion page's access to its drive.
//
// It holds the name of the device the page was opened for, finds the
// device's parameter set and data service through the project model, and
// reads and writes single parameters by number or register address, each a
// synchronous request with the online check and a time-out (1000 ms unless
// set otherwise). Values are raw register values; the caller scales them.
//
//   CDeviceParamAccess access;
//   access.m_strDevName = "QS7_1";
//   access.InitDevice();                       // once, when the page opens
//   access.WriteFunCodeByAddr(0x1B08, 16, 0);
//
// Registers that the parameter set does not define are reached through bare
// records of the given width that the object keeps, one per address and
// width, so repeated transfers never grow the device's parameter set.
//
// Threads: the page's user-interface thread and a transfer worker may use
// one object at once; each request is serialised on the link by the data
// service, and the object's own records and pointers are guarded.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class IDeviceManage;
class IGetDeviceInfo;
class CFunCodeInterface;
class CDataSrvBase;
class CFunCode;

class CDeviceParamAccess {
 public:
  static constexpr unsigned kDefaultTimeoutMs = 1000;

  CDeviceParamAccess();
  ~CDeviceParamAccess();
  CDeviceParamAccess(const CDeviceParamAccess&) = delete;
  CDeviceParamAccess& operator=(const CDeviceParamAccess&) = delete;

  // Finds the device in the workbench's project (CLogicManage); true when its
  // parameter set is known. Called once, when the page opens.
  bool InitDevice();
  // The same in a given device database (tests, hosts with their own).
  bool InitDevice(IDeviceManage* db);
  // True when a data service is known (fetched on first use, then held).
  bool EnsureDataSrv();
  // Binds the object to a parameter set and a data service directly (a host
  // that holds them already, benchmarks).
  void Attach(CFunCodeInterface* set, CDataSrvBase* srv);

  bool WriteFunCodeByNum(const QString& number, unsigned value);
  bool WriteFunCodeByAddr(unsigned address, unsigned width, unsigned value);
  bool ReadFunCodeByAddr(unsigned address, unsigned width, unsigned& value);
  bool ReadFunCodeByNum(const QString& number, unsigned& value);

  // The flying-saw and flying-shear pages' operations. Each fetches the data
  // service first when none is held (none: false).
  // The simulation switch (0x1305, 16 bits): 1 on, 0 off.
  static constexpr unsigned kSimulationSwitchAddress = 0x1305;
  bool WriteSimulationSwitch(unsigned value);
  // A 16-bit register by address.
  bool ReadFunCodeByAddr(unsigned address, unsigned& value) { return ReadFunCodeByAddr(address, 16, value); }
  // A record the caller holds (null: false): amend := value, written; on
  // success its current value is the value written.
  bool WriteGivenFunCode(unsigned value, CFunCode* code);
  // A record the caller holds (null: false): read; its current value in `value`.
  bool ReadGivenFunCode(CFunCode* code, unsigned& value);

  // The request time-out in ms (tests hand in short ones).
  void SetTimeoutMs(unsigned ms) { timeoutMs_ = ms; }
  unsigned TimeoutMs() const { return timeoutMs_; }
  // How many bare records the object keeps (one per undefined address and width).
  std::size_t BareRecordCount() const;

  QString m_strDevName;
  IDeviceManage* m_pDevManage = nullptr;
  IGetDeviceInfo* m_pGetDevice = nullptr;
  CFunCodeInterface* m_pFunCodes = nullptr;

  CDataSrvBase* DataSrv() const;

 private:
  // The set's record at the address, or the object's bare record for it.
  CFunCode* RecordAt(unsigned address, unsigned width);
  bool Write(CFunCode* code, unsigned value);
  bool Read(CFunCode* code, unsigned& value);

  mutable std::mutex mutex_;  // the data service pointer and the bare records
  CDataSrvBase* dataSrv_ = nullptr;
  std::map<std::pair<unsigned, unsigned>, std::unique_ptr<CFunCode>> bare_;
  unsigned timeoutMs_ = kDefaultTimeoutMs;
};
