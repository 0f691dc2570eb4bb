/*
 * Wraps a Qt line or plain-text editor in a widget that paints the background and border from a
 * skin. The inner editor has a transparent background, so what paintEvent draws here shows behind
 * the text. An event filter on the editor follows focus and mouse presses, and SetState turns them
 * into new colours and a repaint. The same filter blocks input while the edit is not editable.
 */
#include "zelkcontrols/zelkedit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/gdi.h"

namespace {
constexpr int kEditFrame = 1;       // px, the border
constexpr int kTextPad = 2;         // px between the frame and a single-line text
constexpr int kScrollBarRoom = 20;  // px left unfilled on the right of a multi-line edit
}  // namespace

// Creates either text_ or line_ according to multiLine, and the other methods tell the two apart
// by testing the pointers.
CZelkEdit::CZelkEdit(QWidget* parent, int id, bool multiLine) : QWidget(parent), m_bMultiLine(multiLine) {
  SetDlgCtrlID(this, id);
  if (m_bMultiLine) {
    text_ = new QPlainTextEdit(this);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->viewport()->setAutoFillBackground(false);
    // A QPlainTextEdit receives its mouse events in the viewport, so the filter has to sit there
    // as well as on the editor.
    text_->viewport()->installEventFilter(this);
  } else {
    line_ = new QLineEdit(this);
    line_->setFrame(false);
  }
  editor()->setAutoFillBackground(false);
  editor()->installEventFilter(this);
  // Focus given to this outer widget goes on to the inner editor.
  setFocusProxy(editor());
  ApplySkin();
}

QWidget* CZelkEdit::editor() const { return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(text_); }

void CZelkEdit::SetWindowText(const QString& text) {
  if (line_) line_->setText(text);
  else text_->setPlainText(text);
  // repaint draws at once, where update would wait for the event loop.
  repaint();
}

QString CZelkEdit::GetWindowText() const { return line_ ? line_->text() : text_->toPlainText(); }

void CZelkEdit::SetEditable(BOOL editable) {
  m_bEditable = editable;
  if (line_) line_->setReadOnly(!editable);
  else text_->setReadOnly(!editable);
}

BOOL CZelkEdit::EnsureToolTip() {
  // Qt creates the tip itself, so there is nothing to build and no way to fail.
  toolTipReady_ = true;
  return TRUE;
}

BOOL CZelkEdit::SetToolTipText(const QString& text) {
  EnsureToolTip();
  m_skin.m_strToolTip = text;
  setToolTip(text);
  // The editor covers nearly the whole widget, so the pointer is usually over it and it needs the
  // text too.
  editor()->setToolTip(text);
  return TRUE;
}

void CZelkEdit::SetTextFont(int height, const QString& face) {
  m_skin.SetFont(height, FW_THIN, face);
  ApplySkin();
}

// Must run again after a change of state or font, since the editor holds its own copy of text
// colour and font. The viewport gets the same palette so that it stays transparent.
void CZelkEdit::ApplySkin() {
  QPalette pal = editor()->palette();
  pal.setColor(QPalette::Text, win::ToQColor(m_skin.TextColor()));
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Window, Qt::transparent);
  editor()->setPalette(pal);
  if (text_) text_->viewport()->setPalette(pal);
  editor()->setFont(m_skin.m_font);
}

void CZelkEdit::SetState(int state) {
  // An unchanged state costs no palette work and no repaint.
  if (m_skin.m_nState == state) return;
  m_skin.m_nState = state;
  ApplySkin();
  update();
}

void CZelkEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    if (!isEnabled()) SetState(SKIN_DISABLED);
    else if (m_skin.m_nState == SKIN_DISABLED) SetState(SKIN_NORMAL);
  }
  QWidget::changeEvent(e);
}

void CZelkEdit::resizeEvent(QResizeEvent* e) {
  const QRect inner = rect().adjusted(kEditFrame, kEditFrame, -kEditFrame, -kEditFrame);
  // The editor stays inside the 1-pixel border so that it does not cover it. A single-line edit
  // 100 wide gets an editor 94 wide: 1 pixel of frame and 2 of padding on either side.
  editor()->setGeometry(m_bMultiLine ? inner : inner.adjusted(kTextPad, 0, -kTextPad, 0));
  QWidget::resizeEvent(e);
}

void CZelkEdit::paintEvent(QPaintEvent*) {
  if (!isEnabled()) m_skin.m_nState = SKIN_DISABLED;
  else if (m_skin.m_nState == SKIN_DISABLED) m_skin.m_nState = SKIN_NORMAL;
  QPainter p(this);
  if (m_skin.m_bTransparent) {
    // The parent's pixels behind the edit, taken once at the first drawing.
    if (m_skin.m_bmpBack.isNull()) m_skin.m_bmpBack = win::CaptureParentBackground(this);
    DrawBitmap(p, m_skin.m_bmpBack, rect());
  } else {
    const QBrush back = m_skin.ApplyStateColors(false);
    // The strip at the right belongs to the vertical scroll bar: at 200 by 60 pixels the fill
    // covers 1, 1 to 180, 59.
    if (m_bMultiLine) p.fillRect(win::RectLTRB(1, 1, width() - kScrollBarRoom, height() - 1), back);
    else p.fillRect(rect(), back);
  }
  // Drawn last, so that the background does not paint over the border.
  FrameRect(p, rect(), m_skin.BorderColor());
}

bool CZelkEdit::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    // State changes are only observed; the event still goes on to the editor.
    case QEvent::FocusIn: SetState(SKIN_FOCUS); break;
    case QEvent::FocusOut: SetState(SKIN_NORMAL); break;
    case QEvent::MouseButtonPress: {
      const auto* m = static_cast<QMouseEvent*>(e);
      if (!m_bEditable && m->button() != Qt::LeftButton) return true;  // no right click, no middle-button paste
      if (m->button() == Qt::LeftButton) SetState(SKIN_PRESSED);
      break;
    }
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
      // Swallows every key press while not editable, so copying by keyboard and cursor movement
      // are blocked along with typing.
      if (!m_bEditable) return true;
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, e);
}
