/*
 * Gives the trial run pages access to the modules of one cascade device and keeps a register of
 * the runs they started. CWNModules is bound to a device first; it then finds function codes by
 * module and number and passes reads and writes through an IWNLink, normally the device's data
 * service. CWNRunRegister starts and stops runs by writing codes through CWNModules, and remembers
 * who owns each run so that it can be stopped when a page closes or the link drops. Owners are
 * told of an end through onEnded, after the register has been brought up to date.
 */
#include "wnaccess.h"

#include <algorithm>

#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvtypes.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"

namespace trialrun {

namespace {

struct CommandCode {
  const char* number;
  unsigned address;
};
// The command codes every module has at fixed registers.
constexpr CommandCode kCommandCodes[] = {{"10-00", 0x1000}, {"20-00", 0x2000}, {"30-00", 0x3000}};

constexpr int kRunValue = 1;    // "20-00" := 1 runs
constexpr int kStopValue = 5;   // "20-00" := 5 stops
constexpr int kCheckStart = 2;  // "AF-15" := 2 starts the circuit check
constexpr int kCheckStop = 0;

bool ValidModule(int module) { return module >= 1 && module <= kWnModules; }

// Passes each call on to the data service. Without a service it reports no connection, reads and
// writes return -1, and the monitor calls do nothing.
class DataSrvLink : public IWNLink {
 public:
  explicit DataSrvLink(CDataSrvBase* srv) : srv_(srv) {}
  bool Connected() override { return srv_ && srv_->GetConnectState(); }
  bool ModuleConnected(int module) override { return srv_ && srv_->GetModuleConnectState(module); }
  int Read(int module, CFunCode* code, unsigned ms) override {
    return srv_ ? srv_->ReadModuleFunCode(module, code, ms, true) : -1;
  }
  int Write(int module, CFunCode* code, unsigned ms) override {
    return srv_ ? srv_->WriteModuleFunCode(module, code, ms, true, true) : -1;
  }
  void AddMonitor(int module, CFunCode* code) override {
    if (srv_) srv_->AddModuleFunMonitor(module, code);
  }
  void RemoveMonitor(CFunCode* code) override {
    if (srv_) srv_->RemoveFunMonitor(code);
  }

 private:
  CDataSrvBase* srv_;
};

// True when o is the scope itself or lies anywhere below it in the parent chain; a null o gives
// false.
bool Inside(const QObject* o, const QObject* scope) {
  for (; o; o = o->parent())
    if (o == scope) return true;
  return false;
}

}  // namespace

std::shared_ptr<IWNLink> MakeDataSrvLink(CDataSrvBase* srv) { return std::make_shared<DataSrvLink>(srv); }

QString JoinCodes(const QStringList& codes) { return codes.join(QStringLiteral(", ")); }

// ---- the binding ------------------------------------------------------------------------

CWNModules::CWNModules() {
  // Module numbers start at 1, so slot 0 is filled but is never handed out by Find.
  for (int k = 0; k < 3; ++k) {
    for (int m = 0; m <= kWnModules; ++m) {
      commands_[k][m].number = QString::fromLatin1(kCommandCodes[k].number);
      commands_[k][m].regAddr = kCommandCodes[k].address;
    }
  }
}

CWNModules::~CWNModules() { Release(); }

// Returns 1 when bound, else 0. The old binding is released first and the members are set only
// after every check has passed, so a failed call leaves the object unbound rather than on the
// former device.
int CWNModules::Bind(const QString& device) {
  Release();
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  if (!db) return 0;
  IGetDeviceInfo* info = db->CreateIGetDeviceInfo(device);
  deviceType type = Integration;
  if (!info || !db->GetDeviceType(type, device)) return 0;
  // Only a cascade device with its five bus modules is a WN system; an
  // integration device (a single drive) has none of the modules' sets.
  if (type != Cascade) return 0;
  CDataSrvBase* srv = info->GetDataSrv(device);
  if (info->GetModuleNum(device) != kWnModules) return 0;
  CFunCodeInterface* sets[kWnModules + 1] = {};
  for (int m = 1; m <= kWnModules; ++m) sets[m] = info->GetFunCodeInterface(device, m);
  if (!srv) return 0;
  // Only the sets up to kWnRectifier are required. A later module may have none, and then Find
  // knows just the command codes for it.
  for (int m = 1; m <= kWnRectifier; ++m)
    if (!sets[m]) return 0;
  device_ = device;
  srv_ = srv;
  std::copy(std::begin(sets), std::end(sets), std::begin(sets_));
  // A test link, if one is set, takes the place of the real service.
  link_ = testLink_ ? testLink_ : MakeDataSrvLink(srv);
  bound_ = true;
  return 1;
}

void CWNModules::Release() {
  // The command codes are this object's own: the device's service, which
  // outlives the wizard, must not monitor them after they are gone.
  if (link_) {
    for (auto& row : commands_)
      for (CFunCode& code : row) link_->RemoveMonitor(&code);
  }
  bound_ = false;
  device_.clear();
  srv_ = nullptr;
  std::fill(std::begin(sets_), std::end(sets_), nullptr);
  link_.reset();
}

CFunCodeInterface* CWNModules::Set(int module) const { return ValidModule(module) ? sets_[module] : nullptr; }

bool CWNModules::Connected() const { return link_ && link_->Connected(); }

// The command codes are looked up first and come from this object's own table, so "20-00" is found
// even for a module without a set. Null means unbound, a module out of range or an unknown number.
CFunCode* CWNModules::Find(int module, const QString& number) const {
  if (!bound_ || !ValidModule(module)) return nullptr;
  for (int k = 0; k < 3; ++k) {
    if (number == QLatin1String(kCommandCodes[k].number)) return &commands_[k][module];
  }
  CFunCodeInterface* set = sets_[module];
  return set ? set->GetFunCodePtrByNum(number) : nullptr;
}

int CWNModules::WriteCode(int module, CFunCode* code) {
  if (!code || !link_ || !link_->Connected() || !link_->ModuleConnected(module)) return -1;
  return link_->Write(module, code, kWnAccessMs) == kSrvOk ? 0 : -1;
}

// Returns 0 when the write succeeded, else -1. The connection is checked before the amend value is
// set, so a refused write leaves the code untouched.
int CWNModules::WriteValue(const QString& number, int value, int module) {
  CFunCode* code = Find(module, number);
  if (!code || !link_ || !link_->Connected() || !link_->ModuleConnected(module)) return -1;
  code->SetAmendValue(static_cast<unsigned>(value));
  return link_->Write(module, code, kWnAccessMs) == kSrvOk ? 0 : -1;
}

// Turns text as shown to the user into the raw register value. Text that cannot be parsed gives -1
// and nothing is written.
int CWNModules::WriteText(const QString& number, const QString& text, int module) {
  const CFunCode* code = Find(module, number);
  long long raw = 0;
  if (!code || !code->ParseShowText(text.trimmed(), &raw)) return -1;
  return WriteValue(number, static_cast<int>(code->SignToUnsign(static_cast<int>(raw))), module);
}

// Gives the value the code object holds at present, without asking the drive. An unknown code also
// gives 0, so 0 alone does not prove a reading.
unsigned CWNModules::ReadValue(const QString& number, int module) const {
  const CFunCode* code = Find(module, number);
  return code ? code->GetCurValue() : 0;
}

QString CWNModules::ShowValue(const QString& number, int module) const {
  const CFunCode* code = Find(module, number);
  return code ? code->GetFCodeShowValue(1) : QStringLiteral("0");
}

void CWNModules::SetMonitorState(const QString& number, int on, int module) {
  if (CFunCode* code = Find(module, number)) code->SetMonitorVarState(on);
}

void CWNModules::AddMonitor(const QString& number, int module) {
  CFunCode* code = Find(module, number);
  if (code && link_) link_->AddMonitor(module, code);
}

int CWNModules::ReadFromDrive(int module, CFunCode* code) {
  // The local copy keeps the link alive during the read, even if Release drops link_ meanwhile.
  std::shared_ptr<IWNLink> link = link_;
  if (!code || !link) return -1;
  return link->Read(module, code, kWnAccessMs) == kSrvOk ? 0 : -1;
}

// ---- the run register -------------------------------------------------------------------

namespace {
// Start and stop go to the same code with different values: a Command run writes 1 or 5 to
// "20-00", the other kind writes 2 or 0 to "AF-15".
const char* StartCode(WNRunKind k) { return k == WNRunKind::Command ? "20-00" : "AF-15"; }
int StartValue(WNRunKind k) { return k == WNRunKind::Command ? kRunValue : kCheckStart; }
int StopValue(WNRunKind k) { return k == WNRunKind::Command ? kStopValue : kCheckStop; }
}  // namespace

// The run is recorded before the write and stays recorded if the write fails, so a later stop
// still covers a start whose outcome is uncertain. A repeated start writes again but adds no
// second entry and keeps the first carried flag.
int CWNRunRegister::Start(QObject* owner, int module, WNRunKind kind, bool carried) {
  const bool known = std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) {
    return r.ownerKey == owner && r.module == module && r.kind == kind;
  });
  if (!known) {
    Run r;
    r.owner = owner;
    // The plain pointer serves only for comparison: owner turns null when the object is destroyed,
    // while ownerKey still identifies the run.
    r.ownerKey = owner;
    r.module = module;
    r.kind = kind;
    r.carried = carried;
    runs_.push_back(r);
  }
  return modules_.WriteValue(QLatin1String(StartCode(kind)), StartValue(kind), module);
}

int CWNRunRegister::WriteStop(const Run& r) {
  return modules_.WriteValue(QLatin1String(StartCode(r.kind)), StopValue(r.kind), r.module);
}

// If the stop cannot be written, every entry stays and -1 is returned. Otherwise the other owners
// of this run are told; the caller is not, as it knows from the result.
int CWNRunRegister::Stop(QObject* owner, int module, WNRunKind kind) {
  Run probe;
  probe.module = module;
  probe.kind = kind;
  if (WriteStop(probe) != 0) return -1;
  // The stop ends the module's run whichever page started it.
  std::vector<QPointer<QObject>> others;
  for (const Run& r : runs_)
    if (r.module == module && r.kind == kind && r.ownerKey != owner) others.push_back(r.owner);
  runs_.erase(
      std::remove_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.module == module && r.kind == kind; }),
      runs_.end());
  for (const QPointer<QObject>& o : others) Ended(o, false);
  return 0;
}

bool CWNRunRegister::Started(const QObject* owner) const {
  return std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) { return r.ownerKey == owner; });
}

bool CWNRunRegister::Started(const QObject* owner, int module, WNRunKind kind) const {
  return std::any_of(runs_.begin(), runs_.end(),
                     [&](const Run& r) { return r.ownerKey == owner && r.module == module && r.kind == kind; });
}

void CWNRunRegister::Ended(QObject* owner, bool linkLost) {
  if (onEnded && owner) onEnded(owner, linkLost);
}

// Stops the runs owned by scope or by objects below it and returns how many could not be stopped;
// those stay registered. Carried runs are passed over unless withCarried is set.
int CWNRunRegister::StopWithin(const QObject* scope, bool withCarried) {
  int failed = 0;
  std::vector<Run> keep;
  std::vector<QPointer<QObject>> ended;
  for (const Run& r : runs_) {
    // Once the owner is destroyed its parents cannot be walked, so only a run owned by scope
    // itself still matches.
    const bool inScope = r.owner ? Inside(r.owner, scope) : r.ownerKey == scope;
    if (!inScope || (r.carried && !withCarried)) {
      keep.push_back(r);
      continue;
    }
    // A run awaiting its stop since the link was lost counts as failed without another write;
    // LinkBack deals with it.
    if (r.stopPending || WriteStop(r) != 0) {
      ++failed;
      keep.push_back(r);
    } else {
      ended.push_back(r.owner);
    }
  }
  runs_ = std::move(keep);
  for (const QPointer<QObject>& o : ended) Ended(o, false);
  return failed;
}

// Empties the register even where a write failed, and tells no owner. The return value is the
// number of failed stops.
int CWNRunRegister::StopAll() {
  int failed = 0;
  for (const Run& r : runs_) {
    if (WriteStop(r) != 0) ++failed;
  }
  runs_.clear();
  return failed;
}

// Marks each run as pending and tells its owner once; a second call passes over runs already
// marked. The entries stay for LinkBack.
void CWNRunRegister::LinkLost() {
  std::vector<QPointer<QObject>> owners;
  for (Run& r : runs_) {
    if (r.stopPending) continue;
    WriteStop(r);  // attempted; offline it fails at once
    r.stopPending = true;
    owners.push_back(r.owner);
  }
  for (const QPointer<QObject>& o : owners) Ended(o, true);
}

// Sends each pending stop once more and drops the entry whatever the result. Owners are not told
// again, since LinkLost did that.
void CWNRunRegister::LinkBack() {
  std::vector<Run> keep;
  for (const Run& r : runs_) {
    if (!r.stopPending) {
      keep.push_back(r);
      continue;
    }
    WriteStop(r);  // once; nothing restarts by itself
  }
  runs_ = std::move(keep);
}

}  // namespace trialrun
