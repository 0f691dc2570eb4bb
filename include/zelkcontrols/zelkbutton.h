// CZelkButton: the button of every window: an owner-drawn push button that
// can take a non-rectangular shape (triangles, round rectangle, circle,
// ellipse), fills itself with a two-colour gradient, outlines its shape with
// a pen and brush from its skin, lays out its text and one of four state
// bitmaps in eight ways, and tells its parent about a click by posted
// messages chosen by its control id (notify.h):
//
//   on every left-button release, after the ordinary click (WM_COMMAND
//   BN_CLICKED, sent to the parent): WM_ZELK_BUTTON_UP; WM_ZELK_CAPTION_BUTTON
//   for ids 0x2010..0x2013; WM_ZELK_NOTIFY for ids 0x2100..0x23FF and
//   0x3C00..0x3EFF; WM_CLOSE for ids 0x2000..0x2003 (posted without a window
//   when the button has no parent).
//
// The drawing state (skin index) comes from the owner-draw state: pressed 2,
// else focused 1, else disabled 3, else 0.
//
// Shape 0 leaves the look to the base button: a face-coloured body with the
// border of m_nFlatStyle (3-D, flat, semi-flat or none), the text in
// m_clrRegular (m_clrHover while the pointer is over it) and a focus rectangle.
// SetShape needs the button's final size: the shape is not rebuilt on resize.
#pragma once

#include <QPushButton>
#include <QRegion>
#include <array>

#include "win/types.h"
#include "zelkcontrols/skinstyle.h"

class QPainter;
struct LOGFONT;

class CZelkButton : public QPushButton {
 public:
  // The base button's border styles.
  enum FlatStyle { BUTTONSTYLE_3D = 0, BUTTONSTYLE_FLAT = 1, BUTTONSTYLE_SEMIFLAT = 2, BUTTONSTYLE_NOBORDERS = 3 };
  // The colour key of text mode 3's bitmaps.
  static constexpr COLORREF kBitmapKey = 0x1E2BCC;

  explicit CZelkButton(QWidget* parent = nullptr, int id = 0, const QString& text = QString());
  ~CZelkButton() override;

  void SetShape(int code);
  // Loads a bitmap file into slot `state` (0..3; others are ignored).
  void LoadStateBitmap(const QString& path, int state);
  // Puts a picture into slot `state` (0..3).
  void SetStateBitmap(const QImage& image, int state);
  void CreateStateBitmaps() {}
  void DeleteStateBitmaps();
  void SetTextFont(int height, const QString& face);
  // The trial-run wizards' button font: the face only, height 12, weight
  // FW_THIN ("Microsoft Sans Serif" for an empty face).
  void SetTextFont(const QString& face);
  void SetLogFont(const LOGFONT* lf);
  int GetTextWidth() const;
  void SetBlueStyle();

  // The drawing state of an owner-draw item state.
  static int DrawingState(UINT itemState);
  // The owner-draw item state of the button now.
  virtual UINT ItemState() const;
  // The window region built by the last SetShape (empty when none).
  const QRegion& ShapeRegion() const { return m_rgnShape; }

  // Fields (the defaults are the initial values).
  int m_nShape = 0;
  int m_nPenStyle = 0;  // 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, other solid
  int m_nBrushMode = 0;
  int m_nTextMode = 0;
  int m_nPenWidth = 1;
  UINT m_uTextFormat = 0;  // extra DrawText flags of text mode 4
  BOOL m_bUseBitmaps = FALSE;
  COLORREF m_clrGradientFrom = 0xFFFFFF;
  COLORREF m_clrGradientTo = 0xFFFFFF;
  CSkinStyle m_skin;
  std::array<QImage, SKIN_STATES> m_stateBitmap;  // normal, focus, pressed, disabled

  // The base button's settings.
  COLORREF m_clrRegular;  // text colour
  COLORREF m_clrHover;    // text colour while the pointer is over the button
  int m_nFlatStyle = BUTTONSTYLE_3D;
  BOOL m_bDrawFocus = TRUE;

 protected:
  // The drawing steps, in order.
  virtual void DrawItem(QPainter& p, const QRect& rc, UINT itemState);
  virtual void OnFillBackground(QPainter& p, const QRect& rc);
  virtual void OnDrawBorder(QPainter& p, QRect& rc, UINT itemState);
  virtual void OnDrawFocusRect(QPainter& p, const QRect& rc);
  virtual void OnDrawText(QPainter& p, const QRect& rc, const QString& text, UINT format, UINT itemState);

  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void DrawShapeBody(QPainter& p, const QRect& rc, int state, bool disabled);
  void DrawBaseBorder(QPainter& p, const QRect& rc, UINT itemState);
  void PostClickNotifications();

  QRegion m_rgnShape;
  bool m_bHighlighted = false;  // the pointer is over the button
};
