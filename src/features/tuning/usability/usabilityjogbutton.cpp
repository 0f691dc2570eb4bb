#include "usability/usabilityjogbutton.h"

#include <QEvent>
#include <QMouseEvent>
#include <chrono>
#include <thread>

#include "linkhub/datasrvbase.h"
#include "portlayer/workerthread.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/tuningwindow.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitylog.h"
#include "usability/usabilitymsgs.h"
#include "winui/messages.h"
#include "winui/msgbox.h"

namespace {
constexpr int kTextJogResetFailed = 560;  // JOG_21 not written at a press
constexpr int kTextJogStartFailed = 561;  // the jog command not written
constexpr int kTextJogStopFailed = 562;   // the jog stop not written
constexpr int kDecelRow = 1;              // the jog list's acceleration time (ms)
constexpr int kMaxFollowPasses = 1000;
constexpr double kFollowMarginSeconds = 0.1;
const QString kPositionKey = QStringLiteral("JOG_0");
const QString kResetKey = QStringLiteral("JOG_21");

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::atomic<int> CUsabilityJogButton::s_bSendJogData{0};

CUsabilityJogButton::CUsabilityJogButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), clock_(SteadySeconds), worker_(std::make_unique<CWorkerThread>("SENDJOGDATA")) {}

CUsabilityJogButton::~CUsabilityJogButton() {
  EndJog(EndReason::Destroyed);
  quit_ = true;
  worker_->Join(timings_.joinMs);
}

void CUsabilityJogButton::SetJogKey(const QString& key, int direction) {
  m_strKey = key;
  m_flag = direction;
}

QString CUsabilityJogButton::Device() const { return TuningDeviceOf(this); }

QString CUsabilityJogButton::LimitKey() const { return m_flag == 1 ? "JOG_18" : "JOG_20"; }

void CUsabilityJogButton::JoinWorker() {
  quit_ = true;
  polling_ = false;
  worker_->Join(timings_.joinMs);
}

bool CUsabilityJogButton::WorkerRunning() const { return worker_->IsRunning(); }

bool CUsabilityJogButton::Press() {
  UsabilityLog()->Write("CUsabilityJogButton::OnLButtonDown start m_flag:%u, s_bSendJogData= %d", m_flag,
                        s_bSendJogData.load());
  if (m_flag != 1 && m_flag != 2) return false;
  if (s_bSendJogData.load() != 0 || jogging_) return false;  // one jog at a time
  // A follow of the previous jog still running ends now.
  JoinWorker();
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = Device();
  int ret = keys->WriteFunCodeByKey(device, kResetKey, 0);
  if (ret != 0) {
    UsabilityLog()->Write("CUsabilityJogButton::OnLButtonDown  failed 0x2F1D ret:%u", static_cast<unsigned>(ret));
    MessageBoxLan(this, kTextJogResetFailed, MB_OK);
    return false;
  }
  UsabilityLog()->Write("CUsabilityJogButton::OnLButtonDown  success 0x2F1D ret:%u", 0u);
  ret = keys->WriteFunCodeByKey(device, m_strKey, m_flag);
  if (ret != 0) {
    UsabilityLog()->Write("CUsabilityJogButton::OnLButtonDown start servo failed 0x2F1D ret1:%u",
                          static_cast<unsigned>(ret));
    // A write that timed out may still have reached the drive.
    keys->WriteFunCodeByKey(device, m_strKey, 0);
    MessageBoxLan(this, kTextJogStartFailed, MB_OK);
    return false;
  }
  int decelMs = 0;
  if (m_pParamList != nullptr) decelMs = m_pParamList->CellText(kDecelRow, CListCtrlUsabilityJog::kValue).toInt();
  jogging_ = true;
  polling_ = true;
  quit_ = false;
  stopAt_ = -1.0;
  s_bSendJogData = 1;
  if (QWidget* w = window(); w != nullptr && w != this) {
    watchedWindow_ = w;
    w->installEventFilter(this);
  }
  const HWND page(parentWidget());
  worker_->Start([this, decelMs, device, page] { SendJogData(device, page, decelMs); });
  UsabilityLog()->Write("CUsabilityJogButton::OnLButtonDown success m_flag:%u, s_bSendJogData= %d", m_flag,
                        s_bSendJogData.load());
  return true;
}

bool CUsabilityJogButton::EndJog(EndReason why) {
  if (!jogging_) return true;
  UsabilityLog()->Write("CUsabilityJogButton::EndJog start m_flag:%u, reason:%d", m_flag, static_cast<int>(why));
  polling_ = false;
  if (watchedWindow_ != nullptr) {
    watchedWindow_->removeEventFilter(this);
    watchedWindow_ = nullptr;
  }
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = Device();
  int ret = 0;
  {
    const CDataSrvBase::CStopLane stop;  // ahead of the position poll still waiting for the line
    ret = keys->WriteFunCodeByKey(device, m_strKey, 0);
    if (ret != 0) ret = keys->WriteFunCodeByKey(device, m_strKey, 0);  // once more at once
  }
  jogging_ = false;
  s_bSendJogData = 0;
  if (ret != 0) {
    UsabilityLog()->Write("CUsabilityJogButton::OnLButtonUp write 0x2f0b Failed  m_flag:%u , s_bSendJogData:%d ",
                          m_flag, s_bSendJogData.load());
    quit_ = true;
    if (stopFailed_ && why != EndReason::Destroyed) stopFailed_();
    // The page that ended the jog reports its own servo off.
    if (why != EndReason::Destroyed && why != EndReason::Page) MessageBoxLan(this, kTextJogStopFailed, MB_OK);
    return false;
  }
  stopAt_ = clock_();
  UsabilityLog()->Write("CUsabilityJogButton::OnLButtonUp write  0x2f0b success ret:%u, s_bSendJogData=%d", 0u,
                        s_bSendJogData.load());
  return true;
}

void CUsabilityJogButton::mousePressEvent(QMouseEvent* e) {
  QPushButton::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) Press();
}

void CUsabilityJogButton::mouseReleaseEvent(QMouseEvent* e) {
  UsabilityLog()->Write("CUsabilityJogButton::OnLButtonUp satrt m_flag:%u , s_bSendJogData:%d ", m_flag,
                        s_bSendJogData.load());
  QPushButton::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) EndJog(EndReason::Release);
}

void CUsabilityJogButton::focusOutEvent(QFocusEvent* e) {
  QPushButton::focusOutEvent(e);
  EndJog(EndReason::FocusLoss);
}

void CUsabilityJogButton::hideEvent(QHideEvent* e) {
  QPushButton::hideEvent(e);
  EndJog(EndReason::Hidden);
}

void CUsabilityJogButton::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::EnabledChange && !isEnabled()) EndJog(EndReason::Disabled);
}

bool CUsabilityJogButton::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watchedWindow_) {
    if (e->type() == QEvent::WindowDeactivate) EndJog(EndReason::Deactivation);
    else if (e->type() == QEvent::WindowBlocked) EndJog(EndReason::Blocked);
  }
  return QPushButton::eventFilter(watched, e);
}

void CUsabilityJogButton::SendJogData(const QString& device, const HWND& page, int decelMs) {
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString limitKey = LimitKey();
  int position = 0;
  int limit = 0;
  UsabilityLog()->Write("SENDJOGDATA start: s_bSendJogData: %d", s_bSendJogData.load());
  while (polling_ && !quit_) {
    int ret = -1;
    bool read = false;
    bool asked = false;  // a read went out in this pass
    for (int attempt = 0; attempt < timings_.attempts && !quit_; ++attempt) {
      if (keys->m_nHeartBeat.load() == 1) {
        // The page's keep-alive write has the line: wait for it. Meeting it
        // is no failed read (a jog pressed just then would stop at once).
        std::this_thread::sleep_for(std::chrono::milliseconds(timings_.heartbeatWaitMs));
        continue;
      }
      asked = true;
      int p = position;
      int l = limit;
      ret = keys->ReadFunCodeByKey(device, kPositionKey, &p);
      const int retLimit = keys->ReadFunCodeByKey(device, limitKey, &l);
      if (ret == 0) position = p;
      if (retLimit == 0) limit = l;
      read = read || ret == 0;
      if (ret == 0 && retLimit == 0) break;
    }
    UsabilityLog()->Write("SENDJOGDATA Middle :ret:%d, s_bSendJogData:%d ,retValue:%d, iMaxCount:%d", ret,
                          s_bSendJogData.load(), position, 0);
    if (quit_) return;
    if (asked && !read) {
      // The position could not be read: the page stops the jog and takes no limit.
      PostMessage(page, WM_STOP_RECV_WRITE, kJogReadFailed, m_flag);
      return;
    }
    // A pass that met the keep-alive throughout reports nothing new.
    if (read) PostMessage(page, WM_RECEIVE_JOG_DATA, PackJogData(position, limit), m_flag);
    std::this_thread::sleep_for(std::chrono::milliseconds(timings_.pollMs));
  }
  if (quit_) return;
  if (decelMs > 0) {
    // The deceleration is timed from the stop the drive took: the polling
    // ends before the stop is written, and a busy line (or a stop written
    // twice) may hold the stop up for longer than the deceleration lasts.
    for (int pass = 0; pass < kMaxFollowPasses && !quit_; ++pass) {
      int p = position;
      int l = limit;
      const int ret = keys->ReadFunCodeByKey(device, kPositionKey, &p);
      UsabilityLog()->Write("SENDJOGDATA NUM != 5  ret2= %d, retValue=%d ", ret, p);
      if (ret != 0 || keys->ReadFunCodeByKey(device, limitKey, &l) != 0) break;
      position = p;
      limit = l;
      PostMessage(page, WM_RECEIVE_JOG_DATA, PackJogData(position, limit), m_flag);
      const double stoppedAt = stopAt_.load();
      if (stoppedAt >= 0 && clock_() - stoppedAt > decelMs / 1000.0 + kFollowMarginSeconds) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(timings_.followMs));
    }
  }
  if (!quit_) PostMessage(page, WM_STOP_RECV_WRITE, 0, m_flag);
}
