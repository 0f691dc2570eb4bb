/*
 * Shows named, typed values in a two-column tree: names and groups on the left, values on the
 * right. The grid owns the items, and each row carries its item's address, so any model index
 * leads back to the item. The delegate paints checks, colours and button pairs in the rectangles
 * that the mouse handler tests, so picture and click area stay together. Setters called by the
 * program change a value silently; changes by the user pass through ToggleCheck, Choose or
 * ChooseColour, which also call onChanged. Titles of new groups wait in a list until the next
 * layout spans them.
 */
#include "scopebase/propgrid.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemRole = Qt::UserRole + 1;
constexpr int kListDropExtra = 15;
constexpr QRgb kLineColour = 0xA5BEF0;  // the grid's lines (0xF0BEA5 as COLORREF)

// One chooser serves all grids. The local static is built on first use, so it does not depend on
// the order in which static objects are initialised.
CPropGrid::ColourChooser& Chooser() {
  static CPropGrid::ColourChooser chooser;
  return chooser;
}

// A COLORREF keeps red in its lowest byte, the reverse of a QRgb: 0xF0BEA5 gives red 0xA5, green
// 0xBE, blue 0xF0.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF ToColorRef(const QColor& c) {
  return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
         (static_cast<COLORREF>(c.blue()) << 16);
}
}  // namespace

// The name lives in the model's cell rather than in the item, so a rename shows in the tree
// without further work.
QString CPropItem::Name() const { return name_ ? name_->text() : QString(); }
void CPropItem::SetName(const QString& name) {
  if (name_) name_->setText(name);
}

// Draws the value cells that have no text of their own. Names, groups and lists go to the standard
// painting, since their text is already in the model.
class CPropGrid::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(CPropGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CPropItem* item = grid_->FromIndex(index);
    if (!item || index.column() != 1 || item->Kind() == PROP_LIST || item->Kind() == PROP_GROUP) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    p->save();
    p->fillRect(option.rect, Qt::white);
    switch (item->Kind()) {
      case PROP_CHECK: {
        QStyleOptionButton box;
        box.rect = grid_->CheckRect(item);
        // The same low 16 bits that ToggleCheck flips decide the tick; higher bits have no
        // influence on it.
        box.state = (item->Int() & 0xFFFF) ? QStyle::State_On : QStyle::State_Off;
        if (item->Enabled()) box.state |= QStyle::State_Enabled;
        grid_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, grid_);
        break;
      }
      case PROP_COLOUR:
        p->setBrush(ToQColor(item->Colour()));
        p->setPen(Qt::black);
        // With a one pixel pen drawRect reaches one pixel past the rectangle on the right and at
        // the bottom, hence the smaller size.
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        break;
      case PROP_TWO_BUTTONS: {
        const QRect area = grid_->TwoButtonArea(item);
        const int d = area.width() / 2;
        const QRect left(area.left(), area.top(), d, area.height());
        // Measured from the right edge, so an odd width leaves a gap of one pixel in the middle:
        // 99 pixels give two halves of 49.
        const QRect right(area.right() - d + 1, area.top(), d, area.height());
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->setBrush(QColor(0xF0, 0xF0, 0xF0));
        p->drawRect(left.adjusted(0, 0, -1, -1));
        p->drawRect(right.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        p->drawText(left, Qt::AlignCenter, QStringLiteral("\u25BC"));
        p->drawText(right, Qt::AlignCenter, QStringLiteral("\u25B2"));
        break;
      }
      default: break;
    }
    p->restore();
  }

 private:
  CPropGrid* grid_;
};

void CPropGrid::SetColourChooser(ColourChooser chooser) { Chooser() = std::move(chooser); }

CPropGrid::CPropGrid(QWidget* parent) : QTreeView(parent) {
  model_.setColumnCount(2);
  setModel(&model_);
  // A view does not take ownership of its delegate; the grid as QObject parent deletes it.
  setItemDelegate(new Delegate(this));
  header()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setRootIsDecorated(true);
  setIndentation(kIndentation);
  setUniformRowHeights(true);
  setExpandsOnDoubleClick(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  // The colour constant has no alpha bits, so six hex digits turn it into #a5bef0.
  setStyleSheet(QStringLiteral("QTreeView { border: 1px solid #%1; }").arg(kLineColour, 6, 16, QLatin1Char('0')));
}

CPropGrid::~CPropGrid() = default;

// Accepts an index of either column, because the address is stored in column 0 alone. A cell
// without that data yields a null pointer.
CPropItem* CPropGrid::FromIndex(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const QModelIndex first = index.siblingAtColumn(0);
  return reinterpret_cast<CPropItem*>(first.data(kItemRole).value<quintptr>());
}

// Searches one level only: the direct children of the group, or the top level when group is null.
// Equal names may therefore exist in different groups.
CPropItem* CPropGrid::Find(const CPropItem* group, const QString& name) const {
  const std::vector<CPropItem*>& list = group ? group->children_ : top_;
  for (CPropItem* c : list) {
    if (c->Name() == name) return c;
  }
  return nullptr;
}

// Common part of the Add functions. A name already used in the same group gives null and changes
// nothing, and callers of the Add functions must expect that null. The returned pointer stays
// owned by the grid and is valid until RemoveGroup takes the item or a group above it.
CPropItem* CPropGrid::Make(CPropItem* group, const QString& name, PROP_KIND kind) {
  if (Find(group, name)) return nullptr;
  auto item = std::make_unique<CPropItem>();
  CPropItem* p = item.get();
  p->kind_ = kind;
  p->parent_ = group;
  p->name_ = new QStandardItem(name);
  p->value_ = new QStandardItem();
  p->name_->setEditable(false);
  p->value_->setEditable(false);
  // Stored before the row enters the model, so the view cannot meet a row that has no item behind
  // it.
  p->name_->setData(QVariant::fromValue(reinterpret_cast<quintptr>(p)), kItemRole);
  if (kind == PROP_GROUP) {
    QFont f = font();
    f.setBold(true);
    p->name_->setFont(f);
  }
  const QList<QStandardItem*> row{p->name_, p->value_};
  if (group) {
    group->name_->appendRow(row);
    group->children_.push_back(p);
  } else {
    model_.appendRow(row);
    top_.push_back(p);
  }
  // From here items_ owns the item; children_, top_ and pendingSpans_ hold plain pointers that
  // RemoveGroup has to clear out.
  items_.push_back(std::move(item));
  // A group's title has no value beside it: it takes the whole row (from
  // the next layout of the rows on, which every paint and geometry waits for).
  if (kind == PROP_GROUP) {
    pendingSpans_.push_back(p);
  } else {
    int depth = 1;  // the top level's decoration
    // Each enclosing group adds one indentation: an item inside a top-level group has depth 2, one
    // in a group nested there has depth 3.
    for (const CPropItem* g = group; g; g = g->parent_) ++depth;
    const int needed = fontMetrics().horizontalAdvance(name) + depth * indentation() + kNameMargins;
    // The largest need so far counts. It does not shrink when a group is removed, so the column
    // keeps its width then.
    if (needed > nameNeeded_) {
      nameNeeded_ = needed;
      FitNameColumn();
    }
  }
  return p;
}

CPropItem* CPropGrid::AddGroup(CPropItem* group, const QString& name) {
  CPropItem* g = Make(group, name, PROP_GROUP);
  if (g) setExpanded(g->name_->index(), true);
  return g;
}

CPropItem* CPropGrid::AddCheck(CPropItem* group, const QString& name, int value) {
  CPropItem* p = Make(group, name, PROP_CHECK);
  if (p) p->int_ = value;
  return p;
}

CPropItem* CPropGrid::AddList(CPropItem* group, const QString& name, const QString& value, const QStringList& options) {
  CPropItem* p = Make(group, name, PROP_LIST);
  if (!p) return nullptr;
  p->options_ = options;
  // The start value is not compared with the options, whereas Choose accepts nothing but a listed
  // text.
  SetText(p, value);
  return p;
}

CPropItem* CPropGrid::AddColour(CPropItem* group, const QString& name, COLORREF colour) {
  CPropItem* p = Make(group, name, PROP_COLOUR);
  if (p) p->colour_ = colour;
  return p;
}

CPropItem* CPropGrid::AddTwoButtons(CPropItem* group, const QString& name, int module, int channel) {
  CPropItem* p = Make(group, name, PROP_TWO_BUTTONS);
  if (!p) return nullptr;
  p->module_ = module;
  p->channel_ = channel;
  return p;
}

// Deletes the group with everything below it, so pointers to any of these items are invalid
// afterwards. The order matters: collect the subtree, drop the plain pointers, remove the rows,
// and free the items last.
void CPropGrid::RemoveGroup(CPropItem* group) {
  if (!group) return;
  std::vector<CPropItem*> doomed;
  // The walk needs children_ of every item, so it finishes before anything is freed. A
  // std::function is used because the lambda calls itself.
  std::function<void(CPropItem*)> collect = [&](CPropItem* i) {
    doomed.push_back(i);
    for (CPropItem* c : i->children_) collect(c);
  };
  collect(group);
  // A group added and removed before the next layout is still waiting here; SpanPendingGroups
  // would otherwise follow a pointer to a freed item.
  std::erase_if(pendingSpans_,
                [&](CPropItem* i) { return std::find(doomed.begin(), doomed.end(), i) != doomed.end(); });
  std::vector<CPropItem*>& siblings = group->parent_ ? group->parent_->children_ : top_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
  // Taken while the name cell still exists: removeRow deletes the cells of the row and of all rows
  // below it.
  const QModelIndex index = group->name_->index();
  model_.removeRow(index.row(), index.parent());
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const std::unique_ptr<CPropItem>& i) {
                                return std::find(doomed.begin(), doomed.end(), i.get()) != doomed.end();
                              }),
               items_.end());
}

// Does not call onChanged, so a handler may set values without being called again. The number is
// not in the model, so the cell must be told to repaint.
void CPropGrid::SetInt(CPropItem* item, int value) {
  if (!item) return;
  item->int_ = value;
  update(item->value_->index());
}

// Keeps two copies in step: text_ for reading and the model cell for display. The cell's own
// change signal brings the repaint.
void CPropGrid::SetText(CPropItem* item, const QString& text) {
  if (!item) return;
  item->text_ = text;
  item->value_->setText(text);
}

void CPropGrid::SetColour(CPropItem* item, COLORREF colour) {
  if (!item) return;
  item->colour_ = colour;
  update(item->value_->index());
}

void CPropGrid::SetOptions(CPropItem* item, const QStringList& options) {
  if (item) item->options_ = options;
}

void CPropGrid::SetItemShown(CPropItem* item, bool shown) {
  if (!item) return;
  const QModelIndex index = item->name_->index();
  setRowHidden(index.row(), index.parent(), !shown);
}

// Looks at the item's own row only. An item inside a hidden or collapsed group still counts as
// shown.
bool CPropGrid::IsItemShown(const CPropItem* item) const {
  if (!item) return false;
  const QModelIndex index = item->name_->index();
  return !isRowHidden(index.row(), index.parent());
}

void CPropGrid::ExpandAllGroups() { expandAll(); }
void CPropGrid::CollapseAllGroups() { collapseAll(); }

void CPropGrid::Notify(CPropItem* item) {
  if (onChanged) onChanged(item);
}

// Flips the check and reports it. Bits above the low 16 survive, and any non-zero low part counts
// as set: 0x10002 becomes 0x10000, and the next toggle gives 0x10001.
void CPropGrid::ToggleCheck(CPropItem* item) {
  if (!item || item->kind_ != PROP_CHECK || !item->enabled_) return;
  // The state lives in the low 16 bits of the value.
  item->int_ = (item->int_ & ~0xFFFF) | ((item->int_ & 0xFFFF) ? 0 : 1);
  viewport()->update(CheckRect(item));
  Notify(item);
}

// Reports also when the text equals the current one; a text outside the options changes nothing.
void CPropGrid::Choose(CPropItem* item, const QString& text) {
  if (!item || item->kind_ != PROP_LIST || !item->options_.contains(text)) return;
  SetText(item, text);
  Notify(item);
}

void CPropGrid::ChooseColour(CPropItem* item, COLORREF colour) {
  if (!item || item->kind_ != PROP_COLOUR) return;
  SetColour(item, colour);
  Notify(item);
}

QRect CPropGrid::ValueRect(const CPropItem* item) const { return item ? visualRect(item->value_->index()) : QRect(); }

// Returns a centred square in viewport coordinates. A cell at 100,20 of 80 by 22 pixels gives h =
// 20 and w = 78, so the box runs from x 130 to 149 and y 21 to 40. A row that is not laid out
// gives an empty rectangle, which no click can hit.
QRect CPropGrid::CheckRect(const CPropItem* item) const {
  const QRect v = ValueRect(item);
  if (!v.isValid()) return QRect();
  // Deflated by one pixel, then as wide as high in the middle of the cell.
  const int l = v.left() + 1;
  const int t = v.top() + 1;
  const int r = v.left() + v.width() - 1;
  const int b = v.top() + v.height() - 1;
  const int h = b - t;
  const int w = r - l;
  return QRect(QPoint(l + (w - h) / 2, t), QPoint(l + (w + h) / 2 - 1, b - 1));
}

// Takes the last quarter of the viewport, wherever the column border stands. At a width of 400 the
// area runs from x 301 to 399.
QRect CPropGrid::TwoButtonArea(const CPropItem* item) const {
  const QRect v = ValueRect(item);
  if (!v.isValid()) return QRect();
  const int l = 0;
  const int r = viewport()->width();
  return QRect(QPoint(r - (r - l) / 4 + 1, v.top() + 1), QPoint(r - 1, v.bottom()));
}

// Returns 1 for the left half, else 0. For an area from 301 to 399 the centre is 350, so 349 is
// left, and the gap pixel 350 already counts as right.
int CPropGrid::IsLeftButton(const QRect& area, int x) {
  const int centre = area.left() + (area.right() + 1 - area.left()) / 2;
  return x < centre ? 1 : 0;
}

CPropItem* CPropGrid::ItemAt(const QPoint& viewportPoint) const { return FromIndex(indexAt(viewportPoint)); }

// Lays a temporary combo box over the value cell and opens it at once. It lives until an entry is
// activated, which also happens when the current entry is picked again.
void CPropGrid::OpenList(CPropItem* item) {
  auto* combo = new QComboBox(viewport());
  combo->addItems(item->options_);
  // A text that is not among the options gives -1, and the combo then starts with nothing
  // selected.
  combo->setCurrentIndex(static_cast<int>(item->options_.indexOf(item->text_)));
  combo->setGeometry(ValueRect(item));
  combo->view()->setMinimumWidth(combo->width() + kListDropExtra);
  QPointer<CPropGrid> self(this);
  connect(combo, &QComboBox::activated, this, [this, self, item, combo](int i) {
    if (!self) return;
    // The text is fetched before the combo goes away. Deletion is deferred because the combo's own
    // signal is still being delivered.
    const QString text = combo->itemText(i);
    combo->hide();
    combo->deleteLater();
    clearSelection();
    Choose(item, text);
  });
  combo->show();
  combo->showPopup();
}

void CPropGrid::SpanPendingGroups() {
  // Taken first: spanning the first group may lay the rows out (through
  // doItemsLayout again); the others then find the layout done.
  const std::vector<CPropItem*> pending = std::move(pendingSpans_);
  pendingSpans_.clear();
  for (CPropItem* g : pending) {
    const QModelIndex index = g->name_->index();
    setFirstColumnSpanned(index.row(), index.parent(), true);
  }
}

// Applies the waiting spans before the rows are measured, so a new group's title gets the whole
// row in this same layout.
void CPropGrid::doItemsLayout() {
  SpanPendingGroups();
  QTreeView::doItemsLayout();
}

void CPropGrid::resizeEvent(QResizeEvent* e) {
  QTreeView::resizeEvent(e);
  FitNameColumn();
}

// Runs on a resize and when a longer name arrives. At a width of 300 the limits are 100 and 180: a
// need of 60 gives 100, 150 gives 150, and 250 gives 180.
void CPropGrid::FitNameColumn() {
  if (width() <= 0) return;
  // A third of the grid, or what the longest item name needs at its depth
  // (an indented name in a third of a narrow panel shows nothing but "..."),
  // leaving the values at least two fifths.
  setColumnWidth(0, std::max(width() / 3, std::min(nameNeeded_, width() * 3 / 5)));
}

void CPropGrid::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // Looked up before the base class sees the press, as that may open or close a group and move
  // other rows under the pointer.
  CPropItem* item = ItemAt(pt);
  QTreeView::mousePressEvent(e);
  if (!item || e->button() != Qt::LeftButton) return;
  switch (item->kind_) {
    case PROP_CHECK:
      // A press beside the box merely selects the row; there a double click does the toggling.
      if (CheckRect(item).contains(pt)) ToggleCheck(item);
      break;
    case PROP_LIST:
      if (ValueRect(item).contains(pt) && item->enabled_) OpenList(item);
      break;
    case PROP_COLOUR:
      if (ValueRect(item).contains(pt) && item->enabled_) {
        const QColor initial = ToQColor(item->colour_);
        // An installed chooser replaces the Qt dialog. Either one cancels by returning an invalid
        // colour, which leaves the item untouched and reports nothing.
        const QColor c = Chooser() ? Chooser()(this, initial) : QColorDialog::getColor(initial, this);
        if (c.isValid()) ChooseColour(item, ToColorRef(c));
        clearSelection();
      }
      break;
    case PROP_TWO_BUTTONS: {
      const QRect area = TwoButtonArea(item);
      if (area.contains(pt) && onShift) onShift(item, IsLeftButton(area, pt.x()));
      break;
    }
    default: break;
  }
}

// A double click on a check row toggles it, the name included. The base class is left out for
// these rows and handles all others, so groups still expand.
void CPropGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  CPropItem* item = ItemAt(pt);
  if (!item || item->kind_ != PROP_CHECK) {
    QTreeView::mouseDoubleClickEvent(e);
    return;
  }
  // Inside the box the press of this double click toggled already.
  if (!CheckRect(item).contains(pt)) ToggleCheck(item);
}

void CPropGrid::keyPressEvent(QKeyEvent* e) {
  CPropItem* item = FromIndex(currentIndex());
  if (item && item->kind_ == PROP_CHECK) {
    if (e->key() == Qt::Key_Space) ToggleCheck(item);
    // Keeps typed characters from the tree's search by first letters, which would move the
    // selection. Arrow keys carry no text and still reach the base class.
    if (!e->text().isEmpty()) return;  // characters go no further
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QTreeView::keyPressEvent(e);
}
