/*
 * A tree with buttons and lines that takes its colours and font from m_skin. ApplySkin copies them
 * into the palette, so it must run again after the skin changes.
 */
#include "zelkcontrols/zelktreectrl.h"

#include <QPalette>

#include "winui/colors.h"

CZelkTreeCtrl::CZelkTreeCtrl(QWidget* parent, int id)
    : CTreeCtrl(parent, id, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS) {
  ApplySkin();
}

void CZelkTreeCtrl::ApplySkin() {
  QPalette pal = palette();
  // Both groups get the same colours, so the selection looks the same when the tree loses the
  // focus.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::Base, win::ToQColor(RowBackColor(false)));
    pal.setColor(g, QPalette::Text, win::ToQColor(RowTextColor(false)));
    pal.setColor(g, QPalette::Highlight, win::ToQColor(RowBackColor(true)));
    pal.setColor(g, QPalette::HighlightedText, win::ToQColor(RowTextColor(true)));
  }
  setPalette(pal);
  setFont(m_skin.m_font);
  viewport()->update();
}

COLORREF CZelkTreeCtrl::RowBackColor(bool selected) const {
  return selected ? GetSysColor(COLOR_HIGHLIGHT) : m_skin.m_clrBack[SKIN_NORMAL];
}

COLORREF CZelkTreeCtrl::RowTextColor(bool selected) const {
  return selected ? m_skin.m_clrText[SKIN_PRESSED] : m_skin.m_clrText[SKIN_NORMAL];
}
