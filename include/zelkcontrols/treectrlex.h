// CTreeCtrlEx: the tree with multiple selection. The selection is each item's
// TVIS_SELECTED bit; the caret moves as usual.
//  - a plain click selects only the clicked item (and makes it the anchor);
//  - Ctrl+click toggles an item (a newly selected item becomes the caret);
//  - Shift+click, and Shift with the arrow and page keys, select every
//    visible item from the anchor to the item, and nothing else;
//  - pressing on an item that is already selected decides at the release:
//    moving further than the drag distance first sends TVN_BEGINDRAG to the
//    parent and keeps the selection, a release without moving makes it the
//    only selected item;
//  - a click on the caret's label (TVS_EDITLABELS, no modifier) starts label
//    editing after the double-click time, unless a double click came first;
//  - collapsing a branch deselects the items inside it;
//  - the parent hears TVN_SELCHANGED once per selection step (the caret
//    changes made inside a step are not passed on).
#pragma once

#include "winui/keys.h"
#include "winui/timers.h"
#include "winui/treectrl.h"

class CTreeCtrlEx : public CTreeCtrl {
 public:
  static constexpr UINT_PTR kRenameTimerId = 1;

  explicit CTreeCtrlEx(QWidget* parent = nullptr, int id = 0,
                       UINT style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);

  // Number of visible items with TVIS_SELECTED.
  UINT CountSelected() const;
  // Clears TVIS_SELECTED on every visible item.
  void DeselectAll();
  // Selects the visible items from the first met of a and b through the
  // other; the others lose the bit; b becomes the caret. FALSE (and nothing
  // changes) when neither is visible.
  BOOL SelectRange(HTREEITEM a, HTREEITEM b);
  // The selection step of a click on `item` with the MK_* flags.
  void ClickSelect(HTREEITEM item, UINT keyFlags, QPoint pt);
  // The first visible selected item, and the next one after `item`.
  HTREEITEM GetFirstSelectedItem() const;
  HTREEITEM GetNextSelectedItem(HTREEITEM item) const;
  void OnTimer(UINT_PTR id);

  HTREEITEM AnchorItem() const { return Deref(m_hAnchorItem); }
  bool IsRenamePending() const { return m_bRenamePending; }
  win::CTimerSet& Timers() { return timers_; }

 protected:
  bool OnReflectNotify(NMHDR* hdr, LRESULT* result) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SendSelChanged(HTREEITEM newItem);
  void DeselectBranch(HTREEITEM item);

  bool m_bDeferSelect = false;
  QPoint m_ptDown;
  ItemRef m_hDownItem;
  ItemRef m_hAnchorItem;
  bool m_bSelectDone = true;
  bool m_bRenamePending = false;
  UINT_PTR m_nRenameTimer = 0;
  win::CTimerSet timers_;
};
