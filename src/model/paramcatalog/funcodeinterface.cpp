/*
 * Gives callers access to one loaded set of function codes and to the lists that belong to it.
 * InitFunCode creates the set for a device family and loads it; the other methods forward to it or
 * hand out pointers into it, and answer with null, 0 or an untouched or empty list while there is
 * none. Language files come from a table shared by all instances, which should be filled with
 * SetLanInfoForFCode before a language index is used.
 */
#include "paramcatalog/funcodeinterface.h"

#include <mutex>

#include "funcodemanage.h"
#include "statusparse.h"

namespace {

// Guards g_lanTable alone; the code set of an instance is not covered by it.
std::mutex g_lanMutex;
std::vector<tagLanInfo> g_lanTable;  // the process-wide language table

// Returns a copy of the name, so nothing refers to the table after the lock is released. An index
// outside the table gives a null string.
QString LanguageFileAt(int index) {
  std::lock_guard<std::mutex> lock(g_lanMutex);
  if (index < 0 || index >= static_cast<int>(g_lanTable.size())) return QString();
  return g_lanTable[static_cast<size_t>(index)].fileName;
}

}  // namespace

CFunCodeInterface::CFunCodeInterface() = default;
CFunCodeInterface::~CFunCodeInterface() = default;

// Returns 0 when no set can be created for `familyKey`, otherwise the result of Load. The language
// index is turned into a file name here, so replacing the table later does not affect a set
// already loaded.
int CFunCodeInterface::InitFunCode(const QString& definitionPath, const QString& familyKey, const QString& /*detail*/,
                                   int loadArg, int languageIndex, EnumFCLimitType level) {
  // Releasing the old set first means pointers obtained from it must not be used after this call,
  // even if creating the new one fails.
  set_.reset();  // the new set takes the old one's place
  set_ = CreateFamilyManage(familyKey);
  if (!set_) return 0;
  // The set stays in place whatever Load returns.
  return set_->Load(definitionPath, LanguageFileAt(languageIndex), level, loadArg);
}

// Copies the table, so the caller keeps its own. A null or empty table is refused with 0 and the
// present one remains.
int CFunCodeInterface::SetLanInfoForFCode(const std::vector<tagLanInfo>* table) {
  if (!table || table->empty()) return 0;
  std::lock_guard<std::mutex> lock(g_lanMutex);
  g_lanTable = *table;
  return 1;
}

// Hands out a copy, because a reference would be read outside the lock.
std::vector<tagLanInfo> CFunCodeInterface::GetLanInfoForFCode() {
  std::lock_guard<std::mutex> lock(g_lanMutex);
  return g_lanTable;
}

// Tells that a set exists, not that its loading succeeded.
int CFunCodeInterface::CheckFCodeClassVoidVisiable() const { return set_ ? 1 : 0; }

// ---- codes ---------------------------------------------------------------------------

std::vector<CFunCode*>* CFunCodeInterface::GetFunCodeVectorPtr() {
  return set_ && !set_->codes_.empty() ? &set_->codes_ : nullptr;
}

unsigned CFunCodeInterface::GetFunCodeCount() const { return set_ ? static_cast<unsigned>(set_->codeCount_) : 0; }

// The bound is the set's own codeCount_, the same number GetFunCodeCount reports, so indexes from
// 0 to that count minus one are accepted.
CFunCode* CFunCodeInterface::GetFunCodePtrByIndex(int index) const {
  if (!set_ || index < 0 || index >= set_->codeCount_) return nullptr;
  return set_->codes_[static_cast<size_t>(index)];
}

CFunCode* CFunCodeInterface::GetFunCodePtrByNum(const QString& number) const {
  return set_ ? set_->FindByNumber(number) : nullptr;
}

CFunCode* CFunCodeInterface::GetFunCodePtrByAddr(unsigned address) const {
  return set_ ? set_->FindByAddress(address) : nullptr;
}

CFunCode* CFunCodeInterface::CreateFunCodePtrByAddr(unsigned address, unsigned width) {
  return set_ ? set_->CreateByAddress(address, width) : nullptr;
}

// `address` may be null when the caller merely asks whether the number exists; it is left
// untouched when the number is not found.
int CFunCodeInterface::GetFunCodeAddrByNum(const QString& number, unsigned* address) const {
  const CFunCode* c = GetFunCodePtrByNum(number);
  if (!c) return 0;
  if (address) *address = c->regAddr;
  return 1;
}

// Points into the code itself, so changes made through it alter that code's options.
std::vector<tagParamOption>* CFunCodeInterface::GetFunCodeOptionByNum(const QString& number) const {
  CFunCode* c = GetFunCodePtrByNum(number);
  return c ? &c->options : nullptr;
}

// Compares each code with the one before it, so a group is listed once if its codes are adjacent.
// Group numbers 00, 00, 01 give two entries; 00, 01, 00 would give three.
int CFunCodeInterface::GetFunCodeGroupList(QStringList& groups) const {
  groups.clear();
  if (!set_) return 1;
  const CFunCode* prev = nullptr;
  for (const CFunCode* c : set_->codes_) {
    if (!prev || prev->groupNumber != c->groupNumber) groups.push_back(c->GetFunCodeGroupName());
    prev = c;
  }
  return 1;
}

// Appends to `numbers`, one entry per code in list order, without clearing it first. The result is
// 1 even without a set.
int CFunCodeInterface::GetFunCodeNumList(QStringList& numbers) const {
  if (!set_) return 1;
  for (const CFunCode* c : set_->codes_) numbers.push_back(c->GetFunCodeName());
  return 1;
}

int CFunCodeInterface::AddFunCode(const CFunCode* code) { return set_ ? set_->AddFunCode(code) : 0; }
int CFunCodeInterface::DeleteFunCode(const QString& number) { return set_ ? set_->DeleteFunCode(number) : 0; }

void CFunCodeInterface::ModifyFunCodeAttri() {
  if (set_) set_->ModifyFunCodeAttri();
}

// Looks the file name up in the table as it is now, then lets the set apply it.
int CFunCodeInterface::ChangeLanguage(int languageIndex) {
  return set_ ? set_->ChangeLanguage(LanguageFileAt(languageIndex)) : 0;
}

// ---- lists ---------------------------------------------------------------------------

std::vector<CFunCode*>* CFunCodeInterface::GetDITermsListPtr() { return set_ ? &set_->diTerms_ : nullptr; }
// Like its neighbours, returns the address of a list inside the set: an empty list gives a valid
// pointer, and null means there is no set.
std::vector<CFunCode*>* CFunCodeInterface::GetDOTermsListPtr() { return set_ ? &set_->doTerms_ : nullptr; }
std::vector<CFunCode*>* CFunCodeInterface::GetDI2TermsListPtr() { return set_ ? &set_->di2Terms_ : nullptr; }
std::vector<CFunCode*>* CFunCodeInterface::GetDO2TermsListPtr() { return set_ ? &set_->do2Terms_ : nullptr; }
std::vector<tagTermsStatusFCode>* CFunCodeInterface::GetTermsStatusListPtr() {
  return set_ ? &set_->termsStatus_ : nullptr;
}
std::vector<tagTermsStatusFCode>* CFunCodeInterface::GetTermsFunStatusListPtr() {
  return set_ ? &set_->termsFunStatus_ : nullptr;
}
std::vector<tagDeviceVersion>* CFunCodeInterface::GetSoftVerFCodePtr() { return set_ ? &set_->versions_ : nullptr; }
tagOscParInfo* CFunCodeInterface::GetOscParInfoPtr() { return set_ ? &set_->osc_ : nullptr; }
tagMonitorControl* CFunCodeInterface::GetMonitorParPtr() { return set_ ? &set_->monitor_ : nullptr; }
std::vector<tagOscAppConfig>* CFunCodeInterface::GetOscAppFunCodePtr() { return set_ ? &set_->oscApps_ : nullptr; }
std::vector<tagIndustryAppFCode>* CFunCodeInterface::GetIndustryAppPtr() { return set_ ? &set_->apps_ : nullptr; }
std::vector<CFunCode*>* CFunCodeInterface::GetRPParamGrid() { return set_ ? &set_->rpdoCodes_ : nullptr; }
std::vector<CFunCode*>* CFunCodeInterface::GetTPParamGrid() { return set_ ? &set_->tpdoCodes_ : nullptr; }
PDOGroupMap* CFunCodeInterface::GetRPDOGroup() { return set_ ? &set_->rpdoGroups_ : nullptr; }
PDOGroupMap* CFunCodeInterface::GetTPDOGroup() { return set_ ? &set_->tpdoGroups_ : nullptr; }
std::vector<CFunCode>* CFunCodeInterface::GetDevMonitorPar() { return set_ ? &set_->mainFaceMonitor_ : nullptr; }
std::vector<CFunCode>* CFunCodeInterface::GetDevControlPar() { return set_ ? &set_->mainFaceControl_ : nullptr; }
std::vector<tagTUNE>* CFunCodeInterface::GetTuneFCode() { return set_ ? &set_->tunes_ : nullptr; }
std::vector<tagVariableFCode>* CFunCodeInterface::GetVariableFCodePtr() { return set_ ? &set_->links_ : nullptr; }

const std::vector<tagErrorInfo>* CFunCodeInterface::GetErrorInfos() const { return set_ ? &set_->errors_ : nullptr; }

// Linear search; if a fault code occurs twice, the first entry is returned.
const tagErrorInfo* CFunCodeInterface::GetErrorInfo(int faultCode) const {
  if (!set_) return nullptr;
  for (const tagErrorInfo& e : set_->errors_)
    if (e.code == faultCode) return &e;
  return nullptr;
}

// 0 is also the answer without a set, so it cannot be told apart from a stored 0.
int CFunCodeInterface::GetStatusTuneToStop() const { return set_ ? set_->tuneToStop_ : 0; }
int CFunCodeInterface::GetStatusTuneToError() const { return set_ ? set_->tuneToError_ : 0; }

// ---- status ----------------------------------------------------------------------------

int CFunCodeInterface::ParseTermsState() {
  if (!set_) return 0;
  // Refreshes inputs and then outputs; the results stay in the set, where the list getters above
  // reach them.
  set_->ParseDITermsState();
  set_->ParseDOTermsState();
  return 1;
}

// Without a set, `out` is left as it was and 0 is returned.
int CFunCodeInterface::GetErrorStatus(QString& out) { return set_ ? set_->GetErrorStatus(out) : 0; }
int CFunCodeInterface::GetDevRunStatus(QString& out) { return set_ ? set_->GetDevRunStatus(out) : 0; }
