/*
 * Owns the state of the oscilloscope window and runs its recordings. A bind call fills the
 * variable and trigger lists from a device or the simulator, and CreateChildren then builds graph,
 * pages and buttons on top of them. StartCapture checks the link, writes the trigger setup if a
 * new recording is wanted and starts the upload object, which reports back through OnMessage. A
 * finished upload has its settings read back and applied before the samples are decoded into the
 * curves. EndCapture is the common way back to idle for success, failure and stop.
 */
#include <QPushButton>
#include <QTabWidget>
#include <atomic>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "scopebase/inifile.h"
#include "scopebase/oscini.h"
#include "scopebase/progressdlg.h"
#include "scopebase/scopesupport.h"
#include "scopegang/scopegangwnd.h"
#include "textbank/lanservices.h"
#include "waveview/graphmessages.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// Shared by the whole process and read each time a window is created. EnableSimulator clears it,
// and nothing sets it again.
std::atomic<bool> g_deviceMode{true};

constexpr int kGraphId = 65533;
constexpr int kMinModuleVariables = 2;
constexpr int kSimulatorVariables = 10;
constexpr int kTextDemoFirst = 406;
constexpr int kTextNoTrigger = 1044;
constexpr int kSimulatorMaximum = 65535;
const char* const kRectifier = "Rectifier";

}  // namespace

CScopeGangWnd::CScopeGangWnd(QWidget* parent, const GANG_TIMINGS& timings) : CScopeColumnWnd(parent) {
  upload_ = std::make_unique<CTrigUpload>(HWND(this), timings.upload);
  // The upload object asks this window how a trigger variable's level is to be formatted, so the
  // lists have to be bound before a trigger setup is written.
  upload_->SetLevelFormat([this](int id, LEVEL_FORMAT& f) { return FindLevelFormat(id, f); });
  upload_->SetBothLevelsFormatted(true);
}

// The order matters: first no more rename calls, then the drive's trigger is stopped while its
// address is still held, then the upload, and the settings last.
CScopeGangWnd::~CScopeGangWnd() {
  // Asking Exists first keeps the shutdown from calling Instance on a manager that is not there.
  if (renames_ && CSingleton<CLogicManage>::Exists()) {
    CSingleton<CLogicManage>::Instance()->RemoveSubScriberForDriveState(this);
  }
  if (running_ && !simulator_) {
    if (captureDrive_) upload_->StopTrigger(*captureDrive_);
  }
  running_ = false;
  upload_->Stop();
  // The pages are child widgets, which Qt deletes after this body, so their values can still be
  // read here. A window whose creation failed saves nothing.
  if (created_ && !simulator_) SaveSettings();
}

// ---- binding -----------------------------------------------------------------------------------

bool CScopeGangWnd::TakeDescription(const tagOscParInfo* info) {
  // Cleared before the null check, so a missing description leaves empty lists and not those of an
  // earlier binding.
  list_.clear();
  triggers_.clear();
  if (!info) return false;
  for (const tagChannelPar& p : info->channels) {
    // The two flags are independent: a variable may go into the channel list, the trigger list,
    // both or neither.
    if (p.moduleOscFlag) list_.push_back(p);
    if (p.triggerFlag) triggers_.push_back({p.name, p.id, 1, p.minimum, p.maximum, p.scale});
  }
  return true;
}

// Takes over a device and refuses it when the data service, the folder, the modules or the
// function codes are missing. It must succeed before CreateChildren, which builds its grids from
// these lists.
bool CScopeGangWnd::BindDevice(const SCOPE_DEVICE& device) {
  simulator_ = false;
  device_ = device;
  if (!device_.dataSrv || device_.dataFolder.isEmpty() || device_.modules.empty()) return false;
  // The application codes come from the first module even if that is a rectifier; the loop for the
  // description skips rectifiers.
  CFunCodeInterface* first = device_.modules[0].funCodes;
  if (!first || !first->GetOscAppFunCodePtr()) return false;
  appCodes_ = first->GetOscAppFunCodePtr();
  upload_->SetAppCodes(appCodes_);
  // The first module that is not a rectifier and offers two channel
  // variables gives the description; else the last one looked at.
  const tagOscParInfo* chosen = nullptr;
  bool any = false;
  for (const SCOPE_MODULE& m : device_.modules) {
    if (m.kind == QLatin1String(kRectifier)) continue;
    any = true;
    const tagOscParInfo* info = m.funCodes ? m.funCodes->GetOscParInfoPtr() : nullptr;
    chosen = info;
    if (!info) continue;
    int n = 0;
    for (const tagChannelPar& p : info->channels) n += p.moduleOscFlag ? 1 : 0;
    if (n >= kMinModuleVariables) break;
  }
  if (!any) return false;
  TakeDescription(chosen);
  // The current module: the first that is not a rectifier.
  for (std::size_t i = 0; i < device_.modules.size(); ++i) {
    if (device_.modules[i].kind != QLatin1String(kRectifier)) {
      module_ = static_cast<int>(i);
      break;
    }
  }
  // A missing description and one without trigger variables both end here with an empty trigger
  // list, and the device is refused.
  return !triggers_.empty();
}

// Sets up a made-up device with one module and no function codes. The capture and trigger calls on
// a drive are skipped for it by the simulator_ checks.
bool CScopeGangWnd::BindSimulator(const QString& name) {
  simulator_ = true;
  device_ = SCOPE_DEVICE();
  device_.name = name;
  device_.dataFolder = GetAppDirectory();
  device_.productLine = QStringLiteral("TQ");
  device_.series = QStringLiteral("210");
  device_.modules.push_back({0, name, nullptr, QString()});
  list_.clear();
  triggers_.clear();
  triggers_.push_back({LanText(kTextNoTrigger), 0, 0, 0, kSimulatorMaximum, 0.0f});
  for (int i = 0; i < kSimulatorVariables; ++i) {
    tagChannelPar p;
    p.id = i;
    p.name = LanText(kTextDemoFirst + i);
    p.signedFlag = 1;
    list_.push_back(p);
    // Variable 0 stands for no channel and gets no trigger entry. With the "no trigger" line in
    // front, the ten variables give ten trigger entries.
    if (i > 0) triggers_.push_back({p.name, p.id, 1, 0, 0, 0.0f});
  }
  return true;
}

// Names in the order of device_.modules, so module_ is a valid index into this list.
QStringList CScopeGangWnd::AllModuleNames() const {
  QStringList names;
  for (const SCOPE_MODULE& m : device_.modules) names << m.name;
  return names;
}

// Leaves out rectifiers, so positions here can differ from module_; go through the name to get
// from one list to the other.
QStringList CScopeGangWnd::ScopeModuleNames() const {
  QStringList names;
  for (const SCOPE_MODULE& m : device_.modules) {
    if (m.kind != QLatin1String(kRectifier)) names << m.name;
  }
  return names;
}

// Returns a pointer into list_, which holds until the next binding rebuilds the list. An unbound
// slot (-1) or a position past the end gives null.
const tagChannelPar* CScopeGangWnd::SlotVar(int slot) const {
  if (slot < 0 || slot > 3) return nullptr;
  const int v = slots_[slot].var;
  if (v < 0 || v >= static_cast<int>(list_.size())) return nullptr;
  return &list_[static_cast<std::size_t>(v)];
}

// 0 means no channel. It is returned for an unbound slot as well as for a variable that itself has
// number 0.
int CScopeGangWnd::SlotNumber(int slot) const {
  const tagChannelPar* p = SlotVar(slot);
  return p ? p->id : 0;
}

int CScopeGangWnd::CaptureModuleId() const { return captureDrive_ ? captureDrive_->Module() : -1; }

// Searches the channel variables, not the trigger list, so a trigger variable that is not offered
// as a channel has no format. On false, `f` is left untouched.
bool CScopeGangWnd::FindLevelFormat(int id, LEVEL_FORMAT& f) const {
  if (id < 10) return false;
  for (const tagChannelPar& p : list_) {
    if (p.id == id) {
      f.signedFlag = p.signedFlag;
      f.decimals = p.decimals;
      f.minimum = p.minimum;
      f.maximum = p.maximum;
      return true;
    }
  }
  return false;
}

// ---- children ----------------------------------------------------------------------------------

bool CScopeGangWnd::CreateChildren() {
  graphHost_ = new QWidget(this);
  SetDlgCtrlID(graphHost_, 17029);
  if (!graph_.CreateWaveWnd(0, graphHost_, QRect(0, 0, 100, 100))) return false;
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  progress_ = std::make_unique<CUploadProgress>(this);
  for (int k = 0; k < 4; ++k) {
    // The dashes stand in until ApplyCurveNames puts in the names of the bound variables.
    QString name = QStringLiteral("---");
    CCurveBase* curve = graph_.CreateNewCurve(name, 0);
    if (!curve) {
      ShowOscMessageLan(398, OSC_MSG_ERROR);
      return false;
    }
    curve->SetLabel(QString::asprintf("CH%d", k + 1));
    curve->SetColor(kColours[k]);
    curve->Show(TRUE);
    curve->SetShowYScale(FALSE);
    slots_[k].curve = curve;
  }
  graph_.SetAutoRangeType(1);
  graph_.GetSampNumbArray(sampNumbers_);
  tabs_ = new QTabWidget(this);
  SetDlgCtrlID(tabs_, 0x3300);
  // Settings load after the curves exist, since ranges and units go into them, and before the
  // pages, whose constructors and BuildGrid read the span index and the slots.
  LoadSettings();
  chn_ = new CGangChnDlg(this);
  sel_ = new CGangSelDlg(this);
  tools_ = new CGangParamDlg(this);
  sel_->BuildGrid();
  chn_->BuildGrid();
  // The selection page is tab 0 and the channel page tab 1. SetRunState and OpenWaveFile switch to
  // the channel page by that number.
  tabs_->addTab(sel_, LanText(1042));
  tabs_->addTab(chn_, LanText(1043));
  // The coefficient goes into its field before the time spans are worked out, because
  // GetSampInterval reads the field and not coef_.
  sel_->SetSampCoef(coef_);
  sel_->ShowSampUnit();
  chn_->UpdateTimeSpans();
  chn_->UpdateModuleGroupName();
  for (int k = 0; k < 4; ++k) chn_->ApplyChannelSwitches(k);
  chn_->UpdateGroupVisibility();
  graph_.SetXSampNumb(sampNumbers_[sampNumbId_]);
  capture_ = new QPushButton(this);
  read_ = new QPushButton(this);
  SetDlgCtrlID(capture_, IDC_CAPTURE);
  SetDlgCtrlID(read_, IDC_READ);
  connect(capture_, &QPushButton::clicked, this, [this] { StartCapture(MODE_CAPTURE); });
  connect(read_, &QPushButton::clicked, this, [this] { StartCapture(MODE_READ); });
  graph_.SetWndHandle(HWND(this));
  SetRunState(MODE_IDLE);
  // From here on renames and module changes are passed to the pages, and the destructor saves the
  // settings.
  created_ = true;
  LayoutControls();
  CSingleton<CLogicManage>::Instance()->RegisterSubscriberForDriveState(this);
  renames_ = true;
  return true;
}

SCOPE_COLUMN_PARTS CScopeGangWnd::ColumnParts() {
  return {tools_, graphHost_, &graph_, tabs_, capture_, read_, nullptr};
}

void CScopeGangWnd::ToggleSideColumn() { ToggleColumn(); }

void CScopeGangWnd::DriveRename(QString newName, QString oldName, QString device) {
  // If the call came on another thread it is queued for the window's own thread and runs again
  // from the start there. The strings are captured by value because the queued call may outlive
  // the caller's.
  if (PostedToOwnThread([this, newName, oldName, device] { DriveRename(newName, oldName, device); })) return;
  if (device != device_.name || !created_) return;
  // The device's module list changes first, as both pages are then refreshed with the new name.
  RenameScopeModule(device_, newName, oldName);
  sel_->RefreshModuleList();
  chn_->RenameModuleGroup(newName, oldName);
}

void CScopeGangWnd::SetCurSelModule(int index) {
  if (created_) sel_->SelectModule(index);
}

void CScopeGangWnd::OpenTrigSettings() {
  CFamTrigSetDlg dlg(triggers_, &trig_, &trigMemory_, this);
  // The dialog works on trig_ through the pointer. After OK the time base may be another one, so
  // the unit beside the coefficient is written again.
  if (dlg.DoModal() == IDOK) sel_->ShowSampUnit();
}

// ---- settings ----------------------------------------------------------------------------------

void CScopeGangWnd::LoadSettings() {
  CIniFile ini;
  ini.SetFileName(oscini::FilePath(device_.dataFolder));
  ini.TakeSnapshot();
  const int count = static_cast<int>(list_.size());
  for (int k = 0; k < 4; ++k) {
    const QString section = QString::asprintf("CHANNEL_%02d", k + 1);
    int sel = 0;
    float maxValue = oscini::kDefaultMax;
    float minValue = oscini::kDefaultMin;
    oscini::ReadChannelSection(ini, section, count, sel, maxValue, minValue);
    // An empty list leaves the slot unbound (-1): a capture is then refused.
    slots_[k].var = sel;
    if (const tagChannelPar* p = SlotVar(k)) {
      QString unit = p->unit;
      slots_[k].curve->SetUnit(unit);
    }
    slots_[k].curve->SetViewRange(maxValue, minValue);
    slots_[k].curve->SetRange(maxValue, minValue);
  }
  int coef = 1;
  int span = oscini::kDefaultSpanId;
  oscini::ReadCoefAndSpan(ini, QStringLiteral("SING_SAMP_COEF"), 1, coef, span);
  coef_ = coef;
  sampNumbId_ = span;
  // A starting value: coefficient 3 gives 6 ms. ApplyUploadedConfig later sets the interval that
  // fits the time base.
  graph_.SetSampInterval(static_cast<float>(coef_) * 2.0f);
}

// Writes under the same file path and channel sections that LoadSettings reads, so a change to the
// naming has to be made in both.
void CScopeGangWnd::SaveSettings() {
  if (device_.dataFolder.isEmpty()) return;
  CIniFile ini;
  ini.SetFileName(oscini::FilePath(device_.dataFolder));
  ini.BeginWrites();
  for (int k = 0; k < 4; ++k) {
    const QString section = QString::asprintf("CHANNEL_%02d", k + 1);
    // Stored is the place in the list, not the variable number, because LoadSettings puts the
    // value straight into the slot.
    ini.WriteInt(QStringLiteral("CHN_SEL"), section, chn_->GetSourceIndex(k));
    ini.WriteColor(section, slots_[k].curve->GetColor(true));
    const CURVE_RANGE r = slots_[k].curve->GetViewRange();
    ini.WriteFloat(QStringLiteral("MAX_VALUE"), section, r.max);
    ini.WriteFloat(QStringLiteral("MIN_VALUE"), section, r.min);
  }
  // Taken from the field and not from coef_, so a coefficient that was typed but never used for a
  // capture is kept too.
  ini.WriteInt(QStringLiteral("SING_SAMP_COEF"), QStringLiteral("PARAM_SET"), sel_->GetSampCoef());
  ini.WriteInt(QStringLiteral("SAMP_NUMB_ID"), QStringLiteral("PARAM_SET"), sampNumbId_);
  ini.CommitWrites();
}

// ---- capture -----------------------------------------------------------------------------------

void CScopeGangWnd::SetRunState(int mode) {
  mode_ = mode;
  const bool idle = mode == MODE_IDLE;
  capture_->setEnabled(idle || mode == MODE_CAPTURE);
  read_->setEnabled(idle || mode == MODE_READ);
  capture_->setText(LanText(mode == MODE_CAPTURE ? kTextCaptureStop : kTextCapture));
  read_->setText(LanText(mode == MODE_READ ? kTextCaptureStop : kTextRead));
  sel_->Lock(!idle);
  tools_->EnableTool(TOOL_OPEN, idle);
  tools_->EnableTool(TOOL_CURSOR, idle);
  tools_->EnableTool(TOOL_POINT, idle);
  tools_->EnableTool(TOOL_WHOLE, idle);
  if (!idle) {
    graph_.ShowMark(1);
    tools_->ToggleMark();
    tabs_->setCurrentIndex(1);
  }
}

void CScopeGangWnd::ShowModuleOffline(const SCOPE_MODULE& module) {
  CMessageBoxService::Instance()->Show(this, LanText(kTextModuleOffline).arg(module.name), QString(),
                                       MB_OK | MB_ICONWARNING, kTextModuleOffline);
}

// Serves both buttons. A capture stops the drive's trigger, writes a new setup and waits for its
// data; a read changes nothing on the drive and uploads what is there.
void CScopeGangWnd::StartCapture(int mode) {
  // The simulator has no data service, so this check must stay ahead of the first use of
  // device_.dataSrv.
  if (simulator_) return;
  if (running_) {
    StopCapture(1);
    return;
  }
  if (!device_.dataSrv->GetConnectState()) {
    ShowOscMessageLan(kTextOffline, OSC_MSG_WARNING, QStringLiteral("\n"));
    return;
  }
  // The capture keeps this module to its end, whatever is chosen meanwhile.
  const SCOPE_MODULE& module = device_.modules[static_cast<std::size_t>(module_)];
  // A module the monitor found offline takes no request: nothing is sent,
  // and the box names the cause.
  if (!device_.dataSrv->GetModuleConnectState(module.id)) {
    ShowModuleOffline(module);
    return;
  }
  // From here on the previous recording is gone, even if a later check ends the start.
  upload_->ResetBuffer();
  graph_.ClearAllData();
  graph_.ShowTrigInfo(0);
  // A read names its curves later in ApplyUploadedConfig, once the channels used by the drive are
  // known.
  if (mode == MODE_CAPTURE) chn_->ApplyCurveNames();
  if (!sel_->CheckSampCoef()) {
    coef_ = 1;
    sel_->SetSampCoef(1);
    return;
  }
  auto drive = std::make_shared<CModuleAddressing>(device_.dataSrv, module.id);
  if (mode == MODE_CAPTURE) {
    // Also fills active_, which DecodeUpload uses after the upload to match data and curves.
    if (chn_->GetActiveChannels(active_) == 0) {
      ShowOscMessageLan(kTextNoChannel, OSC_MSG_WARNING);
      return;
    }
    // The old trigger is stopped before its setup is overwritten. If that fails, the link is asked
    // again to tell a lost module from a refused stop.
    if (!upload_->StopTrigger(*drive)) {
      if (!device_.dataSrv->GetModuleConnectState(module.id)) {
        ShowModuleOffline(module);
      } else {
        ShowOscMessageLan(kTextStopFailed, OSC_MSG_ERROR);
      }
      return;
    }
    CAPTURE_CONFIG config;
    for (int k = 0; k < 4; ++k) {
      // Keeps the numbers that were sent, so OnUploadFinished can start from them even if a slot
      // has been changed since.
      channelIds_[k] = SlotNumber(k);
      config.channelIds[k] = channelIds_[k];
    }
    coef_ = sel_->GetSampCoef();
    config.coef = coef_;
    config.trig = trig_;
    int failing = 0;
    if (!upload_->WriteTriggerConfig(*drive, config, &failing)) {
      ShowOscMessage(LanText(kTextWriteFailed).arg(failing), OSC_MSG_ERROR);
      return;
    }
  }
  // Set after the last check, so each refusal above leaves the window idle. running_ must be true
  // before Start, since the message handlers drop results while it is false.
  captureDrive_ = drive;
  running_ = true;
  SetRunState(mode);
  upload_->Start(drive);
}

// Brings the window back to idle. The first check makes a second call harmless, which matters
// because a stop and a late message can both lead here.
void CScopeGangWnd::EndCapture() {
  if (!running_) return;
  progress_->hide();
  // Cleared before the upload is stopped, so a failure or result still on its way is ignored.
  running_ = false;
  upload_->Stop();
  // Gives up the drive's address; whatever needs the drive, such as reading the setup back, has to
  // happen before EndCapture.
  captureDrive_.reset();
  chn_->AutoRangeAll();
  graph_.UpdateWnd();
  SetRunState(MODE_IDLE);
}

// The button passes 1 to stop the drive's trigger as well; the stop message passes 0 and ends just
// the upload on this side.
void CScopeGangWnd::StopCapture(int stopDrive) {
  if (!running_) return;
  if (!simulator_ && stopDrive && captureDrive_) upload_->StopTrigger(*captureDrive_);
  // EndCapture stops the upload again, so Stop has to cope with repeated calls.
  upload_->Stop();
  EndCapture();
}

// wParam 1 opens the bar, 2 closes it, and any other value carries in lParam the amount read so
// far, set against the expected words.
void CScopeGangWnd::OnUploadProgress(WPARAM wParam, LPARAM lParam) {
  if (wParam == 1) {
    // A repeated start message finds the bar visible and does not set it back to 0.
    if (running_ && !progress_->isVisible()) {
      progress_->show();
      progress_->SetPercent(0);
    }
    return;
  }
  if (wParam == 2) {
    progress_->hide();
    progress_->SetPercent(0);
    return;
  }
  if (progress_->isVisible()) progress_->SetPercent(UploadPercent(static_cast<int>(lParam), upload_->ExpectedWords()));
}

void CScopeGangWnd::OnUploadFailed(LPARAM lParam) {
  if (!running_) return;
  // The window is idle again before the modal box opens, so its controls do not stay in the
  // running state behind it. A positive lParam ends the capture without a box.
  EndCapture();
  if (lParam <= 0) {
    MessageBox(this, LanText(kTextUploadFailed) + uploadresult::Text(static_cast<int>(lParam)), QString(),
               MB_OK | MB_ICONERROR);
  }
}

// A negative lParam means a broken-off recording, 0 an empty one, and a positive value leads to
// reading back the setup and decoding.
void CScopeGangWnd::OnUploadFinished(LPARAM lParam) {
  if (!running_) return;
  upload_->Stop();
  if (lParam < 0) {
    // The recording could not be read whole: the graph stays empty, and the
    // box says why.
    EndCapture();
    CMessageBoxService::Instance()->Show(this,
                                         LanText(kTextUploadFailed) + uploadresult::Text(upload_->BrokenOffResult()),
                                         QString(), MB_OK | MB_ICONERROR, kTextUploadFailed);
    return;
  }
  if (lParam == 0) {
    EndCapture();
    ShowOscMessageLan(kTextEmpty, OSC_MSG_INFO);
    return;
  }
  // Filled with what the window holds now; after a good read-back the values in it replace the
  // window's own.
  CAPTURE_CONFIG config;
  for (int k = 0; k < 4; ++k) config.channelIds[k] = channelIds_[k];
  config.coef = coef_;
  config.trig = trig_;
  int failing = 0;
  // Has to run before EndCapture, which releases the drive and sets mode_ back to idle.
  if (!captureDrive_ || !upload_->ReadTriggerConfig(*captureDrive_, mode_, config, &failing)) {
    EndCapture();
    ShowOscMessage(LanText(kTextReadBack).arg(failing) + QStringLiteral("\r\n"), OSC_MSG_ERROR);
    return;
  }
  for (int k = 0; k < 4; ++k) channelIds_[k] = config.channelIds[k];
  coef_ = config.coef;
  trig_ = config.trig;
  // The setup is applied first because in read mode it binds the slots and rebuilds active_, and
  // DecodeUpload takes its curves from there. A result of 0 skips the decoding.
  if (ApplyUploadedConfig(mode_) == 1) {
    DecodeUpload();
    // Shown again after the decoding, since the trigger's place is worked out from the graph's
    // current data length.
    if (trig_[TRIG_SETTINGS::OBJECT_A] == kFaultTriggerObject) ShowFaultTrigInfo(FaultCode());
  }
  EndCapture();
}

// Brings pages and graph in line with coef_, trig_ and channelIds_, which the caller must have
// set. Used after an upload and after opening a file; it returns 0 when read mode ends up with no
// channel.
int CScopeGangWnd::ApplyUploadedConfig(int mode) {
  const int hz = trig_[TRIG_SETTINGS::CARRIER_HZ];
  // 8000 Hz gives 125 us. A frequency of 0 keeps the earlier period and avoids a division by zero.
  if (hz != 0) carrierUs_ = 1000000.0f / static_cast<float>(hz);
  // Must come before GetSampInterval, which multiplies by the field's value. For a capture the
  // field already was the source of coef_.
  if (mode == MODE_READ) sel_->SetSampCoef(coef_);
  sel_->ShowSampUnit();
  graph_.SetSampInterval(sel_->GetSampInterval());
  chn_->UpdateTimeSpans();
  // The interval as exact as the carrier gives it: 125 us is 0.125 ms, not 0.1.
  graph_.SetXScaleText(QStringLiteral("Samp Step[%1ms]").arg(static_cast<double>(sel_->GetSampInterval()), 0, 'g', 6));
  if (trig_[TRIG_SETTINGS::OBJECT_A] == kFaultTriggerObject) ShowFaultTrigInfo(FaultCode());
  if (mode != MODE_READ) return 1;
  for (int k = 0; k < 4; ++k) {
    // A number this device does not offer is skipped, and the slot keeps its own variable.
    if (chn_->SetChannelSource(k, channelIds_[k])) {
      sel_->RefreshGrid();
      chn_->UpdateModuleGroupName();
      for (int s = 0; s < 4; ++s) {
        if (!chn_->ApplyChannelSwitches(s)) break;
      }
      chn_->UpdateGroupVisibility();
    }
  }
  // Counted again because the slots may have changed; the result in active_ decides which curves
  // the samples go to.
  if (chn_->GetActiveChannels(active_) == 0) {
    ShowOscMessageLan(kTextNoChannelBack, OSC_MSG_WARNING);
    return 0;
  }
  chn_->ApplyCurveNames();
  return 1;
}

// Packs the active slots together: with active_ = {2, 0, 2} the first entry is the curve of slot 0
// and the second that of slot 2. Index i is therefore the i-th active channel, not slot i.
void CScopeGangWnd::DecodeUpload() {
  const int n = active_[0];
  CCurveBase* curves[4] = {};
  bool isSigned[4] = {};
  int decimals[4] = {};
  for (int i = 0; i < n; ++i) {
    const int slot = active_[i + 1];
    const tagChannelPar* p = SlotVar(slot);
    curves[i] = slots_[slot].curve;
    isSigned[i] = p && p->signedFlag != 0;
    decimals[i] = p ? p->decimals : 0;
  }
  upload_->DecodeIntoGraph(graph_, n, curves, isSigned, decimals);
}

void CScopeGangWnd::ShowFaultTrigInfo(int code) {
  graph_.ShowTrigInfo(1);
  graph_.SetTrigIndex(FaultTriggerIndex(graph_.GetCurDataLen()));
  graph_.SetTrigSource(LanText(kTextFaultSource));
  graph_.SetTrigFaultCode(LanText(kTextFaultCode).arg(code));
}

LRESULT CScopeGangWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_OSC_STOP: StopCapture(0); return 0;
    // Despite its name, this message reports a failed upload; the progress itself comes as
    // WM_OSC_UPLOAD_PROGRESS.
    case WM_OSC_PROGRESS: OnUploadFailed(lParam); return 0;
    case WM_OSC_FINISHED: OnUploadFinished(lParam); return 0;
    case WM_OSC_UPLOAD_PROGRESS: OnUploadProgress(wParam, lParam); return 0;
    case WM_GRAPH_CURSOR_CLOSED: tools_->ResetCursorButton(); return 0;
    default: return 0;
  }
}

// ---- the facade --------------------------------------------------------------------------------

void CScopeGangAPI::EnableSimulator() { g_deviceMode = false; }

int CScopeGangAPI::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                const GANG_TIMINGS& timings) {
  // The factory holds `timings` by reference, so it may be called only until this function
  // returns.
  return facade_.Create(rect, parent, device, name, g_deviceMode.load(),
                        [&timings](QWidget* p) { return new CScopeGangWnd(p, timings); });
}

// The index counts modules without rectifiers, as SelectModule expects. With no window created,
// the call does nothing.
void CScopeGangAPI::SetCurSelModule(int index) {
  if (IsCreate()) Window()->SetCurSelModule(index);
}
