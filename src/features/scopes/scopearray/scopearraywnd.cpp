/*
 * Runs a scope window that samples channels of several bus modules, from a drive or from a
 * built-in demo, and draws them as curves. Binding fills the variable lists; CreateChildren then
 * makes one curve per slot, restores the saved settings and builds the pages, and sampling can
 * start after that. StartSampling checks the selection and the bus, configures the modules, and
 * starts the sink before the drive. Stops, full buffers and finished saves come back through
 * OnMessage. The flags running_, attached_, renames_ and created_ record how far this has got, so
 * that the destructor can undo it.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <atomic>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "scopearray/scopearraywnd.h"
#include "scopebase/famscopewnd.h"
#include "scopebase/inifile.h"
#include "scopebase/nwave.h"
#include "scopebase/oscini.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// Shared by the whole process and read when a window is created, so EnableSimulator affects
// windows made after the call.
std::atomic<bool> g_deviceMode{true};

constexpr int kGraphId = 0xFFFD;
constexpr float kSimulatorInterval = 1.0f;

}  // namespace

CScopeArrayWnd::CScopeArrayWnd(QWidget* parent, const ARRAY_TIMINGS& timings)
    : CScopeColumnWnd(parent),
      sink_(std::make_unique<CBusStreamSink>(&graph_, HWND(this), ALIGN_SMALLEST, timings.sink)) {
  setAutoFillBackground(false);
}

CScopeArrayWnd::~CScopeArrayWnd() {
  // The subscription ends first, so no rename reaches a window that is being torn down. The
  // singleton may already be gone at program end, hence the question whether it exists.
  if (renames_ && CSingleton<CLogicManage>::Exists()) {
    CSingleton<CLogicManage>::Instance()->RemoveSubScriberForDriveState(this);
  }
  StopThreads();
  // Settings are saved only after a complete setup, because SaveOscConfig uses the curve of every
  // slot. The demo does not overwrite a device's settings.
  if (created_ && !simulator_) SaveOscConfig();
}

void CScopeArrayWnd::StopThreads() { StopBusStream(device_.dataSrv, simulator_, running_, attached_, *sink_); }

// ---- binding -----------------------------------------------------------------------------------

bool CScopeArrayWnd::BindDevice(const SCOPE_DEVICE& device) {
  // Binding must come before CreateChildren, which sizes the slots by lists_. The device is stored
  // even when false is returned, so the result has to be checked.
  simulator_ = false;
  device_ = device;
  if (!device_.dataSrv || device_.modules.empty() || device_.dataFolder.isEmpty()) return false;
  if (!BuildBusModuleLists(device_, lists_)) return false;
  bus_ = MakeBusInfo(device_.productLine);
  return true;
}

// Replaces an earlier binding completely: the device is reset and the lists are cleared, so
// repeated calls do not add up modules.
bool CScopeArrayWnd::BindSimulator(const QString& name) {
  simulator_ = true;
  device_ = SCOPE_DEVICE();
  device_.name = name;
  device_.dataFolder = GetAppDirectory();
  device_.productLine = QStringLiteral("WN");
  device_.series = QStringLiteral("130");
  lists_.clear();
  for (int m = 0; m < kSimulatorModules; ++m) lists_.push_back(DemoBusModuleList(m));
  return true;
}

std::vector<int> CScopeArrayWnd::ModuleIds() const { return BusModuleIds(device_, simulator_, lists_.size()); }

// Gives the device's own name, or a numbered one such as Module_01 for index 0 in the demo or
// outside the module list. The pages find their groups by this text.
QString CScopeArrayWnd::ModuleTitle(int module) const {
  if (simulator_ || module < 0 || module >= static_cast<int>(device_.modules.size())) {
    return QString::asprintf("Module_%02d", module + 1);
  }
  return device_.modules[static_cast<std::size_t>(module)].name;
}

// The pointer leads into lists_ and is valid only until the lists are rebuilt. A slot or variable
// index out of range gives null, which callers must test.
const tagChannelPar* CScopeArrayWnd::SlotVar(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
  const ARRAY_SLOT& s = slots_[static_cast<std::size_t>(slot)];
  const std::vector<tagChannelPar>& list = lists_[static_cast<std::size_t>(s.module)];
  if (s.var < 0 || s.var >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(s.var)];
}

// 0 covers both a slot without a valid variable and one set to the entry with id 0; callers treat
// both as unassigned.
int CScopeArrayWnd::SlotNumber(int slot) const {
  const tagChannelPar* p = SlotVar(slot);
  return p ? p->id : 0;
}

// ---- children ----------------------------------------------------------------------------------

bool CScopeArrayWnd::CreateCurves() {
  // Slot s belongs to module s / kBusModuleChannels and channel s % kBusModuleChannels. The pages
  // and the settings file rely on this order.
  slots_.assign(lists_.size() * kBusModuleChannels, {});
  for (std::size_t m = 0; m < lists_.size(); ++m) {
    for (int c = 0; c < kBusModuleChannels; ++c) {
      const std::size_t s = m * kBusModuleChannels + static_cast<std::size_t>(c);
      slots_[s].module = static_cast<int>(m);
      // A placeholder until ApplyCurveNames puts in the name of the assigned variable.
      QString name = QStringLiteral("---");
      CCurveBase* curve = graph_.CreateNewCurve(name, 0);
      if (!curve) {
        ShowOscMessageLan(kTextNoCurve, OSC_MSG_ERROR);
        return false;
      }
      curve->SetLabel(QString::asprintf("Mod%d-%d", static_cast<int>(m) + 1, c + 1));
      // Slots past the table take its colours again.
      curve->SetColor(kColours[s % 30]);
      curve->Show(TRUE);
      curve->SetShowYScale(FALSE);
      slots_[s].curve = curve;
    }
  }
  return true;
}

// The order matters: graph, curves, settings, pages, and the link to the drive last. A failure
// returns false with created_ still false, so the window neither saves settings nor handles
// renames.
bool CScopeArrayWnd::CreateChildren() {
  graphHost_ = new QWidget(this);
  SetDlgCtrlID(graphHost_, IDC_GRAPH_FRAME);
  if (!graph_.CreateWaveWnd(0, graphHost_, QRect(0, 0, 100, 100))) {
    MessageBoxLan(this, kTextSetupFailed, MB_OK);
    return false;
  }
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  graph_.ShowName(0);
  graph_.SetTipBkMode(1);
  graph_.SetWndHandle(HWND(this));
  // A failed curve leaves the window without sampling: every later step needs every slot's curve.
  if (!CreateCurves()) {
    MessageBoxLan(this, kTextSetupFailed, MB_OK);
    return false;
  }
  // Must precede LoadOscConfig, which uses the saved span as an index into this array.
  graph_.GetSampNumbArray(sampNumbers_);
  tabs_ = new QTabWidget(this);
  SetDlgCtrlID(tabs_, IDC_TABS);
  // The pages read the sources, colours and span while they are built, so the settings have to be
  // in the slots already.
  LoadOscConfig();
  chn_ = new CArrayChnDlg(this);
  sel_ = new CArraySelDlg(this);
  tools_ = new CArrayParamDlg(this);
  if (!sel_->BuildGrid() || !chn_->BuildGrid()) {
    MessageBoxLan(this, kTextSetupFailed, MB_OK);
    return false;
  }
  tabs_->addTab(sel_, LanText(kTextSelTab));
  tabs_->addTab(chn_, LanText(kTextChnTab));
  // Fills the edit field before UpdateTimeSpans reads it. In the other order, the field's earlier
  // content would replace the coefficient just loaded.
  sel_->ShowSampCoef();
  chn_->UpdateTimeSpans();
  chn_->UpdateGroupVisibility();
  chn_->ApplyAllChannelSwitches();
  start_ = new QPushButton(LanText(kTextStart), this);
  stop_ = new QPushButton(LanText(kTextStop), this);
  SetDlgCtrlID(start_, IDC_START);
  SetDlgCtrlID(stop_, IDC_STOP);
  QFont big = font();
  big.setPixelSize(14);
  start_->setFont(big);
  stop_->setFont(big);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("arrayStatus"));
  connect(start_, &QPushButton::clicked, this, [this] { StartSampling(); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopSampling(1); });
  if (!simulator_ && device_.dataSrv) {
    // The sink gets empty slots before it is attached, so it has a slot list in place before the
    // service knows it. StartSampling sets the real ones.
    std::vector<SINK_SLOT> none(slots_.size());
    sink_->SetSlots(ModuleIds(), none);
    device_.dataSrv->AttachObServer(sink_.get());
    attached_ = true;
    CSingleton<CLogicManage>::Instance()->RegisterSubscriberForDriveState(this);
    renames_ = true;
  }
  created_ = true;
  LayoutControls();
  return true;
}

SCOPE_COLUMN_PARTS CScopeArrayWnd::ColumnParts() {
  return {tools_, graphHost_, &graph_, tabs_, start_, stop_, status_};
}

void CScopeArrayWnd::TogglePanel() { ToggleColumn(); }

void CScopeArrayWnd::keyPressEvent(QKeyEvent* e) {
  // The embedded window never closes on Enter or Escape.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(e);
}

// A call from another thread is posted to the window's own thread with copies of the names, and
// ends here. Renames of other devices, or before setup is complete, are ignored.
void CScopeArrayWnd::DriveRename(QString newName, QString oldName, QString device) {
  if (PostedToOwnThread([this, newName, oldName, device] { DriveRename(newName, oldName, device); })) return;
  if (device != device_.name || !created_) return;
  // The device's module and the groups of both pages must all get the new name. If one kept the
  // old name, the pages could no longer trace a changed item to its module.
  RenameScopeModule(device_, newName, oldName);
  sel_->RenameModuleGroup(newName, oldName);
  chn_->RenameModuleGroup(newName, oldName);
}

// ---- bus limits --------------------------------------------------------------------------------

int CScopeArrayWnd::GetBusRate() const { return BusRateOfService(device_.dataSrv); }

int CScopeArrayWnd::CountActiveOnlineModules() const {
  return CountStreamingModules(device_.dataSrv, ModuleIds(), [this](int m) { return chn_->GetModuleAssignedCount(m); });
}

// Reads the coefficient from the edit field, so the check covers what the user has typed, and
// judges the load by the fullest module.
int CScopeArrayWnd::CheckSampling() {
  return CheckBusStart(bus_.get(), device_.dataSrv, sel_->GetSampCoef(), chn_->GetMaxModuleAssignedCount(), ModuleIds(),
                       [this](int m) { return chn_->GetModuleAssignedCount(m); });
}

// ---- sampling ----------------------------------------------------------------------------------

void CScopeArrayWnd::PrepareGraph() {
  // For a drive the interval is 2 ms per coefficient unit, so 3 gives 6; the demo has a fixed
  // interval.
  graph_.SetSampInterval(simulator_ ? kSimulatorInterval : static_cast<float>(sel_->GetSampCoef() * 2));
  graph_.ClearAllData();
  chn_->ApplyCurveNames();
  chn_->UpdateTimeSpans();
}

void CScopeArrayWnd::ShowSampStepText() { graph_.SetXScaleText(QString::asprintf("Samp Step[%dms]", coef_ * 2)); }

// Takes the curve names and channel numbers as they are at the start. PrepareGraph must have run
// before, since it gives the curves the names of their current variables.
CBusStreamSink::SaveFn CScopeArrayWnd::PrepareAutoSave() {
  std::vector<tagChnUnit> units;
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    units.push_back({slots_[s].curve->GetName(), SlotNumber(static_cast<int>(s))});
  }
  return autoSave_.Make(device_, std::move(units), ModuleCount(), coef_, graph_.GetSampInterVal(), GetWaveFolder(),
                        HWND(this));
}

QString CScopeArrayWnd::LastAutoSave() const { return autoSave_.Last(); }

// Does nothing while sampling is on. Each check that fails returns before running_ is set, so the
// user can correct the setting and start again.
void CScopeArrayWnd::StartSampling() {
  if (running_) return;
  if (chn_->GetAssignedCount() == 0) {
    ShowOscMessageLan(kTextNoChannel, OSC_MSG_WARNING);
    return;
  }
  std::vector<SINK_SLOT> sinkSlots(slots_.size());
  std::vector<bool> active(slots_.size(), false);
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    const tagChannelPar* p = SlotVar(static_cast<int>(s));
    // A slot without a variable is passed on as unsigned with no decimals, so the sink list keeps
    // one entry per slot.
    sinkSlots[s] = {slots_[s].curve, p && p->signedFlag != 0, p ? p->decimals : 0};
    active[s] = p && p->id != 0;
  }
  // The demo needs no connection, bus check or module setup, and of the slots only those with a
  // nonzero id are marked active.
  if (simulator_) {
    PrepareGraph();
    running_ = true;
    UpdateRunControls(1);
    sink_->SetSlots(ModuleIds(), sinkSlots);
    StartBusDemo(*sink_, active);
    return;
  }
  CDataSrvBase* srv = device_.dataSrv;
  if (!srv->GetConnectState()) {
    ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING, QStringLiteral("\n"));
    return;
  }
  if (!sel_->CheckSampCoef()) {
    // A refused coefficient is replaced by 1, but sampling does not go on with it; the user has to
    // press start again.
    sel_->SetSampCoef(1);
    return;
  }
  if (!CheckSampling()) return;
  PrepareGraph();
  const std::vector<int> ids = ModuleIds();
  BUS_START_PLAN plan;
  plan.moduleIds = ids;
  plan.coefficient = sel_->GetSampCoef();
  plan.channelNumber = [this](int slot) { return SlotNumber(slot); };
  plan.assigned = [this](int module) { return chn_->GetModuleAssignedCount(module); };
  plan.broadcastBaud = true;
  plan.moduleOfflineText = kTextModuleOffline;
  // Nothing is streaming yet at this point, so a failure needs no cleaning up.
  if (!ConfigureBusModules(this, *srv, *bus_, GetBusRate(), plan)) return;
  // The sink runs before the drive streams, so that no record is missed.
  sink_->SetSlots(ids, sinkSlots);
  // Set before Start, so that the first full graph already finds its save function.
  sink_->SetSaveFunction(PrepareAutoSave());
  sink_->Start();
  ShowLostFrames();
  // The sink is running by now and must be stopped again if the drive refuses; running_ is still
  // false.
  if (srv->StartOsc() == -1) {
    sink_->Stop();
    ShowOscMessageLan(kTextStartFailed, OSC_MSG_ERROR);
    return;
  }
  running_ = true;
  UpdateRunControls(1);
  ShowSampStepText();
}

// A stopDrive of 0 ends the sampling on this side without a command to the drive. If the drive
// refuses to stop, the method returns with running_ still set, so stopping can be tried again.
void CScopeArrayWnd::StopSampling(int stopDrive) {
  if (!running_) return;
  if (!simulator_ && stopDrive && device_.dataSrv->StopOsc(true) == -1) {
    ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
    return;
  }
  running_ = false;
  sink_->Stop();
  graph_.UpdateWnd();
  UpdateRunControls(0);
}

// Unlike StopSampling, this sends no stop command to the drive. The controls are reset before the
// message box, which blocks until it is closed; the box also appears when sampling had already
// ended.
void CScopeArrayWnd::OnTimeout() {
  if (running_) {
    running_ = false;
    sink_->Stop();
    graph_.UpdateWnd();
    UpdateRunControls(0);
  }
  MessageBoxLan(this, kTextTimeout, MB_OK);
}

void CScopeArrayWnd::ShowLostFrames() {
  const int lost = sink_->LostFrames();
  status_->setText(lost > 0 ? LanText(kTextFramesLost).arg(lost) : QString());
}

void CScopeArrayWnd::UpdateRunControls(int running) {
  start_->setEnabled(running == 0);
  // Locked while sampling runs, because the modules and the sink were set up from this selection.
  sel_->Lock(running != 0);
  tools_->EnableTool(TOOL_OPEN, running == 0);
  if (running != 0) {
    // Moves to the channel page, which stays usable during sampling.
    tabs_->setCurrentIndex(1);
    tools_->TipAndMarkOff();
  }
}

LRESULT CScopeArrayWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_BUS_SINK_FULL: sink_->HandleFull(); return 0;
    case WM_BUS_FRAMES_LOST: ShowLostFrames(); return 0;
    case WM_BUS_AUTOSAVED:
      // After every full graph: the file's name, or the writer's failure;
      // the stream does not wait for the box.
      if (wParam) {
        ShowOscMessage(LanText(nwavetext::kSaved) + QStringLiteral("\r\n") + LastAutoSave(), OSC_MSG_INFO);
      } else {
        ShowOscMessageLan(wavetext::kCannotWrite, OSC_MSG_ERROR);
      }
      return 0;
    case WM_OSC_STOP:
      // A requested stop also stops the drive; any other reason takes the timeout path.
      if (lParam == OSC_STOP_ASKED) {
        StopSampling(1);
      } else {
        OnTimeout();
      }
      return 0;
    case WM_GRAPH_CURSOR_CLOSED: tools_->ResetCursorButton(); return 0;
    default: return 0;
  }
}

// ---- settings ----------------------------------------------------------------------------------

void CScopeArrayWnd::LoadOscConfig() {
  CIniFile ini;
  ini.SetFileName(oscini::FilePath(device_.dataFolder));
  ini.TakeSnapshot();
  int coef = 3;
  int span = oscini::kDefaultSpanId;
  oscini::ReadCoefAndSpan(ini, QStringLiteral("SAMP_COEF"), 3, coef, span);
  coef_ = coef;
  sampNumbId_ = span;
  graph_.SetSampInterval(static_cast<float>(coef_) * 2.0f);
  // The saved span is an index, not a sample count, so it is translated through sampNumbers_.
  graph_.SetXSampNumb(sampNumbers_[sampNumbId_]);
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    const int m = slots_[s].module;
    const int c = static_cast<int>(s % kBusModuleChannels);
    // Module 1, channel 2 gives Dev2_CH3. SaveOscConfig builds the same name, and the two must
    // stay alike or saved settings will not be found again.
    const QString section = QString::asprintf("Dev%d_CH%d", m + 1, c + 1);
    const int count = static_cast<int>(lists_[static_cast<std::size_t>(m)].size());
    int sel = 0;
    float maxValue = oscini::kDefaultMax;
    float minValue = oscini::kDefaultMin;
    oscini::ReadChannelSection(ini, section, count, sel, maxValue, minValue);
    // The slot's table colour serves as the default; the table is reused every 30 slots, so slot
    // 31 takes entry 1.
    int colour = static_cast<int>(kColours[s % 30]);
    ini.ReadColor(&colour, section, static_cast<int>(kColours[s % 30]));
    // Must come before SlotVar, which finds the variable through this index.
    slots_[s].var = sel;
    CCurveBase* curve = slots_[s].curve;
    const tagChannelPar* p = SlotVar(static_cast<int>(s));
    QString unit = p ? p->unit : QString();
    curve->SetUnit(unit);
    // CreateCurves made all curves visible, so only the unassigned ones need a change.
    if (!p || p->id == 0) curve->Show(FALSE);
    curve->SetColor(static_cast<COLORREF>(colour));
    curve->SetViewRange(maxValue, minValue);
    curve->SetRange(maxValue, minValue);
  }
}

// Searches by channel number and returns the first entry that has it, or 0 if none does. The slot
// must exist, since it is used as an index without a check.
int CScopeArrayWnd::GetChnSelIndex(int slot) const {
  const int number = SlotNumber(slot);
  const std::vector<tagChannelPar>& list =
      lists_[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slot)].module)];
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].id == number) return static_cast<int>(k);
  }
  return 0;
}

// Writes the keys that LoadOscConfig reads. The writes are gathered between BeginWrites and
// CommitWrites, so the method must reach its end for them to be committed.
void CScopeArrayWnd::SaveOscConfig() {
  if (device_.dataFolder.isEmpty()) return;
  CIniFile ini;
  ini.SetFileName(oscini::FilePath(device_.dataFolder));
  ini.BeginWrites();
  ini.WriteInt(QStringLiteral("SAMP_COEF"), QStringLiteral("PARAM_SET"), coef_);
  ini.WriteInt(QStringLiteral("SAMP_NUMB_ID"), QStringLiteral("PARAM_SET"), sampNumbId_);
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    const QString section =
        QString::asprintf("Dev%d_CH%d", slots_[s].module + 1, static_cast<int>(s % kBusModuleChannels) + 1);
    ini.WriteInt(QStringLiteral("CHN_SEL"), section, GetChnSelIndex(static_cast<int>(s)));
    ini.WriteColor(section, slots_[s].curve->GetColor(true));
    const CURVE_RANGE r = slots_[s].curve->GetViewRange();
    ini.WriteFloat(QStringLiteral("MAX_VALUE"), section, r.max);
    ini.WriteFloat(QStringLiteral("MIN_VALUE"), section, r.min);
  }
  ini.CommitWrites();
}

// ---- the facade --------------------------------------------------------------------------------

void CScopeArrayAPI::EnableSimulator() { g_deviceMode = false; }

int CScopeArrayAPI::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                 const ARRAY_TIMINGS& timings) {
  // The factory holds timings by reference, so it may be used only while this call is running.
  return facade_.Create(rect, parent, device, name, g_deviceMode.load(),
                        [&timings](QWidget* p) { return new CScopeArrayWnd(p, timings); });
}
