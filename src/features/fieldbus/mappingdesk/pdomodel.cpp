/*
 * Holds the mapping page's data: the definitions of the drive kinds, and for each slot its online
 * state, its kind and four groups of entries. SetDevice loads the definitions and flattens them
 * into code and entry lists; the slots then get their groups from those lists, either by a chosen
 * kind or by the type the device reports. Groups 0 and 1 use the receive side, groups 2 and 3 the
 * transmit side. SetEntry changes the selected slot after checking bit width and address. Slots
 * point into the kinds' lists, so the definitions must be loaded before a kind can be given.
 */
#include "mappingdesk/pdomodel.h"

#include <QDir>

#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramcatalog/pdomapping.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"

namespace {

// The module folders of the kinds, below the installed device folder.
const char* const kKindFolders[CPDOModel::kKinds] = {
    "Inv_ProductLine/Module/Rectifier/470_Rec/",
    "Inv_ProductLine/Module/Inverter/470_Inv/",
    "Inv_ProductLine/Module/Servo/470_Sev/",
};
// The module types of the model records, by kind.
const char* const kKindTypes[CPDOModel::kKinds] = {"Rectifier", "Inverter", "Servo"};
constexpr int kVersionChars = 3;  // "1.1" of "FuncCodeInf 1.1"
constexpr double kVersionRound = 0.0000005;
constexpr int kLoadArgument = 1;
constexpr int kHalf = 4;  // entries of PDO 1; PDO 2 takes the next four

int KindOfType(const QString& type) {
  for (int k = 0; k < CPDOModel::kKinds; ++k) {
    if (type == QLatin1String(kKindTypes[k])) return k;
  }
  return -1;
}

}  // namespace

// The special members are defined here, where CFunCodeInterface is a complete type, because the
// unique_ptr needs that to delete it. A move hands over the pointer and leaves the definitions in
// place, so code pointers taken from them survive a growing kinds vector.
PDOKindDef::PDOKindDef() = default;
PDOKindDef::~PDOKindDef() = default;
PDOKindDef::PDOKindDef(PDOKindDef&&) noexcept = default;
PDOKindDef& PDOKindDef::operator=(PDOKindDef&&) noexcept = default;

CPDOModel::CPDOModel(IDeviceManage* db) : explicitDb_(db) { SetModeLabels(0); }

// Mode 0 numbers the rows through both PDOs of a direction: row 0 of the second group is 0 + 1 +
// 4, "OUT 5". In the other modes each group starts again at SubIndex 1. Only the labels change;
// the entries are not touched.
void CPDOModel::SetModeLabels(int mode) {
  if (mode == 0) {
    labels.titles = {QStringLiteral("OUT 01"), QStringLiteral("OUT 02"), QStringLiteral("IN 01"),
                     QStringLiteral("IN 02")};
    for (int r = 0; r < pdokit::kRows; ++r) {
      labels.rows[0][static_cast<std::size_t>(r)] = QStringLiteral("OUT %1").arg(r + 1);
      labels.rows[1][static_cast<std::size_t>(r)] = QStringLiteral("OUT %1").arg(r + 1 + kHalf);
      labels.rows[2][static_cast<std::size_t>(r)] = QStringLiteral("IN %1").arg(r + 1);
      labels.rows[3][static_cast<std::size_t>(r)] = QStringLiteral("IN %1").arg(r + 1 + kHalf);
    }
    return;
  }
  labels.titles = {QStringLiteral("RPD 01"), QStringLiteral("RPD 02"), QStringLiteral("TPD 01"),
                   QStringLiteral("TPD 02")};
  for (auto& rows : labels.rows) {
    for (int r = 0; r < pdokit::kRows; ++r)
      rows[static_cast<std::size_t>(r)] = QStringLiteral("SubIndex %1").arg(r + 1);
  }
}
CPDOModel::~CPDOModel() = default;

int CPDOModel::SetDevice(const QString& name) {
  // A database given to the constructor wins over the application's own, which is fetched again on
  // each call. Without either, the accessor is null and the module count becomes 0.
  db = explicitDb_ ? explicitDb_ : CLogicManage::Instance()->GetIDeviceInterface();
  return SetDevice(name, db ? db->CreateIGetDeviceInfo(name) : nullptr);
}

int CPDOModel::SetDevice(const QString& name, IGetDeviceInfo* accessor) {
  device = name;
  info = accessor;
  moduleCount = info ? info->GetModuleNum(name) : 0;
  // The order matters: BuildKindLists reads the definitions that LoadKinds has just put into
  // kinds.
  LoadKinds();
  BuildKindLists();
  return 1;
}

// Takes the highest version among the names found in the folder. "FuncCodeInf 1.1" and
// "FuncCodeInf 1.3" end in "1.1" and "1.3", so the result is "1.3". An empty folder gives an empty
// string; names without a readable number give "0.0".
QString CPDOModel::FindDefinitionVersion(const QString& moduleFolder) {
  QStringList names;
  CSingleton<CIUtilBox>::Instance()->FindFlorderFileInfo(moduleFolder, &names);
  if (names.isEmpty()) return {};
  double best = 0.0;
  for (QString name : names) {
    name.remove(QLatin1Char(' '));
    bool ok = false;
    const double value = name.right(kVersionChars).toDouble(&ok);
    if (ok && value > best) best = value;
  }
  return QString::asprintf("%.1f", best + kVersionRound);
}

// Reads the definitions kind by kind, in the language set at this moment. The first file that
// fails ends the load with 0: kinds before it stay usable, and Kind returns null for the others,
// which SetDriveKind answers with a refusal.
int CPDOModel::LoadKinds() {
  kinds.clear();
  const QString root = CLogicManage::Instance()->GetDeviceFolderPath();
  const int language = CSingleton<ISysLanServices>::Instance()->GetCurLanguage();
  for (int k = 0; k < kKinds; ++k) {
    const QString folder = root + QLatin1String(kKindFolders[k]);
    const QString file =
        folder + QStringLiteral("FuncCodeInf ") + FindDefinitionVersion(folder) + QStringLiteral("/FunCodeInf.xml");
    PDOKindDef def;
    def.kind = k;
    def.name = LanText(kKindNameText + k);
    def.definitions = std::make_unique<CFunCodeInterface>();
    if (!def.definitions->InitFunCode(file, QString(), QString(), kLoadArgument, language, FCLimitAll)) {
      CLog::Instance()->Error("映射页: 模块定义%s未能加载\n", file.toUtf8().constData());
      return 0;
    }
    kinds.push_back(std::move(def));
  }
  return 1;
}

void CPDOModel::BuildKindLists() {
  for (PDOKindDef& def : kinds) {
    CFunCodeInterface& set = *def.definitions;
    // The copied list holds the same code objects as the definitions, not duplicates, so the width
    // and name set here are seen wherever the code is used. The width must be in place before bits
    // are summed or checked.
    const auto copy = [&set](const std::vector<CFunCode*>* list, std::vector<CFunCode*>& out) {
      out.clear();
      for (CFunCode* code : *list) {
        code->width = pdo::DefinitionWidth(set, *code);  // the kind's own records
        // The name the kind's definitions give the code, for the page's choices.
        if (const CFunCode* defined = set.GetFunCodePtrByNum(code->number); defined && code->name.isEmpty())
          code->name = defined->name;
        out.push_back(code);
      }
    };
    // Flattens the nested map into one row of entries in the map's own order. SetDriveKind later
    // cuts that row into PDO 1 and PDO 2 by position alone, so the order here decides the group an
    // entry lands in.
    const auto entries = [](const PDOGroupMap* map, std::vector<_PeerFun>& out) {
      out.clear();
      for (const auto& group : *map) {
        for (const auto& entry : group.second) {
          _PeerFun e;
          e.mapCode = entry.second.mapCode;
          e.secondCode = entry.second.secondCode;
          out.push_back(e);
        }
      }
    };
    if (!set.GetRPParamGrid() || !set.GetTPParamGrid()) return;
    copy(set.GetRPParamGrid(), def.receiveCodes);
    entries(set.GetRPDOGroup(), def.receiveEntries);
    copy(set.GetTPParamGrid(), def.transmitCodes);
    entries(set.GetTPDOGroup(), def.transmitEntries);
  }
}

// Searches by the stored kind number instead of indexing, so a kind that was not loaded gives
// null.
const PDOKindDef* CPDOModel::Kind(int kind) const {
  for (const PDOKindDef& def : kinds) {
    if (def.kind == kind) return &def;
  }
  return nullptr;
}

void CPDOModel::ResetDriveKinds() {
  for (int i = 0; i < pdokit::kSlots; ++i) {
    ClearDriveSlot(i);
    // ClearDriveSlot leaves the kind as it was, and SetDriveKind returns at once when the kind is
    // unchanged. Without kNoKind here, a slot that was already a rectifier would stay without
    // lists and entries.
    drives[static_cast<std::size_t>(i)].kind = kNoKind;
    SetDriveKind(i, kRectifier);
  }
}

// Empties lists, entries and bit sums and marks the slot offline, but keeps its kind and module
// id. Callers that only change the kind must save the online state and put it back.
void CPDOModel::ClearDriveSlot(int slot) {
  if (!ValidSlot(slot)) return;
  PDODriveSlot& s = drives[static_cast<std::size_t>(slot)];
  s.online = false;
  s.receiveList = nullptr;
  s.transmitList = nullptr;
  s.bits = {};
  for (auto& group : s.groups) group.clear();
}

// Gives the slot the lists and default entries of a kind. The same kind again returns 1 and keeps
// the present choices; a kind that is not loaded returns 0 and changes nothing. The slot keeps
// pointers to the kind's lists, so they stay valid only as long as that element of kinds.
int CPDOModel::SetDriveKind(int slot, int kind) {
  if (!ValidSlot(slot)) return 0;
  PDODriveSlot& s = drives[static_cast<std::size_t>(slot)];
  if (s.kind == kind) return 1;
  const PDOKindDef* def = Kind(kind);
  if (!def) return 0;
  s.receiveList = &def->receiveCodes;
  s.transmitList = &def->transmitCodes;
  for (int g = 0; g < pdokit::kGroups; ++g) {
    const std::vector<_PeerFun>& from = g < 2 ? def->receiveEntries : def->transmitEntries;
    // PDO 1 starts at entry 0 and PDO 2 at entry 4. For g = 3 that is the transmit side, entries 4
    // to 7.
    const std::size_t first = (g % 2) * kHalf;
    std::vector<_PeerFun>& group = s.groups[static_cast<std::size_t>(g)];
    group.clear();
    // A kind that has fewer entries on a side leaves the group with the ones it has.
    for (std::size_t i = first; i < first + kHalf && i < from.size(); ++i) {
      // Only the two codes are taken over, so a new entry starts with no mapped function code and
      // the bit sum below is 0.
      _PeerFun e;
      e.mapCode = from[i].mapCode;
      e.secondCode = from[i].secondCode;
      group.push_back(e);
    }
    s.bits[static_cast<std::size_t>(g)] = 0;
  }
  s.kind = kind;
  return 1;
}

// The combo index is the kind number itself. Returns 1 after a change, 0 when the kind is the
// same, and -1 when it is refused. The refusals for a bad index or a kind not loaded come before
// the slot is cleared, so its entries survive them.
int CPDOModel::ChangeDriveKind(int comboIndex, int slot) {
  if (!ValidSlot(slot)) return -1;
  const int kind = comboIndex >= 0 && comboIndex < kKinds ? comboIndex : -1;
  PDODriveSlot& s = drives[static_cast<std::size_t>(slot)];
  if (kind == s.kind) return 0;
  if (kind < 0 || !Kind(kind)) return -1;
  const bool online = s.online;
  ClearDriveSlot(slot);
  s.online = online;
  s.kind = kNoKind;
  return SetDriveKind(slot, kind) ? 1 : -1;
}

void CPDOModel::UpdateOnlineStates() {
  anyOnline = false;
  if (!info) return;
  const int n = info->GetModuleNum(device);
  for (int index = 0; index < n; ++index) {
    const int id = info->GetModuleIdByIndex(device, index);
    bool online = false;
    if (!info->GetConnectState(online, device, id)) continue;  // its slot stays as it was
    unsigned address = 0;
    info->GetModuleAddrText(address, device, id);
    // Bus addresses count from 1 and slots from 0, so address 3 is slot 2. The range test also
    // keeps address 0 from wrapping round in address - 1.
    if (address < 1 || address > static_cast<unsigned>(pdokit::kSlots)) continue;
    PDODriveSlot& s = drives[address - 1];
    s.online = online;
    s.moduleId = id;
    anyOnline = anyOnline || online;
  }
}

void CPDOModel::UpdateDriveKinds() {
  if (!info) return;
  const int n = info->GetModuleNum(device);
  for (int index = 0; index < n; ++index) {
    const int id = info->GetModuleIdByIndex(device, index);
    unsigned address = 0;
    info->GetModuleAddrText(address, device, id);
    if (address < 1 || address > static_cast<unsigned>(pdokit::kSlots)) continue;
    const int slot = static_cast<int>(address) - 1;
    PDODriveSlot& s = drives[address - 1];
    _DeviceModel model;
    // A model that cannot be read is treated like an unknown type: both give -1 and take the lists
    // away from the slot.
    const int kind = info->GetDeviceModel(model, device, id) ? KindOfType(model.strType) : -1;
    if (kind < 0) {
      // A module of a type the page has no lists for: no guessed lists.
      if (s.kind != kNoKind) {
        const bool online = s.online;
        ClearDriveSlot(slot);
        s.online = online;
        s.kind = kNoKind;
      }
      continue;
    }
    // An unchanged kind must not reach the clearing below, or each refresh would wipe the entries
    // chosen so far.
    if (kind == s.kind) continue;
    const bool online = s.online;
    ClearDriveSlot(slot);
    s.online = online;
    s.kind = kNoKind;
    SetDriveKind(slot, kind);  // a kind not loaded leaves the slot without lists
  }
}

int CPDOModel::CountOnline() const {
  int n = 0;
  for (const PDODriveSlot& s : drives) n += s.online ? 1 : 0;
  return n;
}

// Stops at the first offline slot. With slots 0, 1 and 3 online the result is 2; with slot 0
// offline it is 0, whatever follows.
int CPDOModel::CountLeadingOnline() const {
  int n = 0;
  while (n < pdokit::kSlots && drives[static_cast<std::size_t>(n)].online) ++n;
  return n;
}

// Null has two meanings here: the position does not exist, or the entry there maps nothing.
// GroupRows tells them apart.
CFunCode* CPDOModel::EntryCode(int slot, int group, int row) const {
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups || row < 0) return nullptr;
  const std::vector<_PeerFun>& g = drives[static_cast<std::size_t>(slot)].groups[static_cast<std::size_t>(group)];
  return row < static_cast<int>(g.size()) ? g[static_cast<std::size_t>(row)].mapped : nullptr;
}

int CPDOModel::GroupRows(int slot, int group) const {
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups) return 0;
  return static_cast<int>(drives[static_cast<std::size_t>(slot)].groups[static_cast<std::size_t>(group)].size());
}

// Sums the widths anew from the mapped codes instead of adjusting the old sum, so it must run
// after an entry has changed. A 16-bit and a 32-bit code give 48; unmapped rows add 0.
void CPDOModel::RecomputeBits(int slot, int group) {
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups) return;
  int sum = 0;
  for (int r = 0; r < GroupRows(slot, group); ++r) {
    if (const CFunCode* c = EntryCode(slot, group, r)) sum += c->width;
  }
  drives[static_cast<std::size_t>(slot)].bits[static_cast<std::size_t>(group)] = sum;
}

namespace {
// The code of item `index` of the list; null for item 0 (no mapping), an
// index beyond the list sets `beyond`.
CFunCode* ItemCode(const std::vector<CFunCode*>* list, int index, bool* beyond) {
  *beyond = false;
  if (index <= 0) return nullptr;
  if (!list || index >= static_cast<int>(list->size())) {
    *beyond = true;
    return nullptr;
  }
  return (*list)[static_cast<std::size_t>(index)];
}
}  // namespace

// Tells whether the group can take the item in this row. The widths of the present rows, this
// row's old one included, go to GroupAllows together with the row and the new width. With 32 + 32
// bits held, a third code of 32 bits is refused. Item 0 counts as width 0, and an index past the
// list gives 0.
int CPDOModel::CheckGroupBits(int slot, int comboIndex, int group, int row) const {
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups) return 0;
  if (GroupRows(slot, group) == 0) return 1;  // an empty group allows
  if (row < 0 || row >= GroupRows(slot, group)) return 0;
  bool beyond = false;
  const CFunCode* chosen = ItemCode(drives[static_cast<std::size_t>(slot)].List(group), comboIndex, &beyond);
  if (beyond) return 0;
  std::array<int, pdo::kEntriesPerGroup> widths{};
  for (int r = 0; r < GroupRows(slot, group) && r < pdo::kEntriesPerGroup; ++r) {
    const CFunCode* c = EntryCode(slot, group, r);
    widths[static_cast<std::size_t>(r)] = c ? c->width : 0;
  }
  return pdo::GroupAllows(widths, row, chosen ? chosen->width : 0) ? 1 : 0;
}

bool CPDOModel::CheckMappable(int slot, int comboIndex, int group) const {
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups) return false;
  bool beyond = false;
  const CFunCode* chosen = ItemCode(drives[static_cast<std::size_t>(slot)].List(group), comboIndex, &beyond);
  if (beyond) return false;
  // Choosing no mapping passes, since there is no address to check.
  return !chosen || pdo::IsMappableAddress(chosen->regAddr);
}

// Changes an entry of the selected slot only. A negative index clears the entry without any
// checks; otherwise both checks run before the first write, so a refused choice leaves entry and
// bit sum as they were. The bit sum is recomputed last, because it reads the new mapped code.
bool CPDOModel::SetEntry(int group, int row, int comboIndex) {
  const int slot = selectedSlot;
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups) return false;
  if (row < 0 || row >= GroupRows(slot, group)) return false;
  _PeerFun& e =
      drives[static_cast<std::size_t>(slot)].groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
  if (comboIndex < 0) {
    e.selIndex = 0;
    e.word1 = 0;
    e.word2 = 0;
    e.mapped = nullptr;
    RecomputeBits(slot, group);
    return true;
  }
  if (!CheckGroupBits(slot, comboIndex, group, row) || !CheckMappable(slot, comboIndex, group)) return false;
  bool beyond = false;
  // The checks above have already refused an index past the list, so a null code here means item
  // 0, which is encoded as address 0.
  CFunCode* chosen = ItemCode(drives[static_cast<std::size_t>(slot)].List(group), comboIndex, &beyond);
  e.selIndex = comboIndex;
  e.mapped = chosen;
  const pdo::tagEntryWords w = pdo::EncodeEntry(chosen ? chosen->regAddr : 0);
  e.word1 = static_cast<int>(w.word1);
  e.word2 = static_cast<int>(w.word2);
  RecomputeBits(slot, group);
  return true;
}

// Returns -1 for a position that does not exist, and 0 for an entry that maps nothing.
int CPDOModel::GetEntrySelection(int slot, int group, int row) const {
  if (!ValidSlot(slot) || group < 0 || group >= pdokit::kGroups || row < 0 || row >= GroupRows(slot, group)) return -1;
  return drives[static_cast<std::size_t>(slot)]
      .groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)]
      .selIndex;
}
