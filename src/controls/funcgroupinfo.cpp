/*
 * Switches between the pages of a group: ShowOnly handles the page windows and ColourTabs the look
 * of their tabs. Neither calls the other, so a full switch needs both with the same index.
 */
#include "zelkcontrols/funcgroupinfo.h"

#include <QWidget>

#include "zelkcontrols/zelkbutton.h"

namespace {
// Tab colours of the selected and the other entries (COLORREF).
constexpr COLORREF kSelectedFrom = 0xD4892E;
constexpr COLORREF kSelectedTo = 0xC56B1F;
constexpr COLORREF kSelectedText = 0xFFFFFF;
constexpr COLORREF kTabFrom = 0xE6FAF0;
constexpr COLORREF kTabTo = 0xFAF0E6;
constexpr COLORREF kTabText = 0x615753;
constexpr COLORREF kTabHotText = 0xB7512C;
}  // namespace

// An index outside the list, such as -1, hides all pages. Entries without a window are skipped.
void CFuncGroupInfo::ShowOnly(int index) {
  for (int i = 0; i < Count(); ++i) {
    QWidget* w = m_Pages[static_cast<std::size_t>(i)].m_pWnd;
    if (w && i != index) w->hide();
  }
  if (index >= 0 && index < Count()) {
    if (QWidget* w = m_Pages[static_cast<std::size_t>(index)].m_pWnd) w->show();
  }
}

void CFuncGroupInfo::ColourTabs(int selected) {
  for (int i = 0; i < Count(); ++i) {
    CZelkButton* tab = m_Pages[static_cast<std::size_t>(i)].m_pTab;
    if (!tab) continue;
    const bool on = i == selected;
    tab->m_clrGradientFrom = on ? kSelectedFrom : kTabFrom;
    tab->m_clrGradientTo = on ? kSelectedTo : kTabTo;
    // The button's own colour and its skin entry are set together so the two stay equal. A
    // selected tab keeps its text colour under the pointer.
    tab->m_clrRegular = tab->m_skin.m_clrText[0] = on ? kSelectedText : kTabText;
    tab->m_clrHover = tab->m_skin.m_clrText[1] = on ? kSelectedText : kTabHotText;
    tab->update();
  }
}
