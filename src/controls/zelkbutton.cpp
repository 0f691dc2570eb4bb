/*
 * Paints a skinnable push button by hand and tells the parent window about clicks with posted
 * messages. A repaint turns Qt's down, focus and enabled states into ODS flags, and DrawItem
 * passes these through background, border or shape body, then text and bitmap, and last the focus
 * rectangle. The shape code picks the body, the brush mode the fill of shape 6, and the text mode
 * the places of bitmap and text. Colours and bitmaps are looked up by the skin state that
 * DrawingState derives from the flags. Enter and leave events keep a separate hover flag. A button
 * should have its size before SetShape is called, because the window region is computed there.
 */
#include "zelkcontrols/zelkbutton.h"

#include <QMouseEvent>
#include <QPainter>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/dialog.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"
#include "winui/messages.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr UINT kFrameworkFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;  // the base button's text flags
// Measures without drawing: DT_CALCRECT makes DrawText report the wrapped text's height and write
// the size back into the rectangle it was given.
constexpr UINT kMeasureFormat = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_EDITCONTROL;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kDisabledFill = 0xDEDEDE;
// A COLORREF holds blue in its high byte and red in its low one, so 0xFFEADF means red 0xDF, green
// 0xEA, blue 0xFF, a pale blue.
constexpr COLORREF kCircleBackground = 0xFFEADF;  // shape 8: around the circle
constexpr COLORREF kCircleRegion = 0xC05B31;      // shape 8: the circle's region
constexpr COLORREF kBlueFrom = 0xD4892E;          // SetBlueStyle's gradient
constexpr COLORREF kBlueTo = 0xC56B1F;
constexpr COLORREF kStyle3From = 0xE68548;  // shape 6, brush mode 3
constexpr COLORREF kStyle3To = 0xB7512C;
constexpr COLORREF kStyle3PressedFrom = 0xC99B83;
constexpr COLORREF kStyle3PressedTo = 0xC49B85;
constexpr int kStyle3EdgeWidth = 3;  // px, the black lines of brush mode 3
constexpr int kBitmapInset = 2;      // px, state bitmap over a borderless base button
constexpr int kFocusInset = 3;       // px, the base button's focus rectangle
constexpr int kTailInset = 4;        // px, arrow tails inside their rectangle
constexpr int kBlueStyleShape = 6;
constexpr int kBlueStyleBrushMode = 4;
constexpr int kBlueStyleTextMode = 2;
constexpr const char* kButtonFace = "Microsoft Sans Serif";

// Both ends belong to the range.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

// The pen style code of m_nPenStyle as a GDI pen style.
int PenStyleOf(int code) {
  switch (code) {
    // Codes 0 and 1 have no case of their own and fall to the solid pen with the unlisted ones.
    case 2: return PS_DASH;
    case 3: return PS_DOT;
    case 4: return PS_DASHDOT;
    case 5: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

}  // namespace

// The initialisers read m_skin, so the class has to declare it before m_clrRegular and m_clrHover:
// members are built in declaration order, whatever the order written here.
CZelkButton::CZelkButton(QWidget* parent, int id, const QString& text)
    : QPushButton(text, parent), m_clrRegular(m_skin.m_clrText[SKIN_NORMAL]), m_clrHover(m_skin.m_clrText[SKIN_FOCUS]) {
  SetDlgCtrlID(this, id);
  setFont(m_skin.m_font);
  // With this attribute Qt repaints the widget when the pointer enters or leaves it.
  setAttribute(Qt::WA_Hover, true);
  win::RouteClicksAsCommands(this);
}

CZelkButton::~CZelkButton() = default;

// Reduces a set of flags to one skin index, and the order of the tests is the ranking. A focused
// button held down carries ODS_SELECTED and ODS_FOCUS and yields SKIN_PRESSED. Focus also outranks
// disabled, so callers that must know about disabling look at the flag itself.
int CZelkButton::DrawingState(UINT itemState) {
  if (itemState & ODS_SELECTED) return SKIN_PRESSED;
  if (itemState & ODS_FOCUS) return SKIN_FOCUS;
  if (itemState & ODS_DISABLED) return SKIN_DISABLED;
  return SKIN_NORMAL;
}

// The flags are independent and may be set together; 0 stands for an enabled button that is
// neither down nor focused.
UINT CZelkButton::ItemState() const {
  UINT s = 0;
  if (isDown()) s |= ODS_SELECTED;
  if (hasFocus()) s |= ODS_FOCUS;
  if (!isEnabled()) s |= ODS_DISABLED;
  return s;
}

// --- configuration ---------------------------------------------------------

void CZelkButton::SetShape(int code) {
  m_nShape = code;
  m_rgnShape = QRegion();
  // The region's points are fixed from the size at this moment, so a button resized afterwards
  // needs another SetShape call to get a matching outline.
  const int w = width();
  const int h = height();
  switch (code) {
    case 2: m_rgnShape = CreatePolygonRgn(QPolygon({QPoint(0, h / 2), QPoint(w, 0), QPoint(w, h)})); break;
    case 3: m_rgnShape = CreatePolygonRgn(QPolygon({QPoint(w / 2, 0), QPoint(w, h), QPoint(0, h)})); break;
    case 4: m_rgnShape = CreatePolygonRgn(QPolygon({QPoint(w, h / 2), QPoint(0, h), QPoint(0, 0)})); break;
    case 5: m_rgnShape = CreatePolygonRgn(QPolygon({QPoint(w / 2, h), QPoint(0, 0), QPoint(w, 0)})); break;
    // The corner ellipse follows the button: 120 by 30 pixels gives corners of 20 by 5.
    // DrawShapeBody uses the same two divisions, so the drawn outline and the region agree.
    case 7: m_rgnShape = CreateRoundRectRgn(0, 0, w, h, w / 6, h / 6); break;
    case 8: {
      // Half the shorter side keeps the circle inside the button. For 80 by 30 pixels r is 15 and
      // the centre is 40, 15, so the region spans 25, 0 to 55, 30.
      const int r = std::min(w, h) / 2;
      const int cx = w / 2;
      const int cy = h / 2;
      m_rgnShape = CreateEllipticRgn(cx - r, cy - r, cx + r, cy + r);
      break;
    }
    case 9: m_rgnShape = CreateEllipticRgn(0, 0, w, h); break;
    default: break;  // no region; the window keeps the one it has
  }
  if (!m_rgnShape.isEmpty()) SetWindowRgn(this, m_rgnShape, true);
}

void CZelkButton::LoadStateBitmap(const QString& path, int state) {
  // A state outside the array is ignored without a message; this test is what keeps the index
  // below in bounds.
  if (state < 0 || state >= SKIN_STATES) return;
  // Emptied before the load, so the former picture is gone even if the load puts nothing in its
  // place.
  m_stateBitmap[state] = QImage();
  LoadBitmapFile(path, &m_stateBitmap[state]);
  update();
}

void CZelkButton::SetStateBitmap(const QImage& image, int state) {
  if (state < 0 || state >= SKIN_STATES) return;
  // QImage shares its pixels until one side changes them, so this assignment copies no pixel data.
  m_stateBitmap[state] = image;
  update();
}

void CZelkButton::DeleteStateBitmaps() {
  for (QImage& img : m_stateBitmap) img = QImage();
  update();
}

void CZelkButton::SetTextFont(int height, const QString& face) {
  // The weight is fixed to FW_THIN, and an empty face name falls back to kButtonFace.
  m_skin.SetFont(height, FW_THIN, face.isEmpty() ? QString(kButtonFace) : face);
  // The widget needs the font as well as the skin, because DrawItem paints with font() and
  // GetTextWidth measures with it.
  setFont(m_skin.m_font);
}

void CZelkButton::SetTextFont(const QString& face) {
  constexpr int kFaceOnlyHeight = 12;
  m_skin.SetFont(kFaceOnlyHeight, FW_THIN, face.isEmpty() ? QString(kButtonFace) : face);
  setFont(m_skin.m_font);
}

void CZelkButton::SetLogFont(const LOGFONT* lf) {
  if (!lf) return;
  // Just the height and the face name are taken from the structure; its weight, italic and other
  // fields have no effect. A null pointer leaves the font as it was.
  m_skin.SetFont(lf->lfHeight, FW_THIN, lf->lfFaceName);
  setFont(m_skin.m_font);
}

// Width of the text on one line, with no margin and no room for a bitmap.
int CZelkButton::GetTextWidth() const { return QFontMetrics(font()).horizontalAdvance(text()); }

void CZelkButton::SetBlueStyle() {
  // Shape 6 has no case in SetShape, so a window region set by an earlier shape remains in force.
  SetShape(kBlueStyleShape);
  m_nBrushMode = kBlueStyleBrushMode;
  m_nTextMode = kBlueStyleTextMode;
  m_clrGradientFrom = kBlueFrom;
  m_clrGradientTo = kBlueTo;
  // White goes into both places a text colour is read from: these two members feed the pen in
  // DrawItem, and the skin's entries feed OnDrawText. The skin's pressed and disabled text colours
  // stay as they are.
  m_clrRegular = m_clrHover = kWhite;
  m_skin.m_clrText[SKIN_NORMAL] = m_skin.m_clrText[SKIN_FOCUS] = kWhite;
  update();
}

// --- drawing ---------------------------------------------------------------

void CZelkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // QPushButton's own paintEvent is not called, so the Qt style contributes nothing to the
  // picture.
  DrawItem(p, rect(), ItemState());
}

void CZelkButton::DrawItem(QPainter& p, const QRect& rc, UINT itemState) {
  // A separate copy, because OnDrawBorder takes its rectangle by non-const reference; text and
  // focus rectangle are laid out on the untouched rc.
  QRect body = rc;
  OnFillBackground(p, body);
  OnDrawBorder(p, body, itemState);
  // The base button's text drawing: its colour first, then OnDrawText.
  COLORREF colour = m_bHighlighted ? m_clrHover : m_clrRegular;
  // This grey lasts just in OnDrawText's default mode. Modes 4 to 8 replace the pen with the
  // skin's colour for the state.
  if (itemState & ODS_DISABLED) colour = GetSysColor(COLOR_GRAYTEXT);
  p.setPen(win::ToQColor(colour));
  p.setFont(font());
  OnDrawText(p, rc, text(), kFrameworkFormat, itemState);
  if ((itemState & ODS_FOCUS) && m_bDrawFocus) OnDrawFocusRect(p, rc);
}

void CZelkButton::OnFillBackground(QPainter& p, const QRect& rc) {
  // For a shape the gradient covers the whole rectangle, so it also shows wherever the body drawn
  // later leaves the rectangle uncovered.
  if (m_nShape != 0) DrawGradientV(p, rc, m_clrGradientFrom, m_clrGradientTo, 1.0f);
  else FillSolidRect(p, rc, GetSysColor(COLOR_BTNFACE));
}

void CZelkButton::DrawBaseBorder(QPainter& p, const QRect& rc, UINT itemState) {
  // Pressed swaps the light and dark edges, so that the light seems to fall on a sunken face
  // instead of a raised one.
  const bool pressed = itemState & ODS_SELECTED;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  switch (m_nFlatStyle) {
    case BUTTONSTYLE_NOBORDERS: break;
    // The flat style has no edge at rest; it shows a raised one under the pointer and a sunken one
    // while pressed.
    case BUTTONSTYLE_FLAT:
      if (pressed) Draw3dRect(p, rc, shadow, light);
      else if (m_bHighlighted) Draw3dRect(p, rc, light, shadow);
      break;
    case BUTTONSTYLE_SEMIFLAT:
      if (pressed) Draw3dRect(p, rc, shadow, light);
      else Draw3dRect(p, rc, light, shadow);
      break;
    // The full 3-D look takes two rings, the second one pixel inside the first.
    default:
      if (pressed) {
        Draw3dRect(p, rc, GetSysColor(COLOR_3DDKSHADOW), light);
        Draw3dRect(p, rc.adjusted(1, 1, -1, -1), shadow, GetSysColor(COLOR_BTNFACE));
      } else {
        Draw3dRect(p, rc, light, GetSysColor(COLOR_3DDKSHADOW));
        Draw3dRect(p, rc.adjusted(1, 1, -1, -1), GetSysColor(COLOR_BTNFACE), shadow);
      }
      break;
  }
}

void CZelkButton::OnDrawBorder(QPainter& p, QRect& rc, UINT itemState) {
  const int state = DrawingState(itemState);
  if (m_nShape == 0) DrawBaseBorder(p, rc, itemState);
  else DrawShapeBody(p, rc, state, itemState & ODS_DISABLED);
  // This test does not look at the shape, so a borderless button with a shape gets the bitmap over
  // its body too. On a 100 by 30 button the target is 96 by 26 at 2, 2. OnDrawText may then draw
  // the same bitmap again, placed by the text mode.
  if (m_nFlatStyle == BUTTONSTYLE_NOBORDERS && m_bUseBitmaps)
    DrawBitmap(p, m_stateBitmap[state], rc.adjusted(kBitmapInset, kBitmapInset, -kBitmapInset, -kBitmapInset));
}

// The disabled flag comes in beside the state because DrawingState ranks pressed and focus above
// it, so a state of SKIN_FOCUS does not rule out a disabled button.
void CZelkButton::DrawShapeBody(QPainter& p, const QRect& rc, int state, bool disabled) {
  const int w = rc.width();
  const int h = rc.height();
  const int L = rc.x(), T = rc.y(), R = win::Right(rc), B = win::Bottom(rc);
  // Pairs with the restore at the end, which stops the shape's pen and brush from reaching the
  // text and focus drawing.
  p.save();
  p.setPen(win::MakePen(PenStyleOf(m_nPenStyle), m_nPenWidth, m_skin.m_clrBorder[state]));
  // Brush mode 0 keeps the device context's brush, which is the stock white one.
  p.setBrush(win::ToQColor(m_nBrushMode != 0 ? m_skin.m_clrBack[state] : kWhite));
  switch (m_nShape) {
    case 2:
      // The arrow heads are computed from width and height alone, while the tails use the edges of
      // rc. The two meet because paintEvent passes rect(), which starts at 0, 0.
      Polygon(p, QPolygon({QPoint(0, h / 2), QPoint(w - 1, 0), QPoint(w - 1, h)}));
      // The tail fills the middle half of the height, less the inset. With edges 0, 0, 80, 40 it
      // runs from 44, 14 to 76, 26.
      Rectangle(p,
                win::RectLTRB(L + w / 2 + kTailInset, T + h / 4 + kTailInset, R - kTailInset, B - h / 4 - kTailInset));
      break;
    case 3:
      Polygon(p, QPolygon({QPoint(w / 2, 0), QPoint(w, h - 1), QPoint(0, h - 1)}));
      Rectangle(p,
                win::RectLTRB(L + w / 4 + kTailInset, T + h / 2 + kTailInset, R - w / 4 - kTailInset, B - kTailInset));
      break;
    case 4:
      Polygon(p, QPolygon({QPoint(w, h / 2), QPoint(0, h), QPoint(0, 0)}));
      Rectangle(p,
                win::RectLTRB(L + kTailInset, T + h / 4 + kTailInset, R - w / 2 - kTailInset, B - h / 4 - kTailInset));
      break;
    case 5:
      Polygon(p, QPolygon({QPoint(w / 2, h), QPoint(0, 0), QPoint(w, 0)}));
      Rectangle(p,
                win::RectLTRB(L + w / 4 + kTailInset, T + kTailInset, R - w / 4 - kTailInset, B - h / 2 - kTailInset));
      break;
    case 6:
      if (m_nBrushMode == 2) {
        DrawGradientH(p, rc, m_skin.m_clrBack[state], AdjustColor(m_skin.m_clrBack[state], -20, -30, -40), 1.0f);
        Draw3dRect(p, rc, kWhite, kBlack);
      } else if (m_nBrushMode == 3) {
        // Painting changes the stored colours here. It happens before DrawItem chooses the text
        // pen, so this same pass already writes in white, and the white stays after the brush mode
        // is changed.
        m_clrRegular = m_clrHover = kWhite;
        m_skin.m_clrText[SKIN_NORMAL] = m_skin.m_clrText[SKIN_FOCUS] = kWhite;
        if (disabled) DrawGradientV(p, rc, kDisabledFill, kDisabledFill, 1.0f);
        else if (state == SKIN_PRESSED) DrawGradientV(p, rc, kStyle3PressedFrom, kStyle3PressedTo, 1.0f);
        else DrawGradientV(p, rc, kStyle3From, kStyle3To, 1.0f);
        // A line this wide is centred on the edge it follows, so part of it falls outside the
        // button and is clipped.
        p.setPen(win::MakePen(PS_SOLID, kStyle3EdgeWidth, kBlack));
        p.drawLine(R, T, R, B);
        p.drawLine(L, B, R, B);
      } else if (m_nBrushMode == 4) {
        if (disabled) DrawGradientV(p, rc, kDisabledFill, kDisabledFill, 1.0f);
        else if (state == SKIN_PRESSED) DrawGradientV(p, rc, m_clrGradientTo, m_clrGradientFrom, 1.0f);
        else DrawGradientV(p, rc, m_clrGradientFrom, m_clrGradientTo, 1.0f);
        // This mode draws its own focus mark, since OnDrawFocusRect does nothing for a shape other
        // than 0. It also appears while pressed and does not depend on m_bDrawFocus.
        if (state == SKIN_PRESSED || state == SKIN_FOCUS) DrawFocusRect(p, rc.adjusted(1, 1, -1, -1));
      } else {
        Rectangle(p, rc);
      }
      break;
    case 7: RoundRect(p, rc, w / 6, h / 6); break;
    case 8: {
      FillSolidRect(p, rc, kCircleBackground);
      // Without a region from SetShape the whole rectangle takes the region's colour.
      const QRegion region = m_rgnShape.isEmpty() ? QRegion(rc) : m_rgnShape;
      // Iterating a QRegion yields the non-overlapping rectangles it is made of, so the circle is
      // filled piece by piece.
      for (const QRect& r : region) FillSolidRect(p, r, disabled ? kDisabledFill : kCircleRegion);
      const int r = std::min(w, h) / 2;
      const int cx = (L + R) / 2;
      const int cy = (T + B) / 2;
      // Drawn last, with the skin's pen and the brush chosen above, over both fills.
      Ellipse(p, win::RectLTRB(cx - r, cy - r, cx + r, cy + r));
      break;
    }
    case 9: Ellipse(p, rc); break;
    default: break;  // 1, 10 and above: only the gradient
  }
  p.restore();
}

void CZelkButton::OnDrawFocusRect(QPainter& p, const QRect& rc) {
  if (m_nShape == 0) DrawFocusRect(p, rc.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset));
}

// Places the state's bitmap and the text by text mode. Modes 4 to 7 put the bitmap at the left,
// top, right or bottom and give the text the rest; mode 8 lays centred text over a centred bitmap.
// The bitmap's size is reserved even when m_bUseBitmaps is off, and a missing bitmap counts as
// whatever size GetBitmapSize reports.
void CZelkButton::OnDrawText(QPainter& p, const QRect& rcIn, const QString& text, UINT format, UINT itemState) {
  const int state = DrawingState(itemState);
  const QImage& bmp = m_stateBitmap[state];
  const QSize bs = GetBitmapSize(bmp);
  const int bw = bs.width(), bh = bs.height();
  QRect rc = rcIn;
  const int L = rc.x(), T = rc.y(), R = win::Right(rc), B = win::Bottom(rc);
  const int cx = (L + R) / 2;
  const int cy = (T + B) / 2;
  const QColor skinText = win::ToQColor(m_skin.m_clrText[state]);
  // Shrinks rc vertically around the text's measured height.
  auto centreOnTextHeight = [&](QRect& r) {
    // Measured on a copy, because DT_CALCRECT overwrites the rectangle.
    QRect m = r;
    const int th = DrawText(p, text, m, kMeasureFormat);
    // QRect::setTop leaves the bottom edge in place, so the height has to be set afterwards. A
    // text 14 high in a rectangle 30 high from 0 gets top 8 and rows 8 to 21. A text taller than
    // the rectangle sticks out evenly at both ends.
    r.setTop(r.y() + (r.height() - th) / 2);
    r.setHeight(th);
  };
  switch (m_nTextMode) {
    case 1: return;
    case 3:
      if (m_bUseBitmaps)
        DrawTransparentBitmap(p, bmp, win::RectLTRB(cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2), kBitmapKey);
      return;
    case 4: {
      if (m_bUseBitmaps) DrawBitmap(p, bmp, win::RectLTRB(4, cy - bh / 2, bw + 5, cy + bh / 2 + 1));
      p.setPen(skinText);
      // The text begins where the bitmap's rectangle ends: a bitmap 16 wide occupies 4 to 21 and
      // the text starts at 21.
      rc.setLeft(bw + 5);
      // DT_SINGLELINE has to go, or DT_WORDBREAK could not wrap the text.
      UINT f = (format & ~DT_SINGLELINE) | DT_EDITCONTROL | DT_WORDBREAK | m_uTextFormat;
      // DT_VCENTER works for single lines, so wrapped text is centred by hand: measure it, then
      // move the rectangle. This applies when m_uTextFormat is exactly DT_VCENTER with no other
      // flag.
      if (m_uTextFormat == DT_VCENTER) {
        QRect m = rc;
        DrawText(p, text, m, (f & ~DT_VCENTER) | DT_CALCRECT);
        // If the measured text is wider than the space, the rectangle keeps its full height.
        if (rc.width() >= m.width()) {
          rc.setTop(rc.y() + (rc.height() - m.height()) / 2);
          rc.setHeight(m.height());
        }
        // Dropping DT_CENTER lines the text up at the left, next to the bitmap.
        f &= ~DT_CENTER;
      }
      DrawText(p, text, rc, f);
      return;
    }
    case 5:
      if (m_bUseBitmaps) DrawBitmap(p, bmp, win::RectLTRB(cx - bw / 2, 4, cx + bw / 2 + 1, bh + 5));
      p.setPen(skinText);
      rc.setTop(bh + 5);
      DrawText(p, text, rc, format);
      return;
    case 6:
      if (m_bUseBitmaps) DrawBitmap(p, bmp, win::RectLTRB(R - bw - 4, cy - bh / 2, R - 3, cy + bh / 2 + 1));
      p.setPen(skinText);
      // QRect::setRight names the last column inside, hence the extra 1. With R at 100 and a
      // bitmap 16 wide, the bitmap starts at 80 and the text ends in column 79.
      rc.setRight(R - bw - 4 - 1);
      DrawText(p, text, rc, format);
      return;
    case 7:
      if (m_bUseBitmaps) DrawBitmap(p, bmp, win::RectLTRB(cx - bw / 2, B - bh - 4, cx + bw / 2 + 1, B - 3));
      p.setPen(skinText);
      // The same adjustment as in mode 6, for the last row above the bitmap.
      rc.setBottom(B - bh - 4 - 1);
      DrawText(p, text, rc, format);
      return;
    case 8:
      if (m_bUseBitmaps) DrawBitmap(p, bmp, win::RectLTRB(cx - bw / 2, cy - bh / 2, cx + bw / 2 + 1, cy + bh / 2 + 1));
      p.setPen(skinText);
      centreOnTextHeight(rc);
      DrawText(p, text, rc, format);
      return;
    default:  // 2 and any value outside 1..8
      // The text moves one pixel right and down while pressed, following the sunken edge.
      if (state == SKIN_PRESSED) rc.translate(1, 1);
      // A disabled button keeps the grey pen that DrawItem has set.
      if (!(itemState & ODS_DISABLED)) p.setPen(skinText);
      centreOnTextHeight(rc);
      DrawText(p, text, rc, format);
      return;
  }
}

// --- input -----------------------------------------------------------------

void CZelkButton::mouseReleaseEvent(QMouseEvent* e) {
  QPushButton::mouseReleaseEvent(e);  // the ordinary click reaches the parent first
  if (e->button() == Qt::LeftButton) PostClickNotifications();
}

// The messages are posted, so the parent handles them after this mouse event has returned. The ID
// decides which ones go out: WM_ZELK_BUTTON_UP is sent for every ID, and the range tests are
// separate ifs, so each matching range adds its own message after it.
void CZelkButton::PostClickNotifications() {
  const int id = GetDlgCtrlID(this);
  const HWND parent(parentWidget());
  const WPARAM w = static_cast<WPARAM>(id);
  PostMessage(parent, WM_ZELK_BUTTON_UP, w, 0);
  if (InRange(id, ID_ZELK_CAPTION_BUTTON, ID_ZELK_CAPTION_BUTTON_LAST))
    PostMessage(parent, WM_ZELK_CAPTION_BUTTON, w, 0);
  if (InRange(id, ID_ZELK_PAGE_BUTTON, ID_ZELK_PAGE_BUTTON_LAST)) PostMessage(parent, WM_ZELK_NOTIFY, w, 0);
  if (InRange(id, ID_ZELK_MENU_COMMAND, ID_ZELK_MENU_COMMAND_LAST)) PostMessage(parent, WM_ZELK_NOTIFY, w, 0);
  // WM_CLOSE carries no ID, so the parent cannot tell from it which button was used.
  if (InRange(id, ID_ZELK_CLOSE_BUTTON, ID_ZELK_CLOSE_BUTTON_LAST)) PostMessage(parent, WM_CLOSE, 0, 0);
}

void CZelkButton::enterEvent(QEnterEvent* e) {
  // Read at the next paint by DrawItem for the pen colour and by DrawBaseBorder for the flat
  // style's raised edge.
  m_bHighlighted = true;
  update();
  QPushButton::enterEvent(e);
}

void CZelkButton::leaveEvent(QEvent* e) {
  m_bHighlighted = false;
  update();
  QPushButton::leaveEvent(e);
}
