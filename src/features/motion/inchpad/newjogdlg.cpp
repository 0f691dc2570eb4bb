#include "inchpad/newjogdlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "win/singleton.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// TextBank texts of the panel.
constexpr int kTextNotOn = 563;         // jog while the servo is not switched on here
constexpr int kTextBadSpeed = 564;      // the speed is not a whole number the drive takes
constexpr int kTextNoLink = 565;        // no data service, or not connected
constexpr int kTextLinkLost = 566;      // the link was lost while the servo was on
constexpr int kTextNoStatus = 567;      // the status word could not be read
constexpr int kTextNotReady = 568;      // status 0
constexpr int kTextSonTerminal = 569;   // status 2
constexpr int kTextFault = 570;         // status 3
constexpr int kTextStopFailed = 42800;  // neither the speed 0 nor the control word 1 reached the drive
constexpr int kGroupTexts[] = {10264, 10265, 10266, 10267};
constexpr int kTextSpeedShown = 42801;                       // "Motor speed: %1 rpm"
constexpr int kTextStateShown = 42802;                       // "Drive: %1"
constexpr int kStateTexts[] = {42803, 42804, 42805, 42806};  // status field 0 .. 3
constexpr int kTextOnHere = 42807;                           // the servo switched on by this panel
constexpr int kShowPeriodMs = 200;
// The drive's motor speed, as the monitor pane shows it.
constexpr const char* kMotorSpeedCode = "H0B-00";

constexpr unsigned kMaxRegister = 0xFFFF;

// The link worker's hook before each request (SetTimings), on its own thread.
thread_local const std::function<void()>* t_beforeRequest = nullptr;

void BeforeRequest() {
  if (t_beforeRequest && *t_beforeRequest) (*t_beforeRequest)();
}

// While one lives, the data service's monitor is paused (when it ran): its
// request on the line gives up waiting for a silent drive, and none of its
// requests (each waits longer for a silent drive than one of the panel)
// comes between the writes of a stop. The monitor runs on afterwards.
class CMonitorPausedForStop {
 public:
  explicit CMonitorPausedForStop(CDataSrvBase* srv) : srv_(srv && !srv->IsMonitorSuspended() ? srv : nullptr) {
    if (srv_) srv_->SusPendSrvThread();
  }
  ~CMonitorPausedForStop() {
    if (srv_ && srv_->IsMonitorSuspended()) srv_->ResumeSrvThread();
  }
  CMonitorPausedForStop(const CMonitorPausedForStop&) = delete;
  CMonitorPausedForStop& operator=(const CMonitorPausedForStop&) = delete;

 private:
  CDataSrvBase* srv_;
};

// A request that got no answer, or a link already offline: the link is lost.
bool Unanswered(int code) { return code == kSrvNoReply || code == kSrvOffline; }

// A green arrow of 32 × 32 pixels pointing left or right.
QIcon ArrowIcon(bool left) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(2, 16);
  path.lineTo(14, 4);
  path.lineTo(14, 11);
  path.lineTo(30, 11);
  path.lineTo(30, 21);
  path.lineTo(14, 21);
  path.lineTo(14, 28);
  path.closeSubpath();
  if (!left) path = QTransform(-1, 0, 0, 1, 32, 0).map(path);
  p.fillPath(path, QColor(40, 170, 60));
  p.setPen(QPen(QColor(20, 110, 35), 1));
  p.drawPath(path);
  return QIcon(pm);
}

// The device's own copies of the code numbered `number` (the monitor pane's
// variables, which the pane puts on the monitor in place of the set's codes).
std::vector<CFunCode*> DeviceCopiesOf(IDeviceManage* db, const QString& device, const QString& number) {
  std::vector<CFunCode*> out;
  if (!db || number.isEmpty()) return out;
  IGetDeviceInfo* info = db->CreateIGetDeviceInfo(device);
  std::vector<_GlobalsVariable_>* variables = info ? info->GetGlobalsVariable(device, 0) : nullptr;
  if (!variables) return out;
  for (const _GlobalsVariable_& v : *variables)
    if (v.pFunCode && v.pFunCode->number == number) out.push_back(v.pFunCode);
  return out;
}

// Puts `code` on the monitor and returns the one of it and its `copies` that
// the monitor reads (it keeps the code listed first for a register), its
// count raised and kept in `counted`; null when the register is listed with
// a code of another window, which the panel does not read.
CFunCode* WatchRegister(CDataSrvBase* srv, CFunCode* code, const std::vector<CFunCode*>& copies,
                        std::vector<CFunCode*>& counted) {
  srv->AddFunMonitor(code);
  std::vector<_RealFunCode> listed;
  srv->GetFunMonitor(listed);
  for (const _RealFunCode& e : listed) {
    if (e.nModuleID != -1) continue;
    // Only the pointers are compared: a code of another window is never touched.
    const bool ours = e.pFunCode == code || std::find(copies.begin(), copies.end(), e.pFunCode) != copies.end();
    if (!ours) continue;
    e.pFunCode->SetMonitorVarState(1);
    counted.push_back(e.pFunCode);
    return e.pFunCode;
  }
  return nullptr;
}

}  // namespace

// ---- CJOGButton ---------------------------------------------------------------------------------

CJOGButton::CJOGButton(QWidget* parent, int id) : QPushButton(parent) {
  SetDlgCtrlID(this, id);
  setFocusPolicy(Qt::ClickFocus);  // never by Tab: only the mouse jogs
  setAutoDefault(false);
}

void CJOGButton::mousePressEvent(QMouseEvent* e) {
  QPushButton::mousePressEvent(e);
  if (e->button() != Qt::LeftButton) return;
  held_ = true;
  win::NotifyParentCommand(this, kPress);
}

void CJOGButton::mouseReleaseEvent(QMouseEvent* e) {
  QPushButton::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton || !held_) return;
  Release();
}

void CJOGButton::Release() {
  held_ = false;
  setDown(false);
  win::NotifyParentCommand(this, kRelease);
}

void CJOGButton::ForceRelease() {
  if (!held_) return;
  held_ = false;
  setDown(false);
  if (OnForcedRelease) OnForcedRelease();
}

// Space and Enter do not press the button: a held key would be a jog
// that no mouse release ends.
void CJOGButton::keyPressEvent(QKeyEvent* e) { e->ignore(); }
void CJOGButton::keyReleaseEvent(QKeyEvent* e) { e->ignore(); }

void CJOGButton::focusOutEvent(QFocusEvent* e) {
  QPushButton::focusOutEvent(e);
  ForceRelease();
}

void CJOGButton::hideEvent(QHideEvent* e) {
  QPushButton::hideEvent(e);
  ForceRelease();
}

// ---- the link worker and what it shares with the panel --------------------------------------------

// What the panel and its link worker share. The worker reports to the panel
// through it, only while the panel is there.
struct CNewJogDlg::tagLinkState {
  std::atomic<bool> closing{false};  // the panel goes: one try each, no keep-alive
  // A stop waits behind the keep-alive on the worker (a jog ended, the
  // panel goes): the keep-alive gives up its wait for the line, and for a
  // reply the drive had the time to give, so that the stop goes next.
  std::atomic<bool> stopWaits{false};
  std::atomic<unsigned> jogEnds{0};     // jogs ended: a keep-alive of an ended jog carries no jog word
  std::atomic<bool> unanswered{false};  // the last request the worker waited for got no answer
  std::mutex reportMutex;
  CNewJogDlg* panel = nullptr;  // null once the panel's destroy step ran

  // Runs `onWindowThread` on the window thread while the panel is there.
  void Report(std::function<void()> onWindowThread) {
    std::lock_guard<std::mutex> lock(reportMutex);
    if (!panel) return;
    CNewJogDlg* p = panel;
    QMetaObject::invokeMethod(
        p,
        [p, done = std::move(onWindowThread)] {
          --p->busy_;
          if (!p->torndown_) done();
        },
        Qt::QueuedConnection);
  }
  // Noted after every request that waited for its reply.
  int Noted(int result) {
    unanswered = Unanswered(result);
    return result;
  }
};

// One thread that runs the panel's jobs in the order given. It may outlive
// the panel: Finish leaves a job still running to it, and the thread ends
// after its queue.
class CNewJogDlg::CLinkWorker : public std::enable_shared_from_this<CLinkWorker> {
 public:
  static std::shared_ptr<CLinkWorker> Start() {
    std::shared_ptr<CLinkWorker> w(new CLinkWorker);
    w->thread_ = std::thread([self = w] { self->Run(); });
    return w;
  }
  ~CLinkWorker() {
    if (thread_.joinable()) thread_.detach();  // only the worker itself lets go of the last reference
  }
  void Post(std::function<void()> job, bool keepAlive = false) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({std::move(job), keepAlive});
    wake_.notify_all();
  }
  // A stop: ahead of the keep-alives not begun (after the jobs given before them).
  void PostStop(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = std::find_if(queue_.begin(), queue_.end(), [](const tagJob& j) { return j.keepAlive; });
    queue_.insert(at, {std::move(job), false});
    wake_.notify_all();
  }
  // Runs on the worker before each of its requests (tests: a loaded machine).
  void SetBeforeRequest(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    beforeRequest_ = std::move(hook);
  }
  // The jobs not begun go.
  void DropQueued() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  // True when nothing is queued or running, waiting until then at most `until`.
  bool WaitIdle(Clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_until(lock, until, [this] { return queue_.empty() && !running_; });
  }
  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_; });
  }
  // No more jobs: the thread ends after its queue. Joined when it is idle,
  // else left to end on its own.
  void Finish() {
    bool idle = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
      idle = queue_.empty() && !running_;
      wake_.notify_all();
    }
    if (!thread_.joinable()) return;
    if (idle) thread_.join();
    else thread_.detach();
  }

 private:
  CLinkWorker() = default;
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
      if (queue_.empty()) break;
      std::function<void()> job = std::move(queue_.front().run);
      queue_.pop_front();
      running_ = true;
      const std::function<void()> beforeRequest = beforeRequest_;
      lock.unlock();
      t_beforeRequest = &beforeRequest;
      job();
      t_beforeRequest = nullptr;
      job = nullptr;  // what it held goes outside the lock (it may be the service's last hold)
      lock.lock();
      running_ = false;
      idle_.notify_all();
    }
    idle_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  struct tagJob {
    std::function<void()> run;
    bool keepAlive = false;
  };
  std::deque<tagJob> queue_;
  bool running_ = false;
  bool finishing_ = false;
  std::function<void()> beforeRequest_;
  std::thread thread_;
};

// ---- CNewJogDlg -------------------------------------------------------------------------------

CNewJogDlg::CNewJogDlg(QWidget* parent)
    : CDialog(parent), link_(std::make_shared<tagLinkState>()), worker_(CLinkWorker::Start()) {
  link_->panel = this;
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  QObject::connect(&showTimer_, &QTimer::timeout, this, [this] {
    FollowDrive();
    ShowDrive();
  });
}

// A panel deleted without its destroy step (its owner went) still stops the servo.
CNewJogDlg::~CNewJogDlg() {
  if (IsInitialised()) Teardown();
  qApp->removeEventFilter(this);
  timer_.stop();
  showTimer_.stop();
  {
    std::lock_guard<std::mutex> lock(link_->reportMutex);
    link_->panel = nullptr;
  }
  worker_->Finish();
}

void CNewJogDlg::SetTimings(const tagJogTimings& t) {
  timings_ = t;
  worker_->SetBeforeRequest(t.beforeRequest);
}

int CNewJogDlg::CreateDlg(const QString& device, QWidget* parent) { return CreateDlg(device, parent, nullptr); }

int CNewJogDlg::CreateDlg(const QString& device, QWidget* parent, IDeviceManage* db) {
  device_ = device;
  db_ = db;
  if (parent) setParent(parent, Qt::Widget);
  return Create() ? 1 : 0;
}

int CNewJogDlg::IsValidChar(const QString& text) {
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  return 1;
}

BOOL CNewJogDlg::OnInitDialog() {
  SetDialogUnitSize(316, 182);
  const auto group = [this](int id, int x, int y, int w, int h) {
    auto* g = new QGroupBox(this);
    SetDlgCtrlID(g, id);
    PlaceInDialogUnits(g, x, y, w, h);
    return g;
  };
  const auto label = [this](int id, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, this);
    SetDlgCtrlID(l, id);
    PlaceInDialogUnits(l, x, y, w, h);
    return l;
  };
  QGroupBox* speedGroup = group(kSpeedGroup, 62, 25, 150, 40);
  QGroupBox* stateGroup = group(kStateGroup, 62, 78, 150, 40);
  QLabel* speedLabel = label(kSpeedLabel, QString(), 70, 42, 40, 8);
  QLabel* stateLabel = label(kStateLabel, QString(), 70, 96, 40, 8);
  label(-1, QStringLiteral("rpm"), 168, 41, 13, 8);
  edit_ = new QLineEdit(this);
  SetDlgCtrlID(edit_, kSpeedEdit);
  PlaceInDialogUnits(edit_, 113, 39, 50, 14);
  on_ = new QRadioButton(QStringLiteral("On"), this);
  off_ = new QRadioButton(QStringLiteral("Off"), this);
  SetDlgCtrlID(on_, kOn);
  SetDlgCtrlID(off_, kOff);
  PlaceInDialogUnits(on_, 116, 95, 25, 10);
  PlaceInDialogUnits(off_, 155, 95, 25, 10);
  QObject::connect(on_, &QRadioButton::clicked, this, [this] { OnRadioServoon(); });
  QObject::connect(off_, &QRadioButton::clicked, this, [this] { OnRadioServooff(); });
  left_ = new CJOGButton(this, kLeft);
  right_ = new CJOGButton(this, kRight);
  PlaceInDialogUnits(left_, 81, 131, 50, 18);
  PlaceInDialogUnits(right_, 144, 131, 50, 18);
  speedShown_ = label(kSpeedShown, QString(), 62, 155, 200, 9);
  stateShown_ = label(kStateShown, QString(), 62, 166, 200, 9);

  // 1. the edit shows the jog speed; 2. the texts.
  edit_->setText(QString::number(speed_));
  speedGroup->setTitle(LanText(kGroupTexts[0]));
  speedLabel->setText(LanText(kGroupTexts[1]));
  stateGroup->setTitle(LanText(kGroupTexts[2]));
  stateLabel->setText(LanText(kGroupTexts[3]));
  // 3. the data service; 4. "Off".
  InitWnd();
  srvHold_ = CDataSrvBase::Hold(srv_);  // kept while the panel or its worker uses it
  SetRadios(false);
  WatchDrive();
  ShowDrive();
  showTimer_.start(kShowPeriodMs);
  // 6. the arrows, yellow while pressed.
  for (CJOGButton* b : {left_, right_}) {
    b->setIcon(ArrowIcon(b == left_));
    b->setIconSize(QSize(32, 32));
    b->setStyleSheet(QStringLiteral("QPushButton:hover, QPushButton:pressed { background-color: rgb(255, 255, 0); }"));
    b->OnForcedRelease = [this] { EndJog(); };
  }
  // 5. without a link: say so, and go on.
  if (!Connected()) Tell(kTextNoLink);
  // 7. the start command, once, on the link worker (the window waits for it
  // at most one request time-out).
  Write(kControlWord, kWordStart, timings_.writeTries, ClickDeadline());
  if (timings_.startPauseMs > 0) QThread::msleep(static_cast<unsigned long>(timings_.startPauseMs));
  // Any modal window opening while a button is held ends the jog.
  qApp->installEventFilter(this);
  return TRUE;
}

void CNewJogDlg::InitWnd() {
  if (srv_) return;  // attached by the host
  IDeviceManage* db = db_ ? db_ : CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  if (!db) return;
  IGetDeviceInfo* info = db->CreateIGetDeviceInfo(device_);
  if (!info) return;
  srv_ = info->GetDataSrv(device_);
  set_ = info->GetFunCodeInterface(device_, 0);
}

bool CNewJogDlg::Connected() { return srv_ && srv_->GetConnectState(); }

void CNewJogDlg::WatchDrive() {
  if (!srv_) return;
  // The device's own codes: the monitor reads one code per register, the one
  // listed first (the monitor pane's copy, when it watches the motor speed too).
  IDeviceManage* db = db_ ? db_ : CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  CFunCode* speed = set_ ? set_->GetFunCodePtrByNum(QLatin1String(kMotorSpeedCode)) : nullptr;
  CFunCode* status = set_ ? set_->GetFunCodePtrByAddr(kStatusWord) : nullptr;
  if (!status) {
    auto own = std::make_shared<CFunCode>();
    own->width = 16;
    own->regAddr = kStatusWord;
    ownCodes_.push_back(own);
    status = own.get();
  }
  if (speed) speedCode_ = WatchRegister(srv_, speed, DeviceCopiesOf(db, device_, speed->number), countedCodes_);
  statusCode_ = WatchRegister(srv_, status, DeviceCopiesOf(db, device_, status->number), countedCodes_);
}

QString CNewJogDlg::SpeedShown() const { return speedShown_ ? speedShown_->text() : QString(); }
QString CNewJogDlg::StateShown() const { return stateShown_ ? stateShown_->text() : QString(); }

void CNewJogDlg::ShowDrive() {
  if (!speedShown_ || !stateShown_) return;
  const bool live = Connected();
  const auto read = [live](const CFunCode* c) { return live && c && c->IsReadOk(); };
  const QString none = QStringLiteral("-");
  speedShown_->setText(LanText(kTextSpeedShown).arg(read(speedCode_) ? speedCode_->GetFunCodeValue(1) : none));
  QString state = none;
  if (read(statusCode_)) {
    state = LanText(kStateTexts[(statusCode_->GetCurValue() >> 12) & 3]);
    if (mode_ != 0 && timer_.isActive()) state += LanText(kTextOnHere);
  }
  stateShown_->setText(LanText(kTextStateShown).arg(state));
}

void CNewJogDlg::FollowDrive() {
  if (mode_ == 0 || !timer_.isActive()) return;  // not switched on here
  if (!Connected() || !statusCode_ || !statusCode_->IsReadOk()) return;
  if (((statusCode_->GetCurValue() >> 12) & 3) == 1) return;
  // The drive reports a state its servo cannot be on in (a fault, not ready,
  // the S-ON terminal): the drive switched it off. The panel is off too, as
  // after "Off": a jog's stop, then 65. Clearing the fault switches nothing
  // on again: the user clicks "On".
  OnRadioServooff();
  SetRadios(false);
}

void CNewJogDlg::Tell(int textNumber) {
  CMessageBoxService::Instance()->Show(this, LanText(textNumber), QStringLiteral("JOG"), MB_OK, textNumber);
}

void CNewJogDlg::SetRadios(bool on) {
  on_->setChecked(on);
  off_->setChecked(!on);
}

int CNewJogDlg::WriteOnce(CDataSrvBase* srv, unsigned address, unsigned value, unsigned timeoutMs, bool waitReply) {
  if (!srv) return kSrvOffline;
  BeforeRequest();
  CFunCode code;
  code.width = 16;
  code.regAddr = address;
  code.SetAmendValue(value);
  // A write that waits for no reply goes out even when the monitor found the
  // line silent: the drive may still hear it.
  return srv->WriteFunCode(&code, timeoutMs, waitReply, waitReply);
}

CNewJogDlg::Clock::time_point CNewJogDlg::ClickDeadline() const {
  return Clock::now() + std::chrono::milliseconds(timings_.requestMs);
}

int CNewJogDlg::CallOnLink(std::function<int(const std::atomic<bool>& cancel, unsigned& value)> io, unsigned& value,
                           Clock::time_point until) {
  struct tagCall {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool givenUp = false;  // the window stopped waiting: the job reports its end itself
    int result = kSrvNoReply;
    unsigned value = 0;
    std::atomic<bool> cancel{false};
  };
  auto call = std::make_shared<tagCall>();
  std::shared_ptr<tagLinkState> link = link_;
  Submit([call, link, io = std::move(io)] {
    unsigned v = 0;
    const int result = call->cancel ? kSrvNoReply : io(call->cancel, v);
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(call->mutex);
      call->finished = true;
      call->result = result;
      call->value = v;
      report = call->givenUp;
    }
    call->done.notify_all();
    if (report) link->Report([] {});
  });
  std::unique_lock<std::mutex> lock(call->mutex);
  if (!call->done.wait_until(lock, until, [&] { return call->finished; })) {
    call->givenUp = true;
    call->cancel = true;  // what is left of it is not sent
    return kSrvNoReply;
  }
  --busy_;  // the job ended while the window waited for it
  value = call->value;
  return call->result;
}

bool CNewJogDlg::Write(unsigned address, unsigned value, int tries, Clock::time_point until) {
  if (!srv_) return false;
  std::shared_ptr<CDataSrvBase> srv = srvHold_;
  const unsigned requestMs = timings_.requestMs;
  std::shared_ptr<tagLinkState> link = link_;
  unsigned unused = 0;
  return CallOnLink(
             [srv, address, value, tries, requestMs, link](const std::atomic<bool>& cancel, unsigned&) {
               int r = kSrvNoReply;
               for (int i = 0; i < tries && !cancel && !link->closing; ++i) {
                 r = link->Noted(WriteOnce(srv.get(), address, value, requestMs));
                 if (r == kSrvOk || Unanswered(r)) break;
               }
               return r;
             },
             unused, until) == kSrvOk;
}

void CNewJogDlg::Submit(std::function<void()> job, EJob kind) {
  ++busy_;
  if (kind == EJob::Stop) worker_->PostStop(std::move(job));
  else worker_->Post(std::move(job), kind == EJob::KeepAlive);
}

// ---- the link worker ------------------------------------------------------------------------------
//
// Every stopping write and the keep-alive go out on the panel's one worker,
// in the order they were given, so the window never waits for a drive that
// is silent or refuses them. Each job reports back to the window thread. A
// request without an answer marks the link lost: the remaining stop tries
// are given up and the drive's watchdog ends what the link cannot.

CNewJogDlg::EStop CNewJogDlg::StopJogOnLink(CDataSrvBase* srv, tagLinkState& link, unsigned requestMs, int tries) {
  // The speed 0 and the standing control word, one try each, whatever the
  // other's result: either ends the jog. Only when both failed are they
  // tried again; a round that nothing answered gives the link up. Once the
  // panel goes and the line gave no answer, the rest goes out without
  // waiting for replies.
  const CDataSrvBase::CStopLane stops;  // ahead of every request waiting for the line
  const CMonitorPausedForStop monitor(srv);
  for (int i = 0; i < tries; ++i) {
    const int speed = link.Noted(WriteOnce(srv, kJogSpeed, 0, requestMs));
    if (link.closing && Unanswered(speed)) {
      WriteOnce(srv, kControlWord, kWordOn, requestMs, false);
      return EStop::Lost;
    }
    const int word = link.Noted(WriteOnce(srv, kControlWord, kWordOn, requestMs));
    if (speed == kSrvOk || word == kSrvOk) return EStop::Stopped;
    if (Unanswered(speed) && Unanswered(word)) return EStop::Lost;
    if (link.closing) break;
  }
  // Neither reached the drive: the servo goes off.
  for (int i = 0; i < tries; ++i) {
    const int off = link.Noted(WriteOnce(srv, kControlWord, kWordOff, requestMs));
    if (off == kSrvOk || Unanswered(off) || link.closing) break;
  }
  return EStop::Failed;
}

bool CNewJogDlg::Read(unsigned address, unsigned& value, Clock::time_point until) {
  if (!srv_) return false;
  std::shared_ptr<CDataSrvBase> srv = srvHold_;
  const unsigned requestMs = timings_.requestMs;
  const int tries = timings_.writeTries;
  std::shared_ptr<tagLinkState> link = link_;
  return CallOnLink(
             [srv, address, tries, requestMs, link](const std::atomic<bool>& cancel, unsigned& v) {
               int r = kSrvNoReply;
               for (int i = 0; i < tries && !cancel && !link->closing; ++i) {
                 CFunCode code;
                 code.width = 16;
                 code.regAddr = address;
                 BeforeRequest();
                 r = link->Noted(srv->ReadFunCode(&code, requestMs, true));
                 if (r == kSrvOk) v = code.GetCurValue();
                 if (r == kSrvOk || Unanswered(r)) break;
               }
               return r;
             },
             value, until) == kSrvOk;
}

bool CNewJogDlg::DetectState(Clock::time_point until) {
  unsigned status = 0;
  if (!Read(kStatusWord, status, until)) {
    Tell(kTextNoStatus);
    return false;
  }
  switch ((status >> 12) & 3) {
    case 1:
      // The read-out takes this reading, newer than the monitor's last: a
      // state the monitor read before (a fault just reset) does not switch
      // the servo off again (FollowDrive); the monitor's next pass replaces it.
      if (statusCode_ && statusCode_->IsReadOk()) {
        statusCode_->SetCurValue(status);
        statusCode_->AmendFollowsRead();  // as after a read of the service's
      }
      return true;
    case 0: Tell(kTextNotReady); return false;
    case 2: Tell(kTextSonTerminal); return false;
    default: Tell(kTextFault); return false;
  }
}

void CNewJogDlg::StopTimer() { timer_.stop(); }

void CNewJogDlg::OnRadioServoon() {
  if (!on_->isChecked()) return;
  if (!srv_) {
    Tell(kTextNoLink);
    SetRadios(false);
    return;
  }
  if (stops_ > 0) {
    SetRadios(mode_ != 0);  // a jog is still being stopped: nothing changes meanwhile
    return;
  }
  // The check and the edge together hold the window at most one request time-out.
  const Clock::time_point until = ClickDeadline();
  if (!DetectState(until)) {
    SetRadios(false);
    return;
  }
  // Already on here: the check was repeated; nothing is switched off and on.
  if (mode_ != 0 && timer_.isActive()) return;
  // Switching on is an edge from off: a servo that its watchdog stopped
  // takes no keep-alive before it.
  Write(kControlWord, kWordOff, timings_.writeTries, until);
  mode_ = 1;
  timer_.start(timings_.keepAliveMs);
  OnTimer();  // the first keep-alive now
}

void CNewJogDlg::ServoOffNow() {
  mode_ = 0;
  if (!srv_) return;
  std::shared_ptr<CDataSrvBase> srv = srvHold_;
  const unsigned requestMs = timings_.requestMs;
  const int tries = timings_.writeTries;
  std::shared_ptr<tagLinkState> link = link_;
  Submit([srv, requestMs, tries, link] {
    for (int i = 0; i < tries; ++i) {
      const int off = link->Noted(WriteOnce(srv.get(), kControlWord, kWordOff, requestMs));
      if (off == kSrvOk || Unanswered(off) || link->closing) break;
    }
    link->Report([] {});
  });
}

void CNewJogDlg::OnRadioServooff() {
  EndJog();
  ServoOffNow();
}

void CNewJogDlg::OnTimer() {
  if (!Connected()) {
    const bool wasRunning = timer_.isActive();
    StopTimer();
    mode_ = 0;
    if (srv_) {  // fails at once offline; the drive's watchdog stops it
      std::shared_ptr<CDataSrvBase> srv = srvHold_;
      const unsigned requestMs = timings_.requestMs;
      std::shared_ptr<tagLinkState> link = link_;
      Submit([srv, requestMs, link] {
        if (!link->closing) link->Noted(WriteOnce(srv.get(), kControlWord, kWordOff, requestMs));
        link->Report([] {});
      });
    }
    SetRadios(false);
    if (wasRunning) Tell(kTextLinkLost);
    return;
  }
  static constexpr unsigned kWords[] = {kWordOff, kWordOn, kWordLeft, kWordRight};
  if (mode_ < 0 || mode_ > 3) return;
  // The last request is still out (a silent line, a stop being tried): this
  // tick is left out. A stop that takes long thus lets the drive's watchdog
  // end the jog as well.
  if (busy_ > 0) return;
  std::shared_ptr<CDataSrvBase> srv = srvHold_;
  const unsigned requestMs = timings_.requestMs;
  const unsigned word = kWords[mode_];
  std::shared_ptr<tagLinkState> link = link_;
  const unsigned jog = link->jogEnds;
  Submit(
      [this, srv, requestMs, word, jog, link] {
        // A stop given meanwhile (the jog's end, the close) ends the
        // keep-alive's wait for the line: the stop goes next.
        const CDataSrvBase::CLinkWaitCancel leave(&link->stopWaits);
        // Due now: ahead of the monitor's reads and the pages' polls waiting for the line.
        const CDataSrvBase::CKeepAliveLane due;
        const bool jogWord = word == kWordLeft || word == kWordRight;
        const bool ended = jogWord && link->jogEnds != jog;  // the jog's stop went first
        bool unheard = false;                                // the drive did not hear the jog's keep-alive
        if (!link->closing && !link->stopWaits) {
          const int sent = WriteOnce(srv.get(), kControlWord, ended ? kWordOn : word, requestMs);  // one request
          // One given up for a stop tells nothing of the line.
          if (!link->stopWaits) unheard = link->Noted(sent) != kSrvOk && jogWord && !ended;
        }
        link->Report([this, unheard] {
          if (unheard && Jogging()) EndJog();  // stop it
        });
      },
      EJob::KeepAlive);
}

bool CNewJogDlg::CheckSpeed(int& speed) {
  const QString text = edit_->text();
  bool fits = IsValidChar(text) != 0;
  if (fits && !text.isEmpty()) {
    const unsigned long long v = text.size() > 9 ? kMaxRegister + 1ULL : text.toULongLong();
    fits = v <= kMaxRegister;
    if (fits && set_) {
      if (const CFunCode* code = set_->GetFunCodePtrByAddr(kJogSpeed)) {
        fits = static_cast<long long>(v) >= code->minimum && static_cast<long long>(v) <= code->maximum;
      }
    }
    if (fits) speed = static_cast<int>(v);
  }
  if (!fits) {
    Tell(kTextBadSpeed);
    edit_->setFocus();
    edit_->selectAll();
    return false;
  }
  return true;  // an empty field keeps the speed last accepted
}

void CNewJogDlg::OnPress(int id) {
  if (!srv_) {
    Tell(kTextNoLink);
    return;
  }
  int speed = speed_;
  if (!CheckSpeed(speed)) return;
  speed_ = speed;
  if (!Write(kJogSpeed, static_cast<unsigned>(speed_), timings_.writeTries, ClickDeadline())) return;
  mode_ = id == kLeft ? 2 : 3;
  if (timings_.pressPauseMs > 0) QThread::msleep(static_cast<unsigned long>(timings_.pressPauseMs));
}

void CNewJogDlg::EndJog() {
  if (!Jogging()) return;
  // Standing from here on: no keep-alive carries the jog's word again (and
  // none goes out at all until the stop has reported).
  mode_ = 1;
  ++stops_;
  std::shared_ptr<CDataSrvBase> srv = srvHold_;
  const unsigned requestMs = timings_.requestMs;
  const int tries = timings_.writeTries;
  std::shared_ptr<tagLinkState> link = link_;
  // A keep-alive on the worker gives way: the stop is never queued behind it.
  ++link->jogEnds;
  link->stopWaits = true;
  Submit(
      [this, srv, requestMs, tries, link] {
        link->stopWaits = link->closing.load();  // the keep-alive ahead of it has ended
        const EStop result = StopJogOnLink(srv.get(), *link, requestMs, tries);
        link->Report([this, result] { OnStopResult(result); });
      },
      EJob::Stop);
}

void CNewJogDlg::OnStopResult(EStop result) {
  --stops_;
  if (result == EStop::Stopped) return;
  // The link is lost, or the drive refused both stops (the servo-off was
  // tried): no keep-alive from here on, and the servo stays off until "On".
  // A keep-alive that the lost link stopped already told the user.
  const bool told = result == EStop::Lost && !timer_.isActive();
  StopTimer();
  mode_ = 0;
  SetRadios(false);
  if (!told) Tell(result == EStop::Lost ? kTextLinkLost : kTextStopFailed);
}

void CNewJogDlg::OnRelease() { EndJog(); }

LRESULT CNewJogDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    const int id = LOWORD(static_cast<DWORD>(wParam));
    const WORD code = HIWORD(static_cast<DWORD>(wParam));
    if (id == kLeft || id == kRight) {
      if (code == CJOGButton::kRelease && Jogging()) {
        OnRelease();  // a release always ends a running jog
        return 0;
      }
      if (!on_->isChecked()) {
        Tell(kTextNotOn);
        return 0;
      }
      if (code == CJOGButton::kPress) OnPress(id);
      else if (code == CJOGButton::kRelease) OnRelease();
      return 0;
    }
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

bool CNewJogDlg::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowDeactivate: EndJog(); break;
    case QEvent::ActivationChange:
      if (!isActiveWindow()) EndJog();
      break;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // swallowed
      break;
    }
    default: break;
  }
  return CDialog::event(e);
}

bool CNewJogDlg::eventFilter(QObject* watched, QEvent* e) {
  if (Jogging() && e->type() == QEvent::Show && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow() && w->isModal() && w != window()) EndJog();
  }
  return CDialog::eventFilter(watched, e);
}

void CNewJogDlg::hideEvent(QHideEvent* e) {
  for (CJOGButton* b : {left_, right_})
    if (b) b->ForceRelease();
  EndJog();
  CDialog::hideEvent(e);
}

void CNewJogDlg::Teardown() {
  if (torndown_) return;
  torndown_ = true;
  qApp->removeEventFilter(this);
  StopTimer();
  showTimer_.stop();
  if (srv_) {
    // What is queued and not begun goes (keep-alives, stops not begun): the
    // speed 0 and the servo off go next, after the one request the worker
    // may be running. A line that gave no answer gets them without waiting
    // for replies. The window waits for them at most one request time-out;
    // a request the line still holds then is left to the worker.
    const Clock::time_point until = ClickDeadline();
    link_->closing = true;
    link_->stopWaits = true;
    worker_->DropQueued();
    std::shared_ptr<CDataSrvBase> srv = srvHold_;
    const unsigned requestMs = timings_.requestMs;
    std::shared_ptr<tagLinkState> link = link_;
    // The device's codes are read no more for the panel (another window may watch them still).
    for (CFunCode* c : countedCodes_) c->SetMonitorVarState(0);
    countedCodes_.clear();
    speedCode_ = statusCode_ = nullptr;
    worker_->Post([srv, requestMs, link, watched = ownCodes_] {
      const CDataSrvBase::CStopLane stops;
      const CMonitorPausedForStop monitor(srv.get());
      const bool silent = link->unanswered;
      const int speed = silent ? WriteOnce(srv.get(), kJogSpeed, 0, requestMs, false)
                               : link->Noted(WriteOnce(srv.get(), kJogSpeed, 0, requestMs));
      WriteOnce(srv.get(), kControlWord, kWordOff, requestMs, !silent && !Unanswered(speed));
      // The panel's own records off the monitor (when this returns, it touches them no more).
      for (const std::shared_ptr<CFunCode>& c : watched)
        if (c) srv->RemoveFunMonitor(c.get());
    });
    worker_->WaitIdle(until);
  }
  {
    std::lock_guard<std::mutex> lock(link_->reportMutex);
    link_->panel = nullptr;  // nothing more is reported
  }
  busy_ = 0;
  mode_ = 0;
  stops_ = 0;
}

void CNewJogDlg::OnDestroy() {
  Teardown();
  CDialog::OnDestroy();
}
