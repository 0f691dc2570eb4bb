/*
 * Carries Win32 style messages between widgets on top of Qt's event loop. Both posting and sending
 * note the message with the active recorder, then deliver it on the UI thread: a post is queued, a
 * send waits for the result. A widget that is a CMsgReceiver handles its own messages, others get
 * the default handling, and posts without a window go to the thread handler. Controls use the same
 * path to tell their parent about clicks and notifications. Separate mutexes guard the thread
 * handler and the recorder.
 */
#include "winui/messages.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QThread>
#include <QWindow>
#include <mutex>

#include "winui/ctrlid.h"
#include "winui/messagerecorder.h"

namespace {

std::mutex g_handlerMutex;
std::function<void(UINT, WPARAM, LPARAM)> g_threadHandler;

std::mutex g_recorderMutex;
CMessageRecorder* g_recorder = nullptr;

void Record(const HWND& hwnd, UINT msg, WPARAM w, LPARAM l, bool sent) {
  // Held until the entry is stored, so the recorder's destructor, which takes the same mutex,
  // cannot finish in between.
  std::lock_guard<std::mutex> lock(g_recorderMutex);
  if (!g_recorder) return;
  tagRecordedMsg m;
  m.target = hwnd;
  // The plain address is kept for comparison, since the handle no longer yields it once the widget
  // is gone.
  m.targetAtCall = hwnd.data();
  m.msg = msg;
  m.wParam = w;
  m.lParam = l;
  m.sent = sent;
  CMessageRecorder::Record(m);
}

// Runs on the UI thread: the window procedure of `widget`.
LRESULT Dispatch(QWidget* widget, UINT msg, WPARAM w, LPARAM l) {
  if (auto* receiver = dynamic_cast<CMsgReceiver*>(widget)) return receiver->OnMessage(msg, w, l);
  return DefWindowProc(widget, msg, w, l);
}

void DispatchThreadMessage(UINT msg, WPARAM w, LPARAM l) {
  std::function<void(UINT, WPARAM, LPARAM)> handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    // Copied so that the handler runs without the lock and may itself install another handler.
    handler = g_threadHandler;
  }
  if (handler) handler(msg, w, l);
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Recorded before any check, so messages without a target or an application are noted too.
  Record(hwnd, msg, wParam, lParam, false);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return FALSE;
  const bool toWindow = !hwnd.isNull();
  // The application object lives on the UI thread for the whole run, so it
  // is a safe context from any thread; the handle is checked again there.
  QMetaObject::invokeMethod(
      app,
      [hwnd, msg, wParam, lParam, toWindow] {
        if (!toWindow) {
          DispatchThreadMessage(msg, wParam, lParam);
        } else if (QWidget* w = hwnd.data()) {
          Dispatch(w, msg, wParam, lParam);
        }
      },
      Qt::QueuedConnection);
  // TRUE says that there was a window at the time of the call, not that the message was handled;
  // the window may be gone when its turn comes.
  return toWindow ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Record(hwnd, msg, wParam, lParam, true);
  if (hwnd.isNull()) return 0;
  // On the UI thread this is a direct nested call, so it overtakes messages that were posted
  // earlier and still wait.
  if (win::IsUiThread()) return Dispatch(hwnd.data(), msg, wParam, lParam);
  LRESULT result = 0;
  // Capturing by reference works because the call blocks until the function has run. If the window
  // has gone by then, the result stays 0.
  win::RunOnUiThread([&] {
    if (QWidget* w = hwnd.data()) result = Dispatch(w, msg, wParam, lParam);
  });
  return result;
}

LRESULT DefWindowProc(QWidget* widget, UINT msg, WPARAM wParam, LPARAM) {
  if (!widget) return 0;
  if (msg == WM_CLOSE) {
    widget->close();
  } else if (msg == WM_SYSCOMMAND) {
    // The low four bits of a system command are reserved by Windows and must be masked off before
    // comparing: 0xF012 becomes 0xF010, which is SC_MOVE.
    const UINT cmd = static_cast<UINT>(wParam) & 0xFFF0u;
    if (cmd == SC_CLOSE) {
      widget->close();
    } else if (cmd == SC_MOVE) {
      QWidget* top = widget->window();
      // A window that has not been created natively has no handle yet, and the move is skipped.
      if (top->windowHandle()) top->windowHandle()->startSystemMove();
    }
  }
  return 0;
}

namespace win {

void SetThreadMessageHandler(std::function<void(UINT, WPARAM, LPARAM)> handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_threadHandler = std::move(handler);
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Returns after fn has finished. Without an application fn does not run at all, so callers should
// set their results beforehand, as SendMessage does.
void RunOnUiThread(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // A blocking queued call to the thread's own event loop would deadlock, hence the direct call.
  if (IsUiThread()) {
    fn();
    return;
  }
  // A blocking queued call: if the application goes away first, Qt releases
  // the waiting thread without running the call.
  QMetaObject::invokeMethod(
      app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

LRESULT NotifyParentCommand(QWidget* control, WORD code) {
  if (!control) return 0;
  // The id travels in the low word and the code in the high word, the layout CDialog::OnMessage
  // unpacks. Only 16 bits of the id survive: 65541 arrives as 5.
  const WORD id = static_cast<WORD>(GetDlgCtrlID(control));
  return SendMessage(control->parentWidget(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}

// Fills in the sender fields of hdr, overwriting what was there. The parent receives the pointer
// itself, so hdr has to live until the call returns; a local variable of the caller will do,
// because sending is synchronous.
LRESULT NotifyParent(QWidget* control, int code, NMHDR* hdr) {
  if (!control || !hdr) return 0;
  hdr->hwndFrom = control;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  hdr->code = code;
  return SendMessage(control->parentWidget(), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

QPoint CursorPos() { return QCursor::pos(); }

}  // namespace win

// ---------------------------------------------------------------------------

CMessageRecorder::CMessageRecorder() {
  std::lock_guard<std::mutex> lock(g_recorderMutex);
  // The newest recorder takes over, and there is no return to the earlier one when it goes.
  g_recorder = this;
}

CMessageRecorder::~CMessageRecorder() {
  std::lock_guard<std::mutex> lock(g_recorderMutex);
  // An older recorder that dies later must not switch off its successor.
  if (g_recorder == this) g_recorder = nullptr;
}

// Needs an active recorder, which the free Record checks under the global mutex. The locks are
// taken in the order global, then own; keep that order to avoid a deadlock.
void CMessageRecorder::Record(const tagRecordedMsg& m) {
  // g_recorderMutex is held by the caller.
  std::lock_guard<std::mutex> lock(g_recorder->mutex_);
  g_recorder->msgs_.push_back(m);
}

std::vector<tagRecordedMsg> CMessageRecorder::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return msgs_;
}

// Compares the address noted at the call, so it also finds messages to a widget that has since
// been destroyed.
std::vector<tagRecordedMsg> CMessageRecorder::To(const QWidget* target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<tagRecordedMsg> out;
  for (const auto& m : msgs_)
    if (m.targetAtCall == target) out.push_back(m);
  return out;
}

// Message numbers in the order posted; sent messages are left out.
std::vector<UINT> CMessageRecorder::PostedTo(const QWidget* target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<UINT> out;
  for (const auto& m : msgs_)
    if (m.targetAtCall == target && !m.sent) out.push_back(m.msg);
  return out;
}

void CMessageRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  msgs_.clear();
}
