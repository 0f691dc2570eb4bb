// CDPBridgeModel: the data and the drive access of the DP-bridge mapping
// page of an RZ470 multi-drive system: the module kinds (rectifier 470_Rec,
// the servo drive's inverter module RZ470_Inv, the inverter module 470_Inv;
// both inverter kinds take the inverter module's definitions), 30 drive
// drives by bus address with four groups of four mapping entries each, and
// the reads and writes of a drive's entries (on the user-interface thread).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "paramcatalog/paramrecords.h"
#include "pdokit/pdoaccess.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;
class IDeviceManage;
class IGetDeviceInfo;

struct DPBridgeKind {
  std::vector<CFunCode*> receiveCodes;  // widths from the definitions
  std::vector<CFunCode*> transmitCodes;
  std::vector<_PeerFun> receiveEntries;
  std::vector<_PeerFun> transmitEntries;
};

struct DPBridgeSlot {
  bool online = false;
  int kind = 0;  // 0 470_Rec, 1 RZ470_Inv, 2 470_Inv; kNoKind: a module of an unknown model
  int busAddress = 1;
  int moduleId = -1;
  std::array<std::array<_PeerFun, pdokit::kRows>, pdokit::kGroups> groups{};
};

class CDPBridgeModel {
 public:
  static constexpr int kRectifier = 0;
  static constexpr int kServoInverter = 1;
  static constexpr int kInverter = 2;
  static constexpr int kKinds = 3;
  static constexpr int kNoKind = -1;

  // `db`: the device database (null: the workbench's).
  explicit CDPBridgeModel(IDeviceManage* db = nullptr);
  ~CDPBridgeModel();
  CDPBridgeModel(const CDPBridgeModel&) = delete;
  CDPBridgeModel& operator=(const CDPBridgeModel&) = delete;

  // The group titles and row labels of mode 0 (DP to CANopen) or 1 (CANopen).
  void SetModeLabels(int mode);

  // Slots reset, then every module's slot (by bus address 1..30) gets its
  // module id and the kind of its model key.
  void SetDevice(const QString& device);
  // The same with the device's accessor given (tests: a device without a project).
  void SetDevice(const QString& device, IGetDeviceInfo* accessor);
  // Loads the inverter and rectifier definitions (version folder 1.0) and
  // builds the kinds' lists; the slots' entries get their kinds' word
  // parameters. False when a file cannot be loaded (the kinds stay empty).
  bool LoadDefinitions();
  void UpdateOnlineStates();
  int BuildOnlineRun();
  bool AnyOnline() const;

  // The lists of a kind (null for a kind without lists).
  const DPBridgeKind* Kind(int kind) const;
  const std::vector<CFunCode*>* List(int kind, int group) const;
  // The slot's entries get the word parameters of the kind's entries.
  void CopyWordParameters(int slot, int kind);
  // Stores item `index` of the kind's list in the entry (item 0 and a
  // negative index clear it): kStored, or why nothing changed.
  enum EStore { kStored = 0, kTooManyBits = 1, kNotMappable = 2, kNoSuchItem = 3 };
  int StoreEntry(int slot, int kind, int group, int row, int index);
  int GroupBits(int slot, int group) const;

  // Reading and writing a drive: false when the slot is not usable;
  // `failed` names the entries that were not read or written.
  bool ReadDrive(int slot, QStringList* failed);
  bool WriteDrive(int slot, QStringList* failed);

  QString device;
  int selectedDrive = 0;  // 1..30; 0: none
  int moduleCount = 0;
  std::array<DPBridgeSlot, pdokit::kSlots> drives{};
  std::vector<int> onlineRun;
  std::array<QString, pdokit::kGroups> titles;
  std::array<std::array<QString, pdokit::kRows>, pdokit::kGroups> rowLabels;
  int plcQBase = 0;
  int plcIBase = 0;
  int exportCount = 0;
  IDeviceManage* db = nullptr;
  IGetDeviceInfo* info = nullptr;
  CDataSrvBase* srv = nullptr;
  unsigned requestTimeoutMs = pdokit::kBusTimeoutMs;  // each request to a drive

 private:
  bool Prepare(int slot, pdokit::tagDriveAccess* drive);
  QString EntryLabel(int group, int row) const;

  IDeviceManage* explicitDb_ = nullptr;
  std::unique_ptr<CFunCodeInterface> setA_;  // inverter module: kind 2
  std::unique_ptr<CFunCodeInterface> setB_;  // inverter module again: kind 1
  std::unique_ptr<CFunCodeInterface> setC_;  // rectifier: kind 0
  std::array<DPBridgeKind, kKinds> kinds_;
  bool loaded_ = false;
};
