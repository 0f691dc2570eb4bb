/*
 * Implements the oscilloscope window for a bus of modules: it binds a device or a simulator,
 * builds the graph, channel list, tools and buttons, and runs sampling. Binding comes first, since
 * CreateChildren needs the device and its variable lists. Control arrives through OnMessage, from
 * buttons as well as from the sink and the graph. Samples travel from the data service, or from
 * the demo, through sink_ into the curves held by the channel records. The running_ flag decides
 * what a start, a stop or a timeout may do.
 */
#include "scopewn/scopewnwnd.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/famscopewnd.h"
#include "scopebase/nwave.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

// Shared by the whole process: EnableSimulator clears it, and CreateOscWnd reads it at each
// creation, so a change affects only windows created afterwards.
std::atomic<bool> g_deviceMode{true};

constexpr int kGraphId = 0xFFFD;
constexpr float kSimulatorInterval = 1.0f;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 28;
const char* const kToggleExpanded = " \xEF\xB8\xBE";  // " ︾"
const char* const kToggleCollapsed = "\xEF\xB8\xBD";  // "︽"

}  // namespace

// The sink is given the graph's address and this window's handle, so it has to be stopped before
// either goes away; the destructor does that through StopThreads.
CScopeWNWnd::CScopeWNWnd(QWidget* parent, const WN_TIMINGS& timings)
    : QWidget(parent), sink_(std::make_unique<CBusStreamSink>(&graph_, HWND(this), ALIGN_LARGEST, timings.sink)) {
  setAutoFillBackground(false);
}

CScopeWNWnd::~CScopeWNWnd() {
  StopThreads();
  // chn_ is created only after the graph window succeeds, so a window whose set-up failed there
  // has no settings to write.
  if (chn_) chn_->SaveSettings();
}

void CScopeWNWnd::StopThreads() { StopBusStream(device_.dataSrv, simulator_, running_, attached_, *sink_); }

// ---- binding -----------------------------------------------------------------------------------

bool CScopeWNWnd::BindDevice(const SCOPE_DEVICE& device) {
  simulator_ = false;
  device_ = device;
  // StartSampling uses dataSrv without a null check in device mode and relies on this refusal.
  if (!device_.dataSrv || device_.modules.empty() || device_.dataFolder.isEmpty()) return false;
  settingsFolder_ = device_.dataFolder;
  if (!BuildBusModuleLists(device_, lists_)) return false;
  // "Kelq" systems stream over CAN, every other one over the serial module bus.
  bus_ = MakeBusInfo(device_.productLine);
  return true;
}

// Needs no data service: the lists are cleared and refilled with one demo list for each of the
// kSimulatorModules modules, so binding again does not append to older entries.
bool CScopeWNWnd::BindSimulator(const QString& name) {
  simulator_ = true;
  device_ = SCOPE_DEVICE();
  device_.name = name;
  device_.dataFolder = GetAppDirectory();
  device_.productLine = QStringLiteral("WN");
  device_.series = QStringLiteral("130");
  settingsFolder_ = device_.dataFolder;
  lists_.clear();
  for (int m = 0; m < kSimulatorModules; ++m) lists_.push_back(DemoBusModuleList(m));
  bus_ = MakeBusInfo(device_.productLine);
  return true;
}

std::vector<int> CScopeWNWnd::ModuleIds() const { return BusModuleIds(device_, simulator_, lists_.size()); }

// The fallback name counts from zero, so module 0 becomes "Module0", while ModuleComboName counts
// from one with two digits and gives "Module_01".
QString CScopeWNWnd::ModuleName(int module) const {
  if (simulator_ || module < 0 || module >= static_cast<int>(device_.modules.size())) {
    return QString::asprintf("Module%d", module);
  }
  return device_.modules[static_cast<std::size_t>(module)].name;
}

QString CScopeWNWnd::ModuleComboName(int module) const {
  if (simulator_ || module < 0 || module >= static_cast<int>(device_.modules.size())) {
    return QString::asprintf("Module_%02d", module + 1);
  }
  return device_.modules[static_cast<std::size_t>(module)].name;
}

// ---- children ----------------------------------------------------------------------------------

bool CScopeWNWnd::CreateChildren() {
  graphHost_ = new QWidget(this);
  SetDlgCtrlID(graphHost_, IDC_GRAPH_FRAME);
  // On failure created_ is not set, so later resize events find LayoutControls returning early
  // instead of touching children that do not exist.
  if (!graph_.CreateWaveWnd(0, graphHost_, QRect(0, 0, 100, 100))) {
    MessageBoxLan(this, kTextSetupFailed, MB_OK);
    return false;
  }
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  graph_.ShowName(0);
  graph_.SetTipBkMode(1);
  graph_.SetWndHandle(HWND(this));
  chn_ = new CWNChnDlg(this);
  // A failed curve is reported; its record and those after it stay without
  // curve, so a start names no curves and their records are dropped.
  chn_->CreateCurves();
  chn_->LoadSettings();
  chn_->InitList();
  tools_ = new CWNParamDlg(this);
  const struct {
    int id;
    int text;
  } buttons[] = {{IDC_START, kTextStart},
                 {IDC_STOP, kTextStop},
                 {IDC_RESTORE, kTextRestore},
                 {IDC_CLEAR, kTextClear},
                 {IDC_TOGGLE, 0}};
  // The toggle has text 0 in the table because its label is a glyph set below, not an entry of the
  // text bank.
  for (const auto& b : buttons) {
    auto* button = new CZelkButton(this, b.id);
    ApplyOscButtonStyle(button);
    if (b.text) button->setText(LanText(b.text));
    buttons_.push_back(button);
  }
  Button(IDC_CLEAR)->hide();
  CZelkButton* toggle = Button(IDC_TOGGLE);
  toggle->SetShape(1);
  toggle->setText(QString::fromUtf8(kToggleExpanded));
  toggle->setToolTip(LanText(kTextToggleTip));
  toggle->hide();
  // The sink is attached once, with an empty slot for each record, and gets its curves only when a
  // start calls SetSlots. attached_ records this for StopThreads.
  if (!simulator_ && device_.dataSrv) {
    std::vector<SINK_SLOT> none(chn_->Records().size());
    sink_->SetSlots(ModuleIds(), none);
    device_.dataSrv->AttachObServer(sink_.get());
    attached_ = true;
  }
  // Must be set before LayoutControls, which does nothing until the children exist.
  created_ = true;
  LayoutControls();
  return true;
}

// Returns null for an unknown id. Callers in this class dereference the result directly, so they
// may run only after CreateChildren has filled buttons_.
CZelkButton* CScopeWNWnd::Button(int id) const {
  for (CZelkButton* b : buttons_) {
    if (GetDlgCtrlID(b) == id) return b;
  }
  return nullptr;
}

void CScopeWNWnd::LayoutControls() {
  if (!created_) return;
  const int w = width();
  const int h = height();
  // p is the x position where the graph ends and the right column begins. Collapsed, it equals the
  // full width, which puts the column's buttons beyond the right edge.
  const int p = collapsed_ ? w : std::max(0, w - kRightColumn);
  tools_->setGeometry(0, 0, p, kToolHeight);
  graphHost_->setGeometry(0, kToolHeight, p, std::max(0, h - kToolHeight));
  graph_.UpdateWndSize(QRect(0, 0, p, std::max(0, h - kToolHeight)));
  Button(IDC_START)->setGeometry(p + 10, 37, kButtonWidth, kButtonHeight);
  Button(IDC_STOP)->setGeometry(p + 10, 70, kButtonWidth, kButtonHeight);
  Button(IDC_RESTORE)->setGeometry(p + 10, 103, kButtonWidth, kButtonHeight);
  // The channel panel below starts at y 102 and takes up the place of this button at y 103, so
  // each layout keeps it hidden.
  Button(IDC_RESTORE)->hide();
  // Leaves a margin of 2 on both sides, so the width is w - p - 4. Collapsed, p equals w and the
  // result would be -4, hence the clamp to 0.
  chn_->setGeometry(p + 2, 102, std::max(0, w - 2 - (p + 2)), std::max(0, h - 2 - 102));
}

void CScopeWNWnd::TogglePanel() {
  collapsed_ = !collapsed_;
  for (int id : {IDC_START, IDC_STOP}) Button(id)->setVisible(!collapsed_);
  chn_->setVisible(!collapsed_);
  Button(IDC_TOGGLE)->setText(QString::fromUtf8(collapsed_ ? kToggleCollapsed : kToggleExpanded));
  LayoutControls();
}

void CScopeWNWnd::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CScopeWNWnd::keyPressEvent(QKeyEvent* e) {
  // The embedded window never closes on Enter or Escape.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(e);
}

void CScopeWNWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The constructor turned off automatic background filling, so the window paints its own
  // background here.
  p.fillRect(rect(), Qt::white);
}

// ---- bus limits --------------------------------------------------------------------------------

int CScopeWNWnd::GetBusRate() const { return BusRateOfService(device_.dataSrv); }

int CScopeWNWnd::CountActiveOnlineModules() const {
  return CountStreamingModules(device_.dataSrv, ModuleIds(), [this](int m) { return chn_->GetModuleAssignedCount(m); });
}

int CScopeWNWnd::CheckSampling() {
  return CheckBusStart(bus_.get(), device_.dataSrv, chn_->GetSampCoef(), chn_->GetMaxModuleAssignedCount(), ModuleIds(),
                       [this](int m) { return chn_->GetModuleAssignedCount(m); });
}

// ---- sampling ----------------------------------------------------------------------------------

void CScopeWNWnd::PrepareGraph() {
  // The interval is twice the coefficient: a coefficient of 3 gives 6.0, while the simulator uses
  // a fixed 1.0.
  graph_.SetSampInterval(simulator_ ? kSimulatorInterval : static_cast<float>(chn_->GetSampCoef() * 2));
  graph_.ClearAllData();
  chn_->NameCurves();
  chn_->FillSpanCombo();
}

CBusStreamSink::SaveFn CScopeWNWnd::PrepareAutoSave() {
  const std::vector<tagChnCurve>& records = chn_->Records();
  std::vector<tagChnUnit> names;
  for (std::size_t k = 0; k < records.size(); ++k) {
    // A record without a curve still adds an entry with an empty name, so the position in names
    // stays equal to the record index passed to VarId.
    const QString name = records[k].curve ? records[k].curve->GetName() : QString();
    names.push_back({name, chn_->VarId(static_cast<int>(k))});
  }
  return autoSave_.Make(device_, std::move(names), ModuleCount(), chn_->GetSampCoef(), graph_.GetSampInterVal(),
                        GetWaveFolder(), HWND(this));
}

QString CScopeWNWnd::LastAutoSave() const { return autoSave_.Last(); }

// Checks run from cheap to costly: channels assigned, connection, coefficient, bus limit, then
// module set-up. running_ is set only once the stream is going, so each refusal leaves the window
// idle and the start button usable.
void CScopeWNWnd::StartSampling() {
  if (running_) return;
  if (chn_->GetAssignedCount() == 0) {
    ShowOscMessageLan(kTextNoChannel, OSC_MSG_WARNING);
    return;
  }
  std::vector<tagChnCurve>& records = chn_->Records();
  std::vector<SINK_SLOT> sinkSlots(records.size());
  std::vector<bool> active(records.size(), false);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const tagChannelPar* p = records[k].var;
    // Slots stay aligned with the records: a record without a variable still gets one, with signed
    // false and 0 decimals. active is stricter and also wants a nonzero id and a curve.
    sinkSlots[k] = {records[k].curve, p && p->signedFlag != 0, p ? p->decimals : 0};
    active[k] = p && p->id != 0 && records[k].curve;
  }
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
  if (!chn_->CheckSampCoef()) return;
  if (!CheckSampling()) return;
  // Comes after the checks, so a refused coefficient or bus limit keeps the previous curves on
  // screen. From here on the old samples are gone, even if the module set-up or StartOsc fails.
  PrepareGraph();
  const std::vector<int> ids = ModuleIds();
  BUS_START_PLAN plan;
  plan.moduleIds = ids;
  plan.coefficient = chn_->GetSampCoef();
  plan.channelNumber = [this](int slot) { return chn_->VarId(slot); };
  plan.assigned = [this](int module) { return chn_->GetModuleAssignedCount(module); };
  plan.moduleOfflineText = wntext::kModuleOffline;
  if (!ConfigureBusModules(this, *srv, *bus_, GetBusRate(), plan)) return;
  // The sink runs before the drive streams, so that no record is missed.
  sink_->SetSlots(ids, sinkSlots);
  // Built anew for each start, because names, variable ids, coefficient and interval may have
  // changed since the last run.
  sink_->SetSaveFunction(PrepareAutoSave());
  sink_->Start();
  if (srv->StartOsc() == -1) {
    // The sink is already running at this point and has to be stopped again, since running_ is
    // still false and StopSampling would return at once.
    sink_->Stop();
    ShowOscMessageLan(kTextStartFailed, OSC_MSG_ERROR);
    return;
  }
  running_ = true;
  UpdateRunControls(1);
}

void CScopeWNWnd::StopSampling() {
  if (!running_) return;
  // The drive is stopped first. If it refuses, running_ and the sink stay as they are, so sampling
  // continues and the user can try again. The simulator has no service to ask and skips the call.
  if (!simulator_ && device_.dataSrv->StopOsc(true) == -1) {
    ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
    return;
  }
  running_ = false;
  sink_->Stop();
  graph_.UpdateWnd();
  UpdateRunControls(0);
  // Ranging waits until the sink has stopped, so it works on the final samples.
  chn_->AutoRangeAll();
}

// Unlike StopSampling it sends no stop to the data service and leaves the curve ranges alone. The
// state is settled before the box opens, and the message appears even if sampling had already
// ended.
void CScopeWNWnd::OnTimeout() {
  if (running_) {
    running_ = false;
    sink_->Stop();
    graph_.UpdateWnd();
    UpdateRunControls(0);
  }
  MessageBoxLan(this, kTextTimeout, MB_OK);
}

// The stop button is not switched here; pressing it while idle is harmless because StopSampling
// checks running_. Coefficient, variable choice and opening a file are locked during a run, as
// they would change what the slots were built from.
void CScopeWNWnd::UpdateRunControls(int running) {
  Button(IDC_START)->setEnabled(running == 0);
  chn_->LockCoef(running != 0);
  chn_->ModuleDialog()->LockVarCombos(running);
  tools_->EnableTool(TOOL_OPEN, running == 0);
  if (running != 0) tools_->TipAndMarkOff();
}

LRESULT CScopeWNWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY:
      switch (static_cast<int>(wParam)) {
        case IDC_START: StartSampling(); break;
        case IDC_STOP: StopSampling(); break;
        case IDC_RESTORE:
          graph_.Restore();
          graph_.UpdateWnd();
          break;
        case IDC_CLEAR: graph_.ClearAllData(); break;
        case IDC_TOGGLE: TogglePanel(); break;
        default: break;
      }
      return 0;
    case WM_BUS_SINK_FULL: sink_->HandleFull(); return 0;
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
      // Only OSC_STOP_ASKED means an ordinary stop; other values are handled as a timeout.
      if (lParam == OSC_STOP_ASKED) {
        StopSampling();
      } else {
        OnTimeout();
      }
      return 0;
    case WM_GRAPH_CURSOR_CLOSED: tools_->ResetCursorButton(); return 0;
    default: return 0;
  }
}

// ---- the facade --------------------------------------------------------------------------------

void CScopeWNAPI::EnableSimulator() { g_deviceMode = false; }

// The factory holds timings by reference, so it may be called only while this call is in progress.
int CScopeWNAPI::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                              const WN_TIMINGS& timings) {
  return facade_.Create(rect, parent, device, name, g_deviceMode.load(),
                        [&timings](QWidget* p) { return new CScopeWNWnd(p, timings); });
}
