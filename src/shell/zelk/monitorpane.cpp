#include "monitorpane.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTabWidget>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvtypes.h"
#include "modalrun.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/nodekinds.h"
#include "monitorcommands.h"
#include "monitorlist.h"
#include "monitorstate.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "tunedlg.h"
#include "win/paths.h"
#include "winui/colors.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelklistctrl.h"

namespace monitor {

namespace {
class CServiceLink : public IMonitorLink {
 public:
  bool Online(const tagMonitorDevice& device, const tagMonitorModule& node) override {
    if (!device.srv) return false;
    // A drive of its own link; on a shared line a drive without modules is an
    // entry of the line's service like any module.
    if (device.moduleCount == 0 && node.srvModule < 0) return device.srv->GetConnectState();
    return node.srvModule >= 0 && device.srv->GetModuleConnectState(node.srvModule);
  }
  int Write(CDataSrvBase* srv, int srvModule, CFunCode* code) override {
    if (!srv) return kSrvOffline;
    return srvModule < 0 ? srv->WriteFunCode(code, kWriteTimeoutMs, true, true)
                         : srv->WriteModuleFunCode(srvModule, code, kWriteTimeoutMs, true, true);
  }
  int Read(CDataSrvBase* srv, int srvModule, CFunCode* code) override {
    if (!srv) return kSrvOffline;
    return srvModule < 0 ? srv->ReadFunCode(code, kWriteTimeoutMs, true)
                         : srv->ReadModuleFunCode(srvModule, code, kWriteTimeoutMs, true);
  }
  void Watch(CDataSrvBase* srv, int srvModule, CFunCode* code) override {
    if (!srv) return;
    if (srvModule < 0) srv->AddFunMonitor(code);
    else srv->AddModuleFunMonitor(srvModule, code);
  }
  EHold Hold(CDataSrvBase* srv) override { return HoldOf(srv); }
};
}  // namespace

IMonitorLink* ServiceLink() {
  static CServiceLink link;
  return &link;
}

}  // namespace monitor

namespace {

constexpr int kTextCodesTab = 937;
constexpr int kTextStatesTab = 938;
constexpr int kTextWriteFailed = 940;
constexpr int kTextWriteFailedEnd = 941;
constexpr int kTextStopCommand = 959;
constexpr int kTextOffline = 968;
constexpr int kTextTuneFault = 969;
constexpr int kTextNotAnswered = 939;
constexpr int kTextRefused = 60610;  // the nodes that refused a stop
constexpr int kStopAreaWidth = 100;  // the pane's right strip holds the stop button
constexpr int kPaneFontPoints = 9;   // the pane's font (9 points)
constexpr int kStopFromRight = 95;
constexpr int kStopWidth = 70;
constexpr int kStopHeight = 80;
constexpr COLORREF kPaneFrame = RGB(156, 158, 165);

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

// The status codes of a node's parameter set; every one may be missing.
void TakeStatusCodes(monitor::tagMonitorModule& m) {
  if (!m.funSet) return;
  if (tagMonitorControl* mc = m.funSet->GetMonitorParPtr()) {
    m.runStatusCode = mc->runStatus.present ? mc->runStatus.code : nullptr;
    m.faultCode = mc->fault.present ? mc->fault.code : nullptr;
    m.faultSubCode = mc->faultSub.present ? mc->faultSub.code : nullptr;
    m.commands = &mc->commands;
  }
  std::vector<tagDeviceVersion>* versions = m.funSet->GetSoftVerFCodePtr();
  if (versions && !versions->empty()) m.versionCode = versions->front().code;
}

// The status codes a node always has read, in registration order.
std::vector<CFunCode*> StatusCodes(const monitor::tagMonitorModule& m) {
  std::vector<CFunCode*> out;
  for (CFunCode* c : {m.faultCode, m.faultSubCode, m.runStatusCode, m.versionCode}) {
    if (c) out.push_back(c);
  }
  return out;
}

}  // namespace

void CRealMonitorWnd::AddToService(const monitor::tagMonitorDevice& d) {
  if (!d.srv) return;
  for (const monitor::tagMonitorModule& m : d.modules) {
    const auto add = [&](CFunCode* code) { link_->Watch(d.srv, m.srvModule, code); };
    if (m.monitorList) {
      for (const _GlobalsVariable_& e : *m.monitorList) {
        if (e.pFunCode) add(e.pFunCode);
      }
    }
    for (CFunCode* c : StatusCodes(m)) add(c);
  }
}

CRealMonitorWnd::CRealMonitorWnd(QWidget* parent) : QWidget(parent), link_(monitor::ServiceLink()) {
  setObjectName("monitorPaneWidget");
  runner_ = new CMonitorCommandRunner(this);
  tabs_ = new QTabWidget(this);
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->setDocumentMode(true);
  list_ = new CRealMonitorList(tabs_);
  state_ = new CRealMonitorState(tabs_);
  state_->SetOwner(this);
  tabs_->addTab(list_, LanText(kTextCodesTab));
  tabs_->addTab(state_, LanText(kTextStatesTab));
  tabs_->setCurrentIndex(1);
  list_->SetModel(&devices_);
  state_->SetModel(&devices_);
  list_->onCodeRemoved = [this](CFunCode* code) { OnCodeRemoved(code); };

  stop_ = new CSkinBtn(this, monitor::kStopButtonId);
  stop_->setObjectName("monitorStop");
  LoadStopBitmaps();
  QObject::connect(stop_, &QAbstractButton::clicked, this, [this] { OnStopAll(); });
  setFont(win::MakeFont(win::PointsToHeight(kPaneFontPoints), FW_NORMAL, GetDefaultFontFace()));
  list_->SetupList();
  state_->SetupList();
}

CRealMonitorWnd::~CRealMonitorWnd() {
  runner_->Drain();
  UnregisterMonitorCodes();
  ClearMonitor();
}

void CRealMonitorWnd::LoadStopBitmaps() {
  const QStringList pictures = StopBitmaps(CSingleton<ISysLanServices>::Instance()->GetCurLanguage());
  stop_->LoadBitmaps(pictures[0], pictures[1], pictures[2], pictures[3]);
  stop_->m_bBackCaptured = false;
  stop_->update();
}

void CRealMonitorWnd::ApplyTexts() {
  tabs_->setTabText(0, LanText(kTextCodesTab));
  tabs_->setTabText(1, LanText(kTextStatesTab));
  LoadStopBitmaps();
  const int row = state_->SelectedRow();
  list_->List()->ClearAll();
  list_->SetupList();
  list_->FillRows();
  state_->List()->ClearAll();
  state_->SetupList();
  state_->CreateButtons();  // the command names of the new language
  state_->FillRows();
  state_->SelectRow(row);
  // The states in the new language at once (online text, run and fault texts).
  for (monitor::tagMonitorDevice& d : devices_) RefreshDeviceStatus(d);
  state_->RefreshRows();
  list_->RefreshValues();
}

QStringList CRealMonitorWnd::StopBitmaps(int languageIndex) {
  const QString suffix = languageIndex < 1 ? QString() : QStringLiteral("_LanEng");
  QStringList out;
  for (int i = 1; i <= 4; ++i)
    out << win::JoinPath(win::ProgramFolder(), QStringLiteral("icon/470/allstop%1%2.bmp").arg(i).arg(suffix));
  return out;
}

// ---- model ------------------------------------------------------------------------------

int CRealMonitorWnd::LoadDevices() {
  if (!Logic()->GetProjState()) return 0;
  runner_->Drain();
  CProjProc* proc = CProjProc::Instance();
  deviceNames_.clear();
  if (proc->m_pDeviceManage) proc->m_pDeviceManage->GetAllDeviceName(&deviceNames_);
  const int count = proc->m_pDeviceManage ? static_cast<int>(proc->m_pDeviceManage->GetAllDeviceNum()) : 0;
  selectedDevice_ = proc->m_strSelectDevice;
  if (proc->m_pIndustry) {
    if (CDataSrvBase* line = proc->m_pIndustry->GetIndustryDataSrv()) proc->m_pDataSrv = line;
  }
  devices_.clear();
  curFunSet_ = nullptr;
  for (int index = 0; index < count && index < deviceNames_.size(); ++index) {
    const QString name = deviceNames_[index];
    IGetDeviceInfo* get = proc->GetDeviceInfo(name);
    monitor::tagMonitorDevice d;
    d.name = name;
    d.deviceType = -1;
    proc->GetDeviceType(d.deviceType, name);
    d.moduleCount = get ? get->GetModuleNum(name) : 0;
    d.srv = get ? get->GetDataSrv(name) : nullptr;
    if (get && d.deviceType == Integration) {
      d.moduleCount = 0;
      monitor::tagMonitorModule m;
      // A drive on an industry line is one station of the line's service:
      // commands and stops go to that station (-1 elsewhere: the device's own service).
      m.srvModule = get->GetSrvModuleId(name, -1);
      m.monitorList = get->GetGlobalsVariable(name, -1);
      // In industry mode the line's service knows the drive by an id of its
      // own (-1 outside it: the drive's own service).
      m.srvModule = get->GetSrvModuleId(name, -1);
      m.funSet = get->GetFunCodeInterface(name, -1);
      curFunSet_ = m.funSet;
      TakeStatusCodes(m);
      d.modules.push_back(std::move(m));
    } else if (get && d.deviceType == Cascade) {
      if (d.moduleCount < 1) continue;  // a cascade device without modules is left out
      for (int i = 0; i < d.moduleCount; ++i) {
        monitor::tagMonitorModule m;
        m.moduleId = get->GetModuleIdByIndex(name, i);
        m.srvModule = get->GetSrvModuleId(name, m.moduleId);
        m.monitorList = get->GetGlobalsVariable(name, m.moduleId);
        m.name = get->GetModuleName(m.moduleId, name);
        _DeviceModel model;
        if (get->GetDeviceModel(model, name, m.moduleId)) m.kindText = model.strType;
        _FunctionInfo_ root;
        if (get->GetRootFunctionInfo(root, name, m.moduleId)) m.iconPath = root.strLargeImage;
        m.funSet = get->GetFunCodeInterface(name, m.moduleId);
        curFunSet_ = m.funSet;
        TakeStatusCodes(m);
        d.modules.push_back(std::move(m));
      }
    }
    for (monitor::tagMonitorModule& m : d.modules) {
      m.onlineText = LanText(monitor::kTextOffline);
      m.onlineColour = monitor::kColourBad;
    }
    devices_.push_back(std::move(d));
  }
  // A code the new model does not hold belongs to a node that went (its
  // count went with it): it is forgotten, never touched.
  std::unordered_set<CFunCode*> present;
  for (const monitor::tagMonitorDevice& d : devices_) {
    for (const monitor::tagMonitorModule& m : d.modules) {
      if (m.monitorList) {
        for (const _GlobalsVariable_& e : *m.monitorList) present.insert(e.pFunCode);
      }
      for (CFunCode* c : StatusCodes(m)) present.insert(c);
    }
  }
  std::erase_if(counted_, [&](CFunCode* c) { return !present.count(c); });
  list_->SetModel(&devices_);
  state_->SetModel(&devices_);
  LayoutStopButton();
  return 1;
}

void CRealMonitorWnd::RebuildMonitor(bool listOnly) {
  if (!listOnly) {
    LoadDevices();
    state_->SetupList();
    state_->CreateButtons();
  }
  list_->SetupList();
}

void CRealMonitorWnd::RefillMonitor(bool listOnly) {
  if (!listOnly) state_->FillRows();
  list_->FillRows();
  // Callers that rebuild after a connect expect the codes to be read.
  RegisterMonitorCodes();
}

void CRealMonitorWnd::ClearMonitor() {
  runner_->Drain();
  list_->Clear();
  state_->Clear();
}

void CRealMonitorWnd::ClearAll() {
  UnregisterMonitorCodes();
  ClearMonitor();
  devices_.clear();
  started_.clear();  // the project's drives are out of reach now
  curFunSet_ = nullptr;
}

void CRealMonitorWnd::RegisterMonitorCodes() {
  // Each code is counted once however often the pane registers (a refill
  // after a connect registers again); every code goes on its service's list,
  // which keeps one entry per module and address.
  for (const monitor::tagMonitorDevice& d : devices_) {
    for (const monitor::tagMonitorModule& m : d.modules) {
      if (m.monitorList) {
        for (const _GlobalsVariable_& e : *m.monitorList) {
          if (e.pFunCode && e.byActive) Count(e.pFunCode);
        }
      }
      for (CFunCode* c : StatusCodes(m)) Count(c);
    }
    AddToService(d);
  }
}

void CRealMonitorWnd::Count(CFunCode* code) {
  if (counted_.insert(code).second) code->SetMonitorVarState(1);
}

void CRealMonitorWnd::UnregisterMonitorCodes() {
  // The callers withdraw the codes before services may go: no request of
  // the pane may still use one then.
  runner_->Drain();
  for (CFunCode* code : counted_) code->SetMonitorVarState(0);
  counted_.clear();
}

void CRealMonitorWnd::OnCodeRemoved(CFunCode* code) {
  if (counted_.erase(code)) code->SetMonitorVarState(0);
  SaveMonitorList();
}

void CRealMonitorWnd::SaveMonitorList() {
  for (const monitor::tagMonitorDevice& d : devices_) {
    if (d.deviceType == Integration) {
      Logic()->AmendSelDeviceInfInPrjXml(amendMonitorList, d.name, 0);
    } else if (d.deviceType == Cascade) {
      for (const monitor::tagMonitorModule& m : d.modules)
        Logic()->AmendSelDeviceInfInPrjXml(amendMonitorList, d.name, m.moduleId);
    }
  }
}

// ---- poll -------------------------------------------------------------------------------

void CRealMonitorWnd::RefreshStatus() {
  CProjProc* proc = CProjProc::Instance();
  for (monitor::tagMonitorDevice& d : devices_) {
    // A service made anew (a reconnect) gets the device's codes again.
    IGetDeviceInfo* get = proc->GetDeviceInfo(d.name);
    CDataSrvBase* now = get ? get->GetDataSrv(d.name) : d.srv;
    if (now != d.srv) {
      d.srv = now;
      if (!counted_.empty()) AddToService(d);
    }
    RefreshDeviceStatus(d);
  }
  state_->RefreshRows();
}

void CRealMonitorWnd::ShowLinksClosed() {
  for (monitor::tagMonitorDevice& d : devices_) {
    for (monitor::tagMonitorModule& m : d.modules) {
      m.online = false;
      m.onlineText = LanText(monitor::kTextOffline);
      m.onlineColour = monitor::kColourBad;
      m.runText = m.faultText = QString::fromLatin1(monitor::kStateNotKnown);
      m.runColour = monitor::kColourText;
      m.faultColour = monitor::kColourStale;
    }
  }
  state_->RefreshRows();
}

void CRealMonitorWnd::RefreshValues() { list_->RefreshValues(); }

void CRealMonitorWnd::RefreshDeviceStatus(monitor::tagMonitorDevice& d) {
  for (monitor::tagMonitorModule& m : d.modules) {
    bool fault = false;
    bool running = false;
    // Every refresh starts from "not known": a set without a state code
    // leaves the text alone, and no text of an earlier refresh may stay.
    m.runText = m.faultText = QString::fromLatin1(monitor::kStateNotKnown);
    if (m.funSet) {
      fault = m.funSet->GetErrorStatus(m.faultText) != 0;
      running = m.funSet->GetDevRunStatus(m.runText) != 0;
    }
    m.faultColour = fault ? monitor::kColourBad : monitor::kColourGood;
    // A version the drive has not told yet (or a module whose definitions
    // name no version code) shows as not known, never as a default.
    m.versionText = m.versionCode && m.versionCode->IsReadOk()
                        ? QString::asprintf("u0%.2f", m.versionCode->GetCurValue() / 100.0)
                        : QString::fromLatin1(monitor::kStateNotKnown);
    m.online = link_->Online(d, m);
    m.onlineText = LanText(m.online ? monitor::kTextOnline : monitor::kTextOffline);
    m.onlineColour = m.online ? monitor::kColourGood : monitor::kColourBad;
    // Offline, before the drive told it, or without a code that tells it, the
    // run and fault states are not known: the last values (or the codes'
    // defaults) are not shown as if current.
    // (Only what is shown: the tuning watch below goes by the codes as before.)
    const auto known = [&](const CFunCode* code) { return m.online && code && code->IsReadOk(); };
    if (!known(m.runStatusCode)) m.runText = QString::fromLatin1(monitor::kStateNotKnown);
    if (!known(m.faultCode)) {
      m.faultText = QString::fromLatin1(monitor::kStateNotKnown);
      m.faultColour = monitor::kColourStale;
    }
    // Online, but not read now (a page holds the monitor, an oscilloscope
    // samples): the last states read stay, grey, with the word why; a fault
    // raised meanwhile is not hidden behind states that look live.
    m.runColour = monitor::kColourText;
    const monitor::EHold hold = m.online ? link_->Hold(d.srv) : monitor::EHold::None;
    if (hold != monitor::EHold::None) {
      const int why = hold == monitor::EHold::Page ? monitor::kTextHeldByPage : monitor::kTextHeldBySampling;
      m.runText = LanText(why).arg(m.runText);
      m.faultText = LanText(why).arg(m.faultText);
      m.runColour = m.faultColour = monitor::kColourStale;
    }

    // A tuning run started here: its end (the drive back from running) shows
    // the results once, a fault during it the fault notice once.
    if (m.tune == monitor::TuneWatch::Idle || !m.funSet || !m.online) continue;
    if (fault) {
      m.tune = monitor::TuneWatch::Idle;
      if (m.funSet->GetStatusTuneToError()) MessageBoxLan(this, kTextTuneFault, MB_OK | MB_ICONERROR);
    } else if (m.tune == monitor::TuneWatch::Started && running) {
      m.tune = monitor::TuneWatch::Running;
    } else if (m.tune == monitor::TuneWatch::Running && !running) {
      m.tune = monitor::TuneWatch::Idle;
      if (m.funSet->GetStatusTuneToStop()) ShowTuneResult({&d, &m});
    }
  }
}

CZelkListCtrl* CRealMonitorWnd::List() const { return list_->List(); }

int CRealMonitorWnd::RowCount() const { return list_->List()->GetItemCount(); }

bool CRealMonitorWnd::CommandsIdle() const { return runner_->Idle(); }

// ---- commands -----------------------------------------------------------------------------

bool CRealMonitorWnd::NodeAt(int row, monitor::tagNodeRef& out) {
  const std::vector<monitor::tagNodeRef> nodes = monitor::Nodes(devices_);
  if (row < 0 || row >= static_cast<int>(nodes.size())) return false;
  out = nodes[static_cast<std::size_t>(row)];
  return true;
}

int CRealMonitorWnd::OnCommandButton(int id, int row) {
  lastModuleRow_ = row;
  monitor::tagNodeRef node;
  if (!NodeAt(row, node)) return 0;
  if (!link_->Online(*node.device, *node.node)) {
    MessageBoxLan(this, kTextOffline, MB_OK | MB_ICONWARNING);
    return -1;
  }
  if (const tagMonitorCommand* command = monitor::CommandOf(devices_, row, id)) ExecuteCommand(node, *command);
  return 0;
}

void CRealMonitorWnd::ExecuteCommand(monitor::tagNodeRef node, const tagMonitorCommand& command) {
  if (command.kind >= monitor::kKindWriteFirst && command.kind <= monitor::kKindWriteLast) WriteCommand(node, command);
  else if (command.kind == monitor::kKindTune) RunTuneCommand(node, command);
}

void CRealMonitorWnd::WriteCommand(monitor::tagNodeRef node, const tagMonitorCommand& command) {
  auto result = std::make_shared<int>(kSrvOk);
  const bool tune = command.kind == monitor::kKindTune;
  const std::pair<QString, int> key{node.device->name, node.node->srvModule};
  const monitor::tagStopWrite written{command.regAddr, static_cast<unsigned>(command.value)};
  // A start is recorded before it is written: a way out taken before its
  // answer (or after an answer that never came) still stops the node.
  monitor::tagStopWrite stop;
  if (monitor::IsStartWrite(written.address, written.value, &stop)) started_[key] = stop;
  runner_->Post(
      [link = link_, srv = node.device->srv, module = node.node->srvModule, written, result] {
        CFunCode scratch;
        scratch.regAddr = written.address;
        scratch.SetAmendValue(written.value);
        *result = link->Write(srv, module, &scratch);
      },
      // The model lives until the runner is drained, which drops this.
      [this, node, name = command.name, result, tune, key, written] {
        if (*result != kSrvOk) {
          MessageBox(this, LanText(kTextWriteFailed) + name + LanText(kTextWriteFailedEnd), QString(),
                     MB_OK | MB_ICONERROR);
          return;
        }
        const auto it = started_.find(key);
        if (it != started_.end() && it->second == written) started_.erase(it);  // its own stop command
        if (tune) node.node->tune = monitor::TuneWatch::Started;
      });
}

void CRealMonitorWnd::RunTuneCommand(monitor::tagNodeRef node, const tagMonitorCommand& command) {
  CTuneDlg dialog(this, runner_, link_, node.device->srv, node.node->srvModule, node.node->funSet);
  if (shell::RunModal(dialog) == IDOK) WriteCommand(node, command);
}

void CRealMonitorWnd::ShowTuneResult(monitor::tagNodeRef node) {
  std::vector<tagTUNE>* tunes = node.node->funSet ? node.node->funSet->GetTuneFCode() : nullptr;
  if (!tunes || tuneResultOpen_) return;
  auto copies = std::make_shared<std::vector<CFunCode>>();
  for (const tagTUNE& t : *tunes) {
    if (t.code) copies->emplace_back(t.code);
  }
  auto readOk = std::make_shared<std::vector<bool>>(copies->size(), false);
  tuneResultOpen_ = true;
  runner_->Post(
      [runner = runner_, link = link_, srv = node.device->srv, module = node.node->srvModule, copies, readOk] {
        for (std::size_t i = 0; i < copies->size() && !runner->Cancelled(); ++i)
          (*readOk)[i] = link->Read(srv, module, &(*copies)[i]) == kSrvOk;
      },
      [this, copies, readOk] {
        CTuneEndDlg dialog(this, *copies, *readOk);
        shell::RunModal(dialog);
        tuneResultOpen_ = false;
      });
}

namespace {
// One stop write of the stop button or of the way out.
struct tagStopTarget {
  CDataSrvBase* srv = nullptr;
  int module = -1;
  monitor::tagStopWrite stop;
  std::pair<QString, int> key;
  QString label;
  std::vector<unsigned> guarded;  // run commands set back to 0 and strobed after the stop
};

// After the stop: each guarded run command := 0, then its strobe once the
// module took the 0 (a strobe on the run command the module still holds
// would start it again). What the module does not take is kept with the
// service, which writes it in that order once the module answers.
void ResetGuarded(monitor::IMonitorLink* link, const tagStopTarget& t) {
  for (unsigned address : t.guarded) {
    CFunCode reset;
    reset.regAddr = address;
    reset.SetAmendValue(0);
    CFunCode strobe;
    strobe.regAddr = cmdreg::GuardedStrobe(address);
    strobe.SetAmendValue(1);
    CFunCode write = reset;
    int result = link->Write(t.srv, t.module, &write);
    if (result == kSrvOk) {
      CFunCode act = strobe;
      result = link->Write(t.srv, t.module, &act);
    }
    if (result == kSrvOk) continue;
    if (t.srv) t.srv->KeepModuleStop(t.module, reset, CDataSrvBase::kKeptStopTries, &strobe, t.label);
  }
}

// The stops that did not take: the nodes that gave no answer, and those that
// answered with a refusal (an error reply).
struct tagStopFailures {
  QStringList notAnswered;
  QStringList refused;
  bool Empty() const { return notAnswered.isEmpty() && refused.isEmpty(); }
};

// Writes the stops one after another on the runner's thread; the keys of
// those the drives took go to `stopped`, the labels of the others to `failed`.
std::function<void()> StopJob(CMonitorCommandRunner* runner, monitor::IMonitorLink* link,
                              std::vector<tagStopTarget> targets,
                              std::shared_ptr<std::vector<std::pair<QString, int>>> stopped,
                              std::shared_ptr<tagStopFailures> failed) {
  return [runner, link, targets = std::move(targets), stopped, failed] {
    const CDataSrvBase::CStopLane stops;  // ahead of every poll waiting for the line
    for (const tagStopTarget& t : targets) {
      if (runner->Cancelled()) return;
      CFunCode scratch;
      scratch.regAddr = t.stop.address;
      scratch.SetAmendValue(t.stop.value);
      const int result = link->Write(t.srv, t.module, &scratch);
      // What the module does not take of it stays with the service, which
      // names the module should it never take it.
      ResetGuarded(link, t);
      if (result == kSrvOk) stopped->push_back(t.key);
      else if (result == kSrvBadReply) failed->refused.push_back(t.label);
      else failed->notAnswered.push_back(t.label);
    }
  };
}
}  // namespace

void CRealMonitorWnd::OnStopAll() {
  std::vector<tagStopTarget> targets;
  bool reached = false;
  for (monitor::tagMonitorDevice& d : devices_) {
    for (monitor::tagMonitorModule& m : d.modules) {
      if (!link_->Online(d, m)) continue;
      reached = true;
      if (m.kindText == monitor::kRectifierKind) continue;  // rectifiers never get the stop
      targets.push_back({d.srv,
                         m.srvModule,
                         monitor::StopWriteOf(m),
                         {d.name, m.srvModule},
                         monitor::NodeKey(d, m),
                         monitor::GuardedRunCommands(m)});
    }
  }
  if (!reached) {
    MessageBoxLan(this, kTextOffline, MB_OK | MB_ICONWARNING);
    return;
  }
  auto stopped = std::make_shared<std::vector<std::pair<QString, int>>>();
  auto failed = std::make_shared<tagStopFailures>();
  runner_->Post(
      StopJob(runner_, link_, std::move(targets), stopped, failed),
      [this, stopped, failed] {
        for (const auto& key : *stopped) started_.erase(key);
        if (failed->Empty()) return;
        QString text = LanText(kTextWriteFailed) + LanText(kTextStopCommand) + LanText(kTextWriteFailedEnd);
        if (!failed->refused.isEmpty()) text += "\n" + LanText(kTextRefused) + failed->refused.join(", ");
        if (!failed->notAnswered.isEmpty()) text += "\n" + LanText(kTextNotAnswered) + failed->notAnswered.join(", ");
        MessageBox(this, text, QString(), MB_OK | MB_ICONERROR);
      },
      true);
}

int CRealMonitorWnd::StopStarted(std::function<void()> done) {
  std::vector<tagStopTarget> targets;
  for (const auto& [key, stop] : started_) {
    for (const monitor::tagMonitorDevice& d : devices_) {
      if (d.name != key.first) continue;
      for (const monitor::tagMonitorModule& m : d.modules) {
        if (m.srvModule == key.second) targets.push_back({d.srv, m.srvModule, stop, key, monitor::NodeKey(d, m), {}});
      }
    }
  }
  if (targets.empty()) return 0;
  const int count = static_cast<int>(targets.size());
  auto stopped = std::make_shared<std::vector<std::pair<QString, int>>>();
  auto failed = std::make_shared<tagStopFailures>();
  runner_->Post(
      StopJob(runner_, link_, std::move(targets), stopped, failed),
      [this, stopped, done = std::move(done)] {
        for (const auto& key : *stopped) started_.erase(key);
        if (done) done();
      },
      true);
  return count;
}

bool CRealMonitorWnd::WaitStopsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return runner_->WaitIdle(static_cast<unsigned>(std::max<std::int64_t>(left.count(), 0)));
}

QStringList CRealMonitorWnd::StartedNodes() const {
  QStringList out;
  for (const auto& [key, stop] : started_) {
    for (const monitor::tagMonitorDevice& d : devices_) {
      if (d.name != key.first) continue;
      for (const monitor::tagMonitorModule& m : d.modules) {
        if (m.srvModule == key.second) out << monitor::NodeKey(d, m);
      }
    }
  }
  return out;
}

void CRealMonitorWnd::HoldCommands(bool hold) {
  tabs_->setEnabled(!hold);
  stop_->setEnabled(true);
}

void CRealMonitorWnd::SetLink(monitor::IMonitorLink* link) { link_ = link ? link : monitor::ServiceLink(); }

CFunCodeInterface* CRealMonitorWnd::GetModuleFunCodeInterface() {
  monitor::tagNodeRef node;
  return NodeAt(lastModuleRow_, node) ? node.node->funSet : nullptr;
}

LRESULT CRealMonitorWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY: return OnCommandButton(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_COMMAND:
      if (LOWORD(wParam) == monitor::kStopButtonId) OnStopAll();
      return 0;
    default: return DefWindowProc(this, msg, wParam, lParam);
  }
}

// ---- layout -------------------------------------------------------------------------------

void CRealMonitorWnd::AdjustLayout() { tabs_->setGeometry(0, 0, std::max(0, width() - kStopAreaWidth), height()); }

void CRealMonitorWnd::LayoutStopButton() {
  const int h = height();
  const int y = (h - kStopHeight) / 2;
  stop_->setGeometry(width() - kStopFromRight, y, kStopWidth, (h + kStopHeight) / 2 - y);
  stop_->setEnabled(true);
}

void CRealMonitorWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  AdjustLayout();
  LayoutStopButton();
  update();
}

void CRealMonitorWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(win::ToQColor(kPaneFrame));
  p.drawRect(rect().adjusted(1, 0, -2, -2));
}
