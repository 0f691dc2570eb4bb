/*
 * Shows a cam's key points as a table, one row per point, and leaves the points themselves to
 * others. Fill and Sync turn points into texts through RowTexts and put them in with SetRow; both
 * raise filling_ meanwhile, so their own changes never reach OnEditEnd. A user's cell edit goes
 * out through OnEditEnd, and a menu choice as a WM_CAM_GRID_MENU message to the parent.
 */
#include "kinemap/speclistctrl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <algorithm>

#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/messages.h"

namespace kinemap {
namespace {

constexpr const char* kPoly = "Poly";
constexpr const char* kLinear = "Linear";

// The type column's editor: a drop-down list of Poly (item data 0) and Linear (1).
class CTypeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->addItem(kPoly, 0);
    combo->addItem(kLinear, 1);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // findText gives -1 for a text outside the list; max turns that into 0, so the editor opens on
    // Poly.
    combo->setCurrentIndex(std::max(0, combo->findText(index.data().toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Storing the text raises itemChanged, so a new type arrives at OnEditEnd as a word, like an
    // edit in the other columns.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

}  // namespace

CSpecListCtrl::CSpecListCtrl(QWidget* parent, int id) : QTableWidget(parent) {
  if (id) SetDlgCtrlID(this, id);
  setColumnCount(6);
  setHorizontalHeaderLabels({"", "ID", LanText(53049), LanText(53050), LanText(53051), LanText(53052)});
  setColumnHidden(kLabel, true);
  for (int c = 1; c < 6; ++c) horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A column is at least as wide as its title ("Master position", "Per-unit
  // speed"); the grid scrolls when the titles need more than its width.
  const int widths[] = {0, 40, 80, 110, 70, 60};
  for (int c = 1; c < 6; ++c) setColumnWidth(c, std::max(widths[c], horizontalHeader()->sectionSizeHint(c)));
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(static_cast<int>(fontMetrics().height() * kCellMargin) + 4);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegateForColumn(kType, new CTypeDelegate(this));
  QObject::connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Without the filling_ test, each text written by Fill or Sync would come back as an edit by
    // the user.
    if (filling_ || !OnEditEnd) return;
    OnEditEnd(item->row(), item->column(), item->text());
  });
}

// The order of the texts is the order of the columns, the hidden label first. A type other than
// kECamLinear shows as Poly.
QStringList CSpecListCtrl::RowTexts(int index, const tagECamKeyPoint& k) {
  return {QString(),
          QString::number(index),
          QString::asprintf("%.3f", k.master),
          QString::asprintf("%.3f", k.slave),
          QString::asprintf("%.2f", k.speed),
          QString::fromLatin1(k.type == kECamLinear ? kLinear : kPoly)};
}

void CSpecListCtrl::SetRow(int row, const QStringList& texts) {
  for (int c = 0; c < texts.size(); ++c) {
    QTableWidgetItem* it = item(row, c);
    if (!it) {
      it = new QTableWidgetItem(texts[c]);
      // The ID is the row's index, not data of the point, so it cannot be typed over.
      if (c == kId || c == kLabel) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
      it->setData(Qt::UserRole, row);
      setItem(row, c, it);
    } else if (it->text() != texts[c]) {
      it->setText(texts[c]);
    }
  }
}

void CSpecListCtrl::Fill(const std::vector<tagECamKeyPoint>& keys) {
  filling_ = true;
  setUpdatesEnabled(false);
  // Drops the old items, so SetRow creates each cell anew; Sync keeps them and rewrites only texts
  // that differ.
  clearContents();
  setRowCount(static_cast<int>(keys.size()));
  for (int r = 0; r < static_cast<int>(keys.size()); ++r) SetRow(r, RowTexts(r, keys[static_cast<std::size_t>(r)]));
  setUpdatesEnabled(true);
  filling_ = false;
}

void CSpecListCtrl::Sync(const std::vector<tagECamKeyPoint>& keys) {
  filling_ = true;
  // Surplus rows go with their items; added rows have none yet, and SetRow creates them.
  setRowCount(static_cast<int>(keys.size()));
  for (int r = 0; r < static_cast<int>(keys.size()); ++r) SetRow(r, RowTexts(r, keys[static_cast<std::size_t>(r)]));
  filling_ = false;
}

bool CSpecListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool started = QTableWidget::edit(index, trigger, event);
  if (started && index.isValid()) {
    // Keeps the row's master as shown when the editor opens, before typing can change it; a row
    // without a master cell counts as 0.
    const QTableWidgetItem* m = item(index.row(), kMaster);
    editMaster_ = m ? m->text().toDouble() : 0.0;
  }
  return started;
}

bool CSpecListCtrl::BeginEdit(int row, int column) {
  const QModelIndex index = model()->index(row, column);
  if (!index.isValid()) return false;
  setCurrentIndex(index);
  // AllEditTriggers passes whatever triggers the grid is set to; a read-only cell still gives
  // false.
  return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

int CSpecListCtrl::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void CSpecListCtrl::ContextCommand(int command) {
  // The message carries only add (1) or delete (0), not the row.
  if (parentWidget()) SendMessage(HWND(parentWidget()), WM_CAM_GRID_MENU, command == kMenuAddPoint ? 1 : 0, 0);
}

void CSpecListCtrl::contextMenuEvent(QContextMenuEvent* e) {
  if (SelectedRow() < 0) return;
  QMenu menu(this);
  QAction* add = menu.addAction(LanText(53053));
  QAction* del = menu.addAction(LanText(53054));
  // exec gives null when the menu is dismissed, which matches neither action.
  QAction* chosen = menu.exec(e->globalPos());
  if (chosen == add) ContextCommand(kMenuAddPoint);
  else if (chosen == del) ContextCommand(kMenuDeletePoint);
}

}  // namespace kinemap
