// CTreeCtrl: stands in for the Win32 tree-view common control (MFC CTreeCtrl)
// with the behaviour code written for it relies on:
//  - items are handles (HTREEITEM) with a state word; TVIS_SELECTED is a bit of
//    that word, kept by the tree, and painted as the selection;
//  - one caret item (TVGN_CARET): making an item the caret clears the old
//    caret's TVIS_SELECTED, sets the new one's, and tells the parent with
//    TVN_SELCHANGING (which the parent may refuse) and TVN_SELCHANGED;
//  - "visible" items are those reached from the root through expanded
//    branches (TVGN_NEXTVISIBLE), whether scrolled into view or not;
//  - notifications go as WM_NOTIFY to the parent, first offered to the tree
//    itself (message reflection: OnReflectNotify);
//  - the default mouse and keyboard handling of the control: a click on an
//    item makes it the caret, a click on its button toggles it, a double
//    click (NM_DBLCLK) toggles it unless the parent answers non-zero, arrow,
//    page, Home and End keys move the caret (TVN_KEYDOWN first), Left and
//    Right collapse and expand, F2 edits the label.
// Coordinates are those of the viewport (the tree's client area).
// Label editing: TVN_BEGINLABELEDIT (non-zero cancels), then
// TVN_ENDLABELEDIT with the new text, which is kept only when the parent
// answers non-zero, as with the Windows control.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include "win/types.h"
#include "winui/messages.h"

using HTREEITEM = QTreeWidgetItem*;

// Styles.
constexpr UINT TVS_HASBUTTONS = 0x1;
constexpr UINT TVS_HASLINES = 0x2;
constexpr UINT TVS_LINESATROOT = 0x4;
constexpr UINT TVS_EDITLABELS = 0x8;
constexpr UINT TVS_DISABLEDRAGDROP = 0x10;
constexpr UINT TVS_SHOWSELALWAYS = 0x20;
constexpr UINT TVS_FULLROWSELECT = 0x1000;

// Item state bits.
constexpr UINT TVIS_SELECTED = 0x2;
constexpr UINT TVIS_EXPANDED = 0x20;

// TVITEM masks.
constexpr UINT TVIF_TEXT = 0x1;
constexpr UINT TVIF_PARAM = 0x4;
constexpr UINT TVIF_STATE = 0x8;
constexpr UINT TVIF_HANDLE = 0x10;

// How a selection changed.
constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVC_BYKEYBOARD = 0x2;

// Expand codes.
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;

// Hit-test results.
constexpr UINT TVHT_NOWHERE = 0x1;
constexpr UINT TVHT_ONITEMICON = 0x2;
constexpr UINT TVHT_ONITEMLABEL = 0x4;
constexpr UINT TVHT_ONITEMINDENT = 0x8;
constexpr UINT TVHT_ONITEMBUTTON = 0x10;
constexpr UINT TVHT_ONITEMRIGHT = 0x20;
constexpr UINT TVHT_ONITEMSTATEICON = 0x40;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

// Notification codes (the Unicode ones).
constexpr int TVN_KEYDOWN = -412;
constexpr int TVN_SELCHANGING = -450;
constexpr int TVN_SELCHANGED = -451;
constexpr int TVN_ITEMEXPANDING = -454;
constexpr int TVN_ITEMEXPANDED = -455;
constexpr int TVN_BEGINDRAG = -456;
constexpr int TVN_BEGINLABELEDIT = -459;
constexpr int TVN_ENDLABELEDIT = -460;

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  QString text;  // with TVIF_TEXT
  LPARAM lParam = 0;
};

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;  // TVC_* for selection, TVE_* for expanding
  TVITEM itemOld;
  TVITEM itemNew;
  QPoint ptDrag;
};

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};

class CTreeCtrl : public QTreeWidget {
 public:
  explicit CTreeCtrl(QWidget* parent = nullptr, int id = 0,
                     UINT style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  ~CTreeCtrl() override;

  UINT GetStyle() const { return style_; }
  void ModifyStyle(UINT remove, UINT add);

  // Items.
  HTREEITEM InsertItem(const QString& text, HTREEITEM parent = nullptr);  // appended last
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  QString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, const QString& text);
  LPARAM GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, LPARAM data);
  // The state bits of `mask` (TVIS_EXPANDED reflects the branch).
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  // Writes the bits of `mask`; TVIS_EXPANDED expands or collapses quietly.
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  UINT GetCount() const;
  BOOL ItemHasChildren(HTREEITEM item) const;

  // Navigation.
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
  HTREEITEM GetLastVisibleItem() const;
  // The item at the top of the view (TVGN_FIRSTVISIBLE).
  HTREEITEM GetFirstVisibleItem() const;
  // The caret.
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM item);

  BOOL Expand(HTREEITEM item, UINT code);
  HTREEITEM HitTest(QPoint pt, UINT* flags = nullptr) const;
  // The item's row (the label only with textOnly); empty when not shown.
  QRect GetItemRect(HTREEITEM item, bool textOnly) const;
  BOOL EnsureVisible(HTREEITEM item);
  void EditLabel(HTREEITEM item);

  void SetBkColor(COLORREF colour);
  void SetTextColor(COLORREF colour);
  void SetLineColor(COLORREF colour);
  COLORREF GetLineColor() const { return lineColour_; }

 protected:
  // A handle that becomes null when its item is deleted.
  using ItemRef = QPersistentModelIndex;
  ItemRef Ref(HTREEITEM item) const;
  HTREEITEM Deref(const ItemRef& ref) const;

  // Makes `item` the caret as TVM_SELECTITEM / TVGN_CARET does; `action` is
  // what the notifications carry. FALSE when the parent refused.
  BOOL SelectCaret(HTREEITEM item, UINT action);
  // Offers the notification to OnReflectNotify, then sends it to the parent.
  LRESULT Notify(int code, NMHDR* hdr);
  // Reflection: return true when the tree handled the notification itself and
  // the parent must not see it (*result is then the answer).
  virtual bool OnReflectNotify(NMHDR* hdr, LRESULT* result);
  // TVIF_HANDLE | TVIF_STATE | TVIF_PARAM of `item` (all zero for null).
  void FillItem(TVITEM& out, HTREEITEM item) const;
  // Number of rows one page moves.
  int RowsPerPage() const;

  // The control's default handling of input (derived trees call these for
  // "default handling").
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

 private:
  friend class CTreeItemDelegate;
  void SetStateBits(HTREEITEM item, UINT state, UINT mask);
  bool CommitLabel(HTREEITEM item, const QString& text);

  UINT style_;
  ItemRef caret_;
  COLORREF lineColour_ = 0x808080;
};
