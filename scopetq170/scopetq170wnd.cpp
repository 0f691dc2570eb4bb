/*
 * Runs an oscilloscope window for a drive, or for a simulator that makes up its samples.
 * BindDevice or BindSimulator must come first, because CreateChildren uses their result when it
 * builds the graph, panels and buttons and attaches the sink to the data service. Button presses
 * and stream events then arrive in OnMessage, which starts or ends a run. StartSampling configures
 * drive and sink, and running_ decides whether a later start or stop request still counts.
 * Shutdown takes everything down again.
 */
#include "scopetq170/scopetq170wnd.h"

#include <QPainter>
#include <atomic>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/scopesupport.h"
#include "scopebase/tq210wnd.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

// Starts true and is only ever set to false, by EnableSimulator, so a process that has switched to
// the simulator stays there.
std::atomic<bool> g_deviceMode{true};

constexpr int kGraphId = 0xFFFD;
constexpr int kToolHeight = 30;
constexpr int kLowerHeight = 160;
constexpr int kMinVariables = 2;
constexpr int kSimVariables = 10;
// First of kSimVariables consecutive texts: 406 to 415 name the simulated variables.
constexpr int kTextDemoFirst = 406;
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
constexpr int kTextStartFailed = 429;
constexpr int kSawStartRange = 100;
constexpr int kMinCoef = 1;
constexpr int kMaxCoef = 100;
constexpr int kSlowBaud = 19200;

// The toggle's text: " ︾" while the channel panel shows, "︽" while it is collapsed.
QString ToggleText(bool expanded) { return expanded ? QString::fromUtf8(" \xef\xb8\xbe") : QString(QChar(0xFE3D)); }

}  // namespace

bool ScopeTQ170DeviceMode() { return g_deviceMode.load(); }

CScopeTQ170Wnd::CScopeTQ170Wnd(QWidget* parent, const TQ170_TIMINGS& timings) : QWidget(parent), timings_(timings) {
  sink_ = std::make_unique<CStreamSink>(&graph_, HWND(this), timings.sink);
}

CScopeTQ170Wnd::~CScopeTQ170Wnd() { Shutdown(); }

// Does its work once; the destructor calls it again after an explicit call, and shutDown_ turns
// that into a no-op. The drive is stopped first, then the sink is detached from the service, then
// it is stopped. The sink was given a pointer to graph_ and, in a demo run, a callback that
// captures this, so it must be idle before the members go.
void CScopeTQ170Wnd::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (!simulator_ && running_ && device_.dataSrv) device_.dataSrv->StopOsc(true);
  running_ = false;
  if (attached_ && device_.dataSrv) {
    device_.dataSrv->DetachObServer(sink_.get());
    attached_ = false;
  }
  sink_->Stop();
  delete tool_;
  tool_ = nullptr;
  delete chn_;
  chn_ = nullptr;
}

// Succeeds only with a data service, a data folder and a parameter set that lists at least two
// scope channels. On failure device_ has already been overwritten, while variables_ is untouched.
bool CScopeTQ170Wnd::BindDevice(const SCOPE_DEVICE& device) {
  device_ = device;
  if (!device.dataSrv || device.dataFolder.isEmpty() || !device.funCodes) return false;
  const tagOscParInfo* info = device.funCodes->GetOscParInfoPtr();
  if (!info || static_cast<int>(info->channels.size()) < kMinVariables) return false;
  variables_ = info->channels;
  return true;
}

bool CScopeTQ170Wnd::BindSimulator(const QString& name) {
  simulator_ = true;
  device_ = SCOPE_DEVICE();
  device_.name = name;
  device_.dataFolder = GetAppDirectory();
  device_.productLine = QString::fromLatin1(kSimProductLine);
  device_.series = QString::fromLatin1(kSimSeries);
  variables_.clear();
  for (int i = 0; i < kSimVariables; ++i) {
    tagChannelPar v;
    v.id = i;
    v.name = LanText(kTextDemoFirst + i);
    v.signedFlag = 1;
    variables_.push_back(v);
  }
  return true;
}

// Returns false if the wave window cannot be made; created_ then stays false and LayoutControls
// keeps doing nothing.
bool CScopeTQ170Wnd::CreateChildren() {
  graphHost_ = new QWidget(this);
  SetDlgCtrlID(graphHost_, IDC_GRAPH_FRAME);
  if (!graph_.CreateWaveWnd(0, graphHost_, QRect(0, 0, 100, 100))) return false;
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  chn_ = new CTq170ChnDlg(this);
  chn_->Init();
  tool_ = new CTq170ParamDlg(this);
  const int ids[5] = {IDC_START, IDC_STOP, IDC_RESTORE, IDC_CLEAR, IDC_TOGGLE};
  for (int i = 0; i < 5; ++i) {
    buttons_[i] = new CZelkButton(this, ids[i]);
    ApplyOscButtonStyle(buttons_[i]);
  }
  // LayoutControls may work from here on. A resize event arriving earlier would have met panels
  // and buttons that do not exist yet.
  created_ = true;
  graph_.SetWndHandle(HWND(this));
  buttons_[0]->setText(LanText(kTextStart));
  buttons_[1]->setText(LanText(kTextStop));
  buttons_[2]->setText(LanText(kTextRestore));
  buttons_[3]->setText(LanText(kTextClear));
  buttons_[4]->setText(ToggleText(true));
  buttons_[4]->SetShape(1);
  buttons_[4]->setToolTip(LanText(kTextToggleTip));
  for (int i = 2; i < 5; ++i) buttons_[i]->hide();
  if (!simulator_ && device_.dataSrv) {
    device_.dataSrv->AttachObServer(sink_.get());
    // Remembered so that Shutdown detaches only a sink that was attached.
    attached_ = true;
  }
  UpdateRunControls(0);
  LayoutControls();
  return true;
}

// Null entries are skipped, and null is returned when no button carries the id.
CZelkButton* CScopeTQ170Wnd::Button(int id) const {
  for (CZelkButton* b : buttons_) {
    if (b && GetDlgCtrlID(b) == id) return b;
  }
  return nullptr;
}

// Horizontal sizes scale from a width of 850, while heights are fixed. For a 1700 by 600 window x
// is 2, so the channel panel is 1496 wide and the start and stop buttons begin at 1510 and are 180
// wide. With the panel showing, bottom is 440 and the graph gets 410 pixels below the tool bar.
void CScopeTQ170Wnd::LayoutControls() {
  if (!created_) return;
  const int w = width();
  const int h = height();
  const float x = static_cast<float>(w) / 850.0f;
  tool_->setGeometry(0, 0, w, kToolHeight);
  const int bottom = collapsed_ ? h : h - kLowerHeight;
  // A window shorter than the fixed strips gives the graph height 0, not a negative one.
  const int gh = std::max(0, bottom - kToolHeight);
  graphHost_->setGeometry(0, kToolHeight, w, gh);
  graph_.UpdateWndSize(QRect(0, 0, w, gh));
  buttons_[4]->setGeometry(w - 80, bottom, 80, 20);
  chn_->setGeometry(2, h - 148, static_cast<int>(x * 750) - 4, 146);
  const int d = static_cast<int>(x * 5);
  const int left = w - static_cast<int>(x * 100) + d;
  const int bw = static_cast<int>(x * 100) - 2 * d;
  buttons_[0]->setGeometry(left, h - 65, bw, 28);
  buttons_[1]->setGeometry(left, h - 32, bw, 28);
}

void CScopeTQ170Wnd::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CScopeTQ170Wnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CScopeTQ170Wnd::TogglePanel() {
  // The new visibility is the old collapsed state. collapsed_ must flip before LayoutControls,
  // which reads it to place the graph's lower edge.
  const bool show = collapsed_;
  for (int i = 0; i < 3; ++i) buttons_[i]->setVisible(show);
  chn_->setVisible(show);
  buttons_[4]->setText(ToggleText(show));
  collapsed_ = !collapsed_;
  LayoutControls();
}

// Gives 0 without a data service, a rate that CheckSampling refuses.
int CScopeTQ170Wnd::BaudRate() const {
  if (!device_.dataSrv) return 0;
  _Comm_Address_ address;
  device_.dataSrv->GetSysCommPara(address);
  return address.nBaudRate;
}

// Returns 1 when the drive's link can carry the chosen channels at the chosen coefficient. At
// 57600 and 115200 any coefficient from 1 to 100 passes. At 19200 one channel may use 1, up to
// three channels need 2, and four need 3. Other rates are refused.
int CScopeTQ170Wnd::CheckSampling() {
  const int n = chn_->ActiveChannels();
  if (n == 0) return 1;
  const int c = chn_->GetSampCoef();
  if (c < kMinCoef || c > kMaxCoef) {
    ShowOscMessageLan(kTextCoefRange, OSC_MSG_ERROR, QString::asprintf("%d---%d !  ", kMinCoef, kMaxCoef));
    return 0;
  }
  const int baud = BaudRate();
  if (baud == 57600 || baud == 115200) return 1;
  if (baud != kSlowBaud) {
    ShowOscMessageLan(kTextBadBaud, OSC_MSG_WARNING);
    return 0;
  }
  if (c >= 3) return 1;
  if (c == 2 && n < 4) return 1;
  if (c == 1 && n < 2) return 1;
  // The hint names the smallest coefficient that would pass: three channels at 1 are told 2, four
  // channels at 2 are told 3.
  ShowOscMessageLan(kTextCoefTooSmall, OSC_MSG_WARNING, n == 4 ? ">=3 !" : ">=2 !");
  return 0;
}

void CScopeTQ170Wnd::PrepareGraph() {
  // The interval is twice the coefficient, so a coefficient of 5 gives 10.
  graph_.SetSampInterval(static_cast<float>(chn_->GetSampCoef()) * 2.0f);
  graph_.ClearAllData();
  chn_->NameCurves();
  chn_->FillSpanCombo();
}

// Every refusal leaves running_ false, so the user can correct the setting and start again. The
// checks come before PrepareGraph, so a start they refuse keeps the curves of the last run on
// screen.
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
    sawtooth_ = static_cast<float>(std::rand() % kSawStartRange);
    sink_->StartDemo([this](int curve) { return GenerateDemoSample(curve, sawtooth_, angle_); });
    return;
  }
  if (!device_.dataSrv->GetConnectState()) {
    ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING, "\n");
    return;
  }
  if (!CheckSampling()) return;
  PrepareGraph();
  TQ170_OSC_CONFIG config;
  std::vector<SINK_SLOT> sinkSlots(4);
  unsigned bytes = 0;
  for (int ch = 0; ch < 4; ++ch) {
    const tagChnCurve& c = chn_->Slots()[ch];
    const int id = c.var ? c.var->id : 0;
    // One byte per channel, the first in the lowest: ids 1, 2, 3 and 4 pack to 0x04030201. An
    // unused channel sends 0, which is also a valid id, so only the sink slots tell the two apart.
    bytes |= static_cast<unsigned>(id & 0xFF) << (8 * ch);
    if (c.var) sinkSlots[static_cast<std::size_t>(ch)] = {c.curve, c.var->signedFlag != 0, c.var->decimals};
  }
  config.nChannels = static_cast<std::int32_t>(bytes);
  config.nRateCode = chn_->GetSampCoef() & 0xFFFF;
  config.nFlags = TQ170_OSC_CONFIG::WRITE_CHANNELS | TQ170_OSC_CONFIG::WRITE_RATE;
  if (device_.dataSrv->SetOscConfig(&config) == -1) {
    ShowOscMessageLan(kTextConfigFailed, OSC_MSG_ERROR);
    return;
  }
  // The sink runs before the drive starts; its frame list starts empty, so
  // nothing of an earlier run is drawn into this one.
  sink_->SetSlots(sinkSlots);
  sink_->SetSaveFunction(tool_->PrepareAutoSave());
  sink_->Start();
  if (device_.dataSrv->StartOsc() == -1) {
    // Undoes the Start above, since running_ is still false and no later stop request would reach
    // the sink.
    sink_->Stop();
    ShowOscMessageLan(kTextStartFailed, OSC_MSG_ERROR);
    return;
  }
  running_ = true;
  UpdateRunControls(1);
}

// Common end of a run, whether the user or the stream ended it. It does not contact the drive;
// StopSampling does that first where it is needed.
void CScopeTQ170Wnd::EndSampling() {
  running_ = false;
  sink_->Stop();
  graph_.UpdateWnd();
  UpdateRunControls(0);
}

void CScopeTQ170Wnd::StopSampling(int deviceStop) {
  if (!running_) return;
  // If the drive refuses to stop, the run goes on unchanged and the user can try again. The
  // simulator has no drive to ask.
  if (!simulator_ && deviceStop && device_.dataSrv->StopOsc(true) == -1) {
    ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
    return;
  }
  EndSampling();
}

void CScopeTQ170Wnd::UpdateRunControls(int running) {
  buttons_[0]->setEnabled(running == 0);
  chn_->LockSettings(running);
  tool_->EnableTool(TOOL_OPEN, running == 0);
  if (running != 0) {
    graph_.ShowTip(1);
    graph_.ShowMark(1);
    tool_->ToggleTip();
    tool_->ToggleMark();
  }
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
      // Shutdown deletes the panel and clears tool_, so a late message finds null here.
      if (tool_) tool_->ResetCursorButton();
      return 0;
    case WM_OSC_STOP:
      if (lParam == OSC_STOP_ASKED) {
        StopSampling(1);
      } else if (running_) {
        // The stream stopped: the service has ended the sampling itself.
        EndSampling();
        // running_ is already false while this box is open, so a further stop message does not
        // open a second one.
        MessageBox(this, QString::fromUtf8("接收示波器数据超时,示波器复位!"), QString(), MB_OK);
      }
      return 0;
    default: return 0;
  }
}

// ---- the facade ---------------------------------------------------------------------------------

void CScopeTQ170API::EnableSimulator() { g_deviceMode = false; }

int CScopeTQ170API::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                 const TQ170_TIMINGS& timings) {
  // The mode is read at this moment, so EnableSimulator must be called earlier to affect the
  // window. The lambda holds timings by reference and must be called before this function returns.
  return facade_.Create(rect, parent, device, name, ScopeTQ170DeviceMode(),
                        [&timings](QWidget* p) { return new CScopeTQ170Wnd(p, timings); });
}
