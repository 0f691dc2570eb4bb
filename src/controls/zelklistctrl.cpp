/*
 * A flat report list on top of QTreeView: texts, check states, images and item data live in the
 * model's rows, while column titles and alignments live in the header. The view, the model and the
 * header share that column state, so column and row changes go through begin/end or reset calls
 * around the edit. The delegate draws each cell by asking the list for colours, font and check box
 * position, and the mouse handlers use the same check box position for hit tests before reporting
 * clicks to the parent.
 */
#include "zelkcontrols/zelklistctrl.h"

#include <QAbstractTableModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"
#include "zelkcontrols/zelkheaderctrl.h"

namespace {

constexpr const char* kTickFile = "skin\\checkbox_tick.bmp";
constexpr int kLabelInset = 2;                             // px, column 0's label starts inside its cell
constexpr int kCheckBoxRoom = 18;                          // px taken by the check box left of column 0's label
constexpr int kBoxLeft = 2, kBoxRight = 18, kBoxHalf = 8;  // the check box (2, c - 8, 18, c + 8)
constexpr int kTickLeft = 6, kTickRight = 16, kTickUp = 4, kTickDown = 6;  // the tick (6, c - 4, 16, c + 6)
constexpr int kListCtrlRowPadding = 4;  // px above and below the text of the list's own row height
constexpr COLORREF kGridLine = 0xF0F0F0;

// One record per (row, column); setting again replaces the colour.
void SetRecord(std::vector<tagListCtrlColor>& list, int row, int column, COLORREF colour) {
  // A linear search keeps at most one record per pair, so the first match FindRecord meets is the
  // only one.
  for (tagListCtrlColor& r : list)
    if (r.row == row && r.column == column) {
      r.colour = colour;
      return;
    }
  list.push_back({row, column, colour});
}

// The result points into the vector, so it must be used before another record is added.
const tagListCtrlColor* FindRecord(const std::vector<tagListCtrlColor>& list, int row, int column) {
  for (const tagListCtrlColor& r : list)
    if (r.row == row && r.column == column) return &r;
  return nullptr;
}

}  // namespace

// The rows of the list: texts per sub-item (also beyond the columns), check
// state and item data.
class CListCtrlModel : public QAbstractTableModel {
 public:
  // The texts may be fewer or more than the columns: missing ones read as empty, and extra ones
  // are kept but not shown.
  struct Row {
    QStringList texts;
    bool checked = false;
    LPARAM data = 0;
    QImage image;
  };

  explicit CListCtrlModel(CZelkListCtrl* list) : QAbstractTableModel(list), list_(list) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // A valid parent would be a row of this list, and rows have no children; answering 0 keeps the
    // tree flat.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    // The title list is the only column count, so m_arTitles may change only between the begin and
    // end calls for columns.
    return parent.isValid() ? 0 : static_cast<int>(list_->m_header->m_arTitles.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    return Text(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return list_->m_header->m_arTitles.value(section);
    return QVariant();
  }
  QString Text(int row, int column) const {
    // The row is checked by hand because the vector does not check it; the column needs no check,
    // as value() returns an empty string when out of range.
    if (row < 0 || row >= static_cast<int>(rows.size())) return QString();
    return rows[row].texts.value(column);
  }
  void Reset(std::vector<Row> r) {
    // A reset makes the view drop its selection and current index along with the old rows.
    beginResetModel();
    rows = std::move(r);
    endResetModel();
  }
  void Changed(int row) { emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1))); }

  std::vector<Row> rows;
  // Column changes keep the title list and the model in step.
  using QAbstractTableModel::beginInsertColumns;
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveColumns;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::endInsertColumns;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveColumns;
  using QAbstractTableModel::endRemoveRows;

 private:
  CZelkListCtrl* list_;
};

// Draws each cell as the list's DrawItem does.
class CListCtrlDelegate : public QStyledItemDelegate {
 public:
  explicit CListCtrlDelegate(CZelkListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // A positive m_nRowHeight wins; otherwise the row font decides. The width stays 0 because the
    // header sets the column widths.
    const int h =
        list_->m_nRowHeight > 0 ? list_->m_nRowHeight : QFontMetrics(list_->RowFont()).height() + kListCtrlRowPadding;
    return QSize(0, h);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const int col = index.column();
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell = option.rect;
    p->save();
    // The order of drawing matters: background, grid lines, image, text and then the check box,
    // each over the one before.
    p->fillRect(cell, win::ToQColor(list_->CellBackColor(row, col, selected)));
    if (list_->m_dwExStyle & LVS_EX_GRIDLINES) {
      p->fillRect(QRect(cell.right(), cell.y(), 1, cell.height()), win::ToQColor(kGridLine));
      p->fillRect(QRect(cell.x(), cell.bottom(), cell.width(), 1), win::ToQColor(kGridLine));
    }
    // Only column 0 is inset: a cell starting at x = 100 has its label at 102, or at 120 when
    // check boxes are on.
    QRect label = cell;
    if (col == 0)
      label.setLeft(cell.left() + kLabelInset + ((list_->m_dwExStyle & LVS_EX_CHECKBOXES) ? kCheckBoxRoom : 0));
    // The label moves down by half the spare height of the default GUI font.
    label.translate(0, (label.height() - QFontMetrics(win::DialogFont()).height()) / 2);
    const QChar align = col < list_->m_header->m_strAlign.size() ? list_->m_header->m_strAlign.at(col) : QChar('1');
    const UINT dt = align == QChar('0') ? DT_LEFT : align == QChar('2') ? DT_RIGHT : DT_CENTER;
    p->setFont(list_->RowFont());
    p->setPen(win::ToQColor(list_->CellTextColor(row, col, selected)));
    // The label has been moved down without being made shorter, so its rectangle can reach past
    // the cell; the clip keeps the text out of the next row.
    p->setClipRect(cell);
    const QImage& image = list_->m_model->rows[static_cast<std::size_t>(row)].image;
    if (col == 0 && !image.isNull()) {
      // The lower limit of 1 keeps the room from becoming zero or negative in a very narrow or low
      // cell.
      const QSize room(std::max(1, cell.width() - 2 * kLabelInset), std::max(1, cell.height() - 2));
      // The image is fitted into the room in its own proportions, and small ones grow too: a cell
      // of 104 by 22 leaves 100 by 20, so an image of 40 by 40 is drawn 20 by 20 and one of 10 by
      // 10 also 20 by 20.
      const QSize size = image.size().scaled(room, Qt::KeepAspectRatio);
      p->drawImage(
          QRect(QPoint(cell.x() + (cell.width() - size.width()) / 2, cell.y() + (cell.height() - size.height()) / 2),
                size),
          image);
    }
    // Text is cut to kMaxCellText characters, the same limit ColumnTextWidth measures with.
    DrawText(*p, list_->m_model->Text(row, col).left(CZelkListCtrl::kMaxCellText), label, dt | DT_NOPREFIX);
    p->setClipping(false);
    if (col == 0 && (list_->m_dwExStyle & LVS_EX_CHECKBOXES)) {
      // The same rectangle decides in mousePressEvent whether a click hits the box, so what is
      // drawn and what reacts stay together.
      const QRect box = list_->GetCheckBoxRect(row);
      FillSolidRect(*p, box, 0xFFFFFF);
      FrameRect(*p, box, CZelkListCtrl::kCheckFrame);
      if (list_->GetCheck(row)) {
        // The box starts kBoxLeft inside the cell, so taking that off gives the cell's left edge
        // again. With the cell at x = 0 and its middle at c = 50, the tick spans 6 to 16 across
        // and 46 to 56 down.
        const int c = box.y() + kBoxHalf;
        DrawBitmap(
            *p, list_->m_pTickBitmap,
            win::RectLTRB(box.x() - kBoxLeft + kTickLeft, c - kTickUp, box.x() - kBoxLeft + kTickRight, c + kTickDown));
      }
    }
    p->restore();
  }

 private:
  CZelkListCtrl* list_;
};

CZelkListCtrl::CZelkListCtrl(QWidget* parent, int id)
    : QTreeView(parent), m_header(new CZelkHeaderCtrl(this)), m_strFontFace(QString::fromUtf8("宋体")) {
  SetDlgCtrlID(this, id);
  // The model reads its column count from m_header, which must therefore exist before the model is
  // attached to the view.
  m_model = new CListCtrlModel(this);
  setHeader(m_header);
  setModel(m_model);
  setItemDelegate(new CListCtrlDelegate(this));
  setRootIsDecorated(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFont(win::DialogFont());
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  setPalette(pal);
  // Loaded once here and shared by all checked rows.
  LoadBitmapFile(kTickFile, &m_pTickBitmap);
}

// The model, header and delegate have the list as their QObject parent and are deleted with it.
CZelkListCtrl::~CZelkListCtrl() = default;

QFont CZelkListCtrl::RowFont() const { return win::MakeFont(m_nFontHeight, FW_DONTCARE, m_strFontFace); }

// --- colour records --------------------------------------------------------

void CZelkListCtrl::SetColumnBkColor(int column, COLORREF colour) { SetRecord(m_listColBack, 0, column, colour); }
void CZelkListCtrl::SetCellBkColor(int row, int column, COLORREF colour) {
  SetRecord(m_listCellBack, row, column, colour);
}
void CZelkListCtrl::SetColumnTextColor(int column, COLORREF colour) { SetRecord(m_listColText, 0, column, colour); }
void CZelkListCtrl::SetCellTextColor(int row, int column, COLORREF colour) {
  SetRecord(m_listCellText, row, column, colour);
}
void CZelkListCtrl::SetCellSelTextColor(int row, int column, COLORREF colour) {
  SetRecord(m_listCellSelText, row, column, colour);
}

COLORREF CZelkListCtrl::CellBackColor(int row, int column, bool selected) const {
  // The highlight colour overrides any background record while the row is selected.
  if (selected) return GetSysColor(COLOR_HIGHLIGHT);
  COLORREF c = win::ToColorRef(palette().color(QPalette::Base));
  // Column records are stored under row 0 in a list of their own, so they cannot clash with a
  // record for a cell in row 0. The cell lookup comes second and wins over the column.
  if (const auto* r = FindRecord(m_listColBack, 0, column)) c = r->colour;
  if (const auto* r = FindRecord(m_listCellBack, row, column)) c = r->colour;
  return c;
}

COLORREF CZelkListCtrl::CellTextColor(int row, int column, bool selected) const {
  // The selected colour is only a starting value: a column or cell record replaces it even on a
  // selected row. The selected-text record is looked up last and so beats them all, but it counts
  // only while the row is selected.
  COLORREF c = selected ? m_clrSelText : m_clrText;
  if (const auto* r = FindRecord(m_listColText, 0, column)) c = r->colour;
  if (const auto* r = FindRecord(m_listCellText, row, column)) c = r->colour;
  if (const auto* r = selected ? FindRecord(m_listCellSelText, row, column) : nullptr) c = r->colour;
  return c;
}

// --- look ------------------------------------------------------------------

void CZelkListCtrl::SetItemHeight(int height) {
  // Zero or a negative height returns the rows to the height of their font.
  m_nRowHeight = height;
  doItemsLayout();  // the rows are measured again
}

void CZelkListCtrl::SetListFont(const QString& face, int height) {
  m_strFontFace = face;
  m_nFontHeight = height;
  m_nFontWidth = 0;
  // The header keeps its own copy of the font settings, so both sets must change together. They
  // are plain fields that trigger nothing, hence the explicit layout and header update below.
  m_header->m_strFontFace = face;
  m_header->m_nFontHeight = height;
  m_header->m_nFontWidth = 0;
  doItemsLayout();
  m_header->viewport()->update();
}

DWORD CZelkListCtrl::SetExtendedStyle(DWORD style) {
  const DWORD old = m_dwExStyle;
  // The whole style is replaced, so a caller who wants to add one bit has to combine it with the
  // current style. The old value is returned for restoring it later.
  m_dwExStyle = style;
  viewport()->update();
  return old;
}

QRect CZelkListCtrl::GetCheckBoxRect(int row) const {
  const QModelIndex index = m_model->index(row, 0);
  const QRect cell = visualRect(index);
  // An invalid row or a hidden column 0 has no cell; the empty result contains no point, so a
  // click cannot hit it.
  if (cell.isEmpty()) return QRect();
  // The box is centred on the cell's height: a cell at y = 40 that is 20 high gives c = 50 and a
  // box from 42 to 58.
  const int c = cell.y() + cell.height() / 2;
  return win::RectLTRB(cell.x() + kBoxLeft, c - kBoxHalf, cell.x() + kBoxRight, c + kBoxHalf);
}

// --- columns ---------------------------------------------------------------

int CZelkListCtrl::AddColumn(int index, const QString& text, int format, int width) {
  const int count = GetColumnCount();
  // An index out of range is moved to the nearest end: with three columns, 10 becomes 3 and -1
  // becomes 0. The caller should go on with the returned position.
  const int at = std::clamp(index, 0, count);
  const QChar align = format == LVCFMT_LEFT ? QChar('0') : format == LVCFMT_RIGHT ? QChar('2') : QChar('1');
  // The model counts columns by the titles, so the view must hear of the new column before the
  // title list grows.
  m_model->beginInsertColumns(QModelIndex(), at, at);
  m_header->m_arTitles.insert(at, text);
  m_header->m_strAlign.insert(at, align);
  // Sub-items right of the new column move one column on, as on Windows.
  for (auto& row : m_model->rows)
    if (row.texts.size() > at) row.texts.insert(at, QString());
  // Titles, alignments and row texts must agree by now, because the view may read the model again
  // from here on.
  m_model->endInsertColumns();
  // The header has a section for the new column only after endInsertColumns, so the width cannot
  // be set earlier.
  m_header->resizeSection(at, width);
  return at;
}

void CZelkListCtrl::ClearAll() {
  DeleteAllItems();
  while (GetColumnCount() > 0) {
    // Columns go from the last to the first, so the remaining ones keep their numbers and one
    // digit cut from the end matches the removed title.
    const int last = GetColumnCount() - 1;
    m_model->beginRemoveColumns(QModelIndex(), last, last);
    m_header->m_arTitles.removeAt(last);
    m_header->m_strAlign.chop(1);
    m_model->endRemoveColumns();
  }
  m_header->m_strAlign.clear();
}

int CZelkListCtrl::SetHeads(const std::vector<tagListCtrlHead>& heads) {
  // This empties the rows as well, so the heads have to be set before the lines.
  ClearAll();
  for (std::size_t i = 0; i < heads.size(); ++i)
    AddColumn(static_cast<int>(i), heads[i].text, heads[i].format, heads[i].width);
  return 1;
}

int CZelkListCtrl::GetColumnCount() const { return static_cast<int>(m_header->m_arTitles.size()); }

BOOL CZelkListCtrl::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= GetColumnCount()) return FALSE;
  m_header->resizeSection(column, width);
  return TRUE;
}

// --- rows ------------------------------------------------------------------

int CZelkListCtrl::SetLines(const std::vector<tagListCtrlLine>& lines) {
  setUpdatesEnabled(false);
  // Only the texts come from the caller; check state, item data and image start at their defaults,
  // and what earlier rows held is lost.
  std::vector<CListCtrlModel::Row> rows(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) rows[i].texts = lines[i].texts;
  m_model->Reset(std::move(rows));
  setUpdatesEnabled(true);
  return 1;
}

int CZelkListCtrl::InsertItem(int index, const QString& text) {
  // An index past the end appends: with five rows, 99 becomes row 5, and that is what the caller
  // gets back.
  const int at = std::clamp(index, 0, GetItemCount());
  m_model->beginInsertRows(QModelIndex(), at, at);
  CListCtrlModel::Row row;
  row.texts << text;
  m_model->rows.insert(m_model->rows.begin() + at, row);
  m_model->endInsertRows();
  return at;
}

BOOL CZelkListCtrl::SetItemText(int row, int column, const QString& text) {
  // The column has no upper limit, since a text may be stored before its column is added.
  if (row < 0 || row >= GetItemCount() || column < 0) return FALSE;
  QStringList& texts = m_model->rows[row].texts;
  while (texts.size() <= column) texts << QString();
  // The list has been padded with empty strings up to this column: a row with one text and column
  // 3 now has four entries.
  texts[column] = text;
  m_model->Changed(row);
  return TRUE;
}

QString CZelkListCtrl::GetItemText(int row, int column) const { return m_model->Text(row, column); }

int CZelkListCtrl::GetItemCount() const { return static_cast<int>(m_model->rows.size()); }

BOOL CZelkListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return FALSE;
  m_model->beginRemoveRows(QModelIndex(), row, row);
  m_model->rows.erase(m_model->rows.begin() + row);
  m_model->endRemoveRows();
  return TRUE;
}

BOOL CZelkListCtrl::DeleteAllItems() {
  // The columns stay; only the rows are replaced by an empty set.
  m_model->Reset({});
  return TRUE;
}

BOOL CZelkListCtrl::SetItemImage(int row, const QImage& image) {
  if (row < 0 || row >= GetItemCount()) return FALSE;
  m_model->rows[static_cast<std::size_t>(row)].image = image;
  m_model->Changed(row);
  return TRUE;
}

QImage CZelkListCtrl::GetItemImage(int row) const {
  if (row < 0 || row >= GetItemCount()) return {};
  return m_model->rows[static_cast<std::size_t>(row)].image;
}

int CZelkListCtrl::ColumnTextWidth(int column) const {
  constexpr int kCellMargin = 8;  // px, a little room either side of a cell's text
  // The title and the cells are measured in their own fonts, because the header and the rows may
  // differ. A widest text of 60 px gives 70 for column 0, with its label inset, and 68 for the
  // others.
  int widest = QFontMetrics(m_header->TitleFont()).horizontalAdvance(m_header->m_arTitles.value(column));
  const QFontMetrics cells(RowFont());
  for (const CListCtrlModel::Row& row : m_model->rows)
    widest = std::max(widest, cells.horizontalAdvance(row.texts.value(column).left(kMaxCellText)));
  return widest + kCellMargin + (column == 0 ? kLabelInset : 0);
}

BOOL CZelkListCtrl::SetCheck(int row, BOOL checked) {
  if (row < 0 || row >= GetItemCount()) return FALSE;
  m_model->rows[row].checked = checked != 0;
  m_model->Changed(row);
  return TRUE;
}

BOOL CZelkListCtrl::GetCheck(int row) const {
  return row >= 0 && row < GetItemCount() && m_model->rows[row].checked ? TRUE : FALSE;
}

BOOL CZelkListCtrl::SetItemData(int row, LPARAM data) {
  // Item data is not displayed, so unlike SetCheck this sends no change to the view.
  if (row < 0 || row >= GetItemCount()) return FALSE;
  m_model->rows[row].data = data;
  return TRUE;
}

LPARAM CZelkListCtrl::GetItemData(int row) const {
  // A row out of range reads as 0, the same as a row whose data was not set.
  return row >= 0 && row < GetItemCount() ? m_model->rows[row].data : 0;
}

int CZelkListCtrl::GetSelectionMark() const {
  // This is the current row, which need not be selected; -1 means there is none.
  const QModelIndex cur = currentIndex();
  return cur.isValid() ? cur.row() : -1;
}

BOOL CZelkListCtrl::SetItemSelected(int row, bool selected) {
  if (row < 0 || row >= GetItemCount()) return FALSE;
  // Other rows keep their selection and the current row does not move; the Rows flag widens the
  // one index to the whole row.
  selectionModel()->select(
      m_model->index(row, 0),
      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
  return TRUE;
}

bool CZelkListCtrl::IsItemSelected(int row) const {
  return row >= 0 && row < GetItemCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

std::vector<int> CZelkListCtrl::GetSelectedItems() const {
  std::vector<int> out;
  for (const QModelIndex& i : selectionModel()->selectedRows()) out.push_back(i.row());
  // The selection model promises no row order, so the rows are sorted for the caller.
  std::sort(out.begin(), out.end());
  return out;
}

// --- input -----------------------------------------------------------------

void CZelkListCtrl::NotifyItem(int code, QPoint pt) {
  NMITEMACTIVATE nm;
  const QModelIndex index = indexAt(pt);
  // A click on empty space is still reported, with -1 for both item and sub-item.
  nm.iItem = index.isValid() ? index.row() : -1;
  nm.iSubItem = index.isValid() ? index.column() : -1;
  nm.ptAction = pt;
  // The structure lives on the stack, so a receiver must copy what it wants to keep.
  win::NotifyParent(this, code, &nm.hdr);
}

void CZelkListCtrl::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() == Qt::LeftButton && (m_dwExStyle & LVS_EX_CHECKBOXES)) {
    const QModelIndex index = indexAt(pt);
    // The check state flips on the press, so it is already new when the release sends NM_CLICK.
    // The press still goes on to the base class, so it also selects as usual.
    if (index.isValid() && GetCheckBoxRect(index.row()).contains(pt)) SetCheck(index.row(), !GetCheck(index.row()));
  }
  QTreeView::mousePressEvent(e);
  // Sent after the base class has handled the press, so the parent sees the updated selection.
  if (e->button() == Qt::RightButton) NotifyItem(NM_RCLICK, pt);
}

void CZelkListCtrl::mouseReleaseEvent(QMouseEvent* e) {
  QTreeView::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) NotifyItem(NM_CLICK, e->position().toPoint());
}

void CZelkListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  // The release that ends a double click passes through mouseReleaseEvent too, so NM_CLICK follows
  // NM_DBLCLK.
  QTreeView::mouseDoubleClickEvent(e);
  if (e->button() == Qt::LeftButton) NotifyItem(NM_DBLCLK, e->position().toPoint());
}
