// CSkinBtn: the picture button. It paints over a copy of what its parent
// painted under it, taken when the button is first drawn and kept for good,
// tracks the mouse itself for its hover look, and draws in one of four modes:
//   0  a picture per state stretched over the button (or, with m_bUseIcon,
//      the whole icon unscaled at the left edge, centred vertically), then
//      the window text centred;
//   1  a glyph cut from the strip bitmap m_bmpStrip by m_nGlyph (1..3) and
//      the state; while pressed it sends WM_ZELK_SKINBTN_PRESSED to
//      m_hNotifyWnd once per press, about 20 ms after the press (wParam,
//      lParam = cursor x, y on the screen);
//   2  small caption glyphs drawn with lines in a round rectangle;
//   3  plain text.
// States: 0 normal, 1 hover, 2 pressed, 3 disabled. A paint takes the state
// from focus, press and hover: an unfocused button shows its hover picture
// only when the pointer's arrival draws it, a later repaint shows the normal
// one. Timers: 1 (10 ms) watches the pointer leave, 2 (20 ms) the press
// notice, 101 repaints.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

#include "win/types.h"
#include "winui/messages.h"
#include "winui/timers.h"

class CSkinBtn : public QAbstractButton {
 public:
  static constexpr UINT_PTR kHoverTimer = 1;
  static constexpr UINT_PTR kPressTimer = 2;
  static constexpr UINT_PTR kRepaintTimer = 101;
  static constexpr UINT kHoverPollMs = 10;
  static constexpr UINT kPressDelayMs = 20;

  explicit CSkinBtn(QWidget* parent = nullptr, int id = 0, const QString& text = QString());
  ~CSkinBtn() override;

  // Loads the four state pictures (files; see LoadBitmapFile).
  void LoadBitmaps(const QString& normal, const QString& hover, const QString& down, const QString& disabled);
  // Takes the pictures in this order, stopping at the first empty one.
  void SetBitmaps(const QImage& normal, const QImage& hover, const QImage& down, const QImage& disabled);

  // The state a paint takes from an owner-draw item state.
  int StateFromItem(UINT itemState) const;
  // The owner-draw item state of the button now.
  virtual UINT ItemState() const;
  void OnTimer(UINT_PTR id);

  QImage m_bmpNormal, m_bmpHover, m_bmpDown, m_bmpDisabled;
  QImage m_bmpStrip;
  BOOL m_bUseIcon = FALSE;
  QPixmap m_hIconNormal;
  QPixmap m_hIconActive;
  int m_nGlyph = -1;
  BOOL m_bChecked = FALSE;
  int m_nState = 0;
  COLORREF m_clrTextNormal = 0;
  COLORREF m_clrTextActive = 0xFFFFFF;
  bool m_bHover = false;
  bool m_bEnabled = true;
  QFont m_pFont;  // 9 pt of GetDefaultFontFace()
  bool m_bBackCaptured = false;
  int m_nTextX = 21;
  int m_nTextY = 0;
  QImage m_dcBack;
  BOOL m_bDrawBorder = FALSE;
  int m_nDrawMode = 0;
  BOOL m_bNoDraw = FALSE;
  HWND m_hNotifyWnd;
  int m_nPressTicks = 0;
  QString m_strCaption;

  win::CTimerSet& Timers() { return timers_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Draw(QPainter& p);
  void DrawMode0(QPainter& p);
  void DrawMode1(QPainter& p);
  void DrawMode2(QPainter& p);
  void DrawMode3(QPainter& p);
  void DrawHoverOutline(QPainter& p);
  bool CursorOutside() const;

  win::CTimerSet timers_;
  bool paintCurrentState_ = false;  // the next paint keeps m_nState (drawn at the pointer's arrival)
};
