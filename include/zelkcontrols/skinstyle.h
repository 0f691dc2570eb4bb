// CSkinStyle: the skin data every skinned button, combo box, edit, static,
// list box and list control carries: colours for four states, the brushes
// and pen made from them, the font, a background bitmap and the tooltip text.
// It is plain data (no window); its control sets m_nState.
//
// Colours are COLORREF (0x00BBGGRR). The default font is 14 px cell height,
// thin (FW_THIN), in the face of language text 817 of the current language.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QString>

#include "win/types.h"

// Skin state index.
constexpr int SKIN_NORMAL = 0;
constexpr int SKIN_FOCUS = 1;     // focused (edit), hovered or focused (button drawing)
constexpr int SKIN_PRESSED = 2;   // left button down, selected
constexpr int SKIN_DISABLED = 3;  // window disabled
constexpr int SKIN_STATES = 4;

// Owner-draw item state bits (DRAWITEMSTRUCT::itemState).
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_FOCUS = 0x10;

// 1 when ODS_FOCUS is set, otherwise 3 when ODS_DISABLED is set, otherwise 0.
int StateFromOwnerDraw(UINT itemState);

// The language text with the face name of dialog and control fonts.
constexpr int kTextFontFace = 817;

class CSkinStyle {
 public:
  CSkinStyle();

  // Replaces the font: that height (GDI), width 0, that weight and face.
  // m_nFontHeight is not changed.
  void SetFont(int height, int weight, const QString& face);

  // The colours of the current state (a state outside 0..3 counts as 0).
  COLORREF BackColor() const { return m_clrBack[Index()]; }
  COLORREF TextColor() const { return m_clrText[Index()]; }
  COLORREF BorderColor() const { return m_clrBorder[Index()]; }
  // The colour request of a control: m_brBack (and, when asked, m_penBorder)
  // remade in the current state's colours; returns the brush to paint the
  // background with (hollow in transparent mode).
  QBrush ApplyStateColors(bool remakePen);

  QString m_strToolTip;
  BOOL m_bTransparent = FALSE;
  int m_nState = SKIN_NORMAL;
  COLORREF m_clrBack[SKIN_STATES] = {0xFFFFFF, 0xFAFAFA, 0xFAFAFA, 0xDEDEDE};
  COLORREF m_clrText[SKIN_STATES] = {0xB7512C, 0xB7512C, 0xB7512C, 0xC0C0C0};
  COLORREF m_clrBorder[SKIN_STATES] = {0xD4732E, 0xD4732E, 0xD4732E, 0xC0C0C0};
  QBrush m_brBack;
  QBrush m_brHollow;
  QPen m_penBorder;
  int m_nFontHeight = 14;
  QFont m_font;
  QImage m_bmpBack;

 private:
  int Index() const { return m_nState >= 0 && m_nState < SKIN_STATES ? m_nState : SKIN_NORMAL; }
};
