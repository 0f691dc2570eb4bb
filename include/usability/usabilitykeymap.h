// CUsabilityKeyMap: how the tuning pages name drive values. A page names a
// value by key ("JOG_9", "JOG_22" ...); the key list of its device (the file
// "Function_PARA_USA.xml" in the device's function-information folder,
// platform/defstore/SCHEMA.md "Key list") gives the register and width, and
// the device's data service reads or writes it.
//
//   CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
//   int value = 0;
//   if (keys->ReadFunCodeByKey("QS7_1", "JOG_22", &value) == 0) ...;
//   keys->WriteFunCodeByKey("QS7_1", "JOG_9", 60);
//
// A value by key is read and written through the device's own code (the
// CFunCode of its parameter set at the key's register, when that code has the
// key's width), so the parameter list, the monitor, the reports and a later
// download see what the page read or wrote: a read refreshes the code's
// current value and leaves a pending edit of it pending; a write sets the
// code's amend value and sends it, and once the drive took it the code holds
// it as current and nothing of it is pending (the page's value replaces an
// edit of that code not yet downloaded). A write that fails puts the code's
// amend value back as it was, pending or not. The frame on the line is the
// same as for a bare code of that address and width. The drive's motion and
// hand-shake commands (run, jog and self-adaptation commands, the servo's
// command and enable words, the servo-on flag, the limit flags and the end
// of an analysis test: kCommandKeys) are not settings: the drive clears them
// itself, and a download that wrote one back would start or stop the axis, so
// they go through a bare code and leave the set's code as it is. The calls
// by address use a bare code as well.
//
// Every call names its device: a tuning window gives its own (ITuningWindow),
// so no write goes to the device another page named last, and a window
// without a device reaches none. The key list belongs to the device it was
// loaded for: it is loaded on the first access to a device and again
// whenever that device's definition folder changes (another model under the
// same name); the map keeps copies of the records.
//
// Results (the calls by key):
//   0   done (a read: *value holds the raw value)
//   -1  no device named, no device database, no page queryer, no data
//       service for the device, or the device is not a single drive; for a
//       write also any failure of the data service
//   -2  the key is not in the device's list (also: the list file is missing
//       or faulty, and every call tries to load it again), or a read found
//       the link offline
//   n-5 for any other failure n of a read: -7 (no reply in time), -8 (an
//       error reply or a wrong length), -9 (busy sampling)
// A failed read leaves *value as it was. Requests wait at most
// kTimeoutMs. Thread-safe: the pages' worker threads call it too; the data
// service serialises the link itself.
#pragma once

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "defstore/funpagequeryer.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;
class CLogicManage;
class IQueryerCreater;

// What the key map asks about a device: where its definitions are and which
// data service reaches it.
class IUsabilityDevices {
 public:
  virtual ~IUsabilityDevices() = default;
  // The device's function-information folder (ending with a separator), or
  // empty for an unknown device.
  virtual QString DeviceFolder(const QString& device) = 0;
  // The data service of a single drive; null for an unknown device, one
  // without a service, or a cascade device.
  virtual CDataSrvBase* DataSrv(const QString& device) = 0;
  // The device's parameter set (its own codes); null when it has none, and
  // then the key map uses bare codes only.
  virtual CFunCodeInterface* FunCodes(const QString& /*device*/) { return nullptr; }
};

// The devices of a project's device database (null: the process's CLogicManage).
std::shared_ptr<IUsabilityDevices> ProjectDevices(CLogicManage* logic = nullptr);

class CUsabilityKeyMap {
 public:
  static constexpr unsigned kTimeoutMs = 400;
  static constexpr const char* kKeyFileName = "Function_PARA_USA.xml";
  // The keys of the drive's motion and hand-shake commands, which never go
  // through the device's parameter set (see above).
  static constexpr const char* kCommandKeys[] = {"JOG_1",  "JOG_9",  "JOG_10", "JOG_11", "JOG_15",
                                                 "JOG_17", "JOG_19", "JOG_21", "JOG_23", "JOG_58"};
  static bool IsCommandKey(const QString& key);

  static CUsabilityKeyMap* Instance();

  int ReadFunCodeByKey(const QString& device, const QString& key, int* value);
  int WriteFunCodeByKey(const QString& device, const QString& key, int value);
  // By address and width (16, anything else 32), without the key list.
  int ReadFunCode(const QString& device, int address, int width, int* value);
  int WriteFunCode(const QString& device, int address, int width, int value);

  // 0, or -1 without a device or a page queryer. A list that does not load
  // leaves the device without keys (and is tried again next time).
  int LoadKeyList(const QString& device);
  // The record of a key of the device's loaded list; false when it has none.
  bool GetKeyInfo(const QString& device, const QString& key, tagParaKeyInfo* out);
  // The data service of a single drive; null otherwise.
  CDataSrvBase* GetDataSrv(const QString& device);
  // The device's function-information folder (ends with a separator), or empty.
  QString GetDeviceFolder(const QString& device);
  // Forgets every device's list.
  void ClearKeyList();

  // Where the devices are looked up (null: the process's project). Forgets
  // every list.
  void SetDevices(std::shared_ptr<IUsabilityDevices> devices);

  // 1 while a page's keep-alive write of JOG_9 is in progress: the pages'
  // workers keep off the link meanwhile.
  std::atomic<int> m_nHeartBeat{0};
  // The data service of the latest read or write.
  std::atomic<CDataSrvBase*> m_pDataSrv{nullptr};

 private:
  CUsabilityKeyMap();
  ~CUsabilityKeyMap();

  struct KeyList {
    QString folder;  // the device's folder the list was loaded from
    std::map<QString, tagParaKeyInfo> keys;
  };
  std::shared_ptr<IUsabilityDevices> Devices();
  // The key's record, loading the device's list when needed: 0, -1 or -2.
  int FindKey(const QString& device, const QString& key, tagParaKeyInfo* out);
  // The device's own code at the address when it has that width; else null.
  CFunCode* SetCode(const QString& device, unsigned address, int width);
  // A read or write through `own` (the set's code, or null for a bare code).
  int Read(CDataSrvBase* srv, unsigned address, int width, CFunCode* own, int* value);
  int Write(CDataSrvBase* srv, unsigned address, int width, CFunCode* own, int value);

  std::mutex mutex_;
  std::shared_ptr<IUsabilityDevices> devices_;
  std::unique_ptr<IQueryerCreater> queryers_;  // the key map's own page queryer (used under mutex_)
  std::map<QString, KeyList> lists_;           // by device name
};
