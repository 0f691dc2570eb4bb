/*
 * Keeps the brushes, border pen and font of a skinned control in step with its current state.
 */
#include "zelkcontrols/skinstyle.h"

#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/fonts.h"

namespace {
constexpr COLORREF kHollowBrushColour = RGB(5, 0, 0);  // the second brush until transparent mode replaces it
}

int StateFromOwnerDraw(UINT itemState) {
  // Focus wins when an item is both focused and disabled.
  if (itemState & ODS_FOCUS) return SKIN_FOCUS;
  if (itemState & ODS_DISABLED) return SKIN_DISABLED;
  return SKIN_NORMAL;
}

CSkinStyle::CSkinStyle()
    : m_brBack(win::ToQColor(m_clrBack[SKIN_NORMAL])),
      m_brHollow(win::ToQColor(kHollowBrushColour)),
      m_penBorder(win::ToQColor(m_clrBorder[SKIN_NORMAL]), 1) {
  SetFont(m_nFontHeight, FW_THIN, LanText(kTextFontFace));
}

void CSkinStyle::SetFont(int height, int weight, const QString& face) { m_font = win::MakeFont(height, weight, face); }

// Returns the brush to paint with: an empty one in transparent mode, else the new background.
// Without remakePen the border pen keeps its former colour.
QBrush CSkinStyle::ApplyStateColors(bool remakePen) {
  m_brBack = QBrush(win::ToQColor(BackColor()));
  if (remakePen) m_penBorder = QPen(win::ToQColor(BorderColor()), 1);
  if (m_bTransparent) {
    m_brHollow = QBrush(Qt::NoBrush);
    return m_brHollow;
  }
  return m_brBack;
}
