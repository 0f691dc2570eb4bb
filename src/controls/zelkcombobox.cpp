/*
 * Paints the closed part of a combo box from a skin and reports clicks and choices to the parent
 * as posted messages. The mouse handlers and paintEvent share one state number in m_skin, which
 * selects the colours and the arrow picture. QComboBox still runs the drop-down list, which gets
 * the skin's font and no custom painting here.
 */
#include "zelkcontrols/zelkcombobox.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"
#include "winui/messages.h"
#include "zelkcontrols/notify.h"

namespace {
constexpr int kTextIndent = 4;   // px left of the text
constexpr int kArrowRoom = 18;   // px right of the text, for the arrow
constexpr int kArrowWidth = 18;  // px, the arrow's place (R - 20 .. R - 2)
constexpr int kArrowMargin = 2;  // px around the arrow
constexpr int kDefaultHeight = 14;
constexpr int kNoArrowStyle = 2;
// The number put in place of %1 runs from 1 to SKIN_STATES.
constexpr const char* kArrowFile = "skin\\combo_button_%1.bmp";
constexpr const char* kComboFace = "Microsoft Sans Serif";
}  // namespace

CZelkComboBox::CZelkComboBox(QWidget* parent, int id) : QComboBox(parent) {
  SetDlgCtrlID(this, id);
  // Without tracking, Qt delivers move events just while a button is held, and mouseMoveEvent
  // relies on plain hovering to reset the state.
  setMouseTracking(true);
  LoadArrowBitmaps();
  ApplyFont();
  // activated is emitted when the user picks an item, even the current one, and not when code
  // changes the index.
  connect(this, &QComboBox::activated, this, [this](int) {
    PostMessage(parentWidget(), WM_ZELK_COMBO_SELCHANGE, static_cast<WPARAM>(GetDlgCtrlID(this)), 0);
  });
}

void CZelkComboBox::LoadArrowBitmaps() {
  // File numbers start at 1 and array slots at 0. The null test lets a repeated call load just the
  // pictures still lacking.
  for (int i = 1; i <= SKIN_STATES; ++i)
    if (m_pArrowBitmap[i - 1].isNull()) LoadBitmapFile(QString::fromLatin1(kArrowFile).arg(i), &m_pArrowBitmap[i - 1]);
}

void CZelkComboBox::ApplyFont() {
  setFont(m_skin.m_font);
  // The list is a widget of its own, so it is given the font explicitly.
  view()->setFont(m_skin.m_font);
}

void CZelkComboBox::SetTextFont(const QString& face) { SetTextFont(kDefaultHeight, face); }

void CZelkComboBox::SetTextFont(int height, const QString& face) {
  m_skin.SetFont(height, FW_THIN, face.isEmpty() ? QString(kComboFace) : face);
  ApplyFont();
}

void CZelkComboBox::SetLogFont(const LOGFONT* lf) {
  if (!lf) return;
  m_skin.SetFont(lf->lfHeight, FW_THIN, lf->lfFaceName);
  ApplyFont();
  update();
}

void CZelkComboBox::SetBackBrush(const LOGBRUSH* lb) {
  // A hollow brush paints nothing, so its colour is not taken over.
  if (!lb || lb->lbStyle == BS_HOLLOW) return;
  m_skin.m_brBack = QBrush(win::ToQColor(lb->lbColor));
  // The background colours of the other states are left alone.
  m_skin.m_clrBack[SKIN_NORMAL] = lb->lbColor;
  update();
}

void CZelkComboBox::paintEvent(QPaintEvent*) {
  // Brings the state in line with the enabled flag before it is used. Leaving the disabled state
  // leads back to normal, while a pressed state is kept.
  if (!isEnabled()) m_skin.m_nState = SKIN_DISABLED;
  else if (m_skin.m_nState == SKIN_DISABLED) m_skin.m_nState = SKIN_NORMAL;
  // The state indexes the arrow array below, so a number out of range is treated as normal.
  const int state = m_skin.m_nState >= 0 && m_skin.m_nState < SKIN_STATES ? m_skin.m_nState : SKIN_NORMAL;
  QPainter p(this);
  const QRect rc = rect();
  m_skin.ApplyStateColors(true);
  FillSolidRect(p, rc, m_skin.BackColor());
  Draw3dRect(p, rc, m_skin.BorderColor(), m_skin.BorderColor());
  p.setFont(m_skin.m_font);
  p.setPen(win::ToQColor(m_skin.TextColor()));
  const int R = win::Right(rc), B = win::Bottom(rc);
  if (m_nArrowStyle == kNoArrowStyle) {
    QRect text = rc;
    DrawText(p, currentText(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return;
  }
  // With a right edge of 120 and a bottom of 22, the text runs from 4 to 102 and the arrow is
  // stretched into 100, 2 to 118, 20.
  QRect text = win::RectLTRB(kTextIndent, 0, R - kArrowRoom, B);
  DrawText(p, currentText(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  DrawStretchedBitmap(p, m_pArrowBitmap[state],
                      win::RectLTRB(R - kArrowWidth - kArrowMargin, kArrowMargin, R - kArrowMargin, B - kArrowMargin));
}

void CZelkComboBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // Set before the base call, which opens the list, so that the pressed look is already
    // requested by then.
    m_skin.m_nState = SKIN_PRESSED;
    update();
  }
  QComboBox::mousePressEvent(e);  // the list drops down
  if (e->button() == Qt::LeftButton)
    PostMessage(parentWidget(), WM_ZELK_COMBO_CLICK, static_cast<WPARAM>(GetDlgCtrlID(this)), 0);
}

void CZelkComboBox::mouseMoveEvent(QMouseEvent* e) {
  // A move of the pointer ends the pressed state; the next paint shows the normal one.
  m_skin.m_nState = SKIN_NORMAL;
  QComboBox::mouseMoveEvent(e);
}

void CZelkComboBox::leaveEvent(QEvent* e) {
  m_skin.m_nState = SKIN_NORMAL;
  update();
  QComboBox::leaveEvent(e);
}

void CZelkComboBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) update();
  QComboBox::changeEvent(e);
}
