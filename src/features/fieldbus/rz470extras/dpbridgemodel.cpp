/*
 * Holds the state behind the DP bridge page: one slot per bus address with four groups of entries,
 * and the code lists for the rectifier and the two inverter kinds. SetDevice puts the device's
 * modules into slots, then LoadDefinitions builds the lists and fills in word parameters by each
 * slot's kind, so it has to run after SetDevice. StoreEntry takes the edits of the page, while
 * ReadDrive and WriteDrive exchange entries with an online module, both by way of Prepare. Slots
 * count from 0 and bus addresses from 1, so address 5 is slot 4.
 */
#include "rz470extras/dpbridgemodel.h"

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramcatalog/pdomapping.h"
#include "projectcore/logicmanage.h"

namespace {

const char* const kInverterFile = "Inv_ProductLine/Module/Inverter/470_Inv/FuncCodeInf 1.0/FunCodeInf.xml";
const char* const kRectifierFile = "Inv_ProductLine/Module/Rectifier/470_Rec/FuncCodeInf 1.0/FunCodeInf.xml";
// The position of a key is the kind number that KindOfKey returns, so the order has to match the
// kind constants.
const char* const kModelKeys[CDPBridgeModel::kKinds] = {"470_Rec", "RZ470_Inv", "470_Inv"};
constexpr int kLoadArgument = 1;
constexpr int kLanguageIndex = 0;
constexpr int kHalf = 4;

int KindOfKey(const QString& key) {
  for (int k = 0; k < CDPBridgeModel::kKinds; ++k) {
    if (key == QLatin1String(kModelKeys[k])) return k;
  }
  return CDPBridgeModel::kNoKind;
}

// The lists point at the set's own code objects, whose width is filled in on the way, so the set
// has to outlive the kind built from it. A null list from the set gives an empty one here. Grouped
// entries are flattened in iteration order, because CopyWordParameters picks them by position.
void BuildKind(CFunCodeInterface& set, DPBridgeKind& kind) {
  const auto codes = [&set](const std::vector<CFunCode*>* list, std::vector<CFunCode*>& out) {
    out.clear();
    if (!list) return;
    for (CFunCode* c : *list) {
      c->width = pdo::DefinitionWidth(set, *c);
      out.push_back(c);
    }
  };
  const auto entries = [](const PDOGroupMap* map, std::vector<_PeerFun>& out) {
    out.clear();
    if (!map) return;
    for (const auto& group : *map) {
      for (const auto& e : group.second) {
        _PeerFun f;
        f.mapCode = e.second.mapCode;
        f.secondCode = e.second.secondCode;
        out.push_back(f);
      }
    }
  };
  codes(set.GetRPParamGrid(), kind.receiveCodes);
  codes(set.GetTPParamGrid(), kind.transmitCodes);
  entries(set.GetRPDOGroup(), kind.receiveEntries);
  entries(set.GetTPDOGroup(), kind.transmitEntries);
}

}  // namespace

CDPBridgeModel::CDPBridgeModel(IDeviceManage* db) : explicitDb_(db) { SetModeLabels(0); }

// EntryLabel builds its text from these labels, so failure messages follow the mode: group 2, row
// 0 reads "IN 01 IN 1" in mode 0 and "TPD 01 SubIndex 1" otherwise.
void CDPBridgeModel::SetModeLabels(int mode) {
  if (mode == 0) {
    titles = {QStringLiteral("OUT 01"), QStringLiteral("OUT 02"), QStringLiteral("IN 01"), QStringLiteral("IN 02")};
    for (int g = 0; g < pdokit::kGroups; ++g) {
      for (int r = 0; r < pdokit::kRows; ++r)
        rowLabels[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)] =
            (g < 2 ? QStringLiteral("OUT %1") : QStringLiteral("IN %1")).arg(r + 1);
    }
    return;
  }
  titles = {QStringLiteral("RPD 01"), QStringLiteral("RPD 02"), QStringLiteral("TPD 01"), QStringLiteral("TPD 02")};
  for (auto& rows : rowLabels) {
    for (int r = 0; r < pdokit::kRows; ++r)
      rows[static_cast<std::size_t>(r)] = QStringLiteral("SubIndex %1").arg(r + 1);
  }
}
CDPBridgeModel::~CDPBridgeModel() = default;

// A database given to the constructor wins over the project's. With neither, the accessor is null:
// the slots are still reset, but no module is assigned.
void CDPBridgeModel::SetDevice(const QString& name) {
  db = explicitDb_ ? explicitDb_ : CLogicManage::Instance()->GetIDeviceInterface();
  SetDevice(name, db ? db->CreateIGetDeviceInfo(name) : nullptr);
}

void CDPBridgeModel::SetDevice(const QString& name, IGetDeviceInfo* accessor) {
  for (int i = 0; i < pdokit::kSlots; ++i) {
    DPBridgeSlot& s = drives[static_cast<std::size_t>(i)];
    s = DPBridgeSlot();
    s.busAddress = i + 1;
  }
  device = name;
  info = accessor;
  srv = info ? info->GetDataSrv(name) : nullptr;
  moduleCount = info ? info->GetModuleNum(name) : 0;
  int previous = kNoKind;  // the first module of an unknown model gets no lists
  for (int index = 0; index < moduleCount; ++index) {
    const int id = info->GetModuleIdByIndex(name, index);
    unsigned address = 0;
    info->GetModuleAddrText(address, name, id);
    _DeviceModel model;
    int kind = info->GetDeviceModel(model, name, id) ? KindOfKey(model.strDetail) : kNoKind;
    // A module of an unrecognised model takes the kind of the module before it in index order:
    // 470_Rec, unknown, 470_Inv give kinds 0, 0, 2. This comes before the address check, so a
    // module without a slot still passes its kind on.
    if (kind == kNoKind) kind = previous;
    previous = kind;
    if (address < 1 || address > static_cast<unsigned>(pdokit::kSlots)) continue;  // no slot for it
    DPBridgeSlot& s = drives[address - 1];
    s.moduleId = id;
    s.kind = kind;
  }
}

// Both inverter kinds load the same file, but into sets of their own, so they share no code
// objects. The first set that fails ends the chain; loaded_ is then false, Kind and List return
// null, and the word parameters are not filled in.
bool CDPBridgeModel::LoadDefinitions() {
  const QString root = CLogicManage::Instance()->GetDeviceFolderPath();
  setA_ = std::make_unique<CFunCodeInterface>();
  setB_ = std::make_unique<CFunCodeInterface>();
  setC_ = std::make_unique<CFunCodeInterface>();
  const QString inverter = root + QLatin1String(kInverterFile);
  const QString rectifier = root + QLatin1String(kRectifierFile);
  loaded_ = setA_->InitFunCode(inverter, QString(), QString(), kLoadArgument, kLanguageIndex, FCLimitAll) &&
            setB_->InitFunCode(inverter, QString(), QString(), kLoadArgument, kLanguageIndex, FCLimitAll) &&
            setC_->InitFunCode(rectifier, QString(), QString(), kLoadArgument, kLanguageIndex, FCLimitAll);
  if (!loaded_) {
    CLog::Instance()->Error("DP网桥页: 模块定义未能加载\n");
    return false;
  }
  BuildKind(*setB_, kinds_[kServoInverter]);
  BuildKind(*setA_, kinds_[kInverter]);
  BuildKind(*setC_, kinds_[kRectifier]);
  for (int i = 0; i < pdokit::kSlots; ++i) CopyWordParameters(i, drives[static_cast<std::size_t>(i)].kind);
  return true;
}

const DPBridgeKind* CDPBridgeModel::Kind(int kind) const {
  if (!loaded_ || kind < 0 || kind >= kKinds) return nullptr;
  return &kinds_[static_cast<std::size_t>(kind)];
}

const std::vector<CFunCode*>* CDPBridgeModel::List(int kind, int group) const {
  const DPBridgeKind* k = Kind(kind);
  if (!k) return nullptr;
  return group < 2 ? &k->receiveCodes : &k->transmitCodes;
}

// Touches mapCode and secondCode alone, so the chosen codes and their words stay. An unknown kind
// sets both to null in all rows.
void CDPBridgeModel::CopyWordParameters(int slot, int kind) {
  if (slot < 0 || slot >= pdokit::kSlots) return;
  const DPBridgeKind* k = Kind(kind);
  DPBridgeSlot& s = drives[static_cast<std::size_t>(slot)];
  for (int g = 0; g < pdokit::kGroups; ++g) {
    const std::vector<_PeerFun>* from = k ? (g < 2 ? &k->receiveEntries : &k->transmitEntries) : nullptr;
    for (int r = 0; r < pdokit::kRows; ++r) {
      // The two groups of a side share one flat list, four entries each: group 3, row 2 takes
      // transmit entry 1 * 4 + 2 = 6.
      const std::size_t i = static_cast<std::size_t>((g % 2) * kHalf + r);
      _PeerFun& e = s.groups[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)];
      // A kind with fewer entries on a side leaves the rest without word parameters.
      e.mapCode = from && i < from->size() ? (*from)[i].mapCode : nullptr;
      e.secondCode = from && i < from->size() ? (*from)[i].secondCode : nullptr;
    }
  }
}

// Unmapped entries count as 0 bits. The caller has to pass a slot and group in range.
int CDPBridgeModel::GroupBits(int slot, int group) const {
  int sum = 0;
  for (const _PeerFun& e : drives[static_cast<std::size_t>(slot)].groups[static_cast<std::size_t>(group)])
    sum += e.mapped ? e.mapped->width : 0;
  return sum;
}

// The index counts within the kind's list for the group's side, and 0 or less clears the entry.
// The checks come before the first change, so a refused choice leaves the slot as it was; the page
// relies on that to put its combo back.
int CDPBridgeModel::StoreEntry(int slot, int kind, int group, int row, int index) {
  if (slot < 0 || slot >= pdokit::kSlots || group < 0 || group >= pdokit::kGroups || row < 0 || row >= pdokit::kRows)
    return kNoSuchItem;
  _PeerFun& e =
      drives[static_cast<std::size_t>(slot)].groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
  const std::vector<CFunCode*>* list = List(kind, group);
  CFunCode* chosen =
      list && index > 0 && index < static_cast<int>(list->size()) ? (*list)[static_cast<std::size_t>(index)] : nullptr;
  if (index > 0 && !chosen) return kNoSuchItem;  // beyond the list
  if (chosen) {
    std::array<int, pdo::kEntriesPerGroup> widths{};
    for (int r = 0; r < pdokit::kRows; ++r) {
      const CFunCode* c = drives[static_cast<std::size_t>(slot)]
                              .groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(r)]
                              .mapped;
      widths[static_cast<std::size_t>(r)] = c ? c->width : 0;
    }
    if (!pdo::GroupAllows(widths, row, chosen->width)) return kTooManyBits;
    if (!pdo::IsMappableAddress(chosen->regAddr)) return kNotMappable;
  }
  CopyWordParameters(slot, kind);
  e.selIndex = chosen ? index : 0;
  e.mapped = chosen;
  // A cleared entry is encoded from address 0, so the words of the former code do not linger.
  const pdo::tagEntryWords w = pdo::EncodeEntry(chosen ? chosen->regAddr : 0);
  e.word1 = static_cast<int>(w.word1);
  e.word2 = static_cast<int>(w.word2);
  return kStored;
}

void CDPBridgeModel::UpdateOnlineStates() {
  if (!info) return;
  for (int index = 0; index < moduleCount; ++index) {
    const int id = info->GetModuleIdByIndex(device, index);
    bool online = false;
    // If the state cannot be fetched, the slot keeps its last known one.
    if (!info->GetConnectState(online, device, id)) continue;
    unsigned address = 0;
    info->GetModuleAddrText(address, device, id);
    if (address < 1 || address > static_cast<unsigned>(pdokit::kSlots)) continue;
    drives[address - 1].online = online;
    drives[address - 1].moduleId = id;
  }
}

bool CDPBridgeModel::AnyOnline() const {
  for (const DPBridgeSlot& s : drives) {
    if (s.online) return true;
  }
  return false;
}

// The run ends at the first offline slot: with slots 0, 1 and 3 online it is {0, 1}, and with slot
// 0 offline it is empty.
int CDPBridgeModel::BuildOnlineRun() {
  onlineRun.clear();
  for (int i = 0; i < pdokit::kSlots && drives[static_cast<std::size_t>(i)].online; ++i) onlineRun.push_back(i);
  return static_cast<int>(onlineRun.size());
}

QString CDPBridgeModel::EntryLabel(int group, int row) const {
  return titles[static_cast<std::size_t>(group)] + QLatin1Char(' ') +
         rowLabels[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
}

// Gate for reading and writing. The device's module id is translated into the one the data service
// uses, and the parameter set is the module's own, not one of those loaded for the kinds. After
// false, drive may be partly filled.
bool CDPBridgeModel::Prepare(int slot, pdokit::tagDriveAccess* drive) {
  if (slot < 0 || slot >= pdokit::kSlots || !info || !srv) return false;
  const DPBridgeSlot& s = drives[static_cast<std::size_t>(slot)];
  if (!s.online || s.moduleId < 0) return false;
  drive->srv = srv;
  drive->module = info->GetSrvModuleId(device, s.moduleId);
  drive->set = info->GetFunCodeInterface(device, s.moduleId);
  drive->timeoutMs = requestTimeoutMs;
  return drive->Usable();
}

// False means the drive could not be used at all. Entries that fail singly are named in failed
// while the result is still true, so a caller has to check both.
bool CDPBridgeModel::ReadDrive(int slot, QStringList* failed) {
  pdokit::tagDriveAccess drive;
  if (!Prepare(slot, &drive)) return false;
  DPBridgeSlot& s = drives[static_cast<std::size_t>(slot)];
  for (int i = 0; i < pdokit::kRows; ++i) {
    for (int g = 0; g < pdokit::kGroups; ++g) {
      _PeerFun& e = s.groups[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)];
      unsigned w1 = 0, w2 = 0;
      if (pdokit::ReadEntryWords(drive, e, &w1, &w2) != pdokit::kReadDone) {
        failed->append(EntryLabel(g, i));
        continue;  // the others are still read
      }
      const std::vector<CFunCode*>* moduleList = g < 2 ? drive.set->GetRPParamGrid() : drive.set->GetTPParamGrid();
      // The words are decoded against the module's own list, then the code is searched by number
      // in the model's list, because mapped and selIndex refer to that one. A code missing there,
      // or a slot without a kind, ends as an unmapped entry with the words of address 0.
      const CFunCode* found = moduleList ? pdokit::DecodedCode(w1, w2, *moduleList) : nullptr;
      const std::vector<CFunCode*>* list = List(s.kind, g);
      e.mapped = nullptr;
      e.selIndex = 0;
      for (std::size_t k = 0; found && list && k < list->size(); ++k) {
        if ((*list)[k]->number == found->number) {
          e.mapped = (*list)[k];
          e.selIndex = static_cast<int>(k);
          break;
        }
      }
      const pdo::tagEntryWords w = pdo::EncodeEntry(e.mapped ? e.mapped->regAddr : 0);
      e.word1 = static_cast<int>(w.word1);
      e.word2 = static_cast<int>(w.word2);
    }
  }
  return true;
}

// Sends what the slot holds, so the page has to store its combos first. Unmapped entries are sent
// too, with address 0. An entry whose address is not mappable is named in failed and left out,
// while the others are still written.
bool CDPBridgeModel::WriteDrive(int slot, QStringList* failed) {
  pdokit::tagDriveAccess drive;
  if (!Prepare(slot, &drive)) return false;
  const DPBridgeSlot& s = drives[static_cast<std::size_t>(slot)];
  std::vector<pdokit::tagEntryWrite> writes;
  for (int i = 0; i < pdokit::kRows; ++i) {
    for (int g = 0; g < pdokit::kGroups; ++g) {
      const _PeerFun& e = s.groups[static_cast<std::size_t>(g)][static_cast<std::size_t>(i)];
      unsigned address = 0;
      if (e.mapped) {
        // The module's own definition of the code.
        const CFunCode* own = drive.set->GetFunCodePtrByNum(e.mapped->number);
        // A number the module's set does not know gives address 0, which then goes through the
        // same check as the others.
        address = own ? own->regAddr & pdo::kWordMask : 0;
        if (!pdo::IsMappableAddress(address)) {
          failed->append(EntryLabel(g, i));
          continue;
        }
      }
      writes.push_back({&e, address, EntryLabel(g, i)});
    }
  }
  // The labels are merged so that an entry is named once, even if its label comes back repeatedly.
  for (const QString& label : pdokit::WriteEntries(drive, writes)) {
    if (!failed->contains(label)) failed->append(label);
  }
  return true;
}
