/*
 * Gives access to the project's industry node: its record, paths, function tree, data service and
 * connection. Calls fetch the node from the store afresh and pass the work on to it, to its tree
 * or to servicebinding. Without a node, getters return null, an empty text or 0, changes return 0,
 * and the connection calls return kNoService. Releasing the service and reading the protocol also
 * depend on industry mode being on.
 */
#include "industryproc.h"

#include "devicestore.h"
#include "industryinfo.h"
#include "servicebinding.h"

namespace {

constexpr int kTq470Protocol = 62;
const char kTq470IndustryFolder[] = "TQ";
const char kTq470AppFolder[] = "470";

}  // namespace

// Looked up on each call and not cached, so the accessor follows the store if the node changes.
CIndustryInfo* CIndustryProc::Industry() const { return store_->Industry(); }

// Null without an industry node, which lets the tree calls below test this one pointer.
CFuncQueryer* CIndustryProc::Tree() const { return Industry() ? Industry()->FuncQueryer() : nullptr; }

// ---- state and records -------------------------------------------------------------------------

bool CIndustryProc::GetIndustryEffect() { return store_->IndustryMode(); }

QString CIndustryProc::GetIndustryName() { return Industry() ? Industry()->GetIndustryName() : QString(); }

CDataSrvBase* CIndustryProc::GetIndustryDataSrv() { return Industry() ? Industry()->GetDataSrv() : nullptr; }

int CIndustryProc::GetIndustryCommAddress(_Comm_Address_& out) {
  if (!Industry()) return 0;
  out = Industry()->GetCommAddress();
  return 1;
}

int CIndustryProc::GetIndustryRecord(_IndustryRecord_& out) {
  if (!Industry()) return 0;
  // The caller gets a copy, so changes to it reach the node only through SetIndustryRecord.
  out = Industry()->GetIndustryRecord();
  return 1;
}

std::vector<_SelModelInfo>* CIndustryProc::GetIndustrySelModelInfo() {
  // Points at the node's own list: edits take effect there at once, and the pointer lives no
  // longer than the node.
  return Industry() ? Industry()->AllowedDevices() : nullptr;
}

_NodeExtInfo_* CIndustryProc::GetIndustryExtInfo() { return Industry() ? Industry()->ExtInfo() : nullptr; }

// A protocol is fixed only in industry mode, with at least one device, and for one pair of
// folders: "TQ" with "470" gives 62, while "TQ" with any other application folder gives -1. The
// comparison is exact, including case.
int CIndustryProc::GetIndustryPrtc() {
  if (!store_->IndustryMode() || store_->DeviceCount() < 1) return -1;
  const _IndustryRecord_& r = Industry()->Record();
  return r.strIndustryFolder == kTq470IndustryFolder && r.strAppFolder == kTq470AppFolder ? kTq470Protocol : -1;
}

QString CIndustryProc::GetIndustryPath(int kind) { return Industry() ? Industry()->GetPath(kind) : QString(); }

QString CIndustryProc::GetIndustryDataFolder(int kind) {
  return Industry() ? Industry()->GetDataFolder(kind) : QString();
}

std::vector<std::vector<QString>>* CIndustryProc::GetIndustryRefList() {
  return Industry() ? Industry()->GetRefLists() : nullptr;
}

// ---- function tree ------------------------------------------------------------------------------

int CIndustryProc::GetIndustryRootFunctionInfo(_FunctionInfo_& out) {
  return Tree() ? Tree()->GetRootFunctionInfo(out) : 0;
}

FunctionList* CIndustryProc::GetIndustryFunctionsAtIndexPath(const int* indexPath) {
  return Tree() ? Tree()->GetFunctionsAtIndexPath(indexPath) : nullptr;
}

FunctionList* CIndustryProc::GetIndustryFunctionsAtName(const QString& name) {
  return Tree() ? Tree()->GetFunctionsAtName(name) : nullptr;
}

FunctionList* CIndustryProc::GetIndustryChildFunctionsByKey(int keyLow, int keyHigh, int& index) {
  return Tree() ? Tree()->GetChildFunctionsByKey(keyLow, keyHigh, index) : nullptr;
}

int CIndustryProc::GetIndustryFunctionById(int functionId, _FunctionInfo_& out) {
  return Tree() ? Tree()->GetFunctionById(functionId, out) : 0;
}

FunctionList* CIndustryProc::GetIndustryChildFunctionsById(int functionId) {
  return Tree() ? Tree()->GetChildFunctionsById(functionId) : nullptr;
}

int CIndustryProc::GetIndustryFunctionByLevelId(int keyLow, int keyHigh, _FunctionInfo_& out) {
  return Tree() ? Tree()->GetFunctionByLevelId(keyLow, keyHigh, out) : 0;
}

int CIndustryProc::GetIndustryFunctionPages(unsigned depth, PageList& out) {
  return Tree() ? Tree()->GetFunctionPages(depth, out) : 0;
}

int CIndustryProc::GetIndustryFunctionNames(std::vector<std::int32_t>& depths, QStringList& names, QStringList& texts) {
  return Tree() ? Tree()->GetFunctionNames(0, depths, names, texts) : 0;
}

// ---- changes ---------------------------------------------------------------------------------------

int CIndustryProc::SetIndustryName(const QString& name) {
  if (!Industry()) return 0;
  Industry()->SetIndustryName(name);
  return 1;
}

// Only the flag changes; no service is created or released here. To drop the service, call
// ReleaseIndustryDataSrv before switching the mode off, since afterwards it has no effect.
int CIndustryProc::SetIndustryEffect(bool on) {
  if (!Industry()) return 0;
  Industry()->SetIndustryMode(on);
  return 1;
}

// The 1 says that an industry node was there, not that a service came out of the call.
int CIndustryProc::CreateIndustryDataSrv() {
  if (!Industry()) return 0;
  servicebinding::CreateIndustryService(*store_);
  return 1;
}

int CIndustryProc::ApplyIndustryCommAddress() {
  if (!Industry()) return 0;
  servicebinding::ApplyCommAddress(Industry());
  return 1;
}

int CIndustryProc::SetIndustryDataSrv(int key, CDataSrvBase* srv) {
  if (!Industry()) return 0;
  Industry()->ReplaceDataSrv(key, srv);
  return 1;
}

// Returns 1 even when industry mode is off and the node therefore keeps its service.
int CIndustryProc::ReleaseIndustryDataSrv() {
  if (!Industry()) return 0;
  Industry()->ReleaseDataSrv();
  return 1;
}

// kNoService stands in for the node's own result when there is no industry node, so callers can
// treat it like any other connection result.
int CIndustryProc::OpenIndustryConnect() { return Industry() ? Industry()->OpenConnect() : kNoService; }

int CIndustryProc::CloseIndustryConnect() { return Industry() ? Industry()->CloseConnect() : kNoService; }

int CIndustryProc::SyncIndustryClock() { return Industry() ? Industry()->SyncClock() : kNoService; }

int CIndustryProc::RebuildIndustryModules() {
  if (!Industry()) return 0;
  // Passes the result of the rebuild through, unlike the neighbouring calls that return a fixed 1.
  return servicebinding::RebuildIndustryModules(*store_);
}

int CIndustryProc::SetIndustryRecord(const _IndustryRecord_& record) {
  if (!Industry()) return 0;
  // The whole record is replaced, mode flag included, so this call can switch industry mode on or
  // off. The record's own name becomes both the industry name and the node name.
  Industry()->SetIndustryRecord(record, record.strName);
  return 1;
}

int CIndustryProc::SetIndustryCommAddress(const _Comm_Address_& address) {
  if (!Industry()) return 0;
  // The address is stored first because ApplyCommAddress receives just the node and has to find
  // the new value there.
  Industry()->SetCommAddress(address);
  servicebinding::ApplyCommAddress(Industry());
  return 1;
}

int CIndustryProc::BuildIndustryPaths(const QString& pathRoot, const QString& folderRoot) {
  if (!Industry()) return 0;
  // Both builds run before their results are combined. Joining the calls directly with && would
  // skip the data folders whenever the definition paths are refused. A result of 0 can thus mean
  // that one of the two was built.
  const bool paths = Industry()->BuildPaths(pathRoot);
  const bool folders = Industry()->BuildDataFolders(folderRoot);
  return paths && folders ? 1 : 0;
}

int CIndustryProc::SetIndustryFunctionTexts(const std::vector<QString>* texts) {
  return Tree() ? Tree()->SetFunctionTexts(texts) : 0;
}

int CIndustryProc::SetIndustryRootFunction(const _FunctionInfo_& entry) {
  return Tree() ? Tree()->SetRootFunction(entry) : 0;
}

int CIndustryProc::SetIndustryFunctionState(int keyLow, int keyHigh, const _FunctionInfo_* source) {
  return Tree() ? Tree()->SetFunctionState(keyLow, keyHigh, source) : 0;
}

// Needs the industry node, whose tree takes the entry; without it the entry is dropped and 0
// returned.
int CIndustryProc::AddIndustryFunction(const _FunctionInfo_& entry) { return Tree() ? Tree()->AddFunction(entry) : 0; }
