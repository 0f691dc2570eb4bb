/*
 * Shows the parameter codes of one module as a two-level tree of groups and codes, and lets the
 * user tick codes and edit their pending values. A fill binds the code and mark lists of the
 * current module, turns the shown codes into group rows, adds the custom group and indexes the
 * rows by code number. The item model holds these rows and passes check changes to the grid, which
 * writes them into the marks shared with the parameter list. An edit goes from a click through the
 * delegate or a dialog to the code's amend value, and the row's tick, colours and text are then
 * derived from that value again. Painting bypasses the usual cell drawing and copies cached row
 * pictures. Bind before reading the lists, and index the rows after each change of the groups.
 */
#include "funtctl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "codeeditors.h"
#include "funclistfile.h"
#include "log/log.h"
#include "modelcatalog/devicerecords.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/contextmenu.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kCustomTitleText = 900;
constexpr int kTooManyGroupsText = 24002;
constexpr int kOutOfRangeText = 24007;  // %1 the text, %2 the code, %3 and %4 the limits
constexpr int kNotANumberText = 24008;
constexpr int kFirstAttributeText = 897;  // 897, 898, 899 for attributes 1, 2, 3
// This notice and the next travel as the wParam of WM_ZELK_NOTIFY, so the page that receives them
// must know the same numbers.
constexpr WPARAM kUploadTickedNotice = 0x2102;
constexpr WPARAM kDownloadTickedNotice = 0x2103;
constexpr COLORREF kGridLine = 0xD0D0D0;
constexpr int kCellPad = 3;                   // pixels between a cell's edge and its contents
constexpr int kColumnSlack = 8;               // pixels a fitted column keeps beyond its text
constexpr int kCheckSize = 12;                // pixels of a check box
// The cache counts in KiB. A row of 1000 by 20 pixels at ratio 1 takes 80000 bytes, counted as 78,
// so the 49152 KiB here hold about 630 such rows.
constexpr int kPictureBudgetKiB = 48 * 1024;  // row pictures kept: some screens' worth

// Column titles and widths (pixels).
constexpr int kTitleTexts[CFunTreeModel::kColumns] = {165, 335, 930, 352, 169, 353, 354, 896, 355};
// Both tables are indexed by column, so their order must follow the model's columns. InitColumns
// treats these widths as minimums for the change-attribute and attribute columns.
constexpr int kWidths[CFunTreeModel::kColumns] = {130, 200, 90, 90, 115, 60, 80, 80, 160};

constexpr int kFirstChangeAttrText = 356;  // 356, 357, 358 for change attributes 0, 1, 2

}  // namespace

// ---- CFunTreeModel ---------------------------------------------------------------------

const QString& CFunTreeModel::CodeRow::Text(int column) const {
  const auto c = static_cast<size_t>(column);
  // The value text is a cache keyed by the raw amend value, the decimals and the radix. Nobody has
  // to invalidate it: a changed amend value is noticed the next time the cell is asked for its
  // text.
  if (column == CFunTCtl::kValueColumn) {
    const unsigned raw = code->GetAmendValue();
    if (raw != shownRaw || code->decimals != shownDecimals || code->radixKind != shownRadix || texts[c].isNull()) {
      texts[c] = code->GetFCodeShowValue(0);
      shownRaw = raw;
      shownDecimals = code->decimals;
      shownRadix = code->radixKind;
    }
  } else if ((column == 3 || column == 4) && !limitsReady) {
    // Default and range are made together on the first request for either, and kept for the life
    // of the row. A refill makes new rows and therefore new texts.
    texts[3] = code->GetDefaultValue();
    texts[4] = code->changeAttr == 2 ? code->rangeText : code->GetFunCodeArea();
    limitsReady = true;
  }
  return texts[c];
}

CFunTreeModel::CFunTreeModel(CFunTCtl* grid) : QAbstractItemModel(grid), grid_(grid) {}

// The internal id tells the two levels apart: 0 marks a group row, and a code row carries its
// group number plus one. Row 4 of group 2 thus has id 3, and the parent is found without a pointer
// into the vectors, which may move.
QModelIndex CFunTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= kColumns || row < 0) return QModelIndex();
  if (!parent.isValid()) {
    return row < static_cast<int>(groups_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
  }
  // Code rows have no children, so the tree ends at the second level.
  if (parent.internalId() != 0) return QModelIndex();
  const int g = parent.row();
  if (g < 0 || g >= static_cast<int>(groups_.size()) ||
      row >= static_cast<int>(groups_[static_cast<size_t>(g)].rows.size())) {
    return QModelIndex();
  }
  return createIndex(row, column, quintptr(g + 1));
}

// The id minus one is the group number. The parent always lies in column 0, because rowCount gives
// children to that column alone.
QModelIndex CFunTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return QModelIndex();
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int CFunTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(groups_.size());
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return static_cast<int>(groups_[static_cast<size_t>(parent.row())].rows.size());
}

int CFunTreeModel::columnCount(const QModelIndex&) const { return kColumns; }

// Returns null for a code row or an invalid index. The pointer leads into the group vector, so it
// must not be kept across Reset, AppendGroup or RemoveLastGroup.
CFunTreeModel::GroupRow* CFunTreeModel::Group(const QModelIndex& index) {
  if (!index.isValid() || index.internalId() != 0) return nullptr;
  return &groups_[static_cast<size_t>(index.row())];
}

// The counterpart of Group for code rows: null for a group row or an invalid index, and the same
// limit on how long the pointer may be kept. The index itself is not checked against the current
// sizes.
CFunTreeModel::CodeRow* CFunTreeModel::Row(const QModelIndex& index) {
  if (!index.isValid() || index.internalId() == 0) return nullptr;
  return &groups_[static_cast<size_t>(index.internalId() - 1)].rows[static_cast<size_t>(index.row())];
}

const CFunTreeModel::CodeRow* CFunTreeModel::Row(const QModelIndex& index) const {
  return const_cast<CFunTreeModel*>(this)->Row(index);
}

// A group counts as checked only when each of its rows is. An empty group is unchecked, and there
// is no partial state: two ticked rows out of three give an unchecked box.
bool CFunTreeModel::GroupChecked(int group) const {
  const auto& rows = groups_[static_cast<size_t>(group)].rows;
  if (rows.empty()) return false;
  for (const CodeRow& r : rows) {
    if (!r.checked) return false;
  }
  return true;
}

QVariant CFunTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const int column = index.column();
  if (index.internalId() == 0) {
    const GroupRow& g = groups_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole && column < 2) return g.texts[static_cast<size_t>(column)];
    if (role == Qt::CheckStateRole && column == 0) return GroupChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
  }
  const CodeRow& r = groups_[static_cast<size_t>(index.internalId() - 1)].rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r.Text(column);
    case Qt::CheckStateRole: return column == 0 ? QVariant(r.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::BackgroundRole:
      return r.colours[static_cast<size_t>(column)] ? QVariant(win::ToQColor(*r.colours[static_cast<size_t>(column)]))
                                                    : QVariant();
    default: return QVariant();
  }
}

// Only the check box is written through the model; values go through CFunTCtl::OnCellEdited. The
// grid does the work because a tick must also reach the marks, and it sends the change notices
// too.
bool CFunTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0) return false;
  const bool checked = value.toInt() == Qt::Checked;
  if (index.internalId() == 0) {
    grid_->SetGroupCheck(index.row(), checked);
  } else {
    grid_->SetRowCheck(static_cast<int>(index.internalId() - 1), index.row(), checked);
  }
  return true;
}

Qt::ItemFlags CFunTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  // Every value cell gets the editable flag. Whether an edit really starts is decided in
  // CFunTCtl::OnCellClicked and by the editor kind of the row.
  if (index.internalId() != 0 && index.column() == CFunTCtl::kValueColumn) f |= Qt::ItemIsEditable;
  return f;
}

QVariant CFunTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size()) {
    return headers_[section];
  }
  return QVariant();
}

// The rows go and come as removed and inserted rows, not as a model reset:
// the columns stay, so the header keeps its sections and is not laid out and
// painted again with every refill.
void CFunTreeModel::Reset(std::vector<GroupRow> groups) {
  if (!groups_.empty()) {
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(groups_.size()) - 1);
    groups_.clear();
    endRemoveRows();
  }
  if (!groups.empty()) {
    beginInsertRows(QModelIndex(), 0, static_cast<int>(groups.size()) - 1);
    groups_ = std::move(groups);
    endInsertRows();
  }
}

QModelIndex CFunTreeModel::GroupIndex(int group, int column) const { return index(group, column); }

// Makes the index without a range check, so the caller must pass a group and a row that exist.
QModelIndex CFunTreeModel::RowIndex(int group, int row, int column) const {
  return createIndex(row, column, quintptr(group + 1));
}

void CFunTreeModel::AppendGroup(GroupRow group) {
  const int at = static_cast<int>(groups_.size());
  beginInsertRows(QModelIndex(), at, at);
  groups_.push_back(std::move(group));
  endInsertRows();
}

void CFunTreeModel::RemoveLastGroup() {
  if (groups_.empty()) return;
  const int at = static_cast<int>(groups_.size()) - 1;
  beginRemoveRows(QModelIndex(), at, at);
  groups_.pop_back();
  endRemoveRows();
}

// A negative group means the whole tree. For one group, the code rows are announced first and then
// the check box of the group row, since that box is computed from the rows.
void CFunTreeModel::RowsChanged(int group) {
  if (groups_.empty()) return;
  if (group < 0) {
    // One notice over every group row repaints the whole viewport, the code
    // rows under the groups included.
    emit dataChanged(index(0, 0), index(static_cast<int>(groups_.size()) - 1, kColumns - 1));
    return;
  }
  const int first = group < 0 ? 0 : group;
  const int last = group < 0 ? static_cast<int>(groups_.size()) - 1 : group;
  for (int g = first; g <= last; ++g) {
    const int n = static_cast<int>(groups_[static_cast<size_t>(g)].rows.size());
    // An empty group has no last row, and n - 1 would give an index at row -1.
    if (n > 0) emit dataChanged(RowIndex(g, 0, 0), RowIndex(g, n - 1, kColumns - 1));
  }
  emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

void CFunTreeModel::CellChanged(int group, int row, int column) {
  const QModelIndex i = RowIndex(group, row, column);
  emit dataChanged(i, i);
}

// ---- CFunDelegate ----------------------------------------------------------------------

CFunDelegate::CFunDelegate(CFunTCtl* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// Builds an editor only for the combo and in-place kinds. Null for the others means that no
// in-cell editor opens; rows of the dialog kind are served by OpenCodeDialog instead.
QWidget* CFunDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  CFunTreeModel::CodeRow* row = grid_->Model()->Row(index);
  if (!row) return nullptr;
  if (row->editor == CFunTreeModel::kOptionCombo) {
    auto* combo = new QComboBox(parent);
    SetDlgCtrlID(combo, 0x1235);
    // Items are added in the order of the options and none is left out, because OnCellEdited uses
    // the combo position as an index into the same option list.
    for (const tagParamOption& o : row->code->options) combo->addItem(QStringLiteral("%1:%2").arg(o.value).arg(o.text));
    return combo;
  }
  if (row->editor == CFunTreeModel::kInPlaceEdit) return QStyledItemDelegate::createEditor(parent, option, index);
  return nullptr;
}

void CFunDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // The first option that begins with the cell's text; none when no option does.
    const QString text = index.data().toString();
    int found = -1;
    for (int i = 0; i < combo->count() && !text.isEmpty(); ++i) {
      if (combo->itemText(i).startsWith(text)) {
        found = i;
        break;
      }
    }
    combo->setCurrentIndex(found);
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

// Does not write to the model. The grid receives the text and, for a combo, the position, so that
// checks, ticks and colours are handled in one place; -1 says that there is no position.
void CFunDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    if (combo->currentIndex() < 0) return;  // nothing chosen: the edit is dropped
    grid_->OnCellEdited(index, combo->currentText().section(':', 0, 0), combo->currentIndex());
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) grid_->OnCellEdited(index, edit->text(), -1);
}

// Shared by PaintCell and editorEvent, so that the box reacts where it is drawn. For a cell
// starting at x 20 with its centre at y 10, the box is 12 by 12 pixels from (23, 4).
QRect CFunDelegate::CheckRect(const QRect& cell) {
  return QRect(cell.left() + kCellPad, cell.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
}

// ---- painting ----------------------------------------------------------------------------
//
// Antialiased text is the dearest part of a frame (each glyph is blended
// pixel by pixel), so a row is not painted from scratch each frame: each row
// keeps a picture of itself (cells at their header positions, the row's
// height), made cell by cell, and a frame copies the visible part of each
// row's picture. A cell is drawn again only when what it shows changed (text,
// colour, check mark, position, selection); a refresh of every value draws
// the value cells of the visible rows and copies the rest. Pictures are kept
// by code, so a refill with the same codes (a filter, a module switch) finds
// them again; a budget bounds their memory, the least recently painted go
// first, and a change of font, palette or style drops them all.

// What a cell shows; a cell is drawn again when this changes.
struct CFunTCtl::CellLook {
  QString text;
  int left = 0;   // in the row (header) coordinates
  int width = 0;  // 0: hidden, nothing drawn
  int indent = 0;
  qint64 fill = -1;  // COLORREF, or -1 for the base colour
  int check = -1;    // -1 none, 0 unchecked, 1 checked
  int branch = 0;    // 0 none, 1 closed, 2 open
  bool selected = false;
  bool operator==(const CellLook& o) const {
    return left == o.left && width == o.width && indent == o.indent && fill == o.fill && check == o.check &&
           branch == o.branch && selected == o.selected && text == o.text;
  }
};

// Holds the pixels of a row together with the looks they were painted from. The two must change
// together: a look stored without painting its cell would leave an old picture on screen.
struct CFunTCtl::RowPicture {
  QImage image;
  std::array<CellLook, CFunTreeModel::kColumns> cells;
};

// Collects everything PaintCell depends on besides font, palette and row height. Whatever else is
// to influence a cell's drawing must be added to CellLook and its comparison, or the cached
// picture will not be renewed. The index serves only to find the row; the column comes separately.
CFunTCtl::CellLook CFunTCtl::LookOf(const QModelIndex& index, int column, int left, int width, bool selected) const {
  CellLook look;
  look.left = left;
  look.width = width;
  look.selected = selected;
  const auto c = static_cast<size_t>(column);
  if (const CFunTreeModel::CodeRow* row = model_->Row(index)) {
    look.text = row->Text(column);
    if (row->colours[c]) look.fill = static_cast<qint64>(*row->colours[c]);
    if (column == 0) {
      look.check = row->checked ? 1 : 0;
      // The indent has to equal the one the tree view itself applies to its first column, because
      // editorEvent gets the view's cell rectangle. With an indentation of 20 and a decorated
      // root, a code row starts at 40 and its group at 20.
      look.indent = indentation() * (rootIsDecorated() ? 2 : 1);
    }
  } else {
    const CFunTreeModel::GroupRow& group = model_->Groups()[static_cast<size_t>(index.row())];
    if (column < 2) look.text = group.texts[c];
    if (column == 0) {
      look.check = model_->GroupChecked(index.row()) ? 1 : 0;
      look.indent = rootIsDecorated() ? indentation() : 0;
      // A branch mark needs both children and room for it, so an empty group shows none.
      if (!group.rows.empty() && look.indent > 0) look.branch = isExpanded(index) ? 2 : 1;
    }
  }
  return look;
}

// Paints one cell in the row's own coordinates, with the top at 0. The background is filled first
// over the full width, which wipes the earlier contents of the cell when a kept picture is
// updated.
void CFunTCtl::PaintCell(QPainter* p, const CellLook& look, int height) const {
  if (look.width <= 0) return;
  const QPalette& pal = palette();
  const QRect r(look.left, 0, look.width, height);
  if (look.selected) p->fillRect(r, pal.highlight());
  else if (look.fill >= 0) p->fillRect(r, win::ToQColor(static_cast<COLORREF>(look.fill)));
  else p->fillRect(r, pal.base());
  if (look.branch) {
    const QPoint c = QRect(look.left, 0, look.indent, height).center();
    const QPoint open[3] = {QPoint(c.x() - 4, c.y() - 2), QPoint(c.x() + 4, c.y() - 2), QPoint(c.x(), c.y() + 2)};
    const QPoint closed[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() - 2, c.y() + 4), QPoint(c.x() + 2, c.y())};
    const QColor mark = pal.color(look.selected ? QPalette::HighlightedText : QPalette::Dark);
    p->setPen(mark);
    p->setBrush(mark);
    p->drawPolygon(look.branch == 2 ? open : closed, 3);
    p->setBrush(Qt::NoBrush);
  }
  // The contents start after the indent. The indent is capped at the cell's width, so a very
  // narrow column leaves an empty cell rectangle instead of a negative one.
  const QRect cell = r.adjusted(std::min(look.indent, look.width), 0, 0, 0);
  int x = cell.left() + kCellPad;
  if (look.check >= 0) {
    const QRect box = CFunDelegate::CheckRect(cell);
    p->setPen(pal.color(QPalette::Mid));
    p->setBrush(Qt::white);
    // A one-pixel outline covers one pixel more than the rectangle's size in each direction.
    // Reducing the 12 pixel box to 11 keeps the outline within 12 pixels, the area that reacts to
    // the mouse.
    p->drawRect(box.adjusted(0, 0, -1, -1));
    p->setBrush(Qt::NoBrush);
    if (look.check) {
      p->setPen(QPen(pal.color(QPalette::Text), 2));
      const QPoint tick[3] = {QPoint(box.left() + 2, box.center().y()), QPoint(box.left() + 5, box.bottom() - 3),
                              QPoint(box.right() - 2, box.top() + 2)};
      p->drawPolyline(tick, 3);
    }
    x = box.right() + 1 + kCellPad;
  }
  if (!look.text.isEmpty() && cell.right() > x) {
    p->setPen(pal.color(look.selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(QRect(x, 0, cell.right() - x, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                look.text);
  }
  p->setPen(win::ToQColor(kGridLine));
  // The bottom line begins after the indent, so no grid line crosses the area of the branch mark.
  const QLine lines[2] = {QLine(cell.left(), r.bottom(), r.right(), r.bottom()), QLine(r.topRight(), r.bottomRight())};
  p->drawLines(lines, cell.width() > 0 ? 2 : 1);
}

// Replaces the tree view's own row drawing. It computes the looks of all columns, finds or makes
// the row's picture, repaints the cells whose look differs and copies the picture to the viewport.
void CFunTCtl::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const CFunTreeModel::CodeRow* code = model_->Row(index);
  if (!code && !(index.isValid() && index.internalId() == 0)) return;
  const QRect row = option.rect;
  const QHeaderView* h = header();
  const bool selected = selectionModel() && selectionModel()->isSelected(index);
  std::array<CellLook, CFunTreeModel::kColumns> looks;
  for (int c = 0; c < CFunTreeModel::kColumns; ++c) {
    // Positions and widths are the header's, without the scroll offset, so scrolling sideways
    // changes no look and repaints no cell.
    const int width = h->isSectionHidden(c) ? 0 : h->sectionSize(c);
    looks[static_cast<size_t>(c)] = LookOf(index, c, h->sectionPosition(c), width, selected);
  }

  // The row's picture: made when missing or of another size, then brought up to date cell by cell.
  const qreal ratio = viewport()->devicePixelRatioF();
  // The picture spans the whole header length, not just the visible part. Sizes below 1 are raised
  // to 1, because a QImage of zero size cannot be painted on.
  const QSize size(std::max(1, h->length()), std::max(1, row.height()));
  // The lowest bit of the aligned code pointer is free and separates a code's custom row from its
  // ordinary one, which may be ticked or scrolled differently. Group rows use their small slot
  // number, so slot 3 gives key 6. Since cells are compared by look, a key that comes to stand for
  // another row still leads to a correct repaint.
  const quintptr key = code ? (reinterpret_cast<quintptr>(code->code) | (code->custom ? 1u : 0u))
                            : (static_cast<quintptr>(model_->Groups()[static_cast<size_t>(index.row())].slot) << 1);
  RowPicture* picture = pictures_.object(key);
  if (!picture || picture->image.deviceIndependentSize().toSize() != size ||
      !qFuzzyCompare(picture->image.devicePixelRatio(), ratio)) {
    auto fresh = std::make_unique<RowPicture>();
    // The image is made in device pixels: a row of 1000 by 20 at ratio 1.5 becomes 1500 by 30.
    // With the ratio set on the image, the painting code goes on using logical coordinates.
    fresh->image = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    fresh->image.setDevicePixelRatio(ratio);
    fresh->image.fill(palette().base().color());
    const auto cost = std::max<qsizetype>(1, fresh->image.sizeInBytes() / 1024);
    picture = fresh.get();
    // The cache takes ownership here. QCache deletes an object that costs more than the whole
    // budget and returns false, so the pointer must be dropped in that case.
    if (!pictures_.insert(key, fresh.release(), cost)) picture = nullptr;  // larger than the whole budget
  }
  if (!picture) {  // no picture can be kept: the row is drawn straight onto the viewport
    p->save();
    p->translate(-h->offset(), row.top());
    for (const CellLook& look : looks) PaintCell(p, look, row.height());
    p->restore();
  } else {
    std::optional<QPainter> onPicture;
    for (size_t c = 0; c < looks.size(); ++c) {
      // The looks of a new picture have width 0, so each visible cell differs from them and is
      // painted the first time.
      if (looks[c] == picture->cells[c]) continue;
      // The painter is opened only when some cell has changed; an unchanged row costs just the
      // copy below. A painter on an image does not take over the widget's font, so the font is set
      // explicitly.
      if (!onPicture) {
        onPicture.emplace(&picture->image);
        onPicture->setFont(font());
      }
      PaintCell(&*onPicture, looks[c], row.height());
      picture->cells[c] = looks[c];
    }
    // Painting on the image has to end before the image is drawn as a source.
    onPicture.reset();
    p->drawImage(QPoint(-h->offset(), row.top()), picture->image);
  }
  // The focus frame goes onto the viewport after the copy. It is not part of the picture, so
  // moving the focus makes no cell be painted again.
  if (hasFocus() && currentIndex().isValid() && currentIndex().siblingAtColumn(0) == index) {
    p->setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    p->drawRect(row.adjusted(0, 0, -1, -1));
  }
}

// The viewport is not filled before a frame (each row's picture covers its
// row): only what no row covers is filled here, below the last row and right
// of the last column.
void CFunTCtl::paintEvent(QPaintEvent* e) {
  {
    // This painter lives in a block of its own because the base class opens another one on the
    // viewport, and only one may be active at a time.
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    // One above the top stands for no rows at all. In a viewport 300 high, bottom is then -1 and
    // the fill below covers 299 - (-1) = 300 lines.
    int bottom = all.top() - 1;
    const int groups = model_->rowCount();
    if (groups > 0) {
      const QModelIndex lastGroup = model_->GroupIndex(groups - 1);
      const int rows = model_->rowCount(lastGroup);
      const QRect last =
          visualRect(isExpanded(lastGroup) && rows > 0 ? model_->RowIndex(groups - 1, rows - 1) : lastGroup);
      bottom = last.isValid() ? last.bottom() : all.top() - 1;  // not laid out: all of it is filled
    }
    const QBrush base = palette().base();
    if (bottom < all.bottom())
      p.fillRect(QRect(all.left(), bottom + 1, all.width(), all.bottom() - bottom) & e->rect(), base);
    // The right edge of the last column in viewport coordinates. With a header length of 900, an
    // offset of 0 and a viewport 1000 wide, the strip filled starts at 900 and is 100 pixels wide.
    const int right = header()->length() - header()->offset();
    if (right < all.right())
      p.fillRect(QRect(right, all.top(), all.right() - right + 1, bottom - all.top() + 1) & e->rect(), base);
  }
  QTreeView::paintEvent(e);
}

void CFunTCtl::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
    // Font, palette and style are not part of a cell's look, so comparing looks would not notice
    // their change and the old pictures would stay.
    pictures_.clear();
  }
  QTreeView::changeEvent(e);
}

// Toggles on the release of the left button inside the box and nowhere else in the cell. The new
// state goes through setData, so the marks and the group's box follow.
bool CFunDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  if (index.column() != 0 || event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !CheckRect(option.rect).contains(mouse->position().toPoint())) return false;
  const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---- CFunTCtl ------------------------------------------------------------------------

CFunTCtl::CFunTCtl(QWidget* parent, int id) : QTreeView(parent), pictures_(kPictureBudgetKiB) {
  SetDlgCtrlID(this, id);
  attributeTexts_ = {QStringLiteral(" - "), LanText(kFirstAttributeText), LanText(kFirstAttributeText + 1),
                     LanText(kFirstAttributeText + 2)};
  // The change-attribute column in the language of the workbench.
  changeAttrTexts_ = {LanText(kFirstChangeAttrText), LanText(kFirstChangeAttrText + 1),
                      LanText(kFirstChangeAttrText + 2), QString()};
  model_ = new CFunTreeModel(this);
  delegate_ = new CFunDelegate(this);
  setModel(model_);
  setItemDelegate(delegate_);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // The view never starts an edit by itself; OnCellClicked calls edit() once it has checked the
  // change attribute and the online state.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  win::OfferContextMenu(this);  // a code row's menu: upload, download, monitor, custom list
  setExpandsOnDoubleClick(false);
  setAllColumnsShowFocus(true);
  setIconSize(QSize(16, 16));
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // the rows' pictures cover it (paintEvent)
  connect(this, &QTreeView::clicked, this, [this](const QModelIndex& i) { OnCellClicked(i); });
  // The open state is kept by slot rather than by model index, since a refill replaces the rows.
  // FillList reads it back to open the groups again.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    if (CFunTreeModel::GroupRow* g = model_->Group(i)) {
      if (g->slot >= 0 && g->slot < kGroupSlots) expanded_[static_cast<size_t>(g->slot)] = 1;
      OnGroupExpanded(i.row());
    }
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    if (CFunTreeModel::GroupRow* g = model_->Group(i)) {
      if (g->slot >= 0 && g->slot < kGroupSlots) expanded_[static_cast<size_t>(g->slot)] = 0;
    }
  });
}

CFunTCtl::~CFunTCtl() = default;

void CFunTCtl::InitColumns() {
  QStringList titles;
  for (int t : kTitleTexts) titles << LanText(t);
  model_->SetHeaders(titles);
  for (int c = 0; c < CFunTreeModel::kColumns; ++c) setColumnWidth(c, kWidths[c]);
  // The fixed widths suit the short texts of the first language; the
  // change-attribute and attribute columns grow to their longest text in
  // another ("After power cycle"), so that no cell is cut.
  const QFontMetrics metrics(font());
  // Takes the widest of the title and the four texts and never goes below the fixed width. A text
  // of 100 pixels gives 100 + 6 + 8 = 114, while one of 60 gives 74, so the column stays at 80.
  const auto fit = [&](int column, const std::array<QString, 4>& texts) {
    int widest = metrics.horizontalAdvance(titles.value(column));
    for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
    setColumnWidth(column, std::max(kWidths[column], widest + 2 * kCellPad + kColumnSlack));
  };
  fit(6, changeAttrTexts_);
  fit(7, attributeTexts_);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header()->setStretchLastSection(true);
}

int CFunTCtl::UserLevel() const { return list_ ? list_->UserLevel() : -1; }

// Takes pointers to the lists of the current module; the grid does not own them. Position i of the
// marks belongs to position i of the codes, and this has to run again whenever the module or its
// lists change.
void CFunTCtl::BindModule() {
  codes_ = nullptr;
  marks_ = nullptr;
  if (!list_) return;
  const int m = list_->CurrentModule();
  codes_ = list_->ListedCodes(m);
  marks_ = list_->Marks(m);
  codePositions_.clear();
  if (!codes_) return;
  // A number may be listed more than once, so each maps to all its positions.
  for (size_t i = 0; i < codes_->size(); ++i) codePositions_[(*codes_)[i]->number].push_back(static_cast<int>(i));
  BuildCustomIndex();
}

std::vector<_GlobalsVariable_>* CFunTCtl::CustomList() const {
  if (!list_ || !list_->DeviceInfo()) return nullptr;
  return list_->DeviceInfo()->GetGlobalsVariable2(list_->DeviceName(), list_->ModuleId(list_->CurrentModule()));
}

// Records for each custom entry the first listed position with the same number. Entries the
// current list does not contain are skipped, so the index can be shorter than the custom list.
void CFunTCtl::BuildCustomIndex() {
  customIndex_.clear();
  std::vector<_GlobalsVariable_>* custom = CustomList();
  if (!custom || !codes_) return;
  for (const _GlobalsVariable_& v : *custom) {
    for (size_t i = 0; i < codes_->size(); ++i) {
      if ((*codes_)[i]->number == v.strText) {
        customIndex_.push_back(static_cast<int>(i));
        break;
      }
    }
  }
}

// A pending change takes precedence over a difference from the default. In the default state
// neither colour is written, so callers must look at the returned state before using them.
int CFunTCtl::GetRowColours(const CFunCode* code, COLORREF* cell, COLORREF* row) {
  if (code->ValueIsChanged(0, 0)) {
    *cell = kChangedCell;
    *row = kChangedRow;
    return kStateChanged;
  }
  if (code->ValueEqualDefValue(1)) return kStateDefault;
  *cell = kNotDefaultCell;
  *row = kNotDefaultRow;
  return kStateNotDefault;
}

// Colours columns 1 to 7, and the remark in column 8 only when throughRemark is set. Column 0 with
// the check box is never coloured.
void CFunTCtl::SetRowColours(CFunTreeModel::CodeRow& row, bool throughRemark) const {
  COLORREF cell = 0, other = 0;
  const int state = GetRowColours(row.code, &cell, &other);
  const int last = throughRemark ? CFunTreeModel::kColumns - 1 : CFunTreeModel::kColumns - 2;
  for (int c = 1; c <= last; ++c) {
    auto& slot = row.colours[static_cast<size_t>(c)];
    if (state == kStateDefault) slot.reset();
    else slot = c == kValueColumn ? cell : other;
  }
  // An edit colours the remark cell too; it keeps that colour only while the
  // edit is pending, so that a download or an upload that settled the value
  // leaves no pending colour behind in it.
  if (!throughRemark && state != kStateChanged) row.colours[static_cast<size_t>(CFunTreeModel::kColumns - 1)].reset();
}

// Returns false for a missing code, a hidden one or one above the user's level; the caller then
// drops the row. The custom group uses the same test, so it cannot reveal a code the user may not
// see.
bool CFunTCtl::MakeCodeRow(CFunTreeModel::CodeRow& out, CFunCode* code, bool custom, bool checked) const {
  if (!code || code->displayFlag == 0 || !CParamListModel::UserMaySee(UserLevel(), code->accessLevel)) return false;
  out.code = code;
  out.custom = custom;
  out.checked = checked;
  auto& t = out.texts;
  t[0] = code->number;
  t[1] = code->name;
  // Value, default and range: made when first shown (CodeRow::Text).
  t[5] = code->unit;
  // Values outside 0 to 2 select the fourth, empty text, which keeps the index within the array.
  // The attribute on the next line falls back to its first text in the same way.
  t[6] = changeAttrTexts_[static_cast<size_t>(code->changeAttr >= 0 && code->changeAttr <= 2 ? code->changeAttr : 3)];
  t[7] = attributeTexts_[static_cast<size_t>(code->attribute >= 1 && code->attribute <= 3 ? code->attribute : 0)];
  t[8] = code->remark;
  if (code->changeAttr == 2) {
    out.editor = CFunTreeModel::kNotEditable;
  } else {
    switch (code->parseKind) {
      case kParseNumber: out.editor = CFunTreeModel::kInPlaceEdit; break;
      case kParseOptionList: out.editor = CFunTreeModel::kOptionCombo; break;
      case kParseBitList:
      case kParseFiveSeg:
      case kParseFiveSegAlt: out.editor = CFunTreeModel::kEditorDialog; break;
      default: out.editor = CFunTreeModel::kNoEditor; break;
    }
    SetRowColours(out, false);
  }
  return true;
}

// The custom group comes right after the ordinary ones: five of them give slot 6. The cap keeps
// the slot inside the state arrays.
int CFunTCtl::CustomSlot(int ordinaryGroups) const { return std::min(ordinaryGroups + 1, kGroupSlots - 1); }

// Group and row numbers are stored, so the index is stale as soon as groups are added, removed or
// refilled. If a number occurs twice within one map, the later row replaces the earlier.
void CFunTCtl::IndexRows() {
  ordinaryRows_.clear();
  customRows_.clear();
  const auto& groups = model_->Groups();
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t r = 0; r < groups[g].rows.size(); ++r) {
      const auto& row = groups[g].rows[r];
      (row.custom ? customRows_ : ordinaryRows_)
          .insert(row.code->number, RowRef{static_cast<int>(g), static_cast<int>(r)});
    }
  }
}

// No paint can come between the steps of a fill (it runs in one go on the
// user-interface thread), and the model's notices update only the rows, so
// updates are not switched off and on: switching them on again would repaint
// the whole view, header and scroll bars included.
void CFunTCtl::FillList() {
  BindModule();
  std::vector<CFunTreeModel::GroupRow> groups;
  groupNames_.clear();
  bool shown = false;
  int counter = 0;
  if (codes_ && marks_) {
    QString previous;
    for (size_t i = 0; i < codes_->size() && i < marks_->size(); ++i) {
      if (!(*marks_)[i].shown) continue;
      CFunCode* code = (*codes_)[i];
      const QString name = code->GetFunCodeGroupName();
      // Groups are formed from neighbouring codes with equal names. A name that comes back after
      // another group therefore opens a second group with a slot of its own.
      if (groups.empty() || name != previous) {
        // The custom group needs a slot after the last ordinary one.
        if (counter + 1 >= kGroupSlots - 1) {
          // The flag keeps a refill from raising the same box again. The groups made so far stay,
          // and the codes from this one on are left out.
          if (!toldTooManyGroups_) {
            toldTooManyGroups_ = true;
            CLog::Instance()->Error(
                QString("parameter grid: %1 has more than %2 groups").arg(list_->DeviceName()).arg(counter));
            CMessageBoxService::Instance()->Show(nullptr, LanText(kTooManyGroupsText), QString(), MB_OK | MB_TOPMOST,
                                                 kTooManyGroupsText);
          }
          break;
        }
        previous = name;
        groupNames_ << name;
        ++counter;
        CFunTreeModel::GroupRow g;
        // The name is split at the first blank after its first character: "F0 Basic" gives "F0"
        // and "Basic". Without such a blank, both columns show the whole name.
        const qsizetype blank = name.indexOf(QLatin1Char(' '), 1);
        g.texts = blank > 0 ? std::array<QString, 2>{name.left(blank), name.mid(blank + 1)}
                            : std::array<QString, 2>{name, name};
        g.slot = counter;
        groups.push_back(std::move(g));
      }
      CFunTreeModel::CodeRow row;
      if (MakeCodeRow(row, code, false, (*marks_)[i].ticked != 0)) {
        const auto it = codePositions_.find(code->number);
        // Only a code listed exactly once keeps its position. Ticking a duplicate has to reach all
        // its marks, which SetRowCheck does by number when no position is set.
        if (it != codePositions_.end() && it->size() == 1) row.position = static_cast<int>(i);
        groups.back().rows.push_back(std::move(row));
        shown = true;
      }
    }
  }
  model_->Reset(std::move(groups));
  // The custom group appears only when at least one ordinary row does. It must be in place before
  // IndexRows runs, or its rows would be missing from the index.
  if (shown) RebuildCustomGroup(true, CustomSlot(counter));
  IndexRows();
  // Groups open as their state slots say (the view lays them out once, when it next paints).
  for (int g = 0; g < model_->rowCount(); ++g) {
    if (GroupOpen(model_->Groups()[static_cast<size_t>(g)].slot)) setExpanded(model_->GroupIndex(g), true);
  }
}

// With append set it adds the group at the end of a fill; otherwise it replaces the last group and
// keeps that group's slot, ignoring the argument. It does nothing when the last group is not the
// custom one.
void CFunTCtl::RebuildCustomGroup(bool append, int slot) {
  std::vector<_GlobalsVariable_>* custom = CustomList();
  const QString title = LanText(kCustomTitleText);
  if (append) {
    groupNames_ << title;
  } else {
    if (model_->Groups().empty() || !model_->Groups().back().custom) return;
    slot = model_->Groups().back().slot;
    model_->RemoveLastGroup();
  }
  CFunTreeModel::GroupRow g;
  g.texts = {title, title};
  g.slot = slot;
  g.custom = true;
  if (custom) {
    for (const _GlobalsVariable_& v : *custom) {
      CFunCode* code = v.pFunCode;
      bool checked = false;
      if (codes_ && marks_) {
        for (size_t i = 0; i < codes_->size(); ++i) {
          if ((*codes_)[i] == code) checked = (*marks_)[i].ticked != 0;
        }
      }
      CFunTreeModel::CodeRow row;
      if (MakeCodeRow(row, code, true, checked)) g.rows.push_back(std::move(row));
    }
  }
  model_->AppendGroup(std::move(g));
  // During a fill the caller indexes afterwards, so the index is built here only for a
  // replacement.
  if (!append) IndexRows();
  setExpanded(model_->GroupIndex(model_->rowCount() - 1), GroupOpen(slot));
}

// Sets the row's box and then the mark behind it, even when the box already had that state, so the
// two agree afterwards. The result says whether the box changed.
bool CFunTCtl::SetRowCheck(int group, int row, bool checked, bool recordGroup) {
  auto& g = model_->Groups()[static_cast<size_t>(group)];
  auto& r = g.rows[static_cast<size_t>(row)];
  const bool changed = r.checked != checked;
  r.checked = checked;
  if (r.position >= 0 && r.position < static_cast<int>(marks_ ? marks_->size() : 0)) {
    (*marks_)[static_cast<size_t>(r.position)].ticked = checked ? 1 : 0;
  } else {
    OnRowCheckChanged(r.code, checked);
  }
  if (recordGroup && g.slot >= 0 && g.slot < kGroupSlots) {
    checks_[static_cast<size_t>(g.slot)] = model_->GroupChecked(group) ? 1 : 0;
  }
  // During a batch the notices are held back, and the batch ends with one for the whole tree.
  // Otherwise the group row is announced too, because its box may change with this row.
  if (changed && !batch_) {
    model_->CellChanged(group, row, 0);
    const QModelIndex gi = model_->GroupIndex(group);
    emit model_->dataChanged(gi, gi, {Qt::CheckStateRole});
  }
  return changed;
}

// Ticks each row of the group and writes its marks by number, then sends one notice for the group
// instead of one per row.
void CFunTCtl::SetGroupCheck(int group, bool checked) {
  auto& g = model_->Groups()[static_cast<size_t>(group)];
  for (size_t r = 0; r < g.rows.size(); ++r) {
    g.rows[r].checked = checked;
    OnRowCheckChanged(g.rows[r].code, checked);
  }
  if (g.slot >= 0 && g.slot < kGroupSlots) checks_[static_cast<size_t>(g.slot)] = checked ? 1 : 0;
  model_->RowsChanged(group);
}

void CFunTCtl::OnRowCheckChanged(const CFunCode* code, bool checked) {
  if (!codes_ || !marks_ || !code) return;
  const auto it = codePositions_.find(code->number);
  if (it == codePositions_.end()) return;
  for (int i : *it) {
    if (i < static_cast<int>(marks_->size())) (*marks_)[static_cast<size_t>(i)].ticked = checked ? 1 : 0;
  }
}

// Derives the tick from the value: a pending change ticks the row and its absence unticks it,
// whatever the user had set before. It sends no notice for the colours, so callers follow it with
// RowsChanged.
void CFunTCtl::RefreshRow(int group, int row) {
  auto& r = model_->Groups()[static_cast<size_t>(group)].rows[static_cast<size_t>(row)];
  const CFunCode* c = r.code;  // its value text is made again when next asked for
  SetRowCheck(group, row, c->ValueIsChanged(0, 0) != 0);
  SetRowColours(r, false);
}

// A code can have both an ordinary and a custom row, so both indexes are searched.
void CFunTCtl::RefreshCode(CFunCode* code) {
  if (!code) return;
  for (const QHash<QString, RowRef>* map : {&ordinaryRows_, &customRows_}) {
    const auto it = map->find(code->number);
    if (it == map->end()) continue;
    RefreshRow(it->group, it->row);
    model_->RowsChanged(it->group);
  }
}

// Without the batch flag each changed row would send two notices. The flag must be cleared again
// before returning, or later single ticks would not be shown.
void CFunTCtl::RefreshAllValues() {
  batch_ = true;
  auto& groups = model_->Groups();
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t r = 0; r < groups[g].rows.size(); ++r) RefreshRow(static_cast<int>(g), static_cast<int>(r));
  }
  batch_ = false;
  model_->RowsChanged(-1);
}

void CFunTCtl::RefreshValues(const std::vector<CFunCode*>& codes) {
  batch_ = true;
  for (CFunCode* code : codes) {
    if (!code) continue;
    for (const QHash<QString, RowRef>* map : {&ordinaryRows_, &customRows_}) {
      const auto it = map->find(code->number);
      if (it != map->end()) RefreshRow(it->group, it->row);
    }
  }
  batch_ = false;
  model_->RowsChanged(-1);
}

void CFunTCtl::OnGroupExpanded(int group) {
  // The rows show their codes' amend values as they are now (the value
  // texts are made when painted).
  model_->RowsChanged(group);
}

// Compares the part of the name before the first blank with the first column of the groups, so "F0
// Basic" finds the group "F0". When nothing matches, the view goes to its end.
void CFunTCtl::ScrollToGroup(const QString& name, int) {
  const QString number = name.section(QLatin1Char(' '), 0, 0);
  for (int g = 0; g < model_->rowCount(); ++g) {
    const QString text = model_->Groups()[static_cast<size_t>(g)].texts[0];
    if (text.isEmpty()) break;
    if (text == number) {
      scrollTo(model_->GroupIndex(g), QAbstractItemView::PositionAtTop);
      return;
    }
  }
  scrollToBottom();
}

void CFunTCtl::ExpandAllGroups(bool expand) {
  // All slots are set in one go, the unused ones included, so that a later fill opens or closes
  // its groups the same way.
  expanded_.fill(expand ? 1 : 0);
  if (expand) expandAll();
  else collapseAll();
  viewport()->update();
}

// A limit may be the current value of another code. It is copied just before the range check,
// since that value may have changed since the last edit; a code without such a reference keeps its
// own limits.
void CFunTCtl::UpdateDynamicLimits(CFunCode* code) const {
  if (CFunCode* min = code->GetMinFCodePtr()) code->minimum = min->GetCurrentValue();
  if (CFunCode* max = code->GetMaxFCodePtr()) code->maximum = max->GetCurrentValue();
}

// Attribute 2 blocks every edit and attribute 1 blocks it while the module is online. The online
// state is read on each click and kept for the dialog that may follow.
void CFunTCtl::OnCellClicked(const QModelIndex& index) {
  CFunTreeModel::CodeRow* row = model_->Row(index);
  if (!row || !row->code || row->code->changeAttr == 2) return;
  online_ = list_ && list_->IsModuleOnline(-1);
  if (row->code->changeAttr == 1 && online_) return;
  if (index.column() != kValueColumn) return;
  switch (row->editor) {
    case CFunTreeModel::kOptionCombo:
    case CFunTreeModel::kInPlaceEdit:
      scrollTo(index);
      edit(index);
      break;
    case CFunTreeModel::kEditorDialog: OpenCodeDialog(static_cast<int>(index.internalId() - 1), index.row()); break;
    default: break;
  }
}

void CFunTCtl::OpenCodeDialog(int group, int row) {
  CFunCode* code = model_->Groups()[static_cast<size_t>(group)].rows[static_cast<size_t>(row)].code;
  // The editor is chosen by the code's display type. Null means there is none, and the click then
  // has no effect.
  std::unique_ptr<CCodeEditorDlg> dlg = CCodeEditorDlg::ForDisplayType(code, this);
  if (!dlg) return;
  dlg->editingAllowed = true;
  dlg->online = online_;
  const int result = runEditor_ ? runEditor_(*dlg) : static_cast<int>(dlg->DoModal());
  // Only OK changes the pending value. The tick is derived from that value afterwards in either
  // case, so a cancelled dialog leaves it matching the value as it was.
  if (result == IDOK) code->SetAmendValue(static_cast<unsigned>(dlg->value));
  SetRowCheck(group, row, code->ValueIsChanged(0, 0) != 0);
  RefreshCode(code);
}

// Ticks a row whose value now differs but does not untick it. Unticking happens in the RefreshCode
// call that OnCellEdited makes at its end.
void CFunTCtl::UpdateEditedRow(int group, int row) {
  auto& r = model_->Groups()[static_cast<size_t>(group)].rows[static_cast<size_t>(row)];
  COLORREF cell = 0, other = 0;
  if (GetRowColours(r.code, &cell, &other) == kStateChanged && !r.checked) SetRowCheck(group, row, true);
  SetRowColours(r, true);
}

void CFunTCtl::OnCellEdited(const QModelIndex& index, const QString& text, int comboIndex) {
  CFunTreeModel::CodeRow* row = model_->Row(index);
  if (!row || !row->code) return;
  CFunCode* code = row->code;
  const int group = static_cast<int>(index.internalId() - 1);
  if (code->parseKind == kParseNumber) {
    // The limits have to be current before ValueInRange is asked, because the check and the
    // message about a refusal both use them.
    UpdateDynamicLimits(code);
    if (!IsNumberText(text)) {
      TellRefused(kNotANumberText, text, *code);
    } else if (CFuncListFile::ValueInRange(*code, text)) {
      code->SetAmendValueByShow(text);
      UpdateEditedRow(group, index.row());
    } else {
      TellRefused(kOutOfRangeText, text, *code);
    }
    // A refused text leaves the pending value as it was; the cell shows it again.
  } else if (code->parseKind == kParseOptionList) {
    // The position must name an existing option; -1 stands for no choice. The option's value is
    // stored, not its position or its text.
    if (comboIndex < 0 || comboIndex >= static_cast<int>(code->options.size())) return;
    code->SetAmendValue(static_cast<unsigned>(code->options[static_cast<size_t>(comboIndex)].value));
    UpdateEditedRow(group, index.row());
  }
  RefreshCode(code);
}

// Accepts "12.", ".5", "-3.2" and "0x1F". It refuses "1,5", "1e3" and a signed hexadecimal such as
// "-0x1F".
bool CFunTCtl::IsNumberText(const QString& text) {
  // A decimal number, or hexadecimal digits after 0x; never the user's locale.
  static const QRegularExpression kNumber(
      QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+)|0[xX][0-9a-fA-F]+)\\s*$"));
  return kNumber.match(text).hasMatch();
}

void CFunTCtl::TellRefused(int textNumber, const QString& text, const CFunCode& code) {
  // Limits are raw integers scaled by the code's decimals: raw 5000 with 2 decimals is shown as
  // 50.00.
  const auto shown = [&code](int raw) {
    return QString::number(raw / std::pow(10.0, code.decimals), 'f', std::max(code.decimals, 0));
  };
  const QString why = LanText(textNumber).arg(text.trimmed(), code.number, shown(code.minimum), shown(code.maximum));
  // Said once the in-place edit has ended, so that the box does not end it again.
  QTimer::singleShot(0, this, [this, why, textNumber] {
    CMessageBoxService::Instance()->Show(this, why, QString(), MB_OK | MB_ICONWARNING, textNumber);
  });
}

// Gives an invalid index for a null code or one without a row of the wanted kind. The result holds
// only until the groups change.
QModelIndex CFunTCtl::IndexOf(const CFunCode* code, bool custom, int column) const {
  if (!code) return QModelIndex();
  const QHash<QString, RowRef>& map = custom ? customRows_ : ordinaryRows_;
  const auto it = map.find(code->number);
  return it == map.end() ? QModelIndex() : model_->RowIndex(it->group, it->row, column);
}

// Acts on the current row and posts to the page, so it returns before the command is carried out.
// The code pointer travels in the message and must still be valid when the page handles it. False
// means no code row, no list or an unknown command.
bool CFunTCtl::RunMenuCommand(int command) {
  CFunTreeModel::CodeRow* row = model_->Row(currentIndex());
  if (!row || !list_) return false;
  const HWND page = list_->PageWindow();
  const LPARAM code = reinterpret_cast<LPARAM>(row->code);
  switch (command) {
    case ID_FUNTCTL_UPLOAD_CHECKED: PostMessage(page, WM_ZELK_NOTIFY, kUploadTickedNotice, 0); break;
    case ID_FUNTCTL_DOWNLOAD_CHECKED: PostMessage(page, WM_ZELK_NOTIFY, kDownloadTickedNotice, 0); break;
    case ID_FUNTCTL_MONITOR_ADD: PostMessage(page, WM_ZELK_ADD_MONITOR_CODE, 0, code); break;
    case ID_FUNTCTL_CUSTOM_ADD: PostMessage(page, WM_ZELK_ADD_CUSTOM_CODE, 0, code); break;
    case ID_FUNTCTL_CUSTOM_REMOVE: PostMessage(page, WM_ZELK_DEL_CUSTOM_CODE, 0, code); break;
    default: return false;
  }
  return true;
}

void CFunTCtl::contextMenuEvent(QContextMenuEvent* e) {
  const QModelIndex at = indexAt(e->pos());
  if (!model_->Row(at)) return;  // group rows have no menu
  // RunMenuCommand reads the current index, so the row under the mouse must become current before
  // the menu opens.
  setCurrentIndex(at);
  QMenu menu(this);
  const std::pair<int, int> entries[] = {{363, ID_FUNTCTL_UPLOAD_CHECKED},
                                         {364, ID_FUNTCTL_DOWNLOAD_CHECKED},
                                         {0, 0},
                                         {365, ID_FUNTCTL_MONITOR_ADD},
                                         {0, 0},
                                         {366, ID_FUNTCTL_CUSTOM_ADD},
                                         {368, ID_FUNTCTL_CUSTOM_REMOVE}};
  for (auto [text, command] : entries) {
    if (text == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(LanText(text));
    // The lambda captures a plain copy, since a name from a structured binding cannot be captured
    // directly before C++20.
    const int c = command;
    connect(a, &QAction::triggered, this, [this, c] { RunMenuCommand(c); });
  }
  menu.exec(e->globalPos());
}

// The base class is not called, so a double click triggers none of the tree view's own handling.
void CFunTCtl::mouseDoubleClickEvent(QMouseEvent*) {}
