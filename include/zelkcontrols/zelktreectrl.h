// CZelkTreeCtrl: the skinned tree control of the pages that build their
// content at run time: the tree control (its items, caret and notifications
// to the parent as WM_NOTIFY, winui/treectrl.h) drawn in the skin's colours:
// rows in the normal background and text colours, the selected row in the
// highlight colour with the skin's pressed text colour, the skin's font.
//
// A page keeps the trees it makes in its list of controls and deletes them
// with its other controls.
#pragma once

#include "win/types.h"
#include "winui/treectrl.h"
#include "zelkcontrols/skinstyle.h"

class CZelkTreeCtrl : public CTreeCtrl {
 public:
  explicit CZelkTreeCtrl(QWidget* parent = nullptr, int id = 0);

  // Draws the rows in m_skin's colours and font (again, after a change of m_skin).
  void ApplySkin();
  COLORREF RowBackColor(bool selected) const;
  COLORREF RowTextColor(bool selected) const;

  CSkinStyle m_skin;
};
