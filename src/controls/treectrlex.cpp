/*
 * Adds multiple selection to a tree control that has one caret item. The mouse and key handlers
 * turn clicks and Shift or Ctrl combinations into TVIS_SELECTED states, with a remembered anchor
 * as the fixed end of Shift ranges. A change takes several steps, so m_bSelectDone is false while
 * it runs: OnReflectNotify then stops TVN_SELCHANGED, and SendSelChanged reports the result once
 * the flag is true again. Selection walks cover visible items only, so collapsing a branch first
 * deselects what it hides.
 */
#include "zelkcontrols/treectrlex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "winui/keys.h"

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent, int id, UINT style)
    : CTreeCtrl(parent, id, style), timers_(this, [this](UINT_PTR t) { OnTimer(t); }) {}

UINT CTreeCtrlEx::CountSelected() const {
  UINT n = 0;
  for (HTREEITEM it = GetRootItem(); it; it = GetNextVisibleItem(it))
    if (GetItemState(it, TVIS_SELECTED)) ++n;
  return n;
}

void CTreeCtrlEx::DeselectAll() {
  for (HTREEITEM it = GetRootItem(); it; it = GetNextVisibleItem(it))
    if (GetItemState(it, TVIS_SELECTED)) SetItemState(it, 0, TVIS_SELECTED);
}

HTREEITEM CTreeCtrlEx::GetFirstSelectedItem() const {
  for (HTREEITEM it = GetRootItem(); it; it = GetNextVisibleItem(it))
    if (GetItemState(it, TVIS_SELECTED)) return it;
  return nullptr;
}

// The search starts after item, so feeding each result back in visits the selected items from top
// to bottom until null.
HTREEITEM CTreeCtrlEx::GetNextSelectedItem(HTREEITEM item) const {
  for (HTREEITEM it = GetNextVisibleItem(item); it; it = GetNextVisibleItem(it))
    if (GetItemState(it, TVIS_SELECTED)) return it;
  return nullptr;
}

// Makes the visible items between a and b, in either order, the whole selection and puts the caret
// on b. With A B C D E visible, a = D and b = B, the walk meets B first, so last is D: B, C and D
// become selected, A and E are cleared. If neither end is met, it returns FALSE with nothing
// changed.
BOOL CTreeCtrlEx::SelectRange(HTREEITEM a, HTREEITEM b) {
  // A missing end is the other end (a range from nowhere is just the item).
  if (!a) a = b;
  if (!b) b = a;
  HTREEITEM first = nullptr;
  for (HTREEITEM it = GetRootItem(); it; it = GetNextVisibleItem(it))
    if (it == a || it == b) {
      first = it;
      break;
    }
  if (!first) return FALSE;
  // The caret moves before the states are written, so the loop below overrides whatever selection
  // the move leaves.
  SelectCaret(b, TVC_UNKNOWN);
  HTREEITEM last = first == a ? b : a;
  bool inside = false;
  for (HTREEITEM it = GetRootItem(); it; it = GetNextVisibleItem(it)) {
    if (it == first) inside = true;
    const UINT want = inside ? TVIS_SELECTED : 0;
    if (GetItemState(it, TVIS_SELECTED) != want) SetItemState(it, want, TVIS_SELECTED);
    if (it == last) inside = false;
  }
  viewport()->update();
  return TRUE;
}

void CTreeCtrlEx::SendSelChanged(HTREEITEM newItem) {
  NMTREEVIEW nm;
  nm.action = 0;
  FillItem(nm.itemNew, newItem);
  Notify(TVN_SELCHANGED, &nm.hdr);
}

// Needs m_hDownItem still set, because the closing notification names that item. Shift selects
// from the anchor, Ctrl toggles one item, and a plain click leaves just this item selected and
// makes it the anchor.
void CTreeCtrlEx::ClickSelect(HTREEITEM item, UINT keyFlags, QPoint pt) {
  HTREEITEM caret = GetSelectedItem();
  NMTREEVIEW nm;
  FillItem(nm.itemOld, caret);
  m_bSelectDone = false;
  if (keyFlags & MK_SHIFT) {
    if (!Deref(m_hAnchorItem)) m_hAnchorItem = Ref(caret);
    SelectRange(Deref(m_hAnchorItem), item);
  } else if (keyFlags & MK_CONTROL) {
    const bool itemWasSelected = GetItemState(item, TVIS_SELECTED);
    const bool caretWasSelected = caret && GetItemState(caret, TVIS_SELECTED);
    NMTREEVIEW changing = nm;
    changing.action = TVC_BYMOUSE;
    FillItem(changing.itemNew, item);
    changing.ptDrag = pt;
    Notify(TVN_SELCHANGING, &changing.hdr);
    if (caretWasSelected) SetItemState(caret, TVIS_SELECTED, TVIS_SELECTED);
    if (!itemWasSelected) {
      SelectCaret(item, TVC_UNKNOWN);
      SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    } else {
      SetItemState(item, 0, TVIS_SELECTED);
    }
    // Moving the caret may deselect the old one, so its state is put back: with caret B selected,
    // a Ctrl click on C ends with both selected. The caret itself is exempt, or its own toggle
    // would be undone.
    if (caretWasSelected && caret != item) SetItemState(caret, TVIS_SELECTED, TVIS_SELECTED);
    if (!Deref(m_hAnchorItem)) m_hAnchorItem = Ref(item);
  } else {
    DeselectAll();
    SelectCaret(item, TVC_UNKNOWN);
    SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    m_hAnchorItem = Ref(item);
  }
  m_bSelectDone = true;
  viewport()->update();
  SendSelChanged(Deref(m_hDownItem));
}

// --- reflected notifications ----------------------------------------------

void CTreeCtrlEx::DeselectBranch(HTREEITEM item) {
  // Clears all levels below item; item itself stays visible and keeps its state.
  for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    SetItemState(child, 0, TVIS_SELECTED);
    DeselectBranch(child);
  }
}

bool CTreeCtrlEx::OnReflectNotify(NMHDR* hdr, LRESULT* result) {
  switch (hdr->code) {
    case TVN_ITEMEXPANDING: {
      const auto* nm = reinterpret_cast<const NMTREEVIEW*>(hdr);
      if (nm->action == TVE_COLLAPSE) DeselectBranch(nm->itemNew.hItem);
      *result = 0;
      return true;
    }
    case TVN_SELCHANGED: *result = 0; return !m_bSelectDone;  // swallowed during a multi-step change
    case NM_SETFOCUS:
    case NM_KILLFOCUS:
      viewport()->update();
      *result = 0;
      return false;  // the parent hears them too
    default: return false;
  }
}

// --- mouse -----------------------------------------------------------------

void CTreeCtrlEx::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  UINT flags = 0;
  HTREEITEM item = HitTest(pt, &flags);
  if (e->button() == Qt::RightButton) {
    // With two or more items selected, a right press leaves the selection alone, so it still
    // stands for whatever follows the click.
    if ((flags & TVHT_ONITEM) && CountSelected() < 2) SelectCaret(item, TVC_BYMOUSE);
    CTreeCtrl::mousePressEvent(e);
    return;
  }
  if (e->button() != Qt::LeftButton) return CTreeCtrl::mousePressEvent(e);
  const UINT keys = win::MouseKeyFlags(e);
  if (!(keys & (MK_SHIFT | MK_CONTROL)) && (GetStyle() & TVS_EDITLABELS) && (flags & TVHT_ONITEMLABEL) &&
      item == GetSelectedItem()) {
    DeselectAll();
    SelectCaret(item, TVC_UNKNOWN);
    SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    // The rename waits for the double-click interval, so that a double click can cancel it by
    // clearing this flag.
    m_bRenamePending = true;
    m_nRenameTimer = timers_.SetTimer(kRenameTimerId, static_cast<UINT>(QApplication::doubleClickInterval()));
    return;
  }
  m_bRenamePending = false;
  if (flags & TVHT_ONITEM) {
    setFocus(Qt::MouseFocusReason);
    m_hDownItem = Ref(item);
    if (!GetItemState(item, TVIS_SELECTED)) {
      ClickSelect(item, keys, pt);
      m_bDeferSelect = false;
    } else {
      // A press on a selected item changes nothing until release; otherwise dragging several
      // selected items would first reduce them to one.
      m_bDeferSelect = true;
    }
    m_ptDown = pt;
    return;
  }
  CTreeCtrl::mousePressEvent(e);
}

void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent* e) {
  if (m_bDeferSelect) {
    if (HTREEITEM down = Deref(m_hDownItem)) ClickSelect(down, win::MouseKeyFlags(e), e->position().toPoint());
    m_bDeferSelect = false;
  }
  m_hDownItem = ItemRef();
  CTreeCtrl::mouseReleaseEvent(e);
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* e) {
  HTREEITEM down = Deref(m_hDownItem);
  const QPoint pt = e->position().toPoint();
  const int drag = QApplication::startDragDistance();
  if (down && (std::abs(pt.x() - m_ptDown.x()) > drag || std::abs(pt.y() - m_ptDown.y()) > drag)) {
    // Once the pointer has moved further than the drag distance, the release must not apply the
    // deferred click. Clearing m_hDownItem below limits a press to one TVN_BEGINDRAG.
    m_bDeferSelect = false;
    if (parentWidget() && !(GetStyle() & TVS_DISABLEDRAGDROP)) {
      NMTREEVIEW nm;
      FillItem(nm.itemNew, down);
      nm.ptDrag = pt;
      Notify(TVN_BEGINDRAG, &nm.hdr);
    }
    m_hDownItem = ItemRef();
  }
  CTreeCtrl::mouseMoveEvent(e);
}

void CTreeCtrlEx::mouseDoubleClickEvent(QMouseEvent* e) {
  m_bRenamePending = false;
  CTreeCtrl::mouseDoubleClickEvent(e);
}

void CTreeCtrlEx::OnTimer(UINT_PTR id) {
  if (id != kRenameTimerId) return;
  // Stopped at its first tick, also when the rename was cancelled, so it cannot fire again.
  timers_.KillTimer(m_nRenameTimer);
  if (m_bRenamePending) {
    m_bRenamePending = false;
    EditLabel(GetSelectedItem());
  }
}

// --- keys ------------------------------------------------------------------

void CTreeCtrlEx::keyPressEvent(QKeyEvent* e) {
  const UINT vk = win::VirtualKey(e->key());
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  if (vk == VK_PRIOR || vk == VK_NEXT) {
    if (!shift) {
      if (CountSelected() > 1) DeselectAll();
      CTreeCtrl::keyPressEvent(e);
      m_hAnchorItem = Ref(GetSelectedItem());
    } else {
      // The anchor must be taken before the base class moves the caret, or the range would start
      // at the new position.
      if (!Deref(m_hAnchorItem)) m_hAnchorItem = Ref(GetSelectedItem());
      m_bSelectDone = false;
      CTreeCtrl::keyPressEvent(e);
      SelectRange(Deref(m_hAnchorItem), GetSelectedItem());
      m_bSelectDone = true;
      SendSelChanged(GetSelectedItem());
    }
    return;
  }
  if (vk == VK_UP || vk == VK_DOWN) {
    HTREEITEM caret = GetSelectedItem();
    HTREEITEM next = vk == VK_UP ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret);
    if (!shift) {
      if (CountSelected() > 1) DeselectAll();
      if (next) CTreeCtrl::keyPressEvent(e);
      m_hAnchorItem = Ref(GetSelectedItem());
      return;
    }
    if (!Deref(m_hAnchorItem)) m_hAnchorItem = Ref(caret);  // a first Shift step starts at the caret
    if (next) {
      m_bSelectDone = false;
      // Read before SelectCaret, which may change both states. When both items are already
      // selected, only the caret moves and the range is not rebuilt.
      const bool bothSelected = GetItemState(next, TVIS_SELECTED) && caret && GetItemState(caret, TVIS_SELECTED);
      SelectCaret(next, TVC_BYKEYBOARD);
      if (!bothSelected) SelectRange(Deref(m_hAnchorItem), next);
      m_bSelectDone = true;
      SendSelChanged(next);
    }
    // Shift steps bypass the base key handler, so the parent is told of the key here, even when
    // there is no next item.
    NMTVKEYDOWN kd;
    kd.wVKey = static_cast<WORD>(vk);
    kd.flags = 0;
    Notify(TVN_KEYDOWN, &kd.hdr);
    return;
  }
  CTreeCtrl::keyPressEvent(e);
}
