// CPDOModel: the data behind the fieldbus mapping page: the module kinds the
// page knows (rectifier, inverter, servo: their mappable codes and their
// mapping entries, from the installed module definitions) and 30 drive
// slots, one per bus address 1 to 30, each with its online state, module
// kind, module id and 16 mapping entries (receive PDO 1 and 2, transmit PDO
// 1 and 2, four entries each). No windows.
//
// A slot's kind is that of the module at its bus address. A group's bit sum
// is always the sum of the widths of the codes it holds (at most 64); a code
// whose words would not name it again (address 0, index byte 0xFF) is not
// taken. Widths of the mappable codes come from the kind's definitions.
//
// User-interface thread, except the entries the read-all worker fills while
// the page's commands are locked.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "paramcatalog/paramrecords.h"
#include "pdokit/pdoaccess.h"

class CFunCode;
class CFunCodeInterface;
class IDeviceManage;
class IGetDeviceInfo;

// One module kind.
struct PDOKindDef {
  PDOKindDef();
  ~PDOKindDef();
  PDOKindDef(PDOKindDef&&) noexcept;
  PDOKindDef& operator=(PDOKindDef&&) noexcept;

  int kind = 0;  // 0 rectifier, 1 inverter, 2 servo
  QString name;  // language text 1291, 1292 or 1293
  std::unique_ptr<CFunCodeInterface> definitions;
  std::vector<CFunCode*> receiveCodes;  // the set's receive list (widths from its definitions)
  std::vector<CFunCode*> transmitCodes;
  std::vector<_PeerFun> receiveEntries;  // word parameters of every receive entry, in map order
  std::vector<_PeerFun> transmitEntries;
};

// Group titles and row labels of the page's mode.
struct PDOLabels {
  std::array<QString, pdokit::kGroups> titles;
  std::array<std::array<QString, pdokit::kRows>, pdokit::kGroups> rows;
};

// One bus address.
struct PDODriveSlot {
  bool online = false;
  int kind = 10;  // kNoKind
  int moduleId = -1;
  const std::vector<CFunCode*>* receiveList = nullptr;  // borrowed from the kind
  const std::vector<CFunCode*>* transmitList = nullptr;
  std::array<int, pdokit::kGroups> bits{};                    // sum of the chosen codes' widths per group
  std::array<std::vector<_PeerFun>, pdokit::kGroups> groups;  // four entries each when the kind has them

  // The list groups 0 and 1 (receive) or 2 and 3 (transmit) choose from.
  const std::vector<CFunCode*>* List(int group) const { return group < 2 ? receiveList : transmitList; }
};

class CPDOModel {
 public:
  static constexpr int kNoKind = 10;
  static constexpr int kRectifier = 0;
  static constexpr int kInverter = 1;
  static constexpr int kServo = 2;
  static constexpr int kKinds = 3;
  static constexpr int kKindNameText = 1291;  // + kind

  // `db`: the device database to use; null takes the workbench's.
  explicit CPDOModel(IDeviceManage* db = nullptr);
  ~CPDOModel();
  CPDOModel(const CPDOModel&) = delete;
  CPDOModel& operator=(const CPDOModel&) = delete;

  // The group titles and row labels of mode 0 (DP to CANopen, the start) or 1 (CANopen).
  void SetModeLabels(int mode);

  // Name, device database, accessor and module count; then the kinds.
  int SetDevice(const QString& device);
  // The same with the device's accessor given (tests: a device without a project).
  int SetDevice(const QString& device, IGetDeviceInfo* accessor);
  // Loads rectifier, inverter and servo in this order from the installed
  // module definitions; stops at the first that cannot be loaded. 1 when
  // all three loaded.
  int LoadKinds();
  // "1.1" for a module folder holding "FuncCodeInf 1.0" and "FuncCodeInf
  // 1.1": the largest number formed by the last three characters of a
  // sub-folder's name (spaces removed); "0.0" when none is a number; empty
  // when the folder cannot be listed.
  static QString FindDefinitionVersion(const QString& moduleFolder);
  void BuildKindLists();

  void ResetDriveKinds();
  void ClearDriveSlot(int slot);
  // 1 when the slot has the kind (already or now); 0 for a kind not loaded.
  int SetDriveKind(int slot, int kind);
  // 0 unchanged; 1 changed; -1 the kind cannot be had.
  int ChangeDriveKind(int comboIndex, int slot);
  // Online flags and module ids by bus address.
  void UpdateOnlineStates();
  // Kinds of the drives from the modules' types, by bus address; a module of
  // an unknown type leaves its slot without lists.
  void UpdateDriveKinds();
  int CountOnline() const;
  // Online drives from slot 0 up to the first offline one.
  int CountLeadingOnline() const;

  // Stores a choice on the selected slot: the combo's item (a negative index
  // clears the entry). False when refused (bits, or a code that cannot be
  // mapped); then nothing changes.
  bool SetEntry(int group, int row, int comboIndex);
  // 1 when the group may take the item's code in the row (64-bit rule); 0 otherwise.
  int CheckGroupBits(int slot, int comboIndex, int group, int row) const;
  // Whether the item's code can be mapped (item 0 and a negative index: no code, yes).
  bool CheckMappable(int slot, int comboIndex, int group) const;
  int GetEntrySelection(int slot, int group, int row) const;
  // Recomputes a group's bit sum from the codes its entries hold.
  void RecomputeBits(int slot, int group);
  // The code an entry holds, null when none (or no such entry).
  CFunCode* EntryCode(int slot, int group, int row) const;
  // Entries of the group (4, or fewer when the kind defines fewer).
  int GroupRows(int slot, int group) const;

  // ---- state -------------------------------------------------------------------------
  bool anyOnline = false;
  QString device;
  int selectedSlot = -1;
  int moduleCount = 0;
  IDeviceManage* db = nullptr;
  IGetDeviceInfo* info = nullptr;
  std::vector<PDOKindDef> kinds;
  PDOLabels labels;
  int plcQBase = 0;
  int plcIBase = 0;
  int exportCount = 0;
  std::array<PDODriveSlot, pdokit::kSlots> drives;

  const PDOKindDef* Kind(int kind) const;
  bool ValidSlot(int slot) const { return slot >= 0 && slot < pdokit::kSlots; }

 private:
  IDeviceManage* explicitDb_ = nullptr;
};
