/*
 * Lets a user switch a drive's servo on, jog the axis, take a forward and a reverse limit and run
 * positionings between them. Drive values are read and written by key for m_strDevName. Two timers
 * keep the drive alive and watch its state, while a worker thread in TrackRun polls the position
 * and posts it to the page until s_bReceiveJogData falls. MotionState is derived from servoOn_,
 * the jog buttons and the enabled state of the run buttons, so enabling a control can change the
 * state. Leaving, focus loss and a lost link meet in ExitMotion.
 */
#include "usability/usabilityjog.h"

#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <chrono>
#include <thread>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "portlayer/workerthread.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/myslider.h"
#include "usability/readonlyedit.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitylog.h"
#include "usability/usabilitymsgs.h"
#include "usability/usabilitytexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

namespace {
// Texts.
constexpr int kTextOffline = 350;
constexpr int kTextSampling = 559;
constexpr int kTextPrompt = 10018;
constexpr int kTextWarning = 10021;
constexpr int kTextJogRowsNotRead = 10013;
constexpr int kTextRunRowsNotRead = 10014;
constexpr int kTextOutsideLimits = 10017;
constexpr int kTextForwardBelowReverse = 10019;
constexpr int kTextForwardTooFar = 10026;
constexpr int kTextForwardTypeFailed = 10027;
constexpr int kTextForwardRunFailed = 10028;
constexpr int kTextReverseTooFar = 10030;
constexpr int kTextReverseTypeFailed = 10031;
constexpr int kTextReverseRunFailed = 10032;
constexpr int kTextConfirmFailed = 10034;
constexpr int kTextConfirmRowsFailed = 10036;
constexpr int kTextFaultA = 10037;
constexpr int kTextFaultB = 10038;
constexpr int kTextRunRowsFailed = 10047;
constexpr int kTextOnJogStop = 10050;
constexpr int kTextOnReset = 10053;
constexpr int kTextOnFlag = 10055;
constexpr int kTextOnCommand = 10056;
constexpr int kTextOnEnable = 10057;
constexpr int kTextOffReset = 10058;
constexpr int kTextOffEnable = 10059;
constexpr int kTextOffCommand = 10060;
constexpr int kTextJogRowsFailed = 10061;
constexpr int kTextConfirmOrder = 10064;
constexpr int kTextLinkLost = 43200;       // the link went down: the servo is off
constexpr int kTextRunStopFailed = 43201;  // a run could not be stopped: the servo is off
constexpr int kTextReverseAboveForward = 54589;
constexpr int kTextOverflow = 54590;
constexpr int kTextReadLost = 54591;

constexpr int kKeepAliveValue = 60;
constexpr int kOffValue = 40;
constexpr unsigned kHeartbeatWaits = 10;
constexpr int kTrackFailLimit = 6;  // the eighth failure in a row gives up
constexpr WORD kStateBit15 = 0x8000;
constexpr WORD kStateBit14 = 0x4000;

// Step-3 bounds of the run rows.
constexpr int kMinDistance = 10000;
constexpr int kMinSpeed = 400;
constexpr int kMinRamp = 100;
constexpr int kMaxRamp = 400;
constexpr int kMinWait = 100;

// Layout (pixels of the page).
constexpr int kGroupX = 20;
constexpr int kStep1JogY = 50;
constexpr int kStep1PositionY = 200;
constexpr int kStep2PositionY = 50;
constexpr int kStep2RunY = 250;

QString Num(int v) { return QString::number(v); }
}  // namespace

// Static, so shared by all pages of this class, and atomic because the tracker thread reads it
// while the page's thread changes it.
std::atomic<bool> CUsabilityJog::s_bReceiveJogData{false};
std::atomic<bool> CUsabilityJog::s_bOverflowShown{false};

CUsabilityJog::CUsabilityJog(QWidget* parent)
    : CDialog(parent), tracker_(std::make_unique<CWorkerThread>("RECEIVEJOGDATA")) {
  setWindowFlags(Qt::Widget);
  BuildControls();
}

// The servo goes off first, then the threads are told to stop and joined, since they work with
// this object. The jog buttons are joined here too, before Qt deletes them as children. The
// heartbeat mark is cleared last so that no tracker goes on waiting for it.
CUsabilityJog::~CUsabilityJog() {
  ExitMotion(ExitPath::Close);
  EndTracking();
  tracker_->Join(timings_.joinMs);
  if (m_jogForward) m_jogForward->JoinWorker();
  if (m_jogReverse) m_jogReverse->JoinWorker();
  CUsabilityKeyMap::Instance()->m_nHeartBeat = 0;
}

void CUsabilityJog::SetTimings(const Timings& t) { timings_ = t; }

// An override wins over the device name. Without either there is no service, and the callers take
// null as offline.
CDataSrvBase* CUsabilityJog::GetPrtSrv() const {
  if (srvOverride_) return srvOverride_;
  if (m_strDevName.isEmpty()) return nullptr;
  return CUsabilityKeyMap::Instance()->GetDataSrv(m_strDevName);
}

bool CUsabilityJog::Online() const {
  CDataSrvBase* srv = GetPrtSrv();
  return srv != nullptr && srv->GetConnectState();
}

// Callers take 0 as success and any other result as failure; the same holds for Read.
int CUsabilityJog::Write(const char* key, int value) const {
  return CUsabilityKeyMap::Instance()->WriteFunCodeByKey(m_strDevName, key, value);
}

int CUsabilityJog::Read(const char* key, int* value) const {
  return CUsabilityKeyMap::Instance()->ReadFunCodeByKey(m_strDevName, key, value);
}

// A caption number of 0 or less gives an empty caption. The cast is needed because the service
// takes a non-const owner while const methods report through here.
void CUsabilityJog::Box(int textNumber, int captionNumber) const {
  CMessageBoxService::Instance()->Show(const_cast<CUsabilityJog*>(this), usability::Text(textNumber),
                                       captionNumber > 0 ? usability::Text(captionNumber) : QString(), MB_OK,
                                       textNumber);
}

// Blocks the calling thread, so the page handles no messages and no timers during the wait.
void CUsabilityJog::Pause(unsigned ms) const {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- controls ----------------------------------------------------------------------------

void CUsabilityJog::BuildControls() {
  using usability::Text;
  auto button = [this](int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    SetDlgCtrlID(b, id);
    win::RouteClicksAsCommands(b);
    return b;
  };
  auto group = [this](int id, const QString& text) {
    auto* g = new QGroupBox(text, this);
    SetDlgCtrlID(g, id);
    return g;
  };
  auto label = [this](int id, const QString& text) {
    auto* l = new QLabel(text, this);
    SetDlgCtrlID(l, id);
    return l;
  };
  auto edit = [this](int id) {
    auto* e = new CReadOnlyEdit(this);
    SetDlgCtrlID(e, id);
    e->setText("0");
    return e;
  };
  m_btnOn = button(kServoOn, Text(10072));
  m_btnOff = button(kServoOff, Text(10073));
  PlaceInDialogUnits(m_btnOn, 14, 6, 70, 16);
  PlaceInDialogUnits(m_btnOff, 92, 6, 70, 16);

  PlaceInDialogUnits(group(kJogGroup, Text(10074)), 10, 30, 330, 90);
  m_jogList = new CListCtrlUsabilityJog(this);
  SetDlgCtrlID(m_jogList, kJogList);
  PlaceInDialogUnits(m_jogList, 18, 42, 250, 60);
  m_jogForward = new CUsabilityJogButton(Text(10070), this);
  SetDlgCtrlID(m_jogForward, kJogForward);
  m_jogReverse = new CUsabilityJogButton(Text(10071), this);
  SetDlgCtrlID(m_jogReverse, kJogReverse);
  PlaceInDialogUnits(m_jogForward, 276, 46, 56, 20);
  PlaceInDialogUnits(m_jogReverse, 276, 74, 56, 20);
  // A jog button that cannot stop its jog hands over to ExitMotion, which takes the servo off
  // instead.
  for (CUsabilityJogButton* b : {m_jogForward, m_jogReverse})
    b->SetStopFailed([this] { ExitMotion(ExitPath::StopFailed); });

  PlaceInDialogUnits(group(kPositionGroup, Text(10075)), 10, 130, 330, 90);
  PlaceInDialogUnits(label(kForwardLabel, Text(10076)), 18, 144, 70, 10);
  PlaceInDialogUnits(label(kCurrentLabel, Text(10077)), 128, 144, 70, 10);
  PlaceInDialogUnits(label(kReverseLabel, Text(10078)), 238, 144, 70, 10);
  m_editForward = edit(kForwardLimit);
  m_editCurrent = edit(kCurrent);
  m_editReverse = edit(kReverseLimit);
  PlaceInDialogUnits(m_editForward, 18, 156, 90, 12);
  PlaceInDialogUnits(m_editCurrent, 128, 156, 90, 12);
  PlaceInDialogUnits(m_editReverse, 238, 156, 90, 12);
  auto* frame = new QLabel(this);
  SetDlgCtrlID(frame, kSliderFrame);
  PlaceInDialogUnits(frame, 18, 176, 310, 36);
  auto* allowFwdLabel = label(kAllowForwardLabel, Text(10080));
  m_editAllowForward = edit(kAllowForward);
  auto* allowRevLabel = label(kAllowReverseLabel, Text(10081));
  m_editAllowReverse = edit(kAllowReverse);
  m_btnLimitsDone = button(kLimitsDone, Text(10083));
  m_btnLimitsAgain = button(kLimitsAgain, Text(10084));

  PlaceInDialogUnits(group(kRunGroup, Text(10082)), 10, 230, 330, 150);
  m_runList = new CListCtrlUsabilityJog(this);
  SetDlgCtrlID(m_runList, kRunList);
  PlaceInDialogUnits(m_runList, 18, 242, 250, 130);
  m_radioSingle = new QRadioButton(Text(10085), this);
  SetDlgCtrlID(m_radioSingle, kSingle);
  m_radioContinuous = new QRadioButton(Text(10086), this);
  SetDlgCtrlID(m_radioContinuous, kContinuous);
  win::RouteClicksAsCommands(m_radioSingle);
  win::RouteClicksAsCommands(m_radioContinuous);
  PlaceInDialogUnits(m_radioSingle, 276, 244, 56, 12);
  PlaceInDialogUnits(m_radioContinuous, 276, 258, 56, 12);
  m_btnRunForward = button(kRunForward, Text(10070));
  m_btnRunReverse = button(kRunReverse, Text(10071));
  m_btnPause = button(kPause, Text(10087));
  PlaceInDialogUnits(m_btnRunForward, 276, 276, 56, 16);
  PlaceInDialogUnits(m_btnRunReverse, 276, 296, 56, 16);
  PlaceInDialogUnits(m_btnPause, 276, 316, 56, 16);
  // Pause has to start disabled: together with both run buttons disabled, an enabled Pause is what
  // MotionState reads as a run.
  m_btnPause->setEnabled(false);

  // Hidden but still in use. The enabled state of m_btnLimitsDone tells OnReceiveJogData and
  // SetSliderValue whether the limits are still being taken, so the button cannot simply be
  // removed.
  for (QWidget* w : std::initializer_list<QWidget*>{allowFwdLabel, m_editAllowForward, allowRevLabel,
                                                    m_editAllowReverse, m_btnLimitsDone, m_btnLimitsAgain})
    w->hide();
  m_btnOn->setEnabled(true);
  m_btnOff->setEnabled(false);
  SetDialogUnitSize(350, 390);
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setFont(usability::DialogFont());
}

void CUsabilityJog::BuildLists() {
  using usability::Text;
  const QStringList heads = {Text(10001), Text(10002), Text(10003), Text(10004)};
  for (CListCtrlUsabilityJog* l : {m_jogList, m_runList}) {
    l->setHeaderLabels(heads);
    const int widths[] = {100, 80, 100, 100};
    for (int c = 0; c < 4; ++c) l->setColumnWidth(c, widths[c]);
  }
  m_jogList->InsertParaRow(Text(10005), 60, "JOG_24", 1, 1000, "rpm");
  m_jogList->InsertParaRow(Text(10006), 50, "JOG_25", 1, 5000, "ms");
  // The order of the first four run rows is fixed: StartRun and CheckIfStep3 read distance, speed,
  // ramp and wait from rows 0 to 3 by index.
  m_runList->InsertParaRow(Text(10007), 10000, "JOG_26", 0, 1048576, "0.0001rev");
  m_runList->InsertParaRow(Text(10008), 60, "JOG_31", 1, 3000, "rpm");
  m_runList->InsertParaRow(Text(10006), 50, "JOG_32", 1, 5000, "ms");
  m_runList->InsertParaRow(Text(10009), 1000, "JOG_27", 0, 5000, "ms");
  m_runList->InsertParaRow(Text(10010), 100, "JOG_28", 0, 3500, "rpm");
  m_runList->InsertParaRow(Text(10011), 500, "JOG_29", 0, 3000, "0.1%");
  m_runList->InsertParaRow(Text(10012), 10, "JOG_30", 1, 1050, "0.1rev");
}

BOOL CUsabilityJog::OnInitDialog() {
  CDialog::OnInitDialog();
  // m_slider stays null on this path, which is why the position methods test it before use.
  if (GetPrtSrv() == nullptr) return FALSE;  // no slider, no rows
  m_slider = new CMySlider(this);
  SetDlgCtrlID(m_slider, kSlider);
  m_slider->m_bHideCenter = 1;
  if (QWidget* frame = GetDlgItem(this, kSliderFrame)) m_slider->setGeometry(frame->geometry());
  m_slider->show();
  // Both directions use the same key and differ in the value: 1 forward, 2 reverse.
  m_jogForward->SetJogKey("JOG_23", 1);
  m_jogReverse->SetJogKey("JOG_23", 2);
  m_jogForward->SetParamList(m_jogList);
  m_jogReverse->SetParamList(m_jogList);
  m_radioSingle->setChecked(true);
  m_nJogRunType = 0;
  BuildLists();
  s_bReceiveJogData = false;
  m_btnOn->setEnabled(true);
  m_btnOff->setEnabled(false);
  // Disabling writes nothing to the drive; only the call with true sends the jog rows.
  JogRunUseable(false);
  LocationRunUseable(false);
  ResetPositionDisplay();
  if (!m_jogList->ReadAllRows()) {
    Box(kTextJogRowsNotRead, 0);
    return FALSE;
  }
  if (!m_runList->ReadAllRows()) {
    Box(kTextRunRowsNotRead, 0);
    return FALSE;
  }
  return TRUE;
}

// The servo goes off while the controls still exist, before the base class takes the window down.
// The destructor's later ExitMotion then finds the close already written.
void CUsabilityJog::OnDestroy() {
  ExitMotion(ExitPath::Close);
  EndTracking();
  CUsabilityKeyMap::Instance()->m_nHeartBeat = 0;
  CDialog::OnDestroy();
}

void CUsabilityJog::hideEvent(QHideEvent* e) {
  CDialog::hideEvent(e);
  // The page itself hides in step 3 while a run goes on: only a jog ends.
  if (!e->spontaneous() && m_jogForward && m_jogReverse) {
    m_jogForward->EndJog(CUsabilityJogButton::EndReason::Hidden);
    m_jogReverse->EndJog(CUsabilityJogButton::EndReason::Hidden);
  }
}

// Switching on also writes the jog rows to the drive, so a call with true needs the link.
// m_btnLimitsDone follows along and doubles as the mark that limits are still being taken.
void CUsabilityJog::JogRunUseable(bool on) {
  m_jogForward->setEnabled(on);
  m_jogReverse->setEnabled(on);
  m_btnLimitsDone->setEnabled(on);
  if (on && !m_jogList->WriteAllRows()) Box(kTextJogRowsFailed, kTextWarning);
}

// Covers Pause too, so enabling leaves it usable with no run going on; OnBntSetLimitPos disables
// it again right after the call.
void CUsabilityJog::LocationRunUseable(bool on) {
  m_runList->m_bEditable = on ? 1 : 0;
  for (QWidget* w : std::initializer_list<QWidget*>{m_btnRunForward, m_btnRunReverse, m_btnPause, m_radioSingle,
                                                    m_radioContinuous, m_btnLimitsAgain})
    w->setEnabled(on);
}

// Sets both limit fields to 0, which makes Check2F14And2F16State return 1 and so closes the way to
// step 2. The two limit-set flags are left to the caller.
void CUsabilityJog::ResetPositionDisplay() {
  if (m_slider) {
    m_slider->m_minValue = m_slider->m_maxValue = m_slider->m_curValue = 0;
    m_slider->update();
  }
  m_editForward->setText("0");
  m_editReverse->setText("0");
  m_editCurrent->setText("0");
  UpdateAllowMaxPos();
}

// Shows how far the axis may still travel each way, once both limits are set. With forward 5000,
// reverse -2000 and the current position 1000 the fields show 4000 and 3000; with a limit missing
// they are empty.
void CUsabilityJog::UpdateAllowMaxPos() {
  if (m_bPlusLimitSet && m_bNegativeLimitSet) {
    const int cur = m_editCurrent->text().toInt();
    m_editAllowForward->setText(Num(std::abs(m_editForward->text().toInt() - cur)));
    m_editAllowReverse->setText(Num(std::abs(cur - m_editReverse->text().toInt())));
  } else {
    m_editAllowForward->clear();
    m_editAllowReverse->clear();
  }
}

void CUsabilityJog::SetSliderValue(int position) {
  if (!m_slider) return;
  // The centre is hidden while limits are still being taken and shown once they are fixed.
  m_slider->m_bHideCenter = m_btnLimitsDone->isEnabled() ? 1 : 0;
  m_slider->SetCurValue(position);
  m_slider->update();
}

// Lays the page out for step 1 or 2 by showing and moving whole groups; another step number
// changes neither. The first id of a list is the group box, and the rest shift by the same
// distance, keeping their places inside it.
void CUsabilityJog::GoStep(int step) {
  const std::vector<int> a = {kJogGroup, kJogList, kJogForward, kJogReverse};
  const std::vector<int> b = {kPositionGroup, kForwardLabel, kCurrentLabel, kReverseLabel,
                              kForwardLimit,  kCurrent,      kReverseLimit, kSliderFrame};
  const std::vector<int> c = {kRunGroup, kRunList, kSingle, kContinuous, kRunForward, kRunReverse, kPause};
  auto show = [this](const std::vector<int>& ids, bool on) {
    for (int id : ids)
      if (QWidget* w = GetDlgItem(this, id)) w->setVisible(on);
  };
  auto move = [this](const std::vector<int>& ids, int y) {
    QWidget* first = GetDlgItem(this, ids.front());
    if (!first) return;
    // A group box at (17, 49) that belongs at (20, 50) moves its whole group by (3, 1). On a
    // second call the distance is zero, so repeating a step does no harm.
    const QPoint delta = QPoint(kGroupX, y) - first->pos();
    for (int id : ids)
      if (QWidget* w = GetDlgItem(this, id)) w->move(w->pos() + delta);
  };
  if (step == 1) {
    show(a, true);
    show(b, true);
    show(c, false);
    move(a, kStep1JogY);
    move(b, kStep1PositionY);
  } else if (step == 2) {
    show(a, false);
    show(b, true);
    show(c, true);
    move(b, kStep2PositionY);
    move(c, kStep2RunY);
  }
  if (QWidget* frame = GetDlgItem(this, kSliderFrame); frame && m_slider) {
    m_slider->setGeometry(frame->geometry());
    // isVisible() is false as long as the page itself is hidden, so the step number is asked as
    // well.
    m_slider->setVisible(frame->isVisible() || step == 1 || step == 2);
    frame->lower();
  }
}

// ---- the state machine ------------------------------------------------------------------------

CUsabilityJog::State CUsabilityJog::MotionState() const {
  // The order decides: servo off outranks the rest, and a jog outranks a run. Running is read from
  // the buttons as StartRun leaves them, both run buttons disabled and Pause enabled; code that
  // changes these buttons during a run makes ExitMotion and the servo-off path overlook it.
  if (!servoOn_) return State::Off;
  if (m_jogForward->Jogging() || m_jogReverse->Jogging()) return State::Jogging;
  if (!m_btnRunForward->isEnabled() && !m_btnRunReverse->isEnabled() && m_btnPause->isEnabled()) return State::Running;
  return State::On;
}

// True when neither the run tracker nor a jog button's worker is running.
bool CUsabilityJog::WorkersIdle() const {
  return !tracker_->IsRunning() && !m_jogForward->WorkerRunning() && !m_jogReverse->WorkerRunning();
}

void CUsabilityJog::ExitMotion(ExitPath path) {
  UsabilityLog()->Write("CUsabilityJog::ExitMotion path:%d state:%d", static_cast<int>(path),
                        static_cast<int>(MotionState()));
  // A stop that failed because the link is gone is handled as a lost link, so the user gets the
  // one text that explains it.
  if (path == ExitPath::StopFailed && !Online()) path = ExitPath::LinkLoss;
  if (path == ExitPath::LinkLoss) {
    LinkLost(kTextLinkLost);  // its servo off ends a jog and a run first
    return;
  }
  using R = CUsabilityJogButton::EndReason;
  const R reason = path == ExitPath::Release        ? R::Release
                   : path == ExitPath::FocusLoss    ? R::FocusLoss
                   : path == ExitPath::Deactivation ? R::Deactivation
                   : path == ExitPath::Dialog       ? R::Blocked
                                                    : R::Page;
  // A failed stop is reported by the jog button itself, so its jog is left to the servo-off path
  // below.
  if (path != ExitPath::StopFailed) {
    m_jogForward->EndJog(reason);
    m_jogReverse->EndJog(reason);
  }
  const bool leave =
      path == ExitPath::Hide || path == ExitPath::Close || path == ExitPath::LinkLoss || path == ExitPath::StopFailed;
  // Release, focus loss, deactivation and a dialog stop the run but leave the servo on. A step
  // change keeps the run going, because CheckIfStep3 demands one for step 3. The leaving paths
  // skip this branch and take the servo off, which stops a run on the way.
  if (MotionState() == State::Running && !leave && path != ExitPath::StepChange) {
    OnBntStop();
  } else if (path == ExitPath::Close) {
    // Called even with servoOn_ false, unlike the branch below.
    CloseServo();
  } else if (leave && servoOn_) {
    OnBtnEnableOff();
  }
}

// The quiet counterpart of OnBtnEnableOff: it shows no message and does not send the parent back
// to step 1, since the page is going away. Timers and tracker end first, so that no keep-alive
// write follows the off values.
void CUsabilityJog::CloseServo() {
  if (closeWritten_) return;  // once per close, however many of its steps come here
  closeWritten_ = true;
  timers_.KillTimer(kKeepAliveTimer);
  timers_.KillTimer(kStateTimer);
  EndTracking();
  m_jogForward->EndJog(CUsabilityJogButton::EndReason::Page);
  m_jogReverse->EndJog(CUsabilityJogButton::EndReason::Page);
  // Has to come before ShowServoOff, which clears servoOn_ and thereby the state asked for here.
  if (MotionState() == State::Running) StopRunCommand();
  // Written whatever the page believes of the servo: the drive may hold it on
  // all the same. Failures are silent; every write is tried while the link is
  // there, since a refused command word must not keep the enable on.
  const struct {
    const char* key;
    int value;
  } writes[] = {{"JOG_9", kOffValue}, {"JOG_11", 0}, {"JOG_21", 1}};
  // A refused write is passed over while the link is there; the loop gives up once a write fails
  // and the link is gone too.
  for (const auto& w : writes) {
    if (Write(w.key, w.value) != 0 && !Online()) break;
  }
  // Kept from before ShowServoOff clears the flag, so that the servo-off notice goes out only if
  // the servo was on.
  const bool wasOn = servoOn_;
  ShowServoOff();
  if (CDataSrvBase* srv = GetPrtSrv(); srv && wasOn) srv->SendAppMessage(APPMSG_SERVO_OFF);
}

// Changes the page and its state but writes nothing to the drive. Callers do their writes and
// their MotionState checks first, because afterwards the state is Off.
void CUsabilityJog::ShowServoOff() {
  servoOn_ = false;
  m_btnOn->setEnabled(true);
  m_btnOff->setEnabled(false);
  JogRunUseable(false);
  LocationRunUseable(false);
  m_btnPause->setEnabled(false);
  ResetPositionDisplay();
}

// Only lowers the flag and does not wait. The tracker leaves its loop after the sleep or read it
// is in; whoever needs it gone has to join it.
void CUsabilityJog::EndTracking() { s_bReceiveJogData = false; }

// Does nothing once the servo is off, so a link loss noticed both by a timer and by a jog gives
// one message. A text number of -1 leaves the message to the caller.
void CUsabilityJog::LinkLost(int textNumber) {
  if (!servoOn_) return;
  UsabilityLog()->Write("CUsabilityJog::LinkLost: servo off");
  // The writes are attempted all the same; the drive's own watchdog stops the
  // axis when none of them arrives. The page is off whatever they give.
  OnBtnEnableOff();
  if (textNumber > 0) Box(textNumber, kTextWarning);
}

// ---- servo on and off -----------------------------------------------------------------------------

void CUsabilityJog::OnBtnEnableOn() {
  CDataSrvBase* srv = GetPrtSrv();
  if (srv == nullptr) return;
  if (!srv->GetConnectState()) {
    Box(kTextOffline, 0);
    return;
  }
  if (srv->GetOscRunnigState()) {
    Box(kTextSampling, 0);
    return;
  }
  // The page counts as on before the first write to the drive. If a step below fails, the Off
  // button and ExitMotion can still take the drive down.
  srv->SendAppMessage(APPMSG_SERVO_ON);
  servoOn_ = true;
  // A new servo-on makes the next close write its off values again.
  closeWritten_ = false;
  m_btnOff->setEnabled(true);
  m_btnOn->setEnabled(false);
  JogRunUseable(true);
  // Limits do not carry over from an earlier servo-on; they have to be taken anew.
  m_bPlusLimitSet = m_bNegativeLimitSet = false;
  LocationRunUseable(false);
  if (!m_runList->WriteAllRows()) {
    Box(kTextRunRowsFailed, 0);
    return;
  }
  struct Step {
    const char* key;
    int value;
    int text;
  };
  // A run command the drive still holds (its stop written while the link
  // was lost) is cleared first: switching on never starts a motion.
  const Step steps[] = {{"JOG_1", 0, kTextOnJogStop},  {"JOG_23", 0, kTextOnJogStop},
                        {"JOG_19", 0, kTextOnJogStop}, {"JOG_21", 1, kTextOnReset},
                        {"JOG_10", 1, kTextOnFlag},    {"JOG_9", kKeepAliveValue, kTextOnCommand}};
  // The steps run in the order of the table and the first failure ends the sequence with its own
  // text. The enable, JOG_11, is not reached then, and no timer is started.
  for (const Step& s : steps) {
    if (Write(s.key, s.value) != 0) {
      Box(s.text, kTextPrompt);
      return;
    }
  }
  // Leaves time between the command word in JOG_9 and the enable that follows.
  Pause(timings_.servoOnPauseMs);
  if (Write("JOG_11", 1) != 0) {
    Box(kTextOnEnable, kTextPrompt);
    return;
  }
  // Started once the enable was accepted; from here on the keep-alive timer repeats the JOG_9
  // value written above.
  timers_.SetTimer(kStateTimer, timings_.stateCheckMs);
  timers_.SetTimer(kKeepAliveTimer, timings_.keepAliveMs);
}

// Returns true if all three off writes succeeded. Each one is tried even if an earlier one failed,
// and the page shows off in either case. The guard is needed because ending a jog can fail and
// come back here through ExitMotion; the nested call returns true at once.
bool CUsabilityJog::OnBtnEnableOff() {
  if (inServoOff_) return true;
  inServoOff_ = true;
  // Timers and tracker first: nothing keeps the drive alive from here on.
  timers_.KillTimer(kKeepAliveTimer);
  timers_.KillTimer(kStateTimer);
  EndTracking();
  // Taken before the stop and off writes, so it tells how the link stood when the servo-off began.
  const bool offline = !Online();
  m_jogForward->EndJog(CUsabilityJogButton::EndReason::Page);
  m_jogReverse->EndJog(CUsabilityJogButton::EndReason::Page);
  // The run is stopped while the servo is still enabled, and before ShowServoOff changes the
  // state.
  if (MotionState() == State::Running) StopRunCommand();
  std::vector<int> failed;
  if (Write("JOG_21", 1) != 0) failed.push_back(kTextOffReset);
  if (Write("JOG_11", 0) != 0) failed.push_back(kTextOffEnable);
  if (Write("JOG_9", kOffValue) != 0) failed.push_back(kTextOffCommand);
  ShowServoOff();
  if (CDataSrvBase* srv = GetPrtSrv()) srv->SendAppMessage(APPMSG_SERVO_OFF);
  inServoOff_ = false;
  // Offline, one message of the caller says it all.
  if (!offline)
    for (int text : failed) Box(text, kTextPrompt);
  // Takes the wizard back to step 1, whatever the writes gave. If the parent reacts with
  // KeepChangeLimitPos, that returns at once, because servoOn_ is already false.
  SendMessage(HWND(parentWidget()), WM_GOTO_STEP, 1, 0);
  return failed.empty();
}

void CUsabilityJog::OnTimer(UINT_PTR id) {
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  if (id == kKeepAliveTimer) {
    // Tells the tracker thread to hold its reads back while the keep-alive is being written; it is
    // cleared right after the write.
    keys->m_nHeartBeat = 1;
    int ret = 0;
    {
      const CDataSrvBase::CKeepAliveLane due;  // ahead of the reads waiting for the line
      ret = Write("JOG_9", kKeepAliveValue);
    }
    keys->m_nHeartBeat = 0;
    UsabilityLog()->Write("CUsabilityJog::OnTimer 1 ret:%d,GetHeartBeat:%d", ret, keys->m_nHeartBeat.load());
    // A failed write with the link still up is left to the next tick; only a lost link ends the
    // motion.
    if (ret != 0 && !Online()) ExitMotion(ExitPath::LinkLoss);
  } else if (id == kStateTimer) {
    if (!Online()) {
      ExitMotion(ExitPath::LinkLoss);
      return;
    }
    int v = 0;
    const int ret = Read("JOG_22", &v);
    // One failed read of the state is logged and nothing more; the timer stays on and asks again.
    if (ret != 0) {
      UsabilityLog()->Write("CUsabilityJog::OnTimer 2 ret1:%d,GetHeartBeat:%d", ret, keys->m_nHeartBeat.load());
      return;
    }
    // The state is a 16-bit word; a larger value is ignored rather than judged by its bits.
    if (v > 0xFFFF) return;
    const bool b15 = (v & kStateBit15) != 0;
    const bool b14 = (v & kStateBit14) != 0;
    // Bit 15 set with bit 14 clear is the good state. So 0x8000 passes, 0xC000 leads to
    // kTextFaultB and 0x0000 to kTextFaultA.
    if (b15 && !b14) return;
    const int text = b14 ? kTextFaultB : kTextFaultA;
    // Stopped before the messages below: the box waits for the user, and another tick meanwhile
    // would report the same fault again.
    timers_.KillTimer(kStateTimer);
    // The parent ends a self-adaptation first, while the servo is still on; only then does the
    // servo go off.
    SendMessage(HWND(parentWidget()), WM_STOP_SELFADAPT_STATE, 0, 0);
    OnBtnEnableOff();
    Box(text, kTextWarning);
  }
}

// Ends the state check alone. The keep-alive goes on, and the check comes back with the next
// servo-on.
void CUsabilityJog::StopCheckH2F28() { timers_.KillTimer(kStateTimer); }

int CUsabilityJog::GetServoEnableState() const { return !m_btnOn->isEnabled() || m_btnOff->isEnabled() ? 1 : 0; }

// ---- positions ---------------------------------------------------------------------------------

void CUsabilityJog::OnReceiveJogData(WPARAM data, LPARAM source) {
  const int p = JogDataPosition(data);
  const int limit = JogDataLimit(data);
  UsabilityLog()->Write("CUsabilityJog::OnReceiveJogData Begin: CurValue=:%d ", p);
  // Positions at or beyond the bound in either direction end the tracking and take the servo off
  // before the message waits for the user. The flag is set ahead of the box, because further
  // positions can arrive while it is open; it is cleared by the next position within the bound.
  if (p >= kTravelBound || p <= -kTravelBound) {
    s_bReceiveJogData = false;
    if (!s_bOverflowShown) {
      UsabilityLog()->Write("CUsabilityJog::OnReceiveJogData overflow: CurValue=:%d ", p);
      s_bOverflowShown = true;
      if (servoOn_) OnBtnEnableOff();
      MessageBoxLan(this, kTextOverflow, MB_OK);
    }
    return;
  }
  s_bOverflowShown = false;
  // Guards a run, not a jog: the limits must be fixed, tracking must be on and the position must
  // come from the tracker, whose source is 0. With limits 5000 and -2000 a position of 5000 passes
  // and 5001 stops the run.
  if (!m_btnLimitsDone->isEnabled() && s_bReceiveJogData && source == 0) {
    const int fwd = m_editForward->text().toInt();
    const int rev = m_editReverse->text().toInt();
    UsabilityLog()->Write(
        "CUsabilityJog::OnReceiveJogData! m_bIsLimitMod:%d, MAX plus=:%d, CurValue:%d, MAX negtive=:%d ", 1, fwd, p,
        rev);
    if (p > fwd || p < rev) {
      // Lowered first, so that positions already posted fail the test above and do not start a
      // second stop while this one waits or shows its box.
      s_bReceiveJogData = false;
      StopRunCommand();
      Pause(timings_.limitPauseMs);
      if (servoOn_) OnBtnEnableOff();
      Box(kTextOutsideLimits, kTextPrompt);
      return;
    }
  }
  // The forward run button is disabled while limits are taken and during a run, and enabled in
  // between. Positions that arrive late, after a run was stopped, therefore do not overwrite the
  // fields.
  if (servoOn_ && !m_btnRunForward->isEnabled()) {
    UsabilityLog()->Write("CUsabilityJog::OnReceiveJogData Update Value: CurValue=:%d ", p);
    m_editCurrent->setText(Num(p));
    SetSliderValue(p);
    // Source 1 is a forward jog, 2 a reverse jog; each carries the limit for its own side.
    // Positions from the tracker leave both limits alone.
    if (source == 1) m_editForward->setText(Num(limit));
    if (source == 2) m_editReverse->setText(Num(limit));
    UpdateAllowMaxPos();
  }
  UsabilityLog()->Write("CUsabilityJog::OnReceiveJogData end! CurValue:%d", p);
}

// A jog button reports the end of its jog. Unless the position could not be read, the end point
// becomes the limit of that direction: 1 forward, 2 reverse.
void CUsabilityJog::OnStopRecvWrite(WPARAM why, LPARAM direction) {
  if (why == kJogReadFailed) {
    // The jog's position could not be read: stop it, take no limit.
    if (!Online()) {
      ExitMotion(ExitPath::LinkLoss);
      return;
    }
    CUsabilityJogButton* b = direction == 1 ? m_jogForward : m_jogReverse;
    b->EndJog(CUsabilityJogButton::EndReason::Page);
    return;
  }
  // The message may arrive after the servo went off, when no limit may be taken any more.
  if (!servoOn_) return;
  if (direction == 1) SetPlusLimit();
  else if (direction == 2) SetNegativeLimit();
}

void CUsabilityJog::SetPlusLimit() {
  int pos = 0;
  // Without a position nothing changes, and a limit set earlier stays in force.
  if (Read("JOG_0", &pos) != 0) return;
  m_editCurrent->setText(Num(pos));
  // The order is checked only once the other side is set; equal positions pass. With the reverse
  // limit at 1000 and the axis at 900 the forward limit is refused.
  if (m_bNegativeLimitSet && pos < m_editReverse->text().toInt()) {
    Box(kTextForwardBelowReverse, kTextPrompt);
    return;
  }
  m_bPlusLimitSet = true;
  if (m_slider) m_slider->SetMaxValue(m_editForward->text().toInt());
  SetSliderValue(pos);
  UpdateAllowMaxPos();
}

void CUsabilityJog::SetNegativeLimit() {
  int pos = 0;
  if (Read("JOG_0", &pos) != 0) return;
  m_editCurrent->setText(Num(pos));
  // Mirrors the check in SetPlusLimit: the position may not lie above a forward limit already set.
  if (m_bPlusLimitSet && m_editForward->text().toInt() < pos) {
    // Box looks its text up with usability::Text, while this one comes from LanText, hence the
    // direct call.
    CMessageBoxService::Instance()->Show(this, LanText(kTextReverseAboveForward), usability::Text(kTextPrompt), MB_OK);
    return;
  }
  m_bNegativeLimitSet = true;
  if (m_slider) m_slider->SetMinValue(m_editReverse->text().toInt());
  SetSliderValue(pos);
  UpdateAllowMaxPos();
}

// ---- limits ----------------------------------------------------------------------------------

int CUsabilityJog::Check2F14And2F16State() const { return m_editForward->text() == m_editReverse->text() ? 1 : 0; }

// Fixes the limits and changes from jogging to runs; reached from the limits button and from the
// step change 1 to 2. Returning early leaves the page as far as it got, so the order of the
// checks, the controls and the drive writes matters.
void CUsabilityJog::OnBntSetLimitPos() {
  if (!servoOn_) return;
  m_jogForward->EndJog(CUsabilityJogButton::EndReason::Page);
  m_jogReverse->EndJog(CUsabilityJogButton::EndReason::Page);
  if (Write("JOG_21", 0) != 0 || Write("JOG_1", 0) != 0) {
    Box(kTextConfirmFailed, kTextWarning);
    return;
  }
  if (m_editForward->text().toInt() < m_editReverse->text().toInt()) {
    Box(kTextConfirmOrder, kTextPrompt);
    return;
  }
  // This disables m_btnLimitsDone as well, and with that the limit check in OnReceiveJogData
  // becomes active.
  JogRunUseable(false);
  LocationRunUseable(true);
  m_btnPause->setEnabled(false);
  UpdateAllowMaxPos();
  // A failure here is reported, but the two writes below are still made.
  if (!m_runList->WriteAllRows()) Box(kTextConfirmRowsFailed, kTextWarning);
  if (Write("JOG_19", 1) != 0) return;
  if (Write("JOG_17", 1) != 0) return;
  m_btnLimitsAgain->setEnabled(true);
}

// Returns to jogging with the limits and their fields kept, while OnBntResetLimitPos forgets them
// and switches the servo off. Both set JOG_19 and JOG_17 back to 0, undoing what OnBntSetLimitPos
// wrote.
void CUsabilityJog::KeepChangeLimitPos() {
  if (!servoOn_) return;
  if (MotionState() == State::Running) {
    OnBntStop();
    // A run that could not be stopped has already taken the servo off, and the page is reset;
    // going on would enable the jog buttons with the servo off.
    if (!servoOn_) return;
  }
  LocationRunUseable(false);
  JogRunUseable(true);
  if (Write("JOG_19", 0) != 0) return;
  Write("JOG_17", 0);
}

void CUsabilityJog::OnBntResetLimitPos() {
  if (!servoOn_) return;
  if (MotionState() == State::Running) {
    OnBntStop();
    if (!servoOn_) return;
  }
  LocationRunUseable(false);
  JogRunUseable(true);
  m_bPlusLimitSet = m_bNegativeLimitSet = false;
  ResetPositionDisplay();
  if (Write("JOG_19", 0) != 0 || Write("JOG_17", 0) != 0 || Write("JOG_21", 1) != 0) return;
  OnBtnEnableOff();
}

// ---- positioning runs ------------------------------------------------------------------------------

void CUsabilityJog::OnRunType(int type) {
  // The stored type follows the drive: it changes only if the write was accepted.
  if (Write("JOG_2", type) == 0) m_nJogRunType = type;
}

// Returns -1 without a continuous run, -2 if a row is out of bounds and 0 if step 3 may begin.
// Distance 10000, speed 400, ramp 100 to 400 and wait 100 just pass; a ramp of 401 gives -2.
int CUsabilityJog::CheckIfStep3() const {
  const bool running = !m_btnRunForward->isEnabled() || !m_btnRunReverse->isEnabled();
  if (!m_radioContinuous->isChecked() || !running) return -1;
  const int distance = m_runList->CellText(0, CListCtrlUsabilityJog::kValue).toInt();
  const int speed = m_runList->CellText(1, CListCtrlUsabilityJog::kValue).toInt();
  const int ramp = m_runList->CellText(2, CListCtrlUsabilityJog::kValue).toInt();
  const int wait = m_runList->CellText(3, CListCtrlUsabilityJog::kValue).toInt();
  if (distance < kMinDistance || speed < kMinSpeed || ramp < kMinRamp || ramp > kMaxRamp || wait < kMinWait) return -2;
  return 0;
}

void CUsabilityJog::OnRunForward() { StartRun(1); }
void CUsabilityJog::OnRunReverse() { StartRun(2); }

// Starts a run in direction 1 forward or 2 reverse, the values JOG_1 takes. All refusals come
// before the controls change, so a refused start leaves the page idle.
void CUsabilityJog::StartRun(int direction) {
  if (!servoOn_ || MotionState() == State::Running) return;
  const bool forward = direction == 1;
  const int d = m_runList->CellText(0, CListCtrlUsabilityJog::kValue).toInt();
  const int c = m_editCurrent->text().toInt();
  SetSliderValue(c);
  // The target has to stay within the limit, which itself is allowed. From 3000 with a distance of
  // 10000, a forward limit of 13000 passes and 12999 is refused.
  if (forward && c + d > m_editForward->text().toInt()) {
    Box(kTextForwardTooFar, kTextPrompt);
    return;
  }
  if (!forward && c - d < m_editReverse->text().toInt()) {
    Box(kTextReverseTooFar, kTextPrompt);
    return;
  }
  const bool single = m_radioSingle->isChecked();
  if (Write("JOG_2", single ? 0 : 1) != 0) {
    Box(forward ? kTextForwardTypeFailed : kTextReverseTypeFailed, kTextPrompt);
    return;
  }
  // The start is noted for a single run only, where the tracker needs it to tell when the axis is
  // back.
  if (single) m_nJogOrigPos = c;
  m_nJogRunType = single ? 0 : 1;
  m_runList->m_bEditable = 0;
  // From here on MotionState can report Running. This has to be in place before JOG_1 is written,
  // since OnBntStop returns at once while both run buttons are enabled.
  m_btnRunForward->setEnabled(false);
  m_btnRunReverse->setEnabled(false);
  m_btnLimitsAgain->setEnabled(false);
  m_btnPause->setEnabled(true);
  m_radioSingle->setEnabled(false);
  m_radioContinuous->setEnabled(false);
  if (!forward) {
    m_editAllowForward->clear();
    m_editAllowReverse->clear();
  }
  // A tracker of an earlier run has been told to stop; it ends within one read.
  tracker_->Join(timings_.joinMs);
  // Raised only after the join; earlier it would keep the previous tracker's loop alive.
  s_bReceiveJogData = true;
  leftStart_ = false;
  // Start and type go to the thread as copies, so later changes to the members do not reach a
  // tracker that is already running.
  const int origin = m_nJogOrigPos;
  const int runType = m_nJogRunType;
  // The tracker starts before the move command, so it can already watch as the axis leaves its
  // start.
  tracker_->Start([this, origin, runType] { TrackRun(origin, runType); });
  if (Write("JOG_1", direction) != 0) {
    Box(forward ? kTextForwardRunFailed : kTextReverseRunFailed, kTextPrompt);
    // Puts the buttons back and ends the tracker just started, although the run command was
    // refused; the stop is written in case the drive took it after all.
    OnBntStop();
  }
}

// Returns true if either of two attempts was accepted. On false the callers take the servo off, as
// nothing else would end the motion.
bool CUsabilityJog::StopRunCommand() {
  if (Write("JOG_1", 0) == 0) return true;
  return Write("JOG_1", 0) == 0;  // once more at once
}

// Stops a run and keeps the servo on, unless the stop itself fails. With both run buttons enabled
// no run is going on and there is nothing to do.
void CUsabilityJog::OnBntStop() {
  if (m_btnRunForward->isEnabled() && m_btnRunReverse->isEnabled()) return;
  if (!StopRunCommand()) {
    // The run could not be stopped by its command: the servo goes off.
    EndTracking();
    if (servoOn_) OnBtnEnableOff();
    Box(kTextRunStopFailed, kTextWarning);
    return;
  }
  UsabilityLog()->Write("CUsabilityJog::OnBntStop(): Sleep(100) ");
  // The axis gets time to settle while the tracker is still following it; only then does the
  // tracking end.
  Pause(timings_.pauseSettleMs);
  EndTracking();
  m_runList->m_bEditable = 1;
  for (QWidget* w : std::initializer_list<QWidget*>{m_btnRunReverse, m_btnRunForward, m_radioSingle, m_radioContinuous,
                                                    m_btnLimitsAgain})
    w->setEnabled(true);
  // Posted positions no longer reach the field once the run buttons are enabled, so the resting
  // position is read directly after a second wait.
  Pause(timings_.pauseReadMs);
  int pos = 0;
  if (Read("JOG_0", &pos) == 0) m_editCurrent->setText(Num(pos));
}

// Ends a run like OnBntStop, but without the waits and the final position read; the servo stays
// on. If the stop fails, the servo goes off and the text is not shown.
void CUsabilityJog::StopServo(bool showMessage, const QString& text) {
  if (!StopRunCommand()) {
    EndTracking();
    if (servoOn_) OnBtnEnableOff();
    return;
  }
  EndTracking();
  m_runList->m_bEditable = 1;
  for (QWidget* w : std::initializer_list<QWidget*>{m_btnRunReverse, m_btnRunForward, m_radioSingle, m_radioContinuous,
                                                    m_btnLimitsAgain})
    w->setEnabled(true);
  if (showMessage) CMessageBoxService::Instance()->Show(this, text, usability::Text(kTextPrompt), MB_OK);
}

// Runs on the worker thread. It touches no control and reports through posted messages, which the
// page handles on its own thread. Device name, window and timings are copied before the loop, so
// the loop itself reads no member of the page.
void CUsabilityJog::TrackRun(int origin, int runType) {
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = m_strDevName;
  const HWND page(this);
  const Timings t = timings_;
  int failures = 0;
  bool left = false;
  while (s_bReceiveJogData) {
    std::this_thread::sleep_for(std::chrono::milliseconds(t.trackMs));
    // Gives way to a keep-alive write in progress, but for at most ten waits; after that the
    // position is read anyway, so a stuck mark cannot stall the tracking.
    for (unsigned i = 0; i < kHeartbeatWaits && keys->m_nHeartBeat.load() == 1; ++i) {
      UsabilityLog()->Write("RECEIVEJOGDATA GetHeartBeat:%d ", keys->m_nHeartBeat.load());
      std::this_thread::sleep_for(std::chrono::milliseconds(t.heartbeatWaitMs));
    }
    // Tracking may have ended during the sleeps, and a further read would only burden the line.
    if (!s_bReceiveJogData) break;
    int pos = 0;
    const int ret = keys->ReadFunCodeByKey(device, "JOG_0", &pos);
    if (ret == 0) {
      failures = 0;
      PostMessage(page, WM_RECEIVE_JOG_DATA, PackJogData(pos, 0), 0);
      UsabilityLog()->Write("RECEIVEJOGDATA retValue:%d ", pos);
      // A single run ends back at its start, once it has left it.
      if (pos != origin) left = true;
      // With a start of 3000 and readings 3000, 3400, 3000 the run ends at the third. Without the
      // left mark the first reading, taken before the axis moved, would end it. A continuous run,
      // type 1, does not end here.
      if (runType == 0 && left && pos == origin) {
        PostMessage(page, WM_JOG_TRACK_EVENT, kTrackBackAtStart, 0);
        break;
      }
      continue;
    }
    UsabilityLog()->Write("RECEIVEJOGDATA read failed ret:%d, times:%d", ret, failures);
    // The device has no data service any more, so trying again is pointless; the loop ends without
    // posting an event.
    if (ret == -1 && keys->GetDataSrv(device) == nullptr) break;
    if (ret == -2) std::this_thread::sleep_for(std::chrono::milliseconds(t.offlinePauseMs));
    // The counter holds the failures before this one: the first sees 0, the eighth sees 7 and
    // posts kTrackLost. One good read sets it back to 0.
    if (failures > kTrackFailLimit) {
      UsabilityLog()->Write("RECEIVEJOGDATA Faild! times:%d ", failures);
      PostMessage(page, WM_JOG_TRACK_EVENT, kTrackLost, 0);
      break;
    }
    ++failures;
  }
  UsabilityLog()->Write("RECEIVEJOGDATA Out While:%d, times:%d", s_bReceiveJogData.load() ? 1 : 0, failures);
}

void CUsabilityJog::OnTrackEvent(WPARAM what) {
  if (what == kTrackBackAtStart) {
    // The user may have stopped the run before this event arrived, in which case there is nothing
    // left to stop.
    if (MotionState() == State::Running) OnBntStop();
  } else if (what == kTrackLost) {
    if (!servoOn_) return;
    EndTracking();
    // Whatever the servo-off writes give, the page is off from here on.
    LinkLost(-1);
    MessageBoxLan(this, kTextReadLost, MB_OK);
  }
}

// ---- messages --------------------------------------------------------------------------------

void CUsabilityJog::Command(int id) {
  switch (id) {
    case kServoOn: OnBtnEnableOn(); break;
    case kServoOff: OnBtnEnableOff(); break;
    case kLimitsDone: OnBntSetLimitPos(); break;
    case kLimitsAgain: OnBntResetLimitPos(); break;
    case kRunForward: OnRunForward(); break;
    case kRunReverse: OnRunReverse(); break;
    case kSingle: OnRunType(0); break;
    case kContinuous: OnRunType(1); break;
    case kPause: OnBntStop(); break;
    default: break;
  }
}

LRESULT CUsabilityJog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Only the two servo buttons are handled through button-up messages as well, so only they
      // need the mark that keeps one click from acting twice.
      if (id == kServoOn || id == kServoOff) pendingUp_[id] = true;
      Command(id);
      return 0;
    }
    case WM_ZELK_BUTTON_UP: {
      const int id = static_cast<int>(wParam);
      if (id != kServoOn && id != kServoOff) return 0;
      if (pendingUp_[id]) {
        pendingUp_[id] = false;  // the command of this click ran already
        return 0;
      }
      Command(id);
      return 0;
    }
    case WM_RECEIVE_JOG_DATA: OnReceiveJogData(wParam, lParam); return 0;
    case WM_STOP_RECV_WRITE: OnStopRecvWrite(wParam, lParam); return 0;
    case WM_JOG_TRACK_EVENT: OnTrackEvent(wParam); return 0;
    // Closing takes the servo off and clears the display but does not reach the base class, so
    // this message does not take the page down.
    case WM_CLOSE:
      ExitMotion(ExitPath::Close);
      ResetPositionDisplay();
      return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
  }
}
