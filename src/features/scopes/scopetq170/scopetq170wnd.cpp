/*
 * Runs a four-channel oscilloscope window on a drive's data service or on a demo device, and
 * offers it through a small facade. Button presses arrive as notifications in OnMessage and lead
 * to StartSampling or StopSampling; a start checks the selection, the link and the coefficient
 * before it packs the drive's configuration and opens the stream. A stream that ends by itself
 * reports through the same OnMessage, and both ways of stopping meet in EndSampling. The graph has
 * to exist before the channel panel, and the threads have to stop before the panels are deleted.
 */
#include "scopetq170/scopetq170wnd.h"

#include <QPainter>
#include <atomic>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvtq170osc.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

// Process-wide: EnableSimulator clears it and nothing here sets it again. It is read when a window
// is created, so a window already open keeps its mode.
std::atomic<bool> g_deviceMode{true};

constexpr int kLowerHeight = 160;
constexpr int kMinVariables = 2;
// Numbers of texts in the language bank. The slow-link test compares 423 and 425 by number, so
// renumbering must reach it too.
constexpr int kTextOffline = 350;
constexpr int kTextStart = 418;
constexpr int kTextStop = 419;
constexpr int kTextRestore = 420;
constexpr int kTextClear = 421;
constexpr int kTextToggleTip = 422;
constexpr int kTextCoefRange = 423;
constexpr int kTextBadBaud = 424;
constexpr int kTextCoefTooSmall = 425;
constexpr int kTextStopFailed = 426;
constexpr int kTextNoChannel = 427;
constexpr int kTextConfigFailed = 428;
constexpr int kTextSharedLink = 444;
constexpr int kMinCoef = 1;
constexpr int kMaxCoef = 100;
constexpr int kSlowBaud = 19200;

// The toggle's text: " ︾" while the channel panel shows, "︽" while it is collapsed.
QString ToggleText(bool expanded) { return expanded ? QString::fromUtf8(" \xef\xb8\xbe") : QString(QChar(0xFE3D)); }

}  // namespace

bool ScopeTQ170DeviceMode() { return g_deviceMode.load(); }

CScopeTQ170Wnd::CScopeTQ170Wnd(QWidget* parent, const TQ170_TIMINGS& timings) : CFamScopeWnd(parent, timings.sink) {}

CScopeTQ170Wnd::~CScopeTQ170Wnd() { Shutdown(); }

// The flag lets an explicit call and the destructor both come here. chn_ is deleted now and not
// left to QWidget's child clean-up because its destructor saves settings and reads this window's
// folder, which must still exist then.
void CScopeTQ170Wnd::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  StopThreads();
  delete tool_;
  tool_ = nullptr;
  delete chn_;
  chn_ = nullptr;
}

// device_ is stored even when a check fails, so only the return value tells whether the binding
// worked.
bool CScopeTQ170Wnd::BindDevice(const SCOPE_DEVICE& device) {
  device_ = device;
  if (!device.dataSrv || device.dataFolder.isEmpty() || !device.funCodes) return false;
  const tagOscParInfo* info = device.funCodes->GetOscParInfoPtr();
  if (!info || static_cast<int>(info->channels.size()) < kMinVariables) return false;
  variables_ = info->channels;
  return true;
}

bool CScopeTQ170Wnd::BindSimulator(const QString& name) {
  BindDemoDevice(name, kSimProductLine, kSimSeries);
  return true;
}

// The graph comes first because chn_->Init() creates its curves there. created_ must be set before
// LayoutControls, which otherwise returns at once.
bool CScopeTQ170Wnd::CreateChildren() {
  if (!CreateGraph()) return false;
  chn_ = new CTq170ChnDlg(this);
  chn_->Init();
  tool_ = new CTq170ParamDlg(this);
  start_ = AddButton(IDC_START, LanText(kTextStart));
  stop_ = AddButton(IDC_STOP, LanText(kTextStop));
  restore_ = AddButton(IDC_RESTORE, LanText(kTextRestore));
  AddButton(IDC_CLEAR, LanText(kTextClear))->hide();
  toggle_ = AddButton(IDC_TOGGLE, ToggleText(true));
  toggle_->SetShape(1);
  toggle_->setToolTip(LanText(kTextToggleTip));
  restore_->hide();
  toggle_->hide();
  created_ = true;
  graph_.SetWndHandle(HWND(this));
  AttachSink();
  UpdateRunControls(0);
  LayoutControls();
  return true;
}

// Widths scale from a design width of 850. At w = 850, x is 1 and d is 5, so Start and Stop sit at
// 755 and are 90 wide; their heights stay fixed.
void CScopeTQ170Wnd::LayoutControls() {
  if (!created_) return;
  const int w = width();
  const int h = height();
  const float x = static_cast<float>(w) / 850.0f;
  const int bottom = LayoutGraph(tool_, kLowerHeight, collapsed_);
  toggle_->setGeometry(w - 80, bottom, 80, 20);
  chn_->setGeometry(2, h - 148, static_cast<int>(x * 750) - 4, 146);
  const int d = static_cast<int>(x * 5);
  const int left = w - static_cast<int>(x * 100) + d;
  const int bw = static_cast<int>(x * 100) - 2 * d;
  start_->setGeometry(left, h - 65, bw, 28);
  stop_->setGeometry(left, h - 32, bw, 28);
}

void CScopeTQ170Wnd::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CScopeTQ170Wnd::TogglePanel() {
  // The old collapsed_ tells whether to show the panel now. It has to be flipped before
  // LayoutControls, which hands it to LayoutGraph.
  const bool show = collapsed_;
  for (CZelkButton* b : {start_, stop_, restore_}) b->setVisible(show);
  chn_->setVisible(show);
  toggle_->setText(ToggleText(show));
  collapsed_ = !collapsed_;
  LayoutControls();
}

int CScopeTQ170Wnd::BaudRate() const {
  if (!device_.dataSrv) return 0;
  _Comm_Address_ address;
  device_.dataSrv->GetSysCommPara(address);
  return address.nBaudRate;
}

// Returns 1 when sampling may start, otherwise shows one message and returns 0. At 57600 and
// 115200 every coefficient from 1 to 100 passes. At 19200 one channel may use 1, up to three
// channels need 2 and four need 3: three channels with coefficient 1 get ">=2 !", four with 2 get
// ">=3 !".
int CScopeTQ170Wnd::CheckSampling() {
  const int n = chn_->ActiveChannels();
  if (n == 0) return 1;
  const int c = chn_->GetSampCoef();
  if (c < kMinCoef || c > kMaxCoef) {
    ShowOscMessageLan(kTextCoefRange, OSC_MSG_ERROR, QString::asprintf("%d---%d !  ", kMinCoef, kMaxCoef));
    return 0;
  }
  // Without a data service this is 0, which ends in the bad-baud warning.
  const int baud = BaudRate();
  if (baud == 57600 || baud == 115200) return 1;
  if (baud != kSlowBaud) {
    ShowOscMessageLan(kTextBadBaud, OSC_MSG_WARNING);
    return 0;
  }
  if (c >= 3) return 1;
  if (c == 2 && n < 4) return 1;
  if (c == 1 && n < 2) return 1;
  ShowOscMessageLan(kTextCoefTooSmall, OSC_MSG_WARNING, n == 4 ? ">=3 !" : ">=2 !");
  return 0;
}

// One coefficient step is 2 ms, so coefficient 5 gives an interval of 10 ms. The span list is
// refilled because its entries are times that depend on the coefficient.
void CScopeTQ170Wnd::PrepareGraph() {
  graph_.SetSampInterval(static_cast<float>(chn_->GetSampCoef()) * 2.0f);
  graph_.ClearAllData();
  chn_->NameCurves();
  chn_->FillSpanCombo();
}

void CScopeTQ170Wnd::StartSampling() {
  if (running_) return;
  if (chn_->ActiveChannels() == 0) {
    ShowOscMessageLan(kTextNoChannel, OSC_MSG_WARNING);
    return;
  }
  if (simulator_) {
    PrepareGraph();
    running_ = true;
    UpdateRunControls(1);
    StartDemo();
    return;
  }
  if (!device_.dataSrv->GetConnectState()) {
    ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING, "\n");
    return;
  }
  // A TQ170 on a link it shares with other devices is served by the line's
  // service, which carries no oscilloscope stream: the stream would hold the
  // link the other devices answer on. Nothing is asked of the drive.
  if (dynamic_cast<CDataSrvTQ170Osc*>(device_.dataSrv) == nullptr) {
    ShowOscMessageLan(kTextSharedLink, OSC_MSG_WARNING);
    return;
  }
  if (!CheckSampling()) return;
  PrepareGraph();
  TQ170_OSC_CONFIG config;
  std::vector<SINK_SLOT> sinkSlots(4);
  unsigned bytes = 0;
  // Channel 1 goes into the lowest byte: ids 1, 2, 3, 4 pack to 0x04030201. A channel without a
  // variable adds 0 and keeps a default sink slot, so positions still match the channels.
  for (int ch = 0; ch < 4; ++ch) {
    const tagChnCurve& c = chn_->Slots()[ch];
    const int id = c.var ? c.var->id : 0;
    bytes |= static_cast<unsigned>(id & 0xFF) << (8 * ch);
    if (c.var) sinkSlots[static_cast<std::size_t>(ch)] = {c.curve, c.var->signedFlag != 0, c.var->decimals};
  }
  config.nChannels = static_cast<std::int32_t>(bytes);
  config.nRateCode = chn_->GetSampCoef() & 0xFFFF;
  config.nFlags = TQ170_OSC_CONFIG::WRITE_CHANNELS | TQ170_OSC_CONFIG::WRITE_RATE;
  // The sink's frame list starts empty: nothing of an earlier run is drawn into this one.
  if (!StartStream([&] { return device_.dataSrv->SetOscConfig(&config) != -1; }, kTextConfigFailed,
                   std::move(sinkSlots), tool_->PrepareAutoSave()))
    return;
  // Reached only when the stream has started; after a failure the controls stay as they were when
  // idle.
  UpdateRunControls(1);
}

void CScopeTQ170Wnd::EndSampling() {
  running_ = false;
  sink_->Stop();
  graph_.UpdateWnd();
  UpdateRunControls(0);
}

void CScopeTQ170Wnd::StopSampling(int deviceStop) {
  if (!running_) return;
  // When the drive refuses to stop, running_ stays true, so the window keeps showing a running
  // stream and Stop can be pressed again. The demo sends no command.
  if (!simulator_ && deviceStop && device_.dataSrv->StopOsc(true) == -1) {
    ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
    return;
  }
  EndSampling();
}

void CScopeTQ170Wnd::UpdateRunControls(int running) {
  start_->setEnabled(running == 0);
  chn_->LockSettings(running);
  tool_->EnableTool(TOOL_OPEN, running == 0);
  if (running != 0) tool_->TipAndMarkOff();
}

LRESULT CScopeTQ170Wnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY:
      switch (static_cast<int>(wParam)) {
        case IDC_START: StartSampling(); break;
        case IDC_STOP: StopSampling(1); break;
        case IDC_RESTORE:
          graph_.Restore();
          graph_.UpdateWnd();
          break;
        case IDC_CLEAR: graph_.ClearAllData(); break;
        case IDC_TOGGLE: TogglePanel(); break;
        default: break;
      }
      return 0;
    case WM_GRAPH_CURSOR_CLOSED:
      if (tool_) tool_->ResetCursorButton();
      return 0;
    case WM_OSC_STOP:
      // A requested stop still has to tell the drive; otherwise only the window's side is wound
      // down. The running_ test keeps a late notice from showing a second message.
      if (lParam == OSC_STOP_ASKED) {
        StopSampling(1);
      } else if (running_) {
        // The stream stopped: the service has ended the sampling itself.
        EndSampling();
        MessageBox(this, LanText(56900), QString(), MB_OK);
      }
      return 0;
    default: return 0;
  }
}

// ---- the facade ---------------------------------------------------------------------------------

void CScopeTQ170API::EnableSimulator() { g_deviceMode = false; }

int CScopeTQ170API::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                 const TQ170_TIMINGS& timings) {
  // The lambda holds timings by reference, so it has to be called before Create returns and must
  // not be stored.
  return facade_.Create(rect, parent, device, name, ScopeTQ170DeviceMode(),
                        [&timings](QWidget* p) { return new CScopeTQ170Wnd(p, timings); });
}
