/*
 * A push button drawn in one of four modes from pictures, an icon, a glyph or plain text. m_nState
 * drives the look: 0 normal, 1 hover, 2 pressed, 3 disabled. An ordinary paint derives it from the
 * widget's focus, press and enabled flags, while the mouse and timer handlers set it themselves
 * and raise paintCurrentState_ so that one paint uses it as it stands. The hover timer notices the
 * pointer leaving, and the press timer sends the owner a single notice per press.
 */
#include "zelkcontrols/skinbtn.h"

#include <QMouseEvent>
#include <QPainter>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/skinstyle.h"

namespace {

constexpr int kFontPoints = 9;
constexpr int kDefaultIcon = 16;  // px, an icon without a picture
constexpr COLORREF kHoverText = 0xDB5D24;
constexpr int kMode3TextHeight = 20;  // px taken off the height to place mode 3's text
constexpr int kMode3LongText = 3;     // more characters than this: x = w / 5, else w / 3
constexpr int kCaptionCorner = 2;     // px, mode 2's round rectangle
constexpr QPoint kCaptionTextAt(23, 5);

// Mode 1: the strip cell of each glyph.
struct StripCell {
  int x, w, h;
};
constexpr StripCell kStripCells[] = {{0, 15, 14}, {18, 15, 14}, {36, 15, 15}};
constexpr int kStripRowHover = 18, kStripRowPressed = 36;

}  // namespace

CSkinBtn::CSkinBtn(QWidget* parent, int id, const QString& text)
    : QAbstractButton(parent), timers_(this, [this](UINT_PTR t) { OnTimer(t); }) {
  SetDlgCtrlID(this, id);
  setText(text);
  setMouseTracking(true);
  m_pFont = win::MakeFont(win::PointsToHeight(kFontPoints), FW_NORMAL, GetDefaultFontFace());
}

CSkinBtn::~CSkinBtn() = default;

void CSkinBtn::LoadBitmaps(const QString& normal, const QString& hover, const QString& down, const QString& disabled) {
  QImage n, h, d, x;
  LoadBitmapFile(normal, &n);
  LoadBitmapFile(hover, &h);
  LoadBitmapFile(down, &d);
  LoadBitmapFile(disabled, &x);
  SetBitmaps(n, h, d, x);
}

// Copying stops at the first null picture, and that one and those after it keep their old images.
// With a null hover picture, only the normal one is replaced, even if the down picture is valid.
void CSkinBtn::SetBitmaps(const QImage& normal, const QImage& hover, const QImage& down, const QImage& disabled) {
  const QImage* in[] = {&normal, &hover, &down, &disabled};
  QImage* out[] = {&m_bmpNormal, &m_bmpHover, &m_bmpDown, &m_bmpDisabled};
  for (int i = 0; i < 4; ++i) {
    if (in[i]->isNull()) break;
    *out[i] = *in[i];
  }
  update();
}

UINT CSkinBtn::ItemState() const {
  UINT s = 0;
  if (isDown()) s |= ODS_SELECTED;
  if (hasFocus()) s |= ODS_FOCUS;
  if (!isEnabled()) s |= ODS_DISABLED;
  return s;
}

// Pressed and hover count only with the focus; pressed beats hover. Disabled is tested last and
// overrides both.
int CSkinBtn::StateFromItem(UINT itemState) const {
  int state = 0;
  if (itemState & ODS_FOCUS) {
    if (itemState & ODS_SELECTED) state = 2;
    else if (m_bHover) state = 1;
  }
  if (itemState & ODS_DISABLED) state = 3;
  return state;
}

// Asks for the real cursor position, since no move events arrive once the pointer is outside the
// button.
bool CSkinBtn::CursorOutside() const { return !rect().contains(mapFromGlobal(win::CursorPos())); }

// --- painting --------------------------------------------------------------

void CSkinBtn::paintEvent(QPaintEvent*) {
  if (m_bNoDraw) return;
  if (!m_bBackCaptured) {
    // The first erase keeps what the parent painted under the button.
    m_dcBack = win::CaptureParentBackground(this);
    m_bBackCaptured = true;
    SetWindowRgn(this, QRegion(rect()), false);
  }
  // The flag is good for one paint. The next ordinary paint derives the state again, so a button
  // hovered without focus then returns to state 0.
  if (!paintCurrentState_) {
    const UINT item = ItemState();
    m_nState = StateFromItem(item);
    if (item & ODS_DISABLED) m_bEnabled = false;
  }
  paintCurrentState_ = false;
  // Everything is composed in memory and copied in one go, so no half-drawn state shows on screen.
  QImage mem(size(), QImage::Format_RGB32);
  mem.fill(Qt::white);
  {
    QPainter p(&mem);
    if (!m_dcBack.isNull()) p.drawImage(0, 0, m_dcBack);
    p.setFont(m_pFont);
    p.setPen(Qt::black);  // the memory DC's default text colour and pen
    Draw(p);
  }
  QPainter out(this);
  out.drawImage(0, 0, mem);
}

void CSkinBtn::Draw(QPainter& p) {
  switch (m_nDrawMode) {
    case 1: DrawMode1(p); break;
    case 2: DrawMode2(p); break;
    case 3: DrawMode3(p); break;
    default: DrawMode0(p); break;
  }
}

// Right and bottom lines sit at width - 1 and height - 1, the last visible pixels: x = 79 for a
// button 80 px wide. Saving the painter keeps the caller's pen for the text.
void CSkinBtn::DrawHoverOutline(QPainter& p) {
  const int L = 0, T = 0, R = width(), B = height();
  p.save();
  p.setPen(win::MakePen(PS_SOLID, 1, 0x000000));
  LineTo(p, QPoint(L, T), QPoint(R, T));
  LineTo(p, QPoint(L, T), QPoint(L, B));
  LineTo(p, QPoint(L, B - 1), QPoint(R, B - 1));
  LineTo(p, QPoint(R - 1, T), QPoint(R - 1, B));
  p.restore();
}

// The icon goes first, then the checked look, then the picture of the state. Each branch leaves
// its text colour in the pen for the shared text drawing at the end.
void CSkinBtn::DrawMode0(QPainter& p) {
  const int w = width(), h = height();
  const QRect client = rect();
  if (m_bUseIcon) {
    const QSize is = m_hIconNormal.isNull() ? QSize(kDefaultIcon, kDefaultIcon) : m_hIconNormal.size();
    const int y = std::max(0, (h - is.height()) / 2);
    // Hover and pressed share the active icon. Its source rectangle and position come from the
    // normal icon's size.
    const QPixmap& icon = (m_nState == 1 || m_nState == 2) ? m_hIconActive : m_hIconNormal;
    // The whole icon, unscaled, centred vertically at the left edge.
    if (!icon.isNull()) p.drawPixmap(QPoint(0, y), icon, QRect(QPoint(0, 0), is));
    if (m_nState == 1) p.setPen(win::ToQColor(kHoverText));
    else if (m_nState == 2) p.setPen(win::ToQColor(m_clrTextActive));
    else p.setPen(win::ToQColor(m_clrTextNormal));
    if (m_nState == 1 && m_bDrawBorder) DrawHoverOutline(p);
  } else if (m_bChecked == 1) {
    const QSize bs = GetBitmapSize(m_bmpDown);
    // A picture larger than the button in either direction is stretched to the client area; a
    // smaller one keeps its own size at the top left.
    if (bs.width() > w || bs.height() > h) DrawStretchedBitmap(p, m_bmpDown, client);
    else DrawBitmap(p, m_bmpDown, QRect(0, 0, bs.width(), bs.height()));
    p.setPen(win::ToQColor(m_clrTextActive));
  } else {
    const QImage* pics[] = {&m_bmpNormal, &m_bmpHover, &m_bmpDown, &m_bmpDisabled};
    DrawStretchedBitmap(p, *pics[std::clamp(m_nState, 0, 3)], client);
    if (m_nState == 0 || m_nState == 3) {
      p.setPen(win::ToQColor(m_clrTextNormal));
    } else if (m_nState == 2) {
      p.setPen(win::ToQColor(m_clrTextActive));
    } else if (m_bDrawBorder) {
      p.setPen(win::ToQColor(m_clrTextActive));
      p.drawText(QRect(m_nTextX, m_nTextY, w, h), Qt::AlignLeft | Qt::AlignTop, text());
      DrawHoverOutline(p);
      p.setPen(win::ToQColor(m_clrTextActive));
    }
  }
  if (!text().isEmpty()) {
    QRect rc = client;
    DrawText(p, text(), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
}

void CSkinBtn::DrawMode1(QPainter& p) {
  if (m_nGlyph >= 1 && m_nGlyph <= 3) {
    const StripCell& cell = kStripCells[m_nGlyph - 1];
    // The glyph picks the column and the state the row. Glyph 2 under hover reads from (18, 18),
    // 15 by 14 px. The disabled state shares the normal row.
    const int sy = m_nState == 1 ? kStripRowHover : m_nState == 2 ? kStripRowPressed : 0;
    if (!m_bmpStrip.isNull()) p.drawImage(QPoint(0, 0), m_bmpStrip, QRect(cell.x, sy, cell.w, cell.h));
  }
  // Painting the pressed state is what starts the press timer; OnTimer stops it once the state has
  // changed.
  if (m_nState == 2) timers_.SetTimer(kPressTimer, kPressDelayMs);
}

void CSkinBtn::DrawMode2(QPainter& p) {
  // COLORREF holds blue in the high byte, so the frame is red when normal, green under hover and
  // blue when pressed.
  COLORREF pen = 0x0000FF, textColour = 0xC57161;
  switch (m_nState) {
    case 1:
      pen = 0x00FF00;
      textColour = kHoverText;
      break;
    case 2:
      pen = 0xFF0000;
      textColour = m_clrTextActive;
      break;
    case 3:
      pen = 0xE1E1E1;
      textColour = m_clrTextNormal;
      break;
    default: break;
  }
  p.setPen(win::MakePen(PS_SOLID, 1, pen));
  p.setBrush(Qt::white);
  RoundRect(p, rect(), kCaptionCorner, kCaptionCorner);
  auto line = [&](int x1, int y1, int x2, int y2) { LineTo(p, QPoint(x1, y1), QPoint(x2, y2)); };
  switch (m_nGlyph) {
    case 1:
      // Short vertical strokes side by side form a horizontal bar.
      for (int x = 4; x <= 13; ++x) line(x, 7, x, 9);
      break;
    case 2:
      // Two squares, the second shifted by 2 px right and down.
      for (int d : {0, 2}) {
        line(5 + d, 5 + d, 12 + d, 5 + d);
        line(12 + d, 5 + d, 12 + d, 12 + d);
        line(12 + d, 12 + d, 5 + d, 12 + d);
        line(5 + d, 12 + d, 5 + d, 5 + d);
      }
      break;
    case 3:
      // Two diagonals, each built from 3 px strokes, cross to form an X: at x = 4 they lie at y 4
      // and 13, at x = 13 at y 13 and 4.
      for (int x = 4; x <= 13; ++x) {
        line(x, x, x + 3, x);
        line(x, 17 - x, x + 3, 17 - x);
      }
      break;
    case 4:
      // Each row is 2 px shorter than the one above, from 3..12 down to 7..8, giving a triangle
      // that points down.
      for (int i = 0; i <= 4; ++i) line(3 + i, 3 + i, 12 - i, 3 + i);
      break;
    case 5:
      // One loop draws both bars of a plus sign: the level one from x, the upright one from 17 -
      // x, which runs from 13 to 3.
      for (int x = 4; x <= 14; ++x) {
        line(x, 7, x, 9);
        line(8, 17 - x, 10, 17 - x);
      }
      break;
    case 6:
      p.setPen(win::ToQColor(textColour));
      p.drawText(QRect(kCaptionTextAt, size()), Qt::AlignLeft | Qt::AlignTop, m_strCaption);
      break;
    default: break;
  }
}

void CSkinBtn::DrawMode3(QPainter& p) {
  const int w = width(), h = height();
  // Text of more than three characters starts further left. At width 100 that is x = 20 instead of
  // 33.
  const int x = std::max(0, text().size() > kMode3LongText ? w / 5 : w / 3);
  const int y = std::max(0, (h - kMode3TextHeight) / 2);
  if (m_nState == 0 || m_nState == 2) {
    p.setPen(win::ToQColor(m_clrTextActive));
  } else if (m_nState == 3) {
    p.setPen(win::ToQColor(m_clrTextNormal));
  } else if (m_bDrawBorder) {
    DrawHoverOutline(p);
    p.setPen(win::ToQColor(kHoverText));
  }
  if (!text().isEmpty()) p.drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop, text());
}

// --- input and timers ------------------------------------------------------

void CSkinBtn::mouseMoveEvent(QMouseEvent* e) {
  // Acts on the first move only; m_bHover then blocks it until OnTimer clears the flag.
  if (!m_bHover && m_bEnabled) {
    m_bHover = true;
    m_nState = 1;
    timers_.SetTimer(kHoverTimer, kHoverPollMs);
    // The pointer may already have left. The hover timer is running by now, so its next tick
    // resets the state.
    if (CursorOutside()) return;
    paintCurrentState_ = true;  // drawn at once in the hover look
    repaint();
  }
  QAbstractButton::mouseMoveEvent(e);
}

void CSkinBtn::OnTimer(UINT_PTR id) {
  if (id == kHoverTimer) {
    if (CursorOutside() && m_bHover && m_bEnabled) {
      timers_.KillTimer(kHoverTimer);
      m_bHover = false;
      m_nState = 0;
      paintCurrentState_ = true;
      repaint();
    }
  } else if (id == kPressTimer) {
    // The timer keeps ticking while the button is held, but the notice goes out on the first tick
    // alone. It carries the cursor position in screen coordinates.
    ++m_nPressTicks;
    if (m_nPressTicks == 1) {
      const QPoint pt = win::CursorPos();
      SendMessage(m_hNotifyWnd, WM_ZELK_SKINBTN_PRESSED, static_cast<WPARAM>(pt.x()), static_cast<LPARAM>(pt.y()));
    }
  } else if (id == kRepaintTimer) {
    update();
  }
  // Runs after any timer's tick. Resetting the count lets the next press send its notice again.
  if (m_nState != 2) {
    timers_.KillTimer(kPressTimer);
    m_nPressTicks = 0;
  }
}

void CSkinBtn::changeEvent(QEvent* e) {
  QAbstractButton::changeEvent(e);
  // paintEvent can only clear m_bEnabled, so this is where enabling the button turns hover
  // handling back on.
  if (e->type() == QEvent::EnabledChange) m_bEnabled = isEnabled();
}
