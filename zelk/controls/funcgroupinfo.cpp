/*
 * Shows one page window of a group and hides the others; an index out of range, such as -1, hides
 * them all.
 */
#include "zelkcontrols/funcgroupinfo.h"

#include <QWidget>

void CFuncGroupInfo::ShowOnly(int index) {
  for (int i = 0; i < Count(); ++i) {
    QWidget* w = m_Pages[static_cast<std::size_t>(i)].m_pWnd;
    if (w && i != index) w->hide();
  }
  if (index >= 0 && index < Count()) {
    if (QWidget* w = m_Pages[static_cast<std::size_t>(index)].m_pWnd) w->show();
  }
}
