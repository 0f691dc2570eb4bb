/*
 * Gives QTreeWidget the behaviour of the Windows tree control. Qt holds the items, their layout
 * and their expansion, while the caret and the TVIS_* word are kept here and Qt's own selection is
 * switched off. The mouse and key handlers find an item through HitTest or the navigation calls
 * and hand it to SelectCaret or Expand. Those two ask through Notify first, change the tree when
 * the answer is zero, and report afterwards. The delegate and drawBranches paint from the same
 * state and style bits, so their geometry has to agree with GetItemRect and HitTest.
 */
#include "winui/treectrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/gdi.h"
#include "winui/keys.h"

namespace {

constexpr int kStateRole = Qt::UserRole + 1;  // the TVIS_* word (TVIS_EXPANDED excepted)
constexpr int kDataRole = Qt::UserRole + 2;   // the item's LPARAM
constexpr int kIndent = 19;                   // px per level, as the Windows control
constexpr int kLabelPad = 2;                  // px between a label's edge and its text
constexpr int kButtonSize = 9;                // px, the +/- box

}  // namespace

// Paints items as the Windows control does (highlight behind the label only,
// focus rectangle on the caret) and routes label edits through TVN_ENDLABELEDIT.
class CTreeItemDelegate : public QStyledItemDelegate {
 public:
  explicit CTreeItemDelegate(CTreeCtrl* tree) : QStyledItemDelegate(tree), tree_(tree) {}

  // The label is measured with the same formula as in GetItemRect, so the highlight covers what
  // HitTest counts as label. A text 40 px wide gives a label of 44 px. Change both places
  // together.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    HTREEITEM item = tree_->itemFromIndex(index);
    if (!item) return;
    const QString text = item->text(0);
    const QFontMetrics fm(option.font);
    QRect label(option.rect.x(), option.rect.y(), fm.horizontalAdvance(text) + 2 * kLabelPad, option.rect.height());
    if (tree_->GetStyle() & TVS_FULLROWSELECT) label.setRight(option.rect.right());
    const bool selected = tree_->GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED;
    const bool focused = tree_->hasFocus();
    QColor textColour = tree_->palette().color(QPalette::Text);
    // A selected item is painted in the highlight colours while the tree has the focus. Without
    // the focus it gets a grey bar and normal text under TVS_SHOWSELALWAYS, and no bar otherwise.
    if (selected && focused) {
      p->fillRect(label, win::ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
      textColour = win::ToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (selected && (tree_->GetStyle() & TVS_SHOWSELALWAYS)) {
      p->fillRect(label, win::ToQColor(GetSysColor(COLOR_BTNFACE)));
    }
    p->save();
    p->setFont(option.font);
    p->setPen(textColour);
    p->drawText(label.adjusted(kLabelPad, 0, -kLabelPad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                text);
    p->restore();
    // The caret is compared by item and not by TVIS_SELECTED, because SetItemState can set that
    // bit on items that are not the caret.
    if (focused && item == tree_->GetSelectedItem()) DrawFocusRect(*p, label);
  }

  // Runs when an editor closes with its text accepted. The text reaches the model only if
  // CommitLabel returns true. The editable flag that EditLabel granted is taken back whether or
  // not the text was kept.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    HTREEITEM item = tree_->itemFromIndex(index);
    if (edit && item && tree_->CommitLabel(item, edit->text())) QStyledItemDelegate::setModelData(editor, model, index);
    if (item) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }

 private:
  CTreeCtrl* tree_;
};

CTreeCtrl::CTreeCtrl(QWidget* parent, int id, UINT style) : QTreeWidget(parent), style_(style) {
  SetDlgCtrlID(this, id);
  setColumnCount(1);
  header()->hide();
  // Selection lives in the TVIS_SELECTED bit and in caret_. A Qt selection beside them would be a
  // second state to keep in step.
  setSelectionMode(QAbstractItemView::NoSelection);
  // With no triggers set, Qt does not open an editor by itself; editing starts in EditLabel, after
  // TVN_BEGINLABELEDIT has been answered.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Double clicks expand through mouseDoubleClickEvent and Expand, so the notifications go out.
  // Qt's own handling would skip them.
  setExpandsOnDoubleClick(false);
  setIndentation(kIndent);
  setRootIsDecorated(style_ & TVS_LINESATROOT);
  // setItemDelegate does not take ownership. The delegate is freed because its constructor passes
  // the tree on as its QObject parent.
  setItemDelegate(new CTreeItemDelegate(this));
  setFocusPolicy(Qt::StrongFocus);
}

CTreeCtrl::~CTreeCtrl() = default;

void CTreeCtrl::ModifyStyle(UINT remove, UINT add) {
  // Bits are removed before others are added, so a bit named in both ends up set: style 5 with
  // remove 1 and add 3 gives 7.
  style_ = (style_ & ~remove) | add;
  // Qt lays out the column in front of the top-level items from this setting, so it has to follow
  // TVS_LINESATROOT on each style change.
  setRootIsDecorated(style_ & TVS_LINESATROOT);
  viewport()->update();
}

// --- items -----------------------------------------------------------------

HTREEITEM CTreeCtrl::InsertItem(const QString& text, HTREEITEM parent) {
  auto* item = new QTreeWidgetItem(QStringList{text});
  // Both roles are filled before the item joins the tree, so the model signals no change for them.
  // The item is appended after its last sibling, and from then on the tree owns it.
  item->setData(0, kStateRole, 0u);
  item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
  if (parent) parent->addChild(item);
  else addTopLevelItem(item);
  return item;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  // An item of another tree is refused. Deleting an item also deletes its children and takes it
  // out of the tree, so pointers to any of them must not be used afterwards.
  if (!item || item->treeWidget() != this) return FALSE;
  delete item;
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  clear();
  return TRUE;
}

QString CTreeCtrl::GetItemText(HTREEITEM item) const { return item ? item->text(0) : QString(); }

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const QString& text) {
  if (!item) return FALSE;
  item->setText(0, text);
  return TRUE;
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const {
  return item ? static_cast<LPARAM>(item->data(0, kDataRole).toLongLong()) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, LPARAM data) {
  if (!item) return FALSE;
  item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
  return TRUE;
}

// Expansion is not stored in the state word. It is read from Qt and merged in here, so the two
// cannot disagree. A null item gives 0.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  if (!item) return 0;
  UINT state = item->data(0, kStateRole).toUInt();
  if (item->isExpanded()) state |= TVIS_EXPANDED;
  return state & mask;
}

// Replaces just the bits in mask: old 3 with mask 2 and state 0 gives 1. The item must not be
// null. An unchanged word is not written, which saves a change signal and a repaint.
void CTreeCtrl::SetStateBits(HTREEITEM item, UINT state, UINT mask) {
  const UINT old = item->data(0, kStateRole).toUInt();
  const UINT now = (old & ~mask) | (state & mask);
  if (now != old) item->setData(0, kStateRole, now & ~TVIS_EXPANDED);
}

// TVIS_EXPANDED goes straight to Qt, and no TVN_ITEMEXPANDING or TVN_ITEMEXPANDED is sent, unlike
// in Expand. Setting TVIS_SELECTED here leaves the caret where it is.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  if (!item) return FALSE;
  if (mask & TVIS_EXPANDED) item->setExpanded(state & TVIS_EXPANDED);
  SetStateBits(item, state, mask & ~TVIS_EXPANDED);
  return TRUE;
}

// Counts by walking: down to the first child where there is one, otherwise up until an item has a
// next sibling. For A with child B, followed by C, the walk is A, B, C and the result 3.
UINT CTreeCtrl::GetCount() const {
  UINT n = 0;
  for (HTREEITEM it = GetRootItem(); it;) {
    ++n;
    // Depth-first over all items, expanded or not.
    if (it->childCount() > 0) {
      it = it->child(0);
      continue;
    }
    while (it && !GetNextSiblingItem(it)) it = it->parent();
    // The climb ends with null once the last top-level item has been passed, and that ends the
    // outer loop.
    if (it) it = GetNextSiblingItem(it);
  }
  return n;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const { return item && item->childCount() > 0; }

// --- navigation ------------------------------------------------------------

HTREEITEM CTreeCtrl::GetRootItem() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }

// Null stands for the invisible root, so its first child is the first top-level item. The right
// arrow key relies on this when there is no caret.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  if (!item) return GetRootItem();
  return item->childCount() > 0 ? item->child(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  if (!item) return nullptr;
  if (QTreeWidgetItem* parent = item->parent()) {
    const int i = parent->indexOfChild(item);
    return i + 1 < parent->childCount() ? parent->child(i + 1) : nullptr;
  }
  const int i = indexOfTopLevelItem(item);
  // indexOfTopLevelItem gives -1 for an item it does not know. Without the i >= 0 test, i + 1
  // would be 0 and the first item would be returned.
  return i >= 0 && i + 1 < topLevelItemCount() ? topLevelItem(i + 1) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  if (!item) return nullptr;
  if (QTreeWidgetItem* parent = item->parent()) {
    const int i = parent->indexOfChild(item);
    return i > 0 ? parent->child(i - 1) : nullptr;
  }
  const int i = indexOfTopLevelItem(item);
  return i > 0 ? topLevelItem(i - 1) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return item ? item->parent() : nullptr; }

// Visible here means reachable through expanded branches, not scrolled into view. An expanded item
// leads to its first child; otherwise the nearest next sibling of the item or of an ancestor
// follows.
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const {
  if (!item) return nullptr;
  if (item->isExpanded() && item->childCount() > 0) return item->child(0);
  for (HTREEITEM it = item; it; it = it->parent())
    if (HTREEITEM next = GetNextSiblingItem(it)) return next;
  return nullptr;
}

// The mirror of GetNextVisibleItem. With A expanded over B and C, and D after A, the item before D
// is C: the previous sibling is followed down through its last children while they are expanded. A
// first child leads to its parent, the first top-level item to null.
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM item) const {
  if (!item) return nullptr;
  HTREEITEM prev = GetPrevSiblingItem(item);
  if (!prev) return item->parent();
  while (prev->isExpanded() && prev->childCount() > 0) prev = prev->child(prev->childCount() - 1);
  return prev;
}

HTREEITEM CTreeCtrl::GetLastVisibleItem() const {
  HTREEITEM last = nullptr;
  for (HTREEITEM it = GetRootItem(); it; it = GetNextVisibleItem(it)) last = it;
  return last;
}

// Unlike the calls above, this one depends on scrolling: it gives the item drawn at the top left
// of the viewport, or null if there is none.
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return itemAt(QPoint(1, 1)); }

HTREEITEM CTreeCtrl::GetSelectedItem() const { return Deref(caret_); }

BOOL CTreeCtrl::SelectItem(HTREEITEM item) { return SelectCaret(item, TVC_UNKNOWN); }

CTreeCtrl::ItemRef CTreeCtrl::Ref(HTREEITEM item) const { return item ? ItemRef(indexFromItem(item)) : ItemRef(); }

HTREEITEM CTreeCtrl::Deref(const ItemRef& ref) const { return ref.isValid() ? itemFromIndex(ref) : nullptr; }

// Accepts a null item, which gives a null handle with zero state and data. The text is left out of
// the mask; the label edit calls add it themselves.
void CTreeCtrl::FillItem(TVITEM& out, HTREEITEM item) const {
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = item;
  out.state = GetItemState(item, ~0u);
  out.stateMask = ~0u;
  out.lParam = GetItemData(item);
}

// Moves the caret; a null item clears it. Choosing the present caret again succeeds without
// notifications. A nonzero answer to TVN_SELCHANGING leaves everything as it was and returns
// FALSE.
BOOL CTreeCtrl::SelectCaret(HTREEITEM item, UINT action) {
  HTREEITEM old = GetSelectedItem();
  if (item == old) return TRUE;
  if (item && item->treeWidget() != this) return FALSE;
  NMTREEVIEW nm;
  nm.action = action;
  FillItem(nm.itemOld, old);
  FillItem(nm.itemNew, item);
  if (Notify(TVN_SELCHANGING, &nm.hdr)) return FALSE;
  // The parent may have changed the tree while it was asked.
  old = GetSelectedItem();
  if (old) SetStateBits(old, 0, TVIS_SELECTED);
  caret_ = Ref(item);
  if (item) {
    SetStateBits(item, TVIS_SELECTED, TVIS_SELECTED);
    setCurrentItem(item);
    scrollToItem(item);
  }
  viewport()->update();
  // Filled again because the state bits have moved: itemOld now comes without TVIS_SELECTED and
  // itemNew with it.
  FillItem(nm.itemOld, old);
  FillItem(nm.itemNew, item);
  Notify(TVN_SELCHANGED, &nm.hdr);
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (!item || item->childCount() == 0) return FALSE;
  // An unknown code also yields false here, as if it meant collapse, so the next line has to
  // reject it before expand is used.
  const bool expand = code == TVE_TOGGLE ? !item->isExpanded() : code == TVE_EXPAND;
  if (code != TVE_TOGGLE && code != TVE_EXPAND && code != TVE_COLLAPSE) return FALSE;
  // A branch already in the wanted state counts as success, and no notification is sent.
  if (expand == item->isExpanded()) return TRUE;
  NMTREEVIEW nm;
  nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  FillItem(nm.itemNew, item);
  if (Notify(TVN_ITEMEXPANDING, &nm.hdr)) return FALSE;
  item->setExpanded(expand);
  if (!expand) {
    // A caret inside the collapsed branch moves up to the branch.
    for (HTREEITEM it = GetParentItem(GetSelectedItem()); it; it = it->parent())
      if (it == item) {
        // This is an ordinary caret move with its own notifications, and the parent may refuse it.
        // The branch is already collapsed by then.
        SelectCaret(item, TVC_UNKNOWN);
        break;
      }
  }
  FillItem(nm.itemNew, item);
  Notify(TVN_ITEMEXPANDED, &nm.hdr);
  viewport()->update();
  return TRUE;
}

QRect CTreeCtrl::GetItemRect(HTREEITEM item, bool textOnly) const {
  if (!item) return QRect();
  const QRect cell = visualItemRect(item);
  // An item inside a collapsed branch has an empty rectangle, which is returned as it is instead
  // of being widened to the label.
  if (!textOnly || cell.isEmpty()) return cell;
  const QFontMetrics fm(font());
  QRect label(cell.x(), cell.y(), fm.horizontalAdvance(item->text(0)) + 2 * kLabelPad, cell.height());
  if (style_ & TVS_FULLROWSELECT) label.setRight(cell.right());
  return label;
}

// Tests from right to left across the row. With an indentation of 19 and a cell starting at x =
// 38, 19 to 37 is the button and anything left of 19 is indent. An item without a button reports
// indent for both.
HTREEITEM CTreeCtrl::HitTest(QPoint pt, UINT* flags) const {
  UINT f = TVHT_NOWHERE;
  HTREEITEM item = itemAt(pt);
  if (item) {
    const QRect cell = visualItemRect(item);
    const QRect label = GetItemRect(item, true);
    if (label.contains(pt)) {
      f = TVHT_ONITEMLABEL;
    } else if (pt.x() >= cell.x()) {
      f = TVHT_ONITEMRIGHT;
    } else {
      // The same condition decides in drawBranches whether a box is painted. If they differ,
      // clicks miss a visible button or hit an invisible one.
      const bool hasButton =
          (style_ & TVS_HASBUTTONS) && item->childCount() > 0 && (item->parent() || (style_ & TVS_LINESATROOT));
      f = (hasButton && pt.x() >= cell.x() - indentation()) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    }
  }
  if (flags) *flags = f;
  return item;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  if (!item) return FALSE;
  // Each closed ancestor is opened through Expand, innermost first, so the notifications go out
  // level by level.
  for (HTREEITEM it = item->parent(); it; it = it->parent()) Expand(it, TVE_EXPAND);
  scrollToItem(item);
  return TRUE;
}

void CTreeCtrl::EditLabel(HTREEITEM item) {
  if (!item) return;
  NMTVDISPINFO di;
  FillItem(di.item, item);
  di.item.mask |= TVIF_TEXT;
  di.item.text = item->text(0);
  if (Notify(TVN_BEGINLABELEDIT, &di.hdr)) return;
  // Qt opens an editor only on an item with this flag. It is set for this one edit, and
  // setModelData clears it.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  editItem(item, 0);
}

// Here a nonzero answer accepts the new text, the reverse of the asking notifications above, where
// nonzero refuses.
bool CTreeCtrl::CommitLabel(HTREEITEM item, const QString& text) {
  NMTVDISPINFO di;
  FillItem(di.item, item);
  di.item.mask |= TVIF_TEXT;
  di.item.text = text;
  return Notify(TVN_ENDLABELEDIT, &di.hdr) != 0;
}

void CTreeCtrl::SetBkColor(COLORREF colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, win::ToQColor(colour));
  setPalette(pal);
}

void CTreeCtrl::SetTextColor(COLORREF colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, win::ToQColor(colour));
  setPalette(pal);
}

void CTreeCtrl::SetLineColor(COLORREF colour) {
  lineColour_ = colour;
  viewport()->update();
}

// --- notifications ---------------------------------------------------------

bool CTreeCtrl::OnReflectNotify(NMHDR*, LRESULT*) { return false; }

// Completes the header, so callers may pass it unfilled. A derived class sees the notification
// first; if OnReflectNotify returns true, its result stands and the parent is not told. The
// structure lives on the caller's stack, so receivers must not keep the pointer.
LRESULT CTreeCtrl::Notify(int code, NMHDR* hdr) {
  hdr->hwndFrom = this;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(this));
  hdr->code = code;
  LRESULT result = 0;
  if (OnReflectNotify(hdr, &result)) return result;
  return win::NotifyParent(this, code, hdr);
}

// The height of the first row stands for all rows. A viewport of 200 px with rows of 18 px holds
// 11, and one less is returned, so a row of the old page stays in view. The result is at least 1,
// as is the divisor in an empty tree.
int CTreeCtrl::RowsPerPage() const {
  HTREEITEM top = GetRootItem();
  const int row = top ? std::max(1, visualItemRect(top).height()) : 1;
  return std::max(1, viewport()->height() / row - 1);
}

// --- default input handling ------------------------------------------------

void CTreeCtrl::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  UINT flags = 0;
  HTREEITEM item = HitTest(pt, &flags);
  // A right click is reported but moves neither the focus nor the caret.
  if (e->button() == Qt::RightButton) {
    NMHDR hdr;
    Notify(NM_RCLICK, &hdr);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  if (flags & TVHT_ONITEMBUTTON) {
    Expand(item, TVE_TOGGLE);
  } else if ((flags & TVHT_ONITEM) || ((flags & TVHT_ONITEMRIGHT) && (style_ & TVS_FULLROWSELECT))) {
    SelectCaret(item, TVC_BYMOUSE);
  }
}

void CTreeCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    NMHDR hdr;
    Notify(NM_CLICK, &hdr);
  }
}

void CTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  NMHDR hdr;
  // A nonzero answer suppresses the default toggle. The hit test comes after the call because the
  // handler may have changed the tree.
  if (Notify(NM_DBLCLK, &hdr)) return;
  UINT flags = 0;
  HTREEITEM item = HitTest(e->position().toPoint(), &flags);
  if (flags & TVHT_ONITEM) Expand(item, TVE_TOGGLE);
}

void CTreeCtrl::mouseMoveEvent(QMouseEvent*) {}

void CTreeCtrl::keyPressEvent(QKeyEvent* e) {
  const UINT vk = win::VirtualKey(e->key());
  NMTVKEYDOWN kd;
  kd.wVKey = static_cast<WORD>(vk);
  Notify(TVN_KEYDOWN, &kd.hdr);
  // Read after TVN_KEYDOWN, whose handler may have moved the caret or deleted items.
  HTREEITEM caret = GetSelectedItem();
  HTREEITEM next = nullptr;
  switch (vk) {
    case VK_UP: next = caret ? GetPrevVisibleItem(caret) : GetRootItem(); break;
    case VK_DOWN: next = caret ? GetNextVisibleItem(caret) : GetRootItem(); break;
    case VK_HOME: next = GetRootItem(); break;
    case VK_END: next = GetLastVisibleItem(); break;
    case VK_PRIOR:
    case VK_NEXT: {
      next = caret ? caret : GetRootItem();
      // Paging walks item by item and stops at the last one it can reach, so with a page of 10 and
      // 4 items left the caret lands on the fourth.
      for (int i = RowsPerPage(); i > 0 && next; --i) {
        HTREEITEM step = vk == VK_PRIOR ? GetPrevVisibleItem(next) : GetNextVisibleItem(next);
        if (!step) break;
        next = step;
      }
      break;
    }
    // Left closes an open branch first, and otherwise moves to the parent. Right opens a closed
    // branch first, and otherwise moves to the first child.
    case VK_LEFT:
      if (caret && caret->isExpanded() && caret->childCount() > 0) Expand(caret, TVE_COLLAPSE);
      else next = GetParentItem(caret);
      break;
    case VK_RIGHT:
      if (caret && caret->childCount() > 0 && !caret->isExpanded()) Expand(caret, TVE_EXPAND);
      else next = GetChildItem(caret);
      break;
    case VK_F2:
      if (style_ & TVS_EDITLABELS) EditLabel(caret);
      break;
    default:
      e->ignore();  // Enter, Escape and the rest belong to the dialog
      return;
  }
  if (next) SelectCaret(next, TVC_BYKEYBOARD);
}

void CTreeCtrl::focusInEvent(QFocusEvent* e) {
  QTreeWidget::focusInEvent(e);
  NMHDR hdr;
  Notify(NM_SETFOCUS, &hdr);
}

void CTreeCtrl::focusOutEvent(QFocusEvent* e) {
  QTreeWidget::focusOutEvent(e);
  NMHDR hdr;
  Notify(NM_KILLFOCUS, &hdr);
}

void CTreeCtrl::drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const {
  HTREEITEM item = itemFromIndex(index);
  if (!item) return;
  p->save();
  p->fillRect(rect, palette().color(QPalette::Base));
  QPen dots(win::ToQColor(lineColour_), 1, Qt::CustomDashLine);
  dots.setDashPattern({1, 1});
  const int cy = rect.y() + rect.height() / 2;
  // The item's own column is the last indentation step; the ones left of it
  // carry the lines of its ancestors.
  int x = rect.right() + 1 - indentation();
  HTREEITEM it = item;
  bool own = true;
  while (x + indentation() > rect.x() && it) {
    const int cx = x + indentation() / 2;
    const bool rootLevel = !it->parent();
    const bool drawLines = (style_ & TVS_HASLINES) && (!rootLevel || (style_ & TVS_LINESATROOT));
    if (drawLines) {
      p->setPen(dots);
      if (own) {
        p->drawLine(cx, cy, x + indentation() - 1, cy);
        // The first top-level item has nothing above it, so its line starts at the middle. A first
        // child starts at the top edge, to meet its parent.
        const bool first = !GetPrevSiblingItem(it) && rootLevel;
        p->drawLine(cx, first ? cy : rect.y(), cx, GetNextSiblingItem(it) ? rect.bottom() : cy);
      } else if (GetNextSiblingItem(it)) {
        // An ancestor's column needs a line only if that ancestor has a sibling further down.
        p->drawLine(cx, rect.y(), cx, rect.bottom());
      }
    }
    if (own && (style_ & TVS_HASBUTTONS) && it->childCount() > 0 && (!rootLevel || (style_ & TVS_LINESATROOT))) {
      const QRect box(cx - kButtonSize / 2, cy - kButtonSize / 2, kButtonSize, kButtonSize);
      // The filled box hides the dotted lines behind it, so it has to be painted after them.
      p->fillRect(box, palette().color(QPalette::Base));
      p->setPen(win::ToQColor(lineColour_));
      // A 1 px pen draws a rectangle one pixel larger than its size on the right and bottom, so it
      // is reduced to stay within the 9 px box.
      p->drawRect(box.adjusted(0, 0, -1, -1));
      p->setPen(palette().color(QPalette::Text));
      p->drawLine(box.x() + 2, cy, box.right() - 2, cy);
      if (!it->isExpanded()) p->drawLine(cx, box.y() + 2, cx, box.bottom() - 2);
    }
    own = false;
    it = it->parent();
    x -= indentation();
  }
  p->restore();
}
