/*
 * Gives the wizard access to the parameters of a cascade device's modules and keeps account of the
 * runs it starts, so that a stop which could not be written is remembered. CWNModules::Bind
 * collects the modules' parameter sets and a link to the data service; after that, codes are
 * looked up by Find and written through WriteOnLine. CWNRunRegister works on top of it: Start
 * records a run, Stop and StopWithin end runs or mark their stop as owed, and Watch, called
 * repeatedly, retries owed stops. StopAll hands what it cannot write to the service.
 */
#include "wnaccess.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>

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

// Modules count from 1, so slot 0 of the arrays sized kWnModules + 1 is never handed out.
bool ValidModule(int module) { return module >= 1 && module <= kWnModules; }

// Passes the calls on to a service it does not own, which must therefore outlive it. With a null
// service it reports no connection, fails reads and writes with -1 and ignores the rest.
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
  // Compares module and register address rather than the code's pointer, so another window's
  // separate code object for the same register counts too.
  bool Monitored(int module, unsigned regAddr) override {
    if (!srv_) return false;
    std::vector<_RealFunCode> listed;
    srv_->GetFunMonitor(listed);
    return std::any_of(listed.begin(), listed.end(), [&](const _RealFunCode& e) {
      return e.nModuleID == module && e.pFunCode && e.pFunCode->regAddr == regAddr;
    });
  }
  // The first entry for the register decides. If another window's code is listed before ours, its
  // value is returned; if ours comes first, the result is false and *value stays untouched.
  bool MonitoredElsewhere(int module, const CFunCode& own, unsigned* value) override {
    if (!srv_) return false;
    std::vector<_RealFunCode> listed;
    srv_->GetFunMonitor(listed);
    for (const _RealFunCode& e : listed) {
      if (e.nModuleID != module || !e.pFunCode || e.pFunCode->regAddr != own.regAddr) continue;
      if (e.pFunCode == &own) return false;  // ours is the one read
      *value = e.pFunCode->GetCurValue();
      return true;
    }
    return false;
  }
  void KeepStop(int module, const CFunCode& stop) override {
    if (srv_) srv_->KeepModuleStop(module, stop);
  }
  void DropStop(int module, unsigned regAddr) override {
    if (srv_) srv_->DropModuleStop(module, regAddr);
  }

 private:
  CDataSrvBase* srv_;
};

// The walk starts at the object itself, so a scope counts as inside itself; a null object is
// inside nothing.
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
  // Each module has its own copy of the three codes, because a code object carries the values read
  // from or meant for one module. The 3 must match the length of kCommandCodes, here and in Find.
  for (int k = 0; k < 3; ++k) {
    for (int m = 0; m <= kWnModules; ++m) {
      commands_[k][m].number = QString::fromLatin1(kCommandCodes[k].number);
      commands_[k][m].regAddr = kCommandCodes[k].address;
    }
  }
}

CWNModules::~CWNModules() { Release(); }

// Returns 1 when bound, otherwise 0. The old binding is released first and the new one is stored
// only after all checks pass, so a failure leaves the object unbound rather than half filled.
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
  // Only modules up to kWnRectifier must have a parameter set. A later module may lack one; Find
  // then still gives its command codes but null for other numbers.
  for (int m = 1; m <= kWnRectifier; ++m)
    if (!sets[m]) return 0;
  device_ = device;
  srv_ = srv;
  std::copy(std::begin(sets), std::end(sets), std::begin(sets_));
  for (int m = 1; m <= kWnModules; ++m) names_[m] = info->GetModuleName(m, device);
  // A test link replaces the real one, though the service must still exist to get this far.
  link_ = testLink_ ? testLink_ : MakeDataSrvLink(srv);
  bound_ = true;
  return 1;
}

void CWNModules::Release() {
  // The command codes are this object's own: the device's service, which
  // outlives the wizard, must not monitor them after they are gone.
  // So must the project's codes the binding put there: the project may
  // free them once the wizard is gone.
  if (link_) {
    for (auto& row : commands_)
      for (CFunCode& code : row) link_->RemoveMonitor(&code);
    for (CFunCode* code : monitored_) link_->RemoveMonitor(code);
  }
  monitored_.clear();
  bound_ = false;
  device_.clear();
  srv_ = nullptr;
  std::fill(std::begin(sets_), std::end(sets_), nullptr);
  std::fill(std::begin(names_), std::end(names_), QString());
  // Dropped last, because the removals above go through it.
  link_.reset();
}

CFunCodeInterface* CWNModules::Set(int module) const { return ValidModule(module) ? sets_[module] : nullptr; }

QString CWNModules::Name(int module) const { return ValidModule(module) ? names_[module] : QString(); }

bool CWNModules::Connected() const { return link_ && link_->Connected(); }

// Command codes are looked up before the module's set, so a set with its own "20-00" is never
// asked for it. The pointer belongs to this object or to the device's set, not to the caller.
CFunCode* CWNModules::Find(int module, const QString& number) const {
  if (!bound_ || !ValidModule(module)) return nullptr;
  for (int k = 0; k < 3; ++k) {
    if (number == QLatin1String(kCommandCodes[k].number)) return &commands_[k][module];
  }
  CFunCodeInterface* set = sets_[module];
  return set ? set->GetFunCodePtrByNum(number) : nullptr;
}

// Writes the code with the amend value the caller has already put in it; WriteValue is the variant
// that sets it.
int CWNModules::WriteCode(int module, CFunCode* code) {
  if (!code || !link_ || !link_->Connected() || !link_->ModuleConnected(module)) return -1;
  return WriteOnLine(module, code);
}

// The connection is checked before the amend value is set, so an offline call leaves the code
// unchanged. A write that fails later does leave the new amend value in it.
int CWNModules::WriteValue(const QString& number, int value, int module) {
  CFunCode* code = Find(module, number);
  if (!code || !link_ || !link_->Connected() || !link_->ModuleConnected(module)) return -1;
  code->SetAmendValue(static_cast<unsigned>(value));
  return WriteOnLine(module, code);
}

// Other threads get the full time-out for each write; the window thread shares one among all its
// writes. If, say, kWnAccessMs were 1000 and kMinWriteMs 100, a write starting 300 ms into the
// work would get 700 ms, and one starting at 950 ms would return -1 at once, since 950 + 100
// exceeds 1000.
int CWNModules::WriteOnLine(int module, CFunCode* code) {
  unsigned timeoutMs = kWnAccessMs;
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
    // The window thread waits on the line one time-out at most for whatever
    // it handles now: the writes of one click (a run's codes, stops of a
    // step) share it; what does not fit is not written (a stop stays owed).
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!windowWork_) {
      windowWork_ = true;
      windowWorkBegin_ = now;
      // The budget ends when the window thread is back in its event loop.
      QTimer::singleShot(0, QCoreApplication::instance(), [alive = std::weak_ptr<bool>(alive_), this] {
        // The timer can fire after this object is gone; the weak pointer has then expired and the
        // member must not be touched.
        if (alive.lock()) windowWork_ = false;
      });
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - windowWorkBegin_).count();
    if (spent + static_cast<long long>(kMinWriteMs) > static_cast<long long>(kWnAccessMs)) return -1;
    timeoutMs = kWnAccessMs - static_cast<unsigned>(spent);
  }
  return link_->Write(module, code, timeoutMs) == kSrvOk ? 0 : -1;
}

// The code itself parses the text as it would be shown, and the signed result is turned into the
// register's unsigned form before writing. Text that does not parse gives -1 and nothing is sent.
int CWNModules::WriteText(const QString& number, const QString& text, int module) {
  const CFunCode* code = Find(module, number);
  long long raw = 0;
  if (!code || !code->ParseShowText(text.trimmed(), &raw)) return -1;
  return WriteValue(number, static_cast<int>(code->SignToUnsign(static_cast<int>(raw))), module);
}

// An unknown code also reads as 0, so callers cannot tell it from a real zero.
unsigned CWNModules::ReadValue(const QString& number, int module) const {
  const CFunCode* code = Current(module, number);
  return code ? code->GetCurValue() : 0;
}

QString CWNModules::ShowValue(const QString& number, int module) const {
  const CFunCode* code = Current(module, number);
  return code ? code->GetFCodeShowValue(1) : QStringLiteral("0");
}

// Although const, this may update the code's current value. That happens only while its monitor
// state is on and another window's entry comes first; otherwise the stored value stands.
CFunCode* CWNModules::Current(int module, const QString& number) const {
  CFunCode* code = Find(module, number);
  // A register another window put into the service's monitor first is read
  // into that window's code: the wizard's copy takes its value from there.
  unsigned value = 0;
  if (code && code->GetMonitorVarState() != 0 && link_ && link_->MonitoredElsewhere(module, *code, &value))
    code->SetCurValue(value);
  return code;
}

void CWNModules::SetMonitorState(const QString& number, int on, int module) {
  if (CFunCode* code = Find(module, number)) code->SetMonitorVarState(on);
}

// Monitored must be asked before the code is added, or our own entry would count as another
// window's. Only codes that were not monitored before go into monitored_, once each, and Release
// removes those.
void CWNModules::AddMonitor(const QString& number, int module) {
  CFunCode* code = Find(module, number);
  if (!code || !link_) return;
  // A code another window monitors already stays monitored after the wizard.
  const bool own = !link_->Monitored(module, code->regAddr);
  link_->AddMonitor(module, code);
  if (own && std::find(monitored_.begin(), monitored_.end(), code) == monitored_.end()) monitored_.push_back(code);
}

bool CWNModules::ModuleUp(int module) const { return link_ && link_->Connected() && link_->ModuleConnected(module); }

int CWNModules::ReadFromDrive(int module, CFunCode* code) {
  // This copy of the shared pointer keeps the link object alive until the read returns, even if
  // Release resets link_ in the meantime.
  std::shared_ptr<IWNLink> link = link_;
  if (!code || !link) return -1;
  return link->Read(module, code, kWnAccessMs) == kSrvOk ? 0 : -1;
}

// ---- the run register -------------------------------------------------------------------

namespace {
// Start and stop write to the same register and differ only in the value: a Command run writes 1
// and later 5 to "20-00", the other kind 2 and later 0 to "AF-15".
const char* StartCode(WNRunKind k) { return k == WNRunKind::Command ? "20-00" : "AF-15"; }
int StartValue(WNRunKind k) { return k == WNRunKind::Command ? kRunValue : kCheckStart; }
int StopValue(WNRunKind k) { return k == WNRunKind::Command ? kStopValue : kCheckStop; }
}  // namespace

// The run is recorded before the write and stays recorded if the write fails, so a later stop
// still covers it. Each owner has one entry per module and kind; a second owner gets its own. Any
// stop the service still keeps for the register is dropped first, since it could otherwise end the
// new run.
int CWNRunRegister::Start(QObject* owner, int module, WNRunKind kind, bool carried) {
  bool known = false;
  for (Run& r : runs_) {
    if (r.module != module || r.kind != kind) continue;
    // The new start supersedes a stop still owed for that module and kind.
    r.stopPending = false;
    r.refusals = 0;
    if (r.ownerKey == owner) {
      known = true;
      r.ownerTold = false;
    }
  }
  if (!known) {
    Run r;
    r.owner = owner;
    // The raw pointer is only compared, never followed, so an entry can still be matched after
    // owner has become null.
    r.ownerKey = owner;
    r.module = module;
    r.kind = kind;
    r.carried = carried;
    runs_.push_back(r);
  }
  if (IWNLink* link = modules_.Link()) {
    if (const CFunCode* code = modules_.Find(module, QLatin1String(StartCode(kind))))
      link->DropStop(module, code->regAddr);
  }
  return modules_.WriteValue(QLatin1String(StartCode(kind)), StartValue(kind), module);
}

int CWNRunRegister::WriteStop(const Run& r) {
  // The lane lasts as long as this object, so it must be a named local that lives until the write
  // returns.
  const CDataSrvBase::CStopLane stop;  // ahead of every request waiting for the line
  return modules_.WriteValue(QLatin1String(StartCode(r.kind)), StopValue(r.kind), r.module);
}

// Returns 0 when the stop was written, or -1 when it is owed. If it is owed, all entries for the
// module and kind stay and are marked. If no run was recorded, nothing remembers the stop.
int CWNRunRegister::Stop(QObject* owner, int module, WNRunKind kind) {
  Run probe;
  probe.module = module;
  probe.kind = kind;
  if (WriteStop(probe) != 0) {
    // Owed: written as soon as the module takes it (Watch).
    for (Run& r : runs_)
      if (r.module == module && r.kind == kind) r.stopPending = true;
    return -1;
  }
  // The stop ends the module's run whichever page started it.
  std::vector<QPointer<QObject>> others;
  for (const Run& r : runs_)
    if (r.module == module && r.kind == kind && r.ownerKey != owner && !r.ownerTold) others.push_back(r.owner);
  // The entries go before the owners are told, so a callback that starts or stops a run works on a
  // settled list.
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

// An owner destroyed since it was collected arrives here as null and is skipped.
void CWNRunRegister::Ended(QObject* owner, bool linkLost) {
  if (onEnded && owner) onEnded(owner, linkLost);
}

// Stops the runs owned by scope or by objects below it, and returns how many stops failed; those
// remain owed. Carried runs are left alone unless withCarried is set.
int CWNRunRegister::StopWithin(const QObject* scope, bool withCarried) {
  int failed = 0;
  std::vector<Run> keep;
  std::vector<QPointer<QObject>> ended;
  for (Run& r : runs_) {
    // Once the owner is destroyed its parents can no longer be walked, so the run matches only if
    // the owner was the scope itself.
    const bool inScope = r.owner ? Inside(r.owner, scope) : r.ownerKey == scope;
    if (!inScope || (r.carried && !withCarried)) {
      keep.push_back(r);
      continue;
    }
    if (WriteStop(r) != 0) {
      ++failed;
      r.stopPending = true;  // owed: Watch writes it once the module takes it
      keep.push_back(r);
    } else if (!r.ownerTold) {
      ended.push_back(r.owner);
    }
  }
  runs_ = std::move(keep);
  for (const QPointer<QObject>& o : ended) Ended(o, false);
  return failed;
}

// The last resort when no Watch will follow. Stops are written while the shared time lasts and the
// module answers; the rest are given to the service, which outlives the wizard. The return value
// counts those handed over. The list is emptied in every case and no owner is told.
int CWNRunRegister::StopAll() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begin = Clock::now();
  int left = 0;
  IWNLink* link = modules_.Link();
  for (const Run& r : runs_) {
    const bool inTime = Clock::now() - begin < std::chrono::milliseconds(kWnAccessMs);
    if (inTime && modules_.ModuleUp(r.module) && WriteStop(r) == 0) continue;
    CFunCode* code = modules_.Find(r.module, QLatin1String(StartCode(r.kind)));
    if (!code || !link) continue;
    // The stop value goes into a copy, so the code's own amend value is not changed for a stop
    // that has not been written.
    CFunCode stop = *code;
    stop.SetAmendValue(static_cast<unsigned>(StopValue(r.kind)));
    link->KeepStop(r.module, stop);
    ++left;
  }
  runs_.clear();
  return left;
}

// Works on the change since the previous call, kept in moduleUp_. If module 3 answered last time
// and not now, its runs become owed and their owners hear once that the link was lost. When it
// answers again, the stop is written and the entry removed, without telling those owners a second
// time because ownerTold is set.
void CWNRunRegister::Watch() {
  // Modules that stopped answering: their runs end, the stops owed.
  std::vector<QPointer<QObject>> lost;
  for (int m = 1; m <= kWnModules; ++m) {
    const bool up = modules_.ModuleUp(m);
    if (moduleUp_[m] && !up) {
      for (Run& r : runs_) {
        if (r.module != m) continue;
        if (!r.stopPending) WriteStop(r);  // attempted; offline it sends nothing
        r.stopPending = true;
        if (!r.ownerTold) {
          r.ownerTold = true;
          lost.push_back(r.owner);
        }
      }
    }
    moduleUp_[m] = up;
  }
  for (const QPointer<QObject>& o : lost) Ended(o, true);
  // Owed stops of the modules that answer: once each watch until taken.
  std::vector<QPointer<QObject>> ended;
  std::vector<int> refused;
  std::vector<Run> keep;
  for (Run& r : runs_) {
    // Runs on a silent module are kept without counting a refusal, so a long outage does not use
    // up the tries.
    if (!r.stopPending || !moduleUp_[r.module]) {
      keep.push_back(r);
      continue;
    }
    if (WriteStop(r) == 0) {
      if (!r.ownerTold) ended.push_back(r.owner);
      continue;
    }
    // If kStopTries were 3, two refused stops would keep the run and the third would drop it.
    if (++r.refusals >= kStopTries) {
      // A module is listed once, even when both kinds of run on it are given up in the same call.
      if (std::find(refused.begin(), refused.end(), r.module) == refused.end()) refused.push_back(r.module);
      if (!r.ownerTold) ended.push_back(r.owner);
      continue;
    }
    keep.push_back(r);
  }
  // The list is replaced before the callbacks below, which may change it by starting or stopping
  // runs.
  runs_ = std::move(keep);
  for (const QPointer<QObject>& o : ended) Ended(o, false);
  for (const int m : refused)
    if (onStopRefused) onStopRefused(m);
}

}  // namespace trialrun
