/*
 * Supplies the frameless dialog that paints its own caption and frame, along with the base that
 * sets the order of creating and freeing controls. Mouse presses in the caption and the close
 * button's command are turned into WM_SYSCOMMAND messages, which OnMessage handles as a move or a
 * cancel. An event filter on the whole application decides what Return, Escape, Alt+F4 and double
 * clicks do inside the dialog. A second, flat dialog shares the base and paints plain white.
 */
#include "zelkcontrols/zelkdialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "winui/colors.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinfont.h"

namespace {

constexpr int kCornerEllipse = 12;  // px, the rounded window region's corners
constexpr COLORREF kCaptionRight = 0xD88E35;
constexpr COLORREF kCaptionTopFrom = 0xDBB394;
constexpr COLORREF kCaptionLowFrom = 0xC16B1F;
constexpr COLORREF kBottomFrom = 0xD19A6E;
constexpr COLORREF kBottomTo = 0xF2CCB6;
constexpr COLORREF kDialogFrame = 0xC16B1F;
constexpr int kFrameWidth = 2;
constexpr COLORREF kTitleText = 0xEDF5F5;
constexpr QPoint kIconAt(8, 8);
constexpr int kTitleLeft = 45, kTitleTop = 16, kTitleBottom = 32;

// Horizontal colour change from `start` on the left to `finish` on the right.
void FillGradientLeftToRight(QPainter& p, const QRect& rc, COLORREF start, COLORREF finish) {
  const int w = rc.width();
  // An empty rectangle draws nothing.
  if (w <= 0 || rc.height() <= 0) return;
  const QColor a = win::ToQColor(start), b = win::ToQColor(finish);
  for (int i = 0; i < w; ++i) {
    // Dividing by w - 1 makes the last column reach the finish colour exactly: five columns from 0
    // to 100 give 0, 25, 50, 75, 100. A single column takes the start colour, which avoids
    // dividing by zero.
    const double t = w > 1 ? static_cast<double>(i) / (w - 1) : 0.0;
    const QColor c(qRound(a.red() + (b.red() - a.red()) * t), qRound(a.green() + (b.green() - a.green()) * t),
                   qRound(a.blue() + (b.blue() - a.blue()) * t));
    p.fillRect(QRect(rc.x() + i, rc.y(), 1, rc.height()), c);
  }
}

}  // namespace

// --- CSkinDialogBase -------------------------------------------------------

CSkinDialogBase::CSkinDialogBase(QWidget* parent) : CDialog(parent) {}

BOOL CSkinDialogBase::OnInitDialog() {
  // If the base fails, no controls are created. Otherwise creation comes first, as InitControls is
  // meant to find the controls in place.
  if (!CDialog::OnInitDialog()) return FALSE;
  CreateControls();
  InitControls();
  return TRUE;
}

void CSkinDialogBase::OnDestroy() {
  CDialog::OnDestroy();
  // Runs after CDialog's own handling, mirroring the set-up in OnInitDialog.
  FreeControls();
}

void CSkinDialogBase::ResizeControls() { update(); }

void CSkinDialogBase::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  ResizeControls();
}

// --- CZelkDialog -----------------------------------------------------------

CZelkDialog::CZelkDialog(QWidget* parent) : CSkinDialogBase(parent) {
  // No caption and no frame: the dialog draws its own.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Installed on the application, the filter sees a child's key presses before the child does. The
  // destructor takes it off again.
  qApp->installEventFilter(this);
}

CZelkDialog::~CZelkDialog() {
  qApp->removeEventFilter(this);
  DeleteOwnedWindows();
}

BOOL CZelkDialog::OnInitDialog() {
  ShapeToSize();
  return CSkinDialogBase::OnInitDialog();
}

// The rounded region covers the whole window at every size (a dialog sizes
// itself in CreateControls, after the region was first taken).
void CZelkDialog::ShapeToSize() {
  // A dialog embedded in another widget stays rectangular, and a mask left from its time as a
  // window is removed.
  if (!isWindow()) {
    clearMask();
    return;
  }
  // CreateRoundRectRgn leaves out the right and bottom edges, so 1 is added to each: a window 300
  // wide passes 301.
  SetWindowRgn(this, CreateRoundRectRgn(0, 0, width() + 1, height() + 1, kCornerEllipse, kCornerEllipse), false);
}

void CZelkDialog::resizeEvent(QResizeEvent* e) {
  ShapeToSize();
  CSkinDialogBase::resizeEvent(e);
}

void CZelkDialog::OnDestroy() {
  CSkinDialogBase::OnDestroy();
  // Runs again in the destructor, which does no harm: DeleteOwnedWindows nulls each pointer, and
  // deleting a null pointer has no effect.
  DeleteOwnedWindows();
}

void CZelkDialog::DeleteOwnedWindows() {
  // A reference to the array's element, so that the null is stored in the array and not in a copy.
  for (QWidget*& w : m_pOwnedWnd) {
    delete w;
    w = nullptr;
  }
}

void CZelkDialog::ResizeControls() {
  update();
  if (m_pOwnedWnd[0]) m_pOwnedWnd[0]->update();
}

LRESULT CZelkDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    // The low word of wParam is the control's ID; the high word holds the notification code.
    const int id = LOWORD(static_cast<DWORD>(wParam));
    // The first ID of the range closes the dialog by way of SC_CLOSE below, so it takes the same
    // OnCancel route. The remaining IDs of the range are swallowed.
    if (id == ID_ZELK_CLOSE_BUTTON) {
      SendMessage(this, WM_SYSCOMMAND, SC_CLOSE | 2, 0);
      return 0;
    }
    if (id > ID_ZELK_CLOSE_BUTTON && id <= ID_ZELK_CLOSE_BUTTON_LAST) return 0;
  }
  // The low four bits of a system command are reserved for extra data and must be masked off:
  // SC_MOVE | HTCAPTION is 0xF012, and the mask gives back 0xF010.
  if (msg == WM_SYSCOMMAND && (static_cast<UINT>(wParam) & 0xFFF0u) == SC_MOVE) {
    QWindow* handle = windowHandle();
    // The window system is asked to do the move. If there is no window handle or it declines,
    // dragging_ turns on and mouseMoveEvent moves the dialog itself.
    dragging_ = !(handle && handle->startSystemMove());
    dragOffset_ = mapFromGlobal(QCursor::pos());
    return 0;
  }
  if (msg == WM_SYSCOMMAND && (static_cast<UINT>(wParam) & 0xFFF0u) == SC_CLOSE) {
    OnCancel();
    return 0;
  }
  return CSkinDialogBase::OnMessage(msg, wParam, lParam);
}

void CZelkDialog::paintEvent(QPaintEvent*) {
  // Painted off screen first and shown in one copy, as the caption's bands overlap.
  QImage buffer(size(), QImage::Format_RGB32);
  buffer.fill(Qt::white);
  {
    // The inner block ends this painter before the image is drawn to the screen.
    QPainter mem(&buffer);
    DrawDialogCaption(mem);
  }
  QPainter p(this);
  p.drawImage(0, 0, buffer);
}

void CZelkDialog::DrawDialogCaption(QPainter& p) {
  const int L = 0, T = 0, R = width(), B = height();
  const int H = m_nCaptionHeight;
  const int M = m_nCaptionRightMargin;
  // The caption's upper band and the strip at the bottom are both this high: a caption of 48 gives
  // 8.
  const int sixth = static_cast<int>(static_cast<unsigned>(H) / 6u);
  FillSolidRect(p, rect(), 0xFFFFFF);
  // Both end colours are equal, so the right margin is one flat colour, which the bands to its
  // left run into.
  DrawGradientH(p, win::RectLTRB(R - M, T, R, T + H - 1), kCaptionRight, kCaptionRight, 1.0f);
  FillGradientLeftToRight(p, win::RectLTRB(L, T, R - M, T + sixth), kCaptionTopFrom, kCaptionRight);
  FillGradientLeftToRight(p, win::RectLTRB(L, T + sixth, R - M, T + H), kCaptionLowFrom, kCaptionRight);
  FillGradientLeftToRight(p, win::RectLTRB(L, B - sixth, R, B), kBottomFrom, kBottomTo);
  // The frame: a 2-px pen along the four edges (half of it falls outside).
  p.save();
  p.setPen(win::MakePen(PS_SOLID, kFrameWidth, kDialogFrame));
  p.drawLine(L, T, R, T);
  p.drawLine(L, T, L, B);
  p.drawLine(R, B, R, T);
  p.drawLine(R, B, L, B);
  p.restore();
  if (!m_hIcon.isNull()) p.drawPixmap(kIconAt, m_hIcon);
  p.setFont(win::MakeFont(GetCaptionFontHeight(), FW_HEAVY, GetDefaultFontFace()));
  p.setPen(win::ToQColor(kTitleText));
  QRect title = win::RectLTRB(kTitleLeft, kTitleTop, R, kTitleBottom);
  // A title set on the dialog wins over the window title; a text too long for the line ends in an
  // ellipsis.
  DrawText(p, m_strTitle.isEmpty() ? windowTitle() : m_strTitle, title, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void CZelkDialog::mousePressEvent(QMouseEvent* e) {
  CSkinDialogBase::mousePressEvent(e);
  const QPoint pt = e->position().toPoint();
  // The press is sent as a caption move, which OnMessage picks up.
  if (e->button() == Qt::LeftButton && pt.y() >= 0 && pt.y() < m_nCaptionHeight && pt.x() >= 0 && pt.x() < width())
    SendMessage(this, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void CZelkDialog::mouseMoveEvent(QMouseEvent* e) {
  // Subtracting the offset noted at the press keeps the grabbed point under the pointer.
  if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
  CSkinDialogBase::mouseMoveEvent(e);
}

void CZelkDialog::mouseReleaseEvent(QMouseEvent* e) {
  dragging_ = false;
  CSkinDialogBase::mouseReleaseEvent(e);
}

void CZelkDialog::closeEvent(QCloseEvent* e) {
  // The window manager's close, Alt+F4 and close() cancel the dialog as its
  // close button does (a dialog that refuses its cancel stays open).
  CSkinDialogBase::closeEvent(e);
}

// Returning true swallows the event, so its target does not see it.
bool CZelkDialog::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t != QEvent::KeyPress && t != QEvent::MouseButtonDblClick && t != QEvent::ShortcutOverride)
    return CSkinDialogBase::eventFilter(watched, e);
  auto* w = qobject_cast<QWidget*>(watched);
  // isAncestorOf holds just within one window, so events in other windows, even those opened from
  // this dialog, pass through.
  if (!w || (w != this && !isAncestorOf(w))) return CSkinDialogBase::eventFilter(watched, e);
  if (t == QEvent::MouseButtonDblClick) return true;
  const auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  const bool escape = k->key() == Qt::Key_Escape;
  const bool altF4 = k->key() == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier);
  // Qt sends ShortcutOverride ahead of the key press. It is let through, and the decisions below
  // fall on the KeyPress that follows.
  if (t == QEvent::ShortcutOverride) return false;
  if (enter) return true;  // Return never confirms the dialog
  if (!escape && !altF4) return false;
  // Escape and Alt+F4 close the window they are pressed in, as its close
  // button does; a dialog inside a page never hides itself by them.
  QWidget* top = window();
  // For an embedded dialog, window() is the surrounding window, which is closed if it is a
  // QDialog. The key is swallowed in either case.
  if (top == this || top->inherits("QDialog")) top->close();
  return true;
}

// --- CZelkDialogFlat -------------------------------------------------------

CZelkDialogFlat::CZelkDialogFlat(QWidget* parent) : CSkinDialogBase(parent) {}

void CZelkDialogFlat::paintEvent(QPaintEvent*) {
  QPainter p(this);
  FillSolidRect(p, rect(), 0xFFFFFF);
}
