/*
 * Shows a scope with its graph, panels and buttons, and starts and stops samplings on a drive or a
 * simulator. One of the Bind methods must succeed before CreateChildren, because it sets the info_
 * lists handed to the channel panel. Records reach sampler_ from the data service or from demo_,
 * and progress, stop and finish messages arrive in OnMessage. Outside Shutdown, a running sampling
 * ends in FinishSampling, which brings threads, buttons and panels back to idle; running_ guards
 * against ending it twice.
 */
#include "scopeaxis/scopeaxiswnd.h"

#include <QCoreApplication>
#include <QPainter>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/paramdlg.h"
#include "scopeaxis/scopedecode.h"
#include "scopeaxis/trigsetdlg.h"
#include "scopebase/progressdlg.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kToolHeight = 30;
constexpr int kLowerHeight = 150;
constexpr int kButtonHeight = 32;
constexpr int kMinVariables = 4;
constexpr int kProgressFull = 64;
constexpr int kGraphId = 0xFFFD;
// Texts.
constexpr int kTextRun = 419;
constexpr int kTextContinuous = 474;
constexpr int kTextTriggered = 475;
constexpr int kTextTriggerSettings = 25015;
constexpr int kTextRestore = 420;
constexpr int kTextCoefRange = 423;
constexpr int kTextCoefTooSmall = 425;
constexpr int kTextStopFailed = 426;
constexpr int kTextNoChannel = 427;
constexpr int kTextStartFailed = 429;
constexpr int kTextOffline = 350;
constexpr int kTextNoAddress = 477;
constexpr int kTextNoLayout = 478;
constexpr int kTextAlreadyRunning = 479;
constexpr int kTextTriggerFailed = 480;
constexpr int kTextConfigFailed = 481;
// The box of a sampling that the drive ended (the data stopped coming).
constexpr int kTextTimeout = 41000;

// The simulator's drive and its channel set.
const char* const kSimProductLine = "RZ";
const char* const kSimSeries = "210";
constexpr int kSimVariables = 12;
constexpr int kSimFirstHighId = 128;  // variables 3 and up: ids 128..136
constexpr int kSimVariableTexts[9] = {463, 464, 465, 466, 467, 468, 469, 470, 471};
const char* const kSimVariableUnits[9] = {"(p)", "(p)", "(p)", "(rpm)", "(rpm)", "(rpm)", "(%)", "(%)", "(V)"};
constexpr int kSimBitChannels = 5;
constexpr int kSimBitChannelText = 472;
constexpr int kSimTriggers = 10;
constexpr int kSimTriggerText = 473;
constexpr int kSimFirstTriggerId = 80;
constexpr float kSimScale = 0.1f;
constexpr int kSimDecimals = 1;
constexpr int kSimMinimum = -1000;
constexpr int kSimMaximum = 1000;
constexpr float kSimIntervalMs = 1.0f;
constexpr int kSawStartRange = 100;

// Builds the lists that a drive's function codes supply otherwise. The names are composed here
// once, so the language texts must be loaded before; CreateOscWnd sees to that.
std::unique_ptr<tagOscParInfo> BuildSimulatorChannels() {
  auto info = std::make_unique<tagOscParInfo>();
  for (int i = 0; i < kSimVariables; ++i) {
    tagChannelPar v;
    // The first three ids equal their index, then they jump: i = 3 gives 128 and i = 11 gives 136.
    v.id = i <= 2 ? i : kSimFirstHighId + i - 3;
    v.name = i == 0   ? QStringLiteral("NULL")
             : i == 1 ? QStringLiteral("DI")
             : i == 2 ? QStringLiteral("DO")
                      : LanText(kSimVariableTexts[i - 3]) + kSimVariableUnits[i - 3];
    v.signedFlag = 1;
    v.scale = kSimScale;
    v.decimals = kSimDecimals;
    v.minimum = kSimMinimum;
    v.maximum = kSimMaximum;
    info->channels.push_back(v);
  }
  for (int n = 1; n <= kSimBitChannels; ++n) {
    tagBitChannel b;
    b.flag = 1;
    // n = 1 to 5 gives the ids 3 to 7, which lie between the variables' 0 to 2 and 128 upwards.
    b.id = n + 2;
    b.name = "Bit" + LanText(kSimBitChannelText) + QString::number(n);
    for (int bit = 0; bit < kBitChannelBits; ++bit) b.bits[bit] = b.name + ":" + QString::asprintf("Bit%d", bit + 1);
    info->bitChannels.push_back(b);
  }
  for (int k = 1; k <= kSimTriggers; ++k) {
    // k = 1 to 10 gives DI1 to DI10 with the ids 80 to 89.
    info->triggers.push_back({QString::asprintf("DI%d", k) + LanText(kSimTriggerText), kSimFirstTriggerId + k - 1});
  }
  return info;
}

}  // namespace

CScopeAxisWnd::CScopeAxisWnd(QWidget* parent, const SamplerTimings& timings) : QWidget(parent), timings_(timings) {
  // The sampler works on graph_ and on this window's handle, so its threads must end before either
  // goes away; Shutdown takes care of it.
  sampler_ = std::make_unique<CScopeSampler>(&graph_, HWND(this), timings);
  demo_ = std::make_unique<CScopeDemoFeeder>();
  progress_ = std::make_unique<CSampProgress>(this, HWND(this));
  // The automatic range of a stream, which has no end to range at: the
  // channels are ranged again whenever their shown samples leave the view.
  inView_.setInterval(static_cast<int>(timings_.redrawMs));
  connect(&inView_, &QTimer::timeout, this, [this] {
    // The panels are tested as well as running_, because Shutdown deletes them and sets them to
    // null.
    if (running_ && chn_ && tool_ && tool_->AutoRange()) chn_->KeepChannelsInView();
  });
}

CScopeAxisWnd::~CScopeAxisWnd() { Shutdown(); }

void CScopeAxisWnd::Shutdown() {
  // The destructor calls this too, so a second run after an explicit call must do nothing.
  if (shutDown_) return;
  shutDown_ = true;
  inView_.stop();
  // The result is ignored: the teardown goes on whether or not the drive accepts the stop.
  if (running_ && device_.dataSrv) device_.dataSrv->StopOsc(true);
  running_ = false;
  if (attached_ && device_.dataSrv) {
    device_.dataSrv->DetachObServer(sampler_.get());
    attached_ = false;
  }
  // Detached first: no record reaches the sampler while its threads end.
  demo_->Stop();
  // Must come before the panels are deleted: the save function set in CreateChildren calls into
  // tool_.
  sampler_->Stop();
  // The panels save their settings while the graph's curves still exist.
  delete tool_;
  tool_ = nullptr;
  delete chn_;
  chn_ = nullptr;
}

// Accepts a drive only if it has a data service, a data folder, at least kMinVariables variables
// and both terminal lists. device_ is filled even when the answer is false; CreateOscWnd then
// deletes the window.
bool CScopeAxisWnd::BindDevice(const SCOPE_DEVICE& device) {
  device_ = device;
  if (!device.dataSrv || device.dataFolder.isEmpty() || !device.funCodes) return false;
  const tagOscParInfo* info = device.funCodes->GetOscParInfoPtr();
  if (!info || info->channels.size() < static_cast<std::size_t>(kMinVariables)) return false;
  if (!device.funCodes->GetDITermsListPtr() || !device.funCodes->GetDOTermsListPtr()) return false;
  info_ = device.funCodes->GetOscParInfoPtr();
  return true;
}

bool CScopeAxisWnd::BindSimulator(const QString& name) {
  simulator_ = true;
  device_ = SCOPE_DEVICE();
  device_.name = name;
  device_.dataFolder = GetAppDirectory();
  device_.productLine = QString::fromLatin1(kSimProductLine);
  device_.series = QString::fromLatin1(kSimSeries);
  // simInfo_ owns the lists, info_ only points into them, so simInfo_ has to live as long as the
  // panels use them.
  simInfo_ = BuildSimulatorChannels();
  info_ = simInfo_.get();
  return true;
}

bool CScopeAxisWnd::CreateChildren() {
  graphHost_ = new QWidget(this);
  SetDlgCtrlID(graphHost_, 17001);
  // On failure created_ is not set, so LayoutControls leaves the panels and buttons that do not
  // exist yet alone.
  if (!graph_.CreateWaveWnd(0, graphHost_, QRect(0, 0, 100, 100))) return false;
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  tagOscParInfo* info = info_;
  CHN_CONTEXT ctx;
  ctx.graph = &graph_;
  ctx.dataSrv = device_.dataSrv;
  ctx.variables = &info->channels;
  ctx.bitChannels = &info->bitChannels;
  ctx.triggers = &info->triggers;
  ctx.diTerms = device_.funCodes ? device_.funCodes->GetDITermsListPtr() : nullptr;
  ctx.doTerms = device_.funCodes ? device_.funCodes->GetDOTermsListPtr() : nullptr;
  ctx.settingsFolder = device_.dataFolder;
  chn_ = new CChnDlg(this, ctx);
  tool_ = new CParamDlg(this);
  sampler_->SetSaveFunction([this](const SCOPE_SNAPSHOT& snapshot) { tool_->SaveSnapshot(snapshot); });
  const int ids[4] = {IDC_CONTINUOUS, IDC_TRIGGERED, IDC_TRIGGER_SETTINGS, IDC_RESTORE};
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new CZelkButton(this, ids[i]);
    ApplyOscButtonStyle(buttons_[i]);
  }
  // Set before LayoutControls below, which returns at once without it.
  created_ = true;
  SetButtonTexts();
  if (device_.dataSrv) {
    // Attached only now, when the panels and the save function that records may lead to are in
    // place. attached_ tells Shutdown that there is something to detach.
    device_.dataSrv->AttachObServer(sampler_.get());
    attached_ = true;
  }
  LayoutControls();
  return true;
}

void CScopeAxisWnd::SetButtonTexts() {
  graph_.SetWndHandle(HWND(this));
  buttons_[0]->setText(LanText(kTextContinuous));
  buttons_[1]->setText(LanText(kTextTriggered));
  buttons_[2]->setText(LanText(kTextTriggerSettings));
  buttons_[3]->setText(LanText(kTextRestore));
  buttons_[3]->hide();
}

// Returns null when no existing button carries the id.
CZelkButton* CScopeAxisWnd::Button(int id) const {
  for (CZelkButton* b : buttons_) {
    if (b && GetDlgCtrlID(b) == id) return b;
  }
  return nullptr;
}

// Widths scale with the window while the heights are fixed. At 900 by 600 the scale s is 1 and the
// lower part starts at b = 450: the graph is 420 high, the channel panel 796 wide, and the buttons
// start at x = 800 with a width of 96. std::max keeps heights from turning negative in a small
// window.
void CScopeAxisWnd::LayoutControls() {
  if (!created_) return;
  const int w = width();
  const int h = height();
  const float s = static_cast<float>(w) / 900.0f;
  tool_->setGeometry(0, 0, w, kToolHeight);
  const int b = lowerHidden_ ? h : h - kLowerHeight;
  graphHost_->setGeometry(0, kToolHeight, w, std::max(0, b - kToolHeight));
  graph_.UpdateWndSize(QRect(0, 0, w, std::max(0, b - kToolHeight)));
  chn_->setGeometry(2, b + 2, static_cast<int>(800 * s) - 4, std::max(0, h - b - 4));
  const int bx = w - static_cast<int>(100 * s);
  const int bw = static_cast<int>(100 * s) - static_cast<int>(4 * s);
  // Placed from the bottom edge: tops 37 apart and a height of 32 leave gaps of 5, and the lowest
  // button ends 4 above the edge.
  buttons_[2]->setGeometry(bx, h - 110, bw, kButtonHeight);
  buttons_[1]->setGeometry(bx, h - 73, bw, kButtonHeight);
  buttons_[0]->setGeometry(bx, h - 36, bw, kButtonHeight);
}

void CScopeAxisWnd::resizeEvent(QResizeEvent*) {
  LayoutControls();
  update();
}

void CScopeAxisWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CScopeAxisWnd::ToggleLowerPanel() {
  lowerHidden_ = !lowerHidden_;
  chn_->setVisible(!lowerHidden_);
  // The fourth button is left out, since SetButtonTexts hides it and showing the panel again must
  // not bring it up.
  for (int i = 0; i < 3; ++i) buttons_[i]->setVisible(!lowerHidden_);
  LayoutControls();
}

// ---- sampling -----------------------------------------------------------------------------------

bool CScopeAxisWnd::CheckSampleInterval(bool skipRate) {
  // Tests the coefficient against its fixed range and, for a stream, against what the link can
  // carry. A lost connection or an unreadable base frequency also refuses the start, but without a
  // message from here.
  const int coef = chn_->GetSampCoef();
  if (coef < scope::kMinSampCoef || coef > scope::kMaxSampCoef) {
    ShowOscMessageLan(kTextCoefRange, OSC_MSG_ERROR,
                      QString::asprintf("%d---%d !  ", scope::kMinSampCoef, scope::kMaxSampCoef));
    return false;
  }
  // StartSampling sets skipRate for a triggered capture, so only the range counts there.
  if (skipRate) return true;
  if (!device_.dataSrv->GetConnectState()) return false;
  float hz = 1000.0f;
  if (!chn_->ReadBaseFrequency(&hz)) return false;
  // The rate of the link the service uses now.
  _Comm_Address_ address;
  device_.dataSrv->GetSysCommPara(address);
  const int baud = scope::LinkEquivalentBaud(address);
  if (baud <= 0) {
    ShowOscMessageLan(kTextNoAddress, OSC_MSG_ERROR);
    return false;
  }
  const int mode = chn_->GetDataFormat(false);
  if (mode < 0) {
    ShowOscMessageLan(kTextNoLayout, OSC_MSG_ERROR);
    return false;
  }
  // The coefficient goes to the drive as its clock divider, so the link sets a lower bound: a
  // higher base frequency or a slower link raises it.
  const int min = scope::MinStreamSampCoef(hz, baud, mode);
  if (coef >= min) return true;
  ShowOscMessageLan(kTextCoefTooSmall, OSC_MSG_WARNING, QString::asprintf(">=%d", min));
  return false;
}

// Clears what the last sampling left in the graph and the frames, so it must run while the sampler
// is stopped. The interval is fetched first: if that fails, the old curves stay.
bool CScopeAxisWnd::PrepareSampling() {
  float interval = kSimIntervalMs;
  if (!simulator_ && !chn_->GetSampInterval(&interval)) return false;
  graph_.SetSampInterval(interval);
  graph_.ClearAllData();
  sampler_->Frames().Reset();
  chn_->RefreshChannelNames();
  chn_->HideCompareCurves();
  return chn_->FillTimeWindows();
}

// A drive takes the way through StartSampling. The simulator is started here, as it has no
// connection, rate or configuration to check; a press while it runs stops it.
void CScopeAxisWnd::OnContinuousButton() {
  if (!simulator_) {
    StartSampling(false);
    return;
  }
  if (running_) {
    StopSampling(true);
    return;
  }
  if (!PrepareSampling()) return;
  SCOPE_CHANNEL channels[4];
  chn_->FillSamplerChannels(channels);
  sampler_->SetChannels(channels);
  // The demo curves take the way of a drive's stream in the layout shown.
  layoutCode_ = std::max(0, chn_->GetDataFormat(false));
  // The sampler starts first, because the demo thread delivers its first record at once. A
  // negative format, which means no layout, has become code 0 above.
  sampler_->Start(layoutCode_, true);
  // The start phase lies between 0 and 99; the generator turns a phase above 20 into -20 at the
  // first sample.
  demo_->Start(sampler_.get(), channels, static_cast<float>(std::rand() % kSawStartRange), timings_.demoMs);
  running_ = true;
  SetRunState(RUN_CONTINUOUS);
}

// Serves both buttons of a drive, and a press while running stops the sampling. Otherwise the
// checks come first, then trigger, configuration, sampler and StartOsc in this order. running_ is
// set only after StartOsc has succeeded, so an early return leaves the window idle.
void CScopeAxisWnd::StartSampling(bool triggered) {
  if (simulator_) return;  // the simulator records no captures
  if (running_) {
    StopSampling(true);
    return;
  }
  // active[0] holds the number of channels and the entries after it their channel numbers, which
  // is how the loop below reads them.
  int active[5] = {};
  if (chn_->GetActiveChannels(active) != 0) {
    ShowOscMessageLan(kTextNoChannel, OSC_MSG_WARNING);
    return;
  }
  CDataSrvBase* srv = device_.dataSrv;
  if (!srv->GetConnectState()) {
    ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING);
    return;
  }
  // running_ covers only this window's sampling; the service can be busy with another one.
  if (srv->GetOscRunnigState()) {
    ShowOscMessageLan(kTextAlreadyRunning, OSC_MSG_WARNING);
    return;
  }
  // The coefficient is checked first, so that a refusal does not cost the user the curves
  // PrepareSampling clears.
  if (!CheckSampleInterval(triggered) || !PrepareSampling()) return;
  if (triggered) {
    trigger_.byFlags = 0x3F;
    if (srv->SetOscTrigger(&trigger_) == -1) {
      ShowOscMessageLan(kTextTriggerFailed, OSC_MSG_ERROR);
      return;
    }
  }
  SERVO_OSC_CONFIG config;
  config.nMode = chn_->GetDataFormat(triggered);
  config.wClockDiv = static_cast<WORD>(chn_->GetSampCoef());
  for (int i = 1; i <= active[0]; ++i) {
    const int ch = active[i];
    const CHN_ENTRY& e = chn_->Entry(ch);
    const int id =
        e.kind == scope::CHN_BITS ? (e.bitChannel ? e.bitChannel->id : 0) : (e.variable ? e.variable->id : 0);
    // Indexed by channel number, not by i: with channels 0 and 2 active, entries 0 and 2 are set.
    // An entry without a variable or bit channel gives 0, and only the low byte of an id is sent.
    config.bySelector[ch] = static_cast<BYTE>(id & 0xFF);
  }
  config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE | SERVO_OSC_CONFIG::WRITE_DIVIDER | SERVO_OSC_CONFIG::WRITE_CHANNELS;
  if (srv->SetOscConfig(&config) == -1) {
    ShowOscMessageLan(kTextConfigFailed, OSC_MSG_ERROR);
    return;
  }
  SCOPE_CHANNEL channels[4];
  chn_->FillSamplerChannels(channels);
  sampler_->SetChannels(channels);
  layoutCode_ = config.nMode;
  if (!triggered) tool_->PrepareAutoSave();
  // The sampler runs before the drive starts, so that no record is missed.
  sampler_->Start(layoutCode_, !triggered);
  CLog::Instance()->Debug("伺服启动示波\n");
  if (srv->StartOsc() != kSrvOk) {
    // running_ and the buttons have not changed yet, so only the sampler has to be taken back.
    sampler_->Stop();
    ShowOscMessageLan(kTextStartFailed, OSC_MSG_ERROR);
    return;
  }
  // Set before SetRunState, which can open the progress dialog: a stop or finish message handled
  // while it is up must find the sampling running.
  running_ = true;
  SetRunState(triggered ? RUN_TRIGGERED : RUN_CONTINUOUS);
}

// The common end of a sampling, which sends nothing to the drive. The feeder stops before the
// sampler it feeds, and the channels are ranged last, when no thread adds samples any more.
void CScopeAxisWnd::FinishSampling() {
  running_ = false;
  demo_->Stop();
  sampler_->Stop();  // every thread of the sampling has ended when this returns
  SetRunState(RUN_IDLE);
  if (tool_->AutoRange()) chn_->AutoRangeChannels();
  graph_.UpdateWnd();
}

// With request set, the drive is told to stop first. If it refuses, the sampling stays marked as
// running, so the user can try again.
void CScopeAxisWnd::StopSampling(bool request) {
  if (!running_) return;
  if (request && !simulator_) {
    CLog::Instance()->Debug("伺服停止示波器\n");
    if (device_.dataSrv->StopOsc(true) == -1) {
      ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
      return;
    }
  }
  FinishSampling();
}

// Puts timer, buttons and panels into one state. The button that started the sampling stays
// enabled, since pressing it again is the way to stop; the others are locked.
void CScopeAxisWnd::SetRunState(int state) {
  runState_ = state;
  // Only a stream needs ranging on the way; a capture is ranged once in FinishSampling.
  if (state == RUN_CONTINUOUS) inView_.start();
  else inView_.stop();
  CZelkButton* cont = buttons_[0];
  CZelkButton* trig = buttons_[1];
  CZelkButton* settings = buttons_[2];
  switch (state) {
    case RUN_IDLE:
      cont->setText(LanText(kTextContinuous));
      cont->setEnabled(true);
      trig->setText(LanText(kTextTriggered));
      trig->setEnabled(true);
      settings->setEnabled(true);
      chn_->EnableForSampling(false);
      tool_->EnableForSampling(false);
      // Closes the dialog a triggered sampling has opened; after a stream it is not visible.
      if (progress_->isVisible()) progress_->EndDialog(IDCANCEL);
      break;
    case RUN_CONTINUOUS:
      cont->setText(LanText(kTextRun));
      trig->setEnabled(false);
      settings->setEnabled(false);
      chn_->EnableForSampling(true);
      tool_->EnableForSampling(true);
      break;
    case RUN_TRIGGERED:
      cont->setEnabled(false);
      trig->setText(LanText(kTextRun));
      settings->setEnabled(false);
      chn_->EnableForSampling(true);
      tool_->EnableForSampling(true);
      if (!progress_->isVisible()) progress_->DoModal();
      break;
    default: break;
  }
}

// The dialog works on trigger_ itself, which StartSampling sends to the drive at the next
// triggered start.
void CScopeAxisWnd::OnTriggerSettings() {
  std::vector<TRIG_VAR> list;
  chn_->BuildTriggerSources(list);
  CTrigSetDlg dlg(&trigger_, list, chn_->GetTriggerDepth(), this);
  dlg.DoModal();
}

LRESULT CScopeAxisWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY:
      switch (static_cast<int>(wParam)) {
        case IDC_CONTINUOUS: OnContinuousButton(); break;
        case IDC_TRIGGERED: StartSampling(true); break;
        case IDC_TRIGGER_SETTINGS: OnTriggerSettings(); break;
        case IDC_RESTORE:
          graph_.Restore();
          graph_.UpdateWnd();
          break;
        default: break;
      }
      return 0;
    case WM_GRAPH_CURSOR_CLOSED:
      if (tool_) tool_->ResetCursorButton();
      return 0;
    case WM_OSC_STOP:
      // A nonzero lParam asks for a stop that still has to reach the drive; zero reports one that
      // has already ended.
      if (lParam != 0) {
        StopSampling(true);
      } else if (running_) {
        // The drive's data stopped coming: the service has ended the sampling.
        FinishSampling();
        MessageBox(this, LanText(kTextTimeout), QCoreApplication::applicationName(), MB_OK);
      }
      return 0;
    case WM_OSC_PROGRESS:
      if (progress_->isVisible()) {
        // lParam counts up to 64, so 16 gives 1600 / 64 = 25 percent; the integer division rounds
        // down, and 63 shows 98.
        const int percent = static_cast<int>(static_cast<double>(lParam) * 100.0) / kProgressFull;
        progress_->SetProgressText(QString::asprintf("%d%%", percent));
        progress_->SetPos(percent);
      }
      return 0;
    case WM_OSC_FINISHED:
      // The message can arrive after the user has stopped the sampling; it is ignored then.
      if (running_) FinishSampling();
      return 0;
    default: return 0;
  }
}
