// Window messages: stands in for the Win32 PostMessage / SendMessage pair,
// the window procedure and WM_COMMAND / WM_NOTIFY between windows.
//
// A window handle (HWND) is a QPointer<QWidget>: it becomes null when the
// widget is destroyed, so a message to a window that is gone is dropped.
// A widget receives messages by also deriving from CMsgReceiver and
// implementing its one OnMessage(msg, wParam, lParam); a widget that does not
// gets the default handling of DefWindowProc.
//
//   PostMessage  thread-safe; queues the message for the UI thread (the thread
//                of the QApplication) and returns at once. Messages posted
//                from one thread arrive in the order they were posted.
//   SendMessage  on the UI thread calls the receiver at once and returns its
//                result; from another thread it hands the call over to the UI
//                thread and blocks until it returned (0 when the window was
//                gone by then). Never hold a lock across a SendMessage from a
//                worker that the UI thread may wait for, and never let the UI
//                thread wait (join) on a worker that may be in a SendMessage.
//
// Message numbers keep their Windows values (WM_USER + offset for the
// workbench's own): they are the interface between windows, and tests record
// them with CMessageRecorder (messagerecorder.h).
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "win/types.h"

using HWND = QPointer<QWidget>;

// Windows messages that the workbench's windows exchange.
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;

// WM_SYSCOMMAND codes (the low four bits are ignored, as on Windows).
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT HTCAPTION = 2;  // SC_MOVE | HTCAPTION (0xF012) drags a window by its caption

// WM_COMMAND notification code of a clicked button (high word of wParam).
constexpr WORD BN_CLICKED = 0;

constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }

// Common-control notification header, the LPARAM of WM_NOTIFY (sent, so the
// receiver may read it during the call only).
struct NMHDR {
  QWidget* hwndFrom = nullptr;  // the notifying control
  UINT_PTR idFrom = 0;          // its control id
  int code = 0;                 // the notification code (NM_*, TVN_*, ...)
};

// Generic common-control notification codes.
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int NM_SETFOCUS = -7;
constexpr int NM_KILLFOCUS = -8;

// The receiving side of messages: the "window procedure" of a widget.
class CMsgReceiver {
 public:
  virtual ~CMsgReceiver() = default;
  // Handles one message; unhandled messages should be passed to DefWindowProc.
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Queues a message for `hwnd` (see above). FALSE when `hwnd` is null: then
// the message goes to the thread's handler (SetThreadMessageHandler), as a
// Windows message posted without a window goes to the thread's queue.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Calls `hwnd`'s receiver (see above); 0 when `hwnd` is null or gone.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The default handling of a message: WM_CLOSE closes the widget; WM_SYSCOMMAND
// SC_CLOSE closes it and SC_MOVE starts dragging its window with the mouse;
// everything else yields 0.
LRESULT DefWindowProc(QWidget* widget, UINT msg, WPARAM wParam, LPARAM lParam);

namespace win {

// Receives messages posted without a window (runs on the UI thread). Null
// drops them (the default).
void SetThreadMessageHandler(std::function<void(UINT msg, WPARAM, LPARAM)> handler);

// Runs `fn` on the UI thread and returns when it finished: at once on the UI
// thread, else a blocking hand-over (the worker's modal question, for example).
// Does nothing when there is no QApplication.
void RunOnUiThread(const std::function<void()>& fn);

// True on the thread that owns the widgets.
bool IsUiThread();

// Sends WM_COMMAND (MAKEWPARAM(id, code), lParam = 0) from a control to its
// parent, as a Windows control notifies its parent of BN_CLICKED and the like.
LRESULT NotifyParentCommand(QWidget* control, WORD code);

// Sends WM_NOTIFY to the control's parent with `hdr` filled in (hwndFrom,
// idFrom, code); `hdr` heads a larger notification record when needed.
LRESULT NotifyParent(QWidget* control, int code, NMHDR* hdr);

// The cursor position in screen coordinates (GetCursorPos).
QPoint CursorPos();

}  // namespace win
