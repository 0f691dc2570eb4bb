/*
 * Runs a scope window that samples a drive continuously through a stream or records on a trigger
 * and then uploads the result. Each start checks the connection and settings, prepares the graph
 * and switches the controls; the upload thread reports back by posted messages, which OnMessage
 * hands to the upload handlers. The fields running_, mode_ and action_ tell those handlers which
 * run they belong to. EndCapture is the common way back to idle: it stops sink and upload before
 * the controls are enabled again. Files opened from the tool strip share ApplyTriggerConfig with
 * uploads.
 */
#include "scopebase/tq210wnd.h"

#include <QCoreApplication>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/progressdlg.h"
#include "scopebase/scopesupport.h"
#include "scopebase/tq210chndlg.h"
#include "scopebase/tq210paramdlg.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kSimMaximum = 0xFFFF;
constexpr int kTextStop = 419;
constexpr int kTextContinuous = 474;
constexpr int kTextOffline = 350;
constexpr int kTextBadBaud = 424;
constexpr int kTextStopFailed = 426;
constexpr int kTextNoChannel = 427;
constexpr int kTextConfigFailed = 725;
// Continuous sampling: the destination table's first entry and the cache time of 60 frames.
constexpr int kFramesCached = 60;
// These indices go into OSC_CONFIG::wBaud in place of the rate itself.
constexpr WORD kBaudIndex19200 = 1;
constexpr WORD kBaudIndex57600 = 2;
constexpr WORD kBaudIndexOther = 3;

}  // namespace

// Frame time in milliseconds. A result of 0 marks a rate without continuous sampling, and
// CheckMinInterval relies on that to refuse it.
int GetFrameTimeByBaud(int baud) {
  switch (baud) {
    case 19200: return 73;
    case 57600: return 27;
    case 115200: return 15;
    default: return 0;
  }
}

// The shortest sample interval in ms, such that the samples of one frame cover two frame times.
// For 19200 baud and 4 channels a frame holds 60 / 4 = 15 samples per channel, and 2 * 73 / 15 =
// 9.73 is rounded up to 10. More than 60 channels would leave no whole sample per frame and give
// 0.
int CalcMinInterval(int baud, int channels) {
  if (channels < 1) return 0;
  const int perFrame = kFramesCached / channels;
  if (perFrame < 1) return 0;
  return static_cast<int>(std::ceil(2.0 * GetFrameTimeByBaud(baud) / static_cast<double>(perFrame)));
}

CScopeTQ210Wnd::CScopeTQ210Wnd(QWidget* parent, const TQ210_BUILD& build, FAM_TRIG_MEMORY* memory,
                               const TQ210_TIMINGS& timings)
    : CFamScopeWnd(parent, timings.sink), build_(build), memory_(memory), timings_(timings) {
  upload_ = std::make_unique<CTrigUpload>(HWND(this), timings.upload);
  // The upload asks back through this function for a level's format, so variables_ has to be
  // filled before a trigger configuration is written or read.
  upload_->SetLevelFormat([this](int id, LEVEL_FORMAT& f) { return FindLevelFormat(id, f); });
  progress_ = std::make_unique<CUploadProgress>(this);
  progress_->setWindowFlag(Qt::Tool, true);
}

CScopeTQ210Wnd::~CScopeTQ210Wnd() { Shutdown(); }

// May run more than once; the destructor calls it too. Threads end before the panels are deleted,
// and the pointers are cleared because OnMessage still tests tool_.
void CScopeTQ210Wnd::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  StopThreads();
  upload_->Stop();
  progress_->hide();
  // The panel writes its settings while the curves still exist.
  delete tool_;
  tool_ = nullptr;
  delete chn_;
  chn_ = nullptr;
}

// ---- binding ----------------------------------------------------------------------------------

bool CScopeTQ210Wnd::BuildLists(const tagOscParInfo& info) {
  variables_.clear();
  triggers_.clear();
  for (const tagChannelPar& c : info.channels) {
    if (build_.moduleVariables ? c.moduleOscFlag != 0 : c.oscFlag != 0) variables_.push_back(c);
  }
  for (const tagChannelPar& c : info.channels) {
    if (c.triggerFlag != 0) triggers_.push_back({c.name, c.id, 1, c.minimum, c.maximum, c.scale});
  }
  return static_cast<int>(variables_.size()) >= build_.minVariables && !triggers_.empty();
}

// Returns false when the service, the data folder or a code table is missing, or when the lists
// come out too short. The device is stored in either case. The upload keeps working with the code
// list handed over here, so that list must outlive it.
bool CScopeTQ210Wnd::BindDevice(const SCOPE_DEVICE& device) {
  device_ = device;
  if (!device.dataSrv || device.dataFolder.isEmpty() || !device.funCodes) return false;
  appCodes_ = device.funCodes->GetOscAppFunCodePtr();
  const tagOscParInfo* info = device.funCodes->GetOscParInfoPtr();
  if (!appCodes_ || !info) return false;
  upload_->SetAppCodes(appCodes_);
  return BuildLists(*info);
}

bool CScopeTQ210Wnd::BindSimulator(const QString& name) {
  BindDemoDevice(name, kSimProductLine, kSimSeries);
  triggers_.clear();
  triggers_.push_back({LanText(55141), 0, 0, 0, kSimMaximum, 0.f});
  // The first variable is left out because the fixed entry above takes its place in the trigger
  // list. With no variables the loop does not run.
  for (std::size_t i = 1; i < variables_.size(); ++i) {
    const tagChannelPar& v = variables_[i];
    triggers_.push_back({v.name, v.id, 1, v.minimum, v.maximum, v.scale});
  }
  return true;
}

// On false the format is left untouched, so the caller's defaults hold.
bool CScopeTQ210Wnd::FindLevelFormat(int id, LEVEL_FORMAT& format) const {
  for (const tagChannelPar& v : variables_) {
    if (v.id != id) continue;
    format = {v.signedFlag, v.decimals, v.minimum, v.maximum};
    return true;
  }
  return false;
}

// ---- children and layout -------------------------------------------------------------------

CTq210ChnDlg* CScopeTQ210Wnd::MakeChannelPanel() { return new CTq210ChnDlg(this); }

// Builds the graph first, then the channel panel and then the tool strip, whose callbacks reach
// the panel through Channels().
bool CScopeTQ210Wnd::CreateChildren() {
  if (!CreateGraph()) return false;
  graph_.SetAutoRangeType(1);
  chn_ = MakeChannelPanel();
  chn_->Init();
  tool_ = new CTq210ParamDlg(this);
  if (build_.continuous) cont_ = AddButton(IDC_CONTINUOUS, LanText(kTextContinuous));
  settings_ = AddButton(IDC_TRIG_SETTINGS, LanText(55117));
  capture_ = AddButton(IDC_TRIG_CAPTURE, LanText(55129));
  read_ = AddButton(IDC_READ_DATA, LanText(55142));
  // Set only now because LayoutControls uses the panel and the buttons without testing them; a
  // resize that comes earlier is ignored.
  created_ = true;
  graph_.SetWndHandle(HWND(this));
  if (build_.continuous) AttachSink();
  LayoutControls();
  return true;
}

void CScopeTQ210Wnd::LayoutControls() {
  if (!created_) return;
  const int w = width();
  const int h = height();
  // Widths scale from a base of 850 while heights stay fixed. At width 1700 the factor is 2: the
  // panel is 2 * 750 - 4 = 1496 wide, and the buttons start at 1700 - 200 + 10 = 1510 with a width
  // of 180.
  const float s = static_cast<float>(w) / 850.0f;
  LayoutGraph(tool_, kLowerHeight, lowerCollapsed_);
  chn_->setGeometry(2, h - 148, static_cast<int>(s * 750) - 4, 146);
  const int d = static_cast<int>(s * 5);
  const int bx = w - static_cast<int>(s * 100) + d;
  const int bw = static_cast<int>(s * 100) - 2 * d;
  // Without the continuous button the other three move up, so that no gap is left in the column.
  if (cont_) {
    cont_->setGeometry(bx, h - 148, bw, 30);
    settings_->setGeometry(bx, h - 101, bw, 30);
  } else {
    settings_->setGeometry(bx, h - 136, bw, 30);
  }
  capture_->setGeometry(bx, cont_ ? h - 66 : h - 101, bw, 30);
  read_->setGeometry(bx, cont_ ? h - 31 : h - 66, bw, 30);
}

void CScopeTQ210Wnd::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CScopeTQ210Wnd::TogglePanel() {
  lowerCollapsed_ = !lowerCollapsed_;
  chn_->setVisible(!lowerCollapsed_);
  for (CZelkButton* b : buttons_) b->setVisible(!lowerCollapsed_);
  // The graph's height depends on lowerCollapsed_, so the layout has to be computed again.
  LayoutControls();
}

// ---- run states ---------------------------------------------------------------------------------

void CScopeTQ210Wnd::UpdateRunControls(int state) {
  runState_ = state;
  const bool idle = state == RUN_IDLE;
  if (cont_) {
    cont_->setEnabled(idle || state == RUN_CONTINUOUS);
    cont_->setText(LanText(state == RUN_CONTINUOUS ? kTextStop : kTextContinuous));
  }
  settings_->setEnabled(idle);
  capture_->setEnabled(idle || state == RUN_CAPTURE);
  capture_->setText(state == RUN_CAPTURE ? LanText(kTextStop) : LanText(55129));
  read_->setEnabled(idle || state == RUN_READ);
  read_->setText(state == RUN_READ ? LanText(kTextStop) : LanText(55142));
  chn_->LockSettings(idle ? 0 : 1);
  tool_->LockForSampling(idle ? 0 : 1);
}

// The end of a capture: every thread has ended when the controls come back.
void CScopeTQ210Wnd::EndCapture() {
  // Makes a second call harmless, for instance when a posted message arrives after the user has
  // stopped.
  if (!running_) return;
  if (!simulator_ && mode_ == MODE_TRIGGER) progress_->hide();
  running_ = false;
  sink_->Stop();
  upload_->Stop();
  // From here on the drive's codes can no longer be reached, so handlers that still need them must
  // read before they call EndCapture.
  captureDrive_.reset();
  chn_->AutoRangeAll();
  graph_.UpdateWnd();
  UpdateRunControls(RUN_IDLE);
}

void CScopeTQ210Wnd::StopSampling() {
  if (!running_) return;
  if (!simulator_) {
    if (mode_ == MODE_TRIGGER) {
      // The drive is told to stop while captureDrive_ still exists; after that the thread is
      // joined.
      if (captureDrive_) upload_->StopTrigger(*captureDrive_);
      upload_->Stop();
      progress_->hide();
    } else if (device_.dataSrv->StopOsc(true) == -1) {
      ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
      return;
    }
  }
  EndCapture();
}

// ---- continuous sampling ------------------------------------------------------------------------

int CScopeTQ210Wnd::GetBaudRate() const {
  if (!device_.dataSrv) return 0;
  _Comm_Address_ address;
  device_.dataSrv->GetSysCommPara(address);
  return address.nBaudRate;
}

// Returns 1 if the chosen interval suits the baud rate and 0 after showing a message. The interval
// is cut to whole milliseconds before the comparison, so 9.9 does not meet a minimum of 10.
int CScopeTQ210Wnd::CheckMinInterval(int channels) {
  const int baud = GetBaudRate();
  if (GetFrameTimeByBaud(baud) == 0) {
    ShowOscMessageLan(kTextBadBaud, OSC_MSG_WARNING);
    return 0;
  }
  const int minimum = CalcMinInterval(baud, channels);
  if (static_cast<int>(chn_->GetSampInterval()) < minimum) {
    ShowOscMessage(LanText(55143).arg(minimum), OSC_MSG_WARNING);
    return 0;
  }
  return 1;
}

// The same button starts and stops, so a call during a run ends it.
void CScopeTQ210Wnd::StartContinuousSampling() {
  mode_ = MODE_CONTINUOUS;
  if (running_) {
    StopSampling();
    return;
  }
  // active_[0] holds the number of active channels and the entries after it their slot indices.
  if (chn_->GetActiveChannels(active_) == 0) {
    ShowOscMessageLan(kTextNoChannel, OSC_MSG_WARNING);
    return;
  }
  if (!simulator_) {
    if (!device_.dataSrv->GetConnectState()) {
      ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING, "\n");
      return;
    }
    if (!CheckMinInterval(active_[0])) return;
  }
  // The old curves are cleared only after the checks above, so a refused start leaves the last
  // recording on the screen.
  const float interval = chn_->GetSampInterval();
  graph_.SetSampInterval(interval);
  upload_->ResetBuffer();
  graph_.ClearAllData();
  graph_.ShowTrigInfo(0);
  trigIndex_ = -1;
  chn_->NameCurves();
  chn_->FillSpanCombo();
  if (simulator_) {
    running_ = true;
    UpdateRunControls(RUN_CONTINUOUS);
    StartDemo();
    return;
  }
  OSC_CONFIG config;
  const int baud = GetBaudRate();
  config.wBaud = baud == 19200 ? kBaudIndex19200 : baud == 57600 ? kBaudIndex57600 : kBaudIndexOther;
  const int ms = static_cast<int>(interval);
  config.wSampleInterval = static_cast<WORD>(ms);
  // There is a slot for each of the four channels; one without a variable keeps a default slot and
  // the address 0.
  std::vector<SINK_SLOT> sinkSlots(4);
  for (int ch = 0; ch < 4; ++ch) {
    const tagChnCurve& c = chn_->Slots()[ch];
    const int id = c.var ? c.var->id : kNoVariable;
    config.wChannelAddr[ch] = static_cast<WORD>(id == kNoVariable ? 0 : id);
    if (c.var) sinkSlots[static_cast<std::size_t>(ch)] = {c.curve, c.var->signedFlag != 0, c.var->decimals};
  }
  config.wRunMode = 0;
  config.wTokenMinInterval = static_cast<WORD>(GetFrameTimeByBaud(baud));
  config.nDestModule[0] = 1;
  // The cache time covers the samples of one frame: at 10 ms and 4 channels this is 10 * (60 / 4)
  // = 150 ms. The division comes first and drops any remainder, so the count per channel stays
  // whole.
  const int cached = active_[0] >= 1 && ms >= 0 ? ms * (kFramesCached / active_[0]) : 0;
  config.wBufferTime[0] = static_cast<WORD>(cached);
  config.dwWriteFlags = 0x7F;
  if (!StartStream([&] { return device_.dataSrv->SetOscConfig(&config) != -1; }, kTextConfigFailed,
                   std::move(sinkSlots), tool_->PrepareAutoSave()))
    return;
  // The controls switch only after the stream has started; a failed start leaves them idle.
  UpdateRunControls(RUN_CONTINUOUS);
}

// ---- trigger sampling -------------------------------------------------------------------------

std::shared_ptr<IOscAddressing> CScopeTQ210Wnd::MakeCaptureDrive() {
  return std::make_shared<CDeviceAddressing>(device_.dataSrv);
}

// ACTION_CAPTURE configures the drive and records anew, while ACTION_READ fetches what the drive
// already holds and takes the settings from there. Both then run the same upload. The simulator
// has no trigger sampling.
void CScopeTQ210Wnd::StartTriggerSampling(int action) {
  if (simulator_) return;
  if (running_) {
    StopSampling();
    return;
  }
  if (!device_.dataSrv->GetConnectState()) {
    ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING, "\n");
    return;
  }
  std::shared_ptr<IOscAddressing> drive = MakeCaptureDrive();
  if (!drive) return;
  action_ = action;
  mode_ = MODE_TRIGGER;
  upload_->ResetBuffer();
  graph_.ClearAllData();
  graph_.ShowTrigInfo(0);
  trigIndex_ = -1;
  if (action == ACTION_CAPTURE) {
    chn_->NameCurves();
    if (chn_->GetActiveChannels(active_) == 0) {
      ShowOscMessage(LanText(55144), OSC_MSG_WARNING);
      return;
    }
    // A recording still armed in the drive is stopped before its settings are written.
    if (!upload_->StopTrigger(*drive)) {
      ShowOscMessage(LanText(55145), OSC_MSG_ERROR);
      return;
    }
    CAPTURE_CONFIG config;
    for (int ch = 0; ch < 4; ++ch) {
      const tagChnCurve& c = chn_->Slots()[ch];
      // The ids, like trigCoef_ below, are kept because OnUploadFinished needs them after the
      // upload, when the panel is no longer asked. An empty channel is sent as kNoVariable here,
      // not as 0 as in the stream.
      channelIds_[ch] = c.var ? c.var->id : kNoVariable;
      config.channelIds[ch] = channelIds_[ch];
    }
    trigCoef_ = chn_->GetSampCoef(mode_);
    config.coef = trigCoef_;
    config.trig = trig_;
    int failing = 0;
    if (!upload_->WriteTriggerConfig(*drive, config, &failing)) {
      ShowOscMessage(LanText(55146).arg(failing), OSC_MSG_ERROR);
      return;
    }
  }
  // Set before the thread starts, because the handlers of its messages test running_ and use
  // captureDrive_. The action is passed on as the run state, so the ACTION_ values must equal
  // their RUN_ counterparts.
  captureDrive_ = drive;
  running_ = true;
  UpdateRunControls(action);
  upload_->Start(drive);
}

// A wParam of 1 opens the progress display, 2 hides it, and any other value brings the number of
// words received in lParam.
void CScopeTQ210Wnd::OnUploadProgress(WPARAM wParam, LPARAM lParam) {
  if (wParam == 1) {
    // A message posted before a stop may arrive after it; testing running_ keeps the display from
    // coming back.
    if (running_ && !progress_->isVisible()) {
      progress_->show();
      progress_->SetPercent(0);
    }
    return;
  }
  if (wParam == 2) {
    progress_->hide();
    return;
  }
  if (progress_->isVisible()) progress_->SetPercent(UploadPercent(static_cast<int>(lParam), upload_->ExpectedWords()));
}

void CScopeTQ210Wnd::OnUploadFailed(LPARAM lParam) {
  if (!running_) return;
  // The capture ends before the message box opens, so the controls are already idle while the user
  // reads it.
  EndCapture();
  if (lParam <= 0) {
    MessageBox(this, LanText(55147) + uploadresult::Text(static_cast<int>(lParam)), QString(), MB_OK | MB_ICONERROR);
  }
}

// lParam is the word count from the header, 0 for an empty recording, or negative when the upload
// broke off. Only a positive count leads on to the settings and the decoding.
void CScopeTQ210Wnd::OnUploadFinished(LPARAM lParam) {
  if (!running_) return;
  upload_->Stop();  // the thread posted this as its last step
  if (lParam < 0) {
    EndCapture();
    return;
  }
  if (lParam == 0) {
    EndCapture();
    ShowOscMessage(LanText(55148), OSC_MSG_INFO);
    return;
  }
  // Works on a copy filled with the current settings: a capture reads back just part of them, and
  // a failed read leaves the members as they were.
  CAPTURE_CONFIG config;
  for (int ch = 0; ch < 4; ++ch) config.channelIds[ch] = channelIds_[ch];
  config.coef = trigCoef_;
  config.trig = trig_;
  int failing = 0;
  if (!captureDrive_ || !upload_->ReadTriggerConfig(*captureDrive_, action_, config, &failing)) {
    EndCapture();
    ShowOscMessage(LanText(55149).arg(failing), OSC_MSG_ERROR);
    return;
  }
  for (int ch = 0; ch < 4; ++ch) channelIds_[ch] = config.channelIds[ch];
  trigCoef_ = config.coef;
  trig_ = config.trig;
  // The settings go first because they fix active_ and the variables, by which DecodeUpload splits
  // the columns. A result of 0 skips the decoding.
  if (ApplyTriggerConfig(action_) == 1) {
    DecodeUpload();
    // Repeated after decoding, because the trigger index depends on the graph's data length, which
    // DecodeUpload has just set.
    if (trig_[TRIG_SETTINGS::OBJECT_A] == kFaultTriggerObject) ShowFaultTrigInfo(trig_[TRIG_SETTINGS::FAULT_CODE]);
  }
  EndCapture();
}

// Spreads trig_, trigCoef_ and channelIds_ to the panel and the graph. Under ACTION_READ the
// channels and the multiple come from the drive or a file and are set in the panel as well; after
// a capture the panel already holds them. Returns 0 if none of the ids gives an active channel.
int CScopeTQ210Wnd::ApplyTriggerConfig(int action) {
  const int hz = trig_[TRIG_SETTINGS::CARRIER_HZ];
  // Frequency to period in microseconds: 8000 Hz gives 125. A frequency of 0 keeps the former
  // period.
  if (hz != 0) chn_->CarrierPeriodUs() = 1000000.0f / static_cast<float>(hz);
  if (action == ACTION_READ) chn_->SetSampCoef(MODE_TRIGGER, trigCoef_);
  chn_->UpdateUnitLabel();
  graph_.SetSampInterval(chn_->GetSampInterval());
  chn_->FillSpanCombo();
  if (trig_[TRIG_SETTINGS::OBJECT_A] == kFaultTriggerObject) ShowFaultTrigInfo(trig_[TRIG_SETTINGS::FAULT_CODE]);
  if (action != ACTION_READ) return 1;
  for (int ch = 0; ch < 4; ++ch) chn_->SelectChannelVar(ch, channelIds_[ch]);
  // Counts again after the selection above, so that active_ fits the new channels when the upload
  // is decoded.
  if (chn_->GetActiveChannels(active_) == 0) {
    ShowOscMessage(LanText(55150), OSC_MSG_WARNING);
    return 0;
  }
  chn_->NameCurves();
  return 1;
}

// The upload holds columns for the active channels alone, in the order of active_. Column i
// therefore belongs to slot active_[i + 1], and the arrays are packed without gaps for unused
// channels.
void CScopeTQ210Wnd::DecodeUpload() {
  const int n = active_[0];
  CCurveBase* curves[4] = {};
  bool isSigned[4] = {};
  int decimals[4] = {};
  for (int i = 0; i < n; ++i) {
    const tagChnCurve& c = chn_->Slots()[active_[i + 1]];
    curves[i] = c.curve;
    isSigned[i] = c.var && c.var->signedFlag != 0;
    decimals[i] = c.var ? c.var->decimals : 0;
  }
  upload_->DecodeIntoGraph(graph_, n, curves, isSigned, decimals);
}

// Call it after the data length is set, since the trigger position is derived from that length.
void CScopeTQ210Wnd::ShowFaultTrigInfo(int code) {
  graph_.ShowTrigInfo(1);
  trigIndex_ = FaultTriggerIndex(graph_.GetCurDataLen());
  graph_.SetTrigIndex(trigIndex_);
  graph_.SetTrigSource(LanText(55151));
  graph_.SetTrigFaultCode(LanText(55152).arg(code));
}

void CScopeTQ210Wnd::OnTrigSettings() {
  // The dialog gets a pointer to trig_, so the next capture uses what it stores there.
  CFamTrigSetDlg dlg(triggers_, &trig_, memory_, this);
  if (dlg.DoModal() == IDOK) chn_->UpdateUnitLabel();
}

// ---- messages ---------------------------------------------------------------------------------

LRESULT CScopeTQ210Wnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY:
      switch (static_cast<int>(wParam)) {
        case IDC_CONTINUOUS:
          if (build_.continuous) StartContinuousSampling();
          break;
        case IDC_TRIG_SETTINGS: OnTrigSettings(); break;
        case IDC_TRIG_CAPTURE: StartTriggerSampling(ACTION_CAPTURE); break;
        case IDC_READ_DATA: StartTriggerSampling(ACTION_READ); break;
        default: break;
      }
      return 0;
    case WM_GRAPH_CURSOR_CLOSED:
      if (tool_) tool_->ResetCursorButton();
      return 0;
    case WM_OSC_STOP:
      // The same message carries two cases: a request to stop, which still has to stop the drive,
      // and the notice that the stream has already ended, where cleaning up is enough.
      if (lParam == OSC_STOP_ASKED) {
        StopSampling();
      } else if (running_ && mode_ == MODE_CONTINUOUS) {
        // The drive's stream stopped: the service has ended the sampling.
        EndCapture();
        MessageBox(this, LanText(55153), QString(), MB_OK);
      }
      return 0;
    // Despite its name this message reports a failed upload; the percentage travels in
    // WM_OSC_UPLOAD_PROGRESS.
    case WM_OSC_PROGRESS: OnUploadFailed(lParam); return 0;
    case WM_OSC_FINISHED: OnUploadFinished(lParam); return 0;
    case WM_OSC_UPLOAD_PROGRESS: OnUploadProgress(wParam, lParam); return 0;
    default: return 0;
  }
}
