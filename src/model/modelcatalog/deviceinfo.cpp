/*
 * Holds the state of one device node: its model record, the folders and files derived from it, its
 * parameter set and two lists of variables. SetDeviceModel has to come before BuildPaths, and
 * BuildPaths before LoadFunCodeSet, since each uses what the one before stored. The lists differ
 * in ownership: variables1_ holds code copies that the node deletes, variables2_ holds pointers
 * that it does not. codeVectors_ keeps the code vectors in use, so it has to follow each load and
 * reset of the set.
 */
#include "deviceinfo.h"

#include <algorithm>
#include <climits>

#include "nodepaths.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"

namespace {

constexpr int kLoadArgument = 1;  // the parameter set's load argument for device definitions

const char kPageIconFolder[] = "iconFunc/pageIcon";
const char kPagePicFolder[] = "iconFunc/pagePic";
const char kLanguageFolder[] = "LanFunc";
const char kFuncCodeFolderPrefix[] = "FuncCodeInf ";  // + function-code version
const char kFuncCodeFileName[] = "FunCodeInf.xml";
const char kFuncInfoFolderPrefix[] = "FunctionInf";  // [+ "_W"] + " " + function-information version
const char kFuncInfoBootName[] = "FunctionInfBoot.xml";
const char kHelpFolder[] = "DocHtm";

}  // namespace

// Reads an optional sign and digits after leading spaces and stops at the first other character:
// "12ab" gives 12, "-5" gives -5, and text without digits gives 0. Values beyond the range of int
// end at its limits.
int DecimalValue(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // Capped at each digit so that value * 10 cannot overflow. The cap is one above INT_MAX,
    // 2147483648, because its negative is exactly INT_MIN; a positive one is brought down by the
    // clamp.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

CDeviceInfo::CDeviceInfo()
    : funcQueryer_(std::make_unique<CFuncQueryer>()),
      funCodeSet_(std::make_unique<CFunCodeInterface>()),
      extInfo_(std::make_unique<_NodeExtInfo_>()) {}

// Only the first list owns its codes; the pointers in the second are not the node's to delete.
CDeviceInfo::~CDeviceInfo() {
  for (_GlobalsVariable_& v : variables1_) delete v.pFunCode;
}

void CDeviceInfo::SetUniqueId(int id) {
  uniqueId_ = id;
  model_.nUniqueId = id;
}

void CDeviceInfo::SetDeviceModel(const _DeviceModel& model) {
  model_ = model;
  // The node's own id wins over the one in the given record, so the two stay equal.
  model_.nUniqueId = uniqueId_;
  busAddress_ = static_cast<unsigned>(DecimalValue(model_.strAddress));
}

// ---- paths ------------------------------------------------------------------------------

QString CDeviceInfo::GetPath(int kind) const {
  if (kind < 0 || kind >= kPathKindCount) return QString();
  return paths_[static_cast<std::size_t>(kind)];
}

QString CDeviceInfo::GetDataFolder(int kind) const {
  if (kind < 0 || kind >= kDataFolderKindCount) return QString();
  return dataFolders_[static_cast<std::size_t>(kind)];
}

bool CDeviceInfo::BuildDataFolders(const QString& projectFolder) {
  // Cleared first, so a refusal below leaves no folder from an earlier project.
  for (QString& f : dataFolders_) f.clear();
  const QString root = nodepaths::RootFolder(projectFolder);
  if (root.isEmpty()) return false;
  if (!nodepaths::IsSafePart(name_, false)) {
    nodepaths::LogRefused("node name", name_);
    return false;
  }
  const QString data = nodepaths::SubFolder(root, name_);
  // The name was checked on its own; this checks where the joined path leads.
  if (!nodepaths::StaysInside(data, root)) {
    nodepaths::LogRefused("node folder", data);
    return false;
  }
  dataFolders_[kDataProjectFolder] = data;
  dataFolders_[kDataWaveFolder] = nodepaths::SubFolder(data, "WaveData");
  dataFolders_[kDataFuncFolder] = nodepaths::SubFolder(data, "FuncData");
  return true;
}

QString CDeviceInfo::LanguageSuffix() const { return lanInfo_ ? lanInfo_->suffix : QString(); }

bool CDeviceInfo::LanguageWideForm() const { return lanInfo_ && lanInfo_->flag != 0; }

void CDeviceInfo::ClearPaths(bool withFuncCodeFiles) {
  for (int k = 0; k < kPathKindCount; ++k) {
    // These three are kept for nodes that do not build them, such as the cascade head.
    const bool funcCodeFile = k == kPathFuncCodeFolder || k == kPathFuncCodeFile || k == kPathFuncCodeHelp;
    if (withFuncCodeFiles || !funcCodeFile) paths_[static_cast<std::size_t>(k)].clear();
  }
}

bool CDeviceInfo::CheckParts(std::initializer_list<PathPart> parts) {
  for (const PathPart& p : parts) {
    if (!nodepaths::IsSafePart(p.text, p.optional)) {
      nodepaths::LogRefused(p.what, p.text);
      return false;
    }
  }
  return true;
}

void CDeviceInfo::BuildCommonPaths(const QString& node, const QString& funcInfoVersion, bool wideForm) {
  paths_[kPathNodeFolder] = node;
  paths_[kPathPageIconFolder] = nodepaths::SubFolder(node, kPageIconFolder);
  paths_[kPathPagePicFolder] = nodepaths::SubFolder(node, kPagePicFolder);
  // For version 101 this gives "FunctionInf 101", or "FunctionInf_W 101" in the wide form.
  QString infoFolder = QString(kFuncInfoFolderPrefix) + (wideForm ? "_W" : "") + " " + funcInfoVersion;
  paths_[kPathFuncInfoFolder] = nodepaths::SubFolder(node, infoFolder);
  paths_[kPathFuncInfoBoot] = paths_[kPathFuncInfoFolder] + kFuncInfoBootName;
  paths_[kPathLanguageFolder] = nodepaths::SubFolder(node, kLanguageFolder);
}

void CDeviceInfo::SetFuncCodeFolder(const QString& node, const QString& version) {
  paths_[kPathFuncCodeFolder] = nodepaths::SubFolder(node, kFuncCodeFolderPrefix + version);
  // No separator is added, so SubFolder has to end its result with one.
  paths_[kPathFuncCodeFile] = paths_[kPathFuncCodeFolder] + kFuncCodeFileName;
}

bool CDeviceInfo::BuildDevicePaths(const QString& rootText, bool withFuncCodeFiles) {
  const QString root = nodepaths::RootFolder(rootText);
  const QString suffix = LanguageSuffix();
  const bool safe = !root.isEmpty() && CheckParts({{"equipment text", model_.strEquipment, false},
                                                   {"detail text", model_.strDetail, false},
                                                   {"function-information version", model_.strFuncInfoVersion, true},
                                                   {"function-code version", model_.strFuncCodeVersion, true},
                                                   {"language suffix", suffix, true}});
  if (!safe) {
    // A refused build empties the paths, so that none from an earlier model stays in use.
    ClearPaths(withFuncCodeFiles);
    return false;
  }
  const QString helpSuffix = suffix.isEmpty() ? QString() : "_" + suffix;
  const QString equipmentFolder = nodepaths::SubFolder(root, model_.strEquipment);
  const QString node = nodepaths::SubFolder(equipmentFolder, model_.strDetail);
  if (!nodepaths::StaysInside(node, root)) {
    nodepaths::LogRefused("node folder", node);
    ClearPaths(withFuncCodeFiles);
    return false;
  }
  // The error help lies in the equipment folder, beside the node folder: detail "D1" with suffix
  // "en" gives ERRD1_en.chm, and without a suffix ERRD1.chm.
  paths_[kPathErrorHelp] = equipmentFolder + "ERR" + model_.strDetail + helpSuffix + ".chm";
  BuildCommonPaths(node, model_.strFuncInfoVersion, LanguageWideForm());
  if (withFuncCodeFiles) {
    paths_[kPathFuncCodeHelp] = nodepaths::SubFolder(node, kHelpFolder) + "FuncCodeHelp" + helpSuffix + ".chm";
    SetFuncCodeFolder(node, model_.strFuncCodeVersion);
  }
  return true;
}

bool CDeviceInfo::BuildPaths(const QString& root) { return BuildDevicePaths(root, true); }

// ---- function tree and parameter set ------------------------------------------------------

void CDeviceInfo::ResetFunctionQueryer() { funcQueryer_ = std::make_unique<CFuncQueryer>(); }

std::vector<CFunCode*>* CDeviceInfo::SetCodeVector() {
  std::vector<CFunCode*>* v = funCodeSet_->GetFunCodeVectorPtr();
  return v ? v : &emptyCodes_;
}

int CDeviceInfo::LoadFunCodeSet(int languageIndex) {
  // Loading replaces the set, so its present code vector leaves the list.
  if (std::vector<CFunCode*>* old = funCodeSet_->GetFunCodeVectorPtr()) {
    codeVectors_.erase(std::remove(codeVectors_.begin(), codeVectors_.end(), old), codeVectors_.end());
  }
  // On failure the old vector is already off the list and no new one is added.
  if (!funCodeSet_->InitFunCode(GetPath(kPathFuncCodeFile), model_.strEquipment, model_.strDetail, kLoadArgument,
                                languageIndex, FCLimitAll)) {
    return 0;
  }
  codeVectors_.push_back(SetCodeVector());
  return 1;
}

void CDeviceInfo::ResetFunCodeSet() {
  funCodeSet_ = std::make_unique<CFunCodeInterface>();
  // The old set is gone together with its vector, and the list must not keep a pointer to it.
  codeVectors_.clear();
}

bool CDeviceInfo::OwnsCodeVector(const std::vector<CFunCode*>* v) const {
  if (!v) return false;
  // SetCodeVector can hand out emptyCodes_, so it counts as owned even when it is not in the list.
  if (v == &emptyCodes_) return true;
  return std::find(codeVectors_.begin(), codeVectors_.end(), v) != codeVectors_.end();
}

void CDeviceInfo::DropCodeVectorsOf(const CDeviceInfo& other) {
  if (&other == this) return;
  for (auto& v : codeVectors_) {
    // Replaced, not erased, so the list keeps its length and order while no pointer to the other
    // node's vectors is left.
    if (other.OwnsCodeVector(v)) v = &emptyCodes_;
  }
}

// ---- lists and variables ----------------------------------------------------------------------

int CDeviceInfo::AddExAppendixInfo(const QString& a, const QString& b, const QString& c) {
  appendix_.push_back({a, b, c});
  return static_cast<int>(appendix_.size());
}

VariableState CDeviceInfo::ActivateGlobalsVariable(VariableList& list, const QString& number) {
  for (_GlobalsVariable_& v : list) {
    if (v.pFunCode && v.pFunCode->number == number) {
      if (v.byActive) return VariableState::AlreadyActive;
      v.byActive = 1;
      return VariableState::Activated;
    }
  }
  return VariableState::Absent;
}

// Returns the length of the list, not the entry's place in it, or 0 if nothing was added or
// activated.
int CDeviceInfo::AddGlobalsVariable(const QString& number) {
  switch (ActivateGlobalsVariable(variables1_, number)) {
    case VariableState::AlreadyActive: return 0;
    case VariableState::Activated: return static_cast<int>(variables1_.size());
    case VariableState::Absent: break;
  }
  // Remembered before the lookup, so RebuildGlobalsVariable can add the variable later, once a set
  // has its code.
  variableNumbers_.append(number);
  if (!funCodeSet_->CheckFCodeClassVoidVisiable()) return 0;
  const CFunCode* code = funCodeSet_->GetFunCodePtrByNum(number);
  if (!code) return 0;
  // A copy of its own lets the entry outlive the parameter set it came from.
  variables1_.push_back({1, 0, 0, QString(), new CFunCode(*code)});
  return static_cast<int>(variables1_.size());
}

int CDeviceInfo::AddGlobalsVariable2(const _GlobalsVariable_& entry) {
  if (ActivateGlobalsVariable(variables2_, entry.strText) == VariableState::AlreadyActive) return 0;
  variables2_.push_back(entry);
  // The entry is in the list whatever this finds, so 0 does not mean that nothing was stored.
  // RebindGlobalsVariable2 later removes entries whose number has no code.
  if (funCodeSet_->CheckFCodeClassVoidVisiable() && funCodeSet_->GetFunCodePtrByNum(entry.strText)) {
    return static_cast<int>(variables2_.size());
  }
  return 0;
}

int CDeviceInfo::DeleteGlobalsVariable(const QString& number) {
  if (number.isEmpty()) {
    // The remembered numbers go too, or the next rebuild would bring the variables back.
    variableNumbers_.clear();
    for (_GlobalsVariable_& v : variables1_) delete v.pFunCode;
    variables1_.clear();
    return 1;
  }
  // The entries of the first list carry no text of their own: they are found
  // by the number of their code copy.
  for (_GlobalsVariable_& v : variables1_) {
    if (v.pFunCode && v.pFunCode->number == number) {
      // Kept in the list but switched off, so AddGlobalsVariable can activate it again without a
      // new copy.
      v.byActive = 0;
      return 1;
    }
  }
  return 0;
}

int CDeviceInfo::DeleteGlobalsVariable2(const QString& number) {
  if (number.isEmpty()) {
    variables2_.clear();
    return 1;
  }
  auto it = std::find_if(variables2_.begin(), variables2_.end(),
                         [&](const _GlobalsVariable_& v) { return v.strText == number; });
  if (it == variables2_.end()) return 0;
  // Unlike in the first list, the entry is really removed, and no code is deleted with it.
  variables2_.erase(it);
  return 1;
}

void CDeviceInfo::RebuildGlobalsVariable() {
  // Appends to what variables1_ already holds; a number without a code is skipped but stays
  // remembered.
  for (const QString& number : variableNumbers_) {
    const CFunCode* code = funCodeSet_->GetFunCodePtrByNum(number);
    if (code) variables1_.push_back({1, 0, 0, QString(), new CFunCode(*code)});
  }
}

void CDeviceInfo::RebindGlobalsVariable2() {
  for (auto it = variables2_.begin(); it != variables2_.end();) {
    // These pointers lead into the parameter set, so they have to be looked up again after the set
    // is replaced.
    it->pFunCode = funCodeSet_->GetFunCodePtrByNum(it->strText);
    it = it->pFunCode ? it + 1 : variables2_.erase(it);
  }
}

bool CDeviceInfo::OwnsCode(const CFunCode* code, NodeCodes which) const {
  if (!code) return false;
  // Compares addresses, not numbers: a copy in variables1_ and its source in the set are different
  // codes. The second list is not searched, as it owns none.
  if (which != NodeCodes::VariableCopies) {
    if (const std::vector<CFunCode*>* v = funCodeSet_->GetFunCodeVectorPtr()) {
      if (std::find(v->begin(), v->end(), code) != v->end()) return true;
    }
  }
  if (which != NodeCodes::ParameterSet) {
    for (const _GlobalsVariable_& g : variables1_) {
      if (g.pFunCode == code) return true;
    }
  }
  return false;
}
