/*
 * Shows drive parameters as rows of a four-column tree, each row paired by index with a hidden
 * editor placed over its value cell. A double click on a value opens the editor; Return there
 * sends WM_JOG_EDIT_ENTER, where the entry is compared with a related row before the editor writes
 * it. After a good write WM_JOG_EDIT_WRITTEN copies the text into the cell and ticks the row.
 * m_nRow and m_nCol, set by the double click, tell both message branches which cell is meant.
 */
#include "usability/listctrlusabilityjog.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "textbank/lanservices.h"
#include "usability/editusability.h"
#include "usability/usabilitymsgs.h"
#include "valuecheck.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// The rows of the positioning list that are checked against each other.
constexpr int kDistanceRow = 0;     // 0.0001 rev
constexpr int kSpeedRow = 1;        // rpm
constexpr int kMaxSpeedRow = 4;     // rpm
constexpr int kRevolutionsRow = 6;  // 0.1 rev
constexpr double kDistanceUnit = 0.0001;
constexpr double kRevolutionsUnit = 0.1;
constexpr int kDistanceTooFar = 54528;
constexpr int kSpeedTooHigh = 54529;

}  // namespace

CListCtrlUsabilityJog::CListCtrlUsabilityJog(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(4);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(true);
}

CListCtrlUsabilityJog::~CListCtrlUsabilityJog() {
  // The editors are also children of the viewport; deleting them here removes them from it, so Qt
  // does not delete them a second time.
  for (CEditUsability* e : m_arrEdits) delete e;
  m_arrEdits.clear();
}

void CListCtrlUsabilityJog::InsertParaRow(const QString& title, int value, const QString& key, int lower, int upper,
                                          const QString& unit) {
  // Taken before the item is added, so it is the new item's index and also its editor's index in
  // m_arrEdits.
  const int row = topLevelItemCount();
  auto* item = new QTreeWidgetItem(this);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(kTitle, Qt::Unchecked);
  item->setText(kTitle, title);
  item->setText(kValue, QString::number(value));
  item->setText(kRange, LanText(54530).arg(lower).arg(upper));
  item->setText(kUnit, unit);
  item->setTextAlignment(kValue, Qt::AlignRight | Qt::AlignVCenter);
  auto* editor = new CEditUsability(title, key, lower, upper, viewport());
  SetDlgCtrlID(editor, kFirstEditorId + row);
  editor->SetList(this);
  editor->setText(QString::number(value));
  editor->m_currentValue = QString::number(value);
  editor->hide();
  m_arrEdits.push_back(editor);
  // The titles and ranges shown whole ("Acceleration/deceleration time" was
  // cut to "Accelerati..."): their columns as wide as their longest text;
  // the editors follow the value column.
  for (const int column : {int{kTitle}, int{kRange}}) {
    const int fit = sizeHintForColumn(column);
    if (fit > columnWidth(column)) setColumnWidth(column, fit);
  }
  // Widening the title column shifts the value column for all rows, so each editor is placed
  // again, not just the new one.
  for (int r = 0; r < static_cast<int>(m_arrEdits.size()); ++r)
    m_arrEdits[static_cast<std::size_t>(r)]->setGeometry(CellRect(r, kValue));
}

CEditUsability* CListCtrlUsabilityJog::Editor(int row) const {
  return row >= 0 && row < static_cast<int>(m_arrEdits.size()) ? m_arrEdits[static_cast<std::size_t>(row)] : nullptr;
}

QString CListCtrlUsabilityJog::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

bool CListCtrlUsabilityJog::RowChecked(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(kTitle) == Qt::Checked;
}

QRect CListCtrlUsabilityJog::CellRect(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return QRect();
  const QRect line = visualItemRect(item);
  return QRect(columnViewportPosition(column), line.top(), columnWidth(column), line.height());
}

// Stops at the first row that cannot be read: the rows before it already show new values, the rest
// keep the old ones.
bool CListCtrlUsabilityJog::ReadAllRows() {
  for (int row = 0; row < RowCount(); ++row) {
    CEditUsability* editor = Editor(row);
    if (!editor->ReadRegisterValue()) return false;
    topLevelItem(row)->setText(kValue, editor->text());
  }
  return true;
}

bool CListCtrlUsabilityJog::WriteAllRows() {
  for (int row = 0; row < RowCount(); ++row) {
    if (!Editor(row)->WriteDataToRegister()) return false;
  }
  return true;
}

void CListCtrlUsabilityJog::ShowCellEdit(int column, int row, bool show) {
  CEditUsability* editor = Editor(row);
  if (!editor) return;
  if (show) {
    editor->show();
    editor->setFocus();
    editor->setText(CellText(row, column));
    editor->selectAll();
    // Losing focus later puts this value back, so an abandoned edit returns to what the cell
    // shows.
    editor->m_currentValue = CellText(row, column);
  } else {
    editor->hide();
  }
  // Scrolling or resizing may have moved the cell since the editor was last placed.
  editor->setGeometry(CellRect(row, column));
}

void CListCtrlUsabilityJog::mouseDoubleClickEvent(QMouseEvent* e) {
  if (m_bEditable) {
    const QPoint at = e->position().toPoint();
    const QTreeWidgetItem* item = itemAt(at);
    const int column = item ? columnAt(at.x()) : -1;
    // A double click outside the cells sets both to -1, for which Editor() returns null and
    // topLevelItem() finds no row.
    m_nRow = item && column >= 0 ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
    m_nCol = m_nRow >= 0 ? column : -1;
    if (m_nCol == kValue) {
      m_strCellText = CellText(m_nRow, m_nCol);
      ShowCellEdit(m_nCol, m_nRow, true);
    }
  }
  QTreeWidget::mouseDoubleClickEvent(e);
}

// x is the new value for the row and is compared with the row's partner, distance and revolutions
// both brought to revolutions first. With a new distance of 50000 (5 rev) and a revolutions cell
// of 40 (4 rev), 4 < 5 gives the too-far text. For the speed pair equal values pass. An empty
// partner cell or a row outside the two pairs gives no fault.
QString CListCtrlUsabilityJog::CrossRowFault(int row, double x) const {
  if (!m_bCrossRowChecks) return QString();
  auto other = [&](int r, double* v) {
    const QString t = CellText(r, m_nCol);
    if (t.isEmpty()) return false;
    *v = usability::LeadingReal(t);
    return true;
  };
  double v = 0;
  switch (row) {
    case kDistanceRow:
      if (other(kRevolutionsRow, &v) && v * kRevolutionsUnit < x * kDistanceUnit) return LanText(kDistanceTooFar);
      break;
    case kRevolutionsRow:
      if (other(kDistanceRow, &v) && x * kRevolutionsUnit < v * kDistanceUnit) return LanText(kDistanceTooFar);
      break;
    case kSpeedRow:
      if (other(kMaxSpeedRow, &v) && v < x) return LanText(kSpeedTooHigh);
      break;
    case kMaxSpeedRow:
      if (other(kSpeedRow, &v) && v > x) return LanText(kSpeedTooHigh);
      break;
    default: break;
  }
  return QString();
}

LRESULT CListCtrlUsabilityJog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_JOG_EDIT_WRITTEN) {
    QTreeWidgetItem* item = topLevelItem(m_nRow);
    CEditUsability* editor = Editor(m_nRow);
    if (item && editor && m_nCol >= 0) {
      item->setText(m_nCol, editor->text());
      editor->hide();
      item->setCheckState(kTitle, Qt::Checked);
      viewport()->update();
    }
    return 0;
  }
  if (msg == WM_JOG_EDIT_ENTER) {
    CEditUsability* editor = Editor(m_nRow);
    const auto* text = reinterpret_cast<const QString*>(wParam);
    if (!editor || !text) return 0;
    const QString fault = CrossRowFault(m_nRow, usability::LeadingReal(*text));
    if (!fault.isEmpty()) {
      MessageBox(this, fault, QString(), MB_OK);
      editor->setText(editor->m_currentValue);
      return 0;
    }
    // The editor's own Return handler has already checked the range before sending the text here.
    editor->UpdateRegisterValue(1);
    return 0;
  }
  return DefWindowProc(this, msg, wParam, lParam);
}
